// The store listing: the running application's own record (cache file, shipped record), the
// readers of store pages and lookup answers (also on truncated and hostile pages), and the
// requests against a loopback https server with small fixture pages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/net/http.h"
#include "engine/testing/harness.h"
#include "engine/testing/https_server.h"
#include "framework/store/application_info.h"
#include "framework/store/application_info_loader.h"
#include "framework/utility/const_settings.h"

namespace {

using Engine::RuntimePlatform;
using Kormo::AppStore::AccountInfo;
using Kormo::AppStore::ApplicationInfo;
using Kormo::AppStore::ApplicationInfoLoader;
using Language = Languages::Language;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// A small Android store page of an app, laid out as the store lays out its pages.
std::string AndroidAppPage(const std::string& description = "A game about grown-up jobs.") {
    // The 64 pixel image and the description in the head stand before the 240 pixel icon, so a
    // reader that takes the first match of a marker meets them too early. The description is
    // inserted unescaped: a text containing a double quote would end its content attribute early.
    return "<html><head><meta itemprop=\"description\" content=\"" + description +
           "\"></head><body>"
           "<img src=\"https://img.example/small=w64\" alt=\"x\">"
           "<img src=\"https://img.example/icon=w240-h480\" alt=\"icon\">"
           "<h1 itemprop=\"name\"><span>Cats &amp; Dogs</span></h1>"
           "<a href=\"/store/apps/dev?id=123456\">Kormo</a>"
           "<div data-screenshot-item-index=\"0\"><img srcset=\"https://img.example/shot1.png 2x\"></div>"
           "<meta itemprop=\"description\" content=\"" +
           description +
           "\">"
           "<div>Current Version</div><span>2.4.1</span></body></html>";
}

// Gives each test an engine harness and an empty cache directory of its own. StoreRequestTest
// builds on it, so changes to the setup here reach the request tests as well.
class StoreListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.UseAssets(PROFESSIONS_ASSETS_DIR);
        // The process id keeps test processes running side by side out of each other's cache; the
        // removal clears what an earlier process with the same id may have left.
        cache = fs::temp_directory_path() / ("store-listing-" + std::to_string(::getpid()));
        fs::remove_all(cache);
        fs::create_directories(cache);
        Engine::Platform::SetTemporaryCachePath(cache);
    }
    void TearDown() override {
        // The path is cleared before the directory goes, so the platform does not keep pointing at
        // a deleted folder.
        Engine::Platform::SetTemporaryCachePath({});
        fs::remove_all(cache);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a following GetCurrent reads the full text. Opening it this way also truncates an
    // earlier cache file.
    void WriteCache(const std::string& text) { std::ofstream(cache / "AppStoreInfo.json") << text; }

    // As a member it is constructed before SetUp and destroyed after TearDown, so both can rely on
    // it.
    Engine::Testing::Harness harness;
    fs::path cache;
};

// ---- The running application's listing ---------------------------------------------------

TEST_F(StoreListingTest, CurrentListingComesFromThePlatformsShippedRecordAndIsKept) {
    struct Case {
        RuntimePlatform platform;
        bool found;
        std::string trackId;
    };
    // Android and iOS each have a shipped record, and only the iOS one carries a track id. The
    // Linux player has none, which gives the case without a listing.
    for (const Case& c :
         {Case{RuntimePlatform::Android, true, ""}, Case{RuntimePlatform::IPhonePlayer, true, "1600000001"},
          Case{RuntimePlatform::LinuxPlayer, false, ""}}) {
        // GetCurrent keeps the first listing it reads, so without the reset the second platform
        // would be answered with the first one's record. Path and platform are set after it, so
        // that the reset cannot undo them.
        Engine::Runtime::Reset();
        Engine::Platform::SetTemporaryCachePath(cache);
        Engine::Platform::SetCurrent(c.platform);
        const auto info = ApplicationInfo::GetCurrent();
        ASSERT_EQ(info.has_value(), c.found) << static_cast<int>(c.platform);
        if (!c.found) continue;
        EXPECT_EQ(info->trackName, "Professions");
        EXPECT_EQ(info->bundleId, "com.kormo.professions");
        EXPECT_EQ(info->trackId, c.trackId);
        // A cache file written later does not replace the listing already read.
        WriteCache(R"({"trackName": "Other"})");
        EXPECT_EQ(ApplicationInfo::GetCurrent()->trackName, "Professions") << "the first listing is kept";
        // A cache file wins over the shipped record, so one left behind would give the next
        // platform the name "Other".
        fs::remove(cache / "AppStoreInfo.json");
    }
    // The argument chooses the record, not the current platform, which is still the Linux player
    // after the loop.
    EXPECT_EQ(ApplicationInfo::GetCurrentFromResources(RuntimePlatform::Android)->artistId,
              "store/apps/dev?id=4700000000000000001");
}

