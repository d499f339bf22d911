// The rest of the interface toolkit: layout groups placing children, the content-size
// fitter, the scroll view's clamp, the input field's typing and validation, and the mask
// clipping a child (checked at pixels).
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/input_field.h"
#include "engine/ui/input_script.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/tests/ui_test_scene.h"

namespace Engine::UiTest {
namespace {

// A rectangle's box on screen (x, y bottom-left).
Rect ScreenBox(GameObject* o) {
    Vector3 c[4];
    o->rectTransform()->GetWorldCorners(c);
    return Rect::MinMax(c[0].x, c[0].y, c[2].x, c[2].y);
}

void ExpectRect(Rect got, Rect expected, const std::string& what) {
    EXPECT_NEAR(got.x, expected.x, 1e-3f) << what << ": x";
    EXPECT_NEAR(got.y, expected.y, 1e-3f) << what << ": y";
    EXPECT_NEAR(got.width, expected.width, 1e-3f) << what << ": width";
    EXPECT_NEAR(got.height, expected.height, 1e-3f) << what << ": height";
}

// One row of the layout table. Both controlSize and forceExpand apply to the two axes at once, and
// expected holds the children's screen boxes in the order they are created.
struct GroupCase {
    const char* what;
    bool vertical;
    bool controlSize;
    bool forceExpand;
    TextAnchor alignment;
    Rect expected[3];
};

// GoogleTest finds this overload by argument lookup and prints the text for a failing case;
// without it the parameter would show as raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.what;
}

class LayoutGroups : public UiScene, public ::testing::WithParamInterface<GroupCase> {};

// A 300 x 200 group at (100, 100) with padding left 10, right 20, top 30, bottom 40 and
// spacing 5, over three children asking for 40, 50 and 60 units (both ways) or sized so.
TEST_P(LayoutGroups, PlaceThreeChildrenWithSpacingAndPadding) {
    const GroupCase& c = GetParam();
    GameObject* group = Place("Group", canvasObject->transform(), {100, 100, 300, 200});
    HorizontalOrVerticalLayoutGroup* layout = nullptr;
    if (c.vertical)
        layout = group->AddComponent<VerticalLayoutGroup>();
    else
        layout = group->AddComponent<HorizontalLayoutGroup>();
    layout->padding = {10, 20, 30, 40};
    layout->spacing = 5;
    // With control on, the group sets each child's size from its LayoutElement; with it off, the
    // child's own rectangle keeps its size and the group only places it.
    layout->childControlWidth = layout->childControlHeight = c.controlSize;
    layout->childForceExpandWidth = layout->childForceExpandHeight = c.forceExpand;
    layout->childAlignment = c.alignment;
    std::vector<GameObject*> children;
    for (float size : {40.f, 50.f, 60.f}) {
        // The same size goes into the rectangle and into the preferred size below, so the
        // controlled and the uncontrolled cases both start from 40, 50 and 60.
        GameObject* child = Place("Child", group->transform(), {0, 0, size, size});
        auto* element = child->AddComponent<LayoutElement>();
        element->preferredWidth = element->preferredHeight = size;
        children.push_back(child);
    }
    canvas->ApplyLayout();
    // In the cramped column, for example, the first child hangs from the inner top at 270 and is
    // 32 high, so its y is 238; the next is at 238 - 5 - 40 = 193 and the last at 193 - 5 - 48 =
    // 140, the inner bottom.
    for (int i = 0; i < 3; ++i)
        ExpectRect(ScreenBox(children[i]), c.expected[i], std::string(c.what) + " #" + std::to_string(i));
}

// The inner area is x 110..380 (270 wide) and y 140..270 (130 high, top at 270).
INSTANTIATE_TEST_SUITE_P(
    Toolkit, LayoutGroups,
    ::testing::Values(GroupCase{"horizontal, preferred sizes, upper left",
                                false,
                                true,
                                false,
                                TextAnchor::UpperLeft,
                                {{110, 230, 40, 40}, {155, 220, 50, 50}, {210, 210, 60, 60}}},
                      GroupCase{"horizontal, force expand shares the rest, full height",
                                false,
                                true,
                                true,
                                TextAnchor::UpperLeft,
                                // 270 - 150 - 10 = 110 left over, 36.67 each.
                                {{110, 140, 40 + 110 / 3.f, 130},
                                 {110 + 40 + 110 / 3.f + 5, 140, 50 + 110 / 3.f, 130},
                                 {110 + 90 + 220 / 3.f + 10, 140, 60 + 110 / 3.f, 130}}},
                      GroupCase{"horizontal, own sizes, middle centre",
                                false,
                                false,
                                false,
                                TextAnchor::MiddleCenter,
                                // 160 wide in all: starts at 110 + (270 - 160) / 2 = 165.
                                {{165, 185, 40, 40}, {210, 180, 50, 50}, {265, 175, 60, 60}}},
                      GroupCase{"vertical, too little room: sizes between minimum (0) and preferred",
                                true,
                                true,
                                false,
                                TextAnchor::UpperLeft,
                                // 120 of the 150 preferred units fit: each child gets 0.8 of its height.
                                {{110, 238, 40, 32}, {110, 193, 50, 40}, {110, 140, 60, 48}}},
                      GroupCase{"vertical, own sizes, lower right, overflowing",
                                true,
                                false,
                                false,
                                TextAnchor::LowerRight,
                                // 160 units in a 130-unit column start at the top and run past the bottom.
                                {{340, 230, 40, 40}, {330, 175, 50, 50}, {320, 110, 60, 60}}}));

// The fitter sits on the same object as the layout group and takes its height from what the group
// asks for. The list starts only 10 high, so it has to grow to pass.
TEST_F(UiScene, ContentSizeFitterTakesTheGroupsPreferredSize) {
    GameObject* list = Place("List", canvasObject->transform(), {0, 0, 200, 10});
    list->rectTransform()->pivot = {0, 1};
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->padding = {0, 0, 4, 6};
    group->spacing = 2;
    group->childForceExpandHeight = false;
    auto* fitter = list->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i)
        Place("Row", list->transform(), {0, 0, 10, 10})->AddComponent<LayoutElement>()->preferredHeight = 20;
    canvas->ApplyLayout();
    // 4 + 3 x 20 + 2 x 2 + 6.
    EXPECT_NEAR(list->rectTransform()->rect().height, 74, 1e-3f);
    // Child 2 is the last row. Hiding it takes away its 20 units and one gap of 2, so 4 + 2 x 20 +
    // 2 + 6 = 52 are left.
    GameObject* hidden = list->transform()->GetChild(2)->gameObject();
    hidden->SetActive(false);
    canvas->ApplyLayout();
    EXPECT_NEAR(list->rectTransform()->rect().height, 52, 1e-3f) << "an inactive child takes no space";
}

