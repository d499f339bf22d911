// The contact sheet of the characters (app/tests/data/gallery/ContactSheet.json: the six kids,
// the teacher and the finger in a row, the nine profession skins below) drawn without a single
// placeholder, and the teacher's question heard in English and in Russian in the program's
// --audio-out recording. Both run on a copy of the shipped assets with the gallery scenes added.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "app/registry.h"
#include "app/tests/program_run.h"
#include "engine/anim/skeleton.h"
#include "engine/audio/clip.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"

namespace {

using Professions::Testing::Rms;

namespace fs = std::filesystem;

const fs::path kGallery = fs::path(__FILE__).parent_path() / "data/gallery";

// A copy of the shipped assets with the gallery's scenes in the build list; `firstScene`, when
// given, is where the boot scene leads.
fs::path GalleryAssets(const std::string& name, const std::string& firstScene = "") {
    const fs::path root = Engine::Testing::TempDir() / name;
    fs::remove_all(root);
    fs::copy(PROFESSIONS_ASSETS_DIR, root, fs::copy_options::recursive);
    nlohmann::json build = nlohmann::json::parse(std::ifstream(root / "build.json"));
    for (const char* scene : {"ContactSheet", "VoiceCheck"}) {
        fs::copy_file(kGallery / (std::string(scene) + ".json"),
                      root / "Scenes" / (std::string(scene) + ".json"));
        build["scenes"].push_back({{"name", scene}, {"path", "Scenes/" + std::string(scene) + ".json"}});
    }
    std::ofstream(root / "build.json") << build.dump(1);
    if (!firstScene.empty()) {
        const fs::path settings = root / "Resources/ProjectSettings.json";
        nlohmann::json json = nlohmann::json::parse(std::ifstream(settings));
        json["first_scene_name"] = firstScene;
        std::ofstream(settings) << json.dump(1);
    }
    return root;
}

// Runs the program with `args` (and the environment in `env`), keeping its preferences in
// `dir`; its exit code, its output in `out`.
int RunProgram(const std::string& env, const std::string& args, const fs::path& dir, std::string& out) {
    const fs::path log = dir / "program.out";
    const std::string command = env + " " + PROFESSIONS_BINARY + " --headless --data-dir " +
                                (dir / "data").string() + " " + args + " >" + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    out = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ContactSheetTest, EveryCharacterLoadsItsRigWithoutAnError) {
    Engine::Testing::Harness harness;
    harness.UseAssets(GalleryAssets("contact_sheet_scene").string());
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    ASSERT_TRUE(Professions::RegisterComponentTypes()) << harness.LogText();
    Engine::SceneManager::SetContentLoader(Engine::SceneFile::LoadInto);
    ASSERT_TRUE(harness.LoadScene("ContactSheet").IsValid()) << harness.LogText();
    harness.StepFrames(10);
    int rigs = 0;
    for (const char* name : {"Zumbel", "Rhino", "Cat", "Dog", "Pig", "Raccoon", "Teacher", "Finger",
                             "Zumbel as taxi_driver", "Raccoon as librarian", "Cat as window_cleaner"}) {
        Engine::GameObject* object = harness.Find(name);
        ASSERT_NE(object, nullptr) << name;
        auto* skeleton = object->GetComponent<Engine::SkeletonAnimation>();
        ASSERT_NE(skeleton, nullptr) << name;
        EXPECT_NE(skeleton->skeletonData(), nullptr) << name;
        ++rigs;
    }
    EXPECT_EQ(rigs, 11);
    for (const Engine::LogEntry& line : harness.LogLines())
        EXPECT_LT(line.level, Engine::LogLevel::Error) << line.message;
    Engine::Resources::SetBuiltRoot("");
    Engine::TypeRegistry::Reset();
}

TEST(ContactSheetTest, TheScreenshotShowsEveryCharacterAndNoPlaceholder) {
    const fs::path assets = GalleryAssets("contact_sheet_run");
    const fs::path png = assets / "contact_sheet.png";
    std::string out;
    ASSERT_EQ(RunProgram("",
                         "--assets " + assets.string() + " --scene ContactSheet --frames 20 --screenshot " +
                             png.string(),
                         assets, out),
              0)
        << out;
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    const auto pixel = [&](int x, int y) {
        const auto* p = static_cast<const std::uint8_t*>(image->pixels) + y * image->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    int magenta = 0;
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x) {
            const auto c = pixel(x, y);
            magenta += c[0] > 240 && c[1] < 20 && c[2] > 240;
        }
    EXPECT_EQ(magenta, 0) << "the placeholder's magenta shows nowhere";

    // Something other than the background in each character's place: 72 pixels a world unit
    // (the camera shows 10 units of height on 720 pixels), the world's origin at the centre.
    const std::array<int, 3> background = pixel(4, 4);
    const auto covered = [&](float worldX, float bottom, float top) {
        int count = 0;
        const int cx = static_cast<int>(640 + 72 * worldX);
        for (int y = static_cast<int>(360 - 72 * top); y < static_cast<int>(360 - 72 * bottom); ++y)
            for (int x = cx - 40; x < cx + 40; ++x) {
                const auto c = pixel(x, y);
                count += std::abs(c[0] - background[0]) + std::abs(c[1] - background[1]) +
                             std::abs(c[2] - background[2]) >
                         60;
            }
        return count;
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(covered(-7.0f + 2.0f * i, 0.5f, 2.8f), 1500) << "character " << i << " of the first row";
    for (int i = 0; i < 9; ++i)
        EXPECT_GT(covered(-7.2f + 1.8f * i, -4.5f, -2.6f), 1000)
            << "profession " << i << " of the second row";
    SDL_FreeSurface(image);
}

TEST(ContactSheetTest, TheTeachersQuestionIsHeardInEnglishAndInRussian) {
    const fs::path assets = GalleryAssets("voice_check", "VoiceCheck");
    std::vector<std::shared_ptr<Engine::AudioClip>> recordings;
    for (const char* lang : {"en_US.UTF-8", "ru_RU.UTF-8"}) {
        const fs::path wav = assets / (std::string(lang) + ".wav");
        // A folder of its own: the first run saves its language, which a second would take.
        const fs::path dir = assets / lang;
        fs::create_directories(dir);
        std::string out;
        ASSERT_EQ(
            RunProgram(std::string("LC_ALL= LC_MESSAGES= LANG=") + lang,
                       "--assets " + assets.string() + " --frames 300 --audio-out " + wav.string(), dir, out),
            0)
            << out;
        auto clip = Engine::AudioClip::Load(wav);
        ASSERT_NE(clip, nullptr) << lang;
        // The boot scene is silent; only the question can lift the recording over the threshold.
        EXPECT_GT(Rms(*clip), 0.01) << lang << ": the teacher's question is heard\n" << out;
        recordings.push_back(std::move(clip));
    }
    EXPECT_NE(recordings[0]->data(), recordings[1]->data()) << "each language speaks its own line";
}

}  // namespace