TEST_F(StoreListingTest, CacheFileWinsAndAnUnreadableOneFallsBackToTheShippedRecord) {
    Engine::Platform::SetCurrent(RuntimePlatform::Android);
    WriteCache(R"({"trackName": "Cached", "trackId": 42, "ipadScreenshotUrls": ["a", "b"]})");
    auto info = ApplicationInfo::GetCurrent();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->trackName, "Cached");
    EXPECT_EQ(info->trackId, "42") << "a numeric id reads as its decimal text";
    EXPECT_EQ(info->imageURL(), "a");

    // Four ways to be unreadable: broken syntax, a list where an object belongs, a number where a
    // text belongs, and a text where a list belongs. A single field of the wrong type is enough to
    // reject the whole file, so no half-read record is returned.
    for (const char* broken :
         {"{not json", "[1, 2]", R"({"trackName": 5})", R"({"ipadScreenshotUrls": "x"})"}) {
        // Needed because the listing named "Cached" read above would otherwise be kept and the
        // broken file never opened.
        Engine::Runtime::Reset();
        Engine::Platform::SetTemporaryCachePath(cache);
        Engine::Platform::SetCurrent(RuntimePlatform::Android);
        harness.ClearLog();
        WriteCache(broken);
        info = ApplicationInfo::GetCurrent();
        ASSERT_TRUE(info) << broken;
        EXPECT_EQ(info->trackName, "Professions") << "the shipped record stands in for " << broken;
        EXPECT_TRUE(harness.LogContains("Read AppStore Info from Cache")) << harness.LogText();
    }
}

TEST_F(StoreListingTest, RecordRoundTripsThroughItsJsonForm) {
    ApplicationInfo info;
    info.artworkUrl100 = "https://x/icon";
    info.SetImageURL("https://x/shot");
    // The quotes here and the line break below must be escaped in JSON, so a writer that only
    // joins strings would fail the round trip.
    info.trackName = "Name \"quoted\"";
    info.description = "Line\nbreak";
    info.trackId = "7";
    info.artistId = "store/apps/dev?id=1";
    info.version = "1.2";
    info.bundleId = "com.x";
    info.updateDisabled = true;
    EXPECT_EQ(ApplicationInfo::FromJson(info.ToJson()), info);
    // A record without screenshots answers with an empty text instead of reaching for a first
    // element.
    EXPECT_EQ(ApplicationInfo{}.imageURL(), "");
}

TEST_F(StoreListingTest, IosAliasIsTheTrackIdOfTheOwnListingOnlyForTheSamePackage) {
    Kormo::AppStore::RegisterStoreTypes();
    Engine::Platform::SetCurrent(RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(Kormo::ConstSettings::GetApplicationAlias(RuntimePlatform::IPhonePlayer), "1600000001");
    // Only the identifier changes. The listing still names com.kormo.professions, so the two
    // packages no longer match and the alias becomes empty.
    Engine::Platform::SetApplicationIdentifier("com.kormo.other");
    EXPECT_EQ(Kormo::ConstSettings::GetApplicationAlias(RuntimePlatform::IPhonePlayer), "")
        << "a listing of another package gives no track id";
}

// ---- Android app pages -------------------------------------------------------------------

TEST_F(StoreListingTest, AndroidPageGivesEveryFieldOfTheListing) {
    const auto info = ApplicationInfoLoader::ParseAndroidAppPage(AndroidAppPage());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->artworkUrl100, "https://img.example/icon=w240-h480") << "the first icon of 240 pixels";
    // The entity is decoded: "&amp;amp;" in the page reads as a plain "&".
    EXPECT_EQ(info->trackName, "Cats & Dogs");
    // The link's leading '/' is dropped, so the value can be appended directly to androidStore,
    // which already ends in '/'.
    EXPECT_EQ(info->artistId, "store/apps/dev?id=123456");
    // Only the address is taken from the srcset; the " 2x" density after it is left out.
    EXPECT_EQ(info->imageURL(), "https://img.example/shot1.png");
    EXPECT_EQ(info->description, "A game about grown-up jobs.")
        << "the description after the icon, not the one in the head";
    EXPECT_EQ(info->version, "2.4.1");
}

