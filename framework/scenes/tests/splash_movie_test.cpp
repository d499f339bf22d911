// The splash-movie start-up hook: nothing without a path, one warning naming the path
// where no movie can be played, and start-up goes on either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/testing/harness.h"
#include "framework/core/startup_hooks.h"
#include "framework/scenes/splash_movie.h"

namespace {

// An assets folder of its own holding only the settings asset.
class SplashMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("kormo-splash-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "Resources");
    }
    void TearDown() override {
        Engine::SceneManager::SetAssetsRoot("");
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path root_;
};

TEST_F(SplashMovieTest, PlaysNothingWithoutAPathAndSkipsAPathItCannotPlay) {
    struct Case {
        std::string path;
        bool warned;
    };
    for (const Case& c : {Case{"", false}, Case{"Movies/splash.mp4", true}}) {
        SCOPED_TRACE(c.path);
        // A fresh engine per case, so that the settings are read again.
        Engine::Testing::Harness harness;
        Engine::SceneManager::SetAssetsRoot(root_.string());
        std::ofstream(root_ / "Resources" / "ProjectSettings.json")
            << R"({"splash_video_path": ")" << c.path << R"("})";

        bool laterHookRan = false;
        Kormo::StartupHooks hooks;
        hooks.Add(Kormo::StartupPhase::BeforeFirstScene, "SplashMovie.Play",
                  [] { Kormo::SceneManagement::SplashMovie::Play(); });
        hooks.Add(Kormo::StartupPhase::BeforeFirstScene, "Later", [&] { laterHookRan = true; });
        EXPECT_EQ(hooks.Run(Kormo::StartupPhase::BeforeFirstScene), 2) << harness.LogText();

        EXPECT_TRUE(laterHookRan) << "start-up goes on after the splash hook";
        EXPECT_EQ(harness.LogContains(Engine::LogLevel::Warning, "Splash movie \"" + c.path + "\" skipped"),
                  c.warned)
            << harness.LogText();
        EXPECT_FALSE(harness.LogContains(Engine::LogLevel::Error, "")) << harness.LogText();
    }
}

}  // namespace
