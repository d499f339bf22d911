// The transition kinds behind transitions.h.
#include "framework/scenes/transitions.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/time.h"
#include "framework/ads/ads_interop.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/scenes/key_listener.h"
#include "framework/scenes/scene_log.h"
#include "framework/scenes/service_fade.h"
#include "framework/utility/utils.h"

namespace Kormo::SceneManagement {

using detail::Log;
using detail::LogCaught;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Calls the screen-changed action of a simulation; a failure is logged as "On Screen Changed".
void CallScreenChanged(const Engine::Action& action) {
    // Logged before the check, so the message appears for an empty action too.
    Log("Simulation call Screen Changed event");
    if (!action) return;
    try {
        action();
    } catch (...) {
        LogCaught("On Screen Changed");
    }
}

// Starts the load of `target` replacing the current scene; when it cannot start and the
// target is not the first scene, the first scene instead (and `target` becomes it).
std::shared_ptr<Engine::AsyncOperation> StartTargetLoad(std::string& target) {
    // Returns null when neither load can start, or when the target is the first scene itself. The
    // name is changed through the reference, so the caller later waits for the scene that is
    // really loading: "Nowhere" becomes "MainMenu" in the tests.
    Log("Load target scene: " + target);
    std::shared_ptr<Engine::AsyncOperation> operation = Engine::SceneManager::LoadSceneAsync(target);
    const std::string first = SceneLoaderBase::first_scene();
    if (!operation && target != first) {
        target = first;
        operation = Engine::SceneManager::LoadSceneAsync(target);
    }
    return operation;
}

// What is left of `animation_duration` since `start` (unscaled), when positive.
float RemainingAnimation(float animation_duration, float start) {
    if (animation_duration <= 0) return 0;
    // With a duration of 0.25 and 0.1 s gone, 0.15 is left; after 0.25 s or more the result is 0.
    return std::max(0.f, animation_duration - (Engine::Time::unscaledTime() - start));
}

}  // namespace

// ---- TargetLoadTransition

std::shared_ptr<TransitionHandler> TargetLoadTransition::AllowSceneActivation(bool allow) {
    // There may be no operation yet. LoadTarget copies the flag into each operation it starts, so
    // a call made earlier still counts.
    if (operation) operation->allowSceneActivation = allow;
    return TransitionHandler::AllowSceneActivation(allow);
}

// Runs the loadables, then the scene load, then waits for the scene to be active and completes.
// The body is a lambda without captures that gets the transition as a shared pointer parameter:
// parameters live in the coroutine's own frame, so the transition stays alive for as long as the
// routine does.
Engine::Routine TargetLoadTransition::LoadTarget(ProgressMapping to_progress, ActiveCheck is_active) {
    return OwnedRoutine(
        +[](std::shared_ptr<TargetLoadTransition> t, ProgressMapping to_progress,
            ActiveCheck is_active) -> Engine::Routine {
            // Taken before the loadables run, so the time they need counts towards the animation
            // and is not waited for twice.
            const float start = Engine::Time::unscaledTime();
            if (t->handle_loadables) {
                std::unique_ptr<Engine::IEnumerator> resources = SceneLoaderBase::LoadResourcesAction();
                if (resources)
                    co_yield std::move(resources);
                else
                    co_yield nullptr;
            }
            // Keeps the animation wait to a single time, even when the loop goes round again for
            // the first scene.
            bool waited = false;
            // Runs at most twice: a failed content load switches to the first scene, and a failure
            // of that one ends the routine.
            for (;;) {
                t->operation = StartTargetLoad(t->target_scene_);
                if (!t->operation) {
                    t->FailToLoad();
                    co_return;
                }
                // Set on every new operation, since a second pass replaces the one that
                // AllowSceneActivation may have changed.
                t->operation->allowSceneActivation = t->allow_done_transition;
                if (const float remaining = RemainingAnimation(t->animation_duration, start);
                    remaining > 0 && !std::exchange(waited, true))
                    co_yield Engine::WaitForSecondsRealtime(remaining);
                while (!t->operation->isDone()) {
                    // The mappings may go past 1, for example 0.98 + 0.05, so the cap belongs
                    // here.
                    SceneLoaderBase::ReportProgress(std::min(to_progress(t->operation->progress()), 1.f));
                    co_yield nullptr;
                }
                if (!t->operation->failed()) break;
                // A scene whose content could not be read is an empty screen: the first
                // scene instead, and when that is the one that failed, the panel.
                const std::string first = SceneLoaderBase::first_scene();
                if (t->target_scene_ == first) {
                    t->FailToLoad();
                    co_return;
                }
                t->target_scene_ = first;
            }
            // The last mapped value can lie below 1, as the loop stops reporting once the
            // operation is done. Listeners get the full value before the wait for activation.
            SceneLoaderBase::ReportProgress(1.f);
            while (!t->allow_done_transition || !is_active(t->target_scene_)) co_yield nullptr;
            t->Complete();
        },
        to_progress, is_active);
}

