// Languages, detection, text lookups, clip lookups, table formats and the boot with the
// shipped tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/audio/tests/wav_test_file.h"
#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/language_checker.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "framework/localization/localization_resources.h"
#include "framework/localization/localization_text.h"
#include "framework/localization/tests/localization_fixture.h"
#include "framework/scenes/scene_loader.h"

namespace {

using Kormo::LocalizationManager;
using Kormo::TextFormat;
using Kormo::Localization::InitLocalization;
using Kormo::Localization::LocalizationText;
using Language = Languages::Language;
using LocalizationTesting::LocalizationFixture;

// The text starts as "[", so a size above 1 means that an entry has already been written and a
// comma is due. English and Hindi give [10,50], and an empty list gives [].
std::string Codes(std::initializer_list<Language> list) {
    std::string out = "[";
    for (Language lang : list) out += (out.size() > 1 ? "," : "") + std::to_string(static_cast<int>(lang));
    return out + "]";
}

// Settings and the saved preference hold languages as these numbers, so a renumbered member would
// change the meaning of stored data. The rows pin values on both sides of gaps in the numbering.
TEST(LanguagesTest, EveryLanguageHasItsNumberAndName) {
    EXPECT_EQ(Languages::All().size(), 43u);
    struct Case {
        Language lang;
        int value;
        const char* name;
    };
    for (const Case c :
         {Case{Language::None, 0, "None"}, Case{Language::English, 10, "English"},
          Case{Language::SerboCroatian, 31, "SerboCroatian"}, Case{Language::Vietnamese, 39, "Vietnamese"},
          Case{Language::Hindi, 50, "Hindi"}, Case{Language::Taiwanese, 53, "Taiwanese"}}) {
        EXPECT_EQ(static_cast<int>(c.lang), c.value) << c.name;
        EXPECT_EQ(Languages::Name(c.lang), c.name);
        EXPECT_EQ(Languages::Parse(c.name), c.lang);
    }
    EXPECT_EQ(Languages::Parse("hINDI"), Language::Hindi) << "names are parsed ignoring case";
    EXPECT_EQ(Languages::Parse("Klingon"), std::nullopt);
    // A value outside the enumeration yields its decimal text, so Name still has something to show
    // for it.
    EXPECT_EQ(Languages::Name(static_cast<Language>(42)), "42") << "42 is no member";
}

// The second loop matters as much as the first: other languages, None included, must pass through
// unchanged.
TEST(LanguagesTest, OverrideRuleSendsFourLanguagesToRussian) {
    for (Language lang : {Language::Belarusian, Language::Latvian, Language::Lithuanian, Language::Ukrainian})
        EXPECT_EQ(Languages::GetOverrideLanguage(lang), Language::Russian) << Languages::Name(lang);
    for (Language lang : {Language::German, Language::Russian, Language::Kazakh, Language::None})
        EXPECT_EQ(Languages::GetOverrideLanguage(lang), lang) << Languages::Name(lang);
}

class DetectionTest : public LocalizationFixture {};

// Detection tries the saved choice first, then the device language after the override rule, and
// finally the main language. With the check on, a candidate that is not offered is passed over.
TEST_F(DetectionTest, SavedChoiceDeviceLanguageAndOfferedList) {
    struct Case {
        const char* what;
        Language saved;
        const char* device;
        std::string available;
        bool checkAvailable;
        Language expected;
    };
    const std::string enRu = Codes({Language::English, Language::Russian});
    // Saved German is not in the list, so the second row moves on to the device's "ru". A "uk"
    // device becomes Ukrainian, which the override turns into Russian. When nothing fits, English
    // is the main language if it is offered, otherwise the first entry: for "fr" with Russian and
    // German that is Russian. Region suffixes are accepted after a hyphen or an underscore.
    const Case cases[] = {
        {"saved and offered", Language::Russian, "en", enRu, true, Language::Russian},
        {"saved but no longer offered", Language::German, "ru", enRu, true, Language::Russian},
        {"Ukrainian device gets Russian", Language::None, "uk", enRu, true, Language::Russian},
        {"German device gets the main language", Language::None, "de", enRu, true, Language::English},
        {"offered device language", Language::None, "de-AT", Codes({Language::German}), true,
         Language::German},
        {"main language is the first without English", Language::None, "fr",
         Codes({Language::Russian, Language::German}), true, Language::Russian},
        {"empty list: English", Language::None, "ru", "[]", true, Language::English},
        {"Catalan reads as Spanish", Language::None, "ca_ES", Codes({Language::Spanish}), true,
         Language::Spanish},
        {"simplified Chinese", Language::None, "zh-CN", Codes({Language::Chinese}), true, Language::Chinese},
        {"traditional Chinese", Language::None, "zh_TW", Codes({Language::Chinese}), true, Language::Chinese},
        {"unknown device language is English", Language::None, "xx", enRu, true, Language::English},
        {"unset device language is English", Language::None, "", enRu, false, Language::English},
        {"without the check the device language stands", Language::None, "de", enRu, false, Language::German},
    };
    // Each row gets a fresh engine, because the settings are read again after a restart. They are
    // written before the first call that asks for a language.
    for (const Case& c : cases) {
        Restart();
        WriteSettings("\"available_languages\":" + c.available);
        Engine::Platform::SetSystemLanguageForTests(std::string(c.device));
        // None stands for no saved choice, so the preference is left unset and not stored as 0.
        if (c.saved != Language::None)
            Engine::PlayerPrefs::SetInt(Languages::settings_lang_pref, static_cast<int>(c.saved));
        EXPECT_EQ(Languages::DetectLanguage(c.checkAvailable), c.expected) << c.what;
        EXPECT_EQ(Languages::GetLanguage(), Languages::DetectLanguage(false))
            << "before a storage is installed the language is detected without the check";
    }
}

class TextLookupTest : public LocalizationFixture {
protected:
    // Kept out of the constructor because of the ASSERT. The table comes from the resources and is
    // loaded when the call returns, so no frames need to be stepped.
    void LoadTable() {
        WriteSettings(R"("locale_text_format":1,"localized_text_path":{"prefix":"Text/","postfix":""})");
        // The key a appears twice to show which entry wins, and blank has an empty text to show
        // that an entry without words still counts as found.
        WriteResource("Text/english.json", R"({"data":[{"key":"a","text":"first"},{"key":"a","text":"second"},
            {"key":"blank","text":""}]})");
        LocalizationManager::InitLanguageText(Language::English);
        ASSERT_EQ(LocalizationManager::loaded_text_lang(), Language::English) << harness->LogText();
    }
};

