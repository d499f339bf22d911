// Resources by path: text and settings assets, templates and their cache, and the paths
// that are refused because they would reach outside the resources folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/resources.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

// Tests of the Resources lookups, run against the data folder beside this source file, which the
// fixture makes the assets root and puts back afterwards. A failed lookup gives nullopt, a null
// template, false or an empty path, and the harness captures the log in which the loads explain
// themselves. RefusedPath runs one set of checks over a table of paths, and BuiltRootTest adds a
// second root in a temporary folder that it fills itself.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousAssets_ = SceneManager::AssetsRoot();
        SceneManager::SetAssetsRoot((std::filesystem::path(__FILE__).parent_path() / "data").string());
    }
    void TearDown() override { SceneManager::SetAssetsRoot(previousAssets_); }

    // Built before SetUp runs and destroyed after TearDown, so the root saved in SetUp is the one
    // in force once the harness exists.
    Testing::Harness harness;

private:
    std::string previousAssets_;
};

TEST_F(ResourcesTest, TextAssetIsTheFirstOfTxtJsonXmlBytes) {
    EXPECT_EQ(Resources::LoadText("Text/Greeting"), "Hello, little builder!\n");
    EXPECT_EQ(Resources::LoadText("Text/Both"), "from the text file") << ".txt comes before .json";
    EXPECT_EQ(Resources::LoadText("Text/Missing"), std::nullopt);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "Text/Missing")) << harness.LogText();
}

// Data whose format fixes the file reads that file only, never a sibling of another type.
TEST_F(ResourcesTest, TextAssetWithAnExtensionIsThatFileOnly) {
    EXPECT_EQ(Resources::LoadText("Text/Both", ".json"), R"({"from": "the json file"})");
    EXPECT_EQ(Resources::LoadText("Text/Both", ".xml"), std::nullopt) << "no Both.xml, and .txt is not taken";
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "'Text/Both.xml'")) << harness.LogText();
    EXPECT_TRUE(Resources::Exists("Text/Both", ".json"));
    EXPECT_FALSE(Resources::Exists("Text/Both", ".xml"));
    // Joined to the path, this extension would lead back to Text/Both.txt, which exists, so false
    // here means the extension itself was refused.
    EXPECT_FALSE(Resources::Exists("Text/Both", "/../Both.txt")) << "only the text extensions";
    EXPECT_EQ(Resources::LoadText("Text/Both", ".png"), std::nullopt);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "extension '.png'")) << harness.LogText();
}

TEST_F(ResourcesTest, SettingsAssetIsParsedJson) {
    auto settings = Resources::LoadJson("Settings/Game");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ((*settings)["language"], "en");
    EXPECT_DOUBLE_EQ((*settings)["volume"].get<double>(), 0.75);

    // Broken JSON gives the same nullopt as a refused path; the log tells them apart.
    EXPECT_EQ(Resources::LoadJson("Settings/Broken"), std::nullopt);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "'Settings/Broken' is not valid JSON"))
        << harness.LogText();
}

TEST_F(ResourcesTest, ExistsLooksForTextAssetsAndTemplates) {
    EXPECT_TRUE(Resources::Exists("Text/Greeting"));
    EXPECT_TRUE(Resources::Exists("Prefabs/Pair"));
    EXPECT_FALSE(Resources::Exists("Prefabs/Nothing"));
    EXPECT_FALSE(Resources::Exists("Prefabs")) << "a folder is not an asset";
    EXPECT_FALSE(Resources::Exists("../Scenes/Wired"));
}

TEST_F(ResourcesTest, TemplatesAreCachedUntilReset) {
    auto first = Resources::Load<Template>("Prefabs/Pair");
    ASSERT_NE(first, nullptr) << harness.LogText();
    EXPECT_EQ(first->source(), "Resources/Prefabs/Pair.json");
    // Compares pointers: the same template object, not an equal one.
    EXPECT_EQ(Resources::Load<Template>("Prefabs/Pair"), first) << "the second load is the cached template";
    Resources::Reset();
    EXPECT_NE(Resources::Load<Template>("Prefabs/Pair"), first);
}

