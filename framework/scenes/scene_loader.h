// The single scene-change service: the running transition, the pending loadables that
// the next transition finishes before it loads its scene, the scene offers asked on
// every transition, the screen-obscured and load-progress events, and the boot from the
// initial scene to the first real scene. All state is static. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/routine/routine.h"
#include "framework/core/safe_event.h"
#include "framework/core/settings.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/scene_offer.h"

namespace Kormo::SceneManagement {

// The window that shows the byte count of a download while loadables run. The loader
// shows nothing until one is installed with SceneLoaderBase::SetServiceMessage.
class IServiceMessage {
public:
    virtual ~IServiceMessage() = default;
    // Shows the window at the lower centre, its text aligned to the upper right.
    virtual void Show(const std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
    // Hides it at once.
    virtual void Hide() = 0;
};

// One scene change. The loader checks it, installs it as the running transition and
// queues its first step for the next frame; the caller may adjust it until then.
class TransitionHandler : public std::enable_shared_from_this<TransitionHandler> {
public:
    static constexpr std::uint8_t loadStateAwake = 0;
    static constexpr std::uint8_t loadStateWaitOfPrepare = 1;
    static constexpr std::uint8_t loadStatePrepare = 2;

    // A negative duration takes the settings' transition_duration for both fades.
    TransitionHandler(std::string target_scene, float duration);
    virtual ~TransitionHandler() = default;

    // The kind's name, for the log lines.
    virtual std::string_view TypeName() const = 0;
    // Called by the offer that put this transition's target aside when it completes.
    virtual void CompleteOffer(ISceneOffer& /*offer*/) {}
    // Logs the change and sets whether the loaded scene may be activated.
    virtual std::shared_ptr<TransitionHandler> AllowSceneActivation(bool allow);
    std::shared_ptr<TransitionHandler> AllowSceneActivation() { return AllowSceneActivation(true); }

    std::shared_ptr<TransitionHandler> VisibleLoading(bool visible);
    std::shared_ptr<TransitionHandler> HandleILoadable(bool handle);
    std::shared_ptr<TransitionHandler> FadeInDuration(float seconds);
    std::shared_ptr<TransitionHandler> FadeOutDuration(float seconds);
    std::shared_ptr<TransitionHandler> AllowScreenObscuredEvent(bool allow);
    std::shared_ptr<TransitionHandler> AnimationDuration(float seconds);
    // Fully transparent (the default) means the fade window's own colour.
    std::shared_ptr<TransitionHandler> FadeColor(Engine::Color color);
    bool IsSceneActivationAllowed() const { return allow_done_transition; }

    const std::string& target_scene() const { return target_scene_; }
    std::uint8_t loadState() const { return loadState_; }
    // Whether the load routine has started.
    bool loadStarted() const { return static_cast<bool>(loadAction); }

protected:
    friend class SceneLoaderBase;

    // Refuses an empty or "None" target and a reused transition; otherwise queues the
    // first step for the next frame.
    bool Accept();
    // The first step of the kind.
    virtual void PrepareTransition() = 0;
    // The routine that loads; started once by ContinueLoading.
    virtual Engine::Routine LoadAction() = 0;
    // Raises the loader's screen-obscured event when allowed.
    void ScreenObscured();
    // Asks the offers; waits for a full-screen advertisement or continues loading.
    // Returns the reply.
    OfferReply CheckOffers(const std::string& current_scene);
    // Continues loading once the full-screen advertisement has closed; at once when none
    // is visible now (it closed or failed before the wait began).
    void WaitForAdvertisement();
    // Starts LoadAction on the persistent routine host, once.
    void ContinueLoading();
    // Makes sure the input dispatcher exists, hides the loading elements, starts the fade
    // back and tells the loader that the transition is complete.
    virtual void Complete();
    // The target and the first scene could not load: shows the no-connection panel above
    // the fade and clears the transition so that a later change can run.
    void FailToLoad();
    // Fades to dark over fade_in_duration in fade_color, then runs `then`; the fade holds
    // the transition alive until then.
    void FadeToDarkThen(Engine::Action then);
    // Runs `body` with this transition as its first argument, held by the routine: the
    // loader forgets a transition when it completes while its routines may still run.
    // Pass a captureless lambda with a leading + (a coroutine must not capture).
    template <class T, class... Args>
    Engine::Routine OwnedRoutine(Engine::Routine (*body)(std::shared_ptr<T>, Args...),
                                 std::type_identity_t<Args>... args) {
        return body(std::static_pointer_cast<T>(shared_from_this()), std::move(args)...);
    }

