// Local notifications: the request's JSON form and its times, the Android back-end against
// the plug-in stand-in (the first request of an installation, a missing plug-in, a call that
// throws), the silent back-end elsewhere, the scene component's choice of text and its
// once-per-identifier rule, and the developer menu's two contributions.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/notifications_plugin.h"
#include "engine/platform/platform.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/service_container.h"
#include "framework/notifications/native_notifications.h"
#include "framework/notifications/notification_builder.h"
#include "framework/testing/test_boot.h"

namespace {

using Builder = Kormo::NativeNotifications::Builder;
using Clock = std::chrono::system_clock;
using Engine::NotificationPluginStandIn;
using Kormo::DayOfWeek;
using Kormo::NativeNotifications;
using Kormo::NotificationBuilder;

// A local moment (year, month 1-12, day, hour, minute).
Clock::time_point Local(int year, int month, int day, int hour, int minute) {
    // The zeroed fields leave the seconds at 0. tm counts years from 1900 and months from 0, so
    // December 2026 is stored as 126 and 11.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime work out whether daylight saving applies to that date. The component's Build
    // does the same, so both sides agree in whatever time zone the tests run.
    t.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&t));
}

// Milliseconds since the epoch, the unit in which a request holds its targetTime, so that expected
// moments can be compared as plain integers.
std::int64_t Millis(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before a test makes its first call, because the back-end is made for the platform in
        // force at that time.
        Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
        plugin = NotificationPluginStandIn::Registered();
        ASSERT_NE(plugin, nullptr) << "the module's registration puts the plug-in's stand-in on the bridge";
        // 2026-12-28 is a Monday.
        NativeNotifications::SetClockForTests([] { return Local(2026, 12, 28, 15, 0); });
    }
    void TearDown() override { Engine::Platform::Reset(); }

    // The lambda is called on the spot, since the definition's fields have to be set one by one
    // inside a member initializer.
    Kormo::Testing::TestBoot boot{[] {
        Kormo::Testing::TestBootDef def;
        def.buildList = {{"InitScene", ""}};
        def.afterFirstScene = false;
        return def;
    }()};
    std::shared_ptr<NotificationPluginStandIn> plugin;
};

// Pins the exact text handed to the plug-in: key order, units, defaults and the JSON type of each
// flag.
TEST_F(Notifications, TheRequestIsTheJsonThePluginReads) {
    Builder request(7, "Title", "Body", true);
    // The 60 seconds count from the stopped clock, so 15:00 becomes the 15:01 expected below.
    request.DelaySeconds(60).RepeatDays(2).OpenIntent("open").Sound(false).OpenUrl("https://example.org");
    // ordered_json keeps the keys in the order of the text; the plain json type would sort them
    // and hide a change of order.
    const auto json = nlohmann::ordered_json::parse(request.ToJson());
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "message", "targetTime", "repeatRate",
                                              "intentInfo", "sound", "visibleIcon", "url", "backgroundName",
                                              "smallIconName", "styleName", "isCustomNotification"}));
    EXPECT_EQ(json["repeatRate"].get<std::int64_t>(), 2LL * 86'400'000) << "days in milliseconds";
    EXPECT_EQ(json["targetTime"].get<std::int64_t>(), Millis(Local(2026, 12, 28, 15, 1)));
    // The sound and icon flags travel as the numbers 0 and 1, while isCustomNotification is a JSON
    // boolean. The comparison tells the two apart, as false does not equal 0 here.
    EXPECT_EQ(json["sound"], 0);
    EXPECT_EQ(json["visibleIcon"], 1);
    // The request set none of these three names, so the values seen are the builder's defaults.
    EXPECT_EQ(json["backgroundName"], "kormo_style_1");
    EXPECT_EQ(json["smallIconName"], "ic_notify_small_gamepad");
    EXPECT_EQ(json["styleName"], "kormo_notification_default");
    EXPECT_EQ(json["isCustomNotification"], true);
}

