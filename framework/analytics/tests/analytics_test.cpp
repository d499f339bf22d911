// The analytics facade and the engine-analytics sink: name validation, message parsing
// (numbers always with "."), the sinks each in their own guard, desktop runs dropping
// events, the screen event and the custom events the sink sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/engine_analytics.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/analytics/analytics_engine_log.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/core/awake_static.h"

namespace {

using Engine::RuntimePlatform;
using Kormo::AnalyticsFields;
using Kormo::AnalyticsManager;
using Kormo::AnalyticsValue;
using Kormo::AnalyticsLog::AnalyticsEngineLog;

// The cases log events through AnalyticsManager and compare what reaches a sink with what was
// logged. AnalyticsTest appends each delivered event to `sent` with its fields flattened to text,
// and ScreenEventTest reuses that recorder but triggers the events by changing the active scene.
// The parse cases call ParseMessage directly and need no sink. EngineSinkTest registers the engine
// sink through Subscrbe and reads back both the engine's event list and the file it writes. The
// current platform is shared state that must be set before logging, because it decides whether an
// event is delivered.
struct Sent {
    std::string name;
    std::string fields;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Platform::SetCurrent(RuntimePlatform::Android);
        AnalyticsManager::OnLogEvent() += recorder;
    }
    Engine::Testing::Harness harness;
    std::vector<Sent> sent;
    // Kept as a member, so that a test can hand the same callback to -= and add it again to change
    // its place among the sinks.
    AnalyticsManager::LogEventCallback recorder{
        [this](const std::string& name, const AnalyticsFields& fields) {
            sent.push_back({name, AnalyticsManager::ConvertFieldsToString(fields)});
        }};
};

// `times` counts pieces, not bytes: Repeat("€", 40) gives 40 characters in 120 bytes.
std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each case logs one event and checks both sides of the outcome: a valid name gives one event and
// no error, an invalid one gives no event and the error.
TEST_F(AnalyticsTest, EventNamesOfOneToFortyCharactersPass) {
    // The limit counts characters, not bytes: "ж" is two bytes, "€" three, "🚕" four.
    struct Case {
        std::string name;
        bool passes;
    };
    // Repeat("ж", 21) is 42 bytes but 21 characters, so a limit on bytes would wrongly reject it.
    // "level_" with 34 "ж" is exactly 40 characters in 74 bytes. The last case holds 20 cut-off
    // three-byte sequences: their 40 bytes count one each, and the "x" makes 41, one too many.
    for (const Case& c :
         {Case{"", false}, Case{"a", true}, Case{std::string(40, 'x'), true},
          Case{std::string(41, 'x'), false}, Case{Repeat("ж", 21), true}, Case{Repeat("ж", 40), true},
          Case{Repeat("ж", 41), false}, Case{Repeat("€", 40), true}, Case{Repeat("🚕", 40), true},
          Case{Repeat("🚕", 41), false}, Case{"level_" + Repeat("ж", 34), true},
          // Bytes that form no character count one each.
          Case{std::string(40, '\x80'), true}, Case{std::string(41, '\x80'), false},
          Case{Repeat("\xE2\x82", 20) + "x", false}}) {
        SCOPED_TRACE(testing::Message() << c.name.size() << " bytes");
        // Both records start empty for each case; otherwise the error logged for the empty name
        // would still be found when the valid "a" is checked.
        sent.clear();
        harness.ClearLog();
        AnalyticsManager::Log(c.name, "value");
        EXPECT_EQ(sent.size(), c.passes ? 1u : 0u);
        EXPECT_EQ(harness.LogContains(Engine::LogLevel::Error,
                                      "Invalid parameter name: Param names can be 1..40 characters long!"),
                  !c.passes)
            << harness.LogText();
    }
}

