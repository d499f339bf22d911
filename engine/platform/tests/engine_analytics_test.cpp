// The engine-analytics stand-in: the JSON line of an event, the file made with the first
// event and appended to, and a failing write warned about once while events are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/engine_analytics.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"

namespace {

using Engine::EngineAnalytics;

TEST(EngineAnalyticsTest, JsonLineKeepsFieldOrderAndShortFloats) {
    EXPECT_EQ(EngineAnalytics::ToJsonLine({"Start", {}}), R"({"name":"Start"})");
    EXPECT_EQ(EngineAnalytics::ToJsonLine({"E", {{"z", std::string("t\"x")}, {"a", 3}, {"f", 1.1f}}}),
              R"({"name":"E","fields":{"z":"t\"x","a":3,"f":1.1}})");
}

class EngineAnalyticsFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    Engine::Testing::Harness harness;
    const std::filesystem::path dir = Engine::Testing::TempDir() / "kormo-engine-analytics";
};

TEST_F(EngineAnalyticsFileTest, FileIsMadeWithTheFirstEventAndAppended) {
    std::filesystem::remove_all(dir);
    Engine::Platform::SetDataPath(dir / "nested");
    EXPECT_FALSE(std::filesystem::exists(EngineAnalytics::FilePath()));
    EngineAnalytics::CustomEvent("one");
    EngineAnalytics::CustomEvent("two", {{"k", 1}});
    std::ifstream file(dir / "nested" / "analytics-events.jsonl");
    std::string first, second, rest;
    std::getline(file, first);
    std::getline(file, second);
    EXPECT_EQ(first, R"({"name":"one"})");
    EXPECT_EQ(second, R"({"name":"two","fields":{"k":1}})");
    EXPECT_FALSE(std::getline(file, rest)) << "one line per event";
}

TEST_F(EngineAnalyticsFileTest, FailedWritesAreWarnedOnceAndEventsStillRecorded) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    Engine::Platform::SetDataPath(dir / "file" / "data");  // a folder under a plain file
    EngineAnalytics::CustomEvent("one");
    EngineAnalytics::CustomEvent("two");
    EXPECT_EQ(harness.CountLog("EngineAnalytics: cannot write"), 1) << harness.LogText();
    EXPECT_EQ(EngineAnalytics::Events().size(), 2u);
}

}  // namespace
