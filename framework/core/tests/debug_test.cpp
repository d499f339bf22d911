// Log channels: switches for every channel, defaults in a release build, the exact tag,
// the debug toggle, and the catch-and-log message.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/debug.h"

namespace {

using Kormo::Utility::KormoDebug;
using Kormo::Utility::KormoDebugExtensions;

// The per-channel test loops over this hand-written list, so a new channel is covered only once it
// is added here.
constexpr KormoDebug kAllChannels[] = {
    KormoDebug::Game,         KormoDebug::ADS,         KormoDebug::Audio,       KormoDebug::Analytics,
    KormoDebug::AssetBundles, KormoDebug::SceneLoader, KormoDebug::Localization};

// Runs each test as a release build. The old flag is read by a member initializer, which runs
// before SetUp changes it, so TearDown puts back the value from before the test.
class DebugChannelTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Platform::SetDevelopmentBuild(false); }
    void TearDown() override { Engine::Platform::SetDevelopmentBuild(wasDevelopment_); }
    Engine::Testing::Harness harness;

private:
    bool wasDevelopment_ = Engine::Platform::IsDevelopmentBuild();
};

TEST_F(DebugChannelTest, ReleaseBuildHidesGameLogButNotWarningsAndErrors) {
    // Nothing has touched the Game switch yet, so this call shows the release default: Log is
    // filtered, while Warning and Error get through with the channel off.
    KormoDebugExtensions::Log(KormoDebug::Game, "hidden line");
    KormoDebugExtensions::Warning(KormoDebug::Game, "warned");
    KormoDebugExtensions::Error(KormoDebug::Game, "failed");
    EXPECT_FALSE(harness.LogContains("hidden line")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning, "KORMO Game ► warned")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "KORMO Game ► failed")) << harness.LogText();

    KormoDebugExtensions::SetEnabled(KormoDebug::Game, true);
    KormoDebugExtensions::Log(KormoDebug::Game, "shown line");
    // Must be an ASSERT, because back() on an empty list in the next line is undefined behaviour.
    ASSERT_FALSE(harness.LogLines().empty());
    EXPECT_EQ(harness.LogLines().back().message, "KORMO Game ► shown line") << "tag, then the message";
}

TEST_F(DebugChannelTest, EveryChannelHasItsOwnSwitchAndDefaultsOffInRelease) {
    for (KormoDebug channel : kAllChannels) {
        EXPECT_FALSE(KormoDebugExtensions::IsEnabled(channel))
            << KormoDebugExtensions::Name(channel) << " must default to off in a release build";
    }
    // Localization has the highest value: its switch must exist and be independent.
    for (KormoDebug channel : kAllChannels) {
        // One channel is on at a time and all seven are read back. Two channels sharing a switch
        // would show up as a second one reading true.
        KormoDebugExtensions::SetEnabled(channel, true);
        for (KormoDebug other : kAllChannels)
            EXPECT_EQ(KormoDebugExtensions::IsEnabled(other), other == channel)
                << "switching " << KormoDebugExtensions::Name(channel) << " on must change only itself, not "
                << KormoDebugExtensions::Name(other);
        // Back to off before the next round, otherwise the check that only the current channel is
        // on would fail there.
        KormoDebugExtensions::SetEnabled(channel, false);
    }
}

// No switch is set in this test, so IsEnabled answers from the defaults. Localization and Game
// follow the build flag, while the other two have sources of their own and stay off.
TEST_F(DebugChannelTest, DevelopmentBuildTurnsTheBuildChannelsOn) {
    Engine::Platform::SetDevelopmentBuild(true);
    EXPECT_TRUE(KormoDebugExtensions::IsEnabled(KormoDebug::Localization));
    EXPECT_TRUE(KormoDebugExtensions::IsEnabled(KormoDebug::Game));
    EXPECT_FALSE(KormoDebugExtensions::IsEnabled(KormoDebug::Audio))
        << "Audio follows audio_controller_debug";
    EXPECT_FALSE(KormoDebugExtensions::IsEnabled(KormoDebug::Analytics))
        << "Analytics follows an editor preference";
}

TEST_F(DebugChannelTest, TagsAreExact) {
    EXPECT_EQ(KormoDebugExtensions::GetTag(KormoDebug::SceneLoader), "KORMO SceneLoader ► ");
    EXPECT_EQ(KormoDebugExtensions::GetTag(KormoDebug::ADS), "KORMO ADS ► ");
    // GetTag includes the arrow and trailing space, so a message can be appended directly.
    // GetColoredTag takes the name without them and adds them inside the bold part, and it also
    // puts the # before the colour.
    EXPECT_EQ(KormoDebugExtensions::GetColoredTag("KORMO ADS", "0CB307"),
              "<color=#0CB307><b>KORMO ADS ► </b></color>");
}

TEST_F(DebugChannelTest, DebugToggleOffReturnsChannelsToDefaultNotOff) {
    // The explicit off comes first to show that the toggle overrides it.
    KormoDebugExtensions::SetEnabled(KormoDebug::Audio, false);
    KormoDebugExtensions::SetDebugKormo(true);
    EXPECT_TRUE(KormoDebugExtensions::DebugKormo());
    EXPECT_TRUE(KormoDebugExtensions::IsEnabled(KormoDebug::Audio));
    KormoDebugExtensions::SetDebugKormo(false);
    // Reads the raw switch because IsEnabled cannot tell the two cases apart: Audio's default is
    // off here, so it would be false for an explicit off as well. Zero means that no explicit
    // choice is stored.
    EXPECT_EQ(KormoDebugExtensions::Switch(KormoDebug::Audio), 0)
        << "off on the toggle means back to default";
}

TEST_F(DebugChannelTest, LogWithTargetPutsTheTypeNameBetweenTagAndMessage) {
    struct Sample {};
    // ADS is off by default in a release build, so without this the line would never reach the
    // log.
    KormoDebugExtensions::SetEnabled(KormoDebug::ADS, true);
    // Nothing is inserted between the type name and the message, which is why the message brings
    // its own colon. The name is the bare "Sample", although the type is local to the test.
    KormoDebugExtensions::Log(KormoDebug::ADS, Sample{}, ": ready");
    EXPECT_TRUE(harness.LogContains("KORMO ADS ► Sample: ready")) << harness.LogText();
}

TEST(CatchedExceptionTest, MessageIsPrefixTypeAndMessage) {
    Engine::Testing::Harness harness;
    const std::logic_error failure("x");
    // The text is the prefix, a space, the type name without its std:: namespace, then " - " and
    // what().
    EXPECT_STREQ(Kormo::CatchedException("SafeEvent", failure).what(), "SafeEvent logic_error - x");
    Kormo::Utils::LogException(failure, "SafeEvent");
    ASSERT_FALSE(harness.LogLines().empty());
    EXPECT_EQ(harness.LogLines().back().level, Engine::LogLevel::Exception);
    EXPECT_EQ(harness.LogLines().back().message, "SafeEvent logic_error - x");

    // Audio is not switched on in this test, yet the exception is logged. A space is put after the
    // text: "KORMO Audio ► " + "load:" + " " + "runtime_error - gone".
    KormoDebugExtensions::Exception(KormoDebug::Audio, "load:", std::runtime_error("gone"));
    EXPECT_EQ(harness.LogLines().back().message, "KORMO Audio ► load: runtime_error - gone");
}

}  // namespace
