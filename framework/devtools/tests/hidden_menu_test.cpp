// The developer menu: the taps that open it (and the ones that do not), the access gate's
// code and cancel, the menu's build over five frames, the order and the failure rules of the
// subsystems' contributions, the rows of tools, the information text, and the way back.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/debug.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/core/service_container.h"
#include "framework/core/settings.h"
#include "framework/devtools/access_gate_window.h"
#include "framework/devtools/hidden_information.h"
#include "framework/devtools/test_helper.h"
#include "framework/testing/test_boot.h"
#include "framework/utility/const_settings.h"

namespace {

using Engine::GameObject;
using Engine::RectTransform;
using Kormo::HiddenInformation;
using Kormo::Utility::HiddenMenuExtensions;
using Window = Kormo::HiddenInformation::HiddenWindow;

Kormo::Testing::TestBootDef RoomsBoot() {
    Kormo::Testing::TestBootDef def;
    def.buildList = {{"InitScene", ""}, {"Room", ""}, {"Other", ""}};
    def.afterFirstScene = false;
    return def;
}

std::string ActiveScene() {
    return Engine::SceneManager::GetActiveScene().name();
}

// Each test gets a fresh boot and only the menu contributions it registers itself. The usual path
// is to register contributions, call OpenMenu, which passes the gate with the right code, and then
// find the built objects by name or tap controls by label. Contributions and the screen size must
// be set before OpenMenu, because the menu is built during the frames it steps.
class HiddenMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // A portrait size, which gives rows of four tools; the landscape test sets its own before
        // opening the menu.
        Engine::Platform::SetScreenSize(720, 1280);
        // Only what a test registers itself takes part (the boot registered the subsystems').
        for (const auto& entry : HiddenMenuExtensions::Sorted())
            HiddenMenuExtensions::Remove(entry.className, entry.methodName);
        Engine::SceneManager::LoadScene("Room");
        harness.StepFrames(1);
    }
    // The screen size and platform are set through static calls and would otherwise carry over
    // into the next test. The boot is still alive here, as the fixture's members are destroyed
    // after TearDown.
    void TearDown() override { Engine::Platform::Reset(); }

    // The tap target on a canvas of the room.
    HiddenInformation* MakeTarget() {
        RectTransform* canvas = nullptr;
        Kormo::CanvasConstructor::CreateCanvas("Room Canvas", Engine::RenderMode::ScreenSpaceOverlay, canvas);
        GameObject* area = GameObject::Create("Secret", canvas);
        RectTransform* rect = area->EnsureRectTransform();
        rect->anchorMin = rect->anchorMax = {0.5f, 1};
        rect->anchoredPosition = {0, -50};
        rect->sizeDelta = {100, 100};
        // Alpha 0 makes the area invisible, yet the image is there for a tap to hit.
        area->AddComponent<Engine::Image>()->color = {1, 1, 1, 0};
        return area->AddComponent<HiddenInformation>();
    }

    // Press and release get a frame each so that both are seen. A tap therefore costs two frames,
    // which matters where a test counts frames.
    void TapScreen(Engine::Vector2 p) {
        Engine::Input::SimulatePointerDown(p);
        harness.StepFrames(1);
        Engine::Input::SimulatePointerUp(p);
        harness.StepFrames(1);
    }
    static Engine::Vector2 Centre(const GameObject* object) {
        // Hit testing lays every canvas out first, so that this frame's rectangles hold.
        Engine::EventSystem::RaycastUI({0, 0});
        Engine::Vector3 c[4];
        object->rectTransform()->GetWorldCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // The control (button or toggle) whose label reads `label`; null when there is none.
    static GameObject* Control(std::string_view label) {
        // Looks only at the label's direct parent, and a matching text must have one. If that
        // parent is neither a button nor a toggle, the search goes on to the next text.
        for (Engine::Text* text : GameObject::FindObjectsOfType<Engine::Text>()) {
            if (text->text != label) continue;
            GameObject* parent = text->gameObject()->transform()->parent()->gameObject();
            if (parent->GetComponent<Engine::Button>() || parent->GetComponent<Engine::Toggle>())
                return parent;
        }
        return nullptr;
    }
    bool TapControl(std::string_view label) {
        GameObject* control = Control(label);
        if (!control) return false;
        TapScreen(Centre(control));
        return true;
    }
    // A failed ASSERT leaves only this helper, and the test that called it goes on. The field is
    // tapped first because the simulated text is meant for the focused field.
    void EnterCode(const std::string& code) {
        auto* field = GameObject::FindObjectOfType<Engine::InputField>();
        ASSERT_NE(field, nullptr) << "the gate has its code field";
        TapScreen(Centre(field->gameObject()));
        ASSERT_TRUE(field->isFocused()) << "a tap on the field focuses it";
        Engine::Input::SimulateText(code);
        harness.StepFrames(1);
        ASSERT_TRUE(TapControl("Enter"));
    }
    static std::string Code() { return Kormo::KormoSettings::settings().hidden_menu_pass_value; }

    // Opens the gate, enters the right code and lets the menu build.
    void OpenMenu() {
        // Two frames let the gate's scene come up; six cover the build, whose loading cover goes
        // in the fifth step.
        HiddenInformation::ShowAccessWindow();
        harness.StepFrames(2);
        EnterCode(Code());
        harness.StepFrames(6);
        ASSERT_NE(Window::Current(), nullptr) << "the right code builds the menu";
    }

    // boot must stay declared before harness: members are initialised in this order, and the
    // reference comes from boot.
    Kormo::Testing::TestBoot boot{RoomsBoot()};
    Engine::Testing::Harness& harness = boot.harness();
};

