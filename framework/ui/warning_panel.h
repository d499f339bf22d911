// The message and confirmation panel of the service canvas: title, message, optional
// toggle, picture and progress indicator, accept and cancel buttons and a tappable
// backdrop. Every Show creates a new panel; the newest (or the one the ordered views last
// showed again) is the current one. Main thread only.
//
// Ownership: a panel is an object under the service canvas, destroyed 0.5 s of real time
// after it is closed; the static reference to the current panel is a handle.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/core/typeregistry.h"
#include "engine/render/sprite.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/utility/ordered_views.h"

namespace Kormo {

class WarningPanel : public Engine::Component, public IOrderedView, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT(WarningPanel)

public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr std::string_view prefab_path = "WarningPanel";

    // The indicator's endless animation: the fill goes up and down once a second of real
    // time and the picture turns over at each end.
    class EndlessIndicatorAction : public Engine::IEnumerator {
    public:
        explicit EndlessIndicatorAction(Engine::Image* image) : fillImage(image) {}
        bool MoveNext() override;
        Engine::YieldInstruction Current() const override { return nullptr; }

        Engine::Handle<Engine::Image> fillImage;
    };

    // The current panel, or null.
    static WarningPanel* Instance() { return current_.Get(); }

    // A new panel: under the fade (and, with isOrderedView, one above the other ordered
    // views) or above everything with layer_above_fade. A placeholder without the template.
    static WarningPanel* Show(bool layer_above_fade = false, bool isOrderedView = true);
    static WarningPanel* Show(const std::string& message, bool layer_above_fade = false,
                              bool isOrderedView = true);
    // Keeps a literal message from choosing the bool overload.
    static WarningPanel* Show(const char* message, bool layer_above_fade = false, bool isOrderedView = true) {
        return Show(std::string(message), layer_above_fade, isOrderedView);
    }
    // The update notice above the fade, in Russian when that is the current language.
    static WarningPanel* ShowUpdateApplication();
    // The blinking no-connection picture "Nointernet"; no message.
    static WarningPanel* ShowNoConnection(bool layer_above_fade = false, bool isOrderedView = true);

    WarningPanel* SetTitle(const std::string& message);
    WarningPanel* SetMessage(const std::string& message);
    // Empty text hides the toggle; otherwise shows it in `def_value` and then attaches on_toggle.
    WarningPanel* SetToggle(const std::string& toggle_message,
                            Engine::Delegate<void(bool)> on_toggle = nullptr, bool def_value = false);
    // False on a placeholder.
    bool TryGetToggleValue(bool& value) const;
    // Shows the picture; a tap on it acts like the accept button.
    WarningPanel* SetImage(const Engine::Sprite& sprite, bool isBlinking = false);
    // Shows the accept button with `on_accept`; close_on_accept also closes the panel.
    WarningPanel* OnAccept(Engine::Action on_accept = nullptr, bool close_on_accept = true);
    WarningPanel* OnCancel(Engine::Action on_cancel = nullptr, bool cloase_on_cancel = true);
    // What a tap on the backdrop does; close_on_click also closes the panel.
    WarningPanel* OnFadeClick(Engine::Action on_fade_click, bool close_on_click = true);
    // Once per panel: the indicator's endless animation, optionally turning.
    WarningPanel* SetEndlessProgress(bool with_rotation = false);
    // Stops the endless animation and shows the fill `percent` (0..1).
    WarningPanel* SetProgress(float percent);
    WarningPanel* HideProgressIndicator();
    // The picture's opacity goes between its value and 0.25 (or 1) every second, endlessly.
    WarningPanel* SetEndlessImageBlinking();
    // Closes the panel once: it is destroyed 0.5 s of real time later.
    void HideMessage();
    // Closes the panel when `seconds` of real time have passed.
    WarningPanel* SetCloseDelay(float seconds);

    bool is_empty_prefab() const { return is_empty_prefab_; }
    bool disposed() const { return disposed_; }

    Engine::Handle<Engine::RectTransform> panel;
    Engine::Handle<Engine::Text> tigle_text;
    Engine::Handle<Engine::Text> warning_text;
    Engine::Handle<Engine::Toggle> toggle;
    Engine::Handle<Engine::Text> toggle_text;
    Engine::Handle<Engine::Image> image;
    Engine::Handle<Engine::Image> process_indicator;
    Engine::Handle<Engine::Button> accept_button;
    Engine::Handle<Engine::Button> cancel_button;
    // Receives the triggers "Show" and "Hide" (none: the panel appears and goes at once).
    Engine::Handle<Engine::Animator> animator;
    Engine::Event<void()> click_on_fade;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnVisibilityChanged(bool visible) override;
    // A tap on the backdrop.
    void OnPointerClick(Engine::PointerEventData& data) override;

private:
    void PlayTrigger(std::string_view trigger);
    // Android: the store page, the panel stays; elsewhere the panel closes.
    static void OnAcceptUpdate(WarningPanel* panel);
    void StopEndlessProgress();
    // A tap on the picture: what the accept button does.
    void OnPictureClick(Engine::PointerEventData& data);
    Engine::Action CloseAction() { return Engine::Action(this, &WarningPanel::HideMessage); }

    bool is_empty_prefab_ = false;
    bool endless_process_enabled = false;
    float close_delay = -20;
    bool disposed_ = false;

    static inline Engine::Handle<WarningPanel> current_;
};

// Shows a sprite loaded by path in the Image of its object, for templates (an image's
// picture is not a field of scene data).
class ServiceImageSprite : public Engine::Component {
    ENGINE_COMPONENT(ServiceImageSprite)

public:
    std::string sprite;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
};

}  // namespace Kormo
