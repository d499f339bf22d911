// The common ground of the mini-games' tests: the component types every game's scene uses, a
// boot that stops before the first scene with the school room in the build list (every game
// returns there), a 1280 x 720 screen with its renderer, the main camera the games' scenes
// carry, and two fixture bases: one for a game built in code, one for a game played from its
// shipped scene.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "framework/testing/test_boot.h"
#include "game/toolkit/sound_components.h"

namespace Game::Testing {

// The types of the toolkit, its motions and sounds, the tutorials, the scene layer and the
// shell's interface: what a game registers before its own.
void RegisterSharedGameTypes();

// The boot scene and "SchoolRoom" (both the empty boot scene) and then `moreScenes`, only the
// hooks before the first scene, and the game's own component types.
Kormo::Testing::TestBootDef MiniGameBoot(std::function<void()> registerTypes, double step = 1.0 / 60.0,
                                         std::vector<Engine::BuildEntry> moreScenes = {});

// The platform's screen and the renderer at `width` x `height`; false when the renderer fails.
bool OpenScreen(int width = 1280, int height = 720);

// A "Main Camera" object, tagged so, at z -10 with an orthographic camera of `size`.
Engine::Camera* MakeMainCamera(float orthographicSize = 5);

// A rig of one root bone whose animations are `clips`, each `seconds` long.
std::shared_ptr<const Engine::SkeletonData> ClipRig(std::initializer_list<const char*> clips, float seconds,
                                                    const std::string& name);

// A sound that only counts its plays and tells whether it is playing.
class CountingSound : public SoundBase {
    ENGINE_COMPONENT_NAMED(CountingSound, "Test.CountingSound")
    void Play() override {
        ++plays;
        playing = true;
    }
    void Stop() override { playing = false; }
    int plays = 0;
    bool playing = false;
};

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

struct SceneGameDef {
    // The game's scene first, then the scenes it leads to (an empty path: an empty stand-in).
    std::vector<Engine::BuildEntry> scenes;
    // The game's own types, after the audio types and the shared ones.
    std::function<void()> registerTypes;
    std::uint32_t seed = 7;
    // Runs after the boot, before the game's scene loads.
    std::function<void()> beforeLoad;
};

// A game played from its shipped scene: the boot with the menu scenes as empty stand-ins, then
// the switch to the game's scene with a short fade. A derived SetUp calls this one first and
// returns when it failed (HasFatalFailure); the time scale is back to 1 after each test.
class SceneGameTest : public ::testing::Test {
public:
    Engine::Testing::Harness& harness() { return boot->harness(); }
    // The object at `path`; a failure naming the path when the scene has none.
    Engine::GameObject* Find(const std::string& path);

protected:
    explicit SceneGameTest(SceneGameDef def) : def_(std::move(def)) {}
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Kormo::Testing::TestBoot> boot;

private:
    SceneGameDef def_;
};

}  // namespace Game::Testing
