// Controls: button listeners and tint, toggle groups, slider clamping.
#include "engine/ui/tests/ui_test_scene.h"

#include <cmath>

#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/ui/ui_types.h"

namespace Engine::UiTest {
namespace {

// Exercises buttons, toggles, toggle groups and sliders through direct calls, simulated pointer
// input and scenes loaded from inline JSON, then checks their state and the listener calls. Where
// a test sends a pointer event itself, it steps one frame before checking, so that the control has
// handled the input. The tests that load scenes reset the shared TypeRegistry first, register the
// types their data names, and reset it again at the end. The counter here is shared too, so the
// test that uses it sets it to zero first.
int freeCalls = 0;
// A plain function has no state of its own, so it counts in the global above.
void FreeListener() {
    ++freeCalls;
}

// Gives the listener tests an object and a member function to bind. The same pair is passed again
// to remove the listener.
struct Listener {
    int calls = 0;
    void OnClick() { ++calls; }
};

using Controls = UiScene;

TEST_F(Controls, ClickBoundInSceneDataRunsItsOperationThenTheCodeListeners) {
    TypeRegistry::Reset();
    RegisterCoreTypes();
    // Button is the one UI type this scene names, so the full set of UI types is not registered.
    TypeRegistry::Register<Button>();
    // The target's ref 1 is the Panel's id, and `argument` is the value handed to SetActive. The
    // Panel has no active flag in the data; the click has to hide it.
    const char* data = R"({"objects": [
        {"id": 1, "name": "Panel"},
        {"id": 2, "name": "Close", "rectTransform": {},
         "components": [{"type": "Button", "id": 3, "fields": {"onClick": [
             {"target": {"ref": 1}, "operation": "SetActive", "argument": false}]}}]}]})";
    std::string error;
    // An assertion, not an expectation: the lookups below dereference what the load created. The
    // loader's message is printed on failure.
    ASSERT_TRUE(SceneFile::LoadTextInto(data, "inline", SceneManager::GetActiveScene(), error)) << error;
    GameObject* panel = GameObject::FindByPath("Panel");
    auto* button = GameObject::Find("Close")->GetComponent<Button>();
    ASSERT_TRUE(panel && button);
    bool panelWasHidden = false;
    // The order of calls can't be seen from the final state, so the listener records whether the
    // panel was already hidden when it ran. Had it run before the bound operation, the flag would
    // stay false.
    button->onClick.AddListener([&] { panelWasHidden = !panel->activeSelf(); });
    button->onClick.Invoke();
    EXPECT_FALSE(panel->activeSelf()) << "the bound SetActive(false) should hide the panel";
    EXPECT_TRUE(panelWasHidden) << "bound operations run before the listeners added in code";
    TypeRegistry::Reset();
}