TEST_F(TextLookupTest, MissesWithAndWithoutDefault) {
    LoadTable();
    struct Case {
        const char* key;
        std::optional<std::string> defValue;
        const char* expected;
        bool logged;
    };
    // The first of the duplicate entries is used. "blank" gives its own empty text, not the
    // default x, and "A" misses because keys are case-sensitive. A missing key without a usable
    // default gives ####: silently when no default was passed, with an error when an empty one
    // was.
    const Case cases[] = {
        {"a", "", "first", false},          {"a", std::nullopt, "first", false},
        {"blank", "x", "", false},          {"A", "dflt", "dflt", false},
        {"missing", "dflt", "dflt", false}, {"missing", std::nullopt, "####", false},
        {"missing", "", "####", true},
    };
    for (const Case& c : cases) {
        harness->ClearLog();
        // The optional chooses between the two overloads. They must stay apart here, since passing
        // an empty default and passing none differ in what is logged.
        const std::string text = c.defValue ? LocalizationManager::GetString(c.key, *c.defValue)
                                            : LocalizationManager::GetString(c.key);
        EXPECT_EQ(text, c.expected) << c.key;
        EXPECT_EQ(harness->LogContains(Engine::LogLevel::Error,
                                       "Text with key '" + std::string(c.key) + "'  does not exist ."),
                  c.logged)
            << c.key << "\n"
            << harness->LogText();
    }
}

