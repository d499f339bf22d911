// Tap receivers and component bases: taps on disabled controls are ignored, the button
// and toggle bases hear their control, and the quality menu and link taps built on them.
#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/small_components.h"

namespace {

// Drives the tap components and small scene components without real input: the tests call
// OnPointerClick with a prepared event, invoke a control's own event, or switch objects on and
// off. Results are read from the components and from shared state, namely the stored preferences,
// the quality levels and the platform's list of opened addresses. Components that need references
// are added to an inactive object, wired, and then activated, while time passes just where the
// harness steps it.
class ClickCounter : public Kormo::ButtonClickHandler {
public:
    void OnButtonClick() override { ++clicks; }
    int clicks = 0;
};

// Keeps the values in the order they arrive, so a test can check both the number of notifications
// and their sequence.
class ToggleRecorder : public Kormo::ToggleButton {
public:
    void OnValueChanged(bool val) override { values.push_back(val); }
    std::vector<bool> values;
};

class ClickHandlersTest : public ::testing::Test {
protected:
    Engine::Testing::Harness harness;
    Engine::PointerEventData tap;
};

TEST_F(ClickHandlersTest, TapOnANonInteractableControlRaisesNothing) {
    Engine::GameObject* object = Engine::GameObject::Create("button");
    auto* button = object->AddComponent<Engine::Button>();
    auto* handler = object->AddComponent<Kormo::PointerClickHandler>();
    int clicks = 0;
    handler->OnClick(
        Engine::Delegate<void(Engine::PointerEventData&)>([&](Engine::PointerEventData&) { ++clicks; }));
    // The first tap proves that the listener is attached; without it, the unchanged count after
    // disabling the button would show nothing.
    handler->OnPointerClick(tap);
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    handler->OnPointerClick(tap);
    EXPECT_EQ(clicks, 1) << "a tap on a disabled control is ignored";

    Engine::GameObject* bare = Engine::GameObject::Create("bare");
    auto* plain = bare->AddComponent<Kormo::PointerClickHandler>();
    plain->OnClick(
        Engine::Delegate<void(Engine::PointerEventData&)>([&](Engine::PointerEventData&) { ++clicks; }));
    plain->OnPointerClick(tap);
    EXPECT_EQ(clicks, 2) << "without a control every tap counts";
}

TEST_F(ClickHandlersTest, ButtonAndToggleBasesHearTheirControlAndCentreThePivot) {
    Engine::GameObject* object = Engine::GameObject::Create("button");
    Engine::RectTransform* rect = object->EnsureRectTransform();
    // Moved off centre before the handler is added, so that the centred pivot checked below must
    // come from the handler.
    rect->pivot = {0, 0};
    auto* button = object->AddComponent<Engine::Button>();
    auto* counter = object->AddComponent<ClickCounter>();
    button->onClick.Invoke();
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_EQ(rect->pivot, (Engine::Vector2{0.5f, 0.5f})) << "center_pivot is on by default";

    Engine::GameObject* toggleObject = Engine::GameObject::Create("toggle");
    auto* toggle = toggleObject->AddComponent<Engine::Toggle>();
    auto* recorder = toggleObject->AddComponent<ToggleRecorder>();
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    EXPECT_EQ(recorder->values, (std::vector<bool>{true, false}));
}

TEST_F(ClickHandlersTest, QualityMenuStaysWithinItsLevelsAndStoresTheChoice) {
    struct Case {
        std::vector<std::string> levels;
        int ups, downs;
        int expected;
    };
    // From level 0, five steps up in three levels stop at 2, and five steps down stay at 0. One up
    // and two down go 0, 1, 0 and stay there, and a single level leaves no room either way.
    for (const Case& c : {Case{{"Low", "Medium", "High"}, 5, 0, 2}, Case{{"Low", "Medium", "High"}, 0, 5, 0},
                          Case{{"Low", "Medium", "High"}, 1, 2, 0}, Case{{"Only"}, 3, 3, 0}}) {
        Engine::Testing::Harness fresh;
        Kormo::QualityLevels::SetNames(c.levels);
        // Starts at the bottom, because the current level is the highest by default and the steps
        // up would then have no room.
        Kormo::QualityLevels::SetQualityLevel(0, true);
        Engine::GameObject* object = Engine::GameObject::Create("menu");
        Engine::GameObject* bar = Engine::GameObject::Create("bar");
        auto* text = object->AddComponent<Engine::Text>();
        // Inactive while the component is added, so that its handles are set before activation
        // first runs its callbacks.
        object->SetActive(false);
        auto* menu = object->AddComponent<Kormo::QualitySettingsMenu>();
        menu->levelName = text;
        menu->fillProgress = bar->EnsureRectTransform();
        object->SetActive(true);
        for (int i = 0; i < c.ups; ++i) menu->IncreaseLevel();
        for (int i = 0; i < c.downs; ++i) menu->DecreseLevel();
        EXPECT_EQ(menu->TargetLevel(), c.expected) << c.levels.size() << " levels";
        // The fallback of -1 tells a stored 0 apart from a missing entry.
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("QualitySettingsLevel", -1), c.expected);
        EXPECT_EQ(text->text, c.levels[static_cast<std::size_t>(c.expected)]);
        // The bar shows the index over the highest index: level 2 of three gives 2 / 2 = 1, level
        // 0 gives 0. One level would mean 0 / 0, so a full bar is expected instead.
        const float fill = c.levels.size() > 1 ? static_cast<float>(c.expected) / (c.levels.size() - 1) : 1.f;
        EXPECT_FLOAT_EQ(menu->fillProgress->anchorMax.x, fill) << "a single level shows a full bar";
        // Stepping changed just the target and the stored preference; disabling the menu is what
        // makes the actual switch.
        object->SetActive(false);
        EXPECT_EQ(Kormo::QualityLevels::GetQualityLevel(), c.expected)
            << "closing the menu switches the level";
        EXPECT_TRUE(Kormo::QualityLevels::LastChangeWasExpensive());
    }
}