TEST_F(Controls, EnumerationsInSceneDataAreNamesAndAnythingElseFailsTheLoad) {
    TypeRegistry::Reset();
    RegisterCoreTypes();
    RegisterUiTypes();
    // Covers six enumeration fields on four component types. The values are read back below as
    // enumerators, which checks that each name maps to the right number.
    const char* good = R"({"objects": [{"name": "Ui", "rectTransform": {}, "components": [
        {"type": "Canvas", "fields": {"renderMode": "WorldSpace"}},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "screenMatchMode": "Expand"}},
        {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Vertical"}}]},
        {"name": "Label", "rectTransform": {}, "components": [
        {"type": "Text", "fields": {"alignment": "LowerRight"}}]}]})";
    std::string error;
    ASSERT_TRUE(SceneFile::LoadTextInto(good, "inline", SceneManager::GetActiveScene(), error)) << error;
    GameObject* ui = GameObject::Find("Ui");
    EXPECT_EQ(ui->GetComponent<Canvas>()->renderMode, RenderMode::WorldSpace);
    EXPECT_EQ(ui->GetComponent<CanvasScaler>()->uiScaleMode, ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(ui->GetComponent<CanvasScaler>()->screenMatchMode, ScreenMatchMode::Expand);
    EXPECT_EQ(ui->GetComponent<Image>()->type, ImageType::Filled);
    EXPECT_EQ(ui->GetComponent<Image>()->fillMethod, FillMethod::Vertical);
    EXPECT_EQ(GameObject::Find("Label")->GetComponent<Text>()->alignment, TextAnchor::LowerRight);

    // One failing load: the component, its fields as JSON, and the whole error message expected.
    struct Bad {
        const char* component;
        const char* fields;
        const char* error;
    };
    // Two cases give a number where a name belongs, and three give an unknown name. The lower-case
    // "expand" shows that names are matched with their case.
    for (const Bad& bad : {
             Bad{"Image", R"({"type": 1})",
                 "inline: object 'Bad', component Image: field 'type': expected the name of a value, found a "
                 "number (one of: Simple, Filled)"},
             Bad{"Image", R"({"fillMethod": "Radial180"})",
                 "inline: object 'Bad', component Image: field 'fillMethod': unknown value 'Radial180' (one "
                 "of: "
                 "Horizontal, Vertical, Radial360)"},
             Bad{"Canvas", R"({"renderMode": 7})",
                 "inline: object 'Bad', component Canvas: field 'renderMode': expected the name of a value, "
                 "found "
                 "a number (one of: ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace)"},
             Bad{"CanvasScaler", R"({"screenMatchMode": "expand"})",
                 "inline: object 'Bad', component CanvasScaler: field 'screenMatchMode': unknown value "
                 "'expand' "
                 "(one of: MatchWidthOrHeight, Expand, Shrink)"},
             Bad{"Text", R"({"alignment": "Middle"})",
                 "inline: object 'Bad', component Text: field 'alignment': unknown value 'Middle' (one of: "
                 "UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, "
                 "LowerCenter, LowerRight)"},
         }) {
        // The raw strings stop just inside the quotes around the component's name. The tail
        // closes, in order, the component, the component list, the object, the object list and the
        // document.
        const std::string data =
            std::string(R"({"objects": [{"name": "Bad", "rectTransform": {}, "components": [)") +
            R"({"type": ")" + bad.component + R"(", "fields": )" + bad.fields + "}]}]}";
        EXPECT_FALSE(SceneFile::LoadTextInto(data, "inline", SceneManager::GetActiveScene(), error))
            << bad.fields;
        // Compares the full text, including the list of accepted names, so adding or reordering an
        // enumerator's name means updating the message here.
        EXPECT_EQ(error, bad.error);
        // The cases share one scene and one object name, so an object left by one case would also
        // be found by the next.
        EXPECT_EQ(GameObject::Find("Bad"), nullptr) << bad.fields << ": a failed load leaves nothing behind";
    }
    TypeRegistry::Reset();
}

TEST_F(Controls, ButtonListenersAddRemoveOneAndAll) {
    // The counter outlives a single test, so repeated runs in one process need it cleared.
    freeCalls = 0;
    Button* button = PlaceButton("Button", {0, 0, 100, 100});
    Listener member;
    int lambdaCalls = 0;
    // Kept in a variable because two lambdas can't be compared: removal later needs this same
    // delegate, not a second lambda with the same body.
    Delegate<void()> lambda = [&lambdaCalls] { ++lambdaCalls; };
    button->onClick.AddListener(FreeListener);
    button->onClick.AddListener({&member, &Listener::OnClick});
    button->onClick.AddListener(lambda);
    button->onClick.AddListener(FreeListener);  // already there: not added twice
    button->onClick.Invoke();
    EXPECT_EQ(freeCalls, 1) << "a listener added twice is called once";
    EXPECT_EQ(member.calls, 1);
    EXPECT_EQ(lambdaCalls, 1);

    button->onClick.RemoveListener({&member, &Listener::OnClick});
    // Goes through the pointer path this time, so the changed list is checked with a real click as
    // well as with a direct Invoke.
    Tap({50, 50});
    EXPECT_EQ(member.calls, 1) << "the removed member listener must not be called";
    EXPECT_EQ(freeCalls, 2) << "the other listeners stay";
    EXPECT_EQ(lambdaCalls, 2);

    button->onClick.RemoveListener(lambda);
    button->onClick.Invoke();
    EXPECT_EQ(lambdaCalls, 2) << "a lambda is removed through a copy of its delegate";
    button->onClick.RemoveAllListeners();
    Tap({50, 50});
    // The three calls are the first Invoke, the first tap and the Invoke after the lambda was
    // removed. The last tap adds none.
    EXPECT_EQ(freeCalls, 3) << "after removing all, a click calls nothing";
}

