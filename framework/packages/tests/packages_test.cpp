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
#include <utility>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/net/http.h"
#include "engine/platform/content_packages.h"
#include "engine/testing/https_server.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/localization_manager.h"
#include "framework/packages/bundles_manager.h"
#include "framework/packages/load_asset_bundle.h"
#include "framework/packages/localization_bundles.h"
#include "framework/packages/main_manifest.h"
#include "framework/packages/tests/packages_fixture.h"
#include "framework/scenes/scene_loader.h"
#include "framework/utility/utils.h"

namespace {

using namespace Kormo::AssetBundles;
using namespace std::chrono_literals;
namespace Packages = Engine::ContentPackages;
using Language = Languages::Language;
using PackagesTesting::PackagesTest;

// Two loaders for one address run one after the other; the second runs with the network reported
// as unreachable, so it can deliver only what the first left in the cache.
TEST_F(PackagesTest, ADownloadedPackageIsCachedAndTheCachedOneNeedsNoNetwork) {
    server.SetFixed("/main/p/shared.locale", 200, Packages::BuildPackage({{"a.txt", "A"}}));
    auto first = Run(std::make_shared<LoadAssetBundle>(server.Url("/main/p/shared.locale")));
    ASSERT_EQ(first->calls, 1) << harness->LogText();
    ASSERT_TRUE(first->package);
    EXPECT_EQ(harness->CountLog("Cached: False"), 3) << "the start, the cache check and the completion";

    // Clears the first run's lines, so the counts below belong to the second loader alone.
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

// Two kinds of failure go the same way: an error status, and a good status whose body is no
// package. Both are retried until the attempts run out, then the callback gets one call with an
// empty package.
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
        // Counts restarts, not requests: 2 allows three requests to the broken address, 1 allows
        // two to the bad one.
        loader->AllowRestartAfterError(c.attempts);
        auto out = Run(loader, 30);
        EXPECT_EQ(out->calls, 1) << c.path << harness->LogText();
        EXPECT_FALSE(out->package) << c.path;
        EXPECT_EQ(server.RequestCount(c.path), c.attempts + 1) << c.path << ": each failure uses one attempt";
        EXPECT_GE(harness->CountLog(c.error), 1) << c.path << harness->LogText();
        EXPECT_EQ(harness->CountLog("Attempts left:0"), 1) << c.path;
    }
    // A folder with no name, one never created and an empty one all count as nothing cached; the
    // existence check comes before is_empty, which throws on a missing path.
    EXPECT_TRUE(Packages::CacheFolder().empty() || !std::filesystem::exists(Packages::CacheFolder()) ||
                std::filesystem::is_empty(Packages::CacheFolder()))
        << "nothing bad is cached";
}

// The main server answers 503 and the other has the package under the same relative path, so only
// the root of the address may change.
TEST_F(PackagesTest, TheFirstErrorSwitchesToTheAlternativeServerWithoutAnAttempt) {
    Prepare(R"({"global_bundle_storage_alernativePath":")" + server.Url("/alt/") + R"("})");
    Restart();
    Prepare(R"({"global_bundle_storage_alernativePath":")" + server.Url("/alt/") + R"("})");
    server.SetFixed("/main/p/x.locale", 503, "");
    server.SetFixed("/alt/p/x.locale", 200, Packages::BuildPackage({{"a.txt", "A"}}));
    auto loader = std::make_shared<LoadAssetBundle>(server.Url("/main/p/x.locale"));
    // With no restarts allowed, success shows that the move to the other server is not paid for
    // with an attempt.
    loader->AllowRestartAfterError(0);
    auto out = Run(loader);
    ASSERT_TRUE(out->package) << harness->LogText();
    EXPECT_EQ(server.RequestCount("/main/p/x.locale"), 1);
    EXPECT_EQ(server.RequestCount("/alt/p/x.locale"), 1);
    EXPECT_TRUE(LoadAssetBundle::isUsingAlternativeServer);
    EXPECT_EQ(
        harness->CountLog("Change server from: " + server.Url("/main/") + " to: " + server.Url("/alt/")), 1);
}

// The server holds the answer back, so the loader's own timeout has to end the wait; with no
// restarts allowed, that one timeout is also the final result.
TEST_F(PackagesTest, AStalledDownloadTimesOutAsOneFailedAttempt) {
    server.SetStall("/main/p/stall.locale", 5s);
    auto loader = std::make_shared<LoadAssetBundle>(server.Url("/main/p/stall.locale"));
    loader->AllowRestartAfterError(0);
    auto out = Run(loader, 40);
    EXPECT_EQ(out->calls, 1) << harness->LogText();
    EXPECT_EQ(harness->CountLog("Load error: Timeout"), 1) << harness->LogText();
}