TEST_F(ClickHandlersTest, QualityMenuAppliesTheStoredLevelCheaplyWhenCreated) {
    // Stored before the menu exists. The object is active, so adding the component runs Awake at
    // once and the level is 1 without a frame step.
    Engine::PlayerPrefs::SetInt("QualitySettingsLevel", 1);
    Engine::GameObject* object = Engine::GameObject::Create("menu");
    auto* menu = object->AddComponent<Kormo::QualitySettingsMenu>();
    EXPECT_EQ(Kormo::QualityLevels::GetQualityLevel(), 1);
    EXPECT_EQ(menu->TargetLevel(), 1);
    // LevelCount is the highest index, so the three default levels give 2.
    EXPECT_EQ(menu->LevelCount(), 2);
}

TEST_F(ClickHandlersTest, LinkTapsOpenTheirAddressPerPlatform) {
    Engine::GameObject* object = Engine::GameObject::Create("link");
    auto* link = object->AddComponent<Kormo::OpenURL>();
    link->overrideForIOS = "https://example.org/ios";
    link->OnPointerClick(tap);
    // The same component is tapped again after the change, which shows that the address is chosen
    // at the tap and not when the component is created.
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::IPhonePlayer);
    link->OnPointerClick(tap);
    auto* policy = object->AddComponent<Kormo::OpenPolicyURL>();
    policy->openTermsOfUse = true;
    // The tap goes straight to this component, so the OpenURL on the same object adds no further
    // entry to the list.
    policy->OnPointerClick(tap);
    EXPECT_EQ(Engine::Platform::OpenedURLs(),
              (std::vector<std::string>{"https://kormo.games", "https://example.org/ios",
                                        "https://kormo.games/terms-of-use-ios"}));
}

}  // namespace

