// The content-package stand-in: the file format and what it refuses, decoding, the manifest,
// and downloads into the cache from a loopback https server (whole files only, damaged cache
// files dropped, versions kept apart, nothing outside the cache folder).
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// A package file written by hand, past BuildPackage's checks: any format number, entry count,
// names and announced sizes, sealed with a correct checksum so that only the rule under test
// can refuse it.
struct RawEntry {
    std::string name;
    std::uint64_t size;
    std::string bytes;
};
std::string RawPackage(const std::vector<RawEntry>& entries, std::uint32_t format = 1,
                       std::optional<std::uint32_t> count = std::nullopt) {
    const auto put = [](std::string& out, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string rest;
    for (const RawEntry& e : entries) {
        put(rest, e.name.size(), 2);
        rest += e.name;
        put(rest, e.size, 8);
    }
    for (const RawEntry& e : entries) rest += e.bytes;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : rest) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    std::string file = "KORMOPKG";
    put(file, format, 4);
    put(file, count.value_or(static_cast<std::uint32_t>(entries.size())), 4);
    put(file, hash, 8);
    return file + rest;
}

// A PNG of the given size (one opaque colour).
std::string Png(int width, int height) {
    const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 200);
    return EncodePng(width, height, rgba);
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

TEST(ContentPackageFormat, PicturesDecodeUpToTheSideLimitAndNoFurther) {
    struct Case {
        int width, height;
        bool decoded;
    };
    for (const Case c : {Case{3, 2, true}, Case{4096, 1, true}, Case{4097, 1, false}, Case{1, 4097, false}}) {
        const std::string png = Png(c.width, c.height);
        ASSERT_FALSE(png.empty()) << c.width << "x" << c.height;
        std::string error;
        auto package = Package::FromBytes("pics", BuildPackage({{"pic.png", png}}), error);
        ASSERT_TRUE(package) << error;
        const auto asset = package->LoadAsset("pic", AssetType::Image);
        EXPECT_EQ(asset != nullptr, c.decoded) << c.width << "x" << c.height;
        if (asset) {
            EXPECT_EQ(asset->image->width, c.width);
            EXPECT_EQ(asset->image->rgba.size(), static_cast<std::size_t>(c.width * c.height * 4));
        }
    }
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
    // Each rule of the format on its own, in files that pass every other rule.
    const RawEntry one{"a.txt", 1, "x"};
    const Case rules[] = {
        {"an unknown format", RawPackage({one}, 2)},
        {"more entries than a package may have", RawPackage({}, 1, 5000)},
        {"more entries announced than written", RawPackage({one}, 1, 2)},
        {"an empty name", RawPackage({{"", 1, "x"}})},
        {"a name with a leading dot", RawPackage({{".hidden", 1, "x"}})},
        {"a name with a backslash", RawPackage({{"..\\a.txt", 1, "x"}})},
        {"a name with a drive colon", RawPackage({{"C:a.txt", 1, "x"}})},
        {"a name with a control character", RawPackage({{"a\nb.txt", 1, "x"}})},
        {"a name longer than 200 bytes", RawPackage({{std::string(201, 'a'), 1, "x"}})},
        {"an entry larger than a package", RawPackage({{"a.txt", std::uint64_t{1} << 40, "x"}})},
        {"a size that wraps the total", RawPackage({{"a.txt", 1, "x"}, {"b.txt", ~std::uint64_t{0}, ""}})},
        {"entries that add up past the limit",
         RawPackage({{"a.txt", static_cast<std::uint64_t>(kMaxPackageBytes) / 2 + 1, ""},
                     {"b.txt", static_cast<std::uint64_t>(kMaxPackageBytes) / 2 + 1, ""}})},
    };
    {
        std::string error;
        ASSERT_TRUE(Package::FromBytes("p", RawPackage({one}), error)) << "the hand-made file itself is good";
    }
    for (const Case& c : rules) {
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
    static void SetUpTestSuite() { Engine::Testing::IgnoreProxies(); }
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

TEST_F(PackageDownloadTest, ABodyPastTheSizeLimitIsRefusedAndNotCached) {
    server.SetFixed("/p/big.locale", 200, BuildPackage({{"a.txt", std::string(4000, 'a')}}));
    DownloadRequest big =
        Download({.url = server.Url("/p/big.locale"), .version = Hash128::FromVersion(1), .maxBytes = 1000});
    for (int i = 0; i < 3000 && !big.isDone(); ++i) {
        harness.StepFrames(1);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(big.isDone());
    EXPECT_FALSE(big.package()) << "a body larger than allowed is never opened";
    EXPECT_FALSE(big.error().empty());
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(PackageDownloadTest, HostileAddressesKeepTheCacheInsideItsFolder) {
    const std::string longName = std::string(300, 'n') + ".locale";
    const std::string paths[] = {"/p/..%2F..%2Fescape.locale", "/p/%2E%2E", "/p/" + longName,
                                 "/p/a%00b.locale"};
    for (const std::string& path : paths) server.SetFixed(path, 200, BuildPackage({{"a.txt", "x"}}));
    const Hash128 v = Hash128::FromVersion(3);
    for (const std::string& path : paths) {
        DownloadRequest request = Run(path, v);
        EXPECT_TRUE(request.package()) << path << ": " << request.error();
        EXPECT_TRUE(IsVersionCached(server.Url(path), v)) << path << ": even a long name is cached";
    }
    for (const auto& file : CacheFiles()) {
        const auto relative = std::filesystem::relative(file, CacheFolder());
        EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << file;
        EXPECT_LE(file.filename().string().size(), 255u) << file;
    }

    // Clearing by a name that climbs removes nothing outside the cache folder.
    const auto outside = root / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    for (const char* name : {"..", "../outside", "../../outside", "/", "", "*"}) ClearAllCachedVersions(name);
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
    EXPECT_TRUE(IsVersionCached(server.Url(paths[2]), v)) << "other packages' versions stay";
}

}  // namespace
