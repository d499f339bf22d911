// Objects, components, their lifecycle, handles and deferred destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

// Checks the life of objects and components from creation to destruction, and the hierarchy and
// transform math around them. Recorder and its relatives append an entry here for each callback
// they get, the harness steps frames, and Joined turns the entries into one string to compare. The
// list is shared by the whole file, so the fixture empties it before each test, and some tests
// clear it again to see just what follows. The tests on placement compare positions, angles and
// rectangles instead.
std::vector<std::string> calls;

class Recorder : public Component {
public:
    std::string label = "r";
    ENGINE_COMPONENT(Recorder)
    void Awake() override { calls.push_back(label + ".Awake"); }
    void OnEnable() override { calls.push_back(label + ".OnEnable"); }
    void Start() override { calls.push_back(label + ".Start"); }
    void Update() override { calls.push_back(label + ".Update"); }
    void LateUpdate() override { calls.push_back(label + ".LateUpdate"); }
    void OnDisable() override { calls.push_back(label + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(label + ".OnDestroy"); }
};

class SelfDestroyer : public Component {
public:
    // True destroys the whole object, false just this component. The test sets it before the first
    // frame.
    bool destroyObject = true;
    void Update() override {
        if (destroyObject)
            Object::Destroy(gameObject());
        else
            Object::Destroy(this);
        // Still whole until the end of the frame.
        stillThere = gameObject()->name();
    }
    // The object's name as read after the call to Destroy, in the same Update.
    std::string stillThere;
};

class OrderedRecorder : public Component {
public:
    explicit OrderedRecorder(int order, std::string label) : order_(order), label_(std::move(label)) {}
    // Lower numbers update first, so -100 comes before 0 and 0 before 10.
    int ExecutionOrder() const override { return order_; }
    void Update() override { calls.push_back(label_); }

private:
    int order_;
    std::string label_;
};

std::string Joined() {
    std::string out;
    // A space follows each entry, the last one too, so the expected strings end in a space.
    for (auto& c : calls) out += c + " ";
    return out;
}

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    Testing::Harness harness;
};

TEST_F(ObjectTest, StartRunsBeforeTheFirstUpdateAndAfterAwakeAndEnable) {
    auto* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    EXPECT_EQ(Joined(), "r.Awake r.OnEnable ") << "Awake and OnEnable run when added to an active object";
    // Start waits for the first frame and comes right before Update there. The second frame adds
    // Update and LateUpdate but no second Start.
    harness.StepFrames(2);
    EXPECT_EQ(Joined(), "r.Awake r.OnEnable r.Start r.Update r.LateUpdate r.Update r.LateUpdate ");
}

TEST_F(ObjectTest, InactiveObjectWakesOnFirstActivation) {
    auto* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    // The child is active by its own flag; its parent alone keeps it inactive in the hierarchy and
    // so holds back Awake.
    auto* child = GameObject::Create("Child", parent->transform());
    child->AddComponent<Recorder>();
    harness.StepFrames(1);
    EXPECT_TRUE(calls.empty()) << "an object under an inactive parent must not wake: " << Joined();
    EXPECT_FALSE(child->activeInHierarchy());

    parent->SetActive(true);
    EXPECT_EQ(Joined(), "r.Awake r.OnEnable ");
    // Off and on again before any frame has run: this adds one OnDisable and one OnEnable, but no
    // second Awake, and Start still waits for the frame below.
    parent->SetActive(false);
    parent->SetActive(true);
    harness.StepFrames(1);
    EXPECT_EQ(Joined(), "r.Awake r.OnEnable r.OnDisable r.OnEnable r.Start r.Update r.LateUpdate ")
        << "Awake runs once, Start once, OnEnable/OnDisable on every change";
}

TEST_F(ObjectTest, DisabledComponentGetsNoUpdatesAndStartWaitsForEnable) {
    auto* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    // Disabled before the first frame, so Start has not run yet. That frame adds nothing, and
    // Start comes in the first frame after the component is enabled again.
    r->SetEnabled(false);
    harness.StepFrames(1);
    EXPECT_EQ(Joined(), "r.Awake r.OnEnable r.OnDisable ");
    r->SetEnabled(true);
    harness.StepFrames(1);
    EXPECT_EQ(Joined(), "r.Awake r.OnEnable r.OnDisable r.OnEnable r.Start r.Update r.LateUpdate ");
}

