// Text tables kept at an https address: download, cache file per application version,
// damaged cache files, unsafe cache names, and servers that stall, trickle or send too much.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "engine/testing/https_server.h"
#include "framework/localization/loadable_lang_text.h"
#include "framework/localization/localization_manager.h"
#include "framework/localization/tests/localization_fixture.h"

namespace {

using Kormo::LocalizationManager;
using Kormo::PathInfo;
using Kormo::TextFormat;
using Kormo::Localization::LoadableLangText;
using Kormo::Localization::LocalizationText;
using Language = Languages::Language;

// The English answer of the test server, a table with the single key k. Tests also compare the
// cache file with it byte for byte, so a change here alters both the response and the expected
// file.
const std::string kEnglish = R"({"data":[{"key":"k","text":"from server"}]})";

// Opens in binary so that the comparison sees the bytes as stored. A file that cannot be opened
// yields an empty string, so a missing cache file shows up as a mismatch with kEnglish.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drives LoadableLangText directly against a local HTTPS server. The base fixture has already
// started an engine over an empty folder when this class is built, so the first run of a test
// finds no cached table.
class DownloadTest : public LocalizationTesting::LocalizationFixture {
protected:
    // The server member is constructed before this body, so its start can be checked and its CA
    // file is known when Prepare asks for it. EXPECT is used because the ASSERT macros cannot
    // return from a constructor.
    DownloadTest() {
        EXPECT_TRUE(server.running()) << server.startError();
        server.SetFixed("/texts/english.json", 200, kEnglish);
        Prepare();
    }
    // The client's CA and the settings are reset with every engine start.
    void Prepare() {
        Engine::Http::SetCaBundlePath(server.caFile());
        WriteSettings(R"("locale_text_format":1)");
    }

    // The defaults describe a callback that did not run. A false successfully alone does not tell
    // a reported failure from silence, hence the separate called flag.
    struct Outcome {
        bool called = false;
        bool successfully = false;
        std::string text;
        bool cacheAtCallback = false;
    };