TEST_F(HiddenMenu, SixTapsWithinTheWindowOpenTheGateOverAnEmptyScene) {
    MakeTarget();
    for (int i = 0; i < 6; ++i) harness.Tap("Secret");
    harness.StepFrames(2);
    EXPECT_EQ(ActiveScene(), HiddenInformation::kMenuSceneName);
    EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Room").IsValid()) << "the room was left";
    ASSERT_NE(harness.Find("AccessGate"), nullptr);
    auto* camera = harness.Find("Camera")->GetComponent<Engine::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->backgroundColor.r * 255, 140, 0.01);
    EXPECT_NEAR(camera->backgroundColor.g * 255, 57, 0.01);
    EXPECT_FALSE(harness.LogContains(Code())) << "the access code is never logged";
}

// The sixth click opens the gate only while the row of clicks is still running. After 8.1 seconds
// it has lapsed, so the last click starts a new row and the count is 1; after 7.5 seconds it still
// counts as the sixth. With the time scale at 0 a pause of 20 seconds uses up none of the window,
// so the window runs in scaled time. An inactive target leaves the count at 0.
TEST_F(HiddenMenu, TapsThatDoNotOpen) {
    struct Case {
        const char* what;
        int before;       // taps before the pause
        double pause;     // seconds between them and the last tap
        float timeScale;  // during the pause
        bool active;
        bool opens;
        int countAfter;  // clicksInRow after the last tap (when it does not open)
    };
    const Case cases[] = {
        {"five taps, 8 s, one tap: the window closed", 5, 8.1, 1, true, false, 1},
        {"five quick taps and one within the window", 5, 7.5, 1, true, true, 0},
        {"a paused game keeps the window open", 5, 20, 0, true, true, 0},
        {"an inactive target counts nothing", 5, 0, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HiddenInformation* target = MakeTarget();
        target->active = c.active;
        for (int i = 0; i < c.before; ++i) target->Click();
        Engine::Time::SetTimeScale(c.timeScale);
        harness.StepSeconds(c.pause);
        // Set back before the last click so that the scale applies to the pause alone and does not
        // reach the next case.
        Engine::Time::SetTimeScale(1);
        target->Click();
        harness.StepFrames(1);
        EXPECT_EQ(ActiveScene() == HiddenInformation::kMenuSceneName, c.opens);
        // Once the gate has opened, the target is gone with the room, so its count may be read
        // only in the other cases.
        if (!c.opens) {
            EXPECT_EQ(target->clicksInRow, c.countAfter);
        }
        // Both branches end in a room without a target, so the next MakeTarget does not leave two
        // canvases of the same name.
        if (c.opens) {
            Engine::SceneManager::LoadScene("Room");
        } else {
            Engine::Object::Destroy(harness.Find("Room Canvas"));
        }
        harness.StepFrames(1);
    }
}

TEST_F(HiddenMenu, WrongCodeDoesNothingAndCancelReloadsTheSceneThatWasLeft) {
    HiddenInformation::ShowAccessWindow();
    harness.StepFrames(2);
    // Picks an entry that differs from the configured code whatever that is. Both choices have
    // four characters, the length checked below.
    EnterCode(Code() == "0000" ? "1111" : "0000");
    harness.StepFrames(3);
    EXPECT_NE(harness.Find("AccessGate"), nullptr) << "a wrong code leaves the gate";
    EXPECT_EQ(GameObject::FindObjectOfType<Engine::InputField>()->text().size(), 4u) << "and keeps the text";
    EXPECT_EQ(Window::Current(), nullptr);

    ASSERT_TRUE(TapControl("Cancel"));
    harness.StepFrames(2);
    EXPECT_EQ(ActiveScene(), "Room");
    EXPECT_EQ(harness.Find("AccessGate"), nullptr);
}

// Builds the gate directly, with no scene change, and enters twice: with the field as it starts
// and then with one character in it. The callback only sets a flag, which tells whether either
// entry was accepted.
TEST_F(HiddenMenu, AnUnsetCodeNeverOpensNotEvenForAnEmptyEntry) {
    bool opened = false;
    Kormo::Utility::AccessGateWindow gate(
        "", [&](const std::string&) { opened = true; }, "", true);
    gate.Enter();
    gate.passwordInput.Get()->SetText("8");
    gate.Enter();
    EXPECT_FALSE(opened);
}

TEST_F(HiddenMenu, TheRightCodeRemovesTheGateAndBuildsTheMenuOverFiveFrames) {
    HiddenInformation::ShowAccessWindow();
    harness.StepFrames(2);
    EnterCode(Code());
    EXPECT_EQ(harness.Find("AccessGate"), nullptr) << "the gate is gone once the code is right";
    Window* window = Window::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->backToSceneName, "Room");

    std::vector<float> progress;
    bool coverGone = false;
    for (int frame = 0; frame < 6 && !coverGone; ++frame) {
        // Steps first and reads after, so each sample is the state at the end of one build step.
        // The bar may be gone together with the cover, hence the check of its handle. The loop
        // ends when the cover is gone, after six frames at the latest.
        harness.StepFrames(1);
        if (RectTransform* bar = window->loadProgressRect.Get()) progress.push_back(bar->anchorMax.x);
        coverGone = harness.Find("Loading") == nullptr;
    }
    const std::vector<float> expected{0.2f, 0.4f, 0.5f, 0.7f};
    // At least four, not exactly: a bar that still exists in the fifth step adds a sample that is
    // not compared.
    ASSERT_GE(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(progress[i], expected[i]) << "frame " << i;
    EXPECT_TRUE(coverGone) << "the loading cover goes in the fifth step";
}

// A row is 70 high. Nine tools at four per row need three rows, and the fixed row makes it 4 x 70
// = 280. Priorities falling from 50 to 42 set the expected order.
TEST_F(HiddenMenu, NineToolsOnAPortraitScreenFillRowsOfFourFourAndOne) {
    std::vector<std::string> order;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "Tool" + std::to_string(i);
        // Runs later, inside OpenMenu, when the loop's name no longer exists, so name is captured
        // by value; order is still in scope then.
        HiddenMenuExtensions::AddUtility("Test.Tools", name, 50 - i, [&order, name](RectTransform* row) {
            order.push_back(name);
            Kormo::CanvasConstructor::AddButton(row, name, nullptr);
        });
    }
    OpenMenu();
    Window* window = Window::Current();
    EXPECT_FLOAT_EQ(window->toolLinesHeight, 280);
    GameObject* lines = harness.Find("ToolLines");
    ASSERT_NE(lines, nullptr);
    std::vector<int> perRow;
    for (int i = 0; i < lines->transform()->childCount(); ++i)
        perRow.push_back(lines->transform()->GetChild(i)->childCount());
    EXPECT_EQ(perRow, (std::vector<int>{4, 4, 4, 1})) << "the fixed row, then 4, 4 and 1";
    EXPECT_EQ(order.front(), "Tool0") << "higher priority first";
    EXPECT_EQ(order.back(), "Tool8");
    EXPECT_FLOAT_EQ(lines->rectTransform()->sizeDelta.y, 280);
}

