// ConstSettings: referral links per platform and version numbers.
#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "framework/utility/const_settings.h"

namespace {

using Engine::RuntimePlatform;
using Kormo::ConstSettings;

// Checks the pure text helpers of ConstSettings as tables of input and expected output, and its
// platform-dependent lookups under a harness. Link tests choose the platform after creating the
// harness and before asking for an address, because the result follows the current platform. The
// alias lookup takes the platform as an argument instead.
TEST(ConstSettingsVersion, JoinsTheDigits) {
    struct Case {
        std::string_view text;
        std::uint32_t expected;
    };
    // Digits are joined without padding or weights, so "2.10.3" gives 2103, and other characters
    // are skipped. Text without digits gives 1, as does 4294967296, which is one more than 32 bits
    // hold. A real zero stays 0.
    for (const Case& c :
         {Case{"1.2.3", 123}, Case{"2.10.3", 2103}, Case{"v7-beta", 7}, Case{"", 1}, Case{"abc", 1},
          Case{"4294967295", 4294967295u}, Case{"4.294.967.296", 1}, Case{"0.0", 0}}) {
        EXPECT_EQ(ConstSettings::GetVersionNumber(c.text), c.expected) << "version \"" << c.text << "\"";
    }
}

TEST(ConstSettingsLinks, ReferralLinkPerPlatform) {
    struct Case {
        RuntimePlatform platform;
        std::string_view alias, source, medium, campaign, bundle;
        std::string expected;
    };
    // On Android the referrer is a single query value, so its inner = and & are escaped as %3D and
    // %26, and without a source it is left out even when a medium is given. On iOS ibi and isi
    // appear just when a bundle is passed, and empty utm parts are skipped. Desktop platforms give
    // an empty link.
    const Case cases[] = {
        {RuntimePlatform::Android, "com.kormo.professions", "OpenSelf", "kormo_referral", "",
         "com.kormo.professions",
         "market://"
         "details?id=com.kormo.professions&referrer=utm_source%3DOpenSelf%26utm_medium%3Dkormo_referral"},
        {RuntimePlatform::Android, "com.kormo.professions", "mail", "", "spring", "",
         "market://details?id=com.kormo.professions&referrer=utm_source%3Dmail%26utm_campaign%3Dspring"},
        {RuntimePlatform::Android, "com.kormo.professions", "", "kormo_referral", "", "",
         "market://details?id=com.kormo.professions"},
        {RuntimePlatform::IPhonePlayer, "123456", "OpenSelf", "kormo_referral", "spring",
         "com.kormo.professions",
         "https://kormo.page.link/"
         "?link=https%3A%2F%2Fapps.apple.com%2Fapp%2Fid123456&ibi=com.kormo.professions"
         "&isi=123456&utm_source=OpenSelf&utm_medium=kormo_referral&utm_campaign=spring&efr=1"},
        {RuntimePlatform::IPhonePlayer, "123456", "OpenSelf", "", "", "",
         "https://kormo.page.link/"
         "?link=https%3A%2F%2Fapps.apple.com%2Fapp%2Fid123456&utm_source=OpenSelf&efr=1"},
        {RuntimePlatform::LinuxPlayer, "com.kormo.professions", "OpenSelf", "kormo_referral", "", "", ""},
        {RuntimePlatform::WindowsPlayer, "com.kormo.professions", "OpenSelf", "kormo_referral", "", "", ""},
        {RuntimePlatform::OSXPlayer, "com.kormo.professions", "OpenSelf", "kormo_referral", "", "", ""},
    };
    for (const Case& c : cases) {
        Engine::Testing::Harness harness;
        Engine::Platform::SetCurrent(c.platform);
        EXPECT_EQ(ConstSettings::GetUTMLink(c.alias, c.source, c.medium, c.campaign, c.bundle), c.expected)
            << "platform " << static_cast<int>(c.platform) << ", source \"" << c.source << "\"";
    }
}

TEST(ConstSettingsLinks, ShortAliasLogsTheErrorAndGivesNothing) {
    Engine::Testing::Harness harness;
    Engine::Platform::SetCurrent(RuntimePlatform::Android);
    // On Android the alias is the application identifier, so a single character makes it too short
    // for a market address.
    Engine::Platform::SetApplicationIdentifier("x");
    EXPECT_EQ(ConstSettings::GetApplicationMarketURL(), "");
    EXPECT_TRUE(harness.LogContains("ConstSettings: GetMarketURL( app_alias ) is empty"))
        << harness.LogText();
}

TEST(ConstSettingsLinks, IosAliasIsTheTrackIdOfTheOwnListing) {
    Engine::Testing::Harness harness;
    Engine::Platform::SetCurrent(RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(ConstSettings::GetApplicationAlias(RuntimePlatform::IPhonePlayer), "") << "no listing known";
    // The source answers for one bundle and returns an empty string for others, so the match below
    // shows that it was asked with the application's own identifier.
    ConstSettings::SetTrackIdSource([](std::string_view bundle) {
        return bundle == "com.kormo.professions" ? std::string("987654") : std::string{};
    });
    EXPECT_EQ(ConstSettings::GetApplicationAlias(RuntimePlatform::IPhonePlayer), "987654");
    // Android returns the identifier itself, even with a track id source set.
    EXPECT_EQ(ConstSettings::GetApplicationAlias(RuntimePlatform::Android), "com.kormo.professions");
}

}  // namespace
