// The revenue-level events (levels from remote configuration, one event per level reached,
// once per installation) and the last-page card (cache, default card, the store lookups
// against a loopback https store with small fixture pages), also started by the advertising
// manager's client.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/core/prefs.h"
#include "engine/net/http.h"
#include "engine/platform/ad_mediation.h"
#include "engine/platform/platform.h"
#include "engine/testing/https_server.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/ads/revenue/ads_revenue.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/core/debug.h"
#include "framework/services/remote_config.h"
#include "framework/store/application_info_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/utility/utils.h"

namespace {

using Engine::RuntimePlatform;
using Engine::Mediation::AdMediation;
using Engine::Mediation::AdMetaData;
using Kormo::ADS::LastPageAd;
using Kormo::ADS::LastPageContent;
using Kormo::ADS::RevenueLevelAnalytics;
using Kormo::Services::RemoteConfig;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A configuration service that holds its values from the start.
class FixedConfig final : public RemoteConfig::IService {
public:
    using Values = std::map<std::string, RemoteConfig::Dictionary>;
    // Shares the map with the fixture instead of copying it, so values a test changes later are
    // seen at the next GetDictionary call.
    explicit FixedConfig(std::shared_ptr<const Values> values) : values_(std::move(values)) {}
    std::string identifier() const override { return "fixed config"; }
    bool isDone() const override { return true; }
    float progress() const override { return 1; }
    std::string GetProgressBytesString() const override { return {}; }
    // Nothing to step through, as isDone reports true from the start.
    std::unique_ptr<Engine::IEnumerator> GetEnumerator() override { return nullptr; }
    void Dispose() override {}
    // The callback is dropped because this service announces no changes. Tests that change the
    // values call Init again through UseLevels.
    void AddOnUpdated(RemoteConfig::Callback) override {}
    void RemoveOnUpdated() override {}
    // This service holds dictionaries only, so the lookups of single values report every key as
    // absent.
    std::string GetString(std::string_view key) override { throw Kormo::Services::KeyNotFound(key); }
    int GetInt(std::string_view key) override { throw Kormo::Services::KeyNotFound(key); }
    bool GetBool(std::string_view key) override { throw Kormo::Services::KeyNotFound(key); }
    RemoteConfig::Dictionary GetDictionary(std::string_view key) override {
        const auto it = values_->find(std::string(key));
        // An absent key throws instead of giving an empty dictionary, so the tests cover both ways
        // a value can be missing: no key at all, and a key with nothing under it.
        if (it == values_->end()) throw Kormo::Services::KeyNotFound(key);
        return it->second;
    }

private:
    std::shared_ptr<const Values> values_;
};

// One analytics event as the listener saw it. A value of -1 or an empty currency means the event
// lacked that field.
struct SentEvent {
    std::string name;
    double value;
    std::string currency;
};

class RevenueTest : public ::testing::Test {
protected:
    // Sets Android, so levels are measured by impression depth unless a test switches the
    // platform. The listener and the configuration service are registered here, before any test
    // starts the levels.
    void SetUp() override {
        Engine::Platform::SetCurrent(RuntimePlatform::Android);
        Kormo::AnalyticsManager::OnLogEvent() += Kormo::AnalyticsManager::LogEventCallback(
            [this](const std::string& name, const Kormo::AnalyticsFields& fields) {
                SentEvent event{name, -1, ""};
                // std::get throws when the field holds another type, so an event that sent the
                // revenue as a text or an integer would fail the test.
                if (const auto* v = fields.Find("value")) event.value = std::get<double>(*v);
                if (const auto* c = fields.Find("currency")) event.currency = std::get<std::string>(*c);
                // Screen events are left out, so the counts in the tests are not disturbed by
                // them.
                if (name != "LogScreen") sent.push_back(event);
            });
        // The factory keeps its own copy of the pointer. Tests must therefore change the map that
        // remoteValues points to; giving remoteValues a new map would leave the service with the
        // old one.
        RemoteConfig::RegisterServiceType(
            std::string(RemoteConfig::cloudServiceType),
            [values = remoteValues] { return std::make_shared<FixedConfig>(values); });
    }
    // The remote levels under `key` (replacing any others), then the levels' start.
    void UseLevels(const std::string& key, RemoteConfig::Dictionary levels) {
        *remoteValues = {{key, std::move(levels)}};
        // Init makes the framework read the new values, as the service itself sends no update.
        RevenueLevelAnalytics::Init();
    }
    std::vector<std::string> SentNames() const {
        std::vector<std::string> names;
        for (const SentEvent& e : sent) names.push_back(e.name);
        return names;
    }

