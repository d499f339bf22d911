// The warning panel behind warning_panel.h: creation from the template, the setters,
// closing with its delayed destruction, and the indicator and picture animations.
#include "framework/ui/warning_panel.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <typeinfo>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/service_container.h"
#include "framework/localization/languages.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/const_settings.h"
#include "framework/utility/small_components.h"
#include "framework/utility/smooth_instruction.h"

namespace Kormo {

namespace {

// Switches the component's whole object, not just the component, and skips a null one so that
// callers may pass parts the template lacks.
void SetActive(Engine::Component* component, bool active) {
    if (component) component->gameObject()->SetActive(active);
}

}  // namespace

// Moves the fill up and down as a triangle wave with a period of 2 s of real time: at 3.4 s the
// remainder is 1.4, so the fill is 0.6. The phase follows the global clock, not the moment of
// starting. The coroutine ends once the image is gone.
bool WarningPanel::EndlessIndicatorAction::MoveNext() {
    Engine::Image* fill = fillImage.Get();
    if (!fill) return false;
    const float t = std::fmod(Engine::Time::unscaledTime(), 2.f);
    const float v = t <= 1.f ? t : 2.f - t;
    fill->fillAmount = v;
    // Near empty and near full the sign of the x scale is flipped, which mirrors the image, while
    // y and z are set to 1.
    if (v < 0.01f || v > 0.99f) {
        const Engine::Vector3 scale = fill->transform()->localScale();
        fill->transform()->SetLocalScale({-scale.x, 1, 1});
    }
    return true;
}

// The strings are the field names used by the template's data and must match it, including the
// spelling of tigle_text.
void WarningPanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("panel", panel);
    v.Field("tigle_text", tigle_text);
    v.Field("warning_text", warning_text);
    v.Field("toggle", toggle);
    v.Field("toggle_text", toggle_text);
    v.Field("image", image);
    v.Field("process_indicator", process_indicator);
    v.Field("accept_button", accept_button);
    v.Field("cancel_button", cancel_button);
    v.Field("animator", animator);
}

// Expects "Show" or "Hide"; whatever is not "Show" clears a pending "Show". A panel without an
// animator still works, it just does not animate.
void WarningPanel::PlayTrigger(std::string_view trigger) {
    Engine::Animator* a = animator.Get();
    if (!a) return;
    // A trigger not taken yet (a "Show" into the state it already plays) must not pull the
    // panel back after the other one.
    a->ResetTrigger(trigger == "Show" ? "Hide" : "Show");
    a->SetTrigger(trigger);
}

// Makes a new panel current during its creation, before Show goes on to its setup.
void WarningPanel::Awake() {
    current_ = this;
}

// Gives back a template panel or, when the template or its component is missing, a placeholder on
// which the part setters do nothing, so callers can chain setters either way. The placeholder
// returns before the view list and the animation.
WarningPanel* WarningPanel::Show(bool layer_above_fade, bool isOrderedView) {
    current_.Reset();
    Engine::GameObject* created =
        ServiceContainer::InstantiatePrefab(typeid(WarningPanel), prefab_path, true, !layer_above_fade);
    WarningPanel* panel = created ? created->GetComponent<WarningPanel>() : nullptr;
    if (!panel) {
        // An object made from a template without this component is of no use and would otherwise
        // stay on the canvas.
        if (created) Engine::Object::Destroy(created);
        panel = ServiceContainer::AddComponent<WarningPanel>();
        panel->is_empty_prefab_ = true;
        return panel;
    }
    // Both conditions are needed: a panel above the fade is not registered even when isOrderedView
    // is true, and so does not hide other views.
    if (!layer_above_fade && isOrderedView) OrderedViewsManager::AddView(panel, 0);
    panel->PlayTrigger("Show");
    return panel;
}

WarningPanel* WarningPanel::Show(const std::string& message, bool layer_above_fade, bool isOrderedView) {
    return Show(layer_above_fade, isOrderedView)->SetMessage(message);
}

