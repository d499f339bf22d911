// The rate-me dialog's scene components: the panel (an ordered view that fades its backdrop
// in and plays the question), the stars, the rate button, the close button and the
// question's text. Their values and layout come from the dialog's scene or template.
#pragma once

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/core/safe_event.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/ordered_views.h"

namespace RateMePlugin {

// The dialog's panel: an ordered view that scales itself to 0 when covered and to 1 when
// visible again.
class PanelScript : public Engine::Component, public Kormo::IOrderedView {
    ENGINE_COMPONENT_NAMED(PanelScript, "RateMePlugin.PanelScript")
    static constexpr float backgroundAlpha = 0.392f;
    static constexpr float fadeSeconds = 1.0f;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnVisibilityChanged(bool visible) override;

    int order = 0;
    Engine::Handle<Engine::Image> background;

private:
    void SetBackgroundAlpha(float alpha);
    Engine::Coroutine fade;
};

// One star. A tap raises OnStarClicked with the star's `positive` and its world x; every
// enabled star then lights up when its own x is at most the tapped one's.
class StarScript : public Kormo::PointerClickBase {
    ENGINE_COMPONENT_NAMED(StarScript, "RateMePlugin.StarScript")
    using StarCallback = Engine::Delegate<void(bool, float)>;
    static constexpr float inactiveAlpha = 0.392f;

    static Kormo::SafeEvent<StarCallback>& OnStarClicked();

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Click(Engine::PointerEventData& data) override;
    bool IsLit() const { return lit; }

    bool positive = true;
    Engine::Handle<Engine::Image> starImage;

private:
    void OnAnyStar(bool starPositive, float x);
    void Light(bool on);
    StarCallback listener;
    bool lit = false;
};

// The rate button. Unless `ignoreStars`, it waits (not interactable, its animator off) for
// the first star; a tap raises OnRateClicked while it is interactable.
class RateButtonScript : public Kormo::ButtonClickHandler {
    ENGINE_COMPONENT_NAMED(RateButtonScript, "RateMePlugin.RateButtonScript")
    static Kormo::SafeEvent<Engine::Action>& OnRateClicked();

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnButtonClick() override;

    bool ignoreStars = false;
    Engine::Handle<Engine::Animator> animator;
    Engine::Handle<Engine::Button> btn;

private:
    void OnAnyStar(bool positive, float x);
    StarScript::StarCallback listener;
};

// The close button: a tap raises OnClose, or, with no listener, goes to the first scene.
class CloseButton : public Kormo::ButtonClickHandler {
    ENGINE_COMPONENT_NAMED(CloseButton, "RateMePlugin.CloseButton")
    static Kormo::SafeEvent<Engine::Action>& OnClose();
    void OnButtonClick() override;
};

// Puts the question's text on the UI text of its object when enabled.
class TextScript : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TextScript, "RateMePlugin.TextScript")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;

    std::string localizationKey = "kormo_rateme_dialogue";
};

}  // namespace RateMePlugin