    // Declared first among the members, so it is built before the others and destroyed after them.
    Kormo::Testing::TestBoot boot{
        {.buildList = {{"InitScene", ""}, {"MainMenu", ""}}, .afterFirstScene = false}};
    std::vector<SentEvent> sent;
    std::shared_ptr<FixedConfig::Values> remoteValues = std::make_shared<FixedConfig::Values>();
};

// The network name has no part in the levels; depth and revenue are what Collect reads. Most tests
// vary the depth and keep the small default revenue.
AdMetaData Impression(int depth, double revenue = 0.01) {
    AdMetaData meta;
    meta.network = "StandIn";
    meta.impressionDepth = depth;
    meta.lifetimeRevenue = revenue;
    return meta;
}

// Follows two levels, A at 10 and B at 5, through four impressions: none reached, A, B, then an
// empty list.
TEST_F(RevenueTest, EachImpressionSettlesTheHighestLevelReachedOnce) {
    // Mixes an integer and a real threshold with a text and a flag, to cover each branch of the
    // conversion to double.
    UseLevels("KORMOAdsDepthLevel",
              {{"A", std::int64_t{10}}, {"B", 5.0}, {"Text", std::string("7")}, {"Flag", true}});
    ASSERT_TRUE(RevenueLevelAnalytics::config());
    EXPECT_EQ(RevenueLevelAnalytics::config()->size(), 2u) << "only numbers are levels";

    RevenueLevelAnalytics::Collect(Impression(4));
    EXPECT_TRUE(sent.empty()) << "below every level";
    RevenueLevelAnalytics::Collect(Impression(12));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"A"});
    // Depth 13 is above both thresholds, but A left the list with the previous impression, so B is
    // now the first that fits.
    RevenueLevelAnalytics::Collect(Impression(13));
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"A", "B"})) << "the level passed with A follows";
    // Both levels are settled, so a deeper impression adds nothing to the two events.
    RevenueLevelAnalytics::Collect(Impression(14));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("kormoAdsAnalyticA"), 1);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("kormoAdsAnalyticB"), 1);
    // The event carries the revenue of the impression, 0.01, and not the depth of 12 that reached
    // the level.
    EXPECT_DOUBLE_EQ(sent[0].value, 0.01);
    EXPECT_EQ(sent[0].currency, "USD");
}

// Sets A's flag by hand to imitate an earlier run. The first impression at depth 12 meets A, finds
// the flag and removes A silently; the second one, at the same depth, sends B.
TEST_F(RevenueTest, LevelSentInAnEarlierRunIsDroppedWithoutSending) {
    Engine::PlayerPrefs::SetInt("kormoAdsAnalyticA", 1);
    UseLevels("KORMOAdsDepthLevel", {{"A", std::int64_t{10}}, {"B", std::int64_t{5}}});
    RevenueLevelAnalytics::Collect(Impression(12));
    EXPECT_TRUE(sent.empty());
    RevenueLevelAnalytics::Collect(Impression(12));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"B"});
}

