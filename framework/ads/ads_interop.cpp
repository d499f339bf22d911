// The advertising state flags behind ads_interop.h.
#include "framework/ads/ads_interop.h"

#include <string>

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "framework/core/next_frame_call.h"

namespace Kormo::ADS::Core {

// Keeps the advertising flags in static fields and tells listeners about changes. Each accessor
// first runs this set-up, which reads the preferences on first use, so no caller has to initialise
// anything. The flag is raised before InitAndGetAd runs because that method calls back into this
// one and would otherwise recurse without end.
void AdsInterop::EnsureInit() {
    if (initialized_) return;
    initialized_ = true;
    InitAndGetAd(AdTypeFlags::Everything);
}

AdTypeFlags AdsInterop::InitAndGetAd(AdTypeFlags supported, AdTypeFlags /*minimumAds*/) {
    EnsureInit();
    supportedAdsField = supported;
    // When this is the first call, the set-up above has already stored a set, so `previous` is not
    // None unless the preferences switch advertisements off. With no preferences, a first call
    // with 3 finds 31 here, and the setter masks it to 3, saves it and raises the change.
    const AdTypeFlags previous = enabledAdsFlags;
    AdTypeFlags set;
    if (Engine::PlayerPrefs::HasKey(enabledAdTypesInPrefs)) {
        // Only zero or non-zero counts here: a stored 3 enables the whole supported set, a stored
        // 0 enables nothing.
        set = Engine::PlayerPrefs::GetInt(enabledAdTypesInPrefs) != 0 ? supported : AdTypeFlags::None;
    } else if (Engine::PlayerPrefs::GetInt(deprecatedAdStateInPrefs, 0) != 0) {
        set = AdTypeFlags::None;
    } else {
        set = previous != AdTypeFlags::None ? previous : supported;
    }
    if (previous == AdTypeFlags::None)
        enabledAdsFlags = set;
    else
        enabledAds(set);
    return enabledAdsFlags;
}

AdTypeFlags AdsInterop::enabledAds() {
    EnsureInit();
    return enabledAdsFlags;
}

void AdsInterop::enabledAds(AdTypeFlags value) {
    EnsureInit();
    // Unsupported bits are dropped before the comparison, so asking for 31 when 3 is supported and
    // already enabled changes nothing.
    const AdTypeFlags masked = value & supportedAdsField;
    if (masked == enabledAdsFlags) return;
    Engine::PlayerPrefs::SetInt(enabledAdTypesInPrefs, static_cast<int>(masked));
    Engine::PlayerPrefs::DeleteKey(deprecatedAdStateInPrefs);
    NextFrameCall::SavePrefs();
    // Stored before the event is raised, so a listener that reads enabledAds() sees the new set.
    enabledAdsFlags = masked;
    enabledAdsChange.Invoke(masked);
}

AdTypeFlags AdsInterop::supportedAds() {
    EnsureInit();
    return supportedAdsField;
}

void AdsInterop::supportedAds(AdTypeFlags value) {
    EnsureInit();
    // Leaves the enabled set as it is; the new mask applies from the next enabledAds call.
    supportedAdsField = value;
}

bool AdsInterop::muteSounds() {
    EnsureInit();
    return muteSoundsField;
}

void AdsInterop::muteSounds(bool value) {
    EnsureInit();
    if (value == muteSoundsField) return;
    muteSoundsField = value;
    mutedSoundsChange.Invoke(value);
}

bool AdsInterop::isFullscreenAdVisible() {
    EnsureInit();
    return fullscreenAdVisibleField;
}

void AdsInterop::isFullscreenAdVisible(bool value) {
    EnsureInit();
    fullscreenAdVisibleField = value;
    fullscreenAdVisibilityChanged.Invoke(value);
}

bool AdsInterop::AllowAdditionalAd() {
    return enabledAds() != AdTypeFlags::None && Engine::Platform::IsMobile();
}

SafeEvent<AdsInterop::AdsChange>& AdsInterop::OnEnabledAdsChanged() {
    EnsureInit();
    return enabledAdsChange;
}

SafeEvent<AdsInterop::FlagChange>& AdsInterop::OnMuteSoundsChanged() {
    EnsureInit();
    return mutedSoundsChange;
}

SafeEvent<AdsInterop::FlagChange>& AdsInterop::OnFullscreenAdVisibilityChanged() {
    EnsureInit();
    return fullscreenAdVisibilityChanged;
}

Engine::ModuleDef AdsInterop::Module() {
    return {.name = "ads.interop", .reset = [] {
                // The next access runs the set-up again and rereads the preferences, which this
                // reset leaves alone. Listeners are dropped before the fields change, and none is
                // told.
                initialized_ = false;
                enabledAdsChange.Clear();
                mutedSoundsChange.Clear();
                fullscreenAdVisibilityChanged.Clear();
                enabledAdsFlags = AdTypeFlags::None;
                muteSoundsField = false;
                fullscreenAdVisibleField = false;
                supportedAdsField = AdTypeFlags::None;
            }};
}

}  // namespace Kormo::ADS::Core
