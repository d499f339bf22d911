// Agents made from object templates under the service container and its canvas: found,
// missing (the warning and no agent), and the copy's place among the canvas's windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"
#include "framework/core/service_container.h"

namespace {

class PrefabAgent : public Kormo::AgentObject<PrefabAgent> {
    ENGINE_COMPONENT(PrefabAgent)
};

class AgentPrefabTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = Engine::Testing::TempDir() / "agent_prefab_test";
        std::filesystem::create_directories(root / "Resources");
        std::ofstream(root / "Resources" / "Agent.json")
            << R"({"objects": [{"id": 1, "name": "Agent", "rectTransform": {"anchoredPosition": [12, -7]},
                   "components": [{"type": "PrefabAgent", "id": 2}]}]})";
        Engine::TypeRegistry::Register<PrefabAgent>();
        Engine::SceneManager::SetAssetsRoot(root.string());
        Engine::SceneManager::SetBuildList({{"InitScene", ""}});
        harness.LoadScene("InitScene");
    }

    Engine::Testing::Harness harness;
    std::filesystem::path root;
};

TEST_F(AgentPrefabTest, MissingTemplateWarnsAndLeavesNoAgent) {
    EXPECT_FALSE(PrefabAgent::CheckUIAgent("Nothing/Here"));
    EXPECT_FALSE(PrefabAgent::CheckAgent("Nothing/Here"));
    EXPECT_EQ(PrefabAgent::Instance(), nullptr);
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Warning, "PrefabAgent: Prefab not found to path Nothing/Here"));
}

TEST_F(AgentPrefabTest, UIAgentIsCreatedOnceUnderTheCanvasKeepingItsAnchoredPosition) {
    ASSERT_TRUE(PrefabAgent::CheckUIAgent("Agent"));
    PrefabAgent* agent = PrefabAgent::Instance();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->transform()->parent(), Kormo::ServiceContainer::canvas());
    EXPECT_EQ(agent->gameObject()->rectTransform()->anchoredPosition, (Engine::Vector2{12, -7}));
    EXPECT_TRUE(PrefabAgent::CheckUIAgent("Agent"));
    EXPECT_EQ(Kormo::ServiceContainer::canvas()->childCount(), 1) << "a registered agent is not made again";
}

TEST_F(AgentPrefabTest, AddBeginningPutsTheCopyBelowTheOtherWindows) {
    auto original = Engine::Resources::Load<Engine::Template>("Agent");
    ASSERT_TRUE(original);
    Engine::GameObject* first = Kormo::ServiceContainer::InstantiateUI(*original);
    Engine::GameObject* below = Kormo::ServiceContainer::InstantiateUI(*original, true);
    EXPECT_EQ(below->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(first->transform()->GetSiblingIndex(), 1);
    Engine::GameObject* plain = Kormo::ServiceContainer::Instantiate(*original);
    EXPECT_EQ(plain->transform()->parent(), Kormo::ServiceContainer::container()->transform());
}

}  // namespace
