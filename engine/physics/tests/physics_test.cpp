// 2D physics: trigger reports of the engine's own pass (enter and exit once per pair, exit on
// disable and destroy), bodies and transforms in step, queries, kinematic moves, body
// tweens, and presses on colliders through the event system.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/physics/body_tween.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/input_script.h"
#include "engine/ui/tests/ui_test_scene.h"

using namespace Engine;

namespace {

// Writes down the trigger and collision reports its object gets, as "enter Other".
class TriggerLog : public Component, public ITriggerHandler2D, public ICollisionHandler2D {
public:
    // Reports are appended in the order they arrive, and the tests compare the whole list, so a
    // duplicate, missing or reordered report fails as surely as a wrong one.
    std::vector<std::string> events;
    // Written on enter only, so it keeps the body of the last collider that entered even after
    // that collider exits; null when that collider had no body.
    Rigidbody2D* lastOtherBody = nullptr;
    void OnTriggerEnter2D(Collider2D& other) override {
        events.push_back("enter " + other.gameObject()->name());
        lastOtherBody = other.attachedRigidbody();
    }
    void OnTriggerExit2D(Collider2D& other) override {
        events.push_back("exit " + other.gameObject()->name());
    }
    // The other collider can be null here, and the log then holds "hit ?" instead of reading a
    // name through a null pointer.
    void OnCollisionEnter2D(const Collision2D& c) override {
        events.push_back("hit " +
                         (c.otherCollider ? c.otherCollider->gameObject()->name() : std::string("?")));
    }
    // Logs no name, because an exit may come from the other collider being destroyed, which leaves
    // no object to ask for one.
    void OnCollisionExit2D(const Collision2D&) override { events.push_back("unhit"); }
};

using Events = std::vector<std::string>;

// The box keeps its default size of 1 x 1 and has no body, so it spans half a unit each way from
// `at`. Two of them on the same height overlap when their centres are less than 1 apart.
GameObject* MakeBox(std::string_view name, Vector2 at, bool trigger) {
    GameObject* o = GameObject::Create(name);
    o->transform()->SetPosition(at);
    o->AddComponent<BoxCollider2D>()->isTrigger = trigger;
    o->AddComponent<TriggerLog>();
    return o;
}

// A new Rigidbody2D is Dynamic by default, so the type is set right after adding it, before a step
// can let gravity act on a body meant to be kinematic.
Rigidbody2D* AddBody(GameObject* o, RigidbodyType2D type) {
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bodyType = type;
    return rb;
}

// Returns the live list, not a copy. The object must carry a TriggerLog, since the result of
// GetComponent is used unchecked; do not call this for an object that has been destroyed.
Events& Log(GameObject* o) {
    return o->GetComponent<TriggerLog>()->events;
}

// One combination of trigger flags and bodies for a pair of boxes. At least one of the two has to
// be a trigger, or the expected reports would not come.
struct PairCase {
    const char* name;
    bool moverTrigger;
    bool moverBody;  // a kinematic body on the mover
    bool stayTrigger;
    bool stayBody;
};

class TriggerPairTest : public ::testing::TestWithParam<PairCase> {};

// Moves one box onto the other and away again by its transform alone. Both logs are checked, since
// each side must hear of the other exactly once per crossing.
TEST_P(TriggerPairTest, EntersAndExitsOncePerPair) {
    const PairCase c = GetParam();
    Testing::Harness harness;
    GameObject* mover = MakeBox("Mover", {5, 0}, c.moverTrigger);
    GameObject* stay = MakeBox("Stay", {0, 0}, c.stayTrigger);
    if (c.moverBody) AddBody(mover, RigidbodyType2D::Kinematic);
    if (c.stayBody) AddBody(stay, RigidbodyType2D::Kinematic);
    // The harness runs 60 frames but 50 fixed steps a second, so one frame of about 0.0167 s may
    // pass without a step of 0.02 s. Two frames are the least that surely hold one; the tests step
    // at least that many before they check.
    harness.StepFrames(3);
    EXPECT_TRUE(Log(mover).empty() && Log(stay).empty()) << "apart, nothing is reported";

    // The mover now spans x 0..1 and the other box -0.5..0.5, so they overlap by half a unit. Five
    // frames hold several steps, so a pass that reported enter on each step would show up as extra
    // entries.
    mover->transform()->SetPosition({0.5f, 0});
    harness.StepFrames(5);
    EXPECT_EQ(Log(mover), (Events{"enter Stay"}));
    EXPECT_EQ(Log(stay), (Events{"enter Mover"}));

    // Back at x 4.5..5.5, well clear of the other box. The earlier enter stays in the list, which
    // is why the expected lists grow instead of starting anew.
    mover->transform()->SetPosition({5, 0});
    harness.StepFrames(5);
    EXPECT_EQ(Log(mover), (Events{"enter Stay", "exit Stay"}));
    EXPECT_EQ(Log(stay), (Events{"enter Mover", "exit Mover"}));
}

// No row has a dynamic body, so every report must come from the engine's own pass. The rows cover
// a body on the trigger only, whichever box moves, no bodies at all, and triggers with bodies on
// both sides. The lambda turns each row's name into the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, TriggerPairTest,
                         ::testing::Values(PairCase{"KinematicTriggerAndBodyless", true, true, false, false},
                                           PairCase{"BodylessAndKinematicTrigger", false, false, true, true},
                                           PairCase{"TwoBodylessTriggers", true, false, true, false},
                                           PairCase{"TwoKinematicTriggers", true, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A way for a collider to stop taking part, applied to the object that owns it.
struct LeaveCase {
    const char* name;
    std::function<void(GameObject*)> leave;
};

class TriggerLeaveTest : public ::testing::TestWithParam<LeaveCase> {};

// Here the solid, body-less box leaves and the trigger stays. Only the survivor's log is read,
// because some cases destroy the other object together with its log.
TEST_P(TriggerLeaveTest, ExitsOnceWhenTheOtherColliderLeaves) {
    Testing::Harness harness;
    GameObject* trigger = MakeBox("Trigger", {0, 0}, true);
    AddBody(trigger, RigidbodyType2D::Kinematic);
    GameObject* other = MakeBox("Other", {0.2f, 0}, false);
    harness.StepFrames(2);
    ASSERT_EQ(Log(trigger), (Events{"enter Other"}));

    GetParam().leave(other);
    // Stepping on after the exit shows that the trigger pass neither reports the same exit again
    // nor enters the pair again.
    harness.StepFrames(5);
    EXPECT_EQ(Log(trigger), (Events{"enter Other", "exit Other"}));
}

// The mirror case: the trigger itself leaves, and the solid box, which now holds the body, must
// still hear the exit. An exit sent only to the trigger's side would pass the test above and fail
// here.
TEST_P(TriggerLeaveTest, ExitsOnceWhenTheTriggerLeaves) {
    Testing::Harness harness;
    GameObject* trigger = MakeBox("Trigger", {0, 0}, true);
    GameObject* other = MakeBox("Other", {0.2f, 0}, false);
    AddBody(other, RigidbodyType2D::Kinematic);
    harness.StepFrames(2);
    ASSERT_EQ(Log(other), (Events{"enter Trigger"}));

    GetParam().leave(trigger);
    harness.StepFrames(5);
    EXPECT_EQ(Log(other), (Events{"enter Trigger", "exit Trigger"}));
}

// Each case takes the collider out of play by a different path: its own enabled flag, its object's
// active state, the object's destruction, and the component's destruction with the object left
// alive. All four must end in the same single exit.
INSTANTIATE_TEST_SUITE_P(
    Leaving, TriggerLeaveTest,
    ::testing::Values(LeaveCase{"ColliderDisabled",
                                [](GameObject* o) { o->GetComponent<Collider2D>()->SetEnabled(false); }},
                      LeaveCase{"ObjectDeactivated", [](GameObject* o) { o->SetActive(false); }},
                      LeaveCase{"ObjectDestroyed", [](GameObject* o) { Object::Destroy(o); }},
                      LeaveCase{"ColliderDestroyed",
                                [](GameObject* o) { Object::Destroy(o->GetComponent<Collider2D>()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerTest, ReportsTheOtherCollidersBodyAndEntersAgainAfterReenabling) {
    Testing::Harness harness;
    GameObject* trigger = MakeBox("Trigger", {0, 0}, true);
    GameObject* other = MakeBox("Other", {0.2f, 0}, false);
    Rigidbody2D* body = AddBody(other, RigidbodyType2D::Kinematic);
    harness.StepFrames(2);
    EXPECT_EQ(trigger->GetComponent<TriggerLog>()->lastOtherBody, body);

    // The boxes never move in this test, so the exit and the second enter come from the enabled
    // flag alone. The pair must be forgotten when it exits, or it would count as already entered
    // and the last report would be missing.
    other->GetComponent<Collider2D>()->SetEnabled(false);
    harness.StepFrames(2);
    other->GetComponent<Collider2D>()->SetEnabled(true);
    harness.StepFrames(2);
    EXPECT_EQ(Log(trigger), (Events{"enter Other", "exit Other", "enter Other"}));
}

// The car has a body but no collider, and the bumper a collider but no body. The bumper therefore
// has to find the body on its parent, and its reports must name the bumper's object, not the car.
TEST(TriggerTest, AChildColliderMovesWithItsBody) {
    Testing::Harness harness;
    GameObject* trigger = MakeBox("Trigger", {3, 0}, true);
    GameObject* car = GameObject::Create("Car");
    Rigidbody2D* body = AddBody(car, RigidbodyType2D::Kinematic);
    GameObject* bumper = MakeBox("Bumper", {0, 0}, false);
    bumper->transform()->SetParent(car->transform(), false);
    harness.StepFrames(2);
    body->SetVelocity({6, 0});
    // At 6 units a second for 0.6 s the car covers 3.6 units. The bumper then spans x 3.1..4.1 and
    // still overlaps the trigger's 2.5..3.5, so an enter without an exit is expected. One fixed
    // step is 0.12 units, hence the tolerance of 0.15.
    harness.StepSeconds(0.6);
    EXPECT_NEAR(bumper->transform()->position().x, 3.6f, 0.15f);
    EXPECT_EQ(Log(trigger), (Events{"enter Bumper"}))
        << "the body's velocity carried its child's collider in";
    EXPECT_EQ(bumper->GetComponent<Collider2D>()->attachedRigidbody(), body);
}

TEST(RigidbodyTest, ADynamicBodyFallsUnderGravityAndItsTransformFollows) {
    Testing::Harness harness;  // 60 frames a second, 50 fixed steps a second
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({1, 10, 2});
    ball->AddComponent<CircleCollider2D>();
    Rigidbody2D* rb = AddBody(ball, RigidbodyType2D::Dynamic);
    harness.StepSeconds(1.0);
    const Vector3 p = ball->transform()->position();
    // Box2D integrates velocity first: after n steps of dt the fall is g dt^2 n (n + 1) / 2.
    const float n = 50, dt = 0.02f, expectedFall = 9.81f * dt * dt * n * (n + 1) / 2;
    // With 50 steps this is 9.81 * 0.0004 * 1275, about 5.003. The continuous formula g t^2 / 2
    // gives 4.905, which lies outside the tolerance, and one step more or fewer shifts the result
    // by about 0.2, so the number of steps is checked too.
    EXPECT_NEAR(10 - p.y, expectedFall, 0.05f);
    EXPECT_FLOAT_EQ(p.x, 1) << "no sideways drift";
    EXPECT_FLOAT_EQ(p.z, 2) << "depth is the transform's own";
    EXPECT_NEAR(rb->position().y, p.y, 1e-5f) << "body and transform agree";
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.05f);
}

TEST(RigidbodyTest, GravityScaleZeroAndFrozenAxesHoldTheBody) {
    Testing::Harness harness;
    GameObject* floating = GameObject::Create("Floating");
    floating->AddComponent<CircleCollider2D>();
    AddBody(floating, RigidbodyType2D::Dynamic)->gravityScale = 0;
    GameObject* frozen = GameObject::Create("Frozen");
    frozen->transform()->SetPosition({3, 0});
    frozen->AddComponent<CircleCollider2D>();
    Rigidbody2D* rb = AddBody(frozen, RigidbodyType2D::Dynamic);
    // The flags combine to 6 and leave x free, so gravity has no axis to act on while sideways
    // motion goes on.
    rb->constraints = FreezePositionY | FreezeRotation;
    // Set before any step has run, so the value must be kept until the body is simulated. From x 3
    // at 1 unit a second for 0.5 s the body should reach 3.5, moving away from the floating circle
    // at the origin.
    rb->SetVelocity({1, 0});
    harness.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(floating->transform()->position().y, 0);
    EXPECT_FLOAT_EQ(frozen->transform()->position().y, 0) << "frozen y stays put under gravity";
    EXPECT_NEAR(frozen->transform()->position().x, 3.5f, 0.05f) << "x still moves";
}

TEST(RigidbodyTest, AMovedTransformMovesItsBody) {
    Testing::Harness harness;
    GameObject* o = GameObject::Create("Crate");
    o->AddComponent<BoxCollider2D>();
    Rigidbody2D* rb = AddBody(o, RigidbodyType2D::Kinematic);
    harness.StepFrames(2);
    // The body already exists and has been synchronised by now, so this checks that a later change
    // of the transform is noticed and wins over the pose the body had.
    o->transform()->SetPosition({4, -2});
    o->transform()->SetEulerAngles({0, 0, 90});
    harness.StepFrames(2);
    EXPECT_NEAR(rb->position().x, 4, 1e-4f);
    EXPECT_NEAR(rb->position().y, -2, 1e-4f);
    EXPECT_NEAR(rb->rotation(), 90, 1e-3f);
    EXPECT_EQ(Physics2D::OverlapPoint({4, -2}), o->GetComponent<Collider2D>());
}

TEST(RigidbodyTest, MovePositionAndMoveRotationReachTheirTargetInOneStep) {
    Testing::Harness harness;
    GameObject* o = GameObject::Create("Bot");
    o->AddComponent<BoxCollider2D>();
    Rigidbody2D* rb = AddBody(o, RigidbodyType2D::Kinematic);
    harness.StepFrames(2);
    // Both calls only record a target; the body moves in the next step. Nothing is checked until
    // frames have run.
    rb->MovePosition({1, 2});
    rb->MoveRotation(45);
    harness.StepFrames(2);
    EXPECT_NEAR(o->transform()->position().x, 1, 1e-4f);
    EXPECT_NEAR(o->transform()->position().y, 2, 1e-4f);
    EXPECT_NEAR(o->transform()->eulerAngles().z, 45, 1e-3f);
    // Reaching the target within one step takes a high speed, 50 units a second for 1 unit in 0.02
    // s. If that speed were left on the body, it would carry on past the target in later steps.
    EXPECT_NEAR(rb->velocity().Magnitude(), 0, 1e-5f) << "the move leaves no speed behind";
}

TEST(RigidbodyTest, ATweenOfTheBodysPositionMovesItThroughTheBody) {
    Testing::Harness harness;
    GameObject* o = GameObject::Create("Bot");
    o->AddComponent<BoxCollider2D>();
    Rigidbody2D* rb = AddBody(o, RigidbodyType2D::Kinematic);
    GameObject* gate = MakeBox("Gate", {4, 0}, true);
    // Linear easing makes the half-way point predictable: 4 units in 1 s gives x 2 at 0.5 s. The
    // rotation keeps its default easing, so only its end value is checked.
    MoveBody(*rb, {4, 0}, 1.f).SetEase(Ease::Linear);
    RotateBody(*rb, 90, 1.f);
    harness.StepSeconds(0.5);
    EXPECT_NEAR(o->transform()->position().x, 2, 0.15f) << "half way at half time";
    // Brings the total to 1.2 s, past the tweens' 1 s, so both have ended and the body rests at
    // its target.
    harness.StepSeconds(0.7);
    EXPECT_NEAR(o->transform()->position().x, 4, 0.01f);
    EXPECT_NEAR(o->transform()->eulerAngles().z, 90, 0.01f);
    // The gate spans x 3.5..4.5 and the body stops at its centre, so there is one enter and no
    // exit. The tween moves the body through steps, which lets the trigger pass see it arrive.
    EXPECT_EQ(Log(gate), (Events{"enter Bot"}));
}

TEST(CollisionTest, SolidContactsEnterAndExit) {
    Testing::Harness harness;
    GameObject* ground = MakeBox("Ground", {0, 0}, false);
    ground->GetComponent<BoxCollider2D>()->size = {10, 1};
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 2});
    ball->AddComponent<CircleCollider2D>();
    ball->AddComponent<TriggerLog>();
    AddBody(ball, RigidbodyType2D::Dynamic);
    // The ball's radius is 0.5 and the ground's top is at y 0.5, so the ball falls 1 unit, in
    // about 0.45 s, and rests with its centre at y 1. The ground has no Rigidbody2D and stays in
    // place as a static body.
    harness.StepSeconds(1.0);
    EXPECT_EQ(Log(ball), (Events{"hit Ground"}));
    EXPECT_EQ(Log(ground), (Events{"hit Ball"}));
    EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f) << "rests on the ground";
    // The ball goes while the contact is still open. The ground must hear the end even though the
    // other side no longer exists.
    Object::Destroy(ball);
    harness.StepFrames(3);
    EXPECT_EQ(Log(ground), (Events{"hit Ball", "unhit"}));
}

TEST(QueryTest, PointCircleBoxAndRayFindTheRightColliders) {
    Testing::Harness harness;
    GameObject* a = MakeBox("A", {0, 0}, false);
    GameObject* b = GameObject::Create("B");
    b->transform()->SetPosition({3, 0});
    b->AddComponent<CircleCollider2D>()->radius = 1;
    GameObject* c = MakeBox("C", {0, 5}, true);
    c->SetLayer(3);

    EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0.4f}), a->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 0}), nullptr) << "between A and B";
    EXPECT_EQ(Physics2D::OverlapPoint({0, 5}, ~(1 << 3)), nullptr) << "layer 3 is masked out";
    EXPECT_EQ(Physics2D::OverlapPoint({0, 5}), c->GetComponent<Collider2D>()) << "queries see triggers";

    std::vector<Collider2D*> found;
    // The circle covers x 0.4..2.6 along the axis, while A ends at 0.5 and B begins at 2, so it
    // reaches just into both.
    Physics2D::OverlapCircleAll({1.5f, 0}, 1.1f, found);
    EXPECT_EQ(found.size(), 2u) << "the circle reaches both A and B";
    // The same vector is passed again, and a count of one shows that the two earlier results were
    // replaced, not added to. The turned box reaches only about 0.35 from B's centre, wholly
    // inside it, so containment counts as overlap.
    Physics2D::OverlapBoxAll({3, 0}, {0.5f, 0.5f}, 45, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->gameObject(), b);

    // The ray starts at x -5 and meets A's left side at -0.5, a distance of 4.5, with the normal
    // pointing back towards the origin of the ray. B lies further along the same line and must not
    // be returned.
    RaycastHit2D hit = Physics2D::Raycast({-5, 0}, {1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject(), a);
    EXPECT_NEAR(hit.point.x, -0.5f, 0.01f);
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    // A limit of 4 ends the ray at x -1, half a unit short of A.
    EXPECT_FALSE(Physics2D::Raycast({-5, 0}, {1, 0}, 4));

    // Moved since the last step: the queries see the new place.
    a->transform()->SetPosition({-10, 0});
    // No frame runs between the move and the query, so only the query's own synchronisation can
    // empty the old place.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({-10, 0}), a->GetComponent<Collider2D>());
}

