// The warning panel and the toast: accepting and closing on real time while paused,
// panels stacked as ordered views, the placeholder without the template, the toggle,
// the no-connection picture, the indicator, and the toast's position and hides.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/routine/routine.h"
#include "engine/testing/harness.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/service_fade.h"
#include "framework/ui/service_message.h"
#include "framework/ui/tests/window_types.h"
#include "framework/ui/warning_panel.h"
#include "framework/utility/click_handlers.h"

namespace {

using Kormo::ServiceMessage;
using Kormo::WarningPanel;

// Every test of this fixture starts with InitScene loaded from the real assets folder and one
// frame stepped, so panels come from the shipped template and not from the placeholder that Show
// falls back to.
class WarningPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The assets root and the build list come before LoadScene, which names a scene of that
        // list.
        Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
        Engine::SceneManager::SetBuildList({{"InitScene", ""}});
        harness.LoadScene("InitScene");
        Kormo::NextFrameCall::Init();
        harness.StepFrames(1);
    }

    // Declared before the harness because members are built in order and destroyed in reverse: the
    // component types are registered before the harness exists and forgotten after it has gone.
    Kormo::Testing::WindowTypes types;
    Engine::Testing::Harness harness;
};

// Closing is asked for twice, by the close listener that OnAccept added and by a direct
// HideMessage. The second call returns at the disposed flag, so neither the action nor the
// half-second delay starts again.
TEST_F(WarningPanelTest, AcceptRunsTheActionAndClosesAfterHalfASecondOfRealTimeWhilePaused) {
    int accepted = 0;
    WarningPanel* panel = WarningPanel::Show("Hello")->OnAccept([&] { ++accepted; }, true);
    ASSERT_FALSE(panel->is_empty_prefab());
    EXPECT_EQ(panel->warning_text->text, "Hello");
    EXPECT_TRUE(panel->accept_button->gameObject()->activeSelf());
    EXPECT_FALSE(panel->cancel_button->gameObject()->activeSelf()) << "unused buttons stay hidden";
    // A handle is kept because the object is destroyed during the test; the raw panel pointer may
    // be read only up to that moment.
    Engine::Handle<Engine::GameObject> object = panel->gameObject();
    Engine::Time::SetTimeScale(0);
    panel->accept_button->onClick.Invoke();
    panel->HideMessage();
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(panel->disposed());
    EXPECT_EQ(WarningPanel::Instance(), nullptr) << "a closing panel is no longer current";
    harness.StepSeconds(0.4);
    EXPECT_TRUE(object) << "still there before 0.5 s";
    // The total is now 0.4 + 0.2 = 0.6 s, past the 0.5 s after which HideMessage destroys the
    // object.
    harness.StepSeconds(0.2);
    EXPECT_FALSE(object) << "destroyed 0.5 s of real time after the first close, though paused";
}

TEST_F(WarningPanelTest, ShowAndHideTriggersPlayThePanelsAnimationOnRealTime) {
    WarningPanel* panel = WarningPanel::Show("Hello");
    Engine::Animator* animator = panel->animator.Get();
    ASSERT_NE(animator, nullptr) << "the shipped panel has its animator";
    Engine::Transform* body = panel->panel->transform();
    Engine::Time::SetTimeScale(0);
    // One frame lets the animator take the trigger that Show set, and is short enough to catch the
    // panel still growing.
    harness.StepFrames(1);
    EXPECT_TRUE(animator->IsInState("Show"));
    EXPECT_LT(body->localScale().x, 1.f) << "the panel grows in";
    harness.StepSeconds(0.3);
    EXPECT_NEAR(body->localScale().x, 1.f, 1e-3f) << "shown at full size, though paused";

    panel->HideMessage();
    // 0.3 s is enough for the shrinking to end yet below the 0.5 s delay, so the panel and its
    // body still exist for the checks.
    harness.StepSeconds(0.3);
    EXPECT_TRUE(animator->IsInState("Hide"));
    EXPECT_NEAR(body->localScale().x, 0.5f, 1e-3f) << "the closing panel shrinks away";
}

