// The service container and the agent base: one agent per type, duplicates removing
// themselves, and the container that cannot be destroyed.
#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/service_container.h"

namespace {

using Kormo::AgentObject;
using Kormo::ServiceContainer;

// Adds no behaviour of its own, so the tests see only what the base class does. Passing its own
// type to the base is what gives each agent type a separate Instance.
class SampleAgent : public AgentObject<SampleAgent> {
public:
    ENGINE_COMPONENT(SampleAgent)
};

class ServiceContainerTest : public ::testing::Test {
protected:
    Engine::Testing::Harness harness;
};

TEST_F(ServiceContainerTest, TwoCheckAgentCallsMakeOneAgentOnAPersistentContainer) {
    SampleAgent::CheckAgent();
    // Kept from before the second CheckAgent, to see that the registered agent is still the same
    // object.
    SampleAgent* first = SampleAgent::Instance();
    SampleAgent::CheckAgent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SampleAgent::Instance(), first);
    Engine::GameObject* container = ServiceContainer::container();
    EXPECT_EQ(container->name(), "ServiceContainer");
    // Counted on the object as well, because an extra component could be there without Instance
    // changing.
    EXPECT_EQ(container->GetComponents<SampleAgent>().size(), 1u) << "the second CheckAgent must add nothing";
    EXPECT_TRUE(container->scene()->persistent) << "the container must survive scene loads";
}

TEST_F(ServiceContainerTest, HandAddedDuplicateRemovesItselfAndTheFirstStays) {
    SampleAgent::CheckAgent();
    SampleAgent* first = SampleAgent::Instance();
    Engine::GameObject* other = Engine::GameObject::Create("Other");
    // Goes around CheckAgent, which would have added nothing, and so really creates a second
    // component.
    other->AddComponent<SampleAgent>();
    // The duplicate is gone only after a frame, as an ordinary Destroy takes effect at the end of
    // it.
    harness.StepFrames(1);
    EXPECT_EQ(SampleAgent::Instance(), first) << "the duplicate must not take over the registration";
    EXPECT_EQ(other->GetComponent<SampleAgent>(), nullptr) << "the duplicate component must be gone";
    EXPECT_NE(Engine::GameObject::Find("Other"), nullptr) << "only the component goes, not its object";
}

TEST_F(ServiceContainerTest, DestroyedAgentClearsItsRegistration) {
    SampleAgent::CheckAgent();
    // Destroys the component, not the container it sits on. If the registration kept the dead
    // pointer, the CheckAgent below would take the agent as present and make none.
    Engine::Object::Destroy(SampleAgent::Instance());
    harness.StepFrames(1);
    EXPECT_EQ(SampleAgent::Instance(), nullptr);
    SampleAgent::CheckAgent();
    EXPECT_NE(SampleAgent::Instance(), nullptr) << "a later CheckAgent makes a new agent";
}

TEST_F(ServiceContainerTest, DestroyingTheContainerIsRefused) {
    Engine::GameObject* container = ServiceContainer::container();
    SampleAgent::Destroy(container);
    // A destruction would show only at the end of a frame, so checking right after the call would
    // prove nothing.
    harness.StepFrames(1);
    EXPECT_EQ(ServiceContainer::container(), container);
    EXPECT_NE(Engine::GameObject::Find("ServiceContainer"), nullptr);
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Error, "It is impossible to destroy a service container!"))
        << harness.LogText();
}

}  // namespace

namespace {

TEST_F(ServiceContainerTest, ServiceCanvasIsAnOverlayOnTopUnderTheContainerAndSurvivesSceneLoads) {
    // Two scenes are listed so that the canvas can be made in one and looked up again after the
    // other has loaded.
    Engine::SceneManager::SetBuildList({{"First", ""}, {"Second", ""}});
    Engine::SceneManager::LoadScene("First");
    Engine::RectTransform* canvasRoot = ServiceContainer::canvas();
    EXPECT_EQ(ServiceContainer::canvas(), canvasRoot) << "one service canvas";
    EXPECT_EQ(canvasRoot->gameObject()->name(), "ServiceCanvas");
    // Being a child of the container is what carries the canvas across scene loads, since the
    // container lives in the persistent scene.
    EXPECT_EQ(canvasRoot->parent(), ServiceContainer::container()->transform());
    auto* canvas = canvasRoot->gameObject()->GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode, Engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas->sortingOrder, 32766);
    Engine::SceneManager::LoadScene("Second");
    harness.StepFrames(1);
    // Compares with the pointer from before the load, so a canvas that was destroyed and quietly
    // made again would be noticed.
    EXPECT_EQ(ServiceContainer::canvas(), canvasRoot) << "the service canvas must survive a scene load";
}

TEST_F(ServiceContainerTest, TwoCanvasesShareOneEventSystem) {
    // The first canvas brings the event system with it; the second must find that one and not add
    // its own.
    Kormo::CanvasConstructor::CreateSimpleCanvas();
    // Passed to CreateCanvas by reference as an output; its value is not needed here.
    Engine::RectTransform* rect = nullptr;
    Kormo::CanvasConstructor::CreateCanvas("Second", Engine::RenderMode::ScreenSpaceOverlay, rect);
    EXPECT_EQ(Engine::GameObject::FindObjectsOfType<Engine::EventSystem>(true).size(), 1u);
    auto* simple = Engine::GameObject::Find("SimpleCanvas")->GetComponent<Engine::Canvas>();
    // A negative order places this canvas behind those with a higher one, such as the service
    // canvas at 32766.
    EXPECT_EQ(simple->sortingOrder, -500);
}

}  // namespace