// The expected size comes from rendering the same string with TextRenderer, so the test does not
// depend on the measurements of a particular font.
TEST_F(UiScene, TextsAskForTheirOwnSize) {
    GameObject* label = Place("Label", canvasObject->transform(), {0, 0, 10, 10});
    auto* text = label->AddComponent<Text>();
    text->text = "Two\nlines";
    text->fontSize = 20;
    auto* fitter = label->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = fitter->verticalFit = FitMode::PreferredSize;
    canvas->ApplyLayout();
    TextRequest oneLine;
    oneLine.text = text->text;
    oneLine.fontSize = 20;
    // Without wrapping, the only line break is the one in the string, which is why the line count
    // below is 2 whatever the font.
    oneLine.wrap = false;
    const TextResult expected = TextRenderer::Render(oneLine);
    ASSERT_GT(expected.size.x, 0);
    EXPECT_NEAR(label->rectTransform()->rect().width, expected.size.x, 1e-3f);
    EXPECT_NEAR(label->rectTransform()->rect().height, expected.size.y, 1e-3f);
    EXPECT_EQ(expected.lineCount, 2);
}

// A 200 x 100 view at (100, 100) with a 300-high content pivoted at its top.
class ScrollView : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        view = PlaceImage("View", {100, 100, 200, 100});
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject* content = Place("Content", view->transform(), {0, 0, 0, 300});
        RectTransform* rt = content->rectTransform();
        // The anchors span the view's top edge, so a width delta of 0 gives the full 200 units,
        // while the 300 set above stays the height. The content then runs from y 200 down to -100,
        // with 200 units hidden.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {0, 0};
        content->AddComponent<Image>();
        scroll->content = rt;
        canvas->ApplyLayout();
    }
    // The content's top edge on screen: 200 when scrolled to the top, 400 when scrolled to the
    // bottom.
    float top() const { return ScreenBox(scroll->content->gameObject()).yMax(); }
    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
};