// Checks that the ordered view list, not the closing call, decides when the older panel returns.
// HideMessage leaves the newer panel registered until its delayed destruction, and
// OnVisibilityChanged then makes the older one current.
TEST_F(WarningPanelTest, NewerPanelHidesTheOlderUntilItIsDestroyed) {
    WarningPanel* older = WarningPanel::Show("first");
    WarningPanel* newer = WarningPanel::Show("second");
    EXPECT_EQ(WarningPanel::Instance(), newer);
    EXPECT_FALSE(older->gameObject()->activeSelf()) << "the older ordered view is hidden";
    EXPECT_TRUE(newer->gameObject()->activeSelf());
    newer->HideMessage();
    harness.StepFrames(1);
    EXPECT_FALSE(older->gameObject()->activeSelf()) << "a closing panel stays registered until destroyed";
    // Runs past the 0.5 s delay, where RemoveView lets the older panel be shown again.
    harness.StepSeconds(0.6);
    EXPECT_TRUE(older->gameObject()->activeSelf());
    EXPECT_EQ(WarningPanel::Instance(), older) << "the panel shown again is current again";
}

// The first panel is below the fade and ordered, the second above it and not ordered. Show
// registers a view only for the first combination, which is why the lower panel stays active here
// although a newer one exists.
TEST_F(WarningPanelTest, PanelAboveTheFadeIsTheLastChildAndNoOrderedView) {
    Kormo::ServiceFade::FadeScreen(1, 0, nullptr);
    WarningPanel* below = WarningPanel::Show(false, true);
    WarningPanel* above = WarningPanel::Show(true, false);
    Engine::Transform* canvas = Kormo::ServiceContainer::canvas();
    EXPECT_EQ(below->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(above->transform()->GetSiblingIndex(), canvas->childCount() - 1);
    EXPECT_TRUE(below->gameObject()->activeSelf())
        << "a panel above the fade does not hide the ordered views";
}

TEST_F(WarningPanelTest, ToggleWithEmptyTextHidesItOtherwiseSetsTheStateSilentlyThenListens) {
    WarningPanel* panel = WarningPanel::Show();
    int notified = 0;
    // With empty text SetToggle returns before it attaches the listener, so the later count of one
    // comes from the second call alone.
    panel->SetToggle("", Engine::Delegate<void(bool)>([&](bool) { ++notified; }));
    EXPECT_FALSE(panel->toggle->gameObject()->activeSelf());
    panel->SetToggle("Remember", Engine::Delegate<void(bool)>([&](bool) { ++notified; }), true);
    bool value = false;
    ASSERT_TRUE(panel->TryGetToggleValue(value));
    EXPECT_TRUE(value);
    EXPECT_EQ(notified, 0) << "the default state is set without notifying";
    EXPECT_EQ(panel->toggle_text->text, "Remember");
    // The default state was true, so this is a real change and reaches the listener.
    panel->toggle->SetIsOn(false);
    EXPECT_EQ(notified, 1);
}

// ShowNoConnection sets a picture but no message and no accept action. The picture's tap handler
// invokes the accept button's onClick, so what a tap does depends on what OnAccept has attached by
// then.
TEST_F(WarningPanelTest, NoConnectionPictureBlinksAndATapActsLikeAccept) {
    int accepted = 0;
    WarningPanel* panel = WarningPanel::ShowNoConnection();
    ASSERT_TRUE(panel->image->gameObject()->activeSelf());
    EXPECT_FALSE(panel->warning_text->gameObject()->activeSelf()) << "no message is set";
    auto* tap = panel->image->gameObject()->GetComponent<Kormo::PointerClickHandler>();
    ASSERT_NE(tap, nullptr);
    Engine::PointerEventData data;
    tap->click.Invoke(data);
    EXPECT_EQ(accepted, 0) << "nothing attached, nothing happens";
    // Passing false keeps the panel open, which the blinking check below needs.
    panel->OnAccept([&] { ++accepted; }, false);
    tap->click.Invoke(data);
    EXPECT_EQ(accepted, 1);
    // The alpha must start at 1 for the check to hold: blinking then heads down to 0.25, while
    // another starting value would head up to 1.
    const float start = panel->image->color.a;
    harness.StepSeconds(0.5);
    EXPECT_LT(panel->image->color.a, start) << "the picture blinks";
}

// SetImage removes its forwarding delegate before adding it again. Without that removal three
// calls would leave three delegates, and one tap would count 3.
TEST_F(WarningPanelTest, SettingThePictureAgainStillAcceptsOncePerTap) {
    int accepted = 0;
    WarningPanel* panel = WarningPanel::Show()->OnAccept([&] { ++accepted; }, false);
    const Engine::Sprite sprite = Engine::Sprite::Load("Nointernet");
    panel->SetImage(sprite)->SetImage(sprite)->SetImage(sprite, true);
    auto* tap = panel->image->gameObject()->GetComponent<Kormo::PointerClickHandler>();
    ASSERT_NE(tap, nullptr);
    Engine::PointerEventData data;
    tap->OnPointerClick(data);
    EXPECT_EQ(accepted, 1) << "one tap on a picture set three times accepts once";
}

TEST_F(WarningPanelTest, EndlessProgressStartsOnceAndSetProgressStopsIt) {
    WarningPanel* panel = WarningPanel::Show();
    // The count is taken after Show, so the difference seen later is due to the indicator's
    // coroutine alone.
    const std::size_t before = Engine::RunningCoroutineCount();
    panel->SetEndlessProgress(true)->SetEndlessProgress(true);
    EXPECT_EQ(Engine::RunningCoroutineCount(), before + 1) << "one animation however often it is asked";
    harness.StepSeconds(0.5);
    EXPECT_GT(panel->process_indicator->fillAmount, 0.f);
    panel->SetProgress(0.3f);
    EXPECT_EQ(Engine::RunningCoroutineCount(), before);
    // Several frames pass so that an animation still running would have overwritten the 0.3.
    harness.StepFrames(3);
    EXPECT_FLOAT_EQ(panel->process_indicator->fillAmount, 0.3f);
}

// OnFadeClick attaches the action first and the close after it, so one tap runs both in that
// order.
TEST_F(WarningPanelTest, BackdropTapRunsItsActionAndCloses) {
    int tapped = 0;
    WarningPanel* panel = WarningPanel::Show()->OnFadeClick([&] { ++tapped; }, true);
    Engine::PointerEventData data;
    panel->OnPointerClick(data);
    EXPECT_EQ(tapped, 1);
    EXPECT_TRUE(panel->disposed());
}

// Covers the half second in which a closing panel still exists. The buttons are blocked by being
// made not interactable, while the picture and the backdrop check the disposed flag themselves.
TEST_F(WarningPanelTest, AClosingPanelIgnoresEveryControlUntilItIsGone) {
    int accepted = 0, cancelled = 0, backdrop = 0;
    WarningPanel* panel = WarningPanel::ShowNoConnection()
                              ->OnAccept([&] { ++accepted; }, true)
                              ->OnCancel([&] { ++cancelled; }, true)
                              ->OnFadeClick([&] { ++backdrop; }, false);
    Engine::Handle<Engine::GameObject> object = panel->gameObject();
    auto* picture = panel->image->gameObject()->GetComponent<Kormo::PointerClickHandler>();
    ASSERT_NE(picture, nullptr);
    Engine::PointerEventData data;
    panel->accept_button->OnPointerClick(data);
    ASSERT_EQ(accepted, 1);
    ASSERT_TRUE(panel->disposed()) << "accept closes the panel";

    // 0.2 s into the 0.5 s delay the object must still be there, otherwise the taps below would
    // use a destroyed panel.
    harness.StepSeconds(0.2);
    ASSERT_TRUE(object.Get()) << "the panel is still on screen while it closes";
    panel->accept_button->OnPointerClick(data);
    panel->cancel_button->OnPointerClick(data);
    // The picture would invoke the accept button's onClick, so a missing check here would raise
    // the accept count to 2.
    picture->click.Invoke(data);
    panel->OnPointerClick(data);
    EXPECT_EQ(accepted, 1) << "a second tap during the close must not accept again";
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(backdrop, 0);
    harness.StepSeconds(0.4);
    EXPECT_FALSE(object.Get()) << "gone 0.5 s after the first close";
}

// Any language other than Russian gives the English texts. The close comes from OnAcceptUpdate, as
// the notice attaches its action without a close listener.
TEST_F(WarningPanelTest, UpdateNoticeInEnglishClosesOnAcceptOffAndroid) {
    WarningPanel* panel = WarningPanel::ShowUpdateApplication();
    EXPECT_EQ(panel->tigle_text->text, "Update is available!");
    EXPECT_EQ(panel->warning_text->text, "Please update!");
    panel->accept_button->onClick.Invoke();
    EXPECT_TRUE(panel->disposed());
}

// Update counts the delay down in unscaled time: after 0.2 s about 0.1 s is left, and after 0.4 s
// the value has gone below zero and the panel closes.
TEST_F(WarningPanelTest, CloseDelayClosesOnRealTime) {
    Engine::Time::SetTimeScale(0);
    WarningPanel* panel = WarningPanel::Show()->SetCloseDelay(0.3f);
    harness.StepSeconds(0.2);
    EXPECT_FALSE(panel->disposed());
    harness.StepSeconds(0.2);
    EXPECT_TRUE(panel->disposed());
}

TEST_F(WarningPanelTest, ToastShowsPlacesAndHidesOnGameTime) {
    // The toast is due to hide after 1 s. Position 7 is expected to give the bottom centre and
    // alignment 2 the upper right.
    ServiceMessage* toast = ServiceMessage::Show("Loading", 1.f)->SetPosition(7)->SetAlligment(2);
    EXPECT_TRUE(toast->gameObject()->activeSelf());
    EXPECT_EQ(toast->message->text, "Loading");
    const auto* rect = toast->gameObject()->rectTransform();
    EXPECT_EQ(rect->pivot, (Engine::Vector2{0.5f, 0.f}));
    EXPECT_EQ(rect->anchorMin, (Engine::Vector2{0.5f, 0.f}));
    EXPECT_EQ(toast->message->alignment, Engine::TextAnchor::UpperRight);
    ServiceMessage::Show("Again", 0);
    // 1.2 s passes the first toast's 1 s, so a hide still pending from it would show up here.
    harness.StepSeconds(1.2);
    EXPECT_TRUE(toast->gameObject()->activeSelf()) << "showing again cancelled the pending hide";
    ServiceMessage::Hide(0.5f);
    harness.StepSeconds(0.6);
    EXPECT_FALSE(toast->gameObject()->activeSelf());
}

// Stands outside the fixture because it needs an assets root whose Resources folder is empty. Show
// then returns a bare component marked as a placeholder.
TEST(WarningPanelWithoutTemplateTest, PlaceholderIgnoresSettersAndRemovesItselfOnClose) {
    Kormo::Testing::WindowTypes types;
    Engine::Testing::Harness harness;
    const std::filesystem::path empty = Engine::Testing::TempDir() / "panel_without_template";
    std::filesystem::create_directories(empty / "Resources");
    Engine::SceneManager::SetAssetsRoot(empty.string());
    Engine::SceneManager::SetBuildList({{"InitScene", ""}});
    harness.LoadScene("InitScene");
    // The chain works because each setter returns the panel even when it has nothing to set.
    WarningPanel* panel =
        WarningPanel::Show("text")->SetTitle("title")->SetProgress(0.5f)->OnAccept(nullptr, true);
    EXPECT_TRUE(panel->is_empty_prefab());
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning,
                                    "WarningPanel: Prefab not found to path WarningPanel"));
    bool value = true;
    EXPECT_FALSE(panel->TryGetToggleValue(value));
    // The handle shows the component going away. One frame is enough, since a placeholder skips
    // the closing animation and its delay.
    Engine::Handle<WarningPanel> handle = panel;
    panel->HideMessage();
    harness.StepFrames(1);
    EXPECT_FALSE(handle) << "a placeholder goes at once";
    EXPECT_TRUE(ServiceMessage::Show("x")->is_empty_prefab());
}

}  // namespace