TEST_F(StoreListingTest, DescriptionsAboveHundredCharactersAreShortened) {
    struct Case {
        std::string description;
        std::string expected;
    };
    // 100 characters but 200 bytes, so a limit that counted bytes would wrongly shorten it.
    const std::string cyrillic100 = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "\xD0\xB6";  // 100 two-byte characters
        return s;
    }();
    // 101 letters become 95 plus "...", 98 characters in all. The Cyrillic text plus "x" is also
    // 101 characters; its first 95 take two bytes each, hence the cut at byte 190.
    for (const Case& c : {Case{Repeat('a', 100), Repeat('a', 100)},
                          Case{Repeat('a', 101), Repeat('a', 95) + "..."}, Case{cyrillic100, cyrillic100},
                          Case{cyrillic100 + "x", cyrillic100.substr(0, 190) + "..."}, Case{"", ""}}) {
        EXPECT_EQ(Kormo::AppStore::ShortenDescription(c.description), c.expected) << c.description;
        // The same texts go through a whole page, which shows that the parser applies the
        // shortening itself and that an empty description does not cost the listing.
        const auto info = ApplicationInfoLoader::ParseAndroidAppPage(AndroidAppPage(c.description));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->description, c.expected);
    }
}

TEST_F(StoreListingTest, PageWithoutLargeIconGivesNoneAndIsWrittenForInspection) {
    const fs::path workdir = fs::current_path();
    // The dump goes to the working folder, so the test moves into its cache directory, where
    // TearDown removes the file.
    fs::current_path(cache);
    const std::string page = "<img src=\"https://img.example/a=w64\"><h1 itemprop=\"name\">x</h1>";
    EXPECT_FALSE(ApplicationInfoLoader::ParseAndroidAppPage(page));
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning, "Parse wrong Applciation page"));
    std::ifstream dump(cache / "LastPageAdContent.data");
    std::stringstream text;
    // If no dump was written the stream stays empty, and the comparison with the page below fails.
    text << dump.rdbuf();
    // Must happen before TearDown deletes the cache directory, or the process would be left in a
    // folder that no longer exists.
    fs::current_path(workdir);
    EXPECT_EQ(text.str(), page);
}

TEST_F(StoreListingTest, AbsentMarkersSkipTheirFieldsOnly) {
    // The icon is the one thing a listing cannot do without; name, developer and description are
    // all absent here and simply stay empty.
    const std::string page = "<img src=\"https://i/x=w240\"><div>Current Version</div><span>10</span>";
    const auto info = ApplicationInfoLoader::ParseAndroidAppPage(page);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->trackName, "");
    EXPECT_EQ(info->artistId, "");
    EXPECT_EQ(info->version, "") << "a version text without '.' is no version";
}

TEST_F(StoreListingTest, LongPagesAreReadFromTheirLastPartOnly) {
    // The icon in the first 350000 bytes is not seen; the one after them is.
    const std::string page =
        "<img src=\"https://i/early=w240\">" + Repeat(' ', 400000) + "<img src=\"https://i/late=w240\">";
    // The early icon fills the first 32 bytes and the late one starts at byte 400032, well past
    // the skipped 350000.
    const auto info = ApplicationInfoLoader::ParseAndroidAppPage(page);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->artworkUrl100, "https://i/late=w240");
}

TEST_F(StoreListingTest, TruncatedAndBrokenPagesNeverReadPastTheirEnd) {
    // Every prefix of a full page, and the page with invalid UTF-8 in its texts: each gives a
    // listing or none, and what it gives is valid UTF-8 from the page.
    const std::string page = AndroidAppPage("caf\xC3\xA9 \xFF\xC3 end");
    // The bound is inclusive, so the run covers both the empty page and the complete one.
    for (std::size_t n = 0; n <= page.size(); ++n) {
        // A copy rather than a view into the page: behind a view the remaining page text would
        // follow and hide a read past the end.
        const std::string prefix = page.substr(0, n);
        // Prefixes that stop before the large icon give none, and each of them would otherwise
        // write a dump file.
        const auto info = ApplicationInfoLoader::ParseAndroidAppPage(prefix, /*writeDump=*/false);
        if (info) {
            // The parser of nlohmann::json refuses ill-formed UTF-8, so a text cut in the middle
            // of a character would be discarded here.
            EXPECT_FALSE(nlohmann::json::parse(info->ToJson(), nullptr, false).is_discarded()) << n;
        }
    }
    const auto info = ApplicationInfoLoader::ParseAndroidAppPage(page);
    ASSERT_TRUE(info);
    // 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte character but is followed by a
    // space. Each gets its own U+FFFD, while the valid pair C3 A9 before them is untouched.
    EXPECT_EQ(info->description, "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD end") << "bad bytes become U+FFFD";
}