// Eight is the smallest number that spills over a row of seven: two rows of tools and the fixed
// row give 210, where seven tools would give 140.
TEST_F(HiddenMenu, ALandscapeRowHoldsSevenTools) {
    Engine::Platform::SetScreenSize(1280, 720);
    for (int i = 0; i < 8; ++i)
        HiddenMenuExtensions::AddUtility("Test.Tools", "Tool" + std::to_string(i), 0, [](RectTransform* row) {
            Kormo::CanvasConstructor::AddButton(row, "T", nullptr);
        });
    OpenMenu();
    EXPECT_FLOAT_EQ(Window::Current()->toolLinesHeight, 70 * 3);
}

// Where a failing contribution has a working one of the same kind beside it, the failing one has
// the higher priority and runs first. The counts of the working ones therefore show that the menu
// went on after the failure.
TEST_F(HiddenMenu, AFailingContributionIsReportedAndTheMenuStillOpens) {
    int built = 0, blocks = 0, closed = 0;
    auto fine = [&](RectTransform* row) {
        ++built;
        Kormo::CanvasConstructor::AddButton(row, "Fine", nullptr);
    };
    for (int i = 0; i < 4; ++i)
        HiddenMenuExtensions::AddUtility("Test.Tools", "Fine" + std::to_string(i), 0, fine);
    HiddenMenuExtensions::AddUtility("Test.Broken", "Boom", 10,
                                     [](RectTransform*) { throw std::runtime_error("no tool today"); });
    HiddenMenuExtensions::AddBuildInfo("Test.Broken", "HalfLine", 5, [](std::string& text) {
        // Writes before it throws, so the test can see that the half-done text is taken back.
        text += "half written";
        throw std::logic_error("broken line");
    });
    HiddenMenuExtensions::AddGUIBlock("Test.Broken", "BadBlock", 5, [](RectTransform*, float) -> float {
        throw std::runtime_error("no block");
    });
    HiddenMenuExtensions::AddGUIBlock("Test.Blocks", "Good", 0, [&](RectTransform*, float h) {
        ++blocks;
        return h + 100;
    });
    // Throws an int, which is no std::exception, so a handler for that type alone would let it
    // through.
    HiddenMenuExtensions::AddOnClosed("Test.Broken", "BadClose", 5, [] { throw 7; });
    HiddenMenuExtensions::AddOnClosed("Test.Close", "Count", 0, [&] { ++closed; });
    OpenMenu();

    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception,
                                    "Hidden menu attach Utility extension failed. Target: Test.Broken.Boom"));
    EXPECT_TRUE(harness.LogContains("no tool today")) << "the caught failure goes with it";
    EXPECT_TRUE(
        harness.LogContains("Hidden menu attach BuildInfo extension failed. Target: Test.Broken.HalfLine"));
    EXPECT_TRUE(
        harness.LogContains("Hidden menu attach GUIBlock extension failed. Target: Test.Broken.BadBlock"));
    EXPECT_EQ(built, 4);
    // A slot kept for the failed tool would make five and so a second row of tools: 210 instead of
    // 140.
    EXPECT_FLOAT_EQ(Window::Current()->toolLinesHeight, 140)
        << "the failed tool took no slot: one row of four";
    EXPECT_EQ(blocks, 1);
    const std::string info = harness.Find("Information")->GetComponent<Engine::Text>()->text;
    EXPECT_EQ(info.find("half written"), std::string::npos) << "a failed line adds nothing";

    ASSERT_TRUE(TapControl("Close"));
    harness.StepFrames(3);
    EXPECT_TRUE(
        harness.LogContains("Hidden menu attach OnClosed extension failed. Target: Test.Broken.BadClose"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ActiveScene(), "Room");
}

