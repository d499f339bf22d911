// The test harness behind harness.h.
#include "engine/testing/harness.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/modules.h"
#include "engine/platform/platform.h"

namespace Engine::Testing {

void ResetEngine() {
    // A test boot of a layer above installs the engine's list and then its own; for engine
    // tests this is the install (a list installed again changes nothing).
    Runtime::InstallModules(EngineModules());
    Runtime::Reset();
}

std::filesystem::path TempDir() {
    const auto root =
        std::filesystem::temp_directory_path() / ("professions_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    return root;
}

Harness::Harness(double step) {
    ResetEngine();
    // Tests never write to the user's own folders; each test process gets its own.
    Platform::SetDataPath(TempDir() / "data");
    Platform::SetTemporaryCachePath(TempDir() / "cache");
    Log::SetEchoToStderr(false);
    Log::SetCapture(true);
    auto clock = std::make_unique<TestClock>(step);
    clock_ = clock.get();
    Runtime::SetClock(std::move(clock));
}

Harness::~Harness() {
    ResetEngine();
    Log::SetCapture(false);
    Log::SetEchoToStderr(true);
}

void Harness::StepFrames(int n) {
    for (int i = 0; i < n; ++i) Runtime::RunFrame();
}

void Harness::StepSeconds(double seconds) {
    // Counted in frames of the clock's step (as capped by the engine), not by comparing the
    // float time: rounding there ran one frame too many at steps such as 1/60.
    const double frame = std::min(clock_->Step(), static_cast<double>(Time::maximumDeltaTime()));
    const auto frames = static_cast<long>(std::ceil(seconds / frame - 1e-6));
    for (long i = 0; i < frames; ++i) Runtime::RunFrame();
}

void Harness::StepFrame(double seconds) {
    Runtime::RunFrame(seconds);
}

void Harness::UseAssets(const std::string& assetsRoot) {
    SceneManager::SetAssetsRoot(assetsRoot);
    SceneManager::LoadBuildList(assetsRoot + "/build.json");
}

Scene Harness::LoadScene(std::string_view name) {
    return SceneManager::LoadScene(name);
}

GameObject* Harness::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return GameObject::FindByPath(nameOrPath);
    if (GameObject* o = GameObject::Find(nameOrPath)) return o;
    return GameObject::FindByPath(nameOrPath);
}

bool Harness::Play(std::vector<InputStep> steps) {
    InputScriptPlayer::Play(InputScript{std::move(steps)});
    // A generous bound so that a script that never ends cannot hang a test.
    for (int frame = 0; frame < 100000 && InputScriptPlayer::isPlaying(); ++frame) StepFrames(1);
    // The release of the last tap is seen in the frame after it is fed.
    StepFrames(1);
    return InputScriptPlayer::failedSteps() == 0;
}

bool Harness::Tap(std::string_view objectName) {
    InputStep step;
    step.kind = InputStep::Kind::TapObject;
    step.object = std::string(objectName);
    return Play({step});
}

bool Harness::TapWorld(Vector2 point) {
    InputStep step;
    step.kind = InputStep::Kind::TapWorld;
    step.point = point;
    return Play({step});
}

bool Harness::Drag(std::vector<Vector2> screenPoints, float seconds) {
    InputStep step;
    step.kind = InputStep::Kind::Drag;
    step.points = std::move(screenPoints);
    step.seconds = seconds;
    return Play({step});
}

bool Harness::LogContains(std::string_view text) const {
    return CountLog(text) > 0;
}

bool Harness::LogContains(LogLevel level, std::string_view text) const {
    for (const auto& e : Log::Captured())
        if (e.level == level && e.message.find(text) != std::string::npos) return true;
    return false;
}

int Harness::CountLog(std::string_view text) const {
    int n = 0;
    for (const auto& e : Log::Captured())
        if (e.message.find(text) != std::string::npos) ++n;
    return n;
}

std::string Harness::LogText() const {
    std::string out;
    for (const auto& e : Log::Captured()) out += std::string(LogLevelName(e.level)) + ": " + e.message + "\n";
    return out;
}

}  // namespace Engine::Testing