TEST_F(Notifications, DayOfWeekMomentsAreThatDayAtOneMinutePastPlusTheTime) {
    struct Case {
        const char* what;
        Clock::time_point now;
        DayOfWeek day;
        Clock::time_point expected;
    };
    // All cases ask for 9:30 and expect 9:31. The first yields a moment 5 h 29 min before its own
    // "now", the second goes six days ahead and over the year's end, the third a single day.
    const Case cases[] = {
        {"on a Monday, the same day even when passed", Local(2026, 12, 28, 15, 0), DayOfWeek::Monday,
         Local(2026, 12, 28, 9, 31)},
        {"on a Tuesday, the next Monday", Local(2026, 12, 29, 8, 0), DayOfWeek::Monday,
         Local(2027, 1, 4, 9, 31)},
        {"on a Saturday, Sunday is tomorrow", Local(2027, 1, 2, 23, 0), DayOfWeek::Sunday,
         Local(2027, 1, 3, 9, 31)},
    };
    for (const Case& c : cases) {
        // The moment is captured by value because the clock function stays installed after the
        // loop, when the table of cases is gone. It must be set before TargetTime, which works out
        // the date from the current day.
        NativeNotifications::SetClockForTests([now = c.now] { return now; });
        Builder request;
        request.TargetTime(c.day, 9, 30);
        EXPECT_EQ(request.targetTime, Millis(c.expected)) << c.what;
    }
}

TEST_F(Notifications, ARequestWithoutTimeIsRefusedAndAnUnsetIdIsDrawn) {
    // Identifier and texts are given, so the missing time is the sole reason left for a refusal.
    Builder none(5, "T", "M");
    EXPECT_FALSE(none.Build());
    EXPECT_TRUE(boot.harness().LogContains(
        Engine::LogLevel::Error, "NativeNotifications: Unable to build a notification without target time."));
    EXPECT_TRUE(plugin->ScheduledRequests().empty());

    Builder request;
    // No identifier is passed. Build draws one from 50 to 1499 and writes it back into the
    // request, which lets the last check look it up in the plug-in.
    request.Title("T").Message("M").DelayMillis(1000);
    ASSERT_TRUE(request.Build());
    EXPECT_GE(request.id, 50);
    EXPECT_LE(request.id, 1499);
    EXPECT_EQ(plugin->ScheduledRequests().count(request.id), 1u);
}

// The first Build finds the "ObsoleteNotifications" preference unset, cancels the old requests and
// stores 1; the second finds it set and goes straight to initNotification. The call list would
// differ if the preference were already set at the start.
TEST_F(Notifications, OnlyTheFirstRequestOfAnInstallationCancelsObsoleteOnesFirst) {
    Builder(1, "A", "a").DelayMillis(1000).Build();
    Builder(2, "B", "b").DelayMillis(1000).Build();
    std::vector<std::string> methods;
    for (const auto& call : plugin->Calls()) methods.push_back(call.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"cancelObsoleteNotifications", "initNotification",
                                                 "initNotification"}));
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("ObsoleteNotifications"), 1);
    EXPECT_TRUE(plugin->ChannelCreated());
}

TEST_F(Notifications, TheBackEndForwardsEveryOperation) {
    Builder(3, "A", "a").DelayMillis(1000).Build();
    // A second request shows that cancelling identifier 3 leaves the others in place: 4 must still
    // be in the list read back.
    Builder(4, "B", "b").DelayMillis(1000).Build();
    NativeNotifications::CancelById(3);
    EXPECT_EQ(plugin->ScheduledRequests().count(3), 0u);
    const auto all = NativeNotifications::GetAllNotifications();
    ASSERT_TRUE(all.has_value());
    // The search text has no space after the colon, so it depends on the compact form in which the
    // requests are written.
    EXPECT_NE(all->find("\"id\":4"), std::string::npos) << *all;
    plugin->SetLastIntentContent("from push");
    EXPECT_EQ(NativeNotifications::GetLaunchIntent(), std::optional<std::string>("from push"));
    NativeNotifications::RestorePausedNotifications();
    EXPECT_EQ(plugin->Restores(), 1);
    NativeNotifications::CancelAllNotifications();
    EXPECT_TRUE(plugin->ScheduledRequests().empty());
}

TEST_F(Notifications, AMissingPluginIsLoggedOnceAndSilencesTheRun) {
    // Unregistered before anything is sent, so the first Build is the call that finds the class
    // missing. The two later calls must then add no second log entry.
    Engine::JavaBridge::Unregister(NotificationPluginStandIn::ClassName);
    Builder(1, "A", "a").DelayMillis(1000).Build();
    Builder(2, "B", "b").DelayMillis(1000).Build();
    // The query yields no value at all, which a caller can tell from an empty list.
    EXPECT_EQ(NativeNotifications::GetAllNotifications(), std::nullopt);
    EXPECT_EQ(boot.harness().CountLog(
                  "NativeNotifications: com.rodididaduda.notification.Notification class not found"),
              1);
}

