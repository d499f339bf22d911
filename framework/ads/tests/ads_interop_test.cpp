// The advertising state flags: the enabled set worked out from stored preferences, its
// change event and preference writes, and the mute and visibility flags.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/ads/ads_interop.h"

namespace {

using Kormo::ADS::AdTypeFlags;
using Kormo::ADS::Core::AdsInterop;

// Checks how the stored preferences become the set of enabled ad formats, when a change of that
// set is announced and saved, and how the mute and visibility flags differ in raising events. The
// fixture's `record` delegate appends each announced set to `changes`, which the tests compare
// after subscribing it. The state under test is static, so the order of seeding preferences,
// subscribing and calling InitAndGetAd decides what a test sees.
class AdsInteropTest : public ::testing::Test {
protected:
    Engine::Testing::Harness harness;
    std::vector<AdTypeFlags> changes;
    AdsInterop::AdsChange record{[this](AdTypeFlags f) { changes.push_back(f); }};
};

TEST_F(AdsInteropTest, EnabledSetFromStoredPreferences) {
    constexpr AdTypeFlags S = AdTypeFlags::Small | AdTypeFlags::Interstitial;
    struct Case {
        const char* name;
        std::optional<int> stored;  // "typesadsavailable"
        std::optional<int> legacy;  // "AdmobDisabled"
        AdTypeFlags expected;
        bool changeRaised;
    };
    for (const Case& c : {
             Case{"first start", std::nullopt, std::nullopt, S, true},
             Case{"stored subset", 3, std::nullopt, S, true},
             Case{"stored zero", 0, std::nullopt, AdTypeFlags::None, false},
             Case{"stored wins over legacy", 31, 1, S, true},
             Case{"legacy off", std::nullopt, 1, AdTypeFlags::None, false},
             Case{"legacy on", std::nullopt, 0, S, true},
         }) {
        Engine::Testing::ResetEngine();
        changes.clear();
        // Seeded before the row's first AdsInterop call, because the set expected right after
        // subscribing already depends on these values.
        if (c.stored) Engine::PlayerPrefs::SetInt("typesadsavailable", *c.stored);
        if (c.legacy) Engine::PlayerPrefs::SetInt("AdmobDisabled", *c.legacy);
        AdsInterop::OnEnabledAdsChanged() += record;
        // Before a format list is passed in, the set is all or nothing: a stored 3 reads as
        // Everything here and shrinks to S only in InitAndGetAd(S), while a stored 0 reads as
        // None.
        const bool allAtSetUp =
            AdsInterop::enabledAds() ==
            (c.expected == AdTypeFlags::None ? AdTypeFlags::None : AdTypeFlags::Everything);
        EXPECT_TRUE(allAtSetUp) << c.name << ": the static set-up works out the set silently";
        EXPECT_EQ(AdsInterop::InitAndGetAd(S), c.expected) << c.name;
        EXPECT_EQ(AdsInterop::enabledAds(), c.expected) << c.name;
        if (c.changeRaised) {
            EXPECT_EQ(changes, std::vector<AdTypeFlags>{S}) << c.name << ": the shrink is raised once";
            // The default of -1 makes a missing key fail the comparison.
            EXPECT_EQ(Engine::PlayerPrefs::GetInt("typesadsavailable", -1), static_cast<int>(S)) << c.name;
            EXPECT_FALSE(Engine::PlayerPrefs::HasKey("AdmobDisabled"))
                << c.name << ": the legacy key is deleted";
        } else {
            EXPECT_TRUE(changes.empty()) << c.name << ": nothing changed, nothing raised";
        }
    }
}

TEST_F(AdsInteropTest, SettingTheSameSetRaisesNothing) {
    AdsInterop::InitAndGetAd(AdTypeFlags::Everything);
    // Subscribed after InitAndGetAd, so a change made by that call cannot reach `changes`.
    AdsInterop::OnEnabledAdsChanged() += record;
    AdsInterop::enabledAds(AdTypeFlags::Everything);
    EXPECT_TRUE(changes.empty());
    AdsInterop::enabledAds(AdTypeFlags::Rewarded | AdTypeFlags::Native);
    EXPECT_EQ(changes, std::vector<AdTypeFlags>{AdTypeFlags::Rewarded | AdTypeFlags::Native});
    // A frame runs before the preference is read, so the test allows the write to come later than
    // the event.
    harness.StepFrames(1);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("typesadsavailable"), 12);
}

TEST_F(AdsInteropTest, MuteRaisesOnChangeVisibilityOnEverySet) {
    int mutes = 0;
    std::vector<bool> visibility;
    AdsInterop::OnMuteSoundsChanged() += AdsInterop::FlagChange([&](bool) { ++mutes; });
    AdsInterop::OnFullscreenAdVisibilityChanged() +=
        AdsInterop::FlagChange([&](bool v) { visibility.push_back(v); });
    AdsInterop::muteSounds(false);
    EXPECT_EQ(mutes, 0) << "the current value raises nothing";
    AdsInterop::muteSounds(true);
    EXPECT_EQ(mutes, 1);
    AdsInterop::isFullscreenAdVisible(false);
    AdsInterop::isFullscreenAdVisible(false);
    EXPECT_EQ(visibility, (std::vector<bool>{false, false})) << "every set is raised";
}

TEST_F(AdsInteropTest, AdditionalAdsOnlyOnMobileWithAFormat) {
    EXPECT_FALSE(AdsInterop::AllowAdditionalAd()) << "desktop";
    // Only the platform changes between the two checks, so the set of formats is not what turns
    // the answer.
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
    EXPECT_TRUE(AdsInterop::AllowAdditionalAd());
    // The class is already in use here, so the test expects InitAndGetAd to take up the new 0 and
    // keep the set at None although Everything is requested.
    Engine::PlayerPrefs::SetInt("typesadsavailable", 0);
    AdsInterop::InitAndGetAd(AdTypeFlags::Everything);
    EXPECT_FALSE(AdsInterop::AllowAdditionalAd()) << "no format enabled";
}

}  // namespace
