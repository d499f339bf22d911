// Pointer input on scene objects: the click receiver, the drag receiver's world positions and
// its silence while paused, the drag angle, the rotator's step limit, and the tagged trigger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/input/input.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "framework/testing/test_boot.h"
#include "framework/utility/pause_manager.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/timers.h"
#include "game/toolkit/toolkit_types.h"

using namespace Engine;

namespace {

// An 800 x 600 screen, a camera 100 pixels a unit centred on the origin, an event system.
class PointerScene : public ::testing::Test {
protected:
    // The screen and the renderer get the same size, and an orthographic half height of 3 spreads
    // 6 units over 600 pixels. The view is 8 units wide, so world x runs from -4 to 4 on screen.
    void SetUp() override {
        Kormo::Testing::TestBootDef def;
        def.afterFirstScene = false;
        boot = std::make_unique<Kormo::Testing::TestBoot>(def);
        Platform::SetScreenSize(800, 600);
        RendererDef r;
        r.width = 800;
        r.height = 600;
        ASSERT_TRUE(Renderer::Init(r));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 3;
        // A second event system is avoided if the boot has already made one current.
        if (!EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    // The pause flag outlives a test, and the drag test ends while paused, so it is cleared first,
    // before the boot is taken down. The platform's screen size is reset last.
    void TearDown() override {
        Kormo::PauseManager::SetPause(false);
        boot.reset();
        Platform::Reset();
    }
    Testing::Harness& harness() { return boot->harness(); }
    Vector2 Screen(Vector2 world) const { return camera->WorldToScreenPoint(world); }
    // Builds the event a press at a world point would produce. World (1, 0) becomes 100 pixels
    // right of the centre, and the camera is stored so that the handler can turn the pixels back
    // into world units.
    PointerEventData At(Vector2 world) const {
        PointerEventData d;
        d.position = Screen(world);
        d.pressEventCamera = camera;
        return d;
    }

    std::unique_ptr<Kormo::Testing::TestBoot> boot;
    Camera* camera = nullptr;
};

TEST_F(PointerScene, AClickOnTheColliderRaisesBothEventsAndADisabledHandlerNone) {
    GameObject* o = GameObject::Create("Button");
    o->AddComponent<BoxCollider2D>();
    auto* click = o->AddComponent<Game::PointerClickHandler>();
    int plain = 0;
    click->OnClick.Add([&plain] { ++plain; });
    ASSERT_TRUE(harness().TapWorld({0, 0})) << harness().LogText();
    EXPECT_EQ(plain, 1);

    click->Disable();
    ASSERT_TRUE(harness().TapWorld({0, 0}));
    EXPECT_EQ(plain, 1) << "a disabled handler gets no clicks";
    // The handler is still disabled here, so the enabled state blocks pointer clicks and not
    // direct calls. Code that uses Click() has to do its own checking.
    click->Click();
    EXPECT_EQ(plain, 2) << "Click from code raises anyway";
}

TEST_F(PointerScene, DragsReportWorldPositionsAndStopWhilePaused) {
    GameObject* o = GameObject::Create("Lever");
    // The object's z of 4 differs from the camera's -10, so the checks below can tell which of the
    // two each report used.
    o->transform()->SetPosition({0, 0, 4});
    auto* drag = o->AddComponent<Game::PointerDragHandler>();
    std::vector<std::string> got;
    std::vector<Vector3> where;
    drag->On_DragBegin.Add(
        [&](Game::PointerDragHandler&, Vector3 p) { got.push_back("begin"), where.push_back(p); });
    drag->On_Drag.Add(
        [&](Game::PointerDragHandler&, Vector3 p) { got.push_back("drag"), where.push_back(p); });
    // The end listener records no position, so `where` lines up with the begin and drag entries
    // alone.
    drag->On_DragEnd.Add([&](Game::PointerDragHandler&, Vector3) { got.push_back("end"); });

    PointerEventData d = At({1, 2});
    drag->OnBeginDrag(d);
    d = At({1.5f, 2});
    drag->OnDrag(d);
    ASSERT_EQ(got, (std::vector<std::string>{"begin", "drag"}));
    EXPECT_NEAR(where[0].x, 1, 1e-4f);
    EXPECT_NEAR(where[0].y, 2, 1e-4f);
    EXPECT_NEAR(where[0].z, -10, 1e-4f) << "no z: the camera's own plane";
    EXPECT_NEAR(where[1].x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(where[1].z, 4) << "steps take the object's own z";

    // Paused mid-way: nothing more, also not the end.
    Kormo::PauseManager::SetPause(true);
    d = At({2, 2});
    drag->OnDrag(d);
    drag->OnEndDrag(d);
    EXPECT_EQ(got, (std::vector<std::string>{"begin", "drag"}));
}

// `to` is the world point dragged to, and `expected` the angle in degrees.
struct AngleCase {
    Vector2 to;
    float expected;
};

// The dial sits at the origin and each drag starts at (0, 1), straight above it. Dragging to the
// right gives 90, and to the left 270 rather than -90, so the angle keeps growing clockwise
// through the whole turn.
TEST_F(PointerScene, ADragFromStraightAboveReportsTheClockwiseAngle) {
    GameObject* dial = GameObject::Create("Dial");
    auto* drag = dial->AddComponent<Game::PointerDragHandler>();
    auto* reader = dial->AddComponent<Game::RotateWithMouse>();
    // The reader hooks into its dragger when it is enabled, so it is switched off while the field
    // is set and on again afterwards.
    reader->SetEnabled(false);
    reader->dragger = drag;
    reader->SetEnabled(true);
    // -1 serves as "nothing reported", since none of the expected angles is negative.
    float last = -1;
    reader->OnRotate.Add([&last](float a) { last = a; });

    const AngleCase cases[] = {
        {{1, 0}, 90}, {{0, -1}, 180}, {{-1, 0}, 270}, {{0.7f, 0.7f}, 45}, {{-0.7f, 0.7f}, 315}};
    for (const AngleCase& c : cases) {
        // Each case begins a new drag, so its angle is measured from the top again and not from
        // where the previous case ended.
        PointerEventData d = At({0, 1});
        drag->OnBeginDrag(d);
        d = At(c.to);
        drag->OnDrag(d);
        EXPECT_NEAR(last, c.expected, 0.5f) << "drag from above to (" << c.to.x << ", " << c.to.y << ")";
    }

    reader->SetEnabled(false);
    EXPECT_FALSE(drag->enabled()) << "a disabled reader disables its dragger";
    last = -1;
    // The drag handler is called directly although it is disabled, so the unchanged -1 shows that
    // the reader itself has let go of the event.
    PointerEventData d = At({1, 0});
    drag->OnDrag(d);
    EXPECT_EQ(last, -1) << "and no longer listens";
}

// The reader has no dragger here; its events are raised by hand, which gives exact control over
// the reported angles. RotateObject compares each angle with the one before, limits the difference
// to one unit either way and multiplies it by speed and frame time.
TEST_F(PointerScene, RotateObjectTurnsAtMostItsSpeedPerStep) {
    GameObject* dial = GameObject::Create("Dial");
    auto* reader = dial->AddComponent<Game::RotateWithMouse>();
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->transform()->SetLocalEulerAngles({0, 0, 30});
    GameObject* rotatorObject = GameObject::Create("Rotator");
    // Kept inactive until reader, target, speed and goal are set, because activation is when it
    // starts listening and takes the wheel's starting angle of 30.
    rotatorObject->SetActive(false);
    auto* rotator = rotatorObject->AddComponent<Game::RotateObject>();
    rotator->rotator = reader;
    rotator->target = wheel->transform();
    rotator->rotationSpeed = 90;
    rotator->targetRotationAngle = 180;
    rotatorObject->SetActive(true);
    harness().StepFrames(1);  // a frame's delta for the steps below
    const float dt = Time::deltaTime();
    ASSERT_GT(dt, 0);

    // Sets the reference to 0. The steps then count as 1 for 0 to 200, 0.5 for 200 to 200.5, and
    // -1 for 200.5 to 10, so the running sum goes 1, 1.5, 0.5 in units of 90 x dt.
    reader->OnStartRotating.Invoke(0);
    reader->OnRotate.Invoke(200);  // a huge jump still counts as one unit step
    EXPECT_NEAR(rotator->angle, 90 * dt, 1e-4f);
    reader->OnRotate.Invoke(200.5f);  // a small step counts by its size
    EXPECT_NEAR(rotator->angle, 90 * dt * 1.5f, 1e-4f);
    reader->OnRotate.Invoke(10);  // backwards, again at most one unit
    EXPECT_NEAR(rotator->angle, 90 * dt * 0.5f, 1e-4f);
    // Progress is the fraction of the goal reached, here the angle over the targetRotationAngle of
    // 180.
    EXPECT_NEAR(rotator->progress, rotator->angle / 180, 1e-6f);
    EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 30 - rotator->angle, 1e-4f)
        << "a positive angle turns clockwise from where it started";

    rotator->Complete();
    // Going from 10 to 100 would add another full unit if the rotator were still hooked up.
    reader->OnRotate.Invoke(100);
    EXPECT_NEAR(rotator->angle, 90 * dt * 0.5f, 1e-4f) << "complete: no longer listening";
}

// The two visitors take the same path with the same kind of collider, so the tag is what separates
// them. The first is named "Taxi" but tagged "Car", which shows that the comparison goes by tag
// and not by name.
TEST_F(PointerScene, Trigger2DReportsOnlyItsTag) {
    GameObject* zone = GameObject::Create("Zone");
    auto* collider = zone->AddComponent<BoxCollider2D>();
    zone->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    auto* trigger = zone->AddComponent<Game::Logic::Trigger2D>();
    trigger->targetTag = "Car";
    EXPECT_TRUE(collider->isTrigger) << "the trigger makes its collider one when created";
    std::vector<std::string> got;
    trigger->OnTriggerEnter.Add([&](GameObject* o) { got.push_back("enter " + o->name()); });
    trigger->OnTriggerExit.Add([&](GameObject* o) { got.push_back("exit " + o->name()); });

    GameObject* car = GameObject::Create("Taxi");
    car->SetTag("Car");
    car->transform()->SetPosition({5, 0});
    car->AddComponent<CircleCollider2D>();
    GameObject* dog = GameObject::Create("Dog");
    dog->SetTag("Animal");
    dog->transform()->SetPosition({5, 0});
    dog->AddComponent<CircleCollider2D>();
    // Both start at x 5, outside the zone, and are given frames there first, so that the later
    // moves are seen as a real entry and exit.
    harness().StepFrames(2);

    car->transform()->SetPosition({0, 0});
    dog->transform()->SetPosition({0, 0});
    harness().StepFrames(3);
    car->transform()->SetPosition({5, 0});
    dog->transform()->SetPosition({5, 0});
    harness().StepFrames(3);
    EXPECT_EQ(got, (std::vector<std::string>{"enter Taxi", "exit Taxi"}));

    // Both calls act on the whole object that carries the trigger, not just on the component's
    // enabled state.
    trigger->Deactivate();
    EXPECT_FALSE(zone->activeSelf());
    trigger->Activate();
    EXPECT_TRUE(zone->activeSelf());
}

}  // namespace

namespace {

// The framework and the game each have a PointerClickHandler, so the game's is registered under a
// "Game." prefix and both names must exist together. The boot is a local object, separate from the
// scene fixture above.
TEST(ToolkitSceneDataTest, TheGamesTypesLoadFromSceneDataBesideTheFrameworks) {
    Kormo::Testing::TestBootDef def;
    def.afterFirstScene = false;
    def.registerTypes = Game::RegisterToolkitTypes;
    Kormo::Testing::TestBoot boot(def);
    EXPECT_TRUE(TypeRegistry::IsRegistered("PointerClickHandler")) << "the framework's receiver";
    EXPECT_TRUE(TypeRegistry::IsRegistered("Game.PointerClickHandler"));
    std::string error;
    // The click binding refers to component 4, which is declared further down in the child, so
    // references are resolved across the whole template. The operation is given by name and looked
    // up on the type of the target.
    auto t = Template::Parse(R"({"objects": [{"id": 1, "name": "Round",
        "components": [
          {"type": "Game.PointerClickHandler", "id": 2,
           "fields": {"onClick": [{"target": {"ref": 4}, "operation": "Deactivate"}]}},
          {"type": "RandomizedTimer", "id": 3, "fields": {"maxTime": [{"min": 1, "max": 1}], "loop": true}}],
        "children": [{"id": 5, "name": "Zone",
          "components": [{"type": "BoxCollider2D", "id": 6},
                         {"type": "Trigger2D", "id": 4, "fields": {"targetTag": "Car"}}]}]}]})",
                             "round.json", error);
    ASSERT_TRUE(t) << error;
    GameObject* round = Instantiate(*t);
    ASSERT_TRUE(round) << boot.harness().LogText();
    auto* timer = round->GetComponent<Game::Components::RandomizedTimer>();
    ASSERT_TRUE(timer);
    // Minimum and maximum are both 1, which makes a value drawn from the range predictable.
    EXPECT_FLOAT_EQ(timer->maxTime.Value(), 1) << "the range record of maxTime";
    GameObject* zone = round->transform()->Find("Zone")->gameObject();
    EXPECT_TRUE(zone->GetComponent<BoxCollider2D>()->isTrigger);
    // The click travels from the handler on the parent through the loaded binding to the trigger
    // on the child, whose Deactivate switches the zone object off.
    round->GetComponent<Game::PointerClickHandler>()->Click();
    EXPECT_FALSE(zone->activeSelf()) << "the bound operation ran";
}

}  // namespace
