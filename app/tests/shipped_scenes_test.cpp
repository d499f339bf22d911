// The shipped game booted on the framework's test boot with every layer's component types, as
// the program registers them: the start scene into the main menu without an error, the main
// menu's pause button, pause panel and quit question.
#include <gtest/gtest.h>

#include "app/registry.h"
#include "engine/core/log.h"
#include "engine/ui/input_script.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/ui/dialogue_panel.h"
#include "framework/ui/warning_panel.h"
#include "framework/utility/pause_manager.h"

namespace {

using Kormo::PauseManager;
using Kormo::PausePanel;
using Kormo::WarningPanel;
using Kormo::SceneManagement::SceneLoaderBase;

// The test boot registers the framework's types itself; the layers above it follow.
Kormo::Testing::TestBootDef ShippedGame() {
    Kormo::Testing::TestBootDef def;
    def.registerTypes = [] {
        const auto all = Professions::TypeModules();
        for (auto registerTypes : all.subspan(Kormo::FrameworkTypeModules().size())) registerTypes();
    };
    return def;
}

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(boot.booted());
        boot.harness().StepFrames(1);  // the boot switch to the main menu begins
        boot.FinishTransition();
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
        harness().StepSeconds(0.5);
    }
    Engine::Testing::Harness& harness() { return boot.harness(); }

    Kormo::Testing::TestBoot boot{ShippedGame()};
};

TEST_F(MainMenuTest, TheShippedGameBootsIntoTheMainMenuWithoutAnError) {
    EXPECT_NE(harness().Find("School"), nullptr);
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(MainMenuTest, PauseButtonPausesTheQuitQuestionCoversThePanelAndResumeButtonResumes) {
    auto* panel = harness().Find("PausePanel")->GetComponent<PausePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->pannelVisible);
    ASSERT_TRUE(harness().Tap("PauseButton")) << harness().LogText();
    harness().StepSeconds(0.3);
    EXPECT_TRUE(PauseManager::IsPaused());
    EXPECT_TRUE(panel->pannel->gameObject()->activeSelf());

    Engine::InputStep key;
    key.kind = Engine::InputStep::Kind::Key;
    key.key = Engine::KeyCode::Escape;
    ASSERT_TRUE(harness().Play({key}));
    harness().StepSeconds(0.3);
    EXPECT_TRUE(PauseManager::IsPaused()) << "the main menu's back key asks to quit, it does not resume";
    ASSERT_NE(WarningPanel::Instance(), nullptr) << "the quit question is open";
    EXPECT_FALSE(panel->pannel->gameObject()->activeSelf()) << "the question covers the pause panel";

    ASSERT_TRUE(harness().Tap("CancelButton"));
    harness().StepSeconds(0.8);
    EXPECT_TRUE(panel->pannel->gameObject()->activeSelf()) << "still paused: the panel is back";

    ASSERT_TRUE(harness().Tap("ResumeButton"));
    harness().StepSeconds(0.3);
    EXPECT_FALSE(PauseManager::IsPaused());
    EXPECT_FALSE(panel->pannel->gameObject()->activeSelf());
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

}  // namespace