WarningPanel* WarningPanel::ShowUpdateApplication() {
    const bool russian = Languages::GetLanguage() == Languages::Language::Russian;
    WarningPanel* panel = Show(true, false)
                              ->SetMessage(russian ? "Пожалуйста, обновите игру!" : "Please update!")
                              ->SetTitle(russian ? "Вышло важное обновление!" : "Update is available!");
    // The panel is captured as a handle because the listener may outlive it. No close listener is
    // attached, since OnAcceptUpdate decides about closing.
    return panel->OnAccept([self = Engine::Handle<WarningPanel>(panel)] { OnAcceptUpdate(self.Get()); },
                           false);
}

// On Android the market page opens and the notice stays up; on other platforms accepting just
// closes it.
void WarningPanel::OnAcceptUpdate(WarningPanel* panel) {
    if (Engine::Platform::Current() == Engine::RuntimePlatform::Android) {
        Engine::Platform::OpenURL(ConstSettings::GetApplicationMarketURL());
        return;
    }
    if (panel) panel->HideMessage();
}

WarningPanel* WarningPanel::ShowNoConnection(bool layer_above_fade, bool isOrderedView) {
    return Show(layer_above_fade, isOrderedView)->SetImage(Engine::Sprite::Load("Nointernet"), true);
}

// Text objects are switched on when they get their text, so a part that is not set stays as the
// template has it.
WarningPanel* WarningPanel::SetTitle(const std::string& message) {
    if (is_empty_prefab_) return this;
    if (Engine::Text* text = tigle_text.Get()) {
        SetActive(text, true);
        text->text = message;
    }
    return this;
}

WarningPanel* WarningPanel::SetMessage(const std::string& message) {
    if (is_empty_prefab_) return this;
    if (Engine::Text* text = warning_text.Get()) {
        SetActive(text, true);
        text->text = message;
    }
    return this;
}

// Empty text hides the toggle and leaves its state and listeners alone. Otherwise the new listener
// replaces earlier ones, so repeated calls do not add up.
WarningPanel* WarningPanel::SetToggle(const std::string& toggle_message,
                                      Engine::Delegate<void(bool)> on_toggle, bool def_value) {
    Engine::Toggle* box = toggle.Get();
    if (is_empty_prefab_ || !box) return this;
    if (toggle_message.empty()) {
        SetActive(box, false);
        return this;
    }
    SetActive(box, true);
    if (Engine::Text* label = toggle_text.Get()) label->text = toggle_message;
    box->onValueChanged.Clear();
    // The state is set between clearing and adding the listeners, so the default value is not
    // reported as a choice of the player.
    box->SetIsOnWithoutNotify(def_value);
    if (on_toggle) box->onValueChanged.Add(std::move(on_toggle));
    return this;
}

// On false the caller's value is left untouched. A toggle hidden by empty text still reports its
// state and returns true.
bool WarningPanel::TryGetToggleValue(bool& value) const {
    const Engine::Toggle* box = toggle.Get();
    if (is_empty_prefab_ || !box) return false;
    value = box->isOn();
    return true;
}

WarningPanel* WarningPanel::SetImage(const Engine::Sprite& sprite, bool isBlinking) {
    Engine::Image* picture = image.Get();
    if (is_empty_prefab_ || !picture) return this;
    SetActive(picture, true);
    picture->sprite = sprite.texture();
    picture->spriteRect = sprite.rect();
    // The handler is looked up first, so setting another picture reuses the component already on
    // the object.
    auto* handler = picture->gameObject()->GetComponent<PointerClickHandler>();
    if (!handler) handler = picture->gameObject()->AddComponent<PointerClickHandler>();
    // Attached once however often the picture is set: a tap accepts once.
    const Engine::Delegate<void(Engine::PointerEventData&)> forward(this, &WarningPanel::OnPictureClick);
    handler->click.Remove(forward);
    handler->OnClick(forward);
    if (isBlinking) SetEndlessImageBlinking();
    return this;
}

// Invokes onClick directly, so the button's interactable state cannot be relied on and the
// disposed flag is checked here.
void WarningPanel::OnPictureClick(Engine::PointerEventData& /*data*/) {
    if (disposed_) return;
    if (Engine::Button* button = accept_button.Get()) button->onClick.Invoke();
}