// ---- TransitionHandlerMain

void TransitionHandlerMain::PrepareTransition() {
    Log("Prepare default transition");
    // The obscured event comes before the offers, so its listeners act on a dark screen first. The
    // offers are asked before the load, so one of them can still change the target.
    FadeToDarkThen([this] {
        ScreenObscured();
        CheckOffers(SceneLoaderBase::GetCurrentSceneName());
    });
}

Engine::Routine TransitionHandlerMain::LoadAction() {
    return OwnedRoutine(+[](std::shared_ptr<TransitionHandlerMain> t) -> Engine::Routine {
        if (t->visible_loading_ui) ServiceFade::ShowLoadingUI();
        // Gives indicators a first value before the loadables start. Later a load progress of 0.5
        // is reported as 0.55, and from 0.95 upwards LoadTarget's cap makes it 1.
        SceneLoaderBase::ReportProgress(0.01f);
        // Active by name alone: unlike IsSceneActive, "None" never matches the first scene.
        co_yield t->LoadTarget([](float load) { return load + 0.05f; },
                               [](std::string_view target) {
                                   return Utils::EqualsIgnoreCase(
                                       Engine::SceneManager::GetActiveScene().name(), target);
                               });
    });
}

// ---- TransitionViaEmpty

TransitionViaEmpty::TransitionViaEmpty(std::string target_scene)
    : TargetLoadTransition(std::move(target_scene), SceneLoaderBase::transition_duration()) {}

// The old scene is unloaded before the target is loaded, so the two are not held at the same time.
// This needs a routine of its own between the fade and the offers.
void TransitionViaEmpty::PrepareTransition() {
    Log("Prepare transition via empty");
    FadeToDarkThen([this] {
        ScreenObscured();
        if (visible_loading_ui) ServiceFade::ShowLoadingUI();
        SceneLoaderBase::ReportProgress(0.01f);
        // Saved now, because the empty scene becomes the active one in the routine and the old
        // name could not be asked for afterwards.
        current_scene = SceneLoaderBase::GetCurrentSceneName();
        CoroutineHandler::Start(EmptySceneRoutine());
    });
}

Engine::Routine TransitionViaEmpty::EmptySceneRoutine() {
    return OwnedRoutine(+[](std::shared_ptr<TransitionViaEmpty> t) -> Engine::Routine {
        Log("Load empty scene");
        const Engine::Scene old = Engine::SceneManager::GetSceneByName(t->current_scene);
        // The empty scene is created and made active first, so the old scene is no longer the
        // active one when its unload starts.
        Engine::SceneManager::SetActiveScene(Engine::SceneManager::CreateScene(SceneLoaderBase::none_scene));
        // A null result means there is nothing to wait for, and the offers are asked at once.
        if (std::shared_ptr<Engine::AsyncOperation> unload = Engine::SceneManager::UnloadSceneAsync(old)) {
            while (!unload->isDone()) {
                // Uses the lower half of the range: an unload that is 0.8 done reports 0.4.
                SceneLoaderBase::ReportProgress(unload->progress() * 0.5f);
                co_yield nullptr;
            }
        }
        // The advertisement must be seen, so the screen is cleared for it; an offer whose
        // advertisement had already closed let the load start, and that stays covered.
        if (t->CheckOffers(t->current_scene) == OfferReply::ShowWithAds &&
            ADS::Core::AdsInterop::isFullscreenAdVisible() && !t->loadStarted())
            ServiceFade::SetAlpha(0);
    });
}

Engine::Routine TransitionViaEmpty::LoadAction() {
    // The mapping reaches 1 at a load progress of 0.8, since 0.6 + 0.8 * 0.5 is 1; beyond that the
    // cap in LoadTarget holds it there.
    return OwnedRoutine(+[](std::shared_ptr<TransitionViaEmpty> t) -> Engine::Routine {
        // EmptySceneRoutine may have cleared the screen for an advertisement, so it is covered
        // again before the load starts.
        ServiceFade::SetAlpha(1);
        // The unload reported up to a half; the load reports from 0.6.
        co_yield t->LoadTarget([](float load) { return 0.6f + load * 0.5f; },
                               &SceneLoaderBase::IsSceneActive);
    });
}

