// Content packages over a loopback https server: one package's loader (download, cache,
// retries, the alternative server, the stall timeout, a server that lost the package), the
// main manifest (cache versions by age, the languages on the server) and the managed
// packages as scene offers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/prefs.h"
#include "engine/net/http.h"
#include "engine/platform/content_packages.h"
#include "engine/testing/https_server.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/localization/tests/localization_fixture.h"
#include "framework/packages/bundles_manager.h"
#include "framework/packages/load_asset_bundle.h"
#include "framework/packages/main_manifest.h"
#include "framework/packages/packages_types.h"
#include "framework/utility/utils.h"

namespace {

using namespace Kormo::AssetBundles;
using namespace std::chrono_literals;
namespace Packages = Engine::ContentPackages;
using Language = Languages::Language;

class PackagesTest : public LocalizationTesting::LocalizationFixture {
protected:
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        setenv("no_proxy", "*", 1);
    }
    PackagesTest() {
        EXPECT_TRUE(server.running()) << server.startError();
        Prepare();
    }
    void Prepare(const std::string& bundles = R"({"manifest_state":6,"update_manifest_delay":7})") {
        Engine::Http::SetCaBundlePath(server.caFile());
        WriteSettings(R"("asset_bundle_storage_enabled":true,"global_bundle_storage_path":")" +
                      server.Url("/main/") +
                      R"(","custom_global_assets_version":3,"localized_local_storage":[30])");
        WriteResource("AssetBundlesSettings.json", bundles);
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::AssetBundles, true);
    }

    struct Outcome {
        int calls = 0;
        Package package;
    };
    // Runs a loader to its end, at most `seconds` of game time in steps of 1/60 s.
    std::shared_ptr<Outcome> Run(const std::shared_ptr<LoadAssetBundle>& loader, double seconds = 20) {
        auto out = std::make_shared<Outcome>();
        loader->OnComplete([out](const Package& p) {
            ++out->calls;
            out->package = p;
        });
        loader->LoadAsync();
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (int frame = 0; frame < seconds * 60 && out->calls == 0 && std::chrono::steady_clock::now() < end;
             ++frame) {
            harness->StepFrames(1);
            std::this_thread::sleep_for(1ms);
        }
        return out;
    }

    Engine::Testing::HttpsServer server;
};

TEST_F(PackagesTest, ADownloadedPackageIsCachedAndTheCachedOneNeedsNoNetwork) {
    server.SetFixed("/main/p/shared.locale", 200, Packages::BuildPackage({{"a.txt", "A"}}));
    auto first = Run(std::make_shared<LoadAssetBundle>(server.Url("/main/p/shared.locale")));
    ASSERT_EQ(first->calls, 1) << harness->LogText();
    ASSERT_TRUE(first->package);
    EXPECT_EQ(harness->CountLog("Cached: False"), 3) << "the start, the cache check and the completion";

    harness->ClearLog();
    Engine::Platform::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    auto loader = std::make_shared<LoadAssetBundle>(server.Url("/main/p/shared.locale"));
    loader->SetWaitNetworkReachable(false);
    auto second = Run(loader);
    ASSERT_TRUE(second->package) << harness->LogText();
    EXPECT_EQ(harness->CountLog("Start Load: " + server.Url("/main/p/shared.locale") + " Cached: True"), 1);
    EXPECT_EQ(harness->CountLog("Skip Load"), 0) << "a cached package skips the network check";
    EXPECT_EQ(server.RequestCount("/main/p/shared.locale"), 1);
}

TEST_F(PackagesTest, FailuresUseAttemptsAndEndWithNone) {
    server.SetFixed("/main/p/broken.locale", 500, "");
    server.SetFixed("/main/p/bad.locale", 200, "no package at all");
    struct Case {
        const char* path;
        int attempts;
        const char* error;
    };
    for (const Case c : {Case{"/main/p/broken.locale", 2, "|Code:500"},
                         Case{"/main/p/bad.locale", 1, "Bundle is Null|Code:200"}}) {
        harness->ClearLog();
        auto loader = std::make_shared<LoadAssetBundle>(server.Url(c.path));
        loader->AllowRestartAfterError(c.attempts);
        auto out = Run(loader, 30);
        EXPECT_EQ(out->calls, 1) << c.path << harness->LogText();
        EXPECT_FALSE(out->package) << c.path;
        EXPECT_EQ(server.RequestCount(c.path), c.attempts + 1) << c.path << ": each failure uses one attempt";
        EXPECT_GE(harness->CountLog(c.error), 1) << c.path << harness->LogText();
        EXPECT_EQ(harness->CountLog("Attempts left:0"), 1) << c.path;
    }
    EXPECT_TRUE(Packages::CacheFolder().empty() || !std::filesystem::exists(Packages::CacheFolder()) ||
                std::filesystem::is_empty(Packages::CacheFolder()))
        << "nothing bad is cached";
}

TEST_F(PackagesTest, TheFirstErrorSwitchesToTheAlternativeServerWithoutAnAttempt) {
    Prepare(R"({"global_bundle_storage_alernativePath":")" + server.Url("/alt/") + R"("})");
    Restart();
    Prepare(R"({"global_bundle_storage_alernativePath":")" + server.Url("/alt/") + R"("})");
    server.SetFixed("/main/p/x.locale", 503, "");
    server.SetFixed("/alt/p/x.locale", 200, Packages::BuildPackage({{"a.txt", "A"}}));
    auto loader = std::make_shared<LoadAssetBundle>(server.Url("/main/p/x.locale"));
    loader->AllowRestartAfterError(0);
    auto out = Run(loader);
    ASSERT_TRUE(out->package) << harness->LogText();
    EXPECT_EQ(server.RequestCount("/main/p/x.locale"), 1);
    EXPECT_EQ(server.RequestCount("/alt/p/x.locale"), 1);
    EXPECT_TRUE(LoadAssetBundle::isUsingAlternativeServer);
    EXPECT_EQ(
        harness->CountLog("Change server from: " + server.Url("/main/") + " to: " + server.Url("/alt/")), 1);
}