// Low is registered before High, so only the priority can put "high" first in the text.
TEST_F(HiddenMenu, InformationTextTakesBuildInfoInPriorityOrderWithoutAFinalLineEnd) {
    HiddenMenuExtensions::AddBuildInfo("Test.Info", "Low", -5, [](std::string& t) { t += "low\n"; });
    HiddenMenuExtensions::AddBuildInfo("Test.Info", "High", 100, [](std::string& t) { t += "high\n"; });
    OpenMenu();
    Engine::Text* text = harness.Find("Information")->GetComponent<Engine::Text>();
    const std::string& info = text->text;
    // rfind with position 0 can match only at the very start, so this checks how the text begins.
    EXPECT_EQ(info.rfind(Engine::Platform::ApplicationIdentifier() + ": <b>", 0), 0u) << info;
    EXPECT_NE(info.find("Prototype: <b>7.9.9</b>"), std::string::npos) << info;
    EXPECT_NE(info.find("\nCore: "), std::string::npos) << info;
    EXPECT_LT(info.find("high"), info.find("low"));
    EXPECT_NE(info.back(), '\n');
    // Each line is 30 high. The final line end is taken off and does not count as a sixth line, so
    // the height is 150.
    EXPECT_FLOAT_EQ(text->rectTransform()->sizeDelta.y, 30 * 5) << "three fixed lines and two contributed";
    EXPECT_EQ(text->rectTransform()->anchoredPosition.y, -(Window::Current()->safeAreaTopOffset + 5));
}

