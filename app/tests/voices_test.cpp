// The voice lines read by espeak-ng at build time (tools/content/make_voices.cpp): every language
// of the game has every line as a clip with speech in it, the localization's voice folders find
// them as they find shipped clips, and a rebuild reads again only the lines that changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"
#include "engine/audio/clip.h"
#include "engine/core/resources.h"
#include "engine/testing/harness.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_resources.h"

namespace {

using Professions::Testing::Rms;

namespace fs = std::filesystem;

// Clip names without their extension; the first test adds ".ogg". A name added here must be built
// for each language, or that test stops at the first file it can't load.
const char* const kLines[] = {"Teacher_Ask_TaxiDriver", "Teacher_Ask_RoadRepair", "Teacher_Ask_IceCream",
                              "Teacher_Ask_Doctor",     "Teacher_Ask_Fireman",    "Teacher_Ask_Librarian",
                              "Teacher_Ask_Astronaut",  "Teacher_Ask_Pilot",      "Teacher_Ask_WindowCleaner",
                              "Lib_Voice_FindBook"};

// Goes through 43 languages times 10 lines, so 430 clips, each looked up as language name, then
// line name, under the built content folder.
TEST(VoicesTest, EveryLanguageHasEveryLineWithSpeechInIt) {
    const fs::path root = fs::path(PROFESSIONS_BUILT_CONTENT_DIR) / "Sounds/MultiLanguage";
    // The count is pinned, so adding or dropping a language needs a change here too. As an ASSERT
    // it ends the test before any clip is loaded.
    ASSERT_EQ(Languages::All().size(), 43u);
    for (Languages::Language language : Languages::All()) {
        const std::string name = Languages::Name(language);
        for (const char* line : kLines) {
            const fs::path file = root / name / (std::string(line) + ".ogg");
            auto clip = Engine::AudioClip::Load(file);
            // The checks below dereference the clip, so a missing file must end the test here.
            ASSERT_NE(clip, nullptr) << file;
            EXPECT_GT(clip->length(), 0.5f) << file;
            EXPECT_LT(clip->length(), 6.0f) << file << " is a short line";
            // A silent file of a fitting length would pass both length checks, so the loudness is
            // measured as well.
            EXPECT_GT(Rms(*clip), 0.03) << file << " holds speech";
        }
    }
}

// Loads two languages one after the other into the same storage and asks for the same line, so the
// second lookup must not return the clip of the first language.
TEST(VoicesTest, TheLocalizationFindsTheLinesOfTheLanguageItLoads) {
    Engine::Testing::Harness harness;
    harness.UseAssets(PROFESSIONS_ASSETS_DIR);
    // The clips come from the build and not from the shipped assets, so the built root has to be
    // set before the first lookup.
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    Kormo::Localization::LocalizationResources storage;
    Kormo::Localization::LocalizationStorage::Clip english, russian;
    storage.InitLanguage(Languages::Language::English);
    ASSERT_TRUE(storage.TryGetSoundLang("Teacher_Ask_Doctor", english)) << harness.LogText();
    storage.InitLanguage(Languages::Language::Russian);
    // The lower-case spelling differs from the English lookup on purpose of the check: a line must
    // be found whatever the case of its name.
    ASSERT_TRUE(storage.TryGetSoundLang("teacher_ask_doctor", russian)) << harness.LogText();
    EXPECT_NE(english->data(), russian->data()) << "each language has its own reading";
    Engine::Resources::SetBuiltRoot("");
}

// Runs the voice tool on its tables; its summary line.
std::string MakeVoices(const std::vector<fs::path>& tables, const fs::path& out) {
    // The shell opens this log before the tool starts, so the out folder must exist already;
    // FreshDir creates it.
    const fs::path log = out / "make_voices.log";
    // Inside single quotes the shell takes all characters literally except the quote itself. That
    // one closes the word, adds an escaped quote and opens the word again: it's becomes 'it'\''s'.
    auto quoted = [](const fs::path& path) {
        std::string word = "'";
        for (char c : path.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return word + "'";
    };
    std::string command = PROFESSIONS_MAKE_VOICES;
    for (const fs::path& table : tables) command += " " + quoted(table);
    // The out folder is the last argument, after all tables. Standard output is redirected first,
    // so that 2>&1 sends the error text to the same log.
    command += " " + quoted(out) + " >" + quoted(log) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // A non-zero status puts "FAILED " in front of the log text, which the tests look for at
    // position 0.
    return (status == 0 ? "" : "FAILED ") + text.str();
}

// An empty folder of the test's own.
fs::path FreshDir(const std::string& name) {
    const fs::path dir = Engine::Testing::TempDir() / name;
    // Clips left by an earlier run would be counted as unchanged and spoil the expected numbers.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Wraps the languages in the object the tool reads. The temporary stream closes at the end of the
// statement, so the file is complete before the tool runs.
void WriteTable(const fs::path& table, const nlohmann::json& languages) {
    std::ofstream(table) << nlohmann::json{{"languages", languages}}.dump();
}

// Each step rebuilds in the same folder on top of the one before, so the steps can't be reordered
// without working out the counts again.
TEST(VoicesTest, ARebuildReadsOnlyTheLinesThatChangedAndDropsTheRemovedOnes) {
    const fs::path dir = FreshDir("voices_incremental");
    const fs::path table = dir / "voices.json";
    const fs::path english = dir / "Sounds/MultiLanguage/English";
    nlohmann::json languages = {
        {"English", {{"voice", "en-us"}, {"lines", {{"Hello", "Hello!"}, {"Bye", "Good bye!"}}}}},
        {"German", {{"voice", "de"}, {"lines", {{"Hello", "Hallo!"}}}}}};
    WriteTable(table, languages);
    const std::string first = MakeVoices({table}, dir);
    EXPECT_NE(first.find("3 clips (3 made, 0 unchanged)"), std::string::npos) << first;
    const auto byeTime = fs::last_write_time(english / "Bye.ogg");

    EXPECT_NE(MakeVoices({table}, dir).find("(0 made, 3 unchanged)"), std::string::npos) << "nothing changed";

    languages["English"]["lines"]["Hello"] = "Hello, friends!";
    WriteTable(table, languages);
    // Only the English Hello has a new text; the English Bye and the German Hello make up the 2
    // unchanged.
    EXPECT_NE(MakeVoices({table}, dir).find("(1 made, 2 unchanged)"), std::string::npos)
        << "one line changed";
    EXPECT_EQ(fs::last_write_time(english / "Bye.ogg"), byeTime) << "an unchanged line keeps its clip";

    languages["English"]["voice"] = "en-gb";
    languages["English"]["lines"].erase("Bye");
    WriteTable(table, languages);
    // The English Hello keeps its text but is made again for the new voice, Bye is gone, and the
    // German Hello is untouched: 2 clips, 1 made, 1 unchanged.
    EXPECT_NE(MakeVoices({table}, dir).find("2 clips (1 made, 1 unchanged)"), std::string::npos)
        << "a new voice reads its language again";
    EXPECT_FALSE(fs::exists(english / "Bye.ogg")) << "a line that left the table leaves no clip";
    EXPECT_FALSE(fs::exists(english / "Bye.ogg.stamp"));

    // Taken as a path from the English folder, this name would land one level up, at the place
    // checked below.
    languages["English"]["lines"]["../Escape"] = "No";
    WriteTable(table, languages);
    EXPECT_EQ(MakeVoices({table}, dir).rfind("FAILED", 0), 0u)
        << "a clip name that is no plain file name is refused";
    EXPECT_FALSE(fs::exists(dir / "Sounds/MultiLanguage/Escape.ogg"));
}

TEST(VoicesTest, FurtherTablesAddLinesToTheLanguagesOfTheFirst) {
    // A quote and a space in the folder's name reach espeak-ng and sox as one word each.
    const fs::path dir = FreshDir("it's voice tables");
    const fs::path main = dir / "voices.json";
    const fs::path game = dir / "game.json";
    WriteTable(main, {{"English", {{"voice", "en-us"}, {"lines", {{"Hello", "Hello!"}}}}}});
    // The second table names no voice; its English line relies on the one the first table gives.
    WriteTable(game, {{"English", {{"lines", {{"Game_Go", "Go!"}}}}}});
    const std::string made = MakeVoices({main, game}, dir);
    EXPECT_NE(made.find("2 clips (2 made"), std::string::npos) << made;
    EXPECT_TRUE(fs::exists(dir / "Sounds/MultiLanguage/English/Game_Go.ogg"));

    struct Case {
        const char* what;
        nlohmann::json languages;
    };
    // Each case replaces the second table while the first stays valid, so a refusal can only come
    // from the case itself.
    const Case refused[] = {
        {"a clip already in the first table", {{"English", {{"lines", {{"Hello", "Hi!"}}}}}}},
        {"a language the first table does not name", {{"Klingon", {{"lines", {{"Game_Go", "Go!"}}}}}}},
        {"a language without lines", {{"English", {{"voice", "en-gb"}}}}},
    };
    for (const Case& c : refused) {
        WriteTable(game, c.languages);
        EXPECT_EQ(MakeVoices({main, game}, dir).rfind("FAILED", 0), 0u) << c.what;
    }
}

}  // namespace