// No table has been loaded in either half. The lookup returns the default both times, and the text
// format in the settings decides whether asking early is reported.
TEST_F(TextLookupTest, EarlyLookupGivesTheDefault) {
    WriteSettings(R"("locale_text_format":1)");
    EXPECT_EQ(LocalizationManager::GetString("k", "d"), "d");
    EXPECT_TRUE(
        harness->LogContains(Engine::LogLevel::Error, "You try to get the string [k] early. Resources are"));
    // The new engine reads the changed format, and its harness starts without the "early" message
    // of the first half.
    Restart();
    WriteSettings(R"("locale_text_format":0)");
    EXPECT_EQ(LocalizationManager::GetString("k", "d"), "d");
    EXPECT_FALSE(harness->LogContains("early")) << "a project without tables looks up silently";
}

// No Russian table is written, so the load has to warn and go on to English within the same call.
// After that, lookups are answered from the English table.
TEST_F(TextLookupTest, MissingTableFallsBackToTheMainLanguage) {
    WriteSettings(R"("locale_text_format":1,"localized_text_path":{"prefix":"Text/","postfix":""})");
    WriteResource("Text/english.json", R"({"data":[{"key":"k","text":"english"}]})");
    LocalizationManager::InitLanguageText(Language::Russian);
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Warning, "Text file for Russian not found !"));
    EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English);
    EXPECT_EQ(LocalizationManager::GetString("k"), "english");
}

// Both root kinds of a syntax get the same content and must give the same two rows. The XML text
// needs its &amp; decoded to match the JSON table.
TEST(TextFormatTest, JsonAndXmlTablesOfBothRootKinds) {
    const std::string json = R"({"data":[{"key":"hi","text":"Hello"},{"key":"amp","text":"a & b"}]})";
    const std::string xml = R"(<?xml version="1.0"?><LocalizationText><data>
        <LocalTextData><key>hi</key><text>Hello</text></LocalTextData>
        <LocalTextData><key>amp</key><text>a &amp; b</text></LocalTextData></data></LocalizationText>)";
    struct Case {
        TextFormat format;
        // A reference to one of the two strings above, which outlive the loop.
        const std::string& content;
        const char* extension;
    };
    for (const Case& c :
         {Case{TextFormat::JsonSingleRoot, json, ".json"}, Case{TextFormat::JsonSeveralRoot, json, ".json"},
          Case{TextFormat::XmlSingleRoot, xml, ".xml"}, Case{TextFormat::XmlSeveralRoot, xml, ".xml"}}) {
        std::shared_ptr<LocalizationText> table;
        ASSERT_TRUE(LocalizationText::TryParse(c.content, c.format, table, "English")) << int(c.format);
        ASSERT_EQ(table->data.size(), 2u);
        EXPECT_EQ(table->data[0].key, "hi");
        EXPECT_EQ(table->data[0].text, "Hello");
        EXPECT_EQ(table->data[1].text, "a & b");
        EXPECT_EQ(LocalizationManager::FileExtension(c.format), c.extension);
        // Half of the content leaves brackets or elements open. Such input throws and does not
        // return false, so a caller has to handle both ways of failing.
        EXPECT_THROW(
            LocalizationText::TryParse(c.content.substr(0, c.content.size() / 2), c.format, table, ""),
            std::exception)
            << "malformed content raises the reader's error";
    }
    // These two formats have no reader: even valid JSON returns false, the table stays null and
    // the file extension is empty.
    for (TextFormat format : {TextFormat::none, TextFormat::Obsolete}) {
        std::shared_ptr<LocalizationText> table;
        EXPECT_FALSE(LocalizationText::TryParse(json, format, table, ""));
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(LocalizationManager::FileExtension(format), "");
    }
    std::shared_ptr<LocalizationText> table;
    // Well-formed content with the wrong root, a foreign element or a JSON array, is an exception
    // as well and not an empty table.
    EXPECT_THROW(LocalizationText::TryParse("<Other/>", TextFormat::XmlSingleRoot, table, ""),
                 std::exception);
    EXPECT_THROW(LocalizationText::TryParse("[1]", TextFormat::JsonSingleRoot, table, ""), std::exception);
}

