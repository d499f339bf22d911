// The module table: the order of the steps in each phase, refused ties, and what
// Runtime::Reset restores through the modules' resets.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/modules.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

using Names = std::vector<std::string_view>;

// Checks the engine's module table through Runtime: the order of modules in each frame phase, the
// refusal of a step at a taken order, and what a reset restores or drops. Each test builds a
// Harness first, which installs and resets the modules, so no test sees the state another left.
TEST(ModuleTableTest, EachPhaseRunsItsModulesInTheWrittenOrder) {
    Testing::Harness harness;
    const std::pair<FramePhase, Names> phases[] = {
        {FramePhase::Input, {"input.script", "input", "input", "net.http", "platform.ads", "ui.event_system"}},
        {FramePhase::FixedStep, {"physics"}},
        {FramePhase::AfterFixedUpdate, {"routines"}},
        {FramePhase::Routines, {"routines"}},
        {FramePhase::Tweens, {"tweens", "anim"}},
        {FramePhase::Render, {"render.virtual_camera", "ui.immediate_gui", "render", "audio"}},
        {FramePhase::EndOfFrame, {"routines"}},
    };
    for (const auto& [phase, expected] : phases)
        EXPECT_EQ(Runtime::PhaseModules(phase), expected) << "phase " << static_cast<int>(phase);
}

// At namespace scope, so the module's lambda can count its runs without capturing anything.
int tieRuns = 0;

TEST(ModuleTableTest, ASecondModuleAtAnOrderAlreadyHeldIsRefused) {
    Testing::Harness harness;
    const ModuleDef late{.name = "test.late input",
                         .phases = {{FramePhase::Input, PhaseOrder::InputState, [] { ++tieRuns; }}}};
    Runtime::InstallModules({&late, 1});
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "'test.late input' takes order 0")) << harness.LogText();
    // Frames are run because the logged error alone would not prove that the step stays out of the
    // phase.
    harness.StepFrames(2);
    EXPECT_EQ(tieRuns, 0) << "a refused step never runs";
    // Six is the length of the Input list in the order test, so the refused step left no entry.
    EXPECT_EQ(Runtime::PhaseModules(FramePhase::Input).size(), 6u);

    Runtime::InstallModules(EngineModules());
    EXPECT_EQ(Runtime::PhaseModules(FramePhase::Input).size(), 6u) << "installing a list again adds nothing";
}

TEST(ModuleTableTest, ResetRestoresWhatOnlyTheTestHarnessUsedToReset) {
    Testing::Harness harness;
    const float first = Random::Value();
    // A second draw moves the generator further on, so only reseeding can bring the first value
    // back.
    Random::Value();
    PlayerPrefs::SetInt("score", 3);
    SceneManager::SetBuildList({{"Somewhere", ""}});
    // Flipped rather than set, so the value differs from the default whichever that is.
    Platform::SetDevelopmentBuild(!Platform::IsDevelopmentBuild());
    const bool changedDevelopment = Platform::IsDevelopmentBuild();
    Log::Info("before the reset");

    Runtime::Reset();
    EXPECT_EQ(Random::Value(), first) << "random numbers start again from the default seed";
    EXPECT_FALSE(PlayerPrefs::HasKey("score"));
    EXPECT_TRUE(SceneManager::BuildList().empty());
    EXPECT_NE(Platform::IsDevelopmentBuild(), changedDevelopment);
    EXPECT_FALSE(harness.LogContains("before the reset"));
}

TEST(ModuleTableTest, TestHandlersRunAfterTheModuleStepsOfTheirOrderAndGoWithReset) {
    Testing::Harness harness;
    int runs = 0;
    Runtime::AddTestPhaseHandler(FramePhase::Tweens, [&] { ++runs; });
    harness.StepFrames(1);
    EXPECT_EQ(runs, 1);
    // The harness stays alive across this reset, so the next frame runs with the handler gone.
    Runtime::Reset();
    harness.StepFrames(1);
    EXPECT_EQ(runs, 1) << "Reset drops the handlers tests added";
}

}  // namespace