// ---- iOS lookup answers ------------------------------------------------------------------

TEST_F(StoreListingTest, IosLookupGivesItsFirstResult) {
    // The ids arrive as numbers and are kept as text, and the unknown key "extra" is ignored even
    // though it holds a list.
    const auto info = ApplicationInfoLoader::ParseiOSLookup(
        R"({"resultCount": 2, "results": [{"trackName": "First", "trackId": 123, "artistId": 9,
             "bundleId": "com.first", "ipadScreenshotUrls": ["https://s/1"], "extra": [1]},
            {"trackName": "Second"}]})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->trackName, "First");
    EXPECT_EQ(info->trackId, "123");
    EXPECT_EQ(info->artistId, "9");
    EXPECT_EQ(info->bundleId, "com.first");

    struct Case {
        const char* body;
        const char* log;
    };
    // Two outcomes are told apart by their log: a readable answer whose list is empty or absent,
    // and one that cannot be read because it is no JSON, its entry is no object, or a field has
    // the wrong type.
    for (const Case& c :
         {Case{R"({"results": []})", "AppiOSLookup is empty"}, Case{R"({})", "AppiOSLookup is empty"},
          Case{"<html>", "Parse AppiOSLookup"}, Case{R"({"results": [5]})", "Parse AppiOSLookup"},
          Case{R"({"results": [{"trackName": []}]})", "Parse AppiOSLookup"}}) {
        // Several cases expect the same message, so one left from the previous case would let a
        // silent failure pass.
        harness.ClearLog();
        EXPECT_FALSE(ApplicationInfoLoader::ParseiOSLookup(c.body)) << c.body;
        EXPECT_TRUE(harness.LogContains(c.log)) << c.body << ": " << harness.LogText();
    }
}

// ---- Account pages -----------------------------------------------------------------------

TEST_F(StoreListingTest, AccountPagesGiveTheirFirstApplicationId) {
    // The parser skips a range at both ends of the page; these pads are long enough to push a link
    // placed between them out of both.
    const std::string pad190(190000, ' '), pad20(20000, ' ');
    struct Case {
        std::string page;
        std::optional<std::string> id;
    };
    // Left open after "id=", so each case supplies its own id and decides whether a closing quote
    // follows.
    const std::string android = "<a href=\"/store/apps/details?id=";
    for (const Case& c : {
             // The first of two links wins. In the fourth case the '&' does not end the id, so the
             // answer is none and not "com.x"; an id without its closing quote gives none too.
             Case{pad190 + android + "com.first\"><a href=\"/store/apps/details?id=com.second\">" + pad20,
                  "com.first"},
             Case{android + "com.early\">" + pad190 + pad20, std::nullopt},  // inside the skipped start
             Case{pad190 + pad20 + android + "com.late\">", std::nullopt},   // inside the skipped end
             Case{pad190 + android + "com.x&evil=1\">" + pad20, std::nullopt},
             Case{pad190 + android + "com.unterminated" + pad20, std::nullopt},
             Case{"short", std::nullopt},
         }) {
        EXPECT_EQ(AccountInfo::ParseAndroidAccountPage(c.page), c.id) << c.page.substr(0, 40);
    }

    const std::string store = "https://apps.example";
    const std::string pad15(15000, ' '), pad85(85000, ' ');
    // The id is not taken from the link, whose "id11" is ignored, but from the targetId entry
    // after it, with its quotes written as &amp;quot; entities.
    const std::string app = store + "/us/app/first/id11&quot;targetId&quot;:&quot;";
    // In the second case a targetId of 99 stands before the link and is passed over, so the search
    // for the id starts at the link. The id "12/../34" is refused for its slashes.
    for (const Case& c : {
             Case{pad15 + app + "1234&quot;" + pad85, "1234"},
             Case{pad15 + "&quot;targetId&quot;:&quot;99&quot;" + app + "1234&quot;" + pad85, "1234"},
             Case{pad15 + "&quot;targetId&quot;:&quot;99&quot;" + pad85, std::nullopt},  // no app link
             Case{pad15 + app + "12/../34&quot;" + pad85, std::nullopt},
             Case{pad15 + pad85.substr(1), std::nullopt},
         }) {
        EXPECT_EQ(AccountInfo::ParseiOSAccountPage(c.page, store), c.id);
    }
}