    float fade_out_duration;
    float fade_in_duration;
    float animation_duration = 0;
    bool visible_loading_ui = true;
    bool handle_loadables = true;
    bool allow_screen_obscured_event = true;
    Engine::Color fade_color = Engine::Color::Clear();
    std::string target_scene_;
    bool allow_done_transition = true;
    Engine::Coroutine loadAction;

private:
    void FirstStep();
    void OnAdVisibilityChanged(bool visible);

    std::uint8_t loadState_ = loadStateAwake;
};

// The run of the pending loadables of one transition, as a routine for the transition.
class LoadResources : public Engine::IEnumerator {
public:
    LoadResources();
    bool MoveNext() override;
    Engine::YieldInstruction Current() const override { return current_; }

    float load_percent() const { return load_percent_; }

private:
    Engine::Routine Handle(std::shared_ptr<ILoadable> loadable);
    void ReportProgress(const ILoadable& loadable);
    void ShowBytes(const ILoadable& loadable);
    void Finish();

    float load_percent_ = 0;
    std::string loading_message;
    std::shared_ptr<IServiceMessage> service_mes;
    bool continueLoad = true;
    bool finished_ = false;
    float done_percent = 0;
    Engine::YieldInstruction current_;
};

class SceneLoaderBase {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using ProgressCallback = Engine::Delegate<void(float)>;

    static constexpr std::string_view zero_scene = "InitScene";
    static constexpr std::string_view none_scene = "None";
    static constexpr std::string_view transition_simulation = "Simulation-Scene";

    SceneLoaderBase() = default;

    // A normal transition; a negative duration means transition_duration. Returns the
    // transition current afterwards: the new one, the running one when refused, or null.
    static std::shared_ptr<TransitionHandler> SwitchToScene(const std::string& target_scene,
                                                            float fade_duration = -1);
    // The same; the mode has no effect: the target always replaces the current scene.
    static std::shared_ptr<TransitionHandler> SwitchToScene(const std::string& target_scene,
                                                            float fade_duration,
                                                            Engine::LoadSceneMode scene_load_mode);
    // Default takes the settings' transition_method; the method None means no fade.
    static std::shared_ptr<TransitionHandler> SwitchToScene(
        const std::string& target_scene, TransitionMethod transition_type, float fade_duration = -1,
        Engine::LoadSceneMode scene_load_mode = Engine::LoadSceneMode::Single);
    // A transition through an empty scene, with a fade of transition_duration.
    static std::shared_ptr<TransitionHandler> SwitchViaEmpty(const std::string& target_scene);
    // A transition without scene change; `show_ads` may show a full-screen advertisement
    // that holds the dark screen; `on_screen_obscured` runs after the fade back starts.
    static std::shared_ptr<TransitionHandler> SimulateTransition(Engine::Action on_screen_obscured,
                                                                 Engine::Action show_ads,
                                                                 float override_duration = -1);
    // A transition without scene change that asks the offers as if leaving the scene `name`;
    // an offer's scene is shown on top until the offer completes.
    static std::shared_ptr<TransitionHandler> SimulateTransition(const std::string& name,
                                                                 Engine::Action on_screen_obscured,
                                                                 float override_duration = -1);
    // Installs `transition` unless one runs or it refuses itself; returns the current one.
    static std::shared_ptr<TransitionHandler> ApplyTransition(std::shared_ptr<TransitionHandler> transition);