namespace {

TEST_F(ClickHandlersTest, QualityMenuButtonsStepTheLevelUntilTheMenuIsGone) {
    Engine::GameObject* up = Engine::GameObject::Create("up");
    // The button sits on its own object, so it outlives the menu and can still be tapped after the
    // menu's destruction.
    auto* upHandler = up->AddComponent<Kormo::PointerClickHandler>();
    Engine::GameObject* object = Engine::GameObject::Create("menu");
    object->SetActive(false);
    auto* menu = object->AddComponent<Kormo::QualitySettingsMenu>();
    menu->increaseLevel = upHandler;
    // No choice is stored yet, so the menu takes its target from the current level, and one tap
    // leads to 1.
    Kormo::QualityLevels::SetQualityLevel(0, true);
    object->SetActive(true);
    upHandler->OnPointerClick(tap);
    EXPECT_EQ(menu->TargetLevel(), 1) << "the increase button steps one level up";
    // Destroyed at once rather than at the end of a frame, so the next tap already finds the
    // listener removed. A listener still attached would raise the stored level to 2.
    Engine::Object::DestroyImmediate(object);
    upHandler->OnPointerClick(tap);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("QualitySettingsLevel"), 1)
        << "a tap after the menu is gone reaches nothing";
}

TEST_F(ClickHandlersTest, NoInternetPlugShowsWhileOfflineCheckedEverySecond) {
    Engine::GameObject* plug = Engine::GameObject::Create("plug");
    Engine::GameObject* object = Engine::GameObject::Create("watcher");
    object->SetActive(false);
    auto* watcher = object->AddComponent<Kormo::Utility::NoInternetPlug>();
    watcher->plug = plug;
    object->SetActive(true);
    // The plug was created active, so finding it hidden proves that enabling the watcher ran a
    // check without any time passing.
    EXPECT_FALSE(plug->activeSelf()) << "online: hidden at once";
    Engine::Platform::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    harness.StepSeconds(0.5);
    EXPECT_FALSE(plug->activeSelf()) << "the next check is a second after the first";
    // Brings the total to 1.1 s, just past the check due at 1 s.
    harness.StepSeconds(0.6);
    EXPECT_TRUE(plug->activeSelf());
    object->SetActive(false);
    Engine::Platform::SetInternetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // The device is online again, so a check within these two seconds would have hidden the plug.
    harness.StepSeconds(2);
    EXPECT_TRUE(plug->activeSelf()) << "no checks while disabled";

    Engine::GameObject* bundles = Engine::GameObject::Create("bundles only");
    bundles->SetActive(false);
    auto* onlyBundles = bundles->AddComponent<Kormo::Utility::NoInternetPlug>();
    onlyBundles->plug = plug;
    onlyBundles->forAssetBundlesOnly = true;
    // The plug is still active and the device online, so a check that ignored forAssetBundlesOnly
    // would hide it here.
    bundles->SetActive(true);
    EXPECT_TRUE(plug->activeSelf()) << "with content packages off the plug is left alone";
}

}  // namespace

namespace {

TEST_F(ClickHandlersTest, SmallComponentsRotateDestroyAndHide) {
    Engine::GameObject* spinner = Engine::GameObject::Create("spinner");
    spinner->AddComponent<Kormo::EndlessRotation>();
    // The default speed is one degree about z per frame, whatever the frame time: 90 frames give
    // 90 degrees. The tolerance below allows for rounding over the repeated quaternion products.
    harness.StepFrames(90);
    EXPECT_NEAR(spinner->transform()->localRotation().EulerAngles().z, 90, 1e-2f)
        << "one degree per frame about z";

    Engine::GameObject* doomed = Engine::GameObject::Create("doomed");
    // The handle turns false once the object is destroyed, which the raw pointer could not show.
    Engine::Handle<Engine::GameObject> handle = doomed;
    // OnStart is an operation for scene data to bind, not an engine callback, so the test calls it
    // by hand to begin the delay.
    doomed->AddComponent<Kormo::Utility::DestroyWithDelay>()->OnStart();
    harness.StepSeconds(2.9);
    EXPECT_TRUE(handle) << "still there before its 3 s";
    // The total is now 3.1 s, past the default delay of 3 s.
    harness.StepSeconds(0.2);
    EXPECT_FALSE(handle) << "gone after 3 s of game time";

    Engine::GameObject* update = Engine::GameObject::Create("update");
    update->AddComponent<Kormo::UpdateAppButton>();
    EXPECT_FALSE(update->activeSelf());
}

}  // namespace
