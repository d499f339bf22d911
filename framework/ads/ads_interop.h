// The advertising state shared by the framework, the audio engine and the advertising
// manager without their depending on each other: the enabled formats (kept in the
// preferences), the mute flag for advertisement sounds and the flag of a full-screen
// advertisement on screen. Main thread only.
#pragma once

#include <string_view>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "framework/core/safe_event.h"

namespace Kormo::ADS {

enum class AdTypeFlags : int {
    None = 0,
    Small = 1,
    Interstitial = 2,
    Rewarded = 4,
    Native = 8,
    MediumRectangle = 16,
    Everything = 31,
};

constexpr AdTypeFlags operator&(AdTypeFlags a, AdTypeFlags b) {
    return static_cast<AdTypeFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr AdTypeFlags operator|(AdTypeFlags a, AdTypeFlags b) {
    return static_cast<AdTypeFlags>(static_cast<int>(a) | static_cast<int>(b));
}

namespace Core {

class AdsInterop {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using AdsChange = Engine::Delegate<void(AdTypeFlags)>;
    using FlagChange = Engine::Delegate<void(bool)>;

    // Older preference: a non-zero integer meant that advertisements were switched off.
    static constexpr std::string_view deprecatedAdStateInPrefs = "AdmobDisabled";
    static constexpr std::string_view enabledAdTypesInPrefs = "typesadsavailable";

    // Records the supported formats and works out the enabled set from the preferences;
    // returns it. The first time the set is stored silently, later through enabledAds.
    // `minimumAds` has no effect.
    static AdTypeFlags InitAndGetAd(AdTypeFlags supportedAds, AdTypeFlags minimumAds = AdTypeFlags::None);

    static AdTypeFlags enabledAds();
    // Masks with the supported formats; a change is written to the preferences (saved on
    // the next frame) and raised through OnEnabledAdsChanged.
    static void enabledAds(AdTypeFlags value);
    static AdTypeFlags supportedAds();
    static void supportedAds(AdTypeFlags value);
    static bool muteSounds();
    // Raises OnMuteSoundsChanged only when the value changes.
    static void muteSounds(bool value);
    static bool isFullscreenAdVisible();
    // Raises OnFullscreenAdVisibilityChanged on every set, changed or not.
    static void isFullscreenAdVisible(bool value);
    // At least one format enabled and a mobile platform.
    static bool AllowAdditionalAd();

    static SafeEvent<AdsChange>& OnEnabledAdsChanged();
    static SafeEvent<FlagChange>& OnMuteSoundsChanged();
    static SafeEvent<FlagChange>& OnFullscreenAdVisibilityChanged();

private:
    // The static set-up, InitAndGetAd(Everything), on first use.
    static void EnsureInit();

    static inline bool initialized_ = false;
    static inline SafeEvent<AdsChange> enabledAdsChange;
    static inline SafeEvent<FlagChange> mutedSoundsChange;
    static inline SafeEvent<FlagChange> fullscreenAdVisibilityChanged;
    static inline AdTypeFlags enabledAdsFlags = AdTypeFlags::None;
    static inline bool muteSoundsField = false;
    static inline bool fullscreenAdVisibleField = false;
    static inline AdTypeFlags supportedAdsField = AdTypeFlags::None;
};

}  // namespace Core
}  // namespace Kormo::ADS