TEST_F(RevenueTest, OnIosTheMeasureIsTheLifetimeRevenue) {
    Engine::Platform::SetCurrent(RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(RevenueLevelAnalytics::GetRemoteKey(), "KORMOAdsRevenueLevel");
    UseLevels("KORMOAdsRevenueLevel", {{"R1", 0.5}, {"R2", 0.1}});
    RevenueLevelAnalytics::Collect(Impression(100, 0.05));
    EXPECT_TRUE(sent.empty()) << "the depth does not count on iOS";
    RevenueLevelAnalytics::Collect(Impression(1, 0.2));
    ASSERT_EQ(SentNames(), std::vector<std::string>{"R2"});
    EXPECT_DOUBLE_EQ(sent[0].value, 0.2);
}

// Checks the two forms of a missing value. With no key the list stays unset; with an empty
// dictionary under the key the update returns early, and the single level A read before it
// remains.
TEST_F(RevenueTest, WithoutRemoteValuesTheLevelsStayAsTheyWere) {
    RevenueLevelAnalytics::Init();  // the service has no value for the key yet
    EXPECT_FALSE(RevenueLevelAnalytics::config()) << "none until values arrive";
    UseLevels("KORMOAdsDepthLevel", {{"A", std::int64_t{1}}});
    UseLevels("KORMOAdsDepthLevel", {});
    ASSERT_TRUE(RevenueLevelAnalytics::config());
    EXPECT_EQ(RevenueLevelAnalytics::config()->size(), 1u);
}

// ---- The last-page card --------------------------------------------------------------------

std::string AndroidAppPage(const std::string& description) {
    // Holds the four parts the card takes from an Android listing: icon, title, first screenshot
    // and description. The "2x" after the screenshot address is a srcset size mark and must not
    // end up in the card.
    return "<img src=\"https://img.example/icon=w240\"><h1 itemprop=\"name\"><span>Other Game</span></h1>"
           "<div data-screenshot-item-index=\"0\"><img srcset=\"https://img.example/shot.png 2x\"></div>"
           "<meta itemprop=\"description\" content=\"" +
           description + "\">";
}

// Adds a local https store, a cache folder of its own and, on request, an advertising client. The
// server belongs to the fixture, so each test starts with its own request counts and pages.
class LastPageTest : public RevenueTest {
protected:
    // The store runs on the loopback address, which a proxy set in the environment could not reach
    // properly.
    static void SetUpTestSuite() { Engine::Testing::IgnoreProxies(); }
    void SetUp() override {
        RevenueTest::SetUp();
        ASSERT_TRUE(server.running()) << server.startError();
        // The process ID keeps test processes that run side by side out of each other's folder.
        // The folder is emptied first, because a card left there would change which path Init
        // takes.
        cache = fs::temp_directory_path() / ("last-page-" + std::to_string(::getpid()));
        fs::remove_all(cache);
        fs::create_directories(cache);
        Engine::Platform::SetTemporaryCachePath(cache);
        // The client code verifies the server's certificate against this file, so the lookups run
        // over real https.
        Engine::Http::SetCaBundlePath(server.caFile());
        // The Android address ends in a slash and the iOS one does not, because the card code
        // appends "store/apps/..." to the first and "/us/app/..." to the second.
        Kormo::AppStore::StoreEndpoints::Set({.androidStore = server.Url("/play/"),
                                              .iosStore = server.Url("/apps"),
                                              .iosLookup = server.Url("/lookup/")});
        server.SetFixed("/play/store/apps/dev", 200,
                        std::string(190000, ' ') + "<a href=\"/store/apps/details?id=com.other.game\">" +
                            std::string(20000, ' '));
        // A description of 101 characters is long enough to be cut: the card test expects 95 of
        // them followed by three dots.
        server.SetFixed("/play/store/apps/details", 200, AndroidAppPage(std::string(101, 'd')));
    }
    // The cache path is reset before its folder is deleted, so the platform is not left pointing
    // at a folder that is gone.
    void TearDown() override {
        Engine::Platform::SetTemporaryCachePath({});
        fs::remove_all(cache);
    }
    void WriteCache(const LastPageContent& card) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a test calls Init. The name is spelled out here, which also pins the value of
        // cacheFileName.
        std::ofstream(cache / "LastPageAdTargetInfo.json") << card.ToJson();
    }
    // A client of its own unless the advertising manager makes one.
    void UseOwnClient() { client = AdMediation::GetManagerBuilder().Initialize(); }
    // Steps frames until the card's destination is `prefix`..., at most ~10 s.
    bool WaitForDestination(const std::string& prefix) {
        for (int i = 0; i < 2000; ++i) {
            const auto card = LastPageAd::Applied();
            if (card && card->destinationURL.starts_with(prefix)) return true;
            // Stepping a frame lets finished requests deliver their callbacks; the short sleep
            // gives the server real time to answer, which frame steps alone do not.
            boot.harness().StepFrames(1);
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // For tests that expect nothing to happen: it runs the full number of frames, so an unwanted
    // request has time to show up.
    void StepRealFrames(int n) {
        for (int i = 0; i < n; ++i) {
            boot.harness().StepFrames(1);
            std::this_thread::sleep_for(2ms);
        }
    }

    Engine::Testing::HttpsServer server;
    fs::path cache;
    // Holds the client that UseOwnClient makes. It stays null in the tests where the advertising
    // manager creates the client.
    std::shared_ptr<Engine::Mediation::MediationClient> client;
    // Differs from the default card and from the store's answer in every field, so a comparison
    // shows which of the three was applied.
    const LastPageContent cached{"Cached", "text", "https://cached/dest", "https://cached/img",
                                 "https://cached/icon"};
};

// The full refresh: no cache and no saved refresh time, so Init sets the default card, asks for
// the developer page, then for the app's listing, and stores the result.
TEST_F(LastPageTest, OnlineRefreshSetsTheDefaultCardThenThePublishersOtherApp) {
    UseOwnClient();
    LastPageAd::Init();
    // Read before any frame is stepped, which shows that Init sets the default card itself and
    // does not wait for a callback.
    auto card = LastPageAd::Applied();
    ASSERT_TRUE(card) << "the default card stands until the store answers";
    EXPECT_EQ(card->headline, "Kormo Games");
    EXPECT_EQ(card->adText, "Educational and entertaining games for Kids");
    EXPECT_EQ(card->destinationURL, server.Url("/play/") + "store/apps/dev?id=4700000000000000001");

    ASSERT_TRUE(WaitForDestination(server.Url("/play/store/apps/details?id=com.other.game")))
        << boot.harness().LogText();
    card = LastPageAd::Applied();
    EXPECT_EQ(card->headline, "Other Game");
    EXPECT_EQ(card->adText, std::string(95, 'd') + "...");
    // The identifier appears unchanged at the end because dots need no encoding in a query value.
    EXPECT_EQ(card->destinationURL,
              server.Url("/play/store/apps/details?id=com.other.game") +
                  "&referrer=utm_source%3DKORMOTargetAd%26utm_medium%3Dkormo_lastpage%26utm_campaign%3D"
                  "com.kormo.professions");
    EXPECT_EQ(card->imageURL, "https://img.example/shot.png");
    EXPECT_EQ(card->iconURL, "https://img.example/icon=w240");
    EXPECT_EQ(server.LastHeader("/play/store/apps/details", "User-Agent"),
              Kormo::AppStore::ApplicationInfoLoader::userAgent);
    // Reads the file directly instead of calling TryInitFromCache, so the check does not depend on
    // the code that loads the cache.
    std::ifstream file(cache / "LastPageAdTargetInfo.json");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(LastPageContent::FromJson(text.str()), *card) << "the card is cached";
    EXPECT_FALSE(Kormo::Utils::HasTimePassed(LastPageAd::updateTimePref, 2, true))
        << "the refresh is stamped";
}

// Either condition is enough by itself: the first case is fresh but online, the second offline
// with no refresh time saved.
TEST_F(LastPageTest, FreshOrOfflineCacheIsUsedWithoutAskingTheStore) {
    UseOwnClient();
    struct Case {
        const char* name;
        bool fresh;
        bool offline;
    };
    for (const Case& c : {Case{"fresh", true, false}, Case{"offline", false, true}}) {
        SCOPED_TRACE(c.name);
        WriteCache(cached);
        // Clears the time the "fresh" case saved. Otherwise the "offline" case would also count as
        // fresh and prove nothing about the network state.
        Engine::PlayerPrefs::DeleteKey(LastPageAd::updateTimePref);
        if (c.fresh) Kormo::Utils::SetCurrentTimeToPref(LastPageAd::updateTimePref);
        Engine::Platform::SetInternetReachability(
            c.offline ? Engine::NetworkReachability::NotReachable
                      : Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        // Removes the notice of the previous case, which would satisfy the log check below even if
        // this case did not use the cache.
        boot.harness().ClearLog();
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::ADS, true);
        LastPageAd::Init();
        EXPECT_EQ(LastPageAd::Applied(), cached);
        EXPECT_TRUE(boot.harness().LogContains("Last Page Ad init from cache")) << boot.harness().LogText();
        // Twenty frames with 2 ms pauses, at least 40 ms, for a wrongly started lookup to reach
        // the server before the count is checked.
        StepRealFrames(20);
        EXPECT_EQ(server.RequestCount("/play/store/apps/dev"), 0);
    }
}

// The reachability setting affects just the decision in Init. The loopback store still answers, so
// reaching its listing proves that an offline start without a cache goes on to the lookup.
TEST_F(LastPageTest, OfflineWithoutCacheKeepsTheDefaultCardAndStillAsks) {
    UseOwnClient();
    Engine::Platform::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    LastPageAd::Init();
    EXPECT_EQ(LastPageAd::Applied()->headline, "Kormo Games");
    EXPECT_TRUE(WaitForDestination(server.Url("/play/store/apps/details"))) << "the lookups are attempted";
}

// Crosses two failures with two cached cards. "no app" fails in OnAccountApp because the page has
// no app link; "no listing" gets past that and fails on the 404 for the details page.
TEST_F(LastPageTest, FailedLookupsFallBackToTheCacheButNotToOneWithoutDestination) {
    UseOwnClient();
    struct Case {
        const char* name;
        std::string accountPage;
        const char* warning;
    };
    const std::string goodAccount = std::string(190000, ' ') +
                                    "<a href=\"/store/apps/details?id=com.other.game\">" +
                                    std::string(20000, ' ');
    for (const Case& c : {Case{"no app", std::string(300000, ' '), "Target Application ID not found"},
                          Case{"no listing", goodAccount, "Target Application Info not loaded"}}) {
        SCOPED_TRACE(c.name);
        server.SetFixed("/play/store/apps/dev", 200, c.accountPage);
        server.SetFixed("/play/store/apps/details", 404, "gone");
        for (bool usable : {true, false}) {
            LastPageContent card = cached;
            // Without a destination the cached card is refused, and the default card that Init set
            // at its start is what remains.
            if (!usable) card.destinationURL.clear();
            WriteCache(card);
            // The wait below ends at the first matching warning, so one left from the previous
            // pass would end it before this lookup had finished.
            boot.harness().ClearLog();
            // Neither failure gets as far as ApplyTarget, so no refresh time is saved and each
            // pass takes the lookup path again without any clearing.
            LastPageAd::Init();
            for (int i = 0; i < 2000 && !boot.harness().LogContains(c.warning); ++i) StepRealFrames(1);
            EXPECT_TRUE(boot.harness().LogContains(Engine::LogLevel::Warning, c.warning))
                << boot.harness().LogText();
            // The warning is logged just before the cache is tried, in the same callback, so the
            // card is settled by the time the wait has ended.
            EXPECT_EQ(LastPageAd::Applied()->headline, usable ? "Cached" : "Kormo Games")
                << "a cached card without destination is ignored";
        }
    }
}

// Runs the iOS lookup twice with track ID 77: with a bundle ID the card goes through the link
// service, with an empty one it leads straight to the store page.
TEST_F(LastPageTest, IosCardLinksToTheAppThroughTheLinkServiceWhenItHasABundle) {
    UseOwnClient();
    // Comes after SetUp, which chose Android, and before Init, which builds its addresses and
    // lookups for the current platform.
    Engine::Platform::SetCurrent(RuntimePlatform::IPhonePlayer);
    server.SetFixed("/apps/us/developer/id1500000001", 200,
                    std::string(15000, ' ') + server.Url("/apps") +
                        "/us/app/other/id77&quot;targetId&quot;:&quot;77&quot;" + std::string(85000, ' '));
    struct Case {
        std::string bundle;
        std::string destination;
    };
    const std::string page = server.Url("/apps") + "/us/app/id77";
    // Encodes the page here instead of calling Utils::EncodeQueryValue, so a mistake in that
    // function cannot hide in the expected text as well.
    std::string encoded;
    for (const char ch : page) {
        // Letters, digits and these four marks stand as they are; other characters become a
        // percent sign and two hex digits, so ":" turns into %3A and "/" into %2F. The cast
        // matters because isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.' ||
            ch == '~') {
            encoded += ch;
        } else {
            // Room for the percent sign, two digits and the closing null that snprintf writes.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
            encoded += hex;
        }
    }
    // The campaign 1600000001 is the running app's own track ID, while isi=77 belongs to the
    // target.
    for (const Case& c : {Case{"com.other", "https://kormo.page.link/?link=" + encoded +
                                                "&ibi=com.other&isi=77&utm_source=KORMOTargetAd&utm_medium="
                                                "kormo_lastpage&utm_campaign=1600000001&efr=1"},
                          Case{"", page}}) {
        // The track ID is a number in this answer but a text in the card's link, so the lookup has
        // to convert it. The icon has an http address on purpose, to show that the card drops it.
        server.SetFixed("/lookup/us/lookup", 200,
                        R"({"results": [{"trackName": "Other", "trackId": 77, "bundleId": ")" + c.bundle +
                            R"(", "description": "short", "artworkUrl100": "http://insecure/icon"}]})");
        // The first case saves a refresh time and a cached card. Without this line the second Init
        // would count as fresh and show the first case's link.
        Engine::PlayerPrefs::DeleteKey(LastPageAd::updateTimePref);
        LastPageAd::Init();
        ASSERT_TRUE(WaitForDestination(c.destination))
            << (LastPageAd::Applied() ? LastPageAd::Applied()->destinationURL : "")
            << boot.harness().LogText();
        EXPECT_EQ(LastPageAd::Applied()->destinationURL, c.destination);
        EXPECT_EQ(LastPageAd::Applied()->iconURL, "") << "a card shows https addresses only";
        EXPECT_EQ(LastPageAd::Applied()->adText, "short");
    }
}