TEST_F(Notifications, ACallThatThrowsIsLoggedWithItsMethodAndSilencesTheRun) {
    // A plug-in that fails every call.
    struct Broken : Engine::JavaClassStandIn {
        int calls = 0;
        Engine::JavaValue CallStatic(std::string_view, const std::vector<Engine::JavaValue>&) override {
            // Counted before the throw, so that a failed attempt shows up in the total.
            ++calls;
            throw Engine::JavaException("java.lang.IllegalStateException: no channel");
        }
    };
    auto broken = std::make_shared<Broken>();
    Engine::JavaBridge::Register(NotificationPluginStandIn::ClassName, broken);
    // Marks the installation as already cleaned up. Otherwise cancelObsoleteNotifications would be
    // the first call to fail, and the log would name that method instead of initNotification.
    Engine::PlayerPrefs::SetInt("ObsoleteNotifications", 1);
    Builder(1, "A", "a").DelayMillis(1000).Build();
    NativeNotifications::CancelAllNotifications();
    EXPECT_EQ(broken->calls, 1) << "nothing is called after the first failure";
    EXPECT_TRUE(boot.harness().LogContains(
        Engine::LogLevel::Error, "NativeNotifications: Exeption in method initNotification with 1 args"));
    // The failure leaves two entries: an error naming the method and the number of arguments, and
    // the Java exception itself at its own level.
    EXPECT_TRUE(boot.harness().LogContains(Engine::LogLevel::Exception, "no channel"));
}

TEST_F(Notifications, ARequestThePluginCannotReadFailsAsItsJsonReaderDoes) {
    EXPECT_THROW(plugin->CallStatic("initNotification", {std::string("{\"id\": \"x\"}")}),
                 Engine::JavaException);
    EXPECT_THROW(plugin->CallStatic("initNotification", {std::int32_t{3}}), Engine::JavaException)
        << "a wrong signature is a missing method";
    EXPECT_TRUE(plugin->ScheduledRequests().empty());
}

TEST_F(Notifications, OffAndroidEveryCallIsSilent) {
    for (auto platform : {Engine::RuntimePlatform::IPhonePlayer, Engine::RuntimePlatform::LinuxPlayer}) {
        NativeNotifications::Module().reset();  // the back-end is made anew for the platform
        Engine::Platform::SetCurrent(platform);
        // Build reports success although nothing is sent, so calling code needs no platform check
        // of its own.
        ASSERT_TRUE(Builder(1, "A", "a").DelayMillis(1000).Build());
        NativeNotifications::CancelAllNotifications();
        EXPECT_EQ(NativeNotifications::GetAllNotifications(), std::nullopt);
        EXPECT_EQ(NativeNotifications::GetLaunchIntent(), std::nullopt);
        EXPECT_TRUE(plugin->Calls().empty());
    }
}

// ---- The scene component ----------------------------------------------------------------

NotificationBuilder::LocalizedNotify Text(Languages::Language lang, std::string title) {
    // The message is the same for all entries; the title alone tells which one was chosen.
    return {lang, std::move(title), "message"};
}

TEST_F(Notifications, TheComponentTakesTheDeviceLanguageElseEnglishElseTheFirst) {
    using L = Languages::Language;
    struct Case {
        const char* device;
        std::vector<NotificationBuilder::LocalizedNotify> texts;
        std::string expected;
    };
    // In turn: of two Russian entries the first wins; without German, English wins though it
    // stands second; with neither, the first entry is taken; a code that matches no entry also
    // ends at English.
    const Case cases[] = {
        {"ru", {Text(L::English, "en"), Text(L::Russian, "ru"), Text(L::Russian, "ru2")}, "ru"},
        {"de", {Text(L::French, "fr"), Text(L::English, "en")}, "en"},
        {"de", {Text(L::French, "fr"), Text(L::Spanish, "es")}, "fr"},
        {"xx", {Text(L::Spanish, "es"), Text(L::English, "en")}, "en"},
    };
    for (const Case& c : cases) {
        Engine::Platform::SetSystemLanguageForTests(c.device);
        const auto* chosen = NotificationBuilder::ChooseText(c.texts, Languages::FromIsoCode(c.device));
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->title, c.expected) << c.device;
    }
    // Drops the override, so the last case's "xx" does not remain as the system language.
    Engine::Platform::SetSystemLanguageForTests(std::nullopt);
}

