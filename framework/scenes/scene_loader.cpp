// The scene loader's state and operations, the transition base and the run of the
// pending loadables.
#include "framework/scenes/scene_loader.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/awake_static.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/scene_log.h"
#include "framework/scenes/service_fade.h"
#include "framework/scenes/transitions.h"
#include "framework/utility/utils.h"

namespace Kormo::SceneManagement {

using detail::Error;
using detail::Log;
using detail::LogCaught;

namespace {

// typeid on the reference gives the offer's dynamic type, so the log names the concrete offer
// rather than the interface.
std::string Describe(ISceneOffer& offer) {
    return Utils::TypeName(typeid(offer)) + ":" + offer.OfferScene();
}

// The sort is stable: offers of equal priority stay in the order they were added. CheckAllOffers
// walks the list from the back, so among equals the one added last is asked first.
void SortByPriority(std::vector<std::shared_ptr<ISceneOffer>>& offers) {
    std::ranges::stable_sort(offers, {}, [](const std::shared_ptr<ISceneOffer>& o) { return o->priority(); });
}

// The scene name is read from the settings only after the wait, so a value set during the first
// frame still counts. The -1 selects the settings' fade duration.
Engine::Routine Boot() {
    co_yield Engine::WaitForEndOfFrame{};
    SceneLoaderBase::SwitchToScene(KormoSettings::settings().first_scene_name, -1);
}

}  // namespace

// ---- TransitionHandler

TransitionHandler::TransitionHandler(std::string target_scene, float duration)
    : target_scene_(std::move(target_scene)) {
    // Zero is a valid duration and stays zero; the overload that takes a TransitionMethod relies
    // on this to switch without a fade.
    if (duration < 0) duration = SceneLoaderBase::transition_duration();
    fade_in_duration = duration;
    fade_out_duration = duration;
}

// Like the other setters, it returns the transition itself so that calls can be chained.
// shared_from_this requires that a shared_ptr already owns the object, which the make_shared calls
// in SceneLoaderBase provide.
std::shared_ptr<TransitionHandler> TransitionHandler::AllowSceneActivation(bool allow) {
    Log(std::string("Allow scene activation state changed to ") + (allow ? "True" : "False"));
    allow_done_transition = allow;
    return shared_from_this();
}

std::shared_ptr<TransitionHandler> TransitionHandler::VisibleLoading(bool visible) {
    visible_loading_ui = visible;
    return shared_from_this();
}

std::shared_ptr<TransitionHandler> TransitionHandler::HandleILoadable(bool handle) {
    handle_loadables = handle;
    return shared_from_this();
}

std::shared_ptr<TransitionHandler> TransitionHandler::FadeInDuration(float seconds) {
    fade_in_duration = seconds < 0 ? SceneLoaderBase::transition_duration() : seconds;
    return shared_from_this();
}

std::shared_ptr<TransitionHandler> TransitionHandler::FadeOutDuration(float seconds) {
    fade_out_duration = seconds < 0 ? SceneLoaderBase::transition_duration() : seconds;
    return shared_from_this();
}

std::shared_ptr<TransitionHandler> TransitionHandler::AllowScreenObscuredEvent(bool allow) {
    allow_screen_obscured_event = allow;
    return shared_from_this();
}

// Stored as given; unlike in the two fade setters, a negative value is not replaced by the
// settings' duration.
std::shared_ptr<TransitionHandler> TransitionHandler::AnimationDuration(float seconds) {
    animation_duration = seconds;
    return shared_from_this();
}

std::shared_ptr<TransitionHandler> TransitionHandler::FadeColor(Engine::Color color) {
    fade_color = color;
    return shared_from_this();
}

// Runs before the loader installs the transition. It only queues work, so a refusal leaves nothing
// to undo.
bool TransitionHandler::Accept() {
    if (target_scene_.empty() || target_scene_ == SceneLoaderBase::none_scene) {
        Error("Switch to Null scene is impossible!");
        return false;
    }
    if (loadStarted()) {
        Error("The current transition is considered completed and cannot be reused.");
        return false;
    }
    loadState_ = loadStateWaitOfPrepare;
    // The queued action owns a reference, so the transition lives until its first step even if the
    // loader drops it in the meantime.
    NextFrameCall::Add(Engine::Action([self = shared_from_this()] { self->FirstStep(); }));
    return true;
}

void TransitionHandler::FirstStep() {
    // Only the state set by Accept passes. Moving to loadStatePrepare before PrepareTransition
    // runs makes a second queued or nested call end here.
    if (loadState_ != loadStateWaitOfPrepare) {
        Log("The call init the scene transition, was ignored since init already started.");
        return;
    }
    loadState_ = loadStatePrepare;
    try {
        PrepareTransition();
    } catch (...) {
        LogCaught("PrepareTransition");
    }
}

void TransitionHandler::ScreenObscured() {
    if (allow_screen_obscured_event) SceneLoaderBase::CallScreenObscured();
}

// Only an offer shown with ads delays the load. After ShownNoAds the load goes on at once, with
// whatever target the transition holds by then, since an offer can change it through
// SetTargetScene.
OfferReply TransitionHandler::CheckOffers(const std::string& current_scene) {
    const OfferReply reply = SceneLoaderBase::CheckAllOffers(current_scene, target_scene_);
    if (reply == OfferReply::ShowWithAds)
        WaitForAdvertisement();
    else
        ContinueLoading();
    return reply;
}

void TransitionHandler::WaitForAdvertisement() {
    // Subscribing first and checking after means a close in between cannot be missed.
    ADS::Core::AdsInterop::OnFullscreenAdVisibilityChanged() +=
        ADS::Core::AdsInterop::FlagChange(this, &TransitionHandler::OnAdVisibilityChanged);
    // Takes the same path as a real close event, so the subscription is removed here too. If the
    // event already came in between, the second call ends at the loadStarted check in
    // ContinueLoading.
    if (!ADS::Core::AdsInterop::isFullscreenAdVisible()) OnAdVisibilityChanged(false);
}

void TransitionHandler::OnAdVisibilityChanged(bool visible) {
    if (visible) return;
    // Unsubscribes before continuing, so that advertisements closing later do not call this
    // transition again. The delegate must be built from the same object and method as in
    // WaitForAdvertisement to match.
    ADS::Core::AdsInterop::OnFullscreenAdVisibilityChanged() -=
        ADS::Core::AdsInterop::FlagChange(this, &TransitionHandler::OnAdVisibilityChanged);
    Log("Continue transition after all offers done");
    ContinueLoading();
}

void TransitionHandler::ContinueLoading() {
    // loadAction doubles as the "already started" mark. Accept tests it as well, which is why a
    // transition that has loaded once cannot be applied again.
    if (loadStarted()) {
        Log("The call to continue loading the scene, after processing the Scene Offers, was ignored since "
            "the "
            "load already started.");
        return;
    }
    Log("Start coroutine of Load scene resources");
    // A load that completes within its first step lets the loader forget this transition
    // before Start returns.
    const std::shared_ptr<TransitionHandler> keep = shared_from_this();
    loadAction = CoroutineHandler::Start(LoadAction());
}

// The loader is told last: CompleteTransition may release the last reference to this transition,
// so no member may be touched after it. The fade back gets no callback, so nothing here waits for
// it to end, and a new transition can be applied while it runs.
void TransitionHandler::Complete() {
    CanvasConstructor::CreateEventSystemIfNotExist();
    if (visible_loading_ui) ServiceFade::HideLoadingUI();
    ServiceFade::FadeScreen(0, fade_out_duration, {}, fade_color);
    SceneLoaderBase::CompleteTransition(*this);
}

// The callback captures the transition as well as the action, which makes it safe for the action
// to use a bare pointer to the transition. An empty action is allowed and just fades.
void TransitionHandler::FadeToDarkThen(Engine::Action then) {
    ServiceFade::FadeScreen(
        1, fade_in_duration,
        [self = shared_from_this(), then = std::move(then)] {
            if (then) then();
        },
        fade_color);
}

// Does not go through Complete, so no fade back is started. Completing the transition still
// matters: while one is installed, ApplyTransition turns every other away.
void TransitionHandler::FailToLoad() {
    Error("First scene " + target_scene_ + " are not found.");
    SceneLoaderBase::ShowNoConnection();
    SceneLoaderBase::CompleteTransition(*this);
}

// ---- LoadResources

LoadResources::LoadResources() {
    // Chosen once per run, so a language change during the download does not alter the text. The
    // leading space separates the message from the byte count that ShowBytes puts in front of it.
    loading_message = SceneLoaderBase::IsRussianLanguage() ? " Пожалуйста, подождите, скачивается обновление."
                                                           : " Please wait, the update is downloading.";
    Log("Load resources for scene count: " + std::to_string(SceneLoaderBase::PendingLoadables().size()));
}

bool LoadResources::MoveNext() {
    if (finished_) return false;
    // Every call scans again from the front and hands out one routine for the first loadable that
    // is not done. Finished ones stay in the list until Finish, which keeps the count steady for
    // the percentages. A loadable that is still not done after its routine ended is picked again
    // by the next scan.
    if (continueLoad) {
        const auto& pending = SceneLoaderBase::PendingLoadables();
        const float count = static_cast<float>(pending.size());
        int index = 0;
        for (const auto& loadable : pending) {
            if (!loadable->isDone()) {
                // The share already finished: with four pending and the first two done, index is 2
                // and done_percent is 0.5. An empty list never enters the loop, so the division by
                // zero cannot happen.
                done_percent = static_cast<float>(index) / count;
                current_ = Handle(loadable);
                return true;
            }
            ++index;
        }
        // Nothing is left to load. One more empty step is handed out, and the next call goes on to
        // Finish.
        continueLoad = false;
        current_ = nullptr;
        return true;
    }
    Finish();
    return false;
}

// The loadable is taken by value so that the coroutine frame owns a reference; RemoveLoadable may
// erase it from the pending list while it is still being run.
Engine::Routine LoadResources::Handle(std::shared_ptr<ILoadable> loadable) {
    Log("Load resources for scene: " + loadable->identifier());
    std::unique_ptr<Engine::IEnumerator> work = loadable->GetEnumerator();
    // A loadable without work of its own is waited for: one frame passes, then MoveNext checks
    // isDone again. Without the yield that check would repeat with no pause.
    if (!work) {
        co_yield Engine::WaitForEndOfFrame{};
        co_return;
    }
    // Nested routines are run here on an explicit stack instead of being passed to the host. That
    // way progress is reported after each of their steps, and their exceptions are caught in this
    // loop.
    std::vector<std::shared_ptr<Engine::IEnumerator>> stack;
    stack.reserve(5);
    stack.push_back(std::move(work));
    while (!stack.empty()) {
        // A copy, not a reference: the push_back below may reallocate the vector, and pop_back may
        // release the enumerator.
        std::shared_ptr<Engine::IEnumerator> top = stack.back();
        bool advanced = false;
        try {
            advanced = top->MoveNext();
        } catch (...) {
            // After an exception, advanced stays false, so the failing enumerator is dropped as if
            // it had ended and the one that started it resumes.
            LogCaught("Loadable");
        }
        if (!advanced) {
            stack.pop_back();
            continue;
        }
        ReportProgress(*loadable);
        Engine::YieldInstruction step = top->Current();
        // The child goes on top and runs to its end before its parent advances again. Any other
        // instruction is yielded to the host, which decides when to resume.
        if (step.kind() == Engine::YieldInstruction::Kind::Nested && step.nested()) {
            stack.push_back(step.nested());
            continue;
        }
        co_yield step;
        ShowBytes(*loadable);
    }
    // Guarantees at least one yield even when the work ended without any, so that a loadable which
    // never becomes done cannot be restarted over and over within a frame.
    co_yield Engine::WaitForEndOfFrame{};
}

void LoadResources::ReportProgress(const ILoadable& loadable) {
    const auto count = SceneLoaderBase::PendingLoadables().size();
    // The list can become empty during a run, since RemoveLoadable also takes out a loadable that
    // is being handled.
    if (count == 0) return;
    // Each loadable fills an equal share: with four pending, two done and the third at 0.5, the
    // target is 0.5 + 0.5 / 4 = 0.625.
    const float target = done_percent + loadable.progress() / static_cast<float>(count);
    // The reported value moves towards the target by at most the last frame's duration per call,
    // so jumps are smoothed. From 0.60 with a frame of 0.02 it goes to 0.62, then stops exactly at
    // 0.625. It can also move down, for instance when new loadables shrink the shares.
    const float step = Engine::Time::lastFrameDuration();
    if (target > load_percent_)
        load_percent_ = std::min(target, load_percent_ + step);
    else
        load_percent_ = std::max(target, load_percent_ - step);
    SceneLoaderBase::ReportProgress(load_percent_);
}

// The window is fetched and shown on the first non-empty byte text and then only updated. It is
// kept for as long as it shows, so installing another one meanwhile does not strand it. With none
// installed the text is dropped.
void LoadResources::ShowBytes(const ILoadable& loadable) {
    const std::string bytes = loadable.GetProgressBytesString();
    if (!bytes.empty()) {
        if (!service_mes) {
            service_mes = SceneLoaderBase::ServiceMessage();
            if (service_mes) service_mes->Show(loading_message);
        }
        if (service_mes) service_mes->SetText(bytes + loading_message);
    } else if (service_mes) {
        // Clearing the member together with hiding lets a later byte text open the window again.
        std::exchange(service_mes, nullptr)->Hide();
    }
}

// The loader's query is called here for its side effect of dropping finished loadables; its answer
// is not used.
void LoadResources::Finish() {
    if (service_mes) std::exchange(service_mes, nullptr)->Hide();
    // Only the finished ones: a loadable registered after the last scan waits for the next run.
    SceneLoaderBase::IsResourcesAreWaiting();
    Log("Load resources for scene done!");
}

// ---- SceneLoaderBase

Engine::ModuleDef SceneLoaderBase::Module() {
    // The offer list goes back to null rather than empty, because null is what makes Offers build
    // it again from the catalogue. Dropping the transition releases only the loader's reference;
    // routines that hold their own keep it alive.
    return {.name = "scenes.scene_loader", .reset = [] {
                loaddable_list.clear();
                offers_list.reset();
                screenObscured.Clear();
                OnLoadProgressChange.clear();
                suspended_scene_.clear();
                transition_handler.reset();
                service_message_.reset();
                russian_query_ = {};
                no_connection_ = {};
            }};
}

// The transition is built before the loader knows whether it can run; if another is running,
// ApplyTransition discards the new one.
std::shared_ptr<TransitionHandler> SceneLoaderBase::SwitchToScene(const std::string& target_scene,
                                                                  float fade_duration) {
    return ApplyTransition(std::make_shared<TransitionHandlerMain>(target_scene, fade_duration));
}

std::shared_ptr<TransitionHandler> SceneLoaderBase::SwitchViaEmpty(const std::string& target_scene) {
    return ApplyTransition(std::make_shared<TransitionViaEmpty>(target_scene));
}

std::shared_ptr<TransitionHandler> SceneLoaderBase::SimulateTransition(Engine::Action on_screen_obscured,
                                                                       Engine::Action show_ads,
                                                                       float override_duration) {
    return ApplyTransition(std::make_shared<SimulationTransitionHandler>(
        std::move(on_screen_obscured), std::move(show_ads), override_duration));
}

std::shared_ptr<TransitionHandler> SceneLoaderBase::SimulateTransition(const std::string& name,
                                                                       Engine::Action on_screen_obscured,
                                                                       float override_duration) {
    return ApplyTransition(std::make_shared<SimulationTransitionOffersHandler>(
        name, std::move(on_screen_obscured), override_duration));
}

std::shared_ptr<TransitionHandler> SceneLoaderBase::SwitchToScene(const std::string& target_scene,
                                                                  float fade_duration,
                                                                  Engine::LoadSceneMode) {
    return SwitchToScene(target_scene, fade_duration);
}

std::shared_ptr<TransitionHandler> SceneLoaderBase::SwitchToScene(const std::string& target_scene,
                                                                  TransitionMethod transition_type,
                                                                  float fade_duration,
                                                                  Engine::LoadSceneMode) {
    // The method None forces a fade of 0 whatever duration was passed; the other methods pass it
    // through, with a negative one still meaning the settings' value.
    const TransitionMethod method = transition_type == TransitionMethod::Default
                                        ? KormoSettings::settings().transition_method
                                        : transition_type;
    return SwitchToScene(target_scene, method == TransitionMethod::None ? 0.f : fade_duration);
}

std::shared_ptr<TransitionHandler> SceneLoaderBase::ApplyTransition(
    std::shared_ptr<TransitionHandler> transition) {
    // The caller gets the running transition back, not its own, so any setters chained to the call
    // change the running one.
    if (transition_handler) {
        Error("There is still a transition to the scene, so the next transition is impossible!");
        return transition_handler;
    }
    // Installed only after Accept agrees. If it refuses, the loader stays free and the result is
    // null.
    if (transition && transition->Accept()) transition_handler = std::move(transition);
    return transition_handler;
}

std::string SceneLoaderBase::GetCurrentSceneName() {
    return Engine::SceneManager::GetActiveScene().name();
}

std::string SceneLoaderBase::GetTargetSceneName() {
    return transition_handler ? transition_handler->target_scene() : GetCurrentSceneName();
}

void SceneLoaderBase::SetTargetScene(const std::string& scene) {
    if (!transition_handler) {
        Error("You can set the target scene only when switching the scene transition.");
        return;
    }
    transition_handler->target_scene_ = scene;
}

bool SceneLoaderBase::IsSceneActive(std::string_view scene_name) {
    const Engine::Scene active = Engine::SceneManager::GetActiveScene();
    if (Utils::EqualsIgnoreCase(active.name(), scene_name)) return true;
    // Scene 0 of the build counts as "None", the same name that Accept refuses as a target.
    return active.IsValid() && active.buildIndex() == 0 && Utils::EqualsIgnoreCase(scene_name, none_scene);
}

// Appended at the end, and MoveNext works from the front, so loadables run in the order they were
// registered. Duplicates are not filtered.
void SceneLoaderBase::AddLoadable(std::shared_ptr<ILoadable> loadable) {
    if (!loadable || loadable->isDone()) return;
    loaddable_list.push_back(std::move(loadable));
}

// Works by identifier, so other pending loadables with the same identifier go too. One that is
// already done is left to IsResourcesAreWaiting, which drops it without Dispose.
void SceneLoaderBase::RemoveLoadable(const std::shared_ptr<ILoadable>& loadable) {
    if (!loadable || loadable->isDone()) return;
    RemoveLoadable(loadable->identifier());
}

void SceneLoaderBase::RemoveLoadable(const std::string& identifier) {
    if (identifier.empty()) return;
    // Matches are first taken out of the list and disposed only after the walk: a Dispose that
    // adds or removes loadables would otherwise disturb the iteration. This vector keeps them
    // alive until then.
    std::vector<std::shared_ptr<ILoadable>> removed;
    for (auto it = loaddable_list.begin(); it != loaddable_list.end();) {
        if ((*it)->identifier() == identifier) {
            removed.push_back(*it);
            it = loaddable_list.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& loadable : removed) {
        try {
            loadable->Dispose();
        } catch (...) {
            LogCaught("Loadable");
        }
    }
}

bool SceneLoaderBase::IsResourcesAreWaiting() {
    // Prunes as well as answers: finished loadables leave the list on each call, so a reference or
    // iterator into the list may not survive it.
    std::erase_if(loaddable_list, [](const std::shared_ptr<ILoadable>& l) { return l->isDone(); });
    return !loaddable_list.empty();
}

std::unique_ptr<LoadResources> SceneLoaderBase::LoadResourcesAction() {
    // The check also prunes, so the new run counts only unfinished loadables.
    if (!IsResourcesAreWaiting()) {
        Log("Not found waiting respurces for target scene");
        return nullptr;
    }
    return std::make_unique<LoadResources>();
}

const std::vector<std::shared_ptr<ISceneOffer>>& SceneLoaderBase::Offers() {
    if (!offers_list) CreateOffers();
    return *offers_list;
}

void SceneLoaderBase::CreateOffers() {
    // The list is installed before any factory runs, so a factory that calls Offers or AddOffer
    // finds it instead of starting the creation again.
    offers_list = std::make_unique<std::vector<std::shared_ptr<ISceneOffer>>>();
    offers_list->reserve(4);
    for (const auto& factory : OfferCatalogue::Factories()) {
        // Caught per factory, so one that throws costs only its own offer.
        try {
            std::shared_ptr<ISceneOffer> offer = factory();
            if (offer && !offer->IsEmpty()) offers_list->push_back(std::move(offer));
        } catch (...) {
            LogCaught("create offer");
        }
    }
    SortByPriority(*offers_list);
    Log("Initialize Scene Offers count: " + std::to_string(offers_list->size()));
}

void SceneLoaderBase::AddOffer(std::shared_ptr<ISceneOffer> offer) {
    if (!offer || offer->IsEmpty()) return;
    // Called to make sure the list exists before it is dereferenced, with the catalogue's offers
    // already in it.
    Offers();
    // Compares pointers, so two separate offers of the same type can both be listed.
    if (std::ranges::find(*offers_list, offer) != offers_list->end()) return;
    offers_list->push_back(offer);
    SortByPriority(*offers_list);
    Log("Add Scene Offer: " + Describe(*offer));
}

void SceneLoaderBase::RemoveOffer(ISceneOffer* offer) {
    if (!offer || !offers_list) return;
    std::erase_if(*offers_list, [offer](const std::shared_ptr<ISceneOffer>& o) { return o.get() == offer; });
    Log("Remove Scene Offer: " + Describe(*offer));
}

// The names are taken by value because an offer may call SetTargetScene while it is asked, which
// would otherwise change target_scene under this loop.
OfferReply SceneLoaderBase::CheckAllOffers(std::string current_scene, std::string target_scene) {
    const auto& offers = Offers();
    if (offers.empty()) {
        Log("Check Scene Offers skipped, offers not found");
        suspended_scene_.clear();
        Log("All Offers are checked and skipped");
        return OfferReply::Skipped;
    }
    Log("Check Scene Offers found: " + std::to_string(offers.size()));
    // A snapshot, so that offers added or removed by an offer neither repeat nor skip
    // anyone; an entry removed meanwhile is passed over.
    const std::vector<std::shared_ptr<ISceneOffer>> snapshot = offers;
    // Also handles a missing list, since a module reset sets it back to null.
    const auto isListed = [](const std::shared_ptr<ISceneOffer>& offer) {
        return offers_list && std::ranges::find(*offers_list, offer) != offers_list->end();
    };
    // The list is sorted by ascending priority, so walking backwards asks the highest first. The
    // first reply other than Skipped ends the round.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const std::shared_ptr<ISceneOffer>& offer = *it;
        if (!isListed(offer)) continue;
        OfferReply reply = OfferReply::Skipped;
        try {
            if (!offer->IsValid()) {
                // Removed from the live list, not the snapshot, so the iteration is unaffected and
                // the offer is not asked on later transitions.
                std::erase(*offers_list, offer);
                Log("Check Scene Offers removed invalid: " + Describe(*offer));
                continue;
            }
            reply = offer->TryShow(current_scene, target_scene);
        } catch (...) {
            // An offer that throws counts as skipped, and the next one is asked.
            LogCaught("offer");
            continue;
        }
        if (reply == OfferReply::ShownNoAds) {
            Log("Scene Offer redirect to " + GetTargetSceneName() + ": " + Describe(*offer));
            // The offer's own scene takes the place of the target, so the original target is
            // remembered here. Every other outcome that ends the check clears it, because the
            // wanted scene is then loaded directly.
            suspended_scene_ = target_scene;
            return OfferReply::ShownNoAds;
        }
        if (reply == OfferReply::ShowWithAds) {
            suspended_scene_.clear();
            Log("Scene Offer Shown with Ads: " + Describe(*offer));
            return OfferReply::ShowWithAds;
        }
    }
    suspended_scene_.clear();
    Log("All Offers are checked and skipped");
    return OfferReply::Skipped;
}

void SceneLoaderBase::AddLoadProgressListener(ProgressCallback callback) {
    // Needs delegates that compare equal for the same target; a second registration is ignored, so
    // each listener gets a value once per report.
    if (!callback || std::ranges::find(OnLoadProgressChange, callback) != OnLoadProgressChange.end()) return;
    OnLoadProgressChange.push_back(std::move(callback));
}

void SceneLoaderBase::RemoveLoadProgressListener(const ProgressCallback& callback) {
    std::erase(OnLoadProgressChange, callback);
}

void SceneLoaderBase::StaticAwake() {
    AwakeStatic::Done(typeid(SceneLoaderBase));
    // Started from any other scene, the program stays there and no boot switch takes place.
    if (GetCurrentSceneName() == zero_scene) CoroutineHandler::Start(Boot());
}

void SceneLoaderBase::CallScreenObscured() {
    Log("Call Screen Obscured event");
    screenObscured.Invoke();
}

void SceneLoaderBase::ReportProgress(float value) {
    // Iterates over a copy so that a listener may add or remove listeners during the call. One
    // removed in the middle of a round still receives this value.
    const std::vector<ProgressCallback> subscribers = OnLoadProgressChange;
    for (const auto& callback : subscribers) {
        try {
            callback(value);
        } catch (...) {
            LogCaught("OnLoadProgressChange");
        }
    }
}

void SceneLoaderBase::CompleteTransition(const TransitionHandler& transition) {
    // Logged before the reset, because dropping the loader's reference may destroy the object that
    // the parameter refers to.
    Log("Complete " + std::string(transition.TypeName()) + ": " + transition.target_scene());
    // Only the installed transition is cleared; a late completion of an older one leaves the
    // current one running.
    if (transition_handler.get() == &transition) transition_handler.reset();
}

}  // namespace Kormo::SceneManagement