// The age is compared with the 7 days of update_manifest_delay in the default settings that
// Prepare writes: a copy 3 days old keeps version 4, one 8 days old raises it to 5.
TEST_F(PackagesTest, ManifestCacheVersionRisesOnlyWhenTheKeptCopyIsOld) {
    struct Case {
        int daysAgo;
        int expected;
    };
    for (const Case c : {Case{3, 4}, Case{8, 5}}) {
        // A running loader is joined by a later ask, so each case needs a fresh world to have its
        // version worked out anew.
        Restart();
        Prepare();
        Engine::PlayerPrefs::SetInt(MainManifest::lastManifestCachePref, 4);
        // The clock is shifted only while the fetch time is stored, then reset to the real one;
        // for the second case the stored time therefore lies 8 days behind the time GetManifest
        // sees.
        Kormo::Utils::SetClockForTests(
            [c] { return std::chrono::system_clock::now() - std::chrono::hours(24 * c.daysAgo); });
        Kormo::Utils::SetCurrentTimeToPref(MainManifest::timeCheckManifestPref);
        Kormo::Utils::SetClockForTests(nullptr);
        int calls = 0;
        auto loader = MainManifest::GetManifest([&](const ManifestObject&) { ++calls; });
        ASSERT_TRUE(loader);
        EXPECT_EQ(Engine::PlayerPrefs::GetInt(MainManifest::lastManifestCachePref, -1), c.expected)
            << "fetched " << c.daysAgo << " days ago";
        // The factor 3 is custom_global_assets_version from the fixture's settings: the hash is
        // made from 3 * (4 + 1) = 15 in the first case and 3 * (5 + 1) = 18 in the second, so a
        // raised cache version gives another hash.
        EXPECT_EQ(loader->bundle_hash(),
                  Packages::Hash128::FromVersion(3u * static_cast<unsigned>(c.expected + 1)));
        EXPECT_EQ(MainManifest::GetManifest([&](const ManifestObject&) { ++calls; }), loader)
            << "a second ask joins the running loader";
    }
}

// Parses manifest text directly, with no server or loader, to check how package names are sorted
// into languages and the rest.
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

// Plays the scene offers by hand: TryShow gets the scene being left and the one being entered,
// prepares a loader for a listed scene, and unloads the package for one that is not listed because
// unloadOnOtherScenes is set.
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
    // Cutting at "/main/" drops scheme, host and port, leaving the path the server matches on.
    server.SetFixed(url.substr(url.find("/main/")), 200, Packages::BuildPackage({{"star.txt", "*"}}));

    // The reply is Skipped even though a loader is made; the loader is only prepared, so the test
    // starts it itself.
    EXPECT_EQ(bundle->TryShow("Menu", "Game"), Kormo::OfferReply::Skipped);
    ASSERT_TRUE(bundle->loader) << "entering a listed scene prepares the load";
    bundle->loader->LoadAsync();
    // At most 600 frames, which is 10 s of game time; the sleep gives the real server time to
    // answer.
    for (int i = 0; i < 600 && !bundle->isLoaded(); ++i) {
        harness->StepFrames(1);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(bundle->isLoaded()) << harness->LogText();
    EXPECT_TRUE(bundle->TryLoadAsset("star", Packages::AssetType::Text));
    bundle->TryShow("Game", "Game2");
    EXPECT_FALSE(bundle->isLoaded()) << "a scene outside the list unloads it";
}