// The fixed row, the two subscribers and the contributed line take 70 each, 280 in all. The
// callbacks put nothing into their lines, so the height does not depend on the content.
TEST_F(HiddenMenu, OnCreateGUISubscribersGetALineEach) {
    int calls = 0;
    HiddenInformation::onCreateGUI += HiddenInformation::GUICallback([&](RectTransform*) { ++calls; });
    HiddenInformation::onCreateGUI += HiddenInformation::GUICallback([&](RectTransform*) { ++calls; });
    HiddenMenuExtensions::AddGUILine("Test.Lines", "Line", 0, [](RectTransform*) {});
    OpenMenu();
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(Window::Current()->toolLinesHeight, 70 + 2 * 70 + 70);
}

TEST_F(HiddenMenu, FixedToolsRateClearDataAndSwitchTheTestOverlay) {
    Engine::PlayerPrefs::SetInt("SomeProgress", 3);
    OpenMenu();
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);  // a platform with a store page
    ASSERT_TRUE(TapControl("Rate app"));
    EXPECT_EQ(Engine::Platform::OpenedURLs(),
              std::vector<std::string>{Kormo::ConstSettings::GetApplicationMarketURL()});
    ASSERT_TRUE(TapControl("Clear data"));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("SomeProgress"));

    ASSERT_TRUE(TapControl("Test Helper"));
    EXPECT_NE(Kormo::ServiceContainer::container()->GetComponent<Kormo::TestHelper>(), nullptr);
    ASSERT_TRUE(TapControl("Test Helper"));
    // The component is found right after the tap that adds it, but its removal is checked only
    // after one more frame.
    harness.StepFrames(1);
    EXPECT_EQ(Kormo::ServiceContainer::container()->GetComponent<Kormo::TestHelper>(), nullptr);
}

