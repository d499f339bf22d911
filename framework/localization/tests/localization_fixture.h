// A test world of its own for localization: an assets root with a settings asset, a
// preferences file and a temporary cache folder, all in one temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/debug.h"

namespace LocalizationTesting {

class LocalizationFixture : public ::testing::Test {
protected:
    LocalizationFixture() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() / ("kormo-l10n-" + std::to_string(::getpid()) + "-" +
                                                          info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "assets" / "Resources");
        Begin();
    }
    ~LocalizationFixture() override {
        End();
        std::filesystem::remove_all(root_);
    }

    // Starts a fresh engine over the same folder (settings are read again).
    void Restart() {
        End();
        Begin();
    }

    void WriteResource(const std::string& path, const std::string& text) {
        const auto file = resources() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A settings asset with these JSON members.
    void WriteSettings(const std::string& members) {
        WriteResource("ProjectSettings.json", "{" + members + "}");
    }

    std::filesystem::path resources() const { return root_ / "assets" / "Resources"; }
    std::filesystem::path cache() const { return root_ / "cache"; }
    std::filesystem::path prefsFile() const { return root_ / "prefs.json"; }

    std::optional<Engine::Testing::Harness> harness;
    std::filesystem::path root_;

private:
    void Begin() {
        harness.emplace();
        Engine::SceneManager::SetAssetsRoot((root_ / "assets").string());
        Engine::PlayerPrefs::SetFilePath(prefsFile());
        Engine::Platform::SetTemporaryCachePath(cache());
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::Localization, true);
    }
    void End() {
        harness.reset();
        Engine::SceneManager::SetAssetsRoot("");
    }
};

}  // namespace LocalizationTesting
