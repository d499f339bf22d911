// The typed scene list and loader on the framework's test boot: the current scene and the
// scene-change event as values (None for a scene outside the list), the event's subscription
// to the engine's notification, the scene switcher and the go-to-scene button.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/scenes/scene_switcher.h"
#include "game/scenes/scenes.h"

namespace {

using Kormo::SceneLoader;
using Kormo::Scenes;
using Kormo::SceneManagement::SceneLoaderBase;

// Drives scene changes on a booted test framework and checks them at three levels: the typed scene
// values, the event that reports a change, and the two components that request one. A test asks
// for a scene through SceneLoaderBase or a component, lets FinishTransition on the shared boot run
// the change to its end, and then reads the current scene by name or as a Scenes value. The build
// list holds scenes of the typed list as well as Playground, which is outside it, so a change can
// also end in a scene that reads as None.
class ScenesTest : public ::testing::Test {
protected:
    // Static because it supplies the initializer of `boot` while the fixture itself is still being
    // built.
    static Kormo::Testing::TestBootDef Boot() {
        Kormo::Testing::TestBootDef def;
        def.buildList = {{"InitScene", ""}, {"MainMenu", ""}, {"SchoolRoom", ""}, {"Playground", ""}};
        def.afterFirstScene = false;
        return def;
    }
    Engine::Testing::Harness& harness() { return boot.harness(); }
    // Switches through the framework's loader and waits for the transition to end.
    void GoTo(const std::string& scene) {
        SceneLoaderBase::SwitchToScene(scene, 0.1f);
        // The switch is only started above and plays out over several frames, so the name check
        // has to come after this.
        boot.FinishTransition();
        // A fatal assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), scene) << harness().LogText();
    }

    Kormo::Testing::TestBoot boot{Boot()};
};

TEST_F(ScenesTest, TheSceneValuesKeepTheirNumbersAndNamesOutsideTheListAreNone) {
    EXPECT_EQ(static_cast<int>(Scenes::NewAdsDemo), 5) << "3 and 4 are unused";
    EXPECT_EQ(static_cast<int>(Scenes::SchoolRoom), 14);
    EXPECT_EQ(static_cast<int>(Scenes::TaxiDriverStartCutScene), 17);
    EXPECT_EQ(Kormo::SceneName(Scenes::LibraryGame), "LibraryGame");
    // No enumerator has the number 3, so the name lookup falls back to "None".
    EXPECT_EQ(Kormo::SceneName(static_cast<Scenes>(3)), "None");
    // Parsing takes exact names only: "schoolroom" differs from a listed scene just in case, and
    // "14" is the number of SchoolRoom, yet both give None. InitScene is in the build list but not
    // in the typed one.
    for (const char* name : {"Playground", "", "schoolroom", "14", "InitScene"})
        EXPECT_EQ(Kormo::ParseScene(name), Scenes::None) << "'" << name << "'";

    EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::None) << "the start scene is not a game scene";
    GoTo("SchoolRoom");
    EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::SchoolRoom);
    // The load succeeds and the name check in GoTo passes; only the typed view of the scene is
    // None.
    GoTo("Playground");
    EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::None);
}

