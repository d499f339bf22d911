// The common ground of the mini-games' tests: a boot that stops before the first scene with the
// school room in the build list (every game returns there), a 1280 x 720 screen with its
// renderer, the main camera the games' scenes carry, and a fixture base that sets them up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "framework/testing/test_boot.h"

namespace Game::Testing {

// The boot scene and "SchoolRoom" (both the empty boot scene) and then `moreScenes`, only the
// hooks before the first scene, and the game's own component types.
Kormo::Testing::TestBootDef MiniGameBoot(std::function<void()> registerTypes, double step = 1.0 / 60.0,
                                         std::vector<Engine::BuildEntry> moreScenes = {});

// The platform's screen and the renderer at `width` x `height`; false when the renderer fails.
bool OpenScreen(int width = 1280, int height = 720);

// A "Main Camera" object, tagged so, at z -10 with an orthographic camera of `size`.
Engine::Camera* MakeMainCamera(float orthographicSize = 5);

struct MiniGameDef {
    std::function<void()> registerTypes;
    // The random source's seed at the start of every test.
    std::uint32_t seed = 7;
    // Names played as 0.3 s tones (none: the audio device stays closed).
    std::vector<const char*> tones;
    double step = 1.0 / 60.0;
    std::vector<Engine::BuildEntry> moreScenes;
};

// A mini-game fixture's base: the boot above, the tones, the screen and the seed before each test;
// the player's kid and the platform back to their defaults after it. A derived SetUp calls this
// one first and returns when it failed (HasFatalFailure).
class MiniGameTest : public ::testing::Test {
public:
    Engine::Testing::Harness& harness() { return boot.harness(); }

protected:
    explicit MiniGameTest(MiniGameDef def);
    void SetUp() override;
    void TearDown() override;

    Kormo::Testing::TestBoot boot;

private:
    MiniGameDef def_;
};

}  // namespace Game::Testing