// Actions add up over several calls. The close listener is attached after the action, so the
// action runs while the panel is still open; a null action with true simply closes.
WarningPanel* WarningPanel::OnAccept(Engine::Action on_accept, bool close_on_accept) {
    Engine::Button* button = accept_button.Get();
    if (is_empty_prefab_ || !button) return this;
    SetActive(button, true);
    if (on_accept) button->onClick.AddListener(std::move(on_accept));
    if (close_on_accept) button->onClick.AddListener(CloseAction());
    return this;
}

WarningPanel* WarningPanel::OnCancel(Engine::Action on_cancel, bool cloase_on_cancel) {
    Engine::Button* button = cancel_button.Get();
    if (is_empty_prefab_ || !button) return this;
    SetActive(button, true);
    if (on_cancel) button->onClick.AddListener(std::move(on_cancel));
    // The last call decides whether cancelling closes: after OnCancel(a, true) and OnCancel(b,
    // false) both actions run and the panel stays open.
    button->onClick.RemoveListener(CloseAction());
    if (cloase_on_cancel) button->onClick.AddListener(CloseAction());
    return this;
}

// Uses the panel's own delegate and no template part, so there is no placeholder check. The close
// is removed and added again at the end, which keeps it single and behind the actions.
WarningPanel* WarningPanel::OnFadeClick(Engine::Action on_fade_click, bool close_on_click) {
    click_on_fade.Remove(CloseAction());
    if (on_fade_click) click_on_fade.Add(std::move(on_fade_click));
    if (close_on_click) click_on_fade.Add(CloseAction());
    return this;
}

// The flag admits one animation at a time. A call made while it runs changes nothing, not even the
// rotation.
WarningPanel* WarningPanel::SetEndlessProgress(bool with_rotation) {
    Engine::Image* indicator = process_indicator.Get();
    if (is_empty_prefab_ || !indicator || endless_process_enabled) return this;
    SetActive(indicator, true);
    if (with_rotation && !indicator->gameObject()->GetComponent<EndlessRotation>())
        indicator->gameObject()->AddComponent<EndlessRotation>();
    Engine::StartCoroutine(*this, std::make_unique<EndlessIndicatorAction>(indicator));
    endless_process_enabled = true;
    return this;
}

// Returns early when no endless animation was started, so coroutines of other kinds, such as a
// blinking picture, are not stopped in that case.
void WarningPanel::StopEndlessProgress() {
    if (!endless_process_enabled) return;
    if (Engine::Image* indicator = process_indicator.Get())
        if (auto* rotation = indicator->gameObject()->GetComponent<EndlessRotation>())
            Engine::Object::Destroy(rotation);
    Engine::StopAllCoroutines(*this);
    endless_process_enabled = false;
}

WarningPanel* WarningPanel::SetProgress(float percent) {
    Engine::Image* indicator = process_indicator.Get();
    if (is_empty_prefab_ || !indicator) return this;
    try {
        // Stopped first, because the running animation would overwrite the fill on its next step.
        StopEndlessProgress();
        SetActive(indicator, true);
        indicator->fillAmount = percent;
    } catch (const std::exception& e) {
        Utils::LogException(e, "Warning Panel progress");
    }
    return this;
}

WarningPanel* WarningPanel::HideProgressIndicator() {
    Engine::Image* indicator = process_indicator.Get();
    if (is_empty_prefab_ || !indicator) return this;
    // Also clears the flag, so a later SetEndlessProgress can start the animation again.
    StopEndlessProgress();
    SetActive(indicator, false);
    return this;
}

WarningPanel* WarningPanel::SetEndlessImageBlinking() {
    Engine::Image* picture = image.Get();
    if (is_empty_prefab_ || !picture) return this;
    // Blinks between the current alpha and a second value: from 1 it goes to 0.25, from anything
    // else, such as 0.4, to 1.
    const float from = picture->color.a;
    auto blink = std::make_unique<DoSmoothInstruction>(
        from, from == 1.f ? 0.25f : 1.f, 1.f, Engine::Delegate<void(float)>([target = image](float alpha) {
            if (Engine::Image* shown = target.Get()) shown->color.a = alpha;
        }));
    blink->SetUnscaleTime(true).SetLoop(-1, true);
    Engine::StartCoroutine(*this, std::move(blink));
    return this;
}

