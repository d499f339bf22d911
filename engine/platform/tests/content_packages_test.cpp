// The content-package stand-in: the file format and what it refuses, decoding, the manifest,
// and downloads into the cache from a loopback https server (whole files only, damaged cache
// files dropped, versions kept apart, nothing outside the cache folder).
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/net/http.h"
#include "engine/platform/content_packages.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "engine/testing/https_server.h"

using namespace Engine;
using namespace Engine::ContentPackages;
using namespace std::chrono_literals;

namespace {

// A tiny mono 8 kHz WAV file of `frames` silent 16-bit samples.
std::string Wav(int frames) {
    std::string out;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto put16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
    out += "RIFF";
    put32(36 + data);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    out += "data";
    put32(data);
    out.append(data, '\0');
    return out;
}

TEST(ContentPackageFormat, BuiltPackagesOpenAndDecodeTheirAssets) {
    const std::string file =
        BuildPackage({{"Hello.wav", Wav(800)}, {"notes.json", "{\"a\":1}"}, {"blob.bin", "xyz"}});
    std::string error;
    auto package = Package::FromBytes("english.locale", file, error);
    ASSERT_TRUE(package) << error;
    EXPECT_EQ(package->name(), "english.locale");
    EXPECT_TRUE(package->Contains("hello", AssetType::AudioClip)) << "names are looked up ignoring case";
    EXPECT_FALSE(package->Contains("hello", AssetType::Image));
    auto clip = package->LoadAsset("HELLO", AssetType::AudioClip);
    ASSERT_TRUE(clip && clip->clip);
    EXPECT_EQ(clip->clip->name(), "Hello");
    EXPECT_EQ(clip->clip->samples(), 800u);
    EXPECT_EQ(clip->clip->frequency(), 8000);
    EXPECT_EQ(package->LoadAsset("notes")->bytes, "{\"a\":1}");
    EXPECT_EQ(package->LoadAllAssetsAsync(AssetType::AudioClip)->assets().size(), 1u);

    package->Unload(false);
    EXPECT_TRUE(clip->clip) << "an asset someone holds outlives its package";
    EXPECT_FALSE(package->LoadAsset("notes")) << "an unloaded package loads nothing";
}

TEST(ContentPackageFormat, DamagedOrUnsafeFilesAreRefusedWhole) {
    const std::string good = BuildPackage({{"a.txt", "hello"}});
    std::string flipped = good;
    flipped.back() ^= 1;
    // An entry name that climbs out of a folder, built by hand past BuildPackage's checks.
    std::string climbing = BuildPackage({{"aa.txt", "x"}});
    climbing.replace(climbing.find("aa.txt"), 6, "../a.t");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no magic", "NOTAPKG" + good.substr(7)},
        {"cut in the header", good.substr(0, 12)},
        {"cut in the data", good.substr(0, good.size() - 2)},
        {"a byte changed", flipped},
        {"bytes after the entries", good + "!"},
        {"a name with a folder", climbing},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Package::FromBytes("p", c.bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what << ": the refusal says why";
    }
    EXPECT_THROW(BuildPackage({{"a/b.txt", "x"}}), std::invalid_argument);
    EXPECT_THROW(BuildPackage({{".hidden", "x"}}), std::invalid_argument);
    std::string error;
    EXPECT_FALSE(Package::FromBytes("p", BuildPackage({{"a.txt", "1"}, {"A.TXT", "2"}}), error))
        << "two entries that differ only in case";
}

TEST(ContentPackageFormat, ManifestKeepsValidEntriesAndHashesRoundTrip) {
    std::string error;
    auto manifest = Manifest::Parse(R"({"AssetBundles":{"english.locale":"000000000000000000000000000000AB",
        "../evil":"00000000000000000000000000000001","russian.locale":"short"}})",
                                    error);
    ASSERT_TRUE(manifest) << error;
    ASSERT_EQ(manifest->GetAllAssetBundles(), std::vector<std::string>{"english.locale"});
    EXPECT_EQ(manifest->GetAssetBundleHash("english.locale"), Hash128::FromVersion(0xAB));
    EXPECT_FALSE(manifest->GetAssetBundleHash("russian.locale").isValid());
    EXPECT_FALSE(Manifest::Parse("[1,2]", error));
    const Hash128 hash{0x0123456789abcdefull, 42};
    EXPECT_EQ(Hash128::Parse(hash.ToString()), hash);
    EXPECT_FALSE(Hash128::Parse("0123456789abcdefg123456789abcdef"));
    EXPECT_EQ(NameFromUrl("https://host/a/b/english.locale?x=1#y"), "english.locale");
}

class PackageDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        setenv("no_proxy", "*", 1);
    }
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.startError();
        Http::SetCaBundlePath(server.caFile());
        root = std::filesystem::temp_directory_path() / ("kormo-pkg-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        Platform::SetTemporaryCachePath(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    DownloadRequest Run(const std::string& path, Hash128 version) {
        DownloadRequest request = Download({.url = server.Url(path), .version = version});
        for (int i = 0; i < 3000 && !request.isDone(); ++i) {
            harness.StepFrames(1);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_TRUE(request.isDone());
        return request;
    }
    // Every file under the cache folder (temporary files included).
    std::vector<std::filesystem::path> CacheFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
        return files;
    }

    Testing::HttpsServer server;
    Testing::Harness harness;
    std::filesystem::path root;
};

TEST_F(PackageDownloadTest, DownloadsAreCheckedCachedWholeAndAnsweredFromTheCache) {
    server.SetFixed("/p/english.locale", 200, BuildPackage({{"a.txt", "one"}}));
    const Hash128 v1 = Hash128::FromVersion(1);
    DownloadRequest first = Run("/p/english.locale", v1);
    ASSERT_TRUE(first.package()) << first.error();
    EXPECT_FALSE(first.fromCache());
    EXPECT_FLOAT_EQ(first.progress(), 1.f);
    EXPECT_TRUE(IsVersionCached(server.Url("/p/english.locale"), v1));
    ASSERT_EQ(CacheFiles().size(), 1u) << "one cache file, no temporary left behind";
    EXPECT_EQ(CacheFiles()[0].extension(), ".pkg");
    EXPECT_TRUE(CacheFiles()[0].string().starts_with(CacheFolder().string()));

    DownloadRequest second = Run("/p/english.locale", v1);
    EXPECT_TRUE(second.fromCache());
    EXPECT_EQ(second.package()->LoadAsset("a")->bytes, "one");
    EXPECT_EQ(server.RequestCount("/p/english.locale"), 1) << "the cached version needs no request";

    // A damaged cache file is dropped and the package downloaded again.
    std::ofstream(CacheFiles()[0], std::ios::binary | std::ios::trunc) << "KORMOPKG garbage";
    DownloadRequest third = Run("/p/english.locale", v1);
    EXPECT_TRUE(third.package()) << third.error();
    EXPECT_FALSE(third.fromCache());
    EXPECT_EQ(server.RequestCount("/p/english.locale"), 2);

    // Another version is kept apart; clearing the others keeps only it.
    const Hash128 v2 = Hash128::FromVersion(2);
    EXPECT_TRUE(Run("/p/english.locale", v2).package());
    EXPECT_EQ(CacheFiles().size(), 2u);
    ClearOtherCachedVersions(server.Url("/p/english.locale"), v2);
    EXPECT_FALSE(IsVersionCached(server.Url("/p/english.locale"), v1));
    EXPECT_TRUE(IsVersionCached(server.Url("/p/english.locale"), v2));
    ClearAllCachedVersions("english.locale");
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(PackageDownloadTest, BadDownloadsAreErrorsAndLeaveNoCacheFile) {
    server.SetFixed("/p/garbage.locale", 200, "this is no package");
    server.SetFixed("/p/gone.locale", 404, "");
    const Hash128 v = Hash128::FromVersion(7);
    DownloadRequest garbage = Run("/p/garbage.locale", v);
    EXPECT_FALSE(garbage.package());
    EXPECT_NE(garbage.error().find("refused"), std::string::npos) << garbage.error();
    EXPECT_EQ(garbage.responseCode(), 200);
    DownloadRequest gone = Run("/p/gone.locale", v);
    EXPECT_FALSE(gone.package());
    EXPECT_EQ(gone.responseCode(), 404);
    EXPECT_TRUE(CacheFiles().empty()) << "a refused or failed download is never cached";

    DownloadRequest plain = Download({.url = "http://127.0.0.1/p/x.locale", .version = v});
    for (int i = 0; i < 5 && !plain.isDone(); ++i) harness.StepFrames(1);
    EXPECT_TRUE(plain.isDone());
    EXPECT_FALSE(plain.error().empty()) << "only https is asked";
}

}  // namespace
