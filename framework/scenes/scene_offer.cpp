// The offer catalogue, the completion of an offer, the offer base and the sleep offers.
#include "framework/scenes/scene_offer.h"

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/core/debug.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo::SceneManagement {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// The running transition takes precedence because it knows where the redirect interrupted it. Only
// without one is the scene that was put aside loaded here directly.
void CompleteOffer(ISceneOffer& offer) {
    if (auto transition = SceneLoaderBase::CurrentTransition()) {
        transition->CompleteOffer(offer);
        return;
    }
    const std::string suspended = SceneLoaderBase::suspended_scene();
    KormoDebugExtensions::Log(KormoDebug::SceneLoader, "Complete Offer and continue load: " + suspended);
    SceneLoaderBase::SwitchToScene(suspended, -1);
}

void OfferCatalogue::Register(Factory factory) {
    if (factory) factories_.push_back(std::move(factory));
}

const std::vector<OfferCatalogue::Factory>& OfferCatalogue::Factories() {
    return factories_;
}

std::string SceneOfferBase::target_scene() {
    return SceneLoaderBase::GetTargetSceneName();
}

// An offer counts as empty when any part of it is unusable: no scenes listed, no scene of its own,
// or a scene with a negative build index.
bool SceneOfferBase::IsEmpty() {
    const std::set<std::string> scenes = ScenesList();
    const std::string scene = OfferScene();
    return scenes.empty() || scene.empty() || scene == SceneLoaderBase::none_scene ||
           Engine::SceneManager::BuildIndexOf(scene) < 0;
}

bool SceneOfferBase::CanBeShown(const std::string& current_scene) {
    return Engine::Platform::InternetReachability() != Engine::NetworkReachability::NotReachable &&
           ScenesList().contains(current_scene);
}

float SceneOfferBase::Interval(const std::string& /*current_scene*/) {
    return default_interval;
}

OfferReply SceneOfferBase::OnShow(const std::string& /*current_scene*/) {
    return OfferReply::ShownNoAds;
}

OfferReply SceneOfferBase::TryShow(const std::string& current_scene, const std::string& target) {
    const std::string offer_scene = OfferScene();
    // A transition aimed straight at the offer's scene is logged as an error and left as it is,
    // since redirecting it would change nothing.
    if (target == offer_scene) {
        KormoDebugExtensions::Error(KormoDebug::SceneLoader,
                                    "You can't call transition to " + offer_scene +
                                        "! You must configure offer handler in CustomSettings scripts.");
        return OfferReply::Skipped;
    }
    if (current_scene == offer_scene || (!allowOnSameScene && current_scene == target))
        return OfferReply::Skipped;
    // The bound is exclusive: after a completion at 100 s with the default 65 s, the offer is
    // skipped up to and including 165 s. The initial lowest float lets the first show pass at
    // once.
    if (Engine::Time::time() <= last_show_time + Interval(current_scene) || !CanBeShown(current_scene))
        return OfferReply::Skipped;
    const OfferReply reply = OnShow(current_scene);
    if (reply == OfferReply::Skipped) return OfferReply::Skipped;
    // Both remaining replies redirect the transition; the caller learns from the reply whether
    // advertisements come with it.
    SceneLoaderBase::SetTargetScene(offer_scene);
    return reply;
}

void SceneOfferBase::OnComplete() {
    // Noted before completing, so a transition that asks this offer again during CompleteOffer
    // already finds the interval restarted.
    last_show_time = Engine::Time::time();
    CompleteOffer(*this);
    OnClose();
}

bool SleeplessSceneBaseOffer::IsEmpty() {
    if (IsNeverSleepScreen()) {
        // Set once here, because an empty offer is not registered and its TryShow will not set the
        // time per scene.
        Engine::Platform::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
        return true;
    }
    return ScenesList().empty();
}

bool SleeplessSceneBaseOffer::IsValid() {
    if (!ScenesList().empty()) return true;
    // An invalid offer is dropped and no longer asked, so the timeout goes back to 60 s first;
    // otherwise a never-sleep setting would stay.
    Engine::Platform::SetSleepTimeout(kSleepSeconds);
    return false;
}

bool SleeplessSceneBaseOffer::IsNotSleep(const std::string& target_scene) {
    return ScenesList().contains(target_scene);
}

OfferReply SleeplessSceneBaseOffer::TryShow(const std::string& current_scene,
                                            const std::string& target_scene) {
    // Reloading the same scene leaves the timeout untouched. Skipped is returned in either case,
    // so the transition itself is never redirected.
    if (target_scene != current_scene)
        Engine::Platform::SetSleepTimeout(IsNotSleep(target_scene) ? Engine::SleepTimeout::NeverSleep
                                                                   : kSleepSeconds);
    return OfferReply::Skipped;
}

Engine::ModuleDef OfferCatalogue::Module() {
    return {.name = "scenes.offer_catalogue", .reset = [] { factories_.clear(); }};
}

}  // namespace Kormo::SceneManagement
