// Localization fed bad data on purpose: tables of the wrong format beside the right one,
// damaged and duplicated tables, plain-http table paths and language lists holding numbers
// that are no language.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "framework/localization/tests/localization_fixture.h"

namespace {

using Kormo::LocalizationManager;
using Language = Languages::Language;

// Feeds localization wrong settings and damaged tables, then checks both the log and the state
// that remains. The table tests write settings and resource files through the fixture, call
// InitLanguageText and look at the result straight afterwards, so they depend on the load being
// finished when that call returns. The last two tests cover language numbers, first through the
// settings list and then by comparing two lookups over a range.
const std::string kJsonTable = R"({"data":[{"key":"k","text":"from json"}]})";
// Uses the same key as the JSON table with another text, so the text returned for "k" tells which
// file was read.
const std::string kXmlTable = R"(<?xml version="1.0"?><LocalizationText><data>
    <LocalTextData><key>k</key><text>from xml</text></LocalTextData></data></LocalizationText>)";

class BadInputTest : public LocalizationTesting::LocalizationFixture {
protected:
    // With this prefix and an empty postfix, English leads to Text/english; the extension is left
    // to the format. The cases below show 1 and 4 reading JSON, 2 and 5 reading XML.
    void UseFormat(int format) {
        WriteSettings(R"("locale_text_format":)" + std::to_string(format) +
                      R"(,"localized_text_path":{"prefix":"Text/","postfix":""})");
    }
};

// The resource lookup would take english.json before english.xml; the format decides instead.
TEST_F(BadInputTest, TheFormatChoosesTheTableFile) {
    struct Case {
        int format;
        bool withJson, withXml;
        const char* text;  // nullptr: no table loads
    };
    // The first four cases offer both files and differ only in format; the last two offer only the
    // file of the other format.
    const Case cases[] = {
        {2, true, true, "from xml"},  {5, true, true, "from xml"}, {1, true, true, "from json"},
        {4, true, true, "from json"}, {2, true, false, nullptr},   {1, false, true, nullptr},
    };
    for (const Case& c : cases) {
        Restart();
        // Files of an earlier case would spoil a later one: the fourth writes english.xml, and the
        // fifth expects format 2 to find none.
        std::filesystem::remove_all(resources() / "Text");
        UseFormat(c.format);
        if (c.withJson) WriteResource("Text/english.json", kJsonTable);
        if (c.withXml) WriteResource("Text/english.xml", kXmlTable);
        LocalizationManager::InitLanguageText(Language::English);
        const std::string trace = "format " + std::to_string(c.format) + "\n" + harness->LogText();
        if (c.text) {
            EXPECT_EQ(LocalizationManager::GetString("k"), c.text) << trace;
        } else {
            // English is the main language here, so its failure has no further fallback and no
            // table is loaded.
            EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::None) << trace;
            EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Warning, "Text file for English not found !"))
                << "a table of the other format is no table: " << trace;
            EXPECT_FALSE(harness->LogContains(Engine::LogLevel::Exception, ""))
                << "nothing is parsed: " << trace;
        }
    }
}

// A table that is there but cannot be read is reported as damaged, not as missing.
TEST_F(BadInputTest, DamagedTableIsToldApartFromAMissingOne) {
    struct Case {
        int format;
        const char* file;
        const char* content;
    };
    // The contents fail at different steps: JSON cut off in the middle, valid JSON that is an
    // array instead of an object, XML with unclosed elements, and well-formed XML with the wrong
    // root.
    for (const Case& c :
         {Case{1, "Text/russian.json", "{\"data\":[{\"key\":"}, Case{1, "Text/russian.json", "[1,2]"},
          Case{2, "Text/russian.xml", "<LocalizationText><data>"}, Case{2, "Text/russian.xml", "<Other/>"}}) {
        Restart();
        UseFormat(c.format);
        WriteResource(c.file, c.content);
        // Both main-language tables are written, so the fallback finds one whichever format the
        // case uses.
        WriteResource("Text/english.json", kJsonTable);
        WriteResource("Text/english.xml", kXmlTable);
        LocalizationManager::InitLanguageText(Language::Russian);
        const std::string trace = std::string(c.content) + "\n" + harness->LogText();
        // The path in the message is the unit's identifier, which carries no file extension.
        EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Warning,
                                         "Text file for Russian is corrupt: Text/russian !"))
            << trace;
        EXPECT_FALSE(harness->LogContains("Text file for Russian not found")) << trace;
        EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English) << "the main language instead";
    }
}

