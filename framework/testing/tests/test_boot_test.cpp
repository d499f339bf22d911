// The framework's test boot: the shipped start scene boots through the start-up hooks in their
// two phases into the first real scene, with the service container and its canvas, as the
// program itself does; a first scene outside the build is no boot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "framework/core/service_container.h"
#include "framework/core/settings.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"

namespace {

using Kormo::SceneManagement::SceneLoaderBase;

// The shipped start scene, then an empty main menu: the shipped menu holds the game's own
// components, which the application's tests boot with every layer's types.
TEST(TestBootTest, ShippedAssetsBootThroughBothPhasesIntoTheFirstScene) {
    std::vector<std::string> order;
    Kormo::Testing::TestBootDef def;
    def.buildList = {{"InitScene", "Scenes/InitScene.json"}, {"MainMenu", ""}};
    def.addHooks = [&](Kormo::StartupHooks& hooks) {
        hooks.Add(Kormo::StartupPhase::BeforeFirstScene, "Game.Before", [&] { order.push_back("before"); });
        hooks.Add(Kormo::StartupPhase::AfterFirstScene, "Game.After",
                  [&] { order.push_back("after in " + SceneLoaderBase::GetCurrentSceneName()); });
    };
    Kormo::Testing::TestBoot boot(def);
    ASSERT_TRUE(boot.booted());
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after in InitScene"}))
        << "a game's hooks run in their phases, around the first scene";
    EXPECT_TRUE(Kormo::KormoSettings::IsLoaded()) << "the settings asset is loaded before the hooks";
    EXPECT_NE(Kormo::ServiceContainer::canvas(), nullptr);

    boot.harness().StepFrames(1);
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "the boot switch to the first scene has begun";
    boot.FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
    EXPECT_FALSE(boot.harness().LogContains(Engine::LogLevel::Error, "")) << boot.harness().LogText();
}

TEST(TestBootTest, AFirstSceneOutsideTheBuildIsNoBoot) {
    Kormo::Testing::TestBootDef def;
    def.buildList = {{"InitScene", ""}};
    def.firstScene = "Elsewhere";
    Kormo::Testing::TestBoot boot(def);
    EXPECT_FALSE(boot.booted());
    boot.harness().StepFrames(2);
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "no boot switch without a first scene";
}

}  // namespace
