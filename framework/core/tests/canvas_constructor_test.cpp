// The canvas builder over the service canvas: each operation's objects, names, sizes and
// colours, the toggle's flag halves and its callback, the text row placement, and the
// scroll view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/service_container.h"

namespace {

using Engine::RectTransform;
using Engine::Vector2;
using Kormo::CanvasConstructor;

// A window base that shows what a subclass gets.
class SampleWindow : public CanvasConstructor {
public:
    using CanvasConstructor::CanvasConstructor;
    // Hands out the inherited baseObject and baseTran, so the tests can check what a subclass of
    // the builder has to work with.
    Engine::GameObject* root() const { return baseObject; }
    RectTransform* rootRect() const { return baseTran; }
};

// The expected red, green and blue are on the 0 to 255 scale, while the colour holds 0 to 1, so
// each channel is multiplied by 255 first: an expected 190 matches a channel of about 0.745. Alpha
// is compared on its own 0 to 1 scale. `what` names the element in a failure message.
void ExpectColor(Engine::Color got, int r, int g, int b, float a, const std::string& what) {
    EXPECT_NEAR(got.r * 255, r, 0.01) << what;
    EXPECT_NEAR(got.g * 255, g, 0.01) << what;
    EXPECT_NEAR(got.b * 255, b, 0.01) << what;
    EXPECT_NEAR(got.a, a, 1e-4) << what;
}

// Builds the box from two opposite corners, c[0] as the minimum and c[2] as the maximum, which
// holds for elements that are not rotated. The cast is unchecked, so `t` must be a RectTransform.
// In the results y grows upwards: yMax() is the top edge.
Engine::Rect ScreenBox(const Engine::Transform* t) {
    Engine::Vector3 c[4];
    static_cast<const RectTransform*>(t)->GetWorldCorners(c);
    return Engine::Rect::MinMax(c[0].x, c[0].y, c[2].x, c[2].y);
}

// Gives each test an 800 x 600 screen and a fresh window on the service canvas. The harness is
// declared first and therefore destroyed last, after the window, whose objects live in the engine
// it runs.
class CanvasBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the canvas is fetched and the first frame runs, because the expected numbers
        // in the tests count one canvas unit as one pixel.
        Engine::Platform::SetScreenSize(800, 600);
        canvas = Kormo::ServiceContainer::canvas();
        // The service canvas scales from the toolkit's default reference (800 x 600): 1 here.
        window = std::make_unique<SampleWindow>("Window", canvas);
        harness.StepFrames(1);
    }
    // The screen size is static state and would otherwise carry over into tests that run later in
    // the same process.
    void TearDown() override { Engine::Platform::Reset(); }
    // Applies the layout directly, without stepping a frame. The tests call it after building or
    // resizing elements and before measuring them with ScreenBox.
    void Layout() { canvas->GetComponent<Engine::Canvas>()->ApplyLayout(); }
    // Press and release each get a frame of their own, so the input system sees them as two
    // separate changes at the same point. `p` is in screen pixels with y growing upwards.
    void Tap(Vector2 p) {
        Engine::Input::SimulatePointerDown(p);
        harness.StepFrames(1);
        Engine::Input::SimulatePointerUp(p);
        harness.StepFrames(1);
    }

    Engine::Testing::Harness harness;
    RectTransform* canvas = nullptr;
    std::unique_ptr<SampleWindow> window;
};

TEST_F(CanvasBuilder, WindowBaseStretchesOverTheCanvas) {
    EXPECT_EQ(window->root()->name(), "Window");
    EXPECT_EQ(window->root()->transform()->parent(), canvas);
    Layout();
    // The canvas is as large as the 800 x 600 screen at scale 1, so a window stretched over it
    // measures the same.
    const Engine::Rect box = ScreenBox(window->rootRect());
    EXPECT_NEAR(box.width, 800, 1e-3);
    EXPECT_NEAR(box.height, 600, 1e-3);
}

