// Test harness: runs the engine on the fixed-step test clock, steps frames or
// seconds, finds objects and reads the captured log. Every Harness starts from a
// clean engine (all scenes, objects and static services reset) and leaves one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/input_script.h"

namespace Engine::Testing {

class Harness {
public:
    // `step`: seconds of every frame on the test clock.
    explicit Harness(double step = 1.0 / 60.0);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    TestClock& clock() { return *clock_; }

    // Runs n frames of `step` seconds each.
    void StepFrames(int n = 1);
    // Runs frames of `step` until at least `seconds` of unscaled time have passed.
    void StepSeconds(double seconds);
    // Runs one frame of exactly `seconds`.
    void StepFrame(double seconds);

    // Uses the shipped build list and scene files of the given assets folder.
    void UseAssets(const std::string& assetsRoot);
    // Loads a scene of the build list at once.
    Scene LoadScene(std::string_view name);

    GameObject* Find(std::string_view nameOrPath) const;

    // Plays input steps through the input script player and runs frames until they are
    // done; false when a step could not be played (an object not found, no camera).
    bool Play(std::vector<InputStep> steps);
    // A tap on an object by name: the centre of its rectangle, or its world position.
    bool Tap(std::string_view objectName);
    // A tap at a world point through the main camera.
    bool TapWorld(Vector2 point);
    // A drag along screen points (pixels, origin bottom-left) over `seconds`.
    bool Drag(std::vector<Vector2> screenPoints, float seconds);

    // The captured log lines since the harness began (or ClearLog).
    const std::vector<LogEntry>& LogLines() const { return Log::Captured(); }
    bool LogContains(std::string_view text) const;
    bool LogContains(LogLevel level, std::string_view text) const;
    int CountLog(std::string_view text) const;
    void ClearLog() { Log::ClearCaptured(); }
    // All captured lines as text, one a line, for assertion messages.
    std::string LogText() const;

private:
    TestClock* clock_;
};

// Installs the engine's modules (once) and resets every module and the engine (what each
// Harness does at both ends).
void ResetEngine();

// A folder of this test process's own, made on first use: tests run in parallel processes,
// so a file name fixed in a test must live here, never straight in the system's temp folder.
std::filesystem::path TempDir();

}  // namespace Engine::Testing
