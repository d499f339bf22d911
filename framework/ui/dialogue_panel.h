// Scene dialogs: a panel body with a backdrop blocker that opens and closes with a scale
// animation on unscaled time (so dialogs work while the game is paused), optionally as an
// ordered view. The pause panel follows the game pause and the back key; the settings
// panel is an older name of the plain dialog. Their layout and buttons come with the
// scene data, whose buttons bind TogglePannel or OpenSettingsPannel. Main thread only.
#pragma once

#include "engine/core/delegate.h"
#include "engine/core/events.h"
#include "engine/core/typeregistry.h"
#include "engine/input/input.h"
#include "engine/routine/routine.h"
#include "engine/ui/event_system.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/ordered_views.h"

namespace Kormo {

namespace Linker {
// An empty marker that older scene data carries on the settings panel.
struct LinkerWarning {};
}  // namespace Linker

class DialoguePanel : public Engine::Component, public IOrderedView {
    ENGINE_COMPONENT(DialoguePanel)

public:
    // Raised with the new state whenever the panel objects are switched on or off.
    Engine::Event<void(bool)> OnVisibleChanged;

    // The panel body, scaled by the animation.
    Engine::Handle<Engine::RectTransform> pannel;
    // The backdrop behind the panel; a tap on it closes the panel.
    Engine::Handle<Engine::GameObject> blocker;
    // Seconds (unscaled) of the scale animation.
    float anim_duration = 0.2f;
    // The panel joins the ordered views while shown.
    bool contains_external_links = false;
    // A covered panel closes itself.
    bool disable_on_overlap_view = true;
    // Its order among the ordered views; 0: above the current top.
    int order_of_view = 0;

    // The last requested state.
    bool pannelVisible = false;
    // Blocker taps before this unscaled time are ignored.
    float timeAllowBlocker = 0;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnVisibilityChanged(bool visible) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // For buttons of the scene data: ShowPannel(!pannelVisible, true).
    void TogglePannel() { ShowPannel(!pannelVisible, true); }
    void OpenSettingsPannel() { ShowPannel(!pannelVisible, true); }

    virtual void OnBlockerClick() { ShowPannel(false, true); }
    // Shows or hides the panel, with the scale animation when use_tween.
    virtual void ShowPannel(bool param, bool use_tween);
    // Scales the body to 1 (show) or 0 over anim_duration of unscaled time, then `complete`.
    virtual void TweenAnimation(bool show, Engine::Action complete);
    // Sets the scale, the link and the panel objects at once.
    virtual void NoTweenAction(bool show);
    // Switches the body's object and the blocker, then raises OnVisibleChanged.
    virtual void ActivatePanelObjects(bool param);

    // With contains_external_links: joins / leaves the ordered views.
    void CreateLink();
    void DestroyLink();

    PointerClickHandler* blocker_handler() const { return blocker_handler_.Get(); }
    Engine::Coroutine showRoutine() const { return showRoutine_; }

protected:
    // While set, DestroyLink leaves the panel among the ordered views, so that it is told
    // when whatever covers it goes.
    bool keepLinkWhileHidden = false;

private:
    void OnBlockerTap(Engine::PointerEventData& data);

    Engine::Handle<PointerClickHandler> blocker_handler_;
    Engine::Coroutine showRoutine_;
};

// The pause dialog: shown while the game is paused, a blocker tap resumes, the back key
// toggles the pause. Covered by another view while paused, it closes and opens again when
// uncovered, so a paused game always shows its way back.
class PausePanel : public DialoguePanel {
    ENGINE_COMPONENT(PausePanel)

public:
    // The back key toggles the pause.
    bool show_on_esc = true;
    // When false, the application going to the background pauses the game.
    bool ignore_application_pause = true;
    // The screen's sleep timeout before the panel changed it; -10: not read yet.
    int defaultSleepTimeout = -10;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnVisibilityChanged(bool visible) override;
    void OnBlockerClick() override;
    void ShowPannel(bool param, bool use_tween) override;

    void IgnoreApplicationPause(bool param) { ignore_application_pause = param; }

private:
    void OnPauseChanged(bool pause);
    void OnKey(Engine::KeyCode key);
};

// Obsolete: the plain dialog under its older name; OnSettingsShown is OnVisibleChanged.
class SettingsPanel : public DialoguePanel {
    ENGINE_COMPONENT(SettingsPanel)

public:
    Engine::Event<void(bool)>& OnSettingsShown() { return OnVisibleChanged; }

    Linker::LinkerWarning lw;
};

}  // namespace Kormo
