// The scene components that join the ordered views or retire objects: the external-link
// marker (static and ordinary, its show and hide lists), OrderedGameObject's OnShown with
// the visibility as its argument, and the obsolete-object marker.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"
#include "framework/utility/external_link.h"
#include "framework/utility/obsoleted_template_component.h"
#include "framework/utility/ordered_views.h"
#include "framework/utility/utility_types.h"

namespace {

using Kormo::ExternalLinkComponent;
using Kormo::OrderedViewsManager;

struct Cover : Kormo::IOrderedView {
    void OnVisibilityChanged(bool) override {}
};

class LinkComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::TypeRegistry::Reset();
        Engine::RegisterCoreTypes();
        Kormo::RegisterUtilityTypes();
        Engine::SceneManager::SetBuildList({{"Main", ""}});
        Engine::SceneManager::LoadScene("Main");
    }

    Engine::GameObject* Build(const std::string& text) {
        std::string error;
        auto original = Engine::Template::Parse(text, "test.json", error);
        EXPECT_NE(original, nullptr) << error;
        Engine::GameObject* built = original ? Engine::Instantiate(*original) : nullptr;
        EXPECT_NE(built, nullptr) << harness.LogText();
        return built;
    }
    static Engine::GameObject* Child(Engine::GameObject* root, std::string_view name) {
        Engine::Transform* child = root->transform()->Find(name);
        return child ? child->gameObject() : nullptr;
    }

    Engine::Testing::Harness harness;
};

// An inactive link whose hide list turns "Badge" off. Scene data cannot bind an entry
// without its argument yet, so the tests add the show list's entry in code: it turns
// "Badge" on with the visibility the list is raised with.
std::string LinkTemplate(bool is_static) {
    return R"({"objects": [{"id": 1, "name": "Link", "active": false, "components": [
        {"type": "ExternalLinkComponent", "id": 2, "fields": {"is_static": )" +
           std::string(is_static ? "true" : "false") + R"(,
            "OnExternalLinkHide": [{"target": {"ref": 3}, "operation": "SetActive", "argument": false}]}}],
        "children": [{"id": 3, "name": "Badge", "active": false}]}]})";
}

// Binds SetActive of `object` without an argument, so that it receives the list's own.
void BindVisibility(Engine::PersistentEvent& list, Engine::GameObject* object) {
    std::string error;
    ASSERT_TRUE(list.AddPersistent(object, "SetActive", {}, error)) << error;
}

TEST_F(LinkComponentsTest, ExternalLinkJoinsAtItsOrderAndFollowsTheStack) {
    struct Case {
        bool is_static;
        int order;  // with a cover of order 5 below it, when not static
    };
    for (const Case c : {Case{true, -100}, Case{false, 6}}) {
        SCOPED_TRACE(c.is_static ? "static" : "ordinary");
        Cover cover;
        if (!c.is_static) OrderedViewsManager::AddView(&cover, 5);
        Engine::GameObject* link = Build(LinkTemplate(c.is_static));
        ASSERT_NE(link, nullptr);
        Engine::GameObject* badge = Child(link, "Badge");
        auto* component = link->GetComponent<ExternalLinkComponent>();
        BindVisibility(component->OnExternalLinkShow, badge);
        EXPECT_EQ(component->IsStatic(), c.is_static);

        link->SetActive(true);
        EXPECT_EQ(OrderedViewsManager::Orders().front(), c.is_static ? -100 : c.order);
        EXPECT_TRUE(badge->activeSelf()) << "the top view is told visible, and the show list passes true";

        Cover above;
        OrderedViewsManager::AddView(&above, 50);
        EXPECT_FALSE(badge->activeSelf()) << "covered: the hide list runs";
        EXPECT_TRUE(link->activeSelf()) << "the link never changes its own active state";
        OrderedViewsManager::RemoveView(&above);
        EXPECT_TRUE(badge->activeSelf()) << "uncovered: the show list runs with true";

        link->SetActive(false);
        EXPECT_EQ(OrderedViewsManager::Orders(), c.is_static ? std::vector<int>{} : std::vector<int>{5})
            << "disabling the link leaves the ordered views";
        OrderedViewsManager::RemoveView(&cover);
        Engine::Object::Destroy(link);
        harness.StepFrames(1);
    }
}

TEST_F(LinkComponentsTest, ShowIsABindableOperation) {
    Engine::GameObject* link = Build(LinkTemplate(false));
    ASSERT_NE(link, nullptr);
    Engine::GameObject* badge = Child(link, "Badge");
    badge->SetActive(true);
    Engine::PersistentEvent click;
    std::string error;
    ASSERT_TRUE(click.AddPersistent(link->GetComponent<ExternalLinkComponent>(), "Show", false, error))
        << error;
    click.Invoke();
    EXPECT_FALSE(badge->activeSelf()) << "Show(false) runs the hide list";
}

TEST_F(LinkComponentsTest, OnShownPassesTheVisibilityAndKeepsFixedArguments) {
    // OnShown turns "Dynamic" on through the passed visibility and "Fixed" off through its
    // own argument.
    Engine::GameObject* root = Build(R"({"objects": [{"id": 1, "name": "Root", "children": [
        {"id": 10, "name": "Dynamic", "active": false},
        {"id": 11, "name": "Fixed"},
        {"id": 12, "name": "View", "active": false, "components": [{"type": "OrderedGameObject", "id": 13,
            "fields": {"order": 3,
                       "OnShown": [{"target": {"ref": 10}, "operation": "SetActive"},
                                   {"target": {"ref": 11}, "operation": "SetActive", "argument": false}]}}]}]}]})");
    ASSERT_NE(root, nullptr);
    Engine::GameObject* view = Child(root, "View");

    view->SetActive(true);
    EXPECT_TRUE(view->activeSelf());
    EXPECT_TRUE(Child(root, "Dynamic")->activeSelf())
        << "the entry bound in scene data without an argument receives true";
    EXPECT_FALSE(Child(root, "Fixed")->activeSelf()) << "the entry with an argument keeps its own";

    // Only a list that carries an argument accepts an entry without one.
    Engine::PersistentEvent plain;
    std::string error;
    EXPECT_FALSE(plain.AddPersistent(Child(root, "Dynamic"), "SetActive", {}, error));
    EXPECT_NE(error.find("takes bool"), std::string::npos) << error;
}

TEST_F(LinkComponentsTest, ObsoletedObjectLogsAndDeactivatesWhenItStarts) {
    Engine::GameObject* old = Build(R"({"objects": [{"id": 1, "name": "OldShop", "components": [
        {"type": "ObsoletedTemplateComponent", "id": 2, "fields": {"comment": "use the new shop"}}]}]})");
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->activeSelf()) << "nothing happens before the object starts";
    harness.StepFrames(1);
    EXPECT_FALSE(old->activeSelf());
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error,
                                    "Game object OldShop on scene Main are obsoleted: use the new shop"))
        << harness.LogText();
}

}  // namespace