// ---- InPlaceTransition

InPlaceTransition::InPlaceTransition(std::string target_scene, float override_duration,
                                     Engine::Action on_screen_obscured)
    : TransitionHandler(std::move(target_scene), override_duration),
      screen_changed(std::move(on_screen_obscured)) {
    fade_color = Engine::Color::Black();
    // RunLoadablesAndWait and the offer branch read this flag, so they show no loading UI unless
    // it is switched on after construction.
    visible_loading_ui = false;
}

// Uses the members directly and does not keep the transition alive itself. It must be yielded from
// a routine that does, as both LoadAction methods here do.
Engine::Routine InPlaceTransition::RunLoadablesAndWait(float start) {
    // Without waiting resources this part yields nothing, and the loading UI is not shown for an
    // instant.
    if (handle_loadables && SceneLoaderBase::IsResourcesAreWaiting()) {
        if (visible_loading_ui) ServiceFade::ShowLoadingUI();
        if (std::unique_ptr<Engine::IEnumerator> resources = SceneLoaderBase::LoadResourcesAction())
            co_yield std::move(resources);
    }
    // The start time comes from the caller, so work done before this call, such as an unload,
    // shortens the wait.
    if (const float remaining = RemainingAnimation(animation_duration, start); remaining > 0)
        co_yield Engine::WaitForSecondsRealtime(remaining);
    while (!allow_done_transition) co_yield nullptr;
}

// ---- SimulationTransitionHandler

SimulationTransitionHandler::SimulationTransitionHandler(Engine::Action on_screen_obscured,
                                                         Engine::Action show_ads_action,
                                                         float override_duration)
    : InPlaceTransition(std::string(SceneLoaderBase::transition_simulation), override_duration,
                        std::move(on_screen_obscured)),
      show_ads(std::move(show_ads_action)) {}

void SimulationTransitionHandler::PrepareTransition() {
    Log("Prepare simulation transition without change scene");
    FadeToDarkThen([this] {
        ScreenObscured();
        // With nothing to show, or with an advertisement already on screen, no new one is started
        // and loading goes on directly.
        if (!show_ads || ADS::Core::AdsInterop::isFullscreenAdVisible()) {
            ContinueLoading();
            return;
        }
        // Checked after the call: an advertisement that closed or failed within it
        // must not hold the dark screen.
        try {
            show_ads();
        } catch (const std::exception& e) {
            // The failure is logged and the wait below is still reached. With no advertisement
            // visible it lets the transition go on.
            KormoDebugExtensions::Exception(KormoDebug::SceneLoader, "Show ads", e);
        }
        WaitForAdvertisement();
    });
}

Engine::Routine SimulationTransitionHandler::LoadAction() {
    return OwnedRoutine(+[](std::shared_ptr<SimulationTransitionHandler> t) -> Engine::Routine {
        co_yield t->RunLoadablesAndWait(Engine::Time::unscaledTime());
        // Completes before the action, so an action that fails or takes long cannot leave the
        // transition open.
        t->Complete();
        CallScreenChanged(t->screen_changed);
    });
}

// ---- SimulationTransitionOffersHandler

SimulationTransitionOffersHandler::SimulationTransitionOffersHandler(std::string name,
                                                                     Engine::Action on_screen_obscured,
                                                                     float override_duration)
    : InPlaceTransition(name, override_duration, std::move(on_screen_obscured)),
      transition_name(std::move(name)) {}

// Asks the offers without changing the main scene. The reply picks one of three ways: go on at
// once, wait for an advertisement, or load the offer's scene on top and wait for CompleteOffer.
void SimulationTransitionOffersHandler::PrepareTransition() {
    Log("Prepare simulation transition without change scene");
    FadeToDarkThen([this] {
        ScreenObscured();
        const OfferReply reply = SceneLoaderBase::CheckAllOffers(
            transition_name, std::string(SceneLoaderBase::transition_simulation));
        if (reply == OfferReply::Skipped) {
            ContinueLoading();
            return;
        }
        if (reply == OfferReply::ShowWithAds) {
            WaitForAdvertisement();
            return;
        }
        // Reached when an offer was shown without an advertisement; target_scene_ is then the
        // scene the offer redirected to.
        if (visible_loading_ui) ServiceFade::ShowLoadingUI();
        Log("Load Offer scene: " + target_scene_);
        std::shared_ptr<Engine::AsyncOperation> load =
            Engine::SceneManager::LoadSceneAsync(target_scene_, Engine::LoadSceneMode::Additive);
        // An offer scene that cannot be loaded would never report its end, so the transition
        // continues without it.
        if (!load) {
            ContinueLoading();
            return;
        }
        loadAction = CoroutineHandler::Start(OfferSceneRoutine(std::move(load)));
    });
}