// The content can travel 200 units, and the normalised position counts from the bottom: it is 1
// with the top edge at 200 and 0 with it at 400.
TEST_F(ScrollView, ClampsAtBothEnds) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "the list starts at its top";
    // Dragging down at the top would pull the list below the view's top edge.
    harness.Drag({{150, 150}, {150, 130}, {150, 80}}, 0.2f);
    EXPECT_NEAR(top(), 200, 1e-3f) << "held at the top";
    // Dragging far up stops with the list's bottom on the view's bottom edge.
    harness.Drag({{150, 110}, {150, 150}, {150, 500}}, 0.2f);
    EXPECT_NEAR(ScreenBox(scroll->content->gameObject()).y, 100, 1e-3f) << "held at the bottom";
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
    // The wheel scrolls back up, and not past the top.
    Input::SimulatePointerMove({150, 150});
    // The last drag ended at (150, 500), outside the view, so the pointer is put back over it a
    // frame before the wheel turns.
    harness.StepFrames(1);
    Input::SimulateScroll({0, 2});
    harness.StepFrames(1);
    EXPECT_NEAR(top(), 400 - 60, 1e-3f) << "two wheel steps of 30 show what lies above";
    // Only 140 units remain to scroll, against the 3000 that 100 wheel steps ask for.
    Input::SimulateScroll({0, 100});
    harness.StepFrames(1);
    EXPECT_NEAR(top(), 200, 1e-3f) << "the wheel stops at the top too";
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(top(), 300, 1e-3f) << "half way: 100 of the 200 hidden units above";
}

// A 40-unit list in a 100-unit view has nothing to scroll. Holding its bottom to the view's
// bottom, as for a long list, would put the top at 140, so the top edge has to win.
TEST_F(ScrollView, ShortContentStaysAtTheTop) {
    scroll->content->sizeDelta.y = 40;
    harness.Drag({{150, 150}, {150, 170}, {150, 190}}, 0.2f);
    EXPECT_NEAR(top(), 200, 1e-3f);
}