// Update does the counting. A value of -10 or less means no countdown, and one between -10 and 0
// closes at the next Update.
WarningPanel* WarningPanel::SetCloseDelay(float seconds) {
    close_delay = seconds;
    return this;
}

// Closes in two stages: at once the panel stops being current and ignores its controls, and half a
// second later it leaves the view list and is destroyed.
void WarningPanel::HideMessage() {
    if (disposed_) return;
    // Set before anything else, so a repeated close cannot start a second delayed call.
    disposed_ = true;
    if (current_.Get() == this) current_.Reset();
    // A closing panel ignores its controls: a second tap during the close must not run
    // accept (or cancel) again.
    for (Engine::Selectable* control :
         std::initializer_list<Engine::Selectable*>{accept_button.Get(), cancel_button.Get(), toggle.Get()})
        if (control) control->SetInteractable(false);
    if (is_empty_prefab_) {
        OrderedViewsManager::RemoveView(this);
        // A placeholder is a component added through ServiceContainer, so the component alone is
        // destroyed, not the object that carries it.
        Engine::Object::Destroy(this);
        return;
    }
    PlayTrigger("Hide");
    DelayedCallHandler::Invoke(
        this,
        [self = Engine::Handle<WarningPanel>(this)] {
            if (WarningPanel* panel = self.Get()) {
                // Leaving the view list waits until now so that an older panel does not appear
                // while this one is still shrinking.
                OrderedViewsManager::RemoveView(panel);
                Engine::Object::Destroy(panel->gameObject());
            }
        },
        0.5f, true, true);
}

// The check comes before the subtraction, so closing happens one Update after the value turns
// negative: 0.25 with frames of 0.1 s goes to 0.15, 0.05, -0.05 and closes in the fourth. Counting
// on after that is harmless, as HideMessage returns when already disposed.
void WarningPanel::Update() {
    if (close_delay <= -10) return;
    if (close_delay < 0) HideMessage();
    close_delay -= Engine::Time::unscaledDeltaTime();
}

// Covers a panel destroyed without HideMessage too. A newer panel that has become current is left
// alone.
void WarningPanel::OnDestroy() {
    OrderedViewsManager::RemoveView(this);
    if (current_.Get() == this) current_.Reset();
}

void WarningPanel::OnVisibilityChanged(bool visible) {
    if (IsDestroying() || !gameObject()) return;
    // Read before the switch, to tell a panel that returns from one that was visible already; the
    // latter gets its "Show" trigger from Show.
    const bool wasActive = gameObject()->activeSelf();
    gameObject()->SetActive(visible);
    if (!visible) return;
    current_ = this;
    if (!wasActive) PlayTrigger("Show");
    // The flag outlasts the hiding, so SetEndlessProgress would return early; the coroutine is
    // started directly here instead.
    if (!wasActive && endless_process_enabled)
        if (Engine::Image* indicator = process_indicator.Get())
            Engine::StartCoroutine(*this, std::make_unique<EndlessIndicatorAction>(indicator));
}

// The backdrop has no interactable state, so the flag alone keeps taps out while the panel closes.
void WarningPanel::OnPointerClick(Engine::PointerEventData& /*data*/) {
    if (disposed_) return;
    click_on_fade.Invoke();
}

void ServiceImageSprite::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sprite", sprite);
}

// Without an Image on the object or a sprite name the picture stays as it is. Texture and
// rectangle are set together, since the rectangle refers to that texture.
void ServiceImageSprite::Awake() {
    Engine::Image* picture = gameObject()->GetComponent<Engine::Image>();
    if (!picture || sprite.empty()) return;
    const Engine::Sprite loaded = Engine::Sprite::Load(sprite);
    picture->sprite = loaded.texture();
    picture->spriteRect = loaded.rect();
}

// The current panel is static state, so it is cleared on reset to keep a later run from seeing a
// panel of the earlier one.
Engine::ModuleDef WarningPanel::Module() {
    return {.name = "ui.warning_panel", .reset = [] { current_.Reset(); }};
}

}  // namespace Kormo
