// Templates of earlier versions name the service windows under Linker names: each such
// window must work exactly as the window it stands for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/scene.h"
#include "engine/testing/harness.h"
#include "framework/scenes/service_fade.h"
#include "framework/ui/linker.h"
#include "framework/ui/service_message.h"
#include "framework/ui/tests/window_types.h"
#include "framework/ui/warning_panel.h"

namespace {

namespace fs = std::filesystem;

// A copy of the shipped resources whose three window templates use the Linker names.
class LinkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy in the next steps throws if a target file already exists, so each run needs
        // this folder to be gone; TearDown removes it for the next one.
        root_ = Engine::Testing::TempDir() / "linker_test";
        fs::create_directories(root_);
        fs::copy(fs::path(PROFESSIONS_ASSETS_DIR) / "Resources", root_ / "Resources",
                 fs::copy_options::recursive);
        struct Window {
            std::string type;
            std::string file;
        };
        for (const Window& w :
             {Window{"ServiceFade", "FadeScreen.json"}, Window{"ServiceMessage", "ServiceMessage.json"},
              Window{"WarningPanel", "WarningPanel.json"}}) {
            const fs::path file = root_ / "Resources" / w.file;
            std::stringstream text;
            text << std::ifstream(file).rdbuf();
            std::string data = text.str();
            // The search text includes the quotes and the single space after the colon, and the
            // first match is the one rewritten: "type": "ServiceFade" becomes "type":
            // "Linker.ServiceFade".
            const std::string from = "\"type\": \"" + w.type + "\"";
            const std::size_t at = data.find(from);
            // A template that could not be read gives empty text and so also ends here. A fatal
            // failure in SetUp keeps the test body from running.
            ASSERT_NE(at, std::string::npos) << file;
            data.replace(at, from.size(), "\"type\": \"Linker." + w.type + "\"");
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file before the scene below is loaded.
            std::ofstream(file, std::ios::trunc) << data;
        }
        Engine::SceneManager::SetAssetsRoot(root_.string());
        Engine::SceneManager::SetBuildList({{"Main", ""}});
        Engine::SceneManager::LoadScene("Main");
    }
    void TearDown() override {
        // The engine is pointed away from the copy before the copy is deleted.
        Engine::SceneManager::SetAssetsRoot("");
        fs::remove_all(root_);
    }

    // Declared before the harness, so the window types are set up first and torn down last.
    Kormo::Testing::WindowTypes types;
    Engine::Testing::Harness harness;
    fs::path root_;
};

TEST_F(LinkerTest, LinkerWindowsActAsTheirBases) {
    bool faded = false;
    // With a duration of zero the callback runs inside the call, so the flag can be checked
    // without stepping a frame.
    Kormo::ServiceFade::FadeScreen(1, 0, [&] { faded = true; });
    ASSERT_NE(Kormo::ServiceFade::Instance(), nullptr) << harness.LogText();
    EXPECT_EQ(Kormo::ServiceFade::Instance()->TypeName(), "Linker.ServiceFade");
    EXPECT_TRUE(faded);
    EXPECT_FLOAT_EQ(Kormo::ServiceFade::CurrentAlpha(), 1.f);

    Kormo::ServiceMessage::Show("hello", 0);
    ASSERT_NE(Kormo::ServiceMessage::Instance(), nullptr);
    EXPECT_EQ(Kormo::ServiceMessage::Instance()->TypeName(), "Linker.ServiceMessage");
    EXPECT_FALSE(Kormo::ServiceMessage::Instance()->is_empty_prefab());

    Kormo::WarningPanel* panel = Kormo::WarningPanel::Show(false, true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TypeName(), "Linker.WarningPanel");
    EXPECT_FALSE(panel->is_empty_prefab()) << "the template was found and its panel used";
    EXPECT_FALSE(harness.LogContains("Prefab not found")) << harness.LogText();
}

}  // namespace