// The six calls deliver in order, so sent[i] belongs to the i-th call. A lone value is filed under
// the key "message", while a key and value pair keeps its own key.
TEST_F(AnalyticsTest, LogFormsBuildTheirFields) {
    AnalyticsManager::Log("Promo", "banner");
    AnalyticsManager::Log(Kormo::AnalyticsEvents::Promo, "");
    AnalyticsManager::Log(Kormo::AnalyticsEvents::DownloadFromServer, "asset_bundle", std::string("voices"));
    AnalyticsManager::Log("LevelComplete", "level", 3);
    AnalyticsManager::LogEvent(Kormo::AnalyticsEvents::Custom, "");
    AnalyticsManager::LogStartApplication();
    // An ASSERT, because the lines below index up to sent[5] and must not run on a shorter list.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].fields, "message:banner");
    EXPECT_EQ(sent[1].name, "Promo");
    EXPECT_EQ(sent[1].fields, "") << "an empty value means no fields";
    EXPECT_EQ(sent[2].name, "DownloadFromServer");
    EXPECT_EQ(sent[2].fields, "asset_bundle:voices");
    EXPECT_EQ(sent[3].fields, "level:3");
    EXPECT_EQ(sent[4].fields, "") << "an empty message means no fields";
    EXPECT_EQ(sent[5].name, "StartApplication");
}

// The recorder was added while the platform was Android, yet desktop events are dropped and the
// iOS one arrives without subscribing again: the platform is checked for each event, not at
// subscription.
TEST_F(AnalyticsTest, EventsAreDroppedOffMobilePlatforms) {
    for (RuntimePlatform platform : {RuntimePlatform::LinuxPlayer, RuntimePlatform::WindowsPlayer}) {
        Engine::Platform::SetCurrent(platform);
        AnalyticsManager::Log("Promo", "x");
    }
    EXPECT_TRUE(sent.empty()) << "no sink may be called on a desktop platform";
    Engine::Platform::SetCurrent(RuntimePlatform::IPhonePlayer);
    AnalyticsManager::Log("Promo", "x");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AnalyticsTest, AThrowingSinkDoesNotStarveTheNext) {
    // Taken out and added back below, so that the recorder stands behind the throwing sink. In
    // front of it, the recorder would get its events even if an exception ended the round.
    AnalyticsManager::OnLogEvent() -= recorder;
    AnalyticsManager::OnLogEvent() += AnalyticsManager::LogEventCallback(
        [](const std::string&, const AnalyticsFields&) { throw std::runtime_error("sink down"); });
    AnalyticsManager::OnLogEvent() += recorder;
    AnalyticsManager::Log("Promo", "one");
    // The second event shows that the earlier failure did not detach the recorder.
    AnalyticsManager::Log("Promo", "two");
    EXPECT_EQ(sent.size(), 2u) << "the sink after a failing one still gets every event";
    EXPECT_EQ(harness.CountLog("Log Event"), 2) << harness.LogText();
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "sink down")) << harness.LogText();
}

