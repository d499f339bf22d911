// Layout: rectangles against a stretched parent, the canvas scaler's factor, and the
// canvas root covering the screen in canvas units.
#include "engine/ui/tests/ui_test_scene.h"

namespace Engine::UiTest {
namespace {

// One child rectangle and where it should land. The anchors are fractions of the parent, while the
// position and size are in canvas units.
struct PlacementCase {
    const char* what;
    // sizeDelta is added to the span between the anchors: it is the whole size where the anchors
    // meet, and a growth or, if negative, an inset where they are apart.
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Left, bottom, width and height. The canvas has one unit per pixel here, so no scale enters.
    Rect expectedOnScreen;
};

// Readable test names in ctest's list.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.what;
}

// The scene supplies the 800 x 600 canvas, and the parameter interface adds the cases to it.
class Layout : public UiScene, public ::testing::WithParamInterface<PlacementCase> {};

// The parent fills the 800 x 600 canvas less 100 px on every side: (100, 100) to (700, 500).
TEST_P(Layout, PlacesAgainstAStretchedParent) {
    const PlacementCase& c = GetParam();
    GameObject* parent = GameObject::Create("Panel", canvasObject->transform());
    RectTransform* prt = parent->EnsureRectTransform();
    prt->Stretch();
    // Each offset is measured from its own corner of the canvas, so the maximum has to be negative
    // to move inwards: 800 - 100 = 700 and 600 - 100 = 500.
    prt->SetOffsetMin({100, 100});
    prt->SetOffsetMax({-100, -100});
    GameObject* child = GameObject::Create("Child", prt);
    RectTransform* rt = child->EnsureRectTransform();
    PlaceRect(*canvas, *rt, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // Corners 0 and 2 are the bottom-left and the top-right. Two opposite corners are enough
    // because nothing is rotated.
    const Rect got = Rect::MinMax(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
    EXPECT_NEAR(got.x, c.expectedOnScreen.x, 1e-3f) << c.what;
    EXPECT_NEAR(got.y, c.expectedOnScreen.y, 1e-3f) << c.what;
    EXPECT_NEAR(got.width, c.expectedOnScreen.width, 1e-3f) << c.what;
    EXPECT_NEAR(got.height, c.expectedOnScreen.height, 1e-3f) << c.what;
}

// The parent is 600 x 400 with its corner at (100, 100). Centred: its middle (400, 300) less half
// of 100 x 50 gives (350, 275). Top-right: 700 - 10 - 100 = 590 and 500 - 10 - 50 = 440. Inset:
// 600 - 40 = 560 wide, and the centred pivot shares the 40 between both sides, so it starts at
// 120. Middle: anchors at a quarter and three quarters span 250 to 550 and 200 to 400, and with
// zero position and size the odd pivot shifts nothing.
INSTANTIATE_TEST_SUITE_P(Layout, Layout,
                         ::testing::Values(PlacementCase{"centred anchor, centred pivot",
                                                         {.5f, .5f},
                                                         {.5f, .5f},
                                                         {.5f, .5f},
                                                         {0, 0},
                                                         {100, 50},
                                                         {350, 275, 100, 50}},
                                           PlacementCase{"bottom-left anchor and pivot, offset",
                                                         {0, 0},
                                                         {0, 0},
                                                         {0, 0},
                                                         {10, 20},
                                                         {100, 50},
                                                         {110, 120, 100, 50}},
                                           PlacementCase{"top-right anchor, top-right pivot",
                                                         {1, 1},
                                                         {1, 1},
                                                         {1, 1},
                                                         {-10, -10},
                                                         {100, 50},
                                                         {590, 440, 100, 50}},
                                           PlacementCase{"stretched with a 20 px inset",
                                                         {0, 0},
                                                         {1, 1},
                                                         {.5f, .5f},
                                                         {0, 0},
                                                         {-40, -40},
                                                         {120, 120, 560, 360}},
                                           PlacementCase{"stretched horizontally, bottom strip",
                                                         {0, 0},
                                                         {1, 0},
                                                         {.5f, 0},
                                                         {0, 0},
                                                         {0, 80},
                                                         {100, 100, 600, 80}},
                                           PlacementCase{"anchors at the middle third, pivot off-centre",
                                                         {.25f, .25f},
                                                         {.75f, .75f},
                                                         {0, 1},
                                                         {0, 0},
                                                         {0, 0},
                                                         {250, 200, 300, 200}}));

// A screen size, the way to match it to the 800 x 600 reference, and the canvas scale factor that
// should result.
struct ScalerCase {
    Vector2 screen;
    ScreenMatchMode mode;
    float expected;
};

// Readable test names in ctest's list.
void PrintTo(const ScalerCase& c, std::ostream* os) {
    *os << "screen " << c.screen.x << "x" << c.screen.y << " mode " << static_cast<int>(c.mode);
}

// Not based on UiScene: the screen size is passed to ScaleFactorFor as an argument, so neither a
// laid-out canvas nor a changed screen is needed.
class ScalerFactor : public ::testing::TestWithParam<ScalerCase> {};

TEST_P(ScalerFactor, FollowsTheScreenFromTheReference) {
    // Without the scene fixture the test has to set up its own harness, before it creates any
    // object.
    Testing::Harness harness;
    CanvasScaler* scaler = GameObject::Create("Canvas")->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {800, 600};
    scaler->screenMatchMode = GetParam().mode;
    EXPECT_NEAR(scaler->ScaleFactorFor(GetParam().screen), GetParam().expected, 1e-4f)
        << "screen " << GetParam().screen.x << " x " << GetParam().screen.y;
}

// Expand takes the smaller of the width and height ratios, Shrink the larger. For 1920 x 1080 the
// ratios are 1920 / 800 = 2.4 and 1080 / 600 = 1.8, so the modes give 1.8 and 2.4. In portrait,
// 1080 / 800 = 1.35 beats 1920 / 600 = 3.2. A screen of zero width gives 1 instead of 0, as canvas
// sizes are found by dividing by the factor.
INSTANTIATE_TEST_SUITE_P(Layout, ScalerFactor,
                         ::testing::Values(ScalerCase{{800, 600}, ScreenMatchMode::Expand, 1},
                                           ScalerCase{{1600, 1200}, ScreenMatchMode::Expand, 2},
                                           ScalerCase{{1920, 1080}, ScreenMatchMode::Expand, 1.8f},
                                           ScalerCase{{1080, 1920}, ScreenMatchMode::Expand, 1.35f},
                                           ScalerCase{{400, 600}, ScreenMatchMode::Expand, 0.5f},
                                           ScalerCase{{1920, 1080}, ScreenMatchMode::Shrink, 2.4f},
                                           ScalerCase{{0, 600}, ScreenMatchMode::Expand, 1}));

TEST_F(UiScene, ScaledCanvasCoversTheScreenInCanvasUnits) {
    CanvasScaler* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {800, 600};
    Platform::SetScreenSize(1920, 1080);
    // No frame is stepped after the screen size changes, so the layout is applied by hand before
    // the factor and the root rectangle are read.
    canvas->ApplyLayout();
    EXPECT_NEAR(canvas->scaleFactor(), 1.8f, 1e-4f);
    // The rectangle is in canvas units: 1920 / 1.8 is about 1066.7 wide and 1080 / 1.8 is 600
    // high. The corners read further down are in screen pixels.
    Rect r = canvasObject->rectTransform()->rect();
    EXPECT_NEAR(r.width, 1920 / 1.8f, 1e-2f) << "the root's width is the screen width over the factor";
    EXPECT_NEAR(r.height, 600, 1e-2f);
    // A 100 x 100 box at the top-right corner of the canvas ends at the screen's corner.
    GameObject* box = Place("Box", canvasObject->transform(), {0, 0, 100, 100});
    RectTransform* rt = box->rectTransform();
    // Anchors and pivot all go to the top-right, so with a zero position the box's own top-right
    // corner sits on that of the canvas.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
    rt->anchoredPosition = {0, 0};
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].x, 1920, 1e-2f);
    EXPECT_NEAR(corners[2].y, 1080, 1e-2f);
    EXPECT_NEAR(corners[0].x, 1920 - 180, 1e-2f) << "100 canvas units are 180 pixels at factor 1.8";
}

// The scene's canvas and B share order 2, and the scene's canvas was created first, so it stays
// ahead of B. C with -1 and A with 0 come before both, although they were created later than the
// scene's canvas.
TEST_F(UiScene, CanvasesSortByOrderThenHierarchy) {
    canvas->sortingOrder = 2;
    auto make = [](const char* name, int order) {
        Canvas* c = Canvas::CreateRoot(name);
        c->sortingOrder = order;
        return c;
    };
    Canvas* a = make("A", 0);
    Canvas* b = make("B", 2);
    Canvas* c = make("C", -1);
    GameObject* nested = GameObject::Create("Nested", a->transform());
    // An order of 99 would put this canvas last if it were sorted as a root of its own; instead it
    // must be missing from the list.
    nested->AddComponent<Canvas>()->sortingOrder = 99;
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{c, a, canvas, b}))
        << "lower orders first, equal orders in hierarchy order, nested canvases belong to their root";
}