TEST_F(CanvasBuilder, AddObjectPlacesByAnchorsRectAndPivot) {
    RectTransform* rect = nullptr;
    Engine::GameObject* o = CanvasConstructor::AddObject("Panel", window->rootRect(), rect,
                                                         {0.25f, 0.5f, 0.75f, 1}, {10, -20, 30, 40}, 0, 1);
    EXPECT_EQ(o->name(), "Panel");
    EXPECT_EQ(o->transform()->parent(), window->rootRect());
    Layout();
    // Anchors span x 200..600 and y 300..600; the pivot (0, 1) sits 10 right and 20 down of
    // the anchors' top-left corner; the size adds 30 x 40 to the anchored area.
    const Engine::Rect box = ScreenBox(rect);
    // With a pivot x of 0 the offset places the left edge itself: 800 * 0.25 + 10 = 210. The extra
    // width then goes to the right only: 400 + 30 = 430.
    EXPECT_NEAR(box.x, 210, 1e-3);
    // With a pivot y of 1 the offset places the top edge: 600 - 20 = 580. The height of 300 + 40 =
    // 340 hangs down from there, to 240.
    EXPECT_NEAR(box.yMax(), 580, 1e-3);
    EXPECT_NEAR(box.width, 430, 1e-3);
    EXPECT_NEAR(box.height, 340, 1e-3);
}

TEST_F(CanvasBuilder, TextRowSpansTheWidthBelowTheTop) {
    // The first number is the row's height and the second its distance from the parent's top, so
    // this row runs from 540 down to 510.
    Engine::Text* text = CanvasConstructor::AddText("Title", window->rootRect(), 30, 60);
    Layout();
    EXPECT_EQ(text->gameObject()->name(), "Text");
    EXPECT_EQ(text->text, "Title");
    EXPECT_TRUE(text->bestFit);
    EXPECT_EQ(text->alignment, Engine::TextAnchor::MiddleCenter);
    ExpectColor(text->color, 0, 0, 0, 1, "texts are black");
    EXPECT_EQ(text->font, CanvasConstructor::defaultFont());
    const Engine::Rect box = ScreenBox(text->transform());
    EXPECT_NEAR(box.x, 0, 1e-3);
    EXPECT_NEAR(box.width, 800, 1e-3) << "the row spans the parent's width";
    EXPECT_NEAR(box.height, 30, 1e-3);
    EXPECT_NEAR(box.yMax(), 600 - 60, 1e-3) << "it starts 60 units below the parent's top edge";
}

TEST_F(CanvasBuilder, DefaultFontIsTheSystemFontSaidOnce) {
    // Drops earlier messages, so that the loop below counts only what these two texts cause.
    harness.ClearLog();
    CanvasConstructor::AddText("a", window->rootRect(), 10, 0);
    CanvasConstructor::AddText("b", window->rootRect(), 10, 0);
    int said = 0;
    for (const auto& e : Engine::Log::Captured())
        if (e.message.find("Arial.ttf") != std::string::npos) ++said;
    // An upper bound and not exactly 1: an earlier test in this process may already have built a
    // text and used up the single message.
    EXPECT_LE(said, 1) << "the stand-in font is logged at most once per process";
    EXPECT_EQ(CanvasConstructor::defaultFont(), "") << "the text service's DejaVu Sans";
}

TEST_F(CanvasBuilder, ButtonHasBodyColourLabelAndClick) {
    int clicks = 0;
    Engine::Button* button = CanvasConstructor::AddButton(window->rootRect(), "Close", [&] { ++clicks; });
    Engine::GameObject* o = button->gameObject();
    EXPECT_EQ(o->name(), "Button");
    ExpectColor(o->GetComponent<Engine::Image>()->color, 190, 200, 200, 1, "button body");
    // Ends the test here if the label is missing, before GetChild(0) is used.
    ASSERT_EQ(o->transform()->childCount(), 1);
    auto* label = o->transform()->GetChild(0)->GetComponent<Engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Close");
    auto* labelRect = static_cast<RectTransform*>(label->transform());
    EXPECT_EQ(labelRect->anchorMin, (Vector2{0, 0}));
    EXPECT_EQ(labelRect->anchorMax, (Vector2{1, 1}));
    EXPECT_EQ(labelRect->sizeDelta, (Vector2{0, 0})) << "the label covers the button";
    Tap({400, 300});  // the button's default 100 x 100 at the centre
    EXPECT_EQ(clicks, 1);
}