// With horizontal off, neither dragging nor the wheel may change where the content was placed
// sideways; with it on, the content is held to the view's edge.
TEST_F(ScrollView, OnlyTheAxesThatScrollHoldTheContentOverTheView) {
    struct Case {
        const char* what;
        bool horizontal;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        float left;  // where the content's left edge must stay on the screen
    };
    // The left edges follow from the view's left at 100: the first list is 200 wide and shifted by
    // -12.5, giving 87.5; the second has its pivot at 140 and is 80 wide, giving 100; the third is
    // placed at 150 and, being 400 wide, is pulled back to 100.
    const Case cases[] = {
        {"a full-width list set 12.5 left, room for a scroll bar",
         false,
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {-12.5f, 0},
         {0, 300},
         87.5f},
        {"a narrow list pivoted at its middle, on the view's left edge",
         false,
         {0, 1},
         {0, 1},
         {0.5f, 1},
         {40, 0},
         {80, 300},
         100},
        {"a wide list in a view that scrolls sideways is pulled back to its edge",
         true,
         {0, 1},
         {0, 1},
         {0, 1},
         {50, 0},
         {400, 300},
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->horizontal = c.horizontal;
        RectTransform* rt = scroll->content.Get();
        PlaceRect(*canvas, *rt, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
        harness.StepFrames(1);
        harness.Drag({{150, 110}, {150, 130}, {150, 150}}, 0.2f);
        EXPECT_NEAR(ScreenBox(rt->gameObject()).x, c.left, 1e-3f) << "sideways placement after a drag";
        // The wheel is measured from where the drag ended. A drag of at most 40 pixels leaves 160
        // of the 200 hidden units, so the wheel's 60 do not meet the clamp.
        const float dragged = top();
        EXPECT_GT(dragged, 200) << "the drag scrolled the list up";
        Input::SimulatePointerMove({150, 150});
        harness.StepFrames(1);
        Input::SimulateScroll({0, -2});
        harness.StepFrames(1);
        EXPECT_NEAR(ScreenBox(rt->gameObject()).x, c.left, 1e-3f) << "sideways placement after the wheel";
        EXPECT_NEAR(top(), dragged + 60, 1e-3f) << "two wheel steps down show what lies below";
    }
}

class InputFieldTyping : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        GameObject* o = PlaceImage("Field", {100, 100, 300, 50});
        field = o->AddComponent<InputField>();
        GameObject* t = Place("Text", o->transform(), {0, 0, 300, 50});
        field->textComponent = t->AddComponent<Text>();
        field->onValueChanged.Add([this](const std::string& s) { changes.push_back(s); });
        field->onSubmit.Add([this](const std::string& s) { submitted.push_back(s); });
        field->onEndEdit.Add([this](const std::string& s) { ended.push_back(s); });
    }
    // The whole string arrives in one frame, which decides how many change events a test sees.
    void Type(std::string_view text) {
        Input::SimulateText(text);
        harness.StepFrames(1);
    }
    // Press and release get a frame each, so the next call can press the same key again.
    void Key(KeyCode key) {
        Input::SimulateKeyDown(key);
        harness.StepFrames(1);
        Input::SimulateKeyUp(key);
        harness.StepFrames(1);
    }
    InputField* field = nullptr;
    std::vector<std::string> changes, submitted, ended;
};

TEST_F(InputFieldTyping, PinTakesDigitsAndRefusesLetters) {
    field->contentType = ContentType::Pin;
    field->characterLimit = 4;
    Type("1");
    EXPECT_TRUE(changes.empty()) << "typing before the field is focused does nothing";
    Tap({200, 125});
    ASSERT_TRUE(field->isFocused());
    // Accepted text is reported once per frame, not per character: "1a2" gives a single "12", "b"
    // gives nothing, "34" gives "1234", and "5" meets the limit and gives nothing.
    Type("1a2");
    Type("b");
    Type("34");
    Type("5");
    EXPECT_EQ(field->text(), "1234") << "letters refused, the limit of 4 kept";
    EXPECT_EQ(field->textComponent->text, "****") << "a PIN shows asterisks";
    EXPECT_EQ(changes, (std::vector<std::string>{"12", "1234"}));
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "123");
    // With the caret at 0 there is nothing before it to remove, so the count stays at the three
    // changes "12", "1234" and "123".
    Key(KeyCode::Home);
    Key(KeyCode::Backspace);
    EXPECT_EQ(changes.size(), 3u) << "Backspace at the start changes nothing and says nothing";
    Key(KeyCode::Delete);
    EXPECT_EQ(field->text(), "23");
    Key(KeyCode::End);
    Key(KeyCode::Return);
    EXPECT_EQ(submitted, (std::vector<std::string>{"23"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"23"}));
    EXPECT_FALSE(field->isFocused()) << "submitting leaves the field";
}

// A minus is kept only at the front of a number, a decimal keeps only its first point, and a PIN
// takes no minus at all: "-1.5.2" becomes "-1.52", and "-12" as a PIN becomes "12".
TEST_F(InputFieldTyping, ContentTypesAcceptWhatTheySay) {
    struct Case {
        ContentType type;
        const char* typed;
        const char* kept;
    } cases[] = {
        {ContentType::Standard, "a1-.", "a1-."},
        {ContentType::IntegerNumber, "-12-3a", "-123"},
        {ContentType::DecimalNumber, "-1.5.2", "-1.52"},
        {ContentType::Alphanumeric, "a1 -b", "a1b"},
        {ContentType::Pin, "-12", "12"},
    };
    for (const Case& c : cases) {
        field->contentType = c.type;
        field->SetTextWithoutNotify(c.typed);
        EXPECT_EQ(field->text(), c.kept)
            << "content type " << static_cast<int>(c.type) << " given " << c.typed;
    }
}