Engine::Routine SimulationTransitionOffersHandler::OfferSceneRoutine(
    std::shared_ptr<Engine::AsyncOperation> load) {
    return OwnedRoutine(
        +[](std::shared_ptr<SimulationTransitionOffersHandler> t,
            std::shared_ptr<Engine::AsyncOperation> operation) -> Engine::Routine {
            // Waits the full animation duration first, even when the load is already done.
            if (t->animation_duration > 0) co_yield Engine::WaitForSecondsRealtime(t->animation_duration);
            while (!operation->isDone()) co_yield nullptr;
            const Engine::Scene offer_scene = Engine::SceneManager::GetSceneByName(t->target_scene_);
            Engine::SceneManager::SetActiveScene(offer_scene);
            ServiceFade::HideLoadingUI();
            // Clears the handle stored by PrepareTransition, so that it no longer refers to this
            // routine when CompleteOffer later continues to the load.
            t->loadAction = {};
            // Shows the offer's scene without completing, so the transition stays open and blocks
            // others until CompleteOffer is called.
            ServiceFade::FadeScreen(0, t->fade_out_duration, {}, t->fade_color);
            // The offer needs working input, and a scene loaded on top may not bring an event
            // system along.
            CanvasConstructor::CreateEventSystemIfNotExist();
        },
        std::move(load));
}

void SimulationTransitionOffersHandler::CompleteOffer(ISceneOffer& /*offer*/) {
    Log("Complete offer");
    // Darkens the screen again first, so that the unload of the offer's scene in LoadAction is not
    // seen.
    FadeToDarkThen([this] { ContinueLoading(); });
}

Engine::Routine SimulationTransitionOffersHandler::LoadAction() {
    return OwnedRoutine(+[](std::shared_ptr<SimulationTransitionOffersHandler> t) -> Engine::Routine {
        // Taken before the unload, whose time therefore counts towards the animation.
        const float start = Engine::Time::unscaledTime();
        // The names differ only when an offer redirected the transition. If every offer was
        // skipped there is no extra scene to unload.
        if (t->target_scene_ != t->transition_name) {
            const Engine::Scene shown = Engine::SceneManager::GetSceneByName(t->target_scene_);
            if (std::shared_ptr<Engine::AsyncOperation> unload =
                    Engine::SceneManager::UnloadSceneAsync(shown))
                while (!unload->isDone()) co_yield nullptr;
            // Puts the transition's own name back, so the unloaded offer scene is not left as the
            // target when it completes.
            t->target_scene_ = t->transition_name;
        }
        co_yield t->RunLoadablesAndWait(start);
        // Logs the screen the user returns to, not the offer's scene.
        AnalyticsManager::Log(AnalyticsEvents::LogScreen, t->transition_name);
        t->Complete();
        CallScreenChanged(t->screen_changed);
    });
}

// ---- SwitchBackToScene

void SwitchBackToScene::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneName", sceneName);
    v.Field("target_scene", target_scene);
}

void SwitchBackToScene::OnEnable() {
    KeyListener::OnKeyPressed() += KeyListener::KeyCallback(this, &SwitchBackToScene::OnKey);
}

void SwitchBackToScene::OnDisable() {
    // Built from the same object and method as in OnEnable, so that the removal finds the callback
    // added there. Left in place, it would let a disabled component react to the key.
    KeyListener::OnKeyPressed() -= KeyListener::KeyCallback(this, &SwitchBackToScene::OnKey);
}

void SwitchBackToScene::OnKey(Engine::KeyCode key) {
    // The back key arrives as Escape.
    if (key == Engine::KeyCode::Escape) Action();
}

void SwitchBackToScene::Action() {
    // sceneName wins when both fields are filled; target_scene is used when it is empty.
    SceneLoaderBase::SwitchToScene(sceneName.empty() ? target_scene : sceneName, -1);
}

}  // namespace Kormo::SceneManagement