TEST_F(CanvasBuilder, ToggleShowsItsStateWithoutCallingBackForIt) {
    std::vector<bool> heard;
    // Filled by the callback only, so it stays null until the user changes the toggle; the ASSERT
    // after the tap relies on that.
    CanvasConstructor::ChangeToggle* state = nullptr;
    Engine::Toggle* toggle = CanvasConstructor::AddToggle(window->rootRect(), "Sound", true,
                                                          [&](CanvasConstructor::ChangeToggle* t, bool on) {
                                                              state = t;
                                                              heard.push_back(on);
                                                          });
    Engine::GameObject* o = toggle->gameObject();
    EXPECT_EQ(o->name(), "Toggle");
    ExpectColor(o->GetComponent<Engine::Image>()->color, 190, 200, 200, 1, "toggle body");
    Engine::Transform* flag = o->transform()->Find("Flag");
    ASSERT_NE(flag, nullptr);
    auto* flagRect = static_cast<RectTransform*>(flag);
    auto* flagImage = flag->GetComponent<Engine::Image>();
    EXPECT_EQ(toggle->targetGraphic.Get(), flagImage) << "the flag is the target graphic";
    EXPECT_EQ(flagRect->sizeDelta, (Vector2{0, 0}));
    EXPECT_TRUE(toggle->isOn());
    // The toggle is built on, and the flag already shows it, yet that first state must not look
    // like a user's change to the callback.
    EXPECT_TRUE(heard.empty()) << "the initial state calls no one";
    EXPECT_EQ(flagRect->anchorMin, (Vector2{0, 0}));
    // The flag's place comes from its anchors alone, as its sizeDelta is 0: anchors 0 to 0.5 on a
    // 100 wide toggle make it 50 wide, and a change of state only has to swap the anchors.
    EXPECT_EQ(flagRect->anchorMax, (Vector2{0.5f, 1})) << "on: the left half";
    ExpectColor(flagImage->color, 150, 220, 160, 1, "on colour");
    EXPECT_NE(o->transform()->GetChild(1)->GetComponent<Engine::Text>(), nullptr);
    EXPECT_EQ(o->transform()->GetChild(1)->GetComponent<Engine::Text>()->text, "Sound");

    Tap({400, 300});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(heard, (std::vector<bool>{false})) << "the first user change calls back with false";
    ASSERT_NE(state, nullptr);
    // The callback's first argument leads back to the toggle and to the flag image, so one handler
    // can serve several toggles and tell them apart.
    EXPECT_EQ(state->toggle.Get(), toggle);
    EXPECT_EQ(state->background.Get(), flagImage);
    EXPECT_EQ(flagRect->anchorMin, (Vector2{0.5f, 0}));
    EXPECT_EQ(flagRect->anchorMax, (Vector2{1, 1})) << "off: the right half";
    ExpectColor(flagImage->color, 215, 160, 160, 1, "off colour");
}

TEST_F(CanvasBuilder, ToggleBuiltOffStartsOnTheRightHalf) {
    // A null callback is allowed here, and the change further down must get by without one.
    Engine::Toggle* toggle = CanvasConstructor::AddToggle(window->rootRect(), "x", false, nullptr);
    auto* flag = static_cast<RectTransform*>(toggle->transform()->Find("Flag"));
    EXPECT_EQ(flag->anchorMin, (Vector2{0.5f, 0}));
    ExpectColor(flag->GetComponent<Engine::Image>()->color, 215, 160, 160, 1, "off colour");
    // Changed from code, not by a tap: moving the flag must depend neither on pointer input nor on
    // a callback.
    toggle->SetIsOn(true);
    EXPECT_EQ(flag->anchorMax, (Vector2{0.5f, 1})) << "a change without a callback still moves the flag";
}

TEST_F(CanvasBuilder, InputFieldTextIsAStretchedPlainText) {
    Engine::InputField* field = CanvasConstructor::AddInputField(window->rootRect());
    EXPECT_EQ(field->gameObject()->name(), "InputField");
    EXPECT_NE(field->GetComponent<Engine::Image>(), nullptr);
    Engine::Text* text = field->textComponent.Get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->transform()->parent(), field->transform());
    // With rich text off, tags typed by the user stay visible as plain characters and are not read
    // as formatting.
    EXPECT_FALSE(text->richText);
    EXPECT_EQ(static_cast<RectTransform*>(text->transform())->anchorMax, (Vector2{1, 1}));
}

