// The analytics-service sink: names and texts cut to the service's limits, numbers as they
// are, the scene change as a sampled screen view, and failures that drop the event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/platform/remote_services.h"
#include "engine/testing/harness.h"
#include "framework/analytics/analytics_cloud_log.h"

namespace {

using Engine::AnalyticsService;
using Kormo::AnalyticsFields;
using Kormo::AnalyticsLog::AnalyticsCloudLog;

// Checks what the sink hands to the analytics service by recording its calls. The fixture installs
// a recorder that appends each name and its parameters to `sent`; the tests then call Log
// directly, without the facade, and compare the vector, where an unchanged size means a dropped
// event. The last test works on the sampling flag, first by direct draws and then through
// Subscribe and a remote-settings update.
struct Sent {
    std::string name;
    std::vector<AnalyticsService::Parameter> parameters;
};

class AnalyticsCloudLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsService::SetRecorder([this](const std::string& name, const auto& parameters) {
            sent.push_back({name, parameters});
        });
        // The flag is static and a test below leaves it false, so each test starts with it on.
        AnalyticsCloudLog::collectScreenView = true;
    }
    Engine::Testing::Harness harness;
    std::vector<Sent> sent;
};

TEST_F(AnalyticsCloudLogTest, NamesTextsAndNumbersReachTheServiceWithinItsLimits) {
    const std::string longName(45, 'e');
    // The blanks reveal the order of the steps: cutting these 124 characters first and trimming
    // afterwards would leave 98 letters, not 100.
    const std::string padded = "  " + std::string(120, 't') + "  ";
    AnalyticsCloudLog::Log(longName, AnalyticsFields{{"text", padded},
                                                     {"small", std::int32_t{7}},
                                                     {"wide", std::int64_t{5'000'000'000}},
                                                     {"half", 0.5f}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, std::string(40, 'e')) << "the name is cut to 40 characters";
    // The 32-bit 7 is expected as a 64-bit integer and the float as a double; 0.5 is exact in both
    // types, so plain equality works. The "wide" value does not fit in 32 bits and would expose a
    // narrowing.
    const std::vector<AnalyticsService::Parameter> expected{
        {"text", std::string(100, 't')},
        {"small", std::int64_t{7}},
        {"wide", std::int64_t{5'000'000'000}},
        {"half", 0.5},
    };
    EXPECT_EQ(sent[0].parameters, expected) << "trimmed, then cut to 100; numbers unchanged";

    AnalyticsCloudLog::Log("Plain", AnalyticsFields{});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].parameters.empty());
}

TEST_F(AnalyticsCloudLogTest, TheSceneChangeIsAScreenViewWhenThisRunCollectsThem) {
    AnalyticsCloudLog::Log("LogScreen", AnalyticsFields{{"message", "SchoolRoom"}, {"from", "MainMenu"}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, AnalyticsService::ScreenViewEvent);
    // The vectors are compared in order: screen class, screen name, then the remaining fields
    // without "message".
    const std::vector<AnalyticsService::Parameter> expected{
        {std::string(AnalyticsService::ScreenClassParameter), std::string("game.scene")},
        {std::string(AnalyticsService::ScreenNameParameter), std::string("SchoolRoom")},
        {"from", std::string("MainMenu")},
    };
    EXPECT_EQ(sent[0].parameters, expected);

    AnalyticsCloudLog::Log("LogScreen", AnalyticsFields{});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].name, "LogScreen") << "without fields it is a plain event";

    AnalyticsCloudLog::Log("LogScreen", AnalyticsFields{{"scene", "X"}});
    EXPECT_EQ(sent.size(), 2u) << "a screen view without its message is dropped";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "AnalyticsCloudLog"));

    AnalyticsCloudLog::collectScreenView = false;
    AnalyticsCloudLog::Log("LogScreen", AnalyticsFields{{"message", "SchoolRoom"}});
    EXPECT_EQ(sent.size(), 2u) << "a run that does not collect screen views sends none";
}

TEST_F(AnalyticsCloudLogTest, OneRunInNCollectsScreenViewsAndTheRemoteSettingChangesN) {
    // At or below 1 the flag must be true each time; the repeats make it very unlikely that a
    // random draw would pass for this rule.
    for (int n : {1, 0, -3}) {
        Engine::RemoteSettings::Set({{AnalyticsCloudLog::screenViewSetting, n}});
        for (int run = 0; run < 20; ++run) {
            AnalyticsCloudLog::RefreshCollectScreenViewEvent();
            EXPECT_TRUE(AnalyticsCloudLog::collectScreenView) << "n = " << n;
        }
    }
    // With no remote value, GetInt falls back to screenViewReduceFactor, which is 10.
    Engine::RemoteSettings::Set({});
    int collecting = 0;
    const int runs = 2000;
    for (int run = 0; run < runs; ++run) {
        AnalyticsCloudLog::RefreshCollectScreenViewEvent();
        collecting += AnalyticsCloudLog::collectScreenView ? 1 : 0;
    }
    // About 200 of the 2000 draws should collect, and 101 to 399 are accepted. The standard
    // deviation is about 13, so chance alone practically never fails the test.
    EXPECT_GT(collecting, runs / 10 / 2) << "the default n of 10: about one run in ten";
    EXPECT_LT(collecting, runs / 10 * 2);

    AnalyticsCloudLog::Subscribe();
    // Subscribe has just drawn with n = 10, so the flag may be either value. Setting n to 1 makes
    // the outcome certain, provided the update reaches the handler; without it the check would
    // pass only about one time in ten.
    Engine::RemoteSettings::Set({{AnalyticsCloudLog::screenViewSetting, 1}});
    EXPECT_TRUE(AnalyticsCloudLog::collectScreenView) << "an update of the remote settings decides again";
}

}  // namespace