// Gives the clips different lengths, so that a frame count tells which file a lookup has chosen.
class SoundLookupTest : public LocalizationFixture {
protected:
    // Hello exists among the shared clips with 20 frames and for English with 30, in different
    // letter case. Russian has its own Bye but no hello, which lets a test see the shared clip
    // come through after a switch.
    void Clips(bool withShared) {
        using Engine::Testing::WriteSilentWav;
        if (withShared) {
            WriteSilentWav(resources() / "Sounds/NonLanguage/Click.wav", 10);
            WriteSilentWav(resources() / "Sounds/NonLanguage/Hello.wav", 20);
        }
        WriteSilentWav(resources() / "Sounds/MultiLanguage/English/hello.wav", 30);
        WriteSilentWav(resources() / "Sounds/MultiLanguage/English/Bye.wav", 40);
        WriteSilentWav(resources() / "Sounds/MultiLanguage/Russian/Bye.wav", 50);
        Engine::Platform::SetSystemLanguageForTests("en");
    }
    // A missing clip counts as 0 frames, a length that none of the written files has.
    static std::size_t Frames(std::string_view name) {
        auto clip = LocalizationManager::GetSound(name);
        return clip ? clip->samples() : 0;
    }
};

TEST_F(SoundLookupTest, IgnoresCaseAndPrefersTheLanguageFolder) {
    Clips(true);
    // Asked before Init, so the answer is no clip plus an error about the early call.
    EXPECT_EQ(Frames("x"), 0u);
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Error, "You try to get the AudioClip [x] early. "));
    InitLocalization::Init();
    struct Case {
        const char* name;
        std::size_t frames;
    };
    // hello gives 30 and not 20 because the language folder comes before the shared one. Click
    // exists among the shared clips alone and is still found.
    for (const Case c :
         {Case{"HELLO", 30}, Case{"hello", 30}, Case{"cLiCk", 10}, Case{"BYE", 40}, Case{"absent", 0}})
        EXPECT_EQ(Frames(c.name), c.frames) << c.name;
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Error, "Sound [absent] not found!"));

    // Russian has a Bye of 50 frames. It has no hello, so the shared one of 20 frames answers in
    // place of the English 30.
    Languages::SetLanguage(Language::Russian);
    EXPECT_EQ(Frames("bye"), 50u) << "a switch replaces the language clips";
    EXPECT_EQ(Frames("hello"), 20u) << "and keeps the shared ones";
}

TEST_F(SoundLookupTest, AMissingClipIsReportedOncePerLanguageAndNeverStopsTheGame) {
    Clips(true);
    InitLocalization::Init();
    // Three spellings of one name count as a single miss. The one log line carries the spelling
    // that was asked for first.
    for (const char* name : {"Teacher_Ask_Nobody", "teacher_ask_nobody", "TEACHER_ASK_NOBODY"})
        EXPECT_EQ(LocalizationManager::GetSound(name), nullptr) << name;
    EXPECT_EQ(harness->CountLog("Sound [Teacher_Ask_Nobody] not found!"), 1)
        << "a clip asked for again and again is logged once, in any case:\n"
        << harness->LogText();
    EXPECT_EQ(LocalizationManager::GetSound("Other_Missing"), nullptr);
    EXPECT_EQ(harness->CountLog("Sound [Other_Missing] not found!"), 1) << "each missing name is logged";
    EXPECT_EQ(Frames("hello"), 30u) << "the clips that exist still play";

    // The switch forgets which misses were reported. The log was not cleared, so the expected
    // count is 2: one for English and one for Russian.
    Languages::SetLanguage(Language::Russian);
    EXPECT_EQ(LocalizationManager::GetSound("Teacher_Ask_Nobody"), nullptr);
    EXPECT_EQ(harness->CountLog("Sound [Teacher_Ask_Nobody] not found!"), 2)
        << "another language may miss other clips: it reports them again";
}