// Key "a" occurs three times and "b" twice, so a warning for each repeat would give three; one for
// each repeated key gives two.
TEST_F(BadInputTest, DuplicateKeysAreWarnedOnceEachAndTheFirstEntryWins) {
    UseFormat(1);
    WriteResource("Text/english.json", R"({"data":[{"key":"a","text":"first"},{"key":"b","text":"b1"},
        {"key":"a","text":"second"},{"key":"a","text":"third"},{"key":"b","text":"b2"},{"key":"c","text":"c"}]})");
    LocalizationManager::InitLanguageText(Language::English);
    EXPECT_EQ(LocalizationManager::GetString("a"), "first");
    EXPECT_EQ(LocalizationManager::GetString("b"), "b1");
    EXPECT_EQ(harness->CountLog("has the key 'a' more than once"), 1) << harness->LogText();
    EXPECT_EQ(harness->CountLog("has the key 'b' more than once"), 1) << harness->LogText();
    // The total also shows that "c", which occurs once, caused no warning.
    EXPECT_EQ(harness->CountLog("more than once"), 2) << "'c' is unique:\n" << harness->LogText();
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Warning, "Text table English has the key 'a'"))
        << harness->LogText();
}

// Plain http is neither downloaded nor taken as a path inside the shipped resources.
TEST_F(BadInputTest, PlainHttpTablePathIsRefused) {
    WriteSettings(
        R"("locale_text_format":1,"localized_text_path":{"prefix":"http://127.0.0.1:1/Text/","postfix":""})");
    LocalizationManager::InitLanguageText(Language::English);
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Error,
                                     "LoadableLangText: https is required for the text table "
                                     "http://127.0.0.1:1/Text/english"))
        << harness->LogText();
    EXPECT_FALSE(harness->LogContains("Resources::")) << "no resource lookup:\n" << harness->LogText();
    EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::None);
    // With no table loaded, GetString takes its early path and returns the caller's default, not
    // the "####" of a table miss.
    EXPECT_EQ(LocalizationManager::GetString("k", "dflt"), "dflt");
}

// A number that is no language must not become the main or the detected language.
TEST_F(BadInputTest, NumberThatIsNoLanguageIsNeverOffered) {
    // None of the three numbers is a language, so the whole list is dropped and the project is
    // left with Russian alone.
    WriteSettings(R"("available_languages":[-1,30,42])");
    // German is a real language but is not offered here, so detection with the availability check
    // has to settle on Russian.
    Engine::Platform::SetSystemLanguageForTests("de");
    EXPECT_EQ(Languages::available_languages(), std::vector<Language>{Language::Russian});
    EXPECT_FALSE(Languages::IsAvailable(static_cast<Language>(-1)));
    EXPECT_EQ(Languages::GetMainLanguage(), Language::Russian) << "not -1, the list's first entry";
    EXPECT_EQ(Languages::DetectLanguage(true), Language::Russian);
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Warning, "available_languages: -1 is not a language"))
        << harness->LogText();
}

// The language check of the settings and the language table agree on every number.
TEST(LanguageCodeTest, SettingsKnowTheSameNumbersAsTheLanguageTable) {
    // The range starts below zero and runs well past the numbers refused above, so both ends of
    // the language table are crossed.
    for (int code = -3; code <= 60; ++code) {
        // Name gives the number itself as text when it knows no language for it: 42 gives "42",
        // which counts as unnamed, and IsLanguageCode must then be false.
        const bool named = Languages::Name(static_cast<Language>(code)) != std::to_string(code);
        EXPECT_EQ(Kormo::IsLanguageCode(code), named) << code;
    }
}

}  // namespace