// RegisterPackagesTypes also adds the menu entry, so registering the types is enough here; the
// entry is then looked up by class and method name, both plain strings that must match the
// registration.
TEST_F(PackagesTest, TheReloadButtonIsADeveloperMenuTool) {
    ASSERT_TRUE(PackagesTesting::RegisterPackageTestTypes()) << "no type name clashes";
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

// The manifest package with these (package name, hash) entries.
std::string ManifestPackage(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The text is put together by hand without escaping, so names must hold no quotes or
    // backslashes. A comma goes before every entry but the first, and no entries give
    // {"AssetBundles":{}}.
    std::string json = R"({"AssetBundles":{)";
    for (std::size_t i = 0; i < entries.size(); ++i)
        json += (i ? "," : "") + ("\"" + entries[i].first + "\":\"" + entries[i].second + "\"");
    return Packages::BuildPackage({{"AssetBundleManifest.json", json + "}}"}});
}

constexpr const char* kHash1 = "00000000000000000000000000000011";
constexpr const char* kHash2 = "00000000000000000000000000000012";
constexpr const char* kHash3 = "00000000000000000000000000000013";
constexpr const char* kHash4 = "00000000000000000000000000000014";

// Callbacks are matched by identity: the same ManifestDone object that was added can be taken off
// once, and another with the same signature cannot.
TEST_F(PackagesTest, AWithdrawnManifestCallbackIsNotCalled) {
    server.SetFixed(PathOf(LoadManifestBundle::GetMainManifestURL()), 200,
                    ManifestPackage({{"english.locale", kHash1}}));
    int kept = 0, withdrawn = 0;
    // A call with a null manifest adds 100 rather than 1, so a final count of 1 means exactly one
    // call, with a real manifest.
    auto loader = MainManifest::GetManifest([&](const ManifestObject& m) { kept += m ? 1 : 100; });
    ASSERT_TRUE(loader);
    const LoadManifestBundle::ManifestDone late([&](const ManifestObject&) { ++withdrawn; });
    loader->OnComplete(late);
    EXPECT_TRUE(loader->RemoveOnComplete(late));
    EXPECT_FALSE(loader->RemoveOnComplete(late)) << "a second removal finds nothing";
    EXPECT_FALSE(loader->RemoveOnComplete(LoadManifestBundle::ManifestDone([](const ManifestObject&) {})))
        << "an equal-looking callback is not the same callback";
    ASSERT_TRUE(StepUntil([&] { return MainManifest::manifest_state() != MainManifest::State::Empty; }))
        << harness->LogText();
    EXPECT_EQ(MainManifest::manifest_state(), MainManifest::State::Loaded) << harness->LogText();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(withdrawn, 0);
    EXPECT_EQ(loader->callbackCount(), 0u) << "the callbacks are dropped once called";
}

// Starts in English, then asks for French and, while that download hangs, for German; only German
// may end up in the clip table.
TEST_F(PackagesTest, LanguagePackagesFillTheClipTablesAndTheLastOfTwoQuickSwitchesWins) {
    Engine::Platform::SetSystemLanguageForTests("en");
    const auto language = BundlesManager::GetBundle(BundlesManager::localizedBundle);
    const auto shared = BundlesManager::GetBundle(BundlesManager::nonLocalizedBundle);
    ASSERT_TRUE(language && shared);
    server.SetFixed(PathOf(LoadManifestBundle::GetMainManifestURL()), 200,
                    ManifestPackage({{"english.locale", kHash1},
                                     {"french.locale", kHash2},
                                     {"german.locale", kHash3},
                                     {"nonlanguage.locale", kHash4}}));
    Serve(language->GetURL(Language::English), {{"hello.wav", PackagesTesting::Wav(80)}});
    Serve(language->GetURL(Language::German), {{"guten.wav", PackagesTesting::Wav(80)}});
    const std::string french = PathOf(language->GetURL(Language::French));
    // Holds the French answer back for 3 s, so that the switch to German finds that load still
    // unfinished.
    server.SetStall(french, 3s);
    Serve(shared->GetURL(Language::None), {{"pop.wav", PackagesTesting::Wav(40)}});

    LocalizationBundlesStorage::Init();
    auto* storage = dynamic_cast<LocalizationBundles*>(Kormo::LocalizationManager::storage());
    ASSERT_NE(storage, nullptr) << "package storage on installs the package-fed clips";
    ASSERT_TRUE(StepUntil([&] {
        return storage->IsLanguageReady() && !storage->nonlanguageSounds().empty();
    })) << harness->LogText();
    EXPECT_EQ(storage->GetLoadedLang(), Language::English);
    // The tables are keyed by file name without the extension: hello.wav is found as hello.
    EXPECT_TRUE(storage->languageSounds().contains("hello"));
    EXPECT_TRUE(storage->nonlanguageSounds().contains("pop"));
    EXPECT_TRUE(Languages::IsAvailable(Language::German)) << "the server's languages are offered";

    std::vector<Language> targets;
    storage->OnTargetChanged() += [&](Language l) { targets.push_back(l); };
    storage->InitLanguage(Language::French);
    // The request must have reached the server before the next switch; otherwise there might be no
    // download under way to abort.
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount(french) == 1; }, 5)) << harness->LogText();
    EXPECT_FALSE(storage->IsLanguageReady()) << "the French package is still on its way";
    storage->InitLanguage(Language::German);
    ASSERT_TRUE(StepUntil([&] { return storage->IsLanguageReady(); })) << harness->LogText();
    EXPECT_EQ(targets, (std::vector<Language>{Language::French, Language::German}));
    EXPECT_EQ(storage->GetLoadedLang(), Language::German);
    EXPECT_TRUE(storage->languageSounds().contains("guten"));
    EXPECT_FALSE(storage->languageSounds().contains("hello")) << "the table holds one language";
    EXPECT_TRUE(storage->nonlanguageSounds().contains("pop")) << "the shared clips stay";
    // Another 240 frames, 4 s of game time, give a late French result the chance to show itself if
    // the abort had failed.
    harness->StepFrames(240);
    EXPECT_EQ(storage->GetLoadedLang(), Language::German) << "the aborted download never lands";
    EXPECT_EQ(server.RequestCount(french), 1) << "the aborted download is not retried";
    EXPECT_EQ(harness->CountLog("Loaded in memory french.locale"), 0);

    // A language the server lacks keeps the loaded one as the target.
    storage->InitLanguage(Language::Italian);
    EXPECT_EQ(storage->target_lang(), Language::German);
    EXPECT_TRUE(storage->IsLanguageReady());
}