TEST(QueryTest, ShapesFollowScaleOffsetAndKind) {
    Testing::Harness harness;
    GameObject* o = GameObject::Create("Scaled");
    o->transform()->SetLocalScale({2, 1, 1});
    auto* box = o->AddComponent<BoxCollider2D>();
    box->offset = {1, 0};
    // The scale of 2 applies to the offset and the size alike: the centre is at 1 * 2 = 2 and the
    // width is 1 * 2 = 2. No step runs in this test, so OverlapPoint must build the shape by
    // itself.
    EXPECT_TRUE(box->OverlapPoint({2.9f, 0})) << "offset and scale: the box spans x 1..3";
    EXPECT_FALSE(box->OverlapPoint({0.9f, 0}));
    // The width becomes 2 * 2 = 4 around the same centre at 2, so the box now spans x 0..4 and
    // holds the point at 0.1.
    box->size = {2, 1};
    EXPECT_TRUE(box->OverlapPoint({0.1f, 0})) << "a changed size rebuilds the shape";

    GameObject* p = GameObject::Create("Triangle");
    auto* poly = p->AddComponent<PolygonCollider2D>();
    poly->points = {{0, 0}, {2, 0}, {0, 2}};
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 0.5f}));
    // The point lies within the triangle's bounding box but beyond the slanted side x + y = 2, so
    // a test of bounds alone would wrongly accept it.
    EXPECT_FALSE(poly->OverlapPoint({1.5f, 1.5f}));
    // The point queried next was inside the old triangle, so a hit would mean that the previous
    // shape had outlived the change.
    poly->points = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_FALSE(poly->OverlapPoint({0.5f, 0.5f})) << "points on a line make no shape";
    EXPECT_TRUE(harness.LogContains(LogLevel::Warning, "needs 3 to 8 points")) << harness.LogText();
}