// ---- Started with the advertising client ---------------------------------------------------

// The start-up hook, the client's creation after its delay, then one banner impression.
void StartClient(bool testMode, Engine::Testing::Harness& harness) {
    AdMediation::script().banner.fill = true;
    AdMediation::script().testMode = testMode;
    // The hook must be in place before the manager wakes, so that it hears about the client's
    // creation.
    Kormo::ADS::AdsRevenue::StaticAwake();
    Kormo::AdsManager::AwakeManager();
    // Goes a tenth of a second past the delay, so the creation is due even with small rounding in
    // the stepped time.
    harness.StepSeconds(Kormo::AdsManager::kCreateDelay + 0.1);
    ASSERT_NE(Kormo::AdsManager::client(), nullptr) << harness.LogText();
    ASSERT_NE(Kormo::AdsManager::banner(), nullptr);
    // Depth 3 is enough for a level with threshold 1. The call goes through the banner's own
    // callback, so it tests the path from the manager to Collect.
    Kormo::AdsManager::banner()->OnImpression(Impression(3));
}

// Fills the remote values directly and makes no client of its own. The levels can then be read
// only if the manager's client starts them through the hook.
TEST_F(LastPageTest, TheClientStartsTheLevelsAndTheCard) {
    *remoteValues = {{"KORMOAdsDepthLevel", {{"First", std::int64_t{1}}}}};
    StartClient(false, boot.harness());
    EXPECT_FALSE(Kormo::AdsManager::client()->lastPageAdContent.empty()) << "the card is set up";
    EXPECT_EQ(SentNames(), std::vector<std::string>{"First"}) << "the impression reached the levels";
}

// In test mode the manager's client exists, yet its card content stays empty: LastPageAd::Init
// would have set the default card at once, so it did not run.
TEST_F(LastPageTest, InTestModeTheCardIsNotSetUp) {
    StartClient(true, boot.harness());
    EXPECT_TRUE(Kormo::AdsManager::client()->lastPageAdContent.empty());
}

}  // namespace
