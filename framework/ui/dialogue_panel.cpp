// The scene dialogs behind dialogue_panel.h: showing and hiding with the scale animation,
// the blocker, the ordered-view link, and the pause panel's pause, back key and screen
// sleep rules.
#include "framework/ui/dialogue_panel.h"

#include <memory>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/ads/ads_interop.h"
#include "framework/scenes/key_listener.h"
#include "framework/utility/pause_manager.h"
#include "framework/utility/smooth_instruction.h"

namespace Kormo {

namespace {
// The value of defaultSleepTimeout before the screen's timeout was read.
constexpr int kSleepTimeoutNotRead = -10;
}  // namespace

void DialoguePanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("pannel", pannel);
    v.Field("blocker", blocker);
    v.Field("anim_duration", anim_duration);
    v.Field("contains_external_links", contains_external_links);
    v.Field("disable_on_overlap_view", disable_on_overlap_view);
    v.Field("order_of_view", order_of_view);
}

// Finds or adds the click handler that OnEnable subscribes to. Without a blocker the handle stays
// empty, and OnEnable and OnDisable skip their subscriptions.
void DialoguePanel::Awake() {
    Engine::GameObject* backdrop = blocker.Get();
    if (!backdrop) return;
    PointerClickHandler* handler = backdrop->GetComponent<PointerClickHandler>();
    if (!handler) handler = backdrop->AddComponent<PointerClickHandler>();
    blocker_handler_ = handler;
}

void DialoguePanel::Start() {
    // The call is virtual, so a pause panel also applies its sleep timeout rule here.
    ShowPannel(false, false);
}

void DialoguePanel::OnEnable() {
    if (PointerClickHandler* handler = blocker_handler_.Get())
        handler->click.Add(
            Engine::Delegate<void(Engine::PointerEventData&)>(this, &DialoguePanel::OnBlockerTap));
}

// Names the same object and method as OnEnable; the two must stay in step for the subscription to
// be found and removed.
void DialoguePanel::OnDisable() {
    if (PointerClickHandler* handler = blocker_handler_.Get())
        handler->click.Remove(
            Engine::Delegate<void(Engine::PointerEventData&)>(this, &DialoguePanel::OnBlockerTap));
    DestroyLink();
}

// With anim_duration 0.2, a panel shown at 10.0 in a frame of 0.016 seconds takes taps only after
// 10.216, so the tap that opened it cannot close it at once.
void DialoguePanel::OnBlockerTap(Engine::PointerEventData& /*data*/) {
    if (timeAllowBlocker < Engine::Time::unscaledTime()) OnBlockerClick();
}

void DialoguePanel::CreateLink() {
    if (contains_external_links) OrderedViewsManager::AddView(this, order_of_view);
}

void DialoguePanel::DestroyLink() {
    if (contains_external_links && !keepLinkWhileHidden) OrderedViewsManager::RemoveView(this);
}

// Without disable_on_overlap_view a cover only switches the objects off and on, and pannelVisible
// keeps its value. Otherwise a covered panel really closes, and being uncovered does nothing here.
void DialoguePanel::OnVisibilityChanged(bool visible) {
    if (!disable_on_overlap_view) {
        ActivatePanelObjects(visible);
        return;
    }
    if (!visible) ShowPannel(false, true);
}

void DialoguePanel::ShowPannel(bool param, bool use_tween) {
    // The request and the tap time are recorded even for a panel being destroyed; the animation
    // and the objects are then left alone.
    pannelVisible = param;
    timeAllowBlocker = Engine::Time::unscaledTime() + anim_duration + Engine::Time::unscaledDeltaTime();
    if (IsDestroying()) return;
    // A running animation must end first, or two of them would set the body's scale in turn.
    Engine::StopCoroutine(showRoutine_);
    showRoutine_ = {};
    if (!use_tween) {
        NoTweenAction(param);
        return;
    }
    // Opening switches the objects on before the animation, so that it can be seen. Closing keeps
    // them on, and the panel among the ordered views, until the animation is over.
    if (param) {
        CreateLink();
        ActivatePanelObjects(true);
        TweenAnimation(true, nullptr);
        return;
    }
    // Holds a handle rather than the bare pointer, since the panel may be gone by the time the
    // animation completes.
    TweenAnimation(false, Engine::Action([self = Engine::Handle<DialoguePanel>(this)] {
                       if (DialoguePanel* panel = self.Get()) {
                           panel->DestroyLink();
                           panel->ActivatePanelObjects(false);
                       }
                   }));
}

void DialoguePanel::TweenAnimation(bool show, Engine::Action complete) {
    Engine::RectTransform* body = pannel.Get();
    // Without a body there is nothing to scale, but `complete` must still run: on closing it
    // removes the link and switches off the blocker.
    if (IsDestroying() || !body) {
        if (complete) complete();
        return;
    }
    const Engine::Vector3 target = show ? Engine::Vector3{1, 1, 1} : Engine::Vector3{0, 0, 0};
    // Starts from the body's present scale: a close interrupted at 0.4 opens again from 0.4, not
    // from 0.
    auto tween = std::make_unique<DoSmoothInstruction>(
        body->localScale(), target, anim_duration,
        Engine::Delegate<void(Engine::Vector3)>([scaled = pannel](Engine::Vector3 scale) {
            // Looked up at each step, as the body may go while the animation runs.
            if (Engine::RectTransform* rect = scaled.Get()) rect->SetLocalScale(scale);
        }));
    tween->SetUnscaleTime(true);
    if (complete) tween->OnComplete(std::move(complete));
    showRoutine_ = Engine::StartCoroutine(*this, std::move(tween));
}