TEST(EdgeTest, AnEdgeStopsAFallingBody) {
    Testing::Harness harness;
    GameObject* floor = GameObject::Create("Floor");
    // The points run left to right, which makes the chain solid from above. Its lowest point is
    // (0, -0.5), so a ball of radius 0.25 settles in the dip with its centre close to y -0.25.
    floor->AddComponent<EdgeCollider2D>()->points = {{-5, 0}, {0, -0.5f}, {5, 0}};
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 2});
    ball->AddComponent<CircleCollider2D>()->radius = 0.25f;
    AddBody(ball, RigidbodyType2D::Dynamic);
    harness.StepSeconds(2.0);
    EXPECT_NEAR(ball->transform()->position().y, -0.25f, 0.05f);
}

// Presses on colliders through the event system, with a camera 100 pixels a unit centred on
// the origin of an 800 x 600 screen.
class ColliderPressTest : public UiTest::UiScene {
protected:
    // The scene's own set-up runs first; the renderer and the camera are added on top of it. An
    // orthographic size of 3 is half the visible height, so 600 pixels show 6 units, which gives
    // the 100 pixels a unit that the tap positions rely on.
    void SetUp() override {
        UiScene::SetUp();
        // The camera's screen is the renderer's target: the same size as the canvas's.
        RendererDef def;
        def.width = 800;
        def.height = 600;
        ASSERT_TRUE(Renderer::Init(def));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->orthographicSize = 3;
    }
    // A 2 x 2 box covers 200 x 200 pixels on this screen. The sprite renderer is there for its
    // sorting order, which picking compares before depth.
    GameObject* Piece(std::string_view name, Vector3 at, int order) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(at);
        o->AddComponent<BoxCollider2D>()->size = {2, 2};
        o->AddComponent<SpriteRenderer>()->sortingOrder = order;
        o->AddComponent<UiTest::Recorder>();
        return o;
    }
    static std::vector<std::string>& Got(GameObject* o) {
        return o->GetComponent<UiTest::Recorder>()->events;
    }
};