// Without any shared clips a missing sound leaves no message. The log is cleared after Init so
// that the check covers the lookup alone.
TEST_F(SoundLookupTest, WithoutSharedClipsAMissIsSilent) {
    Clips(false);
    InitLocalization::Init();
    harness->ClearLog();
    EXPECT_EQ(LocalizationManager::GetSound("absent"), nullptr);
    EXPECT_FALSE(harness->LogContains("not found")) << harness->LogText();
}

TEST_F(SoundLookupTest, DuplicateNameKeepsTheFirstClip) {
    Clips(true);
    // On a case-sensitive file system this is a second file beside Bye.wav, and the two names are
    // equal once case is ignored. An upper-case B sorts before a lower-case b, so the clip of 40
    // frames is added first and this one of 45 is rejected.
    Engine::Testing::WriteSilentWav(resources() / "Sounds/MultiLanguage/English/bye.WAV", 45);
    InitLocalization::Init();
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Exception, "Can't add sound [")) << harness->LogText();
    EXPECT_EQ(Frames("bye"), 40u) << "Bye.wav sorts first and stays";
}

TEST_F(SoundLookupTest, UnofferedLanguageIsRefusedAndTheCurrentOneAnnouncedAgain) {
    Clips(true);
    InitLocalization::Init();
    std::vector<Language> announced;
    // The listener is added after Init, so it hears just what the refused switch causes.
    LocalizationManager::AddOnLanguageLoaded([&](Language lang) { announced.push_back(lang); });
    Languages::SetLanguage(Language::German);
    EXPECT_TRUE(
        harness->LogContains(Engine::LogLevel::Error, "Language are not available for project German"));
    EXPECT_EQ(Languages::GetLanguage(), Language::English);
    EXPECT_EQ(Frames("bye"), 40u);
    // One announcement, carrying the language that stays. A listener therefore cannot take being
    // called as proof that the language has changed.
    EXPECT_EQ(announced, std::vector<Language>{Language::English});
}

// Follows a checker through its life: waking may force a language on the scene, and destroying it
// must bring back the previous one.
TEST_F(SoundLookupTest, LanguageCheckerForcesAndRestoresTheLanguage) {
    Clips(true);
    InitLocalization::Init();
    Engine::SceneManager::SetBuildList({{"Voice", ""}});
    Engine::SceneManager::LoadScene("Voice");
    auto* object = Engine::GameObject::Create("Checker");
    auto* checker = object->AddComponent<LanguageChecker>();
    (void)checker;
    // Awake ran with the defaults: English is not among the (empty) voiced languages.
    EXPECT_EQ(Languages::GetLanguage(), Language::English);
    // The first checker is destroyed and given a frame to finish, so that its restoring cannot mix
    // with what the second one does.
    Engine::GameObject::Destroy(object);
    harness->StepFrames(1);

    auto* second = Engine::GameObject::Create("Checker2");
    // Inactive until its fields are filled, because the check runs when the component wakes.
    second->SetActive(false);
    auto* forced = second->AddComponent<LanguageChecker>();
    forced->_defaulLanguage = Language::Russian;
    // The current English is not in this list, which triggers the forcing. The list does not
    // supply the new language: German is voiced, yet the default Russian is what gets set.
    forced->_containNeedSounds = {Language::German};
    second->SetActive(true);
    EXPECT_EQ(Languages::GetLanguage(), Language::Russian)
        << "the scene lacks English: its default is forced";
    // The forced language also reaches the saved preference. Restoring therefore has to put back
    // both the current language and the preference, as the last two checks require.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(Languages::settings_lang_pref),
              static_cast<int>(Language::Russian));
    Engine::GameObject::Destroy(second);
    harness->StepFrames(1);
    EXPECT_EQ(Languages::GetLanguage(), Language::English) << "leaving the scene restores the language";
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(Languages::settings_lang_pref),
              static_cast<int>(Language::English));
}