TEST_F(Notifications, TheComponentSchedulesTomorrowAtItsMinutesAndARepeatOnlyOnce) {
    NotificationBuilder::Info info;
    info.id = 77;
    // 1110 minutes. Build puts them all into tm_min with the hour at 0, and mktime carries them
    // over to 18:30 on the 29th, the day after the stopped clock's date.
    info.targetTime = 18 * 60 + 30;
    // One day in milliseconds, as decimal text. Being other than 0, it makes the request a
    // repeating one and so brings in the once-per-identifier rule.
    info.repeatRate = "86400000";
    const std::vector<NotificationBuilder::Info> data{info};
    const std::vector<NotificationBuilder::LocalizedNotify> texts{
        Text(Languages::Language::English, "Come back")};

    ASSERT_TRUE(NotificationBuilder::Build(data, texts));
    const auto& scheduled = plugin->ScheduledRequests();
    ASSERT_EQ(scheduled.count(77), 1u);
    EXPECT_EQ(scheduled.at(77).targetTime, Millis(Local(2026, 12, 29, 18, 30)));
    EXPECT_EQ(scheduled.at(77).repeatRate, 86'400'000);
    EXPECT_EQ(Engine::PlayerPrefs::GetString("BuildNotify_77"), "1");

    // The second call finds the key "BuildNotify_77" and returns before it reaches the plug-in.
    EXPECT_FALSE(NotificationBuilder::Build(data, texts))
        << "a repeating request is made once per identifier";
}

TEST_F(Notifications, AComponentThatCannotMakeItsRequestRemembersNothing) {
    NotificationBuilder::Info info;
    info.id = 78;
    info.repeatRate = "1000";
    // The identifier and the interval are in order, so the empty list of texts is what stops this
    // request, ahead of the step that stores the key.
    EXPECT_FALSE(NotificationBuilder::Build({info}, {}));
    EXPECT_TRUE(boot.harness().LogContains("NotificationBuilder: localized text for not found."));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("BuildNotify_78")) << "a later run still schedules it";

    // Now there is a text, so the call gets as far as the identifier check and is refused there.
    info.id = -1;
    EXPECT_FALSE(NotificationBuilder::Build({info}, {Text(Languages::Language::English, "x")}))
        << "a repeating request without an identifier could not be made once only";
    EXPECT_TRUE(plugin->ScheduledRequests().empty());
}

TEST_F(Notifications, TheComponentBuildsThreeSecondsOfGameTimeAfterItIsCreatedOnAndroidOnly) {
    // A component made in code has no texts when it is created: its build at 3 s reports it.
    const char* noText = "NotificationBuilder: localized text for not found.";
    // AddComponent runs Awake, which queues the build. The default data has the interval "0",
    // which parses without an error, so the missing text is the sign that the build has run.
    Engine::GameObject::Create("Notify")->AddComponent<NotificationBuilder>();
    boot.harness().StepSeconds(2.9);
    EXPECT_FALSE(boot.harness().LogContains(noText)) << "not before 3 s";
    boot.harness().StepSeconds(0.2);
    EXPECT_TRUE(boot.harness().LogContains(noText));

    // The entry from the first half would otherwise still be found by the last check.
    boot.harness().ClearLog();
    // Awake reads the platform, so it has to change before the component is added.
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::LinuxPlayer);
    Engine::GameObject::Create("Notify")->AddComponent<NotificationBuilder>();
    boot.harness().StepSeconds(4);
    EXPECT_FALSE(boot.harness().LogContains(noText)) << "other platforms schedule nothing";
}

// ---- The developer menu ------------------------------------------------------------------

TEST_F(Notifications, TheMenuShowsTheSavedRequestsAndTheTestPushQuits) {
    Builder(5, "A", "a").DelayMillis(1000).Build();
    std::string info;
    NativeNotifications::AddActiveNotificationInfoToHiddenMenu(info);
    EXPECT_EQ(info.back(), '\n');
    EXPECT_NE(info.find("\"id\":5"), std::string::npos) << info;

    Engine::RectTransform* row = Kormo::ServiceContainer::canvas();
    NativeNotifications::AddTestButtonToHiddenMenu(row);
    Engine::Button* push = nullptr;
    // The buttons are told apart by caption, since the menu call returns no handle to the one it
    // adds.
    for (auto* button : row->gameObject()->GetComponentsInChildren<Engine::Button>())
        if (button->GetComponentInChildren<Engine::Text>()->text == "Test Push") push = button;
    ASSERT_NE(push, nullptr);
    push->onClick.Invoke();
    // Must stop the test on failure, because at() below would throw for an absent identifier.
    ASSERT_EQ(plugin->ScheduledRequests().count(NativeNotifications::kTestPushId), 1u);
    const auto& test = plugin->ScheduledRequests().at(NativeNotifications::kTestPushId);
    // The test push is due 10,000 ms, that is 10 seconds, after the stopped clock's 15:00.
    EXPECT_EQ(test.targetTime, Millis(Local(2026, 12, 28, 15, 0)) + 10'000);
    EXPECT_NE(test.request.find("\"isCustomNotification\":true"), std::string::npos);
    EXPECT_TRUE(Engine::Runtime::quitRequested());
}

}  // namespace