// Takes one entry through a whole load: its name before and after, the loader's release, and a
// second LoadAsync that must stop at the package already held.
TEST_F(PackagesTest, ALoadedLanguagePackageGoesByItsFileNameAndIsNotLoadedTwice) {
    Engine::Platform::SetSystemLanguageForTests("en");
    const auto language = BundlesManager::GetBundle(BundlesManager::localizedBundle);
    ASSERT_TRUE(language);
    const std::string url = language->GetURL(Language::English);
    Serve(url, {{"hello.wav", PackagesTesting::Wav(80)}});
    EXPECT_EQ(language->name(), "english.locale") << "before any load: the file's name";

    language->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return language->isLoaded(); })) << harness->LogText();
    ASSERT_FALSE(language->loader) << "the loader is dropped once the package is in";
    EXPECT_EQ(language->name(), language->bundle->name()) << "the loaded package and its entry agree";

    language->LoadAsync();
    EXPECT_EQ(harness->CountLog("Already loaded bundle: english.locale"), 1) << harness->LogText();
    harness->StepFrames(30);
    EXPECT_EQ(server.RequestCount(PathOf(url)), 1) << "a loaded package is not fetched again";
}

// Loads one package, forces a full reload, then checks that everything was replaced: the package
// object, the cached version, the scene's objects and the language package.
TEST_F(PackagesTest, TheFullReloadLoadsEveryPackageAgainAndReentersTheScene) {
    Restart();
    Prepare(R"({"manifest_state":6,"bundles":[{"prefix":"main","postfix":".locale","localized":true},
                 {"prefix":")" +
            server.Url("/main/") + R"(","postfix":"pics.pkg","versionFolder":"1.0",
                  "dependentScenesArray":["Menu"]}]})");
    Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"Menu", ""}});
    harness->LoadScene("Menu");
    Kormo::NextFrameCall::Init();
    const auto pics = BundlesManager::GetBundle(1);
    server.SetFixed(PathOf(LoadManifestBundle::GetMainManifestURL()), 200,
                    ManifestPackage({{"english.locale", kHash1}, {"pics.pkg", kHash2}}));
    Serve(pics->GetURL(Language::None), {{"star.txt", "*"}});
    Serve(BundlesManager::GetBundle(0)->GetURL(Language::English), {{"hello.wav", PackagesTesting::Wav(8)}});
    pics->LoadAsync();
    ASSERT_TRUE(StepUntil([&] { return pics->isLoaded(); })) << harness->LogText();
    // Holding the old package keeps it at hand after the manager drops it, so it can still be
    // compared and asked whether it was unloaded.
    const Package before = pics->bundle;
    // An object made in the running scene is lost when the scene is entered again; its absence
    // later is the proof.
    Engine::GameObject::Create("Marker");
    const int versionBefore = Engine::PlayerPrefs::GetInt(MainManifest::lastManifestCachePref, 0);

    BundlesManager::UpdateAndReloadAllBundles();
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(MainManifest::lastManifestCachePref, 0), versionBefore + 1)
        << "the refresh is forced";
    // Being loaded is not enough, as the old package may still be in place; the object must differ
    // too.
    ASSERT_TRUE(StepUntil([&] { return pics->isLoaded() && pics->bundle != before; })) << harness->LogText();
    EXPECT_TRUE(before->unloaded()) << "the old package is unloaded";
    ASSERT_TRUE(StepUntil([&] { return !Kormo::SceneManagement::SceneLoaderBase::IsLoadingLevel(); }));
    EXPECT_EQ(Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName(), "Menu");
    EXPECT_EQ(Engine::GameObject::Find("Marker"), nullptr) << "the current scene was entered again";
    EXPECT_TRUE(Packages::IsVersionCached(pics->GetURL(Language::None), *Packages::Hash128::Parse(kHash2)))
        << "the manifest's hash names the version";
    EXPECT_TRUE(BundlesManager::GetBundle(0)->isLoaded()) << "the language package is loaded again too";
}

