// The advertising manager behind ads_manager.h.
#include "framework/ads/manager/ads_manager.h"

#include <exception>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "framework/ads/manager/ads_stand_in_view.h"
#include "framework/ads/manager/banner_lifecycle.h"
#include "framework/core/awake_static.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/core/next_frame_call.h"

namespace Kormo {

using ADS::AdTypeFlags;
using ADS::Core::AdsInterop;
using Engine::Mediation::AdMediation;
using Engine::Mediation::AdSize;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// None means that no size was chosen, and CreateManager then falls back to the builder's size.
Engine::Mediation::AdSize AdsManager::bannerSize = AdSize::None;

// The slot is allocated on first use and never freed, so it can be reached during static
// initialisation and static destruction. The lifecycle inside it is destroyed when it is replaced
// or when the module resets. The reference lets callers assign to the slot.
std::unique_ptr<ADS::Core::BaseBannerLifecycle>& AdsManager::bannerLifecycle() {
    static auto* slot = new std::unique_ptr<ADS::Core::BaseBannerLifecycle>();
    return *slot;
}

namespace {

void Log(std::string_view message) {
    KormoDebugExtensions::Log(KormoDebug::ADS, message);
}
void Warning(std::string_view message) {
    KormoDebugExtensions::Warning(KormoDebug::ADS, message);
}
void Error(std::string_view message) {
    KormoDebugExtensions::Error(KormoDebug::ADS, message);
}

// The name also ends the preference key of the last network, so a renamed type would no longer
// find its stored value.
std::string TypeName(AdType type) {
    return std::string(Engine::Mediation::Name(type));
}

// The flags' names as the enumeration prints them: "None", "Everything", or the set bits'
// names joined by ", ".
std::string FlagNames(AdTypeFlags flags) {
    if (flags == AdTypeFlags::None) return "None";
    if (flags == AdTypeFlags::Everything) return "Everything";
    std::string names;
    // The order of this table decides the order of the output: Rewarded | Small gives "Small,
    // Rewarded".
    for (auto [bit, name] : {std::pair{AdTypeFlags::Small, "Small"},
                             {AdTypeFlags::Interstitial, "Interstitial"},
                             {AdTypeFlags::Rewarded, "Rewarded"},
                             {AdTypeFlags::Native, "Native"},
                             {AdTypeFlags::MediumRectangle, "MediumRectangle"}}) {
        if ((flags & bit) == AdTypeFlags::None) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// Small is the service's Banner. Native and MediumRectangle have no counterpart here and are
// dropped, so Small | Native becomes Banner alone.
Engine::Mediation::AdFlags ToServiceFlags(AdTypeFlags flags) {
    using Engine::Mediation::AdFlags;
    AdFlags out = AdFlags::None;
    if ((flags & AdTypeFlags::Small) != AdTypeFlags::None) out = out | AdFlags::Banner;
    if ((flags & AdTypeFlags::Interstitial) != AdTypeFlags::None) out = out | AdFlags::Interstitial;
    if ((flags & AdTypeFlags::Rewarded) != AdTypeFlags::None) out = out | AdFlags::Rewarded;
    return out;
}

// The reverse mapping can yield just Small, Interstitial and Rewarded, so a set masked with its
// result never holds Native or MediumRectangle.
AdTypeFlags FromServiceFlags(Engine::Mediation::AdFlags flags) {
    using Engine::Mediation::AdFlags;
    AdTypeFlags out = AdTypeFlags::None;
    if ((flags & AdFlags::Banner) != AdFlags::None) out = out | AdTypeFlags::Small;
    if ((flags & AdFlags::Interstitial) != AdFlags::None) out = out | AdTypeFlags::Interstitial;
    if ((flags & AdFlags::Rewarded) != AdFlags::None) out = out | AdTypeFlags::Rewarded;
    return out;
}

}  // namespace

// Installs the default banner lifecycle once, on first use, so banner commands work before the
// manager has been created.
void AdsManager::EnsureInit() {
    if (initialized_) return;
    // Set before the lifecycle is built, so a call back into the manager during construction does
    // not start a second one.
    initialized_ = true;
    bannerLifecycle() = std::make_unique<ADS::Core::SmallBannerAdLifecycle>(nullptr);
}

// ---- Start-up and creation ------------------------------------------------------------------

void AdsManager::AwakeManager() {
    AwakeStatic::Done(typeid(AdsManager));
    EnsureInit();
    KormoDebugExtensions::SetEnabled(KormoDebug::ADS, AdMediation::settings().debugMode);
    if (Utility::EditorBridge::isEditor) {
        CreateManager();
        return;
    }
    createJob = CoroutineHandler::Start(Engine::WaitForSeconds(kCreateDelay), Engine::Action(&CreateManager),
                                        /*bindOnScene=*/false);
}

// Does nothing once a client exists. A failed attempt leaves current null and the queued listeners
// in place, so a later call can try again with the same listeners.
void AdsManager::CreateManager() {
    EnsureInit();
    createJob = {};
    if (current) return;
    Engine::Mediation::MediationSettings& settings = AdMediation::settings();
    AdMediation::RestartInterstitialInterval();
    settings.mainThreadEvents = true;
    settings.allowInterstitialWhenVideoCostsLower = true;

    Engine::Mediation::MediationBuilder builder = AdMediation::GetManagerBuilder();
    // The size comes from bannerSize, then from the builder, then from AdSize::Banner; with None
    // in the first two the result is Banner. The builder's own field is cleared because the banner
    // is made separately below through CreateBanner.
    AdSize size = bannerSize != AdSize::None ? bannerSize : builder.bannerSize;
    builder.bannerSize = AdSize::None;
    if (size == AdSize::None) size = AdSize::Banner;

    const AdTypeFlags allowed = FromServiceFlags(builder.defaultAllowedFormats);
    const AdTypeFlags enabled = AdsInterop::InitAndGetAd(allowed, AdTypeFlags::None);
    // Masked so that a format the service does not allow cannot be switched on: with Interstitial
    // | Rewarded allowed and Small | Rewarded enabled, Rewarded alone is passed on.
    builder.enabledTypes = ToServiceFlags(enabled & allowed);
    builder.WithMediationExtras(std::string(kFacebookDataProcessingExtra), "LDU");
    // Denied alone sends "0"; a status other than Denied sends "1".
    builder.WithMediationExtras(std::string(kFacebookAdvertiserTrackingExtra),
                                settings.consent == Engine::Mediation::ConsentStatus::Denied ? "0" : "1");
    // Captured as a copy, so clearing the pending list further down does not take the listeners
    // away from a callback that arrives later.
    std::vector<Engine::Action> listeners = pendingInitializationListeners;
    builder.onInitialized = [listeners] {
        for (const Engine::Action& listener : listeners) {
            // Guarded one by one, so a listener that throws does not keep the following ones from
            // being called.
            try {
                if (listener) listener();
            } catch (const std::exception& e) {
                KormoDebugExtensions::Exception(KormoDebug::ADS, "Initialization listener", e);
            }
        }
    };
    try {
        current = builder.Initialize();
    } catch (const Engine::Mediation::NotSupportedError& e) {
        Error(e.what());
        return;
    } catch (const std::exception& e) {
        KormoDebugExtensions::Exception(KormoDebug::ADS, "Initialization", e);
        return;
    }
    // Cleared only after success, since a failed attempt must keep the listeners for the next one.
    pendingInitializationListeners.clear();

    // Subscribed after the failure returns, so a repeated attempt does not register the handlers
    // twice.
    AdsInterop::OnEnabledAdsChanged() += AdsInterop::AdsChange(&OnEnabledAdsChangedHandler);
    AdsInterop::OnMuteSoundsChanged() += AdsInterop::FlagChange(&OnMuteSoundsChangedHandler);
    // The event reports later changes, so the present value has to be copied once by hand.
    settings.muteAdSounds = AdsInterop::muteSounds();

    bannerView = AdMediation::CreateBanner(size);
    bannerView->OnImpression = [](const Engine::Mediation::AdMetaData& meta) {
        Log("Callback Banner Ad Shown");
        CallbackSaveImpression(meta);
        RefreshStandInView();
    };
    bannerView->OnFailed = [](const std::string& error) {
        Log("Callback Banner Ad Failed to Show with error: " + error);
    };

    // The impression is recorded when the ad opens, not when it closes, so the last network is
    // known even if the show is cut short.
    current->OnInterstitialOpening = [](const Engine::Mediation::AdMetaData& meta) {
        CallbackSaveImpression(meta);
        RefreshStandInView();
    };
    // One handler serves both formats, because the metadata carries the type that selects the
    // preference key.
    current->OnRewardedOpening = current->OnInterstitialOpening;
    current->OnInterstitialFailedToShow = &InterstitialFailedHandler;
    current->OnInterstitialClosed = &InterstitialClosedHandler;
    current->OnRewardedFailedToShow = &RewardedFailedHandler;
    current->OnRewardedCompleted = &RewardedCompletedHandler;
    current->OnRewardedClosed = &RewardedClosedHandler;
    current->EnableAppReturnAds(true);
    // Raised after the callbacks are connected, so a listener may show an ad at once. The argument
    // is true when at least one allowed format is enabled and the client is not in test mode.
    clientCreatedEvent.Invoke((enabled & allowed) != AdTypeFlags::None && !current->IsTestMode());

    // Comes last because SetBannerActiveInternal cannot show a banner until bannerView exists. The
    // lifecycle may be null if SetBannerLifecycle was given none.
    if (bannerLifecycle()) bannerLifecycle()->RestoreImpression();
}

// Before creation the listener joins the queue that CreateManager hands to the builder. Afterwards
// that queue is no longer read, so the listener goes through the callback of a fresh builder;
// Build is used there and the existing client stays in place. An empty listener is ignored.
void AdsManager::AddMediationInitializedListener(Engine::Action listener) {
    if (!listener) return;
    if (current) {
        Engine::Mediation::MediationBuilder builder = AdMediation::GetManagerBuilder();
        builder.onInitialized = [listener] { listener(); };
        builder.Build();
        return;
    }
    pendingInitializationListeners.push_back(std::move(listener));
}

// Removes every equal entry, so a listener added twice is gone after one call. It reaches the
// pending queue alone, not the copy a builder has already received.
void AdsManager::RemoveMediationInitializedListener(const Engine::Action& listener) {
    std::erase(pendingInitializationListeners, listener);
}

// ---- Events and queries ---------------------------------------------------------------------

SafeEvent<AdsManager::FlagCallback>& AdsManager::OnAdsEnabled() {
    return adsEnabledEvent;
}
SafeEvent<AdsManager::FlagCallback>& AdsManager::OnClientCreated() {
    return clientCreatedEvent;
}
SafeEvent<AdsManager::ImpressionCallback>& AdsManager::OnImpressionRecorded() {
    return impressionRecordedEvent;
}
// This event belongs to AdsInterop and is passed through, so the reset of this module does not
// clear it.
SafeEvent<AdsInterop::AdsChange>& AdsManager::OnEnabledAdsChanged() {
    return AdsInterop::OnEnabledAdsChanged();
}
SafeEvent<Engine::Action>& AdsManager::OnBannerShown() {
    return bannerShownEvent;
}
SafeEvent<Engine::Action>& AdsManager::OnBannerHidden() {
    return bannerHiddenEvent;
}
SafeEvent<Engine::Action>& AdsManager::OnInterstitialShown() {
    return interstitialShowEvent;
}
SafeEvent<Engine::Action>& AdsManager::OnInterstitialClosed() {
    return interstitialClosedEvent;
}
SafeEvent<Engine::Action>& AdsManager::OnRewardedShown() {
    return rewardedShowEvent;
}
SafeEvent<Engine::Action>& AdsManager::OnRewardedClosed() {
    return rewardedClosedEvent;
}
SafeEvent<Engine::Action>& AdsManager::OnRewardedComplete() {
    return rewardedCompletedEvent;
}

bool AdsManager::IsAdsEnabled() {
    return AdsInterop::AllowAdditionalAd();
}

// Every requested flag must be enabled: with Small alone enabled, Small | Rewarded gives false.
// Asking for None gives true.
bool AdsManager::IsAdsEnabled(AdTypeFlags types) {
    return (AdsInterop::enabledAds() & types) == types;
}

bool AdsManager::IsAdsProcessing(AdType type) {
    return current && current->IsEnabled(type);
}

// The banner is a view of its own beside the client, so its readiness is asked there. Before
// creation the answer is false for all types.
bool AdsManager::IsAdReady(AdType type) {
    if (type == AdType::Banner) return bannerView && bannerView->IsReady();
    return current && current->IsReady(type);
}

// Reads what CallbackSaveImpression stored for this type. The value lives in the preferences, so
// it can come from an earlier session; it is empty if no impression was recorded.
std::string AdsManager::GetInfoLastActiveAd(AdType type) {
    return Engine::PlayerPrefs::GetString(std::string(lastNetworkPrefs) + TypeName(type), "");
}

// The result can be null after SetBannerLifecycle was given an empty pointer, which is why the
// banner commands check it.
ADS::Core::BaseBannerLifecycle* AdsManager::smallBannerLifecycle() {
    EnsureInit();
    return bannerLifecycle().get();
}

bool AdsManager::GetBannerVisible() {
    EnsureInit();
    return bannerLifecycle() && bannerLifecycle()->IsVisible();
}

AdSize AdsManager::GetAdSize() {
    return bannerView ? bannerView->size() : AdSize::Banner;
}

// Before the view exists this reports BottomCenter, whatever position the lifecycle has been given
// meanwhile.
AdPosition AdsManager::GetAdPos() {
    return bannerView ? bannerView->position() : AdPosition::BottomCenter;
}

Engine::Vector2 AdsManager::GetBannerSizeInPX() {
    if (!current || !bannerView) return {0, 0};
    const Engine::Rect r = bannerView->RectInPixels();
    return {r.width, r.height};
}

// This query and the rewarded one below read the same flag, so both are true whichever full-screen
// format is on display.
bool AdsManager::IsDisplayedInterstitial() {
    return AdsInterop::isFullscreenAdVisible();
}
bool AdsManager::IsDisplayedRewardedVideo() {
    return AdsInterop::isFullscreenAdVisible();
}

// ---- Banner commands ------------------------------------------------------------------------

void AdsManager::HideSmallBanner() {
    if (auto* rule = smallBannerLifecycle()) rule->Hide();
}

void AdsManager::ShowSmallBanner() {
    if (auto* rule = smallBannerLifecycle()) rule->Show();
}

void AdsManager::ShowSmallBanner(AdPosition position) {
    // The position is set first, so the banner does not appear at its old place and then jump.
    SetBannerPosition(position);
    ShowSmallBanner();
}

void AdsManager::SetBannerPosition(AdPosition position) {
    if (auto* rule = smallBannerLifecycle()) rule->SetPositionInternal(position);
}

void AdsManager::RefreshSmallBannerForCurrentScene() {
    if (auto* rule = smallBannerLifecycle()) rule->RefreshForCurrentScene();
}

// A request to show without a view counts as hidden: listeners get the hidden event and nothing is
// displayed. In both branches the event comes before the view changes.
void AdsManager::SetBannerActiveInternal(bool active) {
    if (active && bannerView) {
        bannerShownEvent.Invoke();
        bannerView->SetActive(true);
    } else {
        bannerHiddenEvent.Invoke();
        if (bannerView) bannerView->SetActive(false);
    }
    RefreshStandInView();
}

void AdsManager::SetBannerLifecycle(std::unique_ptr<ADS::Core::BaseBannerLifecycle> lifecycle) {
    // Marks the start-up as done, so EnsureInit does not replace the given lifecycle with the
    // default one. This also holds when the argument is null.
    initialized_ = true;
    bannerLifecycle() = std::move(lifecycle);
}

// ---- Full-screen advertisements -------------------------------------------------------------

bool AdsManager::ShowInternal(AdType type) {
    if (type != AdType::Interstitial && type != AdType::Rewarded) return false;
    if (AdsInterop::isFullscreenAdVisible()) {
        Error("Show " + TypeName(type) + " failed: Fullscreen Ad already visible");
        return true;
    }
    if (!current) {
        Error("Show " + TypeName(type) + " failed: Ads Manager bridge not created");
        return false;
    }
    if (current->IsReady(type)) {
        // Type and flag are set before the event and before Show. Listeners already see the ad as
        // displayed, a nested request is turned away, and a failure reported from within Show
        // finds the flag set and can lower it.
        fullscreenType = type;
        AdsInterop::isFullscreenAdVisible(true);
        (type == AdType::Rewarded ? rewardedShowEvent : interstitialShowEvent).Invoke();
        Log("Call Show " + TypeName(type));
        current->Show(type);
        return true;
    }
    Log("Show " + TypeName(type) + " failed. Ad not ready.");
    return false;
}

void AdsManager::ShowInterstitial() {
    // Code waiting for OnInterstitialClosed must go on even if nothing was shown. The close is put
    // off to the next frame, so listeners do not run inside this call.
    if (!ShowInternal(AdType::Interstitial)) NextFrameCall::Add(Engine::Action(&InterstitialClosedHandler));
}

void AdsManager::ResetLastInterstitialTime() {
    AdMediation::RestartInterstitialInterval();
}

bool AdsManager::ShowRewardedVideoAd() {
    const bool shown = ShowInternal(AdType::Rewarded);
    // As with interstitials, a show that did not start still ends in a close on the next frame.
    // That handler also runs whatever fail callbacks are waiting.
    if (!shown) NextFrameCall::Add(Engine::Action(&RewardedClosedHandler));
    return shown;
}

bool AdsManager::ShowRewardedAd(Engine::Action success, Engine::Action fail) {
    return TryShowRewardedVideoAd(std::move(success), std::move(fail));
}

// Callbacks are kept in two one-shot lists, and an outcome that runs one list empties the other,
// so a request hears success or failure but not both. The result tells whether the request is tied
// to a video on screen. An owner, if given, silences its callbacks once it is destroyed.
bool AdsManager::TryShowRewardedVideoAd(Engine::Action successful, Engine::Action fail,
                                        bool /*successOnDisabled*/, bool /*not_used*/,
                                        Engine::Object* owner) {
    if (AdsInterop::isFullscreenAdVisible()) {
        // An interstitial on screen would never complete a rewarded video: joining its
        // lists would leave both callbacks unheard. The request fails instead.
        if (fullscreenType == AdType::Interstitial) {
            Warning("Rewarded video ad not shown: an interstitial ad is displayed.");
            AddOneShot(rewardedFailOnceEvent, std::move(fail), owner);
            // Does less than RewardedClosedHandler on purpose of the case: no closed event is
            // raised, the interstitial interval is not restarted and the flag of the visible
            // interstitial is not touched.
            NextFrameCall::Add(Engine::Action([] {
                rewardedSuccessfulOnceEvent.clear();
                InvokeOneShots(rewardedFailOnceEvent);
            }));
            return false;
        }
        Warning("Rewarded video ad already displayed, subscribed to current shown.");
        // The request joins the running video, so if two callers ask during one show, both success
        // callbacks run when it completes.
        AddOneShot(rewardedSuccessfulOnceEvent, std::move(successful), owner);
        AddOneShot(rewardedFailOnceEvent, std::move(fail), owner);
        return true;
    }
    if (!ShowInternal(AdType::Rewarded)) {
        // The success callback is dropped here, since no video runs that could complete. The
        // queued close handler then runs fail on the next frame.
        AddOneShot(rewardedFailOnceEvent, std::move(fail), owner);
        NextFrameCall::Add(Engine::Action(&RewardedClosedHandler));
        return false;
    }
    AddOneShot(rewardedSuccessfulOnceEvent, std::move(successful), owner);
    AddOneShot(rewardedFailOnceEvent, std::move(fail), owner);
    return true;
}

void AdsManager::AddOneShot(std::vector<OneShot>& list, Engine::Action call, Engine::Object* owner) {
    if (!call) return;
    // The last field records that an owner was given. Without it, a handle whose owner has been
    // destroyed would look the same as a callback that never had one.
    list.push_back({std::move(call), Engine::Handle<Engine::Object>(owner), owner != nullptr});
}

void AdsManager::InvokeOneShots(std::vector<OneShot>& list) {
    std::vector<OneShot> calls;
    // The list is emptied before the first call, so a callback that requests another video adds to
    // a fresh list: the loop is not disturbed and the new entry is not run in this round.
    calls.swap(list);
    for (const OneShot& shot : calls) {
        if (shot.owned) {
            const Engine::Object* alive = shot.owner.Get();
            // An owner that is gone or on its way out skips its callback, which may refer to that
            // object.
            if (!alive || alive->IsDestroying()) continue;
        }
        try {
            shot.call();
        } catch (const std::exception& e) {
            KormoDebugExtensions::Exception(KormoDebug::ADS, "Rewarded callback", e);
        }
    }
}

// For example, a rewarded request that is not ready queues a close for the next frame, and an
// interstitial opens in the same frame. The queued close then finds the client showing and leaves
// type and flag to the interstitial.
void AdsManager::ClearFullscreenFlag() {
    // A close queued after a failed show must not end the flag of an advertisement that
    // started meanwhile.
    if (current && current->Showing()) return;
    fullscreenType.reset();
    AdsInterop::isFullscreenAdVisible(false);
}

void AdsManager::InterstitialClosedHandler() {
    Log("Callback Interstitial Ad Closed");
    interstitialClosedEvent.Invoke();
    ClearFullscreenFlag();
    RefreshStandInView();
}

// A failure raises the closed event too, so code that waits for the end of the ad is not left
// hanging. The flag is lowered first, so listeners no longer see a full-screen ad.
void AdsManager::InterstitialFailedHandler(const std::string& error) {
    Warning("Interstitial Ad Failed to Show: " + error);
    ClearFullscreenFlag();
    interstitialClosedEvent.Invoke();
    RefreshStandInView();
}

// Emptying the fail list is what separates completion from an early close. After completion the
// close handler finds no fail callbacks, while a video closed early still has them and runs them.
// The full-screen flag stays up, since the ad remains on screen until it closes.
void AdsManager::RewardedCompletedHandler() {
    Log("Callback Rewarded Ad Completed");
    InvokeOneShots(rewardedSuccessfulOnceEvent);
    rewardedFailOnceEvent.clear();
    rewardedCompletedEvent.Invoke();
}

// Runs the fail callbacks and raises the closed event as an early close does, but leaves the
// interstitial interval alone and lowers the flag before the callbacks run.
void AdsManager::RewardedFailedHandler(const std::string& error) {
    Warning("Rewarded Ad Failed to Show: " + error);
    ClearFullscreenFlag();
    InvokeOneShots(rewardedFailOnceEvent);
    rewardedSuccessfulOnceEvent.clear();
    rewardedClosedEvent.Invoke();
    RefreshStandInView();
}

void AdsManager::RewardedClosedHandler() {
    Log("Callback Rewarded Ad Closed");
    // Makes the wait for the next interstitial count from the end of the rewarded video.
    AdMediation::RestartInterstitialInterval();
    // Finds an empty list if the video completed, so fail runs only for one that ended early or
    // did not start.
    InvokeOneShots(rewardedFailOnceEvent);
    rewardedSuccessfulOnceEvent.clear();
    rewardedClosedEvent.Invoke();
    ClearFullscreenFlag();
    RefreshStandInView();
}

void AdsManager::CallbackSaveImpression(const Engine::Mediation::AdMetaData& meta) {
    std::string network = meta.network;
    // Network "A" with creative "7" is stored as "A(7)"; without a creative it is just "A".
    if (!meta.creativeIdentifier.empty()) network += "(" + meta.creativeIdentifier + ")";
    Engine::PlayerPrefs::SetString(std::string(lastNetworkPrefs) + TypeName(meta.type), network);
    // Raised after the value is stored, so a listener that calls GetInfoLastActiveAd already gets
    // the new network.
    impressionRecordedEvent.Invoke(meta);
}

// A format missing from the flags is switched off, not left as it was. Listeners of OnAdsEnabled
// receive the answer of AllowAdditionalAd, not the flags themselves.
void AdsManager::OnEnabledAdsChangedHandler(AdTypeFlags flags) {
    Log("Call Enabled Ads Changed to " + FlagNames(flags));
    if (current) {
        current->SetEnabled(AdType::Banner, (flags & AdTypeFlags::Small) != AdTypeFlags::None);
        current->SetEnabled(AdType::Interstitial, (flags & AdTypeFlags::Interstitial) != AdTypeFlags::None);
        current->SetEnabled(AdType::Rewarded, (flags & AdTypeFlags::Rewarded) != AdTypeFlags::None);
    }
    adsEnabledEvent.Invoke(AdsInterop::AllowAdditionalAd());
}

void AdsManager::OnMuteSoundsChangedHandler(bool muted) {
    Log(std::string("Call Mute Sounds Changed to ") + (muted ? "True" : "False"));
    AdMediation::settings().muteAdSounds = muted;
}

void AdsManager::RefreshStandInView() {
    // Either pointer may be null, because banner commands and queued closes can arrive before
    // creation.
    ADS::Core::AdsStandInView::Refresh(current.get(), bannerView.get());
}

// ---- Obsolete forms -------------------------------------------------------------------------

bool AdsManager::Show(AdType type) {
    if (type == AdType::Banner) {
        ShowSmallBanner();
        return true;
    }
    return ShowInternal(type);
}

bool AdsManager::IsInterstitialReady() {
    return IsAdReady(AdType::Interstitial);
}
bool AdsManager::IsRewardedReady() {
    return IsAdReady(AdType::Rewarded);
}

bool AdsManager::ShowRewardedElseInterAd(Engine::Action successful, Engine::Action fail,
                                         bool successOnDisabled) {
    return TryShowRewardedVideoAd(std::move(successful), std::move(fail), successOnDisabled);
}

void AdsManager::RefreshSmallBanner(AdPosition position, AdSize /*size*/) {
    SetBannerPosition(position);
}

// The argument selects this overload and its value has no effect. Unlike the form without
// arguments, it tells the caller whether an ad is on screen.
bool AdsManager::ShowInterstitial(bool /*ignore_delay*/) {
    const bool shown = ShowInternal(AdType::Interstitial);
    if (!shown) NextFrameCall::Add(Engine::Action(&InterstitialClosedHandler));
    return shown;
}

bool AdsManager::ShowRewardedVideoAd(bool /*ignore_delay*/) {
    return ShowRewardedVideoAd();
}

bool ManagerLegacy::Show(AdType type, std::string_view /*network*/) {
    return AdsManager::Show(type);
}
bool ManagerLegacy::IsAdsEnabled() {
    return AdsManager::IsAdsEnabled();
}
void ManagerLegacy::HideSmallBanner(bool /*not_used_arg*/) {
    AdsManager::HideSmallBanner();
}
void ManagerLegacy::ShowSmallBanner(bool /*not_used_arg*/, AdPosition position) {
    AdsManager::ShowSmallBanner(position);
}
bool ManagerLegacy::ShowInterstitial(bool /*not_used_arg*/, bool /*ignore_delay*/) {
    // Passing a bool picks the overload that returns a result; the form without arguments returns
    // nothing.
    return AdsManager::ShowInterstitial(false);
}
void ManagerLegacy::ShowFullscreenBanner(bool /*not_used_arg*/, bool /*ignore_delay*/) {
    AdsManager::ShowInterstitial();
}
bool ManagerLegacy::ShowRewardedVideoAd(bool /*not_used_arg*/, bool /*ignore_delay*/) {
    return AdsManager::ShowRewardedVideoAd(false);
}

// ---- Module ---------------------------------------------------------------------------------

Engine::ModuleDef AdsManager::Module() {
    // Brings the shared state back to that before first use. The lifecycle goes first, while the
    // client and the banner view still exist for it.
    return {.name = "ads.manager", .reset = [] {
                // The rule leaves the fade receivers and the ordered views before those reset.
                bannerLifecycle().reset();
                // Makes the next EnsureInit build a new default lifecycle, also where a custom one
                // had been set.
                initialized_ = false;
                current.reset();
                bannerView.reset();
                pendingInitializationListeners.clear();
                adsEnabledEvent.Clear();
                bannerShownEvent.Clear();
                bannerHiddenEvent.Clear();
                interstitialShowEvent.Clear();
                interstitialClosedEvent.Clear();
                rewardedShowEvent.Clear();
                rewardedClosedEvent.Clear();
                rewardedCompletedEvent.Clear();
                clientCreatedEvent.Clear();
                impressionRecordedEvent.Clear();
                rewardedSuccessfulOnceEvent.clear();
                rewardedFailOnceEvent.clear();
                fullscreenType.reset();
                createJob = {};
                bannerSize = AdSize::None;
            }};
}

}  // namespace Kormo