TEST_F(ColliderPressTest, ATapGoesToTheTopMostOfTwoOverlappingColliders) {
    GameObject* back = Piece("Back", {0, 0, 0}, 1);
    // Front spans x -0.5..1.5, so both pieces hold the origin, where the tap lands. Its z of 5
    // puts it further from the camera than Back, which shows that sorting order outranks depth.
    GameObject* front = Piece("Front", {0.5f, 0, 5}, 2);
    Tap({400, 300});
    EXPECT_EQ(Got(front), (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(Got(back).empty()) << "the collider below gets nothing";

    // Same layer and order: the nearer one (smaller z) is on top.
    front->GetComponent<SpriteRenderer>()->sortingOrder = 1;
    // Only this list needs clearing, since Back's was just found empty.
    Got(front).clear();
    Tap({400, 300});
    EXPECT_EQ(Got(back), (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(Got(front).empty());
}

TEST_F(ColliderPressTest, UiInFrontOfAColliderTakesTheTap) {
    // The order of 10 is higher than in the other tests, yet the panel must win: sprite order does
    // not compete with the UI.
    GameObject* piece = Piece("Piece", {0, 0, 0}, 10);
    GameObject* panel = PlaceImage("Panel", {350, 250, 100, 100});
    panel->AddComponent<UiTest::Recorder>();
    Tap({400, 300});
    EXPECT_EQ(Got(panel), (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(Got(piece).empty());
    Tap({300, 300});  // beside the panel, still on the piece
    EXPECT_EQ(Got(piece), (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(ColliderPressTest, DragsReachTheObjectOfTheCollider) {
    GameObject* piece = Piece("Piece", {0, 0, 0}, 0);
    // The pointer travels 2 units to the right and ends beyond the piece, whose edge is 1 unit
    // from its centre. The end of the drag must still go to the object that was pressed.
    ASSERT_TRUE(harness.Drag({{400, 300}, {600, 300}}, 0.3f)) << harness.LogText();
    const auto& got = Got(piece);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "down");
    // The number of drag reports depends on the frames the gesture takes, so only the first, the
    // last and the presence of a beginning are checked.
    EXPECT_NE(std::find(got.begin(), got.end(), "begin"), got.end());
    EXPECT_EQ(got.back(), "end");
}

TEST_F(ColliderPressTest, AScriptedTapByNameLandsOnTheColliderNotThePivot) {
    // A character's pivot is at its feet, its collider above: the object's position is on no
    // collider at all.
    struct Case {
        const char* kind;
        std::function<void(GameObject*)> add;
    };
    const Case cases[] = {
        {"box",
         [](GameObject* o) {
             auto* box = o->AddComponent<BoxCollider2D>();
             box->offset = {0, 1.5f};
             box->size = {1, 1};
         }},
        {"circle",
         [](GameObject* o) {
             auto* circle = o->AddComponent<CircleCollider2D>();
             // Shifted sideways as well, so a tap that used only the height of the offset would be
             // off: with the scale of 1.5 the circle's centre is 0.75 to the right of the pivot
             // and its radius is 0.6.
             circle->offset = {0.5f, 1.5f};
             circle->radius = 0.4f;
         }},
        {"polygon",
         [](GameObject* o) {
             // The offset stays zero here, so the aim has to come from the mean of the points, (0,
             // 1.5) in local units. Scaled and moved, that is the world point (-1, 0.75), while
             // the pivot lies at y -1.5.
             o->AddComponent<PolygonCollider2D>()->points = {{-0.5f, 1}, {0.5f, 1}, {0.5f, 2}, {-0.5f, 2}};
         }},
    };
    for (const Case& c : cases) {
        GameObject* kid = GameObject::Create("Kid");
        kid->transform()->SetPosition({-1, -1.5f, 0});
        kid->transform()->SetLocalScale({1.5f, 1.5f, 1});
        c.add(kid);
        kid->AddComponent<UiTest::Recorder>();
        std::string error;
        auto script =
            InputScript::Parse(R"([{"type": "tap", "object": "Kid"}, {"type": "wait", "frames": 2}])", error);
        ASSERT_TRUE(script) << error;
        InputScriptPlayer::Play(*script);
        harness.StepFrames(6);
        EXPECT_EQ(Got(kid), (std::vector<std::string>{"down", "up", "click"})) << c.kind << "\n"
                                                                               << harness.LogText();
        // The script finds its target by name, so this object must be gone before the next case
        // creates another "Kid".
        Object::DestroyImmediate(kid);
    }
}

}  // namespace

namespace {

TEST(PhysicsSceneDataTest, BodiesAndCollidersComeFromSceneData) {
    Testing::Harness harness;
    // Starts from an empty registry, so the template can only use the types that the physics
    // module registers itself. The reset at the end keeps them from reaching later tests.
    TypeRegistry::Reset();
    RegisterPhysicsTypes();
    std::string error;
    auto t = Template::Parse(R"({"objects": [{"id": 1, "name": "Gate", "layer": 2,
        "transform": {"position": [2, 0, 0]},
        "components": [
          {"type": "Rigidbody2D", "id": 2, "fields": {"bodyType": "Kinematic", "gravityScale": 0,
                                                     "constraints": 4}},
          {"type": "BoxCollider2D", "id": 3, "fields": {"size": [2, 1], "offset": [1, 0], "isTrigger": true}},
          {"type": "PolygonCollider2D", "id": 4, "fields": {"points": [[0, 0], [1, 0], [0, 1]]}},
          {"type": "EdgeCollider2D", "id": 5, "fields": {"points": [[0, 0], [1, 0]]}},
          {"type": "CircleCollider2D", "id": 6, "fields": {"radius": 0.25}}]}]})",
                             "gate.json", error);
    ASSERT_TRUE(t) << error;
    GameObject* gate = Instantiate(*t);
    ASSERT_TRUE(gate) << harness.LogText();
    auto* rb = gate->GetComponent<Rigidbody2D>();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->bodyType, RigidbodyType2D::Kinematic);
    EXPECT_EQ(rb->constraints, FreezeRotation);
    auto* box = gate->GetComponent<BoxCollider2D>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->layer(), 2);
    // The object is at x 2 and the offset of 1 puts the box's centre at 3, so with a width of 2 it
    // spans 2..4. None of the other colliders on the gate reaches 3.9, so the answer can only be
    // the box.
    EXPECT_EQ(Physics2D::OverlapPoint({3.9f, 0}, 1 << 2), box) << "offset and size from the data";
    EXPECT_EQ(box->attachedRigidbody(), rb);
    TypeRegistry::Reset();
}

}  // namespace

namespace {

// Disables its own collider on the first contact.
class DisableOnHit : public Component, public ICollisionHandler2D {
public:
    std::vector<std::string> events;
    void OnCollisionEnter2D(const Collision2D& c) override {
        events.push_back("hit");
        // The report is told from this object's side, so `collider` is its own. Disabling it ends
        // the contact while the enter reports are still being handed out.
        c.collider->SetEnabled(false);
    }
    void OnCollisionExit2D(const Collision2D&) override { events.push_back("unhit"); }
};

// The ball's lowest point is 0.2 above the ground, so it lands well within the half second. Once
// its collider is off it falls on without another contact, so each side must get one hit followed
// by one unhit, whichever of them is told first.
TEST(CollisionTest, AContactEndedFromItsOwnReportIsStillReported) {
    Testing::Harness harness;
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<BoxCollider2D>()->size = {10, 1};
    ground->AddComponent<TriggerLog>();
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 1.2f});
    ball->AddComponent<CircleCollider2D>();
    auto* probe = ball->AddComponent<DisableOnHit>();
    AddBody(ball, RigidbodyType2D::Dynamic);
    harness.StepSeconds(0.5);
    EXPECT_EQ(probe->events, (Events{"hit", "unhit"}));
    EXPECT_EQ(Log(ground), (Events{"hit Ball", "unhit"})) << "the ground hears the contact end";
}

}  // namespace
