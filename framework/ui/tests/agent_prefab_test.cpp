// Agents made from object templates under the service container and its canvas: found,
// missing (the warning and no agent), present but without the agent's component (treated
// as missing, also by the fade and the toast), and the copy's place among the canvas's
// windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/service_container.h"
#include "framework/scenes/service_fade.h"
#include "framework/ui/service_message.h"
#include "framework/ui/tests/window_types.h"

namespace {

// Checks how AgentObject turns a template into its single instance, and what the fade and the
// toast do when that fails. The fixture writes small JSON templates to a temporary Resources
// folder, registers PrefabAgent and loads an InitScene without a data file; the tests then ask for
// agents by template path. PrefabAgent has no behaviour of its own, so the outcomes come from the
// shared creation code.
class PrefabAgent : public Kormo::AgentObject<PrefabAgent> {
    ENGINE_COMPONENT(PrefabAgent)
};

class AgentPrefabTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = Engine::Testing::TempDir() / "agent_prefab_test";
        std::filesystem::create_directories(root / "Resources");
        // Templates that exist but lack their window's component.
        for (const char* name : {"Bare", "FadeScreen", "ServiceMessage"})
            std::ofstream(root / "Resources" / (std::string(name) + ".json"))
                << R"({"objects": [{"id": 1, "name": "Bare", "rectTransform": {},
                       "components": [{"type": "CanvasGroup", "id": 2}]}]})";
        // The one template here that carries its agent's component; its offset of (12, -7) is
        // unusual enough to show whether parenting changed it.
        std::ofstream(root / "Resources" / "Agent.json")
            << R"({"objects": [{"id": 1, "name": "Agent", "rectTransform": {"anchoredPosition": [12, -7]},
                   "components": [{"type": "PrefabAgent", "id": 2}]}]})";
        // The type name in Agent.json is resolved through this registry, so PrefabAgent has to be
        // registered before the template is instantiated.
        Engine::TypeRegistry::Register<PrefabAgent>();
        Engine::SceneManager::SetAssetsRoot(root.string());
        Engine::SceneManager::SetBuildList({{"InitScene", ""}});
        harness.LoadScene("InitScene");
    }

    // Declared before the harness, so it is constructed first and destroyed after it.
    Kormo::Testing::WindowTypes types;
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

TEST_F(AgentPrefabTest, TemplateWithoutTheComponentCountsAsMissingAndLeavesNoCopy) {
    EXPECT_FALSE(PrefabAgent::CheckUIAgent("Bare"));
    EXPECT_FALSE(PrefabAgent::CheckAgent("Bare"));
    EXPECT_EQ(PrefabAgent::Instance(), nullptr);
    // Two calls, two warnings: the failure is not remembered, so each call tries the template
    // again.
    EXPECT_EQ(harness.CountLog("PrefabAgent: Prefab not found to path Bare"), 2) << harness.LogText();
    // Destruction takes effect with the frame, so the search for leftovers waits for one.
    harness.StepFrames(1);
    EXPECT_EQ(Engine::GameObject::Find("Bare"), nullptr) << "the copies without an agent are destroyed";
}

// Counts the notifications of the fade.
class CountingReceiver : public Kormo::IFadeCallbackReceiver {
public:
    void OnScreenBeganToGetDark() override { ++dark; }
    void OnScreenBecameFullyVisible() override { ++visible; }
    int dark = 0, visible = 0;
};

TEST_F(AgentPrefabTest, FadeWithAComponentlessTemplateFallsBackToTheMissingTemplateThresholds) {
    Kormo::NextFrameCall::Init();
    CountingReceiver receiver;
    Kormo::ServiceFade::AddReceiver(&receiver);
    int callbacks = 0;
    EXPECT_FALSE(static_cast<bool>(Kormo::ServiceFade::FadeScreen(0.95f, 0.5f, [&] { ++callbacks; })));
    // With no fade object the requested alpha is judged at once: 0.95 stays under 0.99 and does
    // not count as dark, 1 passes, and 0.05 is low enough to count as visible.
    EXPECT_EQ(receiver.dark, 0) << "0.95 is below the 0.99 of the missing template";
    EXPECT_FALSE(static_cast<bool>(Kormo::ServiceFade::FadeScreen(1, 0.5f, [&] { ++callbacks; })));
    EXPECT_EQ(receiver.dark, 1);
    EXPECT_FALSE(static_cast<bool>(Kormo::ServiceFade::FadeScreen(0.05f, 0.5f, [&] { ++callbacks; })));
    EXPECT_EQ(receiver.visible, 1);
    EXPECT_EQ(callbacks, 3) << "every callback runs at once";
    // These must do nothing without an agent, neither failing nor creating one.
    Kormo::ServiceFade::SetAlpha(1);
    Kormo::ServiceFade::ShowLoadingUI();
    EXPECT_EQ(Kormo::ServiceFade::Instance(), nullptr);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning, ": Prefab not found to path FadeScreen"));
    // The receiver is a local registered by address, so it has to leave the list before the test
    // ends.
    Kormo::ServiceFade::RemoveReceiver(&receiver);
}

TEST_F(AgentPrefabTest, ToastWithAComponentlessTemplateIsAPlaceholder) {
    Kormo::ServiceMessage* toast = Kormo::ServiceMessage::Show("Loading", 0);
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->is_empty_prefab());
    // The setters return the placeholder itself, so the chain runs through without touching a Text
    // or RectTransform.
    toast->SetMessage("more")->SetPosition(7)->SetAlligment(2);
    Kormo::ServiceMessage::Hide(0);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning, ": Prefab not found to path ServiceMessage"));
}

TEST_F(AgentPrefabTest, UIAgentIsCreatedOnceUnderTheCanvasKeepingItsAnchoredPosition) {
    ASSERT_TRUE(PrefabAgent::CheckUIAgent("Agent"));
    PrefabAgent* agent = PrefabAgent::Instance();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->transform()->parent(), Kormo::ServiceContainer::canvas());
    EXPECT_EQ(agent->gameObject()->rectTransform()->anchoredPosition, (Engine::Vector2{12, -7}));
    // The second call finds the registered instance and returns true without copying, which the
    // child count of 1 confirms.
    EXPECT_TRUE(PrefabAgent::CheckUIAgent("Agent"));
    EXPECT_EQ(Kormo::ServiceContainer::canvas()->childCount(), 1) << "a registered agent is not made again";
}

TEST_F(AgentPrefabTest, AddBeginningPutsTheCopyBelowTheOtherWindows) {
    auto original = Engine::Resources::Load<Engine::Template>("Agent");
    ASSERT_TRUE(original);
    Engine::GameObject* first = Kormo::ServiceContainer::InstantiateUI(*original);
    // With true the copy is inserted at index 0, below its siblings, which pushes the first one
    // from 0 to 1.
    Engine::GameObject* below = Kormo::ServiceContainer::InstantiateUI(*original, true);
    EXPECT_EQ(below->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(first->transform()->GetSiblingIndex(), 1);
    Engine::GameObject* plain = Kormo::ServiceContainer::Instantiate(*original);
    EXPECT_EQ(plain->transform()->parent(), Kormo::ServiceContainer::container()->transform());
}

}  // namespace