TEST_F(CanvasBuilder, RowsAndColumnsLayOutTheirChildren) {
    // A row 50 high that starts 100 below the window's top, so its top edge lies at 600 - 100 =
    // 500 and its bottom at 450.
    RectTransform* row = CanvasConstructor::AddHorizontal(window->rootRect(), 50, 100);
    EXPECT_EQ(row->gameObject()->name(), "Horizontal");
    auto* group = row->GetComponent<Engine::HorizontalLayoutGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->spacing, 10);
    EXPECT_EQ(group->padding.left, 5);
    EXPECT_EQ(group->padding.right, 5);
    EXPECT_EQ(group->padding.top, 5);
    EXPECT_EQ(group->padding.bottom, 5);
    // The buttons' own default size of 100 x 100 does not count here, since the group sets both
    // width and height of its children.
    CanvasConstructor::AddButton(row, "A", nullptr);
    CanvasConstructor::AddButton(row, "B", nullptr);
    Layout();
    const Engine::Rect rowBox = ScreenBox(row);
    EXPECT_NEAR(rowBox.yMax(), 500, 1e-3);
    EXPECT_NEAR(rowBox.height, 50, 1e-3);
    // Two buttons share 800 - 5 - 5 - 10: 390 each, 40 high inside the padding.
    const Engine::Rect a = ScreenBox(row->GetChild(0)), b = ScreenBox(row->GetChild(1));
    EXPECT_NEAR(a.x, 5, 1e-3);
    EXPECT_NEAR(a.width, 390, 1e-3);
    EXPECT_NEAR(a.height, 40, 1e-3);
    // The second button starts after the left padding, the first button and the spacing: 5 + 390 +
    // 10 = 405. It ends at 795, which leaves the right padding of 5.
    EXPECT_NEAR(b.x, 405, 1e-3);

    RectTransform* column = CanvasConstructor::AddVertical(window->rootRect());
    EXPECT_EQ(column->gameObject()->name(), "Vertical");
    auto* vertical = column->GetComponent<Engine::VerticalLayoutGroup>();
    ASSERT_NE(vertical, nullptr);
    // Unlike the row, which gets a spacing of 10, the column leaves its group's spacing at 0.
    EXPECT_EQ(vertical->spacing, 0) << "default settings";
}

TEST_F(CanvasBuilder, RectViewScrollsItsContentVertically) {
    RectTransform* view = nullptr;
    RectTransform* content = CanvasConstructor::AddRectView(window->rootRect(), 300, view);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gameObject()->name(), "RectView");
    EXPECT_EQ(content->gameObject()->name(), "Content");
    EXPECT_EQ(content->transform()->parent(), view);
    EXPECT_EQ(view->pivot, (Vector2{0.5f, 1}));
    EXPECT_EQ(content->pivot, (Vector2{0.5f, 1}));
    // The content's anchors lie on the view's top edge and span its width. So 300 is its full
    // height, while a width of 0 means exactly as wide as the view, and with the pivot at the top
    // it grows downwards.
    EXPECT_EQ(content->sizeDelta, (Vector2{0, 300}));
    EXPECT_EQ(content->anchorMin, (Vector2{0, 1}));
    EXPECT_EQ(content->anchorMax, (Vector2{1, 1}));
    auto* scroll = view->GetComponent<Engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_TRUE(scroll->vertical);
    // The view is its own viewport: the scroll component, the mask and the background all sit on
    // the same object.
    EXPECT_EQ(scroll->viewRect(), view);
    EXPECT_EQ(scroll->content.Get(), content);
    EXPECT_NE(view->GetComponent<Engine::Mask>(), nullptr);
    ExpectColor(view->GetComponent<Engine::Image>()->color, 204, 204, 204, 0.3f, "scroll view background");
    // The default 100 x 100 view from (350, 300) down to 200 shows the top of the list; a
    // long drag upwards stops with the list's bottom on the view's bottom edge.
    view->sizeDelta = {100, 100};
    Layout();
    // The drag begins inside the view and rises by 350, more than the 300 - 100 = 200 the content
    // can travel. Its bottom edge starts at 300 - 300 = 0 and has to stop at 200, the view's
    // bottom, instead of following the pointer further.
    harness.Drag({{400, 250}, {400, 270}, {400, 600}}, 0.2f);
    EXPECT_NEAR(ScreenBox(content).y, 200, 1e-3) << "scrolled to the end and held there";
}

}  // namespace
