// Kormo::AdsManager: the application's single entry to advertising. It creates the mediation
// client a few seconds after start with the formats the shared advertising state allows,
// owns the small banner's view and its per-scene rule (banner_lifecycle.h), shows
// interstitials and rewarded videos with one-shot callbacks, keeps the full-screen flag of
// the shared state up to date and remembers which network served each format last. Main
// thread only: the service delivers its notifications from the frame loop.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/ad_mediation.h"
#include "engine/routine/routine.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/safe_event.h"

namespace Kormo {

namespace ADS::Core {
class BaseBannerLifecycle;
}

using AdType = Engine::Mediation::AdType;
using AdPosition = Engine::Mediation::AdPosition;

class AdsManager {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using FlagCallback = Engine::Delegate<void(bool)>;

    static constexpr std::string_view lastNetworkPrefs = "LastActiveNetwork";
    // Seconds of scaled game time from the first scene to the client's creation.
    static constexpr float kCreateDelay = 5.0f;
    // The mediation extras the client is built with.
    static constexpr std::string_view kFacebookDataProcessingExtra = "facebook_data_processing_options";
    static constexpr std::string_view kFacebookAdvertiserTrackingExtra = "facebook_advertiser_tracking";

    // Start-up hook after the first scene: the ADS channel follows the service's debug
    // flag, and the client is made after kCreateDelay (at once in the editor).
    static void AwakeManager();

    // A listener of the service's initialization-complete notification. With a client it is
    // handed to a fresh builder at once; otherwise it waits for the creation.
    static void AddMediationInitializedListener(Engine::Action listener);
    static void RemoveMediationInitializedListener(const Engine::Action& listener);

    static SafeEvent<FlagCallback>& OnAdsEnabled();
    static SafeEvent<ADS::Core::AdsInterop::AdsChange>& OnEnabledAdsChanged();
    static SafeEvent<Engine::Action>& OnBannerShown();
    static SafeEvent<Engine::Action>& OnBannerHidden();
    static SafeEvent<Engine::Action>& OnInterstitialShown();
    static SafeEvent<Engine::Action>& OnInterstitialClosed();
    static SafeEvent<Engine::Action>& OnRewardedShown();
    static SafeEvent<Engine::Action>& OnRewardedClosed();
    static SafeEvent<Engine::Action>& OnRewardedComplete();
    // The services the client starts (the revenue-level events and the last-page card,
    // which stand on this module): told once the client is made, with whether the card may
    // be set up (a format is enabled and the client is not in test mode), and of every
    // impression after its record.
    using ImpressionCallback = Engine::Delegate<void(const Engine::Mediation::AdMetaData&)>;
    static SafeEvent<FlagCallback>& OnClientCreated();
    static SafeEvent<ImpressionCallback>& OnImpressionRecorded();

    // Queries.
    static bool IsAdsEnabled();
    static bool IsAdsEnabled(ADS::AdTypeFlags types);
    static bool IsAdsProcessing(AdType type);
    static bool IsAdReady(AdType type);
    static std::string GetInfoLastActiveAd(AdType type);
    static ADS::Core::BaseBannerLifecycle* smallBannerLifecycle();
    static bool GetBannerVisible();
    static Engine::Mediation::AdSize GetAdSize();
    static AdPosition GetAdPos();
    static Engine::Vector2 GetBannerSizeInPX();
    static bool IsDisplayedInterstitial();
    static bool IsDisplayedRewardedVideo();

    // Banner commands, through the banner rule.
    static void HideSmallBanner();
    static void ShowSmallBanner();
    static void ShowSmallBanner(AdPosition position);
    static void SetBannerPosition(AdPosition position);
    static void RefreshSmallBannerForCurrentScene();

    // Full-screen commands. A show that fails is answered by the close handling on the next
    // frame, so listeners waiting for a close always hear one.
    static void ShowInterstitial();
    static void ResetLastInterstitialTime();
    static bool ShowRewardedVideoAd();
    static bool ShowRewardedAd(Engine::Action success, Engine::Action fail);
    // Exactly one of the two callbacks is called: `successful` when the video completes,
    // `fail` when it cannot show, fails or is closed early. With an `owner`, neither is
    // called once the owner is destroyed. Obsolete: ShowRewardedAd is the form to call.
    static bool TryShowRewardedVideoAd(Engine::Action successful, Engine::Action fail,
                                       bool successOnDisabled = false, bool not_used = false,
                                       Engine::Object* owner = nullptr);
    // Interstitial or rewarded only; true when shown or when a full-screen advertisement is on
    // screen already (that one counts as shown).
    static bool ShowInternal(AdType type);