TEST_F(ObjectTest, DestructionIsDeferredToTheEndOfTheFrameAndHandlesReadNull) {
    auto* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    // Handles and not the raw pointers are asked after the frame, since go and r dangle by then.
    Handle<GameObject> handle(go);
    Handle<Recorder> component(r);
    harness.StepFrames(1);
    // Drops the entries of the first frame, so the final string holds just what the destruction
    // caused.
    calls.clear();

    Object::Destroy(go);
    EXPECT_TRUE(handle) << "destroyed objects stay until the end of the frame";
    EXPECT_TRUE(go->IsDestroying());
    harness.StepFrames(1);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(component);
    EXPECT_EQ(Joined(), "r.OnDisable r.OnDestroy ") << "no Update after Destroy was asked";
}

TEST_F(ObjectTest, ComponentMayDestroyItsOwnObjectOrItselfInsideUpdate) {
    for (bool destroyObject : {true, false}) {
        auto* go = GameObject::Create("Self");
        auto* s = go->AddComponent<SelfDestroyer>();
        s->destroyObject = destroyObject;
        Handle<GameObject> object(go);
        Handle<SelfDestroyer> component(s);
        harness.StepFrames(1);
        EXPECT_FALSE(component) << "the component is gone at the end of the frame";
        // With destroyObject false the component goes and its object stays, so the expected value
        // is the opposite of the flag.
        EXPECT_EQ(static_cast<bool>(object), !destroyObject);
        // Frees the object that outlived its component before the test ends.
        if (object) Object::DestroyImmediate(object.Get());
    }
}

TEST_F(ObjectTest, DelayedDestroyWaitsForScaledTime) {
    auto* go = GameObject::Create("Later");
    Handle<GameObject> h(go);
    // Of the 0.5 seconds the first step uses 0.25, the two steps at scale 0 use nothing, and the
    // last 0.25 completes the wait. These numbers are exact in binary, so the sum meets 0.5
    // without rounding.
    Object::Destroy(go, 0.5f);
    harness.StepFrame(0.25);
    EXPECT_TRUE(h);
    Time::SetTimeScale(0);
    harness.StepFrame(0.25);
    harness.StepFrame(0.25);
    EXPECT_TRUE(h) << "scaled time stands still at time scale 0";
    Time::SetTimeScale(1);
    harness.StepFrame(0.25);
    EXPECT_FALSE(h);
}

TEST_F(ObjectTest, UpdatesFollowExecutionOrderThenEnablingOrder) {
    auto* go = GameObject::Create("A");
    // Added in another order than they must run. Sorting gives -100, 0, 0, 10, and the tie between
    // b1 and b2 is settled by which was enabled first.
    go->AddComponent<OrderedRecorder>(10, "late");
    go->AddComponent<OrderedRecorder>(-100, "first");
    go->AddComponent<OrderedRecorder>(0, "b1");
    go->AddComponent<OrderedRecorder>(0, "b2");
    harness.StepFrames(1);
    EXPECT_EQ(Joined(), "first b1 b2 late ");
}

// Each per-frame callback a class overrides keeps coming, frame after frame, while those it
// leaves as they are in Component are no longer called.
class FixedStepper : public Component {
public:
    void FixedUpdate() override { ++steps; }
    int steps = 0;
};
// Overrides Update alone and takes LateUpdate from Recorder. A callback overridden in a class
// between this one and Component must still be called.
class LabelledRecorder : public Recorder {
public:
    void Update() override {
        Recorder::Update();
        calls.push_back(label + ".again");
    }
};

TEST_F(ObjectTest, EachFrameCallbackReachesTheClassesThatOverrideIt) {
    auto* go = GameObject::Create("A");
    auto* stepper = go->AddComponent<FixedStepper>();
    go->AddComponent<LabelledRecorder>();
    harness.StepFrames(3);
    // How many fixed steps fall into a frame is left open, so the test compares with this count
    // and asks for at least two more over the next three frames.
    const int afterThree = stepper->steps;
    EXPECT_GT(afterThree, 0);
    calls.clear();
    harness.StepFrames(3);
    EXPECT_GE(stepper->steps, afterThree + 2) << "fixed steps keep coming to a class with only FixedUpdate";
    EXPECT_EQ(Joined(), "r.Update r.again r.LateUpdate r.Update r.again r.LateUpdate r.Update r.again r.LateUpdate ");
}

