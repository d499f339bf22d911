// The framework's test boot: starts the engine on the test harness and the framework's
// services the way the application does (component types, the content loader, the
// service container and canvas, the settings asset, the framework's start-up hooks in
// their two phases around the first scene), so that tests of the layers above the
// framework need not link the application. One boot per test; it resets everything at
// both ends, like the harness it holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/testing/harness.h"
#include "framework/core/startup_hooks.h"

namespace Kormo::Testing {

struct TestBootDef {
    // Seconds of every frame on the test clock.
    double step = 1.0 / 60.0;
    // The shipped resources; empty means the repository's assets folder.
    std::string assetsRoot;
    // Empty means the assets' build.json.
    std::vector<Engine::BuildEntry> buildList;
    // The scene loaded between the two phases; empty means the first of the build list.
    std::string firstScene;
    // Off: only the hooks before the first scene run (no boot switch to the first real
    // scene, no localization), for tests that drive every transition themselves.
    bool afterFirstScene = true;
    // A game's own component types, registered after the framework's.
    std::function<void()> registerTypes;
    // A game's own hooks, added after the framework's in their phase.
    std::function<void(StartupHooks&)> addHooks;
};

class TestBoot {
public:
    explicit TestBoot(TestBootDef def = {});
    TestBoot(const TestBoot&) = delete;
    TestBoot& operator=(const TestBoot&) = delete;

    Engine::Testing::Harness& harness() { return harness_; }
    // False when the first scene is not in the build list (then no hook after it ran).
    bool booted() const { return booted_; }
    // Steps frames until no scene transition runs, at most `frames`; returns the frames stepped.
    int FinishTransition(int frames = 600);

private:
    Engine::Testing::Harness harness_;
    bool booted_ = false;
};

}  // namespace Kormo::Testing