    // Obsolete forms, kept for older callers; each forwards to its replacement.
    static bool Show(AdType type);
    static bool IsInterstitialReady();
    static bool IsRewardedReady();
    static bool ShowRewardedElseInterAd(Engine::Action successful, Engine::Action fail,
                                        bool successOnDisabled = true);
    static void RefreshSmallBanner(AdPosition position, Engine::Mediation::AdSize size);
    static bool IsInterDelayPassed() { return true; }
    static float GetInterDelayLeft() { return 0; }
    static void SetInterDelayDone() {}
    static bool ShowInterstitial(bool ignore_delay);
    static bool ShowRewardedVideoAd(bool ignore_delay);

    // The banner view's activation, for the banner rule: OnBannerShown and on, or
    // OnBannerHidden and off.
    static void SetBannerActiveInternal(bool active);
    // Replaces the banner rule (the new rule took the old one's state when it was made).
    static void SetBannerLifecycle(std::unique_ptr<ADS::Core::BaseBannerLifecycle> lifecycle);

    // The client and banner view, for tools and tests; null before the creation.
    static Engine::Mediation::MediationClient* client() { return current.get(); }
    static Engine::Mediation::BannerView* banner() { return bannerView.get(); }
    static Engine::Mediation::AdSize bannerSize;

private:
    struct OneShot {
        Engine::Action call;
        Engine::Handle<Engine::Object> owner;
        bool owned = false;
    };

    static void EnsureInit();
    static void CreateManager();
    static void CallbackSaveImpression(const Engine::Mediation::AdMetaData& meta);
    static void OnEnabledAdsChangedHandler(ADS::AdTypeFlags flags);
    static void OnMuteSoundsChangedHandler(bool muted);
    static void InterstitialClosedHandler();
    static void InterstitialFailedHandler(const std::string& error);
    static void RewardedCompletedHandler();
    static void RewardedFailedHandler(const std::string& error);
    static void RewardedClosedHandler();
    static void ClearFullscreenFlag();
    static void InvokeOneShots(std::vector<OneShot>& list);
    static void AddOneShot(std::vector<OneShot>& list, Engine::Action call, Engine::Object* owner);
    static void RefreshStandInView();

    static inline bool initialized_ = false;
    static inline std::shared_ptr<Engine::Mediation::MediationClient> current;
    static inline std::shared_ptr<Engine::Mediation::BannerView> bannerView;
    // The banner rule. Its slot is never destroyed: a rule that outlived the last reset must not
    // leave the fade receivers and ordered views while their own statics are torn down at exit.
    static std::unique_ptr<ADS::Core::BaseBannerLifecycle>& bannerLifecycle();
    static inline std::vector<Engine::Action> pendingInitializationListeners;
    static inline SafeEvent<FlagCallback> adsEnabledEvent;
    static inline SafeEvent<Engine::Action> bannerShownEvent, bannerHiddenEvent;
    static inline SafeEvent<Engine::Action> interstitialShowEvent, interstitialClosedEvent;
    static inline SafeEvent<Engine::Action> rewardedShowEvent, rewardedClosedEvent, rewardedCompletedEvent;
    static inline SafeEvent<FlagCallback> clientCreatedEvent;
    static inline SafeEvent<ImpressionCallback> impressionRecordedEvent;
    static inline std::vector<OneShot> rewardedSuccessfulOnceEvent, rewardedFailOnceEvent;
    // The full-screen format on screen while the shared flag is set (the flag does not say which).
    static inline std::optional<AdType> fullscreenType;
    static inline Engine::Coroutine createJob;
};

// Obsolete: an older static facade over the manager, kept for older callers.
class ManagerLegacy {
public:
    static bool Show(AdType type, std::string_view network);
    static bool IsAdsEnabled();
    static void HideSmallBanner(bool not_used_arg);
    static void ShowSmallBanner(bool not_used_arg, AdPosition position = AdPosition::Undefined);
    static bool ShowInterstitial(bool not_used_arg, bool ignore_delay);
    static void ShowFullscreenBanner(bool not_used_arg = false, bool ignore_delay = false);
    static bool ShowRewardedVideoAd(bool not_used_arg, bool ignore_delay);
};

}  // namespace Kormo