TEST_F(ObjectTest, HandleToReusedSlotStaysNull) {
    auto* a = GameObject::Create("A");
    Handle<GameObject> old(a);
    Object::DestroyImmediate(a);
    // Whether or not b lands in the slot a had, old must stay null while a new handle finds b.
    auto* b = GameObject::Create("B");
    EXPECT_FALSE(old) << "a new object in the freed slot must not revive an old handle";
    EXPECT_EQ(Handle<GameObject>(b).Get(), b);
}

TEST_F(ObjectTest, FindByNamePathAndType) {
    auto* root = GameObject::Create("Root");
    auto* mid = GameObject::Create("Mid", root->transform());
    auto* leaf = GameObject::Create("Leaf", mid->transform());
    leaf->AddComponent<Recorder>();
    auto* hidden = GameObject::Create("Hidden", root->transform());
    hidden->SetActive(false);

    EXPECT_EQ(GameObject::Find("Leaf"), leaf);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr) << "Find sees active objects only";
    EXPECT_EQ(GameObject::FindByPath("Root/Hidden"), hidden) << "paths find inactive objects too";
    EXPECT_EQ(GameObject::FindByPath("Root/Mid/Leaf"), leaf);
    // A transform searches below itself, so the path leaves out Root, which FindByPath needs.
    EXPECT_EQ(root->transform()->Find("Mid/Leaf"), leaf->transform());
    EXPECT_NE(GameObject::FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), leaf->GetComponent<Recorder>());
}

TEST_F(ObjectTest, SiblingOrderAndReparenting) {
    auto* p = GameObject::Create("P");
    auto* a = GameObject::Create("A", p->transform());
    auto* b = GameObject::Create("B", p->transform());
    auto* c = GameObject::Create("C", p->transform());
    // Turns A B C into C A B, which moves B from index 1 to 2.
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), c->transform());
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 2);

    p->transform()->SetLocalPosition({10, 0, 0});
    a->transform()->SetLocalPosition({1, 0, 0});
    // With true the world position is kept: 10 from P plus the local 1 becomes a local 11 without
    // a parent. With false, as further down, the local 11 is kept instead and added to B's 10,
    // which makes 21.
    a->transform()->SetParent(nullptr, true);
    EXPECT_FLOAT_EQ(a->transform()->position().x, 11.f) << "world placement kept";
    EXPECT_EQ(p->transform()->childCount(), 2);
    a->transform()->SetParent(b->transform(), false);
    EXPECT_FLOAT_EQ(a->transform()->position().x, 21.f) << "local placement 11 kept under B at 10";
    // The chain is now P, B, A, so P under A would close a loop. The call leaves P at the root and
    // logs an error.
    p->transform()->SetParent(a->transform());
    EXPECT_EQ(p->transform()->parent(), nullptr) << "a cycle is refused";
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "own descendant"));
}

TEST_F(ObjectTest, TransformsComposeParentRotationAndScale) {
    auto* p = GameObject::Create("P");
    p->transform()->SetLocalPosition({1, 1, 0});
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    p->transform()->SetLocalScale({2, 2, 1});
    auto* c = GameObject::Create("C", p->transform());
    c->transform()->SetLocalPosition({1, 0, 0});
    // Scale applies first, then rotation, then position. The local (1, 0) is scaled to (2, 0),
    // turned by 90 degrees to (0, 2) and moved by (1, 1) to (1, 3).
    Vector3 w = c->transform()->position();
    EXPECT_NEAR(w.x, 1.f, 1e-4f);
    EXPECT_NEAR(w.y, 3.f, 1e-4f);
    // Setting a world position has to undo the parent step by step: (5, 5) less (1, 1) is (4, 4),
    // turned back by 90 degrees (4, -4), and halved (2, -2) as the local position.
    c->transform()->SetPosition({5, 5, 0});
    EXPECT_NEAR(c->transform()->position().x, 5.f, 1e-4f);
    EXPECT_NEAR(c->transform()->position().y, 5.f, 1e-4f);
    // 450 is a full turn plus 90. Angles worked out from the rotation would lose the full turn, so
    // the ones that were set have to be stored.
    c->transform()->SetLocalEulerAngles({0, 0, 450});
    EXPECT_FLOAT_EQ(c->transform()->localEulerAngles().z, 450.f) << "angles past 360 are kept as set";
}

