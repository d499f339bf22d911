// The rate-me dialog's components and the registration of the module's types.
#include "framework/rateme/rate_me_components.h"

#include <memory>

#include "engine/core/fields.h"
#include "engine/core/typeregistry.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/rateme/rate_me.h"
#include "framework/scenes/scene_loader.h"
#include "framework/utility/smooth_instruction.h"

namespace RateMePlugin {

// ---- Panel ---------------------------------------------------------------------------------

void PanelScript::VisitFields(Engine::FieldVisitor& v) {
    v.Field("order", order);
    v.Field("background", background);
}

void PanelScript::Awake() {
    // An image assigned in the scene or template wins; the object's own image is the fallback.
    if (!background) background = GetComponent<Engine::Image>();
}

void PanelScript::SetBackgroundAlpha(float alpha) {
    // Without an image the fade changes nothing, and the rest of the panel still works.
    if (Engine::Image* image = background.Get()) image->color.a = alpha;
}

void PanelScript::OnEnable() {
    // The backdrop starts fully clear on each enable, so a panel that is shown again does not
    // flash at the alpha of its last showing.
    SetBackgroundAlpha(0);
    auto smooth = std::make_unique<Kormo::DoSmoothInstruction>(
        0.f, backgroundAlpha, fadeSeconds,
        Engine::Delegate<void(float)>([this](float a) { SetBackgroundAlpha(a); }));
    // The fade's callback captures `this`, so the handle is kept for OnDisable to stop it.
    fade = Engine::StartCoroutine(*this, std::move(smooth));
    Kormo::OrderedViewsManager::AddView(this, order);
    RateMeModule::PlaySound(true);
}

void PanelScript::OnDisable() {
    // Stopped here so that the fade no longer writes to a panel that has been switched off.
    if (fade) Engine::StopCoroutine(fade);
    fade = {};
    // SetDialogueState may have stopped the question already; the second call then finds no stop
    // function and does nothing.
    RateMeModule::PlaySound(false);
    Kormo::OrderedViewsManager::RemoveView(this);
}

void PanelScript::OnDestroy() {
    // Repeats the removal in OnDisable, so the manager is not left with a pointer to a destroyed
    // panel.
    Kormo::OrderedViewsManager::RemoveView(this);
}

void PanelScript::OnVisibilityChanged(bool visible) {
    // Scaling hides the panel without disabling it, so OnDisable does not run: the question keeps
    // playing and the view stays registered to be uncovered later.
    const float scale = visible ? 1.f : 0.f;
    transform()->SetLocalScale({scale, scale, 1});
}

// ---- Stars ---------------------------------------------------------------------------------

Kormo::SafeEvent<StarScript::StarCallback>& StarScript::OnStarClicked() {
    // One event for all stars. The module listens to record the choice, the stars to light up, and
    // the rate button to unlock.
    static Kormo::SafeEvent<StarCallback> event;
    return event;
}

void StarScript::VisitFields(Engine::FieldVisitor& v) {
    v.Field("positive", positive);
    v.Field("starImage", starImage);
}

void StarScript::Awake() {
    PointerClickBase::Awake();
    if (!starImage) starImage = GetComponent<Engine::Image>();
    // Kept as a member because OnEnable and OnDisable must add and remove the same delegate.
    listener = StarCallback(this, &StarScript::OnAnyStar);
}

void StarScript::OnEnable() {
    // Dims the star on each enable, so a reused panel does not show the previous rating.
    Light(false);
    OnStarClicked() += listener;
}

void StarScript::OnDisable() {
    OnStarClicked() -= listener;
}

void StarScript::Click(Engine::PointerEventData& /*data*/) {
    // The tapped star lights through this event too, as one of its listeners, rather than
    // directly.
    OnStarClicked().Invoke(positive, transform()->position().x);
}

void StarScript::OnAnyStar(bool /*starPositive*/, float x) {
    // With stars at x = 1, 2 and 3, a tap on the second sends 2: the first two light and the third
    // goes dim. A later tap further left therefore lowers the rating. The row must run from left
    // to right in world space.
    Light(transform()->position().x <= x);
}

void StarScript::Light(bool on) {
    lit = on;
    if (Engine::Image* image = starImage.Get()) image->color.a = on ? 1.f : inactiveAlpha;
}

// ---- Rate button ---------------------------------------------------------------------------

Kormo::SafeEvent<Engine::Action>& RateButtonScript::OnRateClicked() {
    static Kormo::SafeEvent<Engine::Action> event;
    return event;
}

void RateButtonScript::VisitFields(Engine::FieldVisitor& v) {
    // The base class has fields of its own to visit; without this call they would be passed over.
    ButtonClickHandler::VisitFields(v);
    v.Field("ignoreStars", ignoreStars);
    v.Field("animator", animator);
    v.Field("btn", btn);
}

void RateButtonScript::Awake() {
    ButtonClickHandler::Awake();
    if (!btn) btn = GetComponent<Engine::Button>();
    listener = StarScript::StarCallback(this, &RateButtonScript::OnAnyStar);
}

void RateButtonScript::OnEnable() {
    // With `ignoreStars` the button and animator keep the state they were given, and no star is
    // awaited.
    if (ignoreStars) return;
    if (Engine::Button* b = btn.Get()) b->SetInteractable(false);
    if (Engine::Animator* a = animator.Get()) a->SetEnabled(false);
    StarScript::OnStarClicked() += listener;
}

void RateButtonScript::OnDisable() {
    // Also reached when the listener was never added, or was already removed by the first star.
    StarScript::OnStarClicked() -= listener;
}

void RateButtonScript::OnAnyStar(bool /*positive*/, float /*x*/) {
    // The first star is enough, so the button stops listening. The removal happens while the event
    // is being raised, which the event type has to allow.
    StarScript::OnStarClicked() -= listener;
    if (Engine::Button* b = btn.Get()) b->SetInteractable(true);
    if (Engine::Animator* a = animator.Get()) a->SetEnabled(true);
}

void RateButtonScript::OnButtonClick() {
    // The choice must be set before the event is raised, because the module's handler reads it to
    // decide between a positive and a negative rating.
    if (ignoreStars) RateMeModule::SetPositive(true);
    const Engine::Button* b = btn.Get();
    // A missing button component counts as not interactable, so nothing is raised.
    if (b && b->interactable()) OnRateClicked().Invoke();
}

// ---- Close button and text -----------------------------------------------------------------

Kormo::SafeEvent<Engine::Action>& CloseButton::OnClose() {
    static Kormo::SafeEvent<Engine::Action> event;
    return event;
}

void CloseButton::OnButtonClick() {
    // Once EnsureSetUp has run, the module listens and handles the close. The scene switch below
    // is for a dialog opened without it, which would otherwise have no way out.
    if (OnClose()) {
        OnClose().Invoke();
        return;
    }
    Kormo::SceneManagement::SceneLoaderBase::SwitchToScene(
        Kormo::SceneManagement::SceneLoaderBase::first_scene());
}

void TextScript::VisitFields(Engine::FieldVisitor& v) {
    v.Field("localizationKey", localizationKey);
}

void TextScript::OnEnable() {
    // The text is looked up on each enable, so a changed language appears the next time the object
    // is enabled. If no text is found, the label becomes empty.
    if (Engine::Text* text = GetComponent<Engine::Text>())
        text->text = RateMeModule::GetLocalisedText(localizationKey);
}

// ---- Registration --------------------------------------------------------------------------

void RegisterRateMeTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<PanelScript>();
    TypeRegistry::Register<StarScript>();
    TypeRegistry::Register<RateButtonScript>();
    TypeRegistry::Register<CloseButton>();
    TypeRegistry::Register<TextScript>();
    Kormo::Utility::HiddenMenuExtensions::AddBuildInfo("RateMePlugin.RataMeBaseOffer",
                                                       "AddRateMeInfoToHiddenMenu", 0,
                                                       &RataMeBaseOffer::AddRateMeInfoToHiddenMenu);
}

}  // namespace RateMePlugin