    // Runs one loader for English to its end (bounded in wall time) and reports.
    Outcome Run(std::chrono::seconds bound = std::chrono::seconds(10)) {
        Outcome out;
        // The callback writes into out by reference, so it has to run while Run is still waiting
        // in the loop below.
        auto unit = std::make_shared<LoadableLangText>(
            PathInfo(server.Url("/texts/"), ""), TextFormat::JsonSingleRoot,
            [&](std::shared_ptr<LocalizationText> result, bool ok, Language lang) {
                EXPECT_EQ(lang, Language::English);
                out.called = true;
                out.successfully = ok;
                // A null table is reported as empty text instead of being dereferenced.
                out.text = result ? result->Get("k", "") : "";
                out.cacheAtCallback = std::filesystem::exists(CacheFile());
            },
            Language::English);
        unit->LoadAsync();
        const auto end = std::chrono::steady_clock::now() + bound;
        // Stepping frames moves the loader on, and the short sleep gives the network real time
        // between them. The steady clock keeps the bound independent of changes to the system
        // time.
        while (!unit->isDone() && std::chrono::steady_clock::now() < end) {
            harness->StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(unit->isDone()) << harness->LogText();
        return out;
    }
    // The version is read at each call, so the path moves when a test changes it: version 1.2.3
    // gives CachedText/english1.2.3.t under the cache folder.
    std::filesystem::path CacheFile() const {
        return cache() / "CachedText" / ("english" + Engine::Platform::Version() + ".t");
    }

    // Request counts add up over the life of this server, across several runs in one test. A count
    // that stays the same between two runs therefore shows that the second one used the cache.
    Engine::Testing::HttpsServer server;
};

TEST_F(DownloadTest, FirstRunDownloadsAndCachesSecondRunReadsTheCache) {
    Outcome first = Run();
    EXPECT_TRUE(first.successfully);
    EXPECT_EQ(first.text, "from server");
    // The callback sees no file, yet the next check finds it as soon as Run returns. The loader
    // may therefore report isDone only after the cache is written.
    EXPECT_FALSE(first.cacheAtCallback) << "the cache is written one frame after the callback";
    EXPECT_EQ(ReadFile(CacheFile()), kEnglish) << "the body exactly as received";
    EXPECT_EQ(server.RequestCount("/texts/english.json"), 1);

    Outcome second = Run();
    EXPECT_TRUE(second.successfully);
    EXPECT_EQ(second.text, "from server");
    EXPECT_EQ(server.RequestCount("/texts/english.json"), 1) << "the cached table needs no request";

    // Kept before the version changes, because CacheFile() gives the new name from then on.
    const std::filesystem::path oldFile = CacheFile();
    Engine::Platform::SetVersion("2.0.0");
    EXPECT_NE(CacheFile(), oldFile);
    EXPECT_TRUE(Run().successfully);
    EXPECT_EQ(server.RequestCount("/texts/english.json"), 2) << "a new version downloads again";
    EXPECT_TRUE(std::filesystem::exists(CacheFile()));
    EXPECT_TRUE(std::filesystem::exists(oldFile)) << "the old version's file is left in place";
}

// Covers an empty file, JSON cut short, and XML where JSON is configured. A round ends with a good
// cache file, which the next one overwrites, so the expected request count climbs 1, 2, 3.
TEST_F(DownloadTest, EmptyOrCorruptCacheIsDeletedAndFetchedAgain) {
    int expectedRequests = 0;
    for (const char* content : {"", "{\"data\":[{\"key\":", "<LocalizationText>"}) {
        // In the first round no download has created the folder yet, and a file stream does not
        // create directories.
        std::filesystem::create_directories(CacheFile().parent_path());
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before Run looks for it.
        std::ofstream(CacheFile(), std::ios::binary) << content;
        Outcome out = Run();
        ++expectedRequests;
        EXPECT_TRUE(out.successfully) << "cache '" << content << "'";
        EXPECT_FALSE(out.cacheAtCallback) << "the damaged file is deleted before the download";
        EXPECT_EQ(server.RequestCount("/texts/english.json"), expectedRequests);
        EXPECT_EQ(ReadFile(CacheFile()), kEnglish);
    }
}

// Status 200 is not enough for success: an empty body and one that does not parse must fail just
// as a 404 does.
TEST_F(DownloadTest, FailedDownloadsReportFailureAndWriteNoCache) {
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    for (const Case& c :
         {Case{"missing", 404, "gone"}, Case{"empty body", 200, ""}, Case{"unparsable", 200, "{oops"}}) {
        // Replaces the good English answer registered by the constructor.
        server.SetFixed("/texts/english.json", c.status, c.body);
        Outcome out = Run();
        EXPECT_TRUE(out.called) << c.what;
        EXPECT_FALSE(out.successfully) << c.what;
        // A good table is cached one frame after the callback. Two more frames let a wrongly
        // scheduled write happen before its absence is checked.
        harness->StepFrames(2);
        EXPECT_FALSE(std::filesystem::exists(CacheFile())) << c.what;
    }
}

// Goes through LocalizationManager instead of a bare loader, with the server as the place of the
// tables. The tests give Russian a bad answer, while English keeps the good one from the base
// class and serves as the fallback.
class DownloadFailureTest : public DownloadTest {
protected:
    DownloadFailureTest() {
        Restart();
        Engine::Http::SetCaBundlePath(server.caFile());
        // With this prefix and an empty postfix Russian is requested as /texts/russian.json, the
        // path that the tests set up on the server.
        WriteSettings(R"("locale_text_format":1,"localized_text_path":{"prefix":")" + server.Url("/texts/") +
                      R"(","postfix":""})");
    }
    // Asks for Russian with these limits and waits (bounded) for a table to load; returns
    // the wall time it took.
    double LoadRussianWithin(LoadableLangText::RequestLimits limits) {
        // The limits are set before the load starts, so that the request runs under them.
        LoadableLangText::SetRequestLimits(limits);
        const auto start = std::chrono::steady_clock::now();
        LocalizationManager::InitLanguageText(Language::Russian);
        const auto end = start + std::chrono::seconds(10);
        // Any loaded table ends the wait, the English fallback included. ExpectEnglishInstead then
        // tells which one it was.
        while (LocalizationManager::loaded_text_lang() == Language::None &&
               std::chrono::steady_clock::now() < end) {
            harness->StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The failure path: the warning, then the main language's table.
    void ExpectEnglishInstead() {
        // Exactly one request means that the failed download was not tried again before the
        // fallback.
        EXPECT_EQ(server.RequestCount("/texts/russian.json"), 1);
        EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Warning, "Text file for Russian not found !"))
            << harness->LogText();
        EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English)
            << "the main language's table instead";
        EXPECT_EQ(LocalizationManager::GetString("k"), "from server");
    }
};