TEST_F(ScenesTest, OnSceneLoadedGivesBothScenesAndFollowsTheEngineOnlyWhileItHasSubscribers) {
    // The counts below are relative to this baseline, so listeners that the boot may have added
    // don't matter.
    const std::size_t engineListeners = Engine::SceneManager::activeSceneChanged.Count();
    std::vector<std::pair<Scenes, Scenes>> first, second;
    // Both callbacks are kept in variables because the same objects are handed to
    // RemoveOnSceneLoaded later.
    SceneLoader::SceneLoadedCallback a = [&](Scenes from, Scenes to) { first.emplace_back(from, to); };
    SceneLoader::SceneLoadedCallback b = [&](Scenes from, Scenes to) { second.emplace_back(from, to); };
    SceneLoader::AddOnSceneLoaded(a);
    EXPECT_EQ(Engine::SceneManager::activeSceneChanged.Count(), engineListeners + 1)
        << "subscribed on the first";
    SceneLoader::AddOnSceneLoaded(b);
    EXPECT_EQ(Engine::SceneManager::activeSceneChanged.Count(), engineListeners + 1) << "and only once";

    GoTo("SchoolRoom");
    GoTo("Playground");
    // A scene made active beside the loaded one: both names are read.
    Engine::Scene playground = Engine::SceneManager::GetActiveScene();
    Engine::Scene side = Engine::SceneManager::CreateScene("SchoolRoom");
    // Reports (None, SchoolRoom). Playground is still loaded here, so this None comes from its
    // name being outside the list and not from an unloaded scene.
    Engine::SceneManager::SetActiveScene(side);
    // The side scene stays loaded when it stops being active, which makes this the one change
    // whose `from` is a listed scene: (SchoolRoom, None).
    Engine::SceneManager::SetActiveScene(playground);
    GoTo("MainMenu");
    // A single load unloads the scene before it becomes active, so its `from` is None.
    const std::vector<std::pair<Scenes, Scenes>> expected = {{Scenes::None, Scenes::SchoolRoom},
                                                             {Scenes::None, Scenes::None},
                                                             {Scenes::None, Scenes::SchoolRoom},
                                                             {Scenes::SchoolRoom, Scenes::None},
                                                             {Scenes::None, Scenes::MainMenu}};
    // The five pairs are, in order, the loads of SchoolRoom and Playground, the switch to the side
    // scene and back, and the load of MainMenu.
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);

    SceneLoader::RemoveOnSceneLoaded(a);
    EXPECT_EQ(Engine::SceneManager::activeSceneChanged.Count(), engineListeners + 1) << "b still listens";
    GoTo("SchoolRoom");
    EXPECT_EQ(first.size(), 5u) << "a removed callback is not called";
    EXPECT_EQ(second.size(), 6u);
    SceneLoader::RemoveOnSceneLoaded(b);
    EXPECT_EQ(Engine::SceneManager::activeSceneChanged.Count(), engineListeners)
        << "unsubscribed on the last";
    // Removing a callback that is already gone must change nothing; the listener count may not
    // drop below the baseline.
    SceneLoader::RemoveOnSceneLoaded(b);
    EXPECT_EQ(Engine::SceneManager::activeSceneChanged.Count(), engineListeners);
    GoTo("MainMenu");
    EXPECT_EQ(second.size(), 6u);
}

TEST_F(ScenesTest, TheSwitcherGoesToItsTargetOrTheGivenSceneWithItsFade) {
    auto* switcher = Engine::GameObject::Create("Switcher")->AddComponent<Game::SceneSwitcher>();
    EXPECT_FLOAT_EQ(switcher->fadeDuration, 1.f);
    switcher->target = Scenes::SchoolRoom;
    switcher->fadeDuration = 0.2f;
    // Switch only starts the transition: the loading flag and the target name are readable at
    // once, before any frame has run.
    switcher->Switch();
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "SchoolRoom");
    const int frames = boot.FinishTransition();
    EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::SchoolRoom);
    // Two fades take 0.4 s here against 2 s at the default of 1, so the low frame count shows that
    // fadeDuration was used.
    EXPECT_LT(frames, 60) << "two fades of 0.2 s, not the default";

    // A new switcher is needed because the load above replaced the scene in which the first one
    // was created.
    switcher = Engine::GameObject::Create("Switcher")->AddComponent<Game::SceneSwitcher>();
    switcher->target = Scenes::SchoolRoom;
    // The target and the argument name different scenes, so the result tells which of them won.
    switcher->Switch(Scenes::MainMenu);
    boot.FinishTransition();
    EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::MainMenu);
}

TEST_F(ScenesTest, GoToSceneButtonPrefersItsSafeTargetAndMayResetTheGameMode) {
    struct Case {
        std::string safeTarget;
        Scenes target;
        bool resetGameMode;
        std::string expected;
        int gameMode;
    };
    // The first case fills both targets, so landing in Playground proves that the string wins, and
    // its game mode stays 3. The second leaves the string empty, so the typed target is used, and
    // the reset brings the mode to 0.
    const Case cases[] = {
        {"Playground", Scenes::SchoolRoom, false, "Playground", 3},
        {"", Scenes::SchoolRoom, true, "SchoolRoom", 0},
    };
    for (const Case& c : cases) {
        GoTo("MainMenu");
        // A start value other than 0 makes a reset visible.
        Kormo::AnalyticsManager::game_mode = 3;
        auto* button =
            Engine::GameObject::Create("Button")->AddComponent<Kormo::SceneManagement::GoToSceneButton>();
        button->safeTarget = c.safeTarget;
        button->target = c.target;
        button->resetGameMode = c.resetGameMode;
        Engine::PointerEventData tap;
        button->OnPointerClick(tap);
        // Checked before the transition is finished: the reset belongs to the click and doesn't
        // wait for the new scene.
        EXPECT_EQ(Kormo::AnalyticsManager::game_mode, c.gameMode);
        boot.FinishTransition();
        EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), c.expected)
            << "safeTarget '" << c.safeTarget << "'";
    }
    // The game mode is static and outlives the fixture, so it is put back for the tests that
    // follow.
    Kormo::AnalyticsManager::game_mode = 0;
}

}  // namespace