// An aspect fit flattens objects with a z scale of 0: the inverse must still undo x and y.
TEST_F(ObjectTest, AFlatParentStillInvertsItsPlaneExactlyAndFinitely) {
    auto* p = GameObject::Create("Flat");
    p->transform()->SetLocalPosition({1, -2, 0});
    p->transform()->SetLocalEulerAngles({0, 0, 30});
    // The z scale of 0 makes the matrix singular, so an ordinary inverse would divide by 0 and
    // give infinite or NaN entries.
    p->transform()->SetLocalScale({2, 3, 0});
    auto* c = GameObject::Create("C", p->transform());
    c->transform()->SetLocalPosition({0.5f, -0.25f, 0});

    // Scale takes the local (0.5, -0.25) to (1, -0.75). The 30 degree turn and the move by (1, -2)
    // bring it to about (2.24, -2.15), and the inverse has to lead back from there.
    const Vector3 world = c->transform()->position();
    const Vector3 back = p->transform()->InverseTransformPoint(world);
    EXPECT_NEAR(back.x, 0.5f, 1e-4f);
    EXPECT_NEAR(back.y, -0.25f, 1e-4f);
    EXPECT_TRUE(std::isfinite(back.z));
    // The same x and y at another depth. A parent with no extent in z cannot express that depth,
    // and it must not leak into x and y.
    const Vector3 offPlane = p->transform()->InverseTransformPoint({world.x, world.y, -10});
    EXPECT_NEAR(offPlane.x, 0.5f, 1e-4f) << "a point seen from the camera's depth maps to the same x";
    EXPECT_NEAR(offPlane.y, -0.25f, 1e-4f);

    c->transform()->SetPosition({4, 4, 0});
    EXPECT_NEAR(c->transform()->position().x, 4.f, 1e-4f) << "placing a child in the world still works";
    EXPECT_NEAR(c->transform()->position().y, 4.f, 1e-4f);
    const Matrix4x4 inverse = p->transform()->worldToLocalMatrix();
    // Looks at each entry, since a single infinite or NaN one would spoil the points multiplied by
    // the matrix.
    for (float v : inverse.m) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ObjectTest, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{0, 0, 30}, {10, 20, 30}, {0, 90, 0}, {45, 0, 300}, {350, 10, 5}};
    for (Vector3 e : cases) {
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        Quaternion a = Quaternion::Euler(e), b = Quaternion::Euler(back);
        // Compares the rotations and not the angles, because different angles can describe one
        // rotation. A quaternion and its negative are the same rotation too, hence the absolute
        // value; for unit quaternions a result of 1 means equal.
        float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        EXPECT_NEAR(dot, 1.f, 1e-4f) << "euler " << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(ObjectTest, RectTransformResolvesAgainstAStretchedParent) {
    auto* root = GameObject::Create("Canvas");
    auto* rootRect = root->EnsureRectTransform();
    rootRect->sizeDelta = {800, 600};
    auto* panel = GameObject::Create("Panel", root->transform());
    auto* rt = panel->rectTransform();
    ASSERT_NE(rt, nullptr) << "children of rectangle transforms get one";
    rt->Stretch();
    // The panel is inset by 10 on the left and 20 at the bottom, and by 30 on the right and 40 at
    // the top: 800 - 10 - 30 = 760 and 600 - 20 - 40 = 540.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    Rect r = rt->rect();
    EXPECT_FLOAT_EQ(r.width, 760.f);
    EXPECT_FLOAT_EQ(r.height, 540.f);

    auto* corner = GameObject::Create("Corner", panel->transform());
    auto* ct = corner->rectTransform();
    // Anchor and pivot both sit at the upper right corner with no offset, so the 50 by 50
    // rectangle ends at the panel's corner (770, 560) and starts at x 720.
    ct->anchorMin = ct->anchorMax = {1, 1};
    ct->pivot = {1, 1};
    ct->sizeDelta = {50, 50};
    ct->anchoredPosition = {0, 0};
    Vector3 corners[4];
    // Entry 0 lies on the left edge and entry 2 is the upper right corner.
    ct->GetWorldCorners(corners);
    // The panel spans x 10..770 and y 20..560 inside the canvas centred at 0.
    EXPECT_FLOAT_EQ(corners[2].x, 770.f - 400.f);
    EXPECT_FLOAT_EQ(corners[2].y, 560.f - 300.f);
    EXPECT_FLOAT_EQ(corners[0].x, 720.f - 400.f);
}

}  // namespace