TEST_F(Controls, ButtonTintsWhilePressed) {
    Button* button = PlaceButton("Button", {0, 0, 100, 100});
    button->pressedColor = Color{0.5f, 0.5f, 0.5f, 1};
    // The test doesn't set the target graphic, so this also checks that the button found the image
    // itself.
    Graphic* g = button->targetGraphic.Get();
    ASSERT_NE(g, nullptr) << "the image on the button's object is its target graphic";
    // Down and up are sent separately, with a frame between them, because a whole tap would be
    // over before the pressed tint could be checked.
    Input::SimulatePointerDown({50, 50});
    harness.StepFrames(1);
    EXPECT_EQ(g->stateTint, button->pressedColor);
    // The tint has to reach the colour that is drawn, not just the stored state.
    EXPECT_EQ(g->DrawColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
    Input::SimulatePointerUp({50, 50});
    harness.StepFrames(1);
    EXPECT_EQ(g->stateTint, button->normalColor) << "released: back to the normal tint";
}

// Three toggles side by side in one group, with toggle 0 on and an empty change log at the start
// of each test.
class ToggleGroups : public UiScene {
protected:
    void SetUp() override {
        // Runs first because `canvasObject`, used on the next line, comes from the base fixture.
        UiScene::SetUp();
        group = canvasObject->AddComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            // The toggles are 90 wide and start at x 0, 100 and 200, so a tap at x 50 hits toggle
            // 0 and one at x 150 hits toggle 1.
            toggles[i] =
                PlaceImage("Toggle" + std::to_string(i), {i * 100.f, 0, 90, 90})->AddComponent<Toggle>();
            toggles[i]->SetGroup(group);
            // `i` is captured by value, since the listener outlives the loop. Entries read like
            // "1+" for toggle 1 turned on and "0-" for toggle 0 turned off.
            toggles[i]->onValueChanged.Add(
                [this, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        }
        // Comes after joining the group, so the group already has an active toggle when a test
        // begins.
        toggles[0]->SetIsOnWithoutNotify(true);
        changes.clear();
    }
    std::vector<bool> States() const { return {toggles[0]->isOn(), toggles[1]->isOn(), toggles[2]->isOn()}; }

    ToggleGroup* group = nullptr;
    Toggle* toggles[3] = {};
    std::vector<std::string> changes;
};

TEST_F(ToggleGroups, TurningOneOnTurnsTheOtherOff) {
    Tap({150, 50});
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
    // The order is part of the check: the old toggle reports off before the new one reports on.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"})) << "both toggles tell their listeners";
    toggles[2]->SetIsOnWithoutNotify(true);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}))
        << "the group switches without notifying too";
    // Still the two entries from the tap: the quiet switch logged neither the toggle turned on nor
    // the one turned off.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ToggleGroups, LastToggleCannotSwitchOffUnlessAllowed) {
    Tap({50, 50});
    EXPECT_TRUE(toggles[0]->isOn()) << "tapping the only active toggle must not turn it off";
    // A refused switch must not notify, not even with an off and on pair.
    EXPECT_TRUE(changes.empty());
    group->allowSwitchOff = true;
    Tap({50, 50});
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(changes, (std::vector<std::string>{"0-"}));
}

TEST_F(Controls, TogglesJoinTheirGroupFromSceneData) {
    TypeRegistry::Reset();
    RegisterCoreTypes();
    TypeRegistry::Register<Toggle>();
    TypeRegistry::Register<ToggleGroup>();
    // B's checkmark refers to id 7, which appears later in the data as B's own child, so the
    // reference has to resolve forwards. A starts on and B, with no `isOn`, starts off.
    const char* data = R"({"objects": [
        {"id": 1, "name": "Group", "components": [{"type": "ToggleGroup", "id": 2}]},
        {"id": 3, "name": "A", "rectTransform": {},
         "components": [{"type": "Toggle", "id": 4, "fields": {"group": {"ref": 2}, "isOn": true}}]},
        {"id": 5, "name": "B", "rectTransform": {},
         "components": [{"type": "Toggle", "id": 6, "fields": {"group": {"ref": 2}, "checkmark": {"ref": 7}}}],
         "children": [{"id": 7, "name": "BMark"}]}]})";
    std::string error;
    ASSERT_TRUE(SceneFile::LoadTextInto(data, "inline", SceneManager::GetActiveScene(), error)) << error;
    auto* a = GameObject::Find("A")->GetComponent<Toggle>();
    auto* b = GameObject::Find("B")->GetComponent<Toggle>();
    auto* group = GameObject::Find("Group")->GetComponent<ToggleGroup>();
    // Nothing calls SetGroup here: the `group` references in the data alone must register both
    // toggles.
    ASSERT_EQ(group->toggles().size(), 2u);
    EXPECT_FALSE(GameObject::FindByPath("B/BMark")->activeSelf()) << "an off toggle hides the mark the data showed";
    // A is on and B off at this point, so turning B on has to turn A off. B is then the last one
    // on, which is why the next call is refused.
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn()) << "the group keeps one toggle on";
    b->SetIsOn(false);
    EXPECT_TRUE(b->isOn()) << "and refuses to switch the last one off";
    TypeRegistry::Reset();
}