// Apart from one step after the destruction, the list is read straight after each change with no
// frame between, so it has to be up to date at once.
TEST_F(UiScene, CanvasListFollowsEnablingActivationAndDestruction) {
    Canvas* a = Canvas::CreateRoot("A");
    Canvas* b = Canvas::CreateRoot("B");
    GameObject* nested = GameObject::Create("Nested", a->transform());
    Canvas* inner = nested->AddComponent<Canvas>();
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{canvas, a, b}));

    // Only the component is disabled. Its object stays active, so the nested canvas below it is
    // still live and takes over as a root.
    a->SetEnabled(false);
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{canvas, inner, b}))
        << "under a disabled canvas a nested one is a root, in its place in the hierarchy";
    // Deactivating the object takes the whole subtree with it, so the nested canvas disappears
    // from the list as well.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{canvas, b}));
    a->gameObject()->SetActive(true);
    a->SetEnabled(true);
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{canvas, a, b}))
        << "enabled again, a canvas takes its hierarchy place, not the end of the list";

    // Moving the object among its siblings is enough to reorder canvases of equal sorting order.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{b, canvas, a}));

    // Destroy takes full effect later, but the canvas has to leave the list at once. The same list
    // is checked again after a frame, when the removal is done.
    Object::Destroy(a->gameObject());
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{b, canvas}))
        << "a canvas on its way out is not drawn";
    harness.StepFrames(1);
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{b, canvas}));
    // This destroys the canvas component alone, not its object, and that too has to take it off
    // the list.
    Object::DestroyImmediate(b);
    EXPECT_EQ(Canvas::SortedRootCanvases(), (std::vector<Canvas*>{canvas}));
}

TEST_F(UiScene, GroupAlphaMultipliesDownTheHierarchy) {
    GameObject* outer = Place("Outer", canvasObject->transform(), {0, 0, 100, 100});
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = PlaceImage("Inner", {0, 0, 10, 10}, outer->transform());
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* isolated = PlaceImage("Isolated", {0, 0, 10, 10}, outer->transform());
    auto* g = isolated->AddComponent<CanvasGroup>();
    g->alpha = 0.8f;
    g->ignoreParentGroups = true;
    std::vector<CanvasItem> items = CollectCanvasItems(*canvas);
    // A wrong count ends the test here, before the items are read by index.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FLOAT_EQ(items[0].groupAlpha, 0.25f) << "two half-alpha groups make a quarter";
    EXPECT_FLOAT_EQ(items[1].groupAlpha, 0.8f) << "ignoreParentGroups drops the groups above";
}

}  // namespace
}  // namespace Engine::UiTest
