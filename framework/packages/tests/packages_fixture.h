// A test world for content packages: the localization fixture's own folder with package
// storage on, the storage path on a loopback https server, the manifest logic on, and
// helpers that serve packages and run loaders on the test clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/typeregistry.h"
#include "engine/net/http.h"
#include "engine/platform/content_packages.h"
#include "engine/render/render_types.h"
#include "engine/testing/https_server.h"
#include "engine/ui/ui_types.h"
#include "framework/core/debug.h"
#include "framework/localization/localization_types.h"
#include "framework/localization/tests/localization_fixture.h"
#include "framework/packages/load_asset_bundle.h"
#include "framework/packages/packages_types.h"

namespace PackagesTesting {

using namespace std::chrono_literals;
using Kormo::AssetBundles::LoadAssetBundle;
using Kormo::AssetBundles::Package;

// A tiny mono 8 kHz WAV file of `frames` silent 16-bit samples.
inline std::string Wav(int frames) {
    std::string out;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
    out += "RIFF";
    put(36 + data, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(data, 4);
    out.append(data, '\0');
    return out;
}

// The component types these tests build objects from: the engine's, the localization's and the
// packages' own. False when two of them share a name.
inline bool RegisterPackageTestTypes() {
    Engine::TypeRegistry::Reset();
    Engine::RegisterCoreTypes();
    Engine::RegisterRenderTypes();
    Engine::RegisterUiTypes();
    Kormo::RegisterLocalizationTypes();
    Kormo::AssetBundles::RegisterPackagesTypes();
    return Engine::TypeRegistry::Refusals().empty();
}

class PackagesTest : public LocalizationTesting::LocalizationFixture {
protected:
    static void SetUpTestSuite() { Engine::Testing::IgnoreProxies(); }
    PackagesTest() {
        EXPECT_TRUE(server.running()) << server.startError();
        Prepare();
    }
    void Prepare(const std::string& bundles = R"({"manifest_state":6,"update_manifest_delay":7})",
                 const std::string& extraSettings = "") {
        Engine::Http::SetCaBundlePath(server.caFile());
        WriteSettings(R"("asset_bundle_storage_enabled":true,"global_bundle_storage_path":")" +
                      server.Url("/main/") +
                      R"(","custom_global_assets_version":3,"localized_local_storage":[30])" + extraSettings);
        WriteResource("AssetBundlesSettings.json", bundles);
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::AssetBundles, true);
    }

    // The path part of an address on the test server.
    std::string PathOf(const std::string& url) const { return url.substr(server.Url("").size()); }
    // Serves a package made of these entries at the address.
    void Serve(const std::string& url, const std::vector<std::pair<std::string, std::string>>& entries) {
        server.SetFixed(PathOf(url), 200, Engine::ContentPackages::BuildPackage(entries));
    }

    // Steps frames of 1/60 s until `done` holds, at most `seconds` of game time (and 20 s of
    // real time); true when it held.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (int frame = 0; frame < seconds * 60 && std::chrono::steady_clock::now() < end; ++frame) {
            if (done()) return true;
            harness->StepFrames(1);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    struct Outcome {
        int calls = 0;
        Package package;
    };
    // Runs a loader to its end, at most `seconds` of game time.
    std::shared_ptr<Outcome> Run(const std::shared_ptr<LoadAssetBundle>& loader, double seconds = 20) {
        auto out = std::make_shared<Outcome>();
        loader->OnComplete([out](const Package& p) {
            ++out->calls;
            out->package = p;
        });
        loader->LoadAsync();
        StepUntil([&] { return out->calls > 0; }, seconds);
        return out;
    }

    Engine::Testing::HttpsServer server;
};

}  // namespace PackagesTesting