TEST_F(StoreListingTest, AddressesCarryTheLanguageCodeAndAnEncodedId) {
    // The expected texts hold the default hosts, so this test relies on no loopback endpoints
    // being set at this point.
    EXPECT_EQ(ApplicationInfoLoader::GetAndroidAppInfoURL("com.x", Language::Russian),
              "https://play.google.com/store/apps/details?id=com.x&hl=ru");
    // iOS addresses carry a store region and not a language: Swedish gives "se". Hindi below falls
    // back to "us".
    EXPECT_EQ(ApplicationInfoLoader::GetiOSAppInfoURL("com.x", Language::Swedish),
              "https://itunes.apple.com/se/lookup?bundleId=com.x");
    EXPECT_EQ(ApplicationInfoLoader::GetiOSAppInfoURLByiTunesId("12", Language::Hindi),
              "https://itunes.apple.com/us/lookup?id=12");
    // '&', '=' and '#' become %26, %3D and %23. Unencoded, the id would bring its own hl parameter
    // and the '#' would cut off the real one.
    EXPECT_EQ(ApplicationInfoLoader::GetAndroidAppInfoURL("a&hl=xx#", Language::Basque),
              "https://play.google.com/store/apps/details?id=a%26hl%3Dxx%23&hl=en")
        << "an id cannot add parameters to the address";
    struct Case {
        Language language;
        const char* android;
        const char* ios;
    };
    // Greek shows the difference between the two codes, "el" as a language and "gr" as a region.
    // Languages without an entry, and None, fall back to "en" and "us".
    for (const Case& c : {Case{Language::Arabic, "ar", "bh"}, Case{Language::Greek, "el", "gr"},
                          Case{Language::Japanese, "ja", "jp"}, Case{Language::English, "en", "us"},
                          Case{Language::Ukrainian, "en", "us"}, Case{Language::None, "en", "us"}}) {
        EXPECT_EQ(Kormo::AppStore::GetLanguageISO2(c.language, RuntimePlatform::Android), c.android);
        EXPECT_EQ(Kormo::AppStore::GetLanguageISO2(c.language, RuntimePlatform::IPhonePlayer), c.ios);
    }
}

// ---- Requests against a loopback store ----------------------------------------------------