TEST_F(InputFieldTyping, TypingReplacesTheSelectionAndAPressElsewhereEndsTheEdit) {
    field->SetText("old");
    Tap({200, 125});
    // Anchor and caret at the two ends, 0 and 3, mean that all of "old" is selected, so the next
    // text typed replaces it.
    EXPECT_EQ(field->selectionAnchorPosition(), 0);
    EXPECT_EQ(field->caretPosition(), 3) << "focusing selects everything";
    Type("new");
    EXPECT_EQ(field->text(), "new");
    // The caret goes from 3 to 2, so Backspace removes the "e" and leaves the caret at 1, between
    // "n" and "w".
    Key(KeyCode::LeftArrow);
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "nw");
    EXPECT_EQ(field->caretPosition(), 1);
    Tap({600, 500});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"nw"}));
    Type("x");
    EXPECT_EQ(field->text(), "nw") << "no typing once left";
}

TEST_F(InputFieldTyping, AnInputScriptTapsTheFieldAndTypesACode) {
    field->contentType = ContentType::Pin;
    std::string error;
    // The steps focus the field, type and press Return. The "a" is refused because a PIN takes
    // digits only, which leaves "123".
    auto script = InputScript::Parse(
        R"([{"type":"tap","screen":[200,125]},{"type":"text","text":"12a3"},{"type":"key","key":"Return"}])",
        error);
    ASSERT_TRUE(script) << error;
    InputScriptPlayer::Play(*script);
    harness.StepFrames(6);
    EXPECT_EQ(submitted, (std::vector<std::string>{"123"})) << harness.LogText();
}

class MaskPixels : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        // These tests read pixels and so need a renderer, sized like the 800 x 600 screen so that
        // a pixel matches a screen point. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600})) << harness.LogText();
    }
};

TEST_F(MaskPixels, ClipsAChildToTheMasksRectangle) {
    GameObject* frame = PlaceImage("Frame", {100, 100, 200, 200});
    frame->GetComponent<Image>()->color = {0, 0, 1, 1};
    frame->AddComponent<Mask>();
    // On screen the frame covers 100..300 both ways, and the child, placed from the frame's
    // corner, covers x 200..600 and y 200..250. So (250, 225) lies in both, (350, 225) only in the
    // child and (150, 150) only in the frame.
    GameObject* child = PlaceImage("Child", {100, 100, 400, 50}, frame->transform());  // reaches x 500
    child->GetComponent<Image>()->color = {1, 0, 0, 1};
    harness.StepFrames(1);
    auto at = [](int x, int y) { return Renderer::ReadPixel(x, y); };
    EXPECT_GT(at(250, 225).r, 0.9f) << "the child inside the mask is drawn";
    EXPECT_LT(at(350, 225).r, 0.1f) << "the part of the child outside the mask is cut off";
    EXPECT_GT(at(150, 150).b, 0.9f) << "the mask's own image is drawn";
    // What is clipped away is not hit either.
    auto* clicks = child->AddComponent<Button>();
    const auto count = CountClicks(clicks);
    Tap({350, 225});
    EXPECT_EQ(*count, 0) << "a tap outside the mask misses the clipped child";
    // A click counted here shows that the button works, so the zero above comes from the mask and
    // not from a dead button.
    Tap({250, 225});
    EXPECT_EQ(*count, 1);
    frame->GetComponent<Mask>()->showMaskGraphic = false;
    harness.StepFrames(1);
    EXPECT_LT(at(150, 150).b, 0.1f) << "showMaskGraphic off hides the mask's image";
}

}  // namespace
}  // namespace Engine::UiTest