TEST_F(ResourcesTest, NonTemplateJsonIsNotATemplate) {
    // The file is valid JSON, as the settings test shows, so it is its shape that is rejected
    // here.
    EXPECT_EQ(Resources::Load<Template>("Settings/Game"), nullptr);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "exactly one root object")) << harness.LogText();
}

class RefusedPath : public ResourcesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedPath, IsRefusedWithALoggedError) {
    const std::string path = GetParam();
    EXPECT_EQ(Resources::LoadText(path), std::nullopt);
    EXPECT_EQ(Resources::LoadJson(path), std::nullopt);
    EXPECT_EQ(Resources::Load<Template>(path), nullptr);
    EXPECT_FALSE(Resources::Exists(path));
    // The three loads log one refusal each, while Exists answers false without logging; hence 3
    // and not 4.
    EXPECT_EQ(harness.CountLog("refused '" + path + "'"), 3) << harness.LogText();
}

// The form of a path counts, not just where it ends: "./Text/Greeting" and "Text//Greeting" would
// reach an existing file, yet they are refused like those that climb out.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedPath,
                         ::testing::Values("../Scenes/Wired", "Text/../../Scenes/Wired", "..", "/etc/passwd",
                                           "Text\\Greeting", "", "Text//Greeting", "./Text/Greeting"));

}  // namespace

namespace {

// The built root: a second folder of the same layout, searched after the shipped one.
class BuiltRootTest : public ResourcesTest {
protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        built_ = Testing::TempDir() / "built_root";
        // Files left by an earlier run would otherwise still be found.
        std::filesystem::remove_all(built_);
        Write("Text/Greeting.txt", "the built greeting");
        Write("Text/OnlyBuilt.txt", "made by the build");
        Write("Prefabs/Made.json", R"({"objects": [{"id": 1, "name": "Made"}]})");
        Resources::SetBuiltRoot(built_.string());
    }
    void TearDown() override {
        // The built root is static state, so it must be cleared or later tests would search this
        // folder too.
        Resources::SetBuiltRoot("");
        ResourcesTest::TearDown();
    }
    void Write(const std::string& path, const std::string& text) {
        // An ofstream creates the file but not its folders.
        std::filesystem::create_directories((built_ / path).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk when
        // Write returns.
        std::ofstream(built_ / path) << text;
    }
    std::filesystem::path built_;
};

TEST_F(BuiltRootTest, FindsWhatOnlyTheBuildMadeAndTheShippedFileWins) {
    EXPECT_EQ(Resources::LoadText("Text/Greeting"), "Hello, little builder!\n")
        << "the shipped file comes first";
    EXPECT_EQ(Resources::LoadText("Text/OnlyBuilt"), "made by the build");
    EXPECT_TRUE(Resources::Exists("Text/OnlyBuilt"));
    EXPECT_NE(Resources::Load<Template>("Prefabs/Made"), nullptr) << harness.LogText();
    // FindFile takes the path with its extension and returns the full path, or an empty string
    // when nothing is found.
    EXPECT_EQ(Resources::FindFile("Text/OnlyBuilt.txt"), (built_ / "Text/OnlyBuilt.txt").string());
    EXPECT_EQ(Resources::FindFile("Text/Nowhere.txt"), "");

    // The first and last of these name the existing OnlyBuilt.txt by a detour, so an empty result
    // means refusal and not a missing file.
    for (const char* refused :
         {"../built_root/Text/OnlyBuilt.txt", "/etc/passwd", "Text/../Text/OnlyBuilt.txt"})
        EXPECT_EQ(Resources::FindFile(refused), "") << refused << " leaves the folders";

    Resources::SetBuiltRoot("");
    EXPECT_FALSE(Resources::Exists("Text/OnlyBuilt"))
        << "without a built root only the shipped folder counts";
}

}  // namespace