TEST_F(PackagesTest, AStalledDownloadTimesOutAsOneFailedAttempt) {
    server.SetStall("/main/p/stall.locale", 5s);
    auto loader = std::make_shared<LoadAssetBundle>(server.Url("/main/p/stall.locale"));
    loader->AllowRestartAfterError(0);
    auto out = Run(loader, 40);
    EXPECT_EQ(out->calls, 1) << harness->LogText();
    EXPECT_EQ(harness->CountLog("Load error: Timeout"), 1) << harness->LogText();
}

TEST_F(PackagesTest, ManifestCacheVersionRisesOnlyWhenTheKeptCopyIsOld) {
    struct Case {
        int daysAgo;
        int expected;
    };
    for (const Case c : {Case{3, 4}, Case{8, 5}}) {
        Restart();
        Prepare();
        Engine::PlayerPrefs::SetInt(MainManifest::lastManifestCachePref, 4);
        Kormo::Utils::SetClockForTests(
            [c] { return std::chrono::system_clock::now() - std::chrono::hours(24 * c.daysAgo); });
        Kormo::Utils::SetCurrentTimeToPref(MainManifest::timeCheckManifestPref);
        Kormo::Utils::SetClockForTests(nullptr);
        int calls = 0;
        auto loader = MainManifest::GetManifest([&](const ManifestObject&) { ++calls; });
        ASSERT_TRUE(loader);
        EXPECT_EQ(Engine::PlayerPrefs::GetInt(MainManifest::lastManifestCachePref, -1), c.expected)
            << "fetched " << c.daysAgo << " days ago";
        EXPECT_EQ(loader->bundle_hash(),
                  Packages::Hash128::FromVersion(3u * static_cast<unsigned>(c.expected + 1)));
        EXPECT_EQ(MainManifest::GetManifest([&](const ManifestObject&) { ++calls; }), loader)
            << "a second ask joins the running loader";
    }
}

TEST_F(PackagesTest, TheManifestNamesTheLanguagesOnTheServer) {
    std::string error;
    auto manifest = Packages::Manifest::Parse(
        R"({"AssetBundles":{"english.locale":"00000000000000000000000000000001",
            "russian.locale":"00000000000000000000000000000002",
            "nonlanguage.locale":"00000000000000000000000000000003"}})",
        error);
    ASSERT_TRUE(manifest) << error;
    std::vector<std::string> other;
    EXPECT_EQ(MainManifest::GetAvailableInManifes(manifest, &other),
              (std::vector<Language>{Language::Russian, Language::English}))
        << "the local languages first, each language once";
    EXPECT_EQ(other, std::vector<std::string>{"nonlanguage.locale"});
    EXPECT_TRUE(MainManifest::GetAvailableInManifes(nullptr, &other).empty());
}

TEST_F(PackagesTest, AManagedPackageLoadsForItsScenesAndUnloadsElsewhere) {
    Restart();
    Prepare(R"({"bundles":[{"prefix":"main","postfix":".locale","localized":true},
                 {"prefix":")" +
            server.Url("/main/") + R"(","postfix":"pics.pkg","versionFolder":"1.0",
                  "dependentScenesArray":["Game"],"unloadOnOtherScenes":true}]})");
    auto bundle = BundlesManager::GetBundle(1);
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(BundlesManager::GetBundle(2));
    EXPECT_FALSE(bundle->IsEmpty());
    EXPECT_EQ(bundle->priority(), 500);
    const std::string url = bundle->GetURL(Language::None);
    EXPECT_EQ(url, server.Url("/main/") + "LinuxPlayerBundles/1.0/pics.pkg");
    server.SetFixed(url.substr(url.find("/main/")), 200, Packages::BuildPackage({{"star.txt", "*"}}));

    EXPECT_EQ(bundle->TryShow("Menu", "Game"), Kormo::OfferReply::Skipped);
    ASSERT_TRUE(bundle->loader) << "entering a listed scene prepares the load";
    bundle->loader->LoadAsync();
    for (int i = 0; i < 600 && !bundle->isLoaded(); ++i) {
        harness->StepFrames(1);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(bundle->isLoaded()) << harness->LogText();
    EXPECT_TRUE(bundle->TryLoadAsset("star", Packages::AssetType::Text));
    bundle->TryShow("Game", "Game2");
    EXPECT_FALSE(bundle->isLoaded()) << "a scene outside the list unloads it";
}

TEST_F(PackagesTest, TheReloadButtonIsADeveloperMenuTool) {
    RegisterPackagesTypes();
    bool found = false;
    for (const auto& entry : Kormo::Utility::HiddenMenuExtensions::Sorted())
        if (entry.className == "Kormo.AssetBundles.BundlesManager" &&
            entry.methodName == "AddReloadBundlesToHiddenMenu") {
            found = true;
            EXPECT_EQ(entry.marker.type, Kormo::Utility::HiddenMenuExtension::Utility);
            EXPECT_EQ(entry.marker.priority, 0);
        }
    EXPECT_TRUE(found);
}

}  // namespace