TEST_F(HiddenMenu, TheScrollBarShowsOnlyWhileTheContentIsTallerThanTheView) {
    // Captured by reference, so the one registered block adds the current value whenever the menu
    // is built: first 0, then 5000.
    float extra = 0;
    HiddenMenuExtensions::AddGUIBlock("Test.Blocks", "Tall", 0,
                                      [&](RectTransform*, float h) { return h + extra; });
    for (const float height : {0.f, 5000.f}) {
        SCOPED_TRACE(height);
        extra = height;
        OpenMenu();
        harness.StepFrames(2);
        auto* bar = GameObject::FindObjectOfType<Kormo::HiddenMenuScrollbar>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->handle.Get()->gameObject()->activeSelf(), height > 0);
        if (height > 0) {
            const RectTransform* h = bar->handle.Get();
            // The handle's anchors span the visible share of the content: long content makes a
            // short span, and a top anchor of 1 means that the view is at its start.
            EXPECT_LT(h->anchorMax.y - h->anchorMin.y, 0.5f) << "a short handle for long content";
            EXPECT_NEAR(h->anchorMax.y, 1, 1e-3) << "at the top";
        }
        ASSERT_TRUE(TapControl("Close"));
        harness.StepFrames(3);
    }
}

TEST_F(HiddenMenu, CloseGoesBackOnceAndFallsBackToTheFirstSceneWhenTheLeftOneIsUnknown) {
    int closed = 0;
    HiddenMenuExtensions::AddOnClosed("Test.Close", "Count", 0, [&] { ++closed; });
    OpenMenu();
    // The build list has no scene of this name, so closing has to fall back to the list's first
    // scene.
    Window::Current()->backToSceneName = "NoSuchScene";
    ASSERT_TRUE(TapControl("Close"));
    // The menu's window still exists after the tap, so it can be closed a second time directly;
    // the count must stay at 1.
    Window::Current()->Close();
    harness.StepFrames(3);
    EXPECT_EQ(closed, 1) << "a second close does nothing";
    EXPECT_EQ(ActiveScene(), "InitScene");
    EXPECT_NE(Engine::EventSystem::current(), nullptr) << "the dispatcher is there after the load";
}

TEST_F(HiddenMenu, TheDebugToggleWritesEverySwitch) {
    using Kormo::Utility::KormoDebug;
    using Kormo::Utility::KormoDebugExtensions;
    // The boot's registration, which SetUp took out, is the core's own.
    HiddenMenuExtensions::AddUtility("Kormo.Utility.KormoDebugExtensions", "AddDebugToggleToHiddenMenu", 100,
                                     KormoDebugExtensions::AddDebugToggleToHiddenMenu);
    // Switched off by hand first, so the 1 read after the tap must come from the toggle.
    KormoDebugExtensions::SetEnabled(KormoDebug::Audio, false);
    OpenMenu();
    ASSERT_NE(Control("Debug KORMO"), nullptr);
    ASSERT_TRUE(TapControl("Debug KORMO"));
    EXPECT_EQ(KormoDebugExtensions::Switch(KormoDebug::Audio), 1);
    EXPECT_EQ(KormoDebugExtensions::Switch(KormoDebug::Localization), 1);
    ASSERT_TRUE(TapControl("Debug KORMO"));
    EXPECT_EQ(KormoDebugExtensions::Switch(KormoDebug::Audio), 0) << "off means back to the default";
}

// Stands outside the fixture, whose SetUp removes what the boot registered, and so makes its own
// boot. The name, kind and priority checked here are those that TheDebugToggleWritesEverySwitch
// registers again by hand.
TEST(HiddenMenuRegistration, TheBootRegistersTheCoresDebugToggle) {
    Kormo::Testing::TestBoot boot{RoomsBoot()};
    bool found = false;
    for (const auto& entry : HiddenMenuExtensions::Sorted()) {
        if (entry.className != "Kormo.Utility.KormoDebugExtensions") continue;
        found = entry.methodName == "AddDebugToggleToHiddenMenu" &&
                entry.marker.type == Kormo::Utility::HiddenMenuExtension::Utility &&
                entry.marker.priority == 100;
    }
    EXPECT_TRUE(found);
}

}  // namespace