TEST(AnalyticsParseTest, MessageTextToFields) {
    struct Case {
        const char* message;
        const char* fields;      // as ConvertFieldsToString gives them
        // Compared besides the text, because the text "a:7" looks the same whether the value is an
        // integer or a string.
        std::vector<int> kinds;  // variant index per field: 0 text, 1 integer, 2 float
    };
    // Fields split at ";" and key from value at ":". Only plain digits that fit become integers:
    // "-3" and 99999999999, which exceeds 32 bits, stay text, as do "1.2.3" and a lone ".". Spaces
    // around a number are dropped, but those in a key or a plain message stay. Empty pieces are
    // skipped, so "a::2" gives a the value 2, while the third piece of "a:b:c" is ignored. A
    // repeated key keeps its last value, which is also why "x;y" ends as message y.
    const Case cases[] = {
        {"level:5;time:1.5;name:red", "level:5;time:1.5;name:red", {1, 2, 0}},
        {"hello", "message:hello", {0}},
        {" hi there ", "message: hi there ", {0}},
        {"a:1.2.3", "a:1.2.3", {0}},
        {"a: 7 ", "a:7", {1}},
        {"a:99999999999", "a:99999999999", {0}},
        {"a:-3", "a:-3", {0}},
        {"a:.", "a:.", {0}},
        {"k :v", "k :v", {0}},
        {"a:b:c", "a:b", {0}},
        {";;a:1;;", "a:1", {1}},
        {":;a::2", "a:2", {1}},
        {"a:1;a:2", "a:2", {1}},
        {"x;y", "message:y", {0}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const AnalyticsFields fields = AnalyticsManager::ParseMessage(c.message);
        EXPECT_EQ(AnalyticsManager::ConvertFieldsToString(fields), c.fields);
        std::vector<int> kinds;
        // The index follows the order of the alternatives in AnalyticsValue, so reordering them
        // changes the numbers expected above.
        for (const auto& [key, value] : fields) kinds.push_back(static_cast<int>(value.index()));
        EXPECT_EQ(kinds, c.kinds);
    }
}

// A locale whose decimal mark is a comma, as on a device set to German.
struct CommaDecimal : std::numpunct<char> {
    // Streams using this facet write 1.5 as "1,5" and stop reading "1.5" at the point.
    char do_decimal_point() const override { return ','; }
};

TEST(AnalyticsParseTest, NumbersUseThePointWhateverTheLocale) {
    // The new locale takes ownership of the facet, so nothing deletes it here. Parsing and
    // formatting both run while it is global, since either could pick up the comma.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const AnalyticsFields fields = AnalyticsManager::ParseMessage("time:1.5");
    const std::string text = AnalyticsManager::ConvertFieldsToString(fields);
    // Restored before the first assertion: a failing ASSERT leaves the test at once and would
    // leave the comma locale in force for later tests.
    std::locale::global(previous);
    const AnalyticsValue* time = fields.Find("time");
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(std::holds_alternative<float>(*time));
    EXPECT_FLOAT_EQ(std::get<float>(*time), 1.5f) << "1.5 must never become 15";
    EXPECT_EQ(text, "time:1.5");
}

class ScreenEventTest : public AnalyticsTest {
protected:
    // The first scene made becomes active without a change notification.
    void SetUp() override {
        AnalyticsTest::SetUp();
        // Uses up that silent first activation, so that the first Activate in a test already
        // counts as a change.
        Engine::SceneManager::CreateScene("InitScene");
    }
    void Activate(const char* name) {
        Engine::SceneManager::SetActiveScene(Engine::SceneManager::CreateScene(name));
    }
};

TEST_F(ScreenEventTest, EveryActiveSceneChangeLogsItsName) {
    Activate("MainMenu");
    Activate("None");
    // Set between two activations: MainMenu was logged without a suffix, and Pilot now becomes
    // "Pilot_2".
    AnalyticsManager::game_mode = 2;
    Activate("Pilot");
    ASSERT_EQ(sent.size(), 2u) << "\"None\" logs no screen event";
    EXPECT_EQ(sent[0].name, "LogScreen");
    EXPECT_EQ(sent[0].fields, "message:MainMenu");
    EXPECT_EQ(sent[1].fields, "message:Pilot_2");
}

TEST_F(ScreenEventTest, HooksRenameOrSuppressAndAFailingHookIsLogged) {
    AnalyticsManager::OnScreenViewLog() += AnalyticsManager::ScreenViewCallback(
        [](std::string&, Engine::Scene) { throw std::runtime_error("hook down"); });
    // Added after the throwing hook, so the "!" in the result proves that a failing hook does not
    // stop the next. The name is passed by reference: "SchoolRoom" leaves as "SchoolRoom!" and
    // "Hidden" leaves empty.
    AnalyticsManager::OnScreenViewLog() += AnalyticsManager::ScreenViewCallback(
        [](std::string& name, Engine::Scene) { name = name == "Hidden" ? "" : name + "!"; });
    Activate("SchoolRoom");
    Activate("Hidden");
    ASSERT_EQ(sent.size(), 1u) << "a hook that empties the name suppresses the event";
    EXPECT_EQ(sent[0].fields, "message:SchoolRoom!");
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "OnScreenViewLog")) << harness.LogText();
}

class EngineSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the test as well as after it, because lines left by an interrupted run
        // would break the comparison of the whole file.
        std::filesystem::remove_all(dir);
        Engine::Platform::SetDataPath(dir);
        Engine::Platform::SetCurrent(RuntimePlatform::Android);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    Engine::Testing::Harness harness;
    const std::filesystem::path dir = Engine::Testing::TempDir() / "kormo-analytics-sink";
};