// Three packages differ only in when they are due: all.pkg on the first transition, game.pkg when
// Game is entered, later.pkg in the background after the boot scene. Each stage is checked before
// the next begins.
TEST_F(PackagesTest, StartUpLoadsEachPackageWhenItsDependenciesSay) {
    using Kormo::SceneManagement::SceneLoaderBase;
    Restart();
    const std::string root = server.Url("/main/");
    Prepare(R"({"manifest_state":1,"bundles":[{"prefix":"main","postfix":".locale","localized":true},
        {"prefix":")" +
            root + R"(","postfix":"all.pkg","versionFolder":"1.0","dependentAllScenes":true},
        {"prefix":")" +
            root + R"(","postfix":"game.pkg","versionFolder":"1.0","dependentScenesArray":["Game"]},
        {"prefix":")" +
            root + R"(","postfix":"later.pkg","versionFolder":"1.0","awakePrepare":true}]})");
    Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"Menu", ""}, {"Game", ""}});
    harness->LoadScene("InitScene");
    Kormo::NextFrameCall::Init();
    const auto all = BundlesManager::GetBundle(1), game = BundlesManager::GetBundle(2),
               later = BundlesManager::GetBundle(3);
    for (const auto& bundle : {all, game, later})
        Serve(bundle->GetURL(Language::None), {{"a.txt", bundle->config.path.postfix}});

    // Called while InitScene is current; of the three packages, only all.pkg may have a loader at
    // this point.
    BundlesManager::StaticAwake();
    EXPECT_TRUE(all->loader) << "a package for all scenes waits for the next transition";
    EXPECT_FALSE(game->loader);
    EXPECT_FALSE(later->loader) << "background loads wait until the boot scene is gone";
    SceneLoaderBase::SwitchToScene("Menu");
    ASSERT_TRUE(StepUntil([&] { return !SceneLoaderBase::IsLoadingLevel(); })) << harness->LogText();
    EXPECT_TRUE(all->isLoaded()) << "loaded behind the first transition";
    // Needs its own wait, since a background load does not hold up the transition.
    ASSERT_TRUE(StepUntil([&] { return later->isLoaded(); })) << harness->LogText();
    EXPECT_FALSE(game->isLoaded()) << "a scene package waits for its scene";

    SceneLoaderBase::SwitchToScene("Game");
    ASSERT_TRUE(StepUntil([&] { return !SceneLoaderBase::IsLoadingLevel() && game->isLoaded(); }))
        << harness->LogText();
    EXPECT_EQ(harness->CountLog("Check 'game.pkg'bundle dependencies for scene Game"), 1);
}

// Both start-up entry points are called with the setting off: no manifest load may begin, and the
// package-fed clip storage must not be installed.
TEST_F(PackagesTest, StartUpDoesNothingWithPackagesOff) {
    Restart();
    WriteSettings(R"("asset_bundle_storage_enabled":false)");
    BundlesManager::StaticAwake();
    LocalizationBundlesStorage::Init();
    EXPECT_FALSE(MainManifest::loader());
    EXPECT_EQ(MainManifest::manifest_state(), MainManifest::State::Empty);
    // dynamic_cast gives null for another kind of storage as well as for none, so either passes.
    EXPECT_EQ(dynamic_cast<LocalizationBundles*>(Kormo::LocalizationManager::storage()), nullptr);
}

}  // namespace