TEST_F(DownloadFailureTest, StalledServerEndsInTheFailurePathAndTheMainLanguageLoads) {
    // The stall outlasts the ten seconds that LoadRussianWithin waits, so English can arrive in
    // time only if the client gives up by itself.
    server.SetStall("/texts/russian.json", std::chrono::seconds(30));
    LoadRussianWithin({.connectSeconds = 2, .stallSeconds = 1});
    ExpectEnglishInstead();
}

// Two bytes every half second passes the low-speed limit for as long as the server likes.
TEST_F(DownloadFailureTest, TricklingServerIsEndedByTheDeadline) {
    // Sixty chunks at half-second intervals take about thirty seconds and carry just 120 bytes.
    server.SetSlow(
        "/texts/russian.json",
        {.chunks = 60, .chunkBytes = 2, .interval = std::chrono::milliseconds(500), .knownLength = false});
    // The stall limit is kept far above the deadline, so that a quick end can be credited to the
    // deadline of 1.5 seconds.
    const double seconds =
        LoadRussianWithin({.connectSeconds = 2, .stallSeconds = 10, .deadlineSeconds = 1.5});
    ExpectEnglishInstead();
    EXPECT_LT(seconds, 6.0) << "the deadline, not the thirty-second body, should end the download";
}

TEST_F(DownloadFailureTest, BodyAboveTheCapIsRefused) {
    // The table is well formed and a little over 65536 bytes. It would parse if it were accepted,
    // so its size is the one reason to refuse it against the cap of 16 * 1024 = 16384.
    std::string big = R"({"data":[{"key":"k","text":")" + std::string(64 * 1024, 'r') + R"("}]})";
    server.SetFixed("/texts/russian.json", 200, big);
    LoadRussianWithin({.connectSeconds = 2, .stallSeconds = 10, .maxBodyBytes = 16 * 1024});
    ExpectEnglishInstead();
    EXPECT_TRUE(harness->LogContains("cap of 16384 bytes")) << harness->LogText();
}

// Checks the computed path alone, so the folder need not exist. A row without a name expects no
// cache path at all.
TEST(CachePathTest, OnlySafeNamesInsideTheCacheFolder) {
    Engine::Testing::Harness harness;
    Engine::Platform::SetTemporaryCachePath("/tmp/kormo-cache");
    Engine::Platform::SetVersion("1.2.3");
    const std::filesystem::path folder = "/tmp/kormo-cache/CachedText";
    struct Case {
        const char* url;
        std::optional<std::string> name;
    };
    // In the second row the query and fragment are dropped first, leaving eng%2F..%2Fx. The
    // percent signs are then removed, not decoded, which gives eng2F..2Fx plus the version and .t;
    // decoding would have brought slashes into the name. The last four rows leave a dot name or
    // nothing to build a file name from.
    const Case cases[] = {
        {"https://h/texts/english", "english1.2.3.t"},
        {"https://h/texts/eng%2F..%2Fx?token=a/b#frag", "eng2F..2Fx1.2.3.t"},
        {"https://h/texts/..", std::nullopt},
        {"https://h/texts/.", std::nullopt},
        {"https://h/texts/", std::nullopt},
        {"https://h/texts/<>|", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = LoadableLangText::GetCachePath(c.url);
        if (!c.name) {
            EXPECT_EQ(path, std::nullopt) << c.url;
            continue;
        }
        ASSERT_TRUE(path) << c.url;
        EXPECT_EQ(*path, folder / *c.name) << c.url;
        EXPECT_EQ(path->parent_path(), folder) << c.url;
    }
    // The version becomes part of the file name, so it must not bring in separators either. The
    // parent folder is compared, and the exact name is left open.
    Engine::Platform::SetVersion("../../evil");
    const auto path = LoadableLangText::GetCachePath("https://h/english");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), folder) << "the version text cannot leave the folder either";
}

}  // namespace