void DialoguePanel::NoTweenAction(bool show) {
    if (Engine::RectTransform* body = pannel.Get())
        body->SetLocalScale(show ? Engine::Vector3{1, 1, 1} : Engine::Vector3{0, 0, 0});
    if (show)
        CreateLink();
    else
        DestroyLink();
    // Comes after the link, as in the animated path, so OnVisibleChanged listeners run once the
    // link is updated.
    ActivatePanelObjects(show);
}

void DialoguePanel::ActivatePanelObjects(bool param) {
    if (Engine::RectTransform* body = pannel.Get()) body->gameObject()->SetActive(param);
    if (Engine::GameObject* backdrop = blocker.Get()) backdrop->SetActive(param);
    // Raised on each call, even if the state is the same as before or neither object is set.
    OnVisibleChanged.Invoke(param);
}

void PausePanel::VisitFields(Engine::FieldVisitor& v) {
    DialoguePanel::VisitFields(v);
    v.Field("show_on_esc", show_on_esc);
    v.Field("ignore_application_pause", ignore_application_pause);
}

void PausePanel::OnEnable() {
    DialoguePanel::OnEnable();
    // Takes up a pause that began before this panel subscribed. While a fullscreen ad is visible
    // the panel is left as it is.
    if (!ADS::Core::AdsInterop::isFullscreenAdVisible()) ShowPannel(PauseManager::IsPaused(), true);
    PauseManager::OnPause() += PauseManager::PauseCallback(this, &PausePanel::OnPauseChanged);
    if (show_on_esc)
        KeyListener::AddKey(Engine::KeyCode::Escape, KeyListener::KeyCallback(this, &PausePanel::OnKey));
}

void PausePanel::OnDisable() {
    // Cleared before the base call, whose DestroyLink would otherwise leave a disabled panel among
    // the ordered views.
    keepLinkWhileHidden = false;
    DialoguePanel::OnDisable();
    PauseManager::OnPause() -= PauseManager::PauseCallback(this, &PausePanel::OnPauseChanged);
    // Ends the pause only after unsubscribing, so that OnPauseChanged does not start an animation
    // on a panel being disabled.
    if (PauseManager::IsPaused()) PauseManager::SetPause(false);
    if (show_on_esc) KeyListener::OnKeyPressed() -= KeyListener::KeyCallback(this, &PausePanel::OnKey);
}

void PausePanel::OnPauseChanged(bool pause) {
    // Cleared before ShowPannel, so that the close after a resume also takes the panel out of the
    // ordered views.
    if (!pause) keepLinkWhileHidden = false;
    if (!ADS::Core::AdsInterop::isFullscreenAdVisible()) ShowPannel(pause, true);
}

void PausePanel::OnKey(Engine::KeyCode key) {
    if (key == Engine::KeyCode::Escape) PauseManager::TogglePause();
}

// Only lifts the pause; the panel itself closes through OnPauseChanged.
void PausePanel::OnBlockerClick() {
    PauseManager::SetPause(false);
}

// Coming back to the foreground does not resume: the player does that from the panel.
void PausePanel::OnApplicationPause(bool paused) {
    if (paused && !ignore_application_pause) PauseManager::SetPause(true);
}

void PausePanel::OnVisibilityChanged(bool visible) {
    if (!disable_on_overlap_view) {
        DialoguePanel::OnVisibilityChanged(visible);
        return;
    }
    if (!visible) {
        // Closed by a cover while paused, the panel stays among the ordered views so that it
        // can open again when the cover goes: otherwise the paused game would show no way
        // to resume.
        keepLinkWhileHidden = pannelVisible && PauseManager::IsPaused();
        // Must follow the line above, because closing sets pannelVisible to false.
        DialoguePanel::OnVisibilityChanged(false);
        return;
    }
    // Only a panel that a cover closed during a pause goes on to open again, and only if the game
    // is still paused.
    if (!keepLinkWhileHidden) return;
    keepLinkWhileHidden = false;
    if (PauseManager::IsPaused() && !pannelVisible) ShowPannel(true, true);
}

void PausePanel::ShowPannel(bool param, bool use_tween) {
    DialoguePanel::ShowPannel(param, use_tween);
    // Read once, before the first change below, so that the value kept is the one from before the
    // panel and not its own NeverSleep.
    if (defaultSleepTimeout == kSleepTimeoutNotRead) defaultSleepTimeout = Engine::Platform::SleepTimeout();
    if (defaultSleepTimeout == Engine::SleepTimeout::NeverSleep) return;
    // If 30 was read, showing the panel keeps the screen awake and hiding it sets 30 again.
    Engine::Platform::SetSleepTimeout(param ? Engine::SleepTimeout::NeverSleep : defaultSleepTimeout);
}

}  // namespace Kormo