    // True while a transition is installed.
    static bool IsLoadingLevel() { return static_cast<bool>(transition_handler); }
    static std::string GetCurrentSceneName();
    // The running transition's target, else the current scene's name.
    static std::string GetTargetSceneName();
    // Redirects the running transition (an error without one).
    static void SetTargetScene(const std::string& scene);
    // The active scene's name equals `scene_name` ignoring case, or the active scene is
    // the first of the build and `scene_name` is "None".
    static bool IsSceneActive(std::string_view scene_name);
    static std::string first_scene() { return KormoSettings::settings().first_scene_name; }
    static float transition_duration() { return KormoSettings::settings().transition_duration; }
    static std::shared_ptr<TransitionHandler> CurrentTransition() { return transition_handler; }
    // The target an offer put aside while its own scene shows; empty otherwise.
    static const std::string& suspended_scene() { return suspended_scene_; }

    // Appends a loadable that is not null and not done.
    static void AddLoadable(std::shared_ptr<ILoadable> loadable);
    // For a loadable that is not null and not done: RemoveLoadable(its identifier).
    static void RemoveLoadable(const std::shared_ptr<ILoadable>& loadable);
    // Disposes and removes every pending loadable with the identifier (empty: nothing).
    static void RemoveLoadable(const std::string& identifier);
    // True when a pending loadable is not done; otherwise the list is emptied.
    static bool IsResourcesAreWaiting();
    // A new run of the pending loadables; null (logged) when none is waiting.
    static std::unique_ptr<LoadResources> LoadResourcesAction();
    static const std::list<std::shared_ptr<ILoadable>>& PendingLoadables() { return loaddable_list; }

    // Adds a non-empty offer once and keeps the list sorted by ascending priority.
    static void AddOffer(std::shared_ptr<ISceneOffer> offer);
    static void RemoveOffer(ISceneOffer* offer);
    // Asks the offers, highest priority first; see OfferReply.
    static OfferReply CheckAllOffers(std::string current_scene, std::string target_scene);
    // The offers, creating them from the catalogue on first use.
    static const std::vector<std::shared_ptr<ISceneOffer>>& Offers();

    static SafeEvent<Engine::Action>& OnScreenObscured() { return screenObscured; }
    // Subscribers are called in order; a failing one is logged and the others still run.
    static void AddLoadProgressListener(ProgressCallback callback);
    static void RemoveLoadProgressListener(const ProgressCallback& callback);

    // The window for byte counts (null: none is shown).
    static void SetServiceMessage(std::shared_ptr<IServiceMessage> window) {
        service_message_ = std::move(window);
    }
    static std::shared_ptr<IServiceMessage> ServiceMessage() { return service_message_; }
    // Whether the current language is Russian, for the download message (default: no).
    static void SetRussianLanguageQuery(std::function<bool()> query) { russian_query_ = std::move(query); }
    static bool IsRussianLanguage() { return russian_query_ && russian_query_(); }
    // The window that tells of a missing connection when the first scene cannot be loaded
    // (the framework's warning panel, set at start-up; unset: none is shown).
    static void SetNoConnectionWindow(std::function<void()> show) { no_connection_ = std::move(show); }
    static void ShowNoConnection() {
        if (no_connection_) no_connection_();
    }

    // The start-up hook after the first scene: from "InitScene", at the end of the frame,
    // switch to the settings' first_scene_name.
    static void StaticAwake();

    // Used by the transitions.
    static void CallScreenObscured();
    static void ReportProgress(float value);
    static void CompleteTransition(const TransitionHandler& transition);

private:
    static void CreateOffers();

    static inline std::list<std::shared_ptr<ILoadable>> loaddable_list;
    static inline std::unique_ptr<std::vector<std::shared_ptr<ISceneOffer>>> offers_list;
    static inline SafeEvent<Engine::Action> screenObscured;
    static inline std::vector<ProgressCallback> OnLoadProgressChange;
    static inline std::string suspended_scene_;
    static inline std::shared_ptr<TransitionHandler> transition_handler;
    static inline std::shared_ptr<IServiceMessage> service_message_;
    static inline std::function<bool()> russian_query_;
    static inline std::function<void()> no_connection_;
};

}  // namespace Kormo::SceneManagement