class BootTest : public LocalizationFixture {};

// Walks through a whole start for two devices: language detection, the deferred save, the first
// scene transition and the table load behind it. The shipped tables are used, so renaming
// quit_dialogue or changing its text breaks this test.
TEST_F(BootTest, ShippedTableLoadsBehindTheFirstTransition) {
    struct Case {
        const char* device;
        Language lang;
        const char* file;
        const char* quit;
    };
    for (const Case c : {Case{"en_US", Language::English, "english.json", "Do you want to quit ?"},
                         Case{"ru", Language::Russian, "russian.json", "Вы хотите выйти?"}}) {
        Restart();
        WriteSettings(
            R"("locale_text_format":1,"localized_text_path":{"prefix":"LanguageText/Text/","postfix":""})");
        // The table is copied from the project's assets into the test's own folder, so the engine
        // reads the real texts without touching the real files.
        std::ifstream shipped(std::string(PROFESSIONS_ASSETS_DIR) + "/Resources/LanguageText/Text/" + c.file,
                              std::ios::binary);
        ASSERT_TRUE(shipped) << c.file;
        WriteResource(std::string("LanguageText/Text/") + c.file,
                      std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
        Engine::Platform::SetSystemLanguageForTests(std::string(c.device));
        // Two scenes are needed, because the table is loaded during the change from the first to
        // the second.
        Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"MainMenu", ""}});
        harness->LoadScene("InitScene");
        // Set up before localization starts, as the chosen language is saved one frame later.
        Kormo::NextFrameCall::Init();

        int loadedEvents = 0;
        // Added before Init so that the first load is counted. Exactly one event is expected over
        // the whole start.
        LocalizationManager::AddOnLanguageLoaded([&](Language lang) {
            EXPECT_EQ(lang, c.lang);
            ++loadedEvents;
        });
        Kormo::SceneManagement::SceneLoaderBase::StaticAwake();
        InitLocalization::Init();
        EXPECT_EQ(Languages::GetLanguage(), c.lang);
        EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::None)
            << "the table waits for the first fade";
        EXPECT_FALSE(std::filesystem::exists(prefsFile())) << "the choice is saved on the next frame";
        harness->StepFrames(1);
        EXPECT_TRUE(std::filesystem::exists(prefsFile()));
        // The limit of 300 frames turns a transition that hangs into a failed check instead of an
        // endless test.
        for (int i = 0;
             i < 300 && Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName() != "MainMenu"; ++i)
            harness->StepFrames(1);
        EXPECT_EQ(Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
        EXPECT_EQ(LocalizationManager::loaded_text_lang(), c.lang) << harness->LogText();
        EXPECT_EQ(LocalizationManager::GetString("quit_dialogue"), c.quit);
        // #### is what a missing key gives, so this checks that the entry exists without fixing
        // its wording.
        EXPECT_NE(LocalizationManager::GetString("kormo_rateme_dialogue"), "####");
        EXPECT_EQ(loadedEvents, 1);
        // The preferences in memory are dropped and loaded again, so that the next check reads
        // what was written to disk.
        Engine::PlayerPrefs::Reset();
        Engine::PlayerPrefs::SetFilePath(prefsFile());
        ASSERT_TRUE(Engine::PlayerPrefs::Load());
        EXPECT_EQ(Engine::PlayerPrefs::GetInt(Languages::settings_lang_pref), static_cast<int>(c.lang));
        // Restart keeps the folder, so a leftover file would carry the saved English into the
        // second round, where Russian must come from the device.
        std::filesystem::remove(prefsFile());
    }
}

}  // namespace
