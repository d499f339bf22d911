// Pointer routing: what a tap reaches, what stops it, and how presses and drags stick
// to the object they began on.
#include "engine/ui/tests/ui_test_scene.h"

namespace Engine::UiTest {
namespace {

using EventRouting = UiScene;

// Each rectangle is x, y, width, height, so the buttons cover 100 to 300 and 150 to 350 on both
// axes. The first tap at (200, 200) lies in both and tests the order; the second at (120, 120)
// lies in the first button only.
TEST_F(EventRouting, TopMostGraphicWins) {
    auto below = CountClicks(PlaceButton("Below", {100, 100, 200, 200}));
    auto above = CountClicks(PlaceButton("Above", {150, 150, 200, 200}));
    Tap({200, 200});
    EXPECT_EQ(*above, 1) << "the later sibling is drawn on top and should get the tap";
    EXPECT_EQ(*below, 0) << "the covered button should get nothing";
    Tap({120, 120});
    EXPECT_EQ(*below, 1) << "where only the lower button lies, it should get the tap";
}

// Both buttons fill the same square, and the second canvas comes later in the hierarchy, which
// would put it on top if the orders were equal. Only the sorting order can therefore give the tap
// to the first canvas.
TEST_F(EventRouting, HigherSortingOrderCanvasWinsOverLaterCanvas) {
    canvas->sortingOrder = 5;
    auto front = CountClicks(PlaceButton("Front", {0, 0, 400, 400}));
    GameObject* second = Canvas::CreateRoot("Second")->gameObject();
    second->GetComponent<Canvas>()->sortingOrder = 1;
    auto back = CountClicks(PlaceButton("Back", {0, 0, 400, 400}, second->transform()));
    Tap({100, 100});
    EXPECT_EQ(*front, 1) << "sorting order 5 should be above order 1 although it comes first";
    EXPECT_EQ(*back, 0);
}

// The two buttons share one rectangle and the locked one, placed later, lies on top. Two counters
// are needed: one shows that the locked button stays silent, the other that the tap ended there
// instead of going on to the button below.
TEST_F(EventRouting, NonInteractableButtonSwallowsTheTap) {
    auto below = CountClicks(PlaceButton("Below", {100, 100, 200, 200}));
    Button* locked = PlaceButton("Locked", {100, 100, 200, 200});
    auto lockedClicks = CountClicks(locked);
    locked->SetInteractable(false);
    Tap({150, 150});
    EXPECT_EQ(*lockedClicks, 0) << "a non-interactable button must not click";
    EXPECT_EQ(*below, 0) << "the tap must not fall through a non-interactable button";
}

TEST_F(EventRouting, CanvasGroupInteractableFalseLocksItsButtons) {
    GameObject* panel = Place("Panel", canvasObject->transform(), {0, 0, 400, 400});
    // The flag is set on the parent's group and the button's own flag is left alone, so
    // IsInteractable() has to take the groups above the button into account.
    panel->AddComponent<CanvasGroup>()->interactable = false;
    Button* button = PlaceButton("Inside", {10, 10, 100, 100}, panel->transform());
    auto clicks = CountClicks(button);
    Tap({50, 50});
    EXPECT_EQ(*clicks, 0) << "a button under a non-interactable group must not click";
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_EQ(button->targetGraphic->stateTint, button->disabledColor)
        << "a locked button should look disabled";
}

// An overlay panel (an image under a canvas group) lies over a button.
struct OverlayCase {
    bool blocksRaycasts;
    // Clicks that the covered button counts after one tap inside it: 0 when the overlay stops the
    // tap, 1 when it lets it pass.
    int expectedClicks;
};

// Readable test names in ctest's list.
void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << (c.blocksRaycasts ? "blocking group" : "see-through group");
}

// UiScene is already a test fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second ::testing::Test base.
class OverlayGroup : public UiScene, public ::testing::WithParamInterface<OverlayCase> {};

// The overlay is placed after the button and spans the whole screen, so the tap at (150, 150)
// meets it first. The group sits on the overlay, not on the button, and its flag alone decides
// whether the button is reached.
TEST_P(OverlayGroup, BlocksOrLetsTheTapThrough) {
    auto clicks = CountClicks(PlaceButton("Button", {100, 100, 100, 100}));
    GameObject* overlay = PlaceImage("Overlay", {0, 0, 800, 600});
    overlay->AddComponent<CanvasGroup>()->blocksRaycasts = GetParam().blocksRaycasts;
    Tap({150, 150});
    EXPECT_EQ(*clicks, GetParam().expectedClicks)
        << (GetParam().blocksRaycasts ? "a blocking group should stop the tap"
                                      : "a non-blocking group should let it through");
}

// The blocking case also backs up the see-through one: it proves that the overlay really lies over
// the button, so a click in the other case must have passed through it.
INSTANTIATE_TEST_SUITE_P(EventRouting, OverlayGroup,
                         ::testing::Values(OverlayCase{true, 0}, OverlayCase{false, 1}));

// The same arrangement as for the canvas group, but here the flag belongs to the single image and
// no group is involved.
TEST_F(EventRouting, RaycastTargetFalseLetsTheTapThrough) {
    auto clicks = CountClicks(PlaceButton("Button", {100, 100, 100, 100}));
    PlaceImage("Decoration", {0, 0, 800, 600})->GetComponent<Image>()->raycastTarget = false;
    Tap({150, 150});
    EXPECT_EQ(*clicks, 1) << "a graphic that is not a raycast target should not catch taps";
}

// The icon's rectangle is relative to the button, so it covers 110 to 160 on both axes of the
// screen and the tap at (120, 120) hits it, not the button's own graphic. The icon has no click
// handler, so the event has to climb to its parent.
TEST_F(EventRouting, EventGoesToTheFirstHandlerUpTheHierarchy) {
    Button* button = PlaceButton("Button", {100, 100, 200, 100});
    auto clicks = CountClicks(button);
    PlaceImage("Icon", {10, 10, 50, 50}, button->transform());
    Tap({120, 120});
    EXPECT_EQ(*clicks, 1) << "a tap on the button's child image should reach the button";
}

// The pointer travels 200 px between press and release. With the scene's usual threshold that
// would start a drag and add drag entries to the list, so the threshold is raised first and only
// the click rule is tested.
TEST_F(EventRouting, ClickNeedsDownAndUpOnTheSameTarget) {
    auto* a = PlaceImage("A", {0, 0, 100, 100})->AddComponent<Recorder>();
    auto* b = PlaceImage("B", {200, 0, 100, 100})->AddComponent<Recorder>();
    eventSystem->dragThreshold = 10000;  // keep this a press, not a drag
    Input::SimulatePointerDown({50, 50});
    harness.StepFrames(1);
    Input::SimulatePointerMove({250, 50});
    Input::SimulatePointerUp({250, 50});
    harness.StepFrames(1);
    EXPECT_EQ(a->events, (std::vector<std::string>{"down", "up"}))
        << "the pressed object gets up but no click";
    EXPECT_TRUE(b->events.empty()) << "releasing over another object must not click it";
}

// Both events are queued before the only frame, so the pointer is already up when that frame runs.
// The click depends on the press and the release both being kept, not just on the final state of
// the pointer.
TEST_F(EventRouting, DownAndUpInOneFrameStillClick) {
    auto clicks = CountClicks(PlaceButton("Button", {0, 0, 100, 100}));
    Input::SimulatePointerDown({50, 50});
    Input::SimulatePointerUp({50, 50});
    harness.StepFrames(1);
    EXPECT_EQ(*clicks, 1) << "a quick tap within one frame is still a click";
}

// The first move goes 30 px from the press, which is enough to start the drag, and that one frame
// reports both "begin" and "drag". The last point lies inside the other image (400 to 500), yet it
// hears nothing. On release "up" comes before "end", and there is no click after a drag.
TEST_F(EventRouting, DragKeepsReportingToItsObjectAfterThePointerLeaves) {
    auto* dragged = PlaceImage("Piece", {0, 0, 100, 100})->AddComponent<Recorder>();
    auto* other = PlaceImage("Other", {400, 0, 100, 100})->AddComponent<Recorder>();
    Input::SimulatePointerDown({50, 50});
    harness.StepFrames(1);
    // Each move gets a frame of its own, which makes the three "drag" entries in the expected
    // list.
    for (Vector2 p : {Vector2{80, 50}, Vector2{300, 50}, Vector2{450, 50}}) {
        Input::SimulatePointerMove(p);
        harness.StepFrames(1);
    }
    Input::SimulatePointerUp({450, 50});
    harness.StepFrames(1);
    EXPECT_EQ(dragged->events,
              (std::vector<std::string>{"down", "begin", "drag", "drag", "drag", "up", "end"}));
    EXPECT_EQ(dragged->dragPositions.back(), (Vector2{450, 50})) << "drag positions are screen pixels";
    EXPECT_TRUE(other->events.empty()) << "the object under the pointer must not get the drag";
}

// Moving 3 px across and 2 px up is about 3.6 px in all, which stays under the threshold, so no
// drag begins and the release still counts as a click.
TEST_F(EventRouting, SmallMoveBelowThresholdIsStillAClick) {
    auto* r = PlaceImage("Piece", {0, 0, 100, 100})->AddComponent<Recorder>();
    Input::SimulatePointerDown({50, 50});
    harness.StepFrames(1);
    Input::SimulatePointerMove({53, 52});
    Input::SimulatePointerUp({53, 52});
    harness.StepFrames(1);
    EXPECT_EQ(r->events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(EventRouting, ObjectDeactivatedDuringThePressGetsNothingMore) {
    auto* r = PlaceImage("Piece", {0, 0, 100, 100})->AddComponent<Recorder>();
    Input::SimulatePointerDown({50, 50});
    harness.StepFrames(1);
    // The object goes inactive between the press frame and the release frame, so the target
    // remembered from the press has to be checked again before "up" and "click" are sent.
    r->gameObject()->SetActive(false);
    Input::SimulatePointerUp({50, 50});
    harness.StepFrames(1);
    EXPECT_EQ(r->events, (std::vector<std::string>{"down"})) << "an inactive object gets no up and no click";
}

TEST_F(EventRouting, DisabledEventSystemDispatchesNothing) {
    auto clicks = CountClicks(PlaceButton("Button", {0, 0, 100, 100}));
    // No frame runs before the next check, so current() has to change as soon as the component is
    // disabled. The tap made meanwhile is dropped and not kept for later: after the second tap the
    // count is 1, not 2.
    eventSystem->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    Tap({50, 50});
    EXPECT_EQ(*clicks, 0) << "with the only event system disabled nothing is dispatched";
    eventSystem->SetEnabled(true);
    Tap({50, 50});
    EXPECT_EQ(*clicks, 1) << "enabling it again restores dispatch";
}

// RaycastUI is called directly, so only the geometry is tested, with no events and no frames. The
// square's half diagonal is 50 * sqrt(2), about 70.7 px: a point 65 px above the centre is inside,
// while one 45 px right and 45 px up is outside, as 45 + 45 = 90 exceeds 70.7.
TEST_F(EventRouting, RotatedAndScaledRectanglesAreHitWhereTheyAreDrawn) {
    GameObject* o = PlaceImage("Diamond", {0, 0, 100, 100});
    auto* rt = o->rectTransform();
    // Both anchors go to the bottom-left corner and the pivot to the middle, so the anchored
    // position is the square's centre in screen pixels, and rotation and scale turn about that
    // centre.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {400, 300};
    rt->SetLocalEulerAngles({0, 0, 45});
    EXPECT_TRUE(EventSystem::RaycastUI({400, 365})) << "the rotated square reaches 70 px up from its centre";
    EXPECT_FALSE(EventSystem::RaycastUI({445, 345})) << "the unrotated corner area is outside the diamond";
    // The rotation is undone first so that scale is tested alone: the square then spans 300 to 500
    // across, with 495 inside and 505 outside.
    rt->SetLocalEulerAngles({0, 0, 0});
    rt->SetLocalScale({2, 2, 1});
    EXPECT_TRUE(EventSystem::RaycastUI({495, 300})) << "scale 2 doubles the hit area";
    EXPECT_FALSE(EventSystem::RaycastUI({505, 300}));
}

// A z scale of 0 leaves the transform without a 3D inverse although the panel still covers area in
// x and y, so a hit test that mapped the pointer back through the full inverse would fail here. At
// full size the button would reach x = 350, so the miss at (310, 160) shows that its own scale
// counts too.
TEST_F(EventRouting, AFlatPanelWithZScaleZeroIsHitWhereItIsDrawn) {
    GameObject* panel = Place("Flat", canvasObject->transform(), {200, 100, 400, 400});
    panel->transform()->SetLocalScale({1, 1, 0});
    GameObject* button = PlaceImage("Inside", {50, 50, 100, 100}, panel->transform());
    button->rectTransform()->SetLocalScale({0.5f, 0.5f, 0});
    // The button spans 250..300 by 150..200 on screen: half its size, 50 px into the panel.
    EXPECT_EQ(EventSystem::RaycastUI({260, 160}).object, button);
    EXPECT_FALSE(EventSystem::RaycastUI({310, 160})) << "beyond the half-size button";
    EXPECT_FALSE(EventSystem::RaycastUI({60, 60})) << "where the button would be without the panel";
}

TEST_F(EventRouting, ACollapsedElementIsHitNowhere) {
    // A button growing in from scale 0 (or folded flat in one axis) covers no area yet.
    GameObject* o = PlaceImage("Collapsed", {0, 0, 800, 600});
    // Width, height, both, and then all three axes are folded to 0, so the element shrinks to a
    // line or a single point.
    const Vector3 scales[] = {{0, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    // The element scales about its bottom-left corner, so (0, 0) is the edge case: it lies exactly
    // on what is left of the collapsed element and must still miss.
    const Vector2 taps[] = {{400, 300}, {0, 0}, {10, 10}, {-10, -10}, {790, 590}};
    for (Vector3 scale : scales) {
        o->transform()->SetLocalScale(scale);
        for (Vector2 tap : taps)
            EXPECT_FALSE(EventSystem::RaycastUI(tap))
                << "scale (" << scale.x << ", " << scale.y << ") at (" << tap.x << ", " << tap.y << ")";
    }
    // Restoring the scale proves that the misses came from the zero scales and not from an image
    // that could never be hit.
    o->transform()->SetLocalScale({1, 1, 1});
    EXPECT_TRUE(EventSystem::RaycastUI({400, 300})) << "unfolded it covers the screen again";
}

TEST_F(EventRouting, WorldHookGetsWhatTheInterfaceDoesNotCover) {
    GameObject* sprite = GameObject::Create("Sprite");
    auto* worldRecorder = sprite->AddComponent<Recorder>();
    // The hook claims everything left of x = 400 for the sprite and returns an empty hit
    // elsewhere. It would therefore also claim the first tap at (50, 50), which makes that tap a
    // real contest with the button; the second, at (200, 200), is outside the button and is left
    // to the hook.
    EventSystem::SetWorldRaycaster(
        [sprite](Vector2 p) { return p.x < 400 ? RaycastHit{sprite} : RaycastHit{}; });
    auto uiClicks = CountClicks(PlaceButton("Button", {0, 0, 100, 100}));
    Tap({50, 50});
    EXPECT_EQ(*uiClicks, 1) << "the interface is tested before the world";
    EXPECT_TRUE(worldRecorder->events.empty());
    Tap({200, 200});
    EXPECT_EQ(worldRecorder->events, (std::vector<std::string>{"down", "up", "click"}));
}

// Fails in its click handler and handles no other event, so the press and the release before the
// click go through normally.
class Throwing : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { throw std::runtime_error("boom"); }
};

// The log line has to name the handler, the object and the exception's text. The second tap goes
// through the same event system, so it also shows that the failed click left no state behind that
// blocks later ones.
TEST_F(EventRouting, HandlerExceptionIsLoggedWithTheObject) {
    PlaceImage("Fragile", {0, 0, 100, 100})->AddComponent<Throwing>();
    Tap({50, 50});
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "OnPointerClick on 'Fragile': boom"))
        << harness.LogText();
    auto clicks = CountClicks(PlaceButton("Next", {200, 0, 100, 100}));
    Tap({250, 50});
    EXPECT_EQ(*clicks, 1) << "dispatch should go on after a handler threw";
}

}  // namespace
}  // namespace Engine::UiTest