class StoreRequestTest : public StoreListingTest {
protected:
    // Runs once before the suite's first test, so that the loopback requests are not sent through
    // a proxy set up on the machine.
    static void SetUpTestSuite() { Engine::Testing::IgnoreProxies(); }
    void SetUp() override {
        StoreListingTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no request is
        // tried without a server.
        ASSERT_TRUE(server.running()) << server.startError();
        // The client verifies certificates, so it has to be given the authority behind the test
        // server's own one before the first request.
        Engine::Http::SetCaBundlePath(server.caFile());
        // Addresses are built by plain joining, so the slashes must follow the StoreEndpoints
        // rules: "/play/" + "store/apps/details", but "/apps" + "/us/developer/id77".
        Kormo::AppStore::StoreEndpoints::Set({.androidStore = server.Url("/play/"),
                                              .iosStore = server.Url("/apps"),
                                              .iosLookup = server.Url("/lookup/")});
    }
    template <class Done>
    bool WaitFor(Done&& done) {
        // Requests complete on the main thread, so frames must be stepped for a callback to run at
        // all. 3000 rounds of 2 ms give up after at least 6 seconds, and the caller's assertion
        // then fails instead of hanging.
        for (int i = 0; i < 3000 && !done(); ++i) {
            harness.StepFrames(1);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }

    Engine::Testing::HttpsServer server;
};

TEST_F(StoreRequestTest, AndroidListingIsFetchedWithTheStoresUserAgentAndParsed) {
    // The answer is registered under the path alone; the id and language in the query do not
    // matter to the server.
    server.SetFixed("/play/store/apps/details", 200, AndroidAppPage());
    bool called = false;
    std::optional<ApplicationInfo> result;
    ApplicationInfoLoader loader(RuntimePlatform::Android, [&](std::optional<ApplicationInfo> info) {
        called = true;
        result = std::move(info);
    });
    // The returned request is dropped on purpose: the callback still arrives without the caller
    // holding it.
    loader.LoadAppInfo(ApplicationInfoLoader::GetAndroidAppInfoURL("com.other", Language::German));
    ASSERT_TRUE(WaitFor([&] { return called; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->trackName, "Cats & Dogs");
    EXPECT_EQ(server.LastHeader("/play/store/apps/details", "User-Agent"), ApplicationInfoLoader::userAgent);
}

TEST_F(StoreRequestTest, FailedAndEmptyAnswersCallBackWithNone) {
    struct Case {
        int status;
        std::string body;
        Engine::LogLevel level;
        const char* log;
    };
    // The 404 has a body, yet it is never parsed, because the request error comes first and is
    // only a warning. A successful answer with no body is logged as an error.
    for (const Case& c : {Case{404, "missing", Engine::LogLevel::Warning, "Load Application Page error:"},
                          Case{200, "", Engine::LogLevel::Error, "Application info loaded empty data"}}) {
        server.SetFixed("/lookup/us/lookup", c.status, c.body);
        harness.ClearLog();
        int calls = 0;
        // Starts as a filled optional, so finding none at the end proves that the callback
        // delivered it.
        std::optional<ApplicationInfo> result = ApplicationInfo{};
        ApplicationInfoLoader loader(RuntimePlatform::IPhonePlayer, [&](std::optional<ApplicationInfo> info) {
            ++calls;
            result = std::move(info);
        });
        loader.LoadAppInfo(ApplicationInfoLoader::GetiOSAppInfoURL("com.x", Language::English));
        ASSERT_TRUE(WaitFor([&] { return calls > 0; })) << c.log;
        // Further frames give a mistaken second callback the chance to arrive before the count is
        // checked.
        harness.StepFrames(3);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(result) << c.log;
        EXPECT_TRUE(harness.LogContains(c.level, c.log)) << harness.LogText();
    }
}

TEST_F(StoreRequestTest, AccountLookupFollowsThePlatformsPage) {
    server.SetFixed(
        "/play/store/apps/dev", 200,
        std::string(190000, ' ') + "<a href=\"/store/apps/details?id=com.best\">" + std::string(20000, ' '));
    // The parser accepts only links that begin with the configured iosStore, so the page has to be
    // built with the loopback address.
    server.SetFixed("/apps/us/developer/id77", 200,
                    std::string(15000, ' ') + server.Url("/apps") +
                        "/us/app/best/id5&quot;targetId&quot;:&quot;555&quot;" + std::string(85000, ' '));
    struct Case {
        RuntimePlatform platform;
        std::string account;
        std::optional<std::string> id;
    };
    // Account 78 has no registered page and fails at the server. The last two are refused before
    // sending: one is no "store/apps/dev" path, the other holds slashes, which no store id may.
    for (const Case& c : {Case{RuntimePlatform::Android, "store/apps/dev?id=1", "com.best"},
                          Case{RuntimePlatform::IPhonePlayer, "77", "555"},
                          Case{RuntimePlatform::IPhonePlayer, "78", std::nullopt},  // 404
                          Case{RuntimePlatform::Android, "https://elsewhere/", std::nullopt},
                          Case{RuntimePlatform::IPhonePlayer, "7/../../x", std::nullopt}}) {
        bool called = false;
        // A value no case expects, so an answer of none must have come from the callback.
        std::optional<std::string> id = "unset";
        AccountInfo account(c.platform, [&](std::optional<std::string> appId) {
            called = true;
            id = std::move(appId);
        });
        account.LoadMostImportantApp(c.account);
        // A refused id is also answered through the callback, on the next frame, so it needs the
        // same stepping as a real request.
        ASSERT_TRUE(WaitFor([&] { return called; })) << c.account;
        EXPECT_EQ(id, c.id) << c.account;
    }
    EXPECT_EQ(server.LastHeader("/play/store/apps/dev", "User-Agent"), ApplicationInfoLoader::userAgent);
    EXPECT_EQ(server.RequestCount("/apps/us/developer/id7"), 0) << "a refused account id sends nothing";
}

}  // namespace