TEST_F(ToggleGroups, LeavingTheGroupMakesATogglefree) {
    toggles[1]->SetGroup(nullptr);
    toggles[1]->SetIsOn(true);
    // Toggle 0 stays on beside toggle 1, which would be impossible if both were still in the
    // group.
    EXPECT_EQ(States(), (std::vector<bool>{true, true, false}))
        << "a toggle out of the group does not switch others";
    EXPECT_EQ(group->toggles().size(), 2u);
    group->SetAllTogglesOff();
    EXPECT_FALSE(toggles[0]->isOn()) << "SetAllTogglesOff works even without allowSwitchOff";
    EXPECT_FALSE(group->allowSwitchOff) << "and leaves the setting as it was";
}

// A range, the value set on the slider, and the whole number it should then hold.
struct SliderCase {
    float minValue, maxValue, input, expected;
};

// Readable test names in ctest's list.
void PrintTo(const SliderCase& c, std::ostream* os) {
    *os << "range " << c.minValue << ".." << c.maxValue << " value " << c.input;
}

// Joins the scene fixture with the parameter, so each case gets a fresh scene and slider.
class SliderWholeNumbers : public UiScene, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderWholeNumbers, RoundsIntoTheRange) {
    const SliderCase& c = GetParam();
    Slider* slider = PlaceImage("Slider", {0, 0, 200, 20})->AddComponent<Slider>();
    slider->SetWholeNumbers(true);
    slider->SetRange(c.minValue, c.maxValue);
    slider->SetValue(c.input);
    EXPECT_FLOAT_EQ(slider->value(), c.expected)
        << "range " << c.minValue << ".." << c.maxValue << ", set " << c.input;
}

// The first four cases round, then clamp at either end. In 0.5 to 2.5 the only whole numbers are 1
// and 2, so 2.7 gives 2 and 0 gives 1, not a fractional end. A range given backwards still works,
// with 5.5 rounding to 6, and NaN ends at the minimum.
INSTANTIATE_TEST_SUITE_P(Controls, SliderWholeNumbers,
                         ::testing::Values(SliderCase{0, 10, 3.4f, 3}, SliderCase{0, 10, 3.6f, 4},
                                           SliderCase{0, 10, -2, 0}, SliderCase{0, 10, 12, 10},
                                           SliderCase{0.5f, 2.5f, 2.7f, 2}, SliderCase{0.5f, 2.5f, 0, 1},
                                           SliderCase{10, 0, 5.5f, 6}, SliderCase{0, 10, NAN, 0}));

TEST_F(Controls, SliderNotifiesOnlyOnChangeAndFollowsThePointer) {
    // Spans x from 100 to 300; the pointer positions below are measured against that.
    Slider* slider = PlaceImage("Slider", {100, 0, 200, 20})->AddComponent<Slider>();
    slider->SetRange(0, 10);
    std::vector<float> seen;
    slider->onValueChanged.Add([&seen](float v) { seen.push_back(v); });
    slider->SetValue(4);
    slider->SetValue(4);
    slider->SetValueWithoutNotify(5);
    EXPECT_EQ(seen, (std::vector<float>{4})) << "no call for an unchanged value or without notify";
    // (150 - 100) / 200 is 0.25, and a quarter of the range 0 to 10 is 2.5.
    Input::SimulatePointerDown({150, 10});
    harness.StepFrames(1);
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4f) << "a press a quarter along sets a quarter of the range";
    // x 400 lies beyond the slider's end at 300. The button is still held, so the slider must keep
    // following outside its own rectangle.
    Input::SimulatePointerMove({400, 10});
    harness.StepFrames(1);
    EXPECT_FLOAT_EQ(slider->value(), 10) << "dragging past the end clamps to the maximum";
    // Ends the press so that no held pointer is left when the test finishes.
    Input::SimulatePointerUp({400, 10});
    harness.StepFrames(1);
}

}  // namespace
}  // namespace Engine::UiTest