TEST_F(EngineSinkTest, SendsCustomEventsAndWritesOneLineEach) {
    AnalyticsEngineLog::Subscrbe();
    AnalyticsEngineLog::Subscrbe();
    AnalyticsManager::Log("Promo", AnalyticsFields{});
    AnalyticsManager::Log("LogScreen", "MainMenu");
    // The integer and the float keep their types, but 1 << 40 does not fit 32 bits and arrives as
    // the string "1099511627776", quoted in the file too.
    AnalyticsManager::Log("Custom",
                          AnalyticsFields{{"level", 5}, {"time", 1.5f}, {"big", std::int64_t{1} << 40}});

    const auto events = Engine::EngineAnalytics::Events();
    ASSERT_EQ(events.size(), 3u) << "subscribing twice must not send twice";
    EXPECT_TRUE(events[0].fields.empty());
    ASSERT_EQ(events[1].fields.size(), 1u);
    // The sink files the message of a LogScreen event under "screen" instead of "message".
    EXPECT_EQ(events[1].fields[0].first, "screen");
    EXPECT_EQ(std::get<std::string>(events[1].fields[0].second), "MainMenu");
    ASSERT_EQ(events[2].fields.size(), 3u);
    EXPECT_EQ(std::get<std::int32_t>(events[2].fields[0].second), 5);
    EXPECT_EQ(std::get<float>(events[2].fields[1].second), 1.5f);
    EXPECT_EQ(std::get<std::string>(events[2].fields[2].second), "1099511627776")
        << "other values go as text";

    std::ifstream file(dir / "analytics-events.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    // Comparing the whole list fixes the number and order of the lines. An event without fields
    // has no "fields" key at all, and fields keep the order in which they were given.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"name":"Promo"})",
                         R"({"name":"LogScreen","fields":{"screen":"MainMenu"}})",
                         R"({"name":"Custom","fields":{"level":5,"time":1.5,"big":"1099511627776"}})",
                     }));
}

TEST_F(EngineSinkTest, SubscrbeStopsAtOnceWhenStartupInitializationIsOff) {
    Kormo::AwakeStatic::enabled = false;
    EXPECT_THROW(AnalyticsEngineLog::Subscrbe(), Kormo::AwakeStatic::SkipAwakeStatic);
    // Put back at once, because the switch is one static for the whole process. EXPECT_THROW does
    // not leave the test when it fails, so this line runs either way.
    Kormo::AwakeStatic::enabled = true;
    // Logged with the switch on again, so an empty event list can only mean that the stopped call
    // had registered no sink.
    AnalyticsManager::Log("Promo", "x");
    EXPECT_TRUE(Engine::EngineAnalytics::Events().empty()) << "a stopped hook subscribes nothing";
}

TEST_F(EngineSinkTest, NothingIsSentOnTheDesktopAndNoFileIsMade) {
    // Replaces the Android setting of SetUp before subscribing, so that both the subscription and
    // the event happen on a desktop platform.
    Engine::Platform::SetCurrent(RuntimePlatform::LinuxPlayer);
    AnalyticsEngineLog::Subscrbe();
    AnalyticsManager::Log("Promo", "x");
    EXPECT_TRUE(Engine::EngineAnalytics::Events().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "analytics-events.jsonl"));
}

TEST_F(EngineSinkTest, OnIosTrackingIsLimitedAndDeviceStatsAreOff) {
    for (RuntimePlatform platform : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer}) {
        // Drops what the previous platform set, so that each turn sees only the effect of its own
        // Subscrbe call, which must follow the platform change.
        Engine::EngineAnalytics::Reset();
        Engine::Platform::SetCurrent(platform);
        AnalyticsEngineLog::Subscrbe();
        const bool ios = platform == RuntimePlatform::IPhonePlayer;
        EXPECT_EQ(Engine::EngineAnalytics::limitUserTracking(), ios);
        EXPECT_EQ(Engine::EngineAnalytics::deviceStatsEnabled(), !ios);
    }
}

}  // namespace
