// The rate-me dialog: when the offer redirects a transition to the dialog's scene (the
// second and seventh mini-game ending of a run, 360 s apart), what stars, rate and close
// count in the preferences, the question's text and clip fallbacks, the template mode, and
// the developer menu's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/rateme/rate_me.h"
#include "framework/rateme/rate_me_components.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/scene_offer.h"
#include "framework/testing/test_boot.h"
#include "framework/utility/const_settings.h"

namespace {

using Engine::RuntimePlatform;
using RateMePlugin::DialogState;
using RateMePlugin::RateMeModule;
using SceneLoader = Kormo::SceneManagement::SceneLoaderBase;
namespace fs = std::filesystem;

// Scenes that stand for the game's: every one but the dialog's is the start scene's file.
std::vector<Engine::BuildEntry> BuildList() {
    // Build entries pair a scene name with a file. The tests tell scenes apart by name, so one
    // file can serve six of them; the dialog's scene needs its own, since the tests tap its
    // buttons and stars.
    std::vector<Engine::BuildEntry> list;
    for (const char* name :
         {"InitScene", "MainMenu", "SchoolRoom", "Pilot", "LibraryGame", "TaxiStartCutScene"})
        list.push_back({name, "Scenes/InitScene.json"});
    list.push_back({"RateMeScene", "Scenes/RateMeScene.json"});
    return list;
}

// A boot on a phone with the game's rate-me offer in the catalogue and a recording voice.
class RateMeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters of earlier tests are the preferences of earlier runs.
        Engine::PlayerPrefs::DeleteAll();
        // Start comes after the wipe, so the module meets empty counters. The tests that rebuild
        // the boot call SetUp or Start again, because the offer and the voice are set up for each
        // boot.
        Start();
    }
    // The phone, the offer, the voice and the first real scene.
    void Start() {
        // The platform is set before the first frames run, because off the phones the offer counts
        // as empty and no dialog would open.
        Engine::Platform::SetCurrent(RuntimePlatform::Android);
        Kormo::SceneManagement::OfferCatalogue::Register(
            [] { return std::make_shared<RateMePlugin::RateMeOffer>(); });
        // The player returns the function that stops the clip. A missing clip is still recorded,
        // as an empty name, so the size of `played` counts the questions spoken even without a
        // sound file.
        RateMeModule::SetVoicePlayer([this](const RateMeModule::Clip& clip) {
            played.push_back(clip ? clip->name() : "");
            return std::function<void()>([this] { ++stopped; });
        });
        // From the start scene to the first real one, which begins at the end of the first frame.
        harness().StepFrames(2);
        boot->FinishTransition();
    }

    // Looks the harness up through `boot` at each call, so it stays right after a test has
    // replaced the boot. A reference kept across such a replacement would dangle.
    Engine::Testing::Harness& harness() { return boot->harness(); }

    // From `from` to `to` through the loader, to the end of the transition (or to the dialog).
    std::string Switch(const std::string& from, const std::string& to) {
        // The way to `from` is a full transition of its own, finished before the one under test
        // starts. It is skipped when `from` is already active, which lets a test chain its
        // switches.
        if (Engine::SceneManager::GetActiveScene().name() != from) {
            SceneLoader::SwitchToScene(from, 0);
            boot->FinishTransition();
        }
        SceneLoader::SwitchToScene(to, 0);
        // An open dialog suspends the transition, so the loop must also stop at the dialog's
        // scene; waiting for the loader alone would use up all 600 frames. The bound keeps a stuck
        // transition from hanging the test.
        for (int i = 0; i < 600 && SceneLoader::IsLoadingLevel() &&
                        Engine::SceneManager::GetActiveScene().name() != "RateMeScene";
             ++i)
            harness().StepFrames(1);
        // Two more frames after either exit give the new scene's objects time to run before a test
        // looks them up or taps them.
        harness().StepFrames(2);
        return Engine::SceneManager::GetActiveScene().name();
    }

    // Ends the mini-games of a run until the dialog opens; the number of endings it took.
    int EndingsUntilDialog(int most) {
        // From the second round on, Switch first goes back from SchoolRoom to Pilot, which is no
        // ending, so each round adds exactly one ending. The result counts from 1, and -1 means
        // that `most` endings opened nothing.
        for (int n = 1; n <= most; ++n)
            if (Switch("Pilot", "SchoolRoom") == "RateMeScene") return n;
        return -1;
    }

    std::unique_ptr<Kormo::Testing::TestBoot> boot =
        std::make_unique<Kormo::Testing::TestBoot>(Kormo::Testing::TestBootDef{.buildList = BuildList()});
    std::vector<std::string> played;
    int stopped = 0;
};

// The count belongs to the run and not to one mini-game: Pilot gives the first ending and
// LibraryGame the second, with four transitions between them that must leave it at one.
TEST_F(RateMeTest, SecondEndingOfARunOpensTheDialogAndItsCloseLeadsOn) {
    EXPECT_EQ(Switch("Pilot", "SchoolRoom"), "SchoolRoom") << "no dialog after the first ending";
    // Transitions out of scenes that are no mini-game's end never count.
    EXPECT_EQ(Switch("SchoolRoom", "MainMenu"), "MainMenu");
    EXPECT_EQ(Switch("MainMenu", "SchoolRoom"), "SchoolRoom");
    EXPECT_EQ(Switch("SchoolRoom", "TaxiStartCutScene"), "TaxiStartCutScene");
    // Leaving TaxiStartCutScene does not count: the taxi scene among the offer's scenes is
    // TaxiDriverEndCutScene, as the developer menu's line shows.
    EXPECT_EQ(Switch("TaxiStartCutScene", "SchoolRoom"), "SchoolRoom");
    EXPECT_EQ(Switch("LibraryGame", "SchoolRoom"), "RateMeScene") << "the second ending opens the dialog";
    EXPECT_EQ(RateMeModule::dialogState(), DialogState::ShowWithScene);
    ASSERT_EQ(played.size(), 1u) << "the panel speaks the question";

    // This tap is the one answer that may count. The three calls after it go straight to the
    // module while the dialog's scene is still there.
    ASSERT_TRUE(harness().Tap("CloseButton"));
    // A second answer before the dialog has gone (a double tap) counts nothing more.
    RateMeModule::OnDialogClosed();
    RateMeModule::OnRateStarClicked(true, 0);
    RateMeModule::OnRateButtonClicked();
    boot->FinishTransition();
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "SchoolRoom")
        << "the suspended transition goes on";
    EXPECT_EQ(RateMeModule::dialogState(), DialogState::Hide);
    // Exactly 1 shows that the second OnDialogClosed was ignored; had it counted, the value would
    // be 2.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("RateMeModule:closed"), 1);
    EXPECT_GE(stopped, 1) << "the question stops with the dialog";
}

// The endings add up over the whole run: two lead to the first dialog, six inside the interval add
// nothing, and five after it make 2 + 5 = 7. Had the six counted, the dialog would have opened
// during them or earlier than the fifth ending afterwards.
TEST_F(RateMeTest, SeventhEligibleEndingAfterTheIntervalOpensItAgainAndThenNoMore) {
    ASSERT_EQ(EndingsUntilDialog(2), 2);
    ASSERT_TRUE(harness().Tap("CloseButton"));
    boot->FinishTransition();
    // Within 360 s of game time endings are not eligible and do not count.
    EXPECT_EQ(EndingsUntilDialog(6), -1);
    // One second more than the interval, so the next ending is eligible whatever fraction of a
    // frame the steps round to.
    harness().StepSeconds(361);
    EXPECT_EQ(EndingsUntilDialog(5), 5) << "the seventh eligible ending of the run";
    ASSERT_TRUE(harness().Tap("CloseButton"));
    boot->FinishTransition();
    // Waiting out the interval again leaves the limit per run as the reason for the silence that
    // follows.
    harness().StepSeconds(361);
    EXPECT_EQ(EndingsUntilDialog(8), -1) << "no third dialog in a run";
    // Two closes still allow a dialog in a later run, as the test of the earlier runs' counters
    // shows with closed=2. The third dialog is therefore held back by the run's own count and not
    // by this preference.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("RateMeModule:closed"), 2);
}

TEST_F(RateMeTest, StarsLightUpToTheTappedOneAndUnlockTheRateButton) {
    ASSERT_EQ(EndingsUntilDialog(2), 2);
    // The pointer is kept and asked again after the tap; that works because choosing the third
    // star leaves the dialog open.
    auto* rate = harness().Find("RateButton")->GetComponent<Engine::Button>();
    EXPECT_FALSE(rate->interactable()) << "the rate button waits for a star";
    ASSERT_TRUE(harness().Tap("Star3"));
    // With Star3 tapped, stars 1 to 3 must be lit at full alpha and stars 4 and 5 must stay dim at
    // 0.392. Checking all five catches a change that lights only the tapped star.
    for (int i = 1; i <= 5; ++i) {
        auto* star = harness().Find("Star" + std::to_string(i))->GetComponent<RateMePlugin::StarScript>();
        EXPECT_EQ(star->IsLit(), i <= 3) << "star " << i;
        EXPECT_FLOAT_EQ(star->starImage->color.a, i <= 3 ? 1.f : 0.392f) << "star " << i;
    }
    EXPECT_TRUE(rate->interactable());
    // The next test counts Star4 as positive, so the border lies between the third and the fourth
    // star.
    EXPECT_FALSE(RateMeModule::positive()) << "the third star is a negative rating";
}

// What each way of leaving the dialog counts, and whether the store page opens.
TEST_F(RateMeTest, EachAnswerCountsItsOwnPreference) {
    // The three numbers are the expected preferences after one dialog, each starting from zero.
    struct Case {
        const char* name;
        const char* star;  // nullptr: no star
        const char* tap;   // nullptr: wait
        int positive, negative, closed;
        bool storeOpened;
    };
    // A negative star counts only through the rate button; closing after it counts as a plain
    // close. A positive star counts as positive even when the dialog is closed, and opens the
    // store either way.
    const Case cases[] = {
        {"negative star, close", "Star2", "CloseButton", 0, 0, 1, false},
        {"negative star, rate", "Star1", "RateButton", 0, 1, 0, false},
        {"positive star, no action", "Star5", nullptr, 1, 0, 0, true},
        {"positive star, close", "Star4", "CloseButton", 1, 0, 0, true},
        {"no star, close", nullptr, "CloseButton", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old boot is destroyed before the new one is built. Assigning the new one directly
        // would construct it while the old one was still alive.
        boot.reset();
        boot =
            std::make_unique<Kormo::Testing::TestBoot>(Kormo::Testing::TestBootDef{.buildList = BuildList()});
        // Called by hand for each case: it wipes the counters the last case left, then registers
        // the offer and the voice with the new boot.
        SetUp();
        ASSERT_EQ(EndingsUntilDialog(2), 2);
        if (c.star) {
            ASSERT_TRUE(harness().Tap(c.star));
        }
        if (c.tap) {
            ASSERT_TRUE(harness().Tap(c.tap));
        }
        // The wait runs after a tap too, so it also shows that a positive star followed by a close
        // is not rated a second time when its second is over.
        harness().StepSeconds(1.2);  // a positive star rates by itself after 1 s
        boot->FinishTransition();
        EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "SchoolRoom");
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("RateMeModule:positive"), c.positive);
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("RateMeModule:negative"), c.negative);
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("RateMeModule:closed"), c.closed);
        // The exact size matters: two cases in a row expect one address each, so the list has to
        // start empty with each boot and the store may open only once per dialog.
        EXPECT_EQ(Engine::Platform::OpenedURLs().size(), c.storeOpened ? 1u : 0u);
        if (c.storeOpened) {
            EXPECT_EQ(Engine::Platform::OpenedURLs().front(),
                      Kormo::ConstSettings::GetApplicationMarketURL());
        }
    }
}

// Each counter has its own limit: one positive rating ends the dialog, as do two negative ones or
// three closes. The cases take the values on both sides of the limit for negative and closed.
TEST_F(RateMeTest, CountersFromEarlierRunsStopTheDialogForGood) {
    struct Case {
        const char* key;
        int value;
        bool wanted;
    };
    for (const Case& c : {Case{"RateMeModule:positive", 1, false}, Case{"RateMeModule:negative", 1, true},
                          Case{"RateMeModule:negative", 2, false}, Case{"RateMeModule:closed", 2, true},
                          Case{"RateMeModule:closed", 3, false}}) {
        boot.reset();
        boot =
            std::make_unique<Kormo::Testing::TestBoot>(Kormo::Testing::TestBootDef{.buildList = BuildList()});
        // SetUp is not used here because the counter must be in place between the wipe and Start,
        // just as an earlier run would have left it.
        Engine::PlayerPrefs::DeleteAll();
        Engine::PlayerPrefs::SetInt(c.key, c.value);
        Start();
        EXPECT_EQ(RateMeModule::IsValidEvaluation(), c.wanted) << c.key << "=" << c.value;
        // The rule is checked twice, by asking the module and by playing. Three endings are one
        // more than the two an allowed dialog needs, so -1 means refused and not merely too early.
        EXPECT_EQ(EndingsUntilDialog(3), c.wanted ? 2 : -1) << c.key << "=" << c.value;
        if (!c.wanted) {
            EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Warning, "display limits"));
        }
    }
}

TEST_F(RateMeTest, OffThePhonesTheOfferIsEmptyAndNoDialogOpens) {
    Engine::Platform::SetCurrent(RuntimePlatform::LinuxPlayer);
    RateMePlugin::RateMeOffer offer;
    EXPECT_TRUE(offer.IsEmpty());
    // A direct request is refused as well, so the platform check does not depend on the offer
    // being asked first.
    EXPECT_FALSE(RateMeModule::ShowDialogue(true, true, false));
    EXPECT_EQ(RateMeModule::dialogState(), DialogState::Hide);
    EXPECT_EQ(EndingsUntilDialog(3), -1);

    // Back on a phone, and with a time 1000 s ahead that lies beyond both the 60 s and the 360 s
    // interval, the missing network is what remains to refuse the dialog.
    Engine::Platform::SetCurrent(RuntimePlatform::Android);
    Engine::Platform::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(RateMeModule::CanShow(Engine::Time::time() + 1000)) << "offline the dialog stays silent";
}

// In template mode the dialog is a panel laid over the current scene, so no transition is
// redirected and the test calls the module directly.
TEST_F(RateMeTest, TemplateDialogShowsOverTheSceneAndKeepsItsInterval) {
    ASSERT_TRUE(RateMeModule::ShowDialogue(true, false, false));
    Engine::GameObject* panel = RateMeModule::rate_me_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeSelf());
    // A little longer than the fade of 1 s, so the alpha has reached its end value within the
    // tolerance.
    harness().StepSeconds(1.1);
    auto* backdrop = harness().Find("RateMeCanvas/Panel")->GetComponent<RateMePlugin::PanelScript>();
    EXPECT_NEAR(backdrop->background->color.a, 0.392f, 0.01f) << "the backdrop fades in over 1 s";

    SceneLoader::SwitchToScene("SchoolRoom", 0);
    boot->FinishTransition();
    ASSERT_EQ(RateMeModule::rate_me_panel(), panel) << "the template's copy survives scene loads";

    RateMeModule::ShowDialogue(false, false, false);
    EXPECT_FALSE(panel->activeSelf());
    // Despite its name the field holds a time in the future: hiding sets it to now plus the 60 s
    // interval, and the dialog may show again once that time has passed. Hence the 61 s step
    // below.
    EXPECT_FLOAT_EQ(RateMeModule::lastDialogTime(), Engine::Time::time() + 60);
    EXPECT_FALSE(RateMeModule::ShowDialogue(true, false, false)) << "not again within the interval";
    harness().StepSeconds(61);
    EXPECT_TRUE(RateMeModule::ShowDialogue(true, false, false));
}

TEST_F(RateMeTest, DeveloperMenuLineNamesTheScenesAndTheInterval) {
    std::string text;
    RateMePlugin::RataMeBaseOffer::AddRateMeInfoToHiddenMenu(text);
    // The whole line is compared, so adding or renaming a mini-game scene or changing the interval
    // means changing this text too.
    EXPECT_EQ(
        text,
        "Rate Me after: <b>Astronaut CleanMaster DoctorRoom Fireman IceCream LibraryGame Pilot RoadRepair "
        "TaxiDriverEndCutScene </b>scenes. With interval: <b>360</b> sec\n");
    Engine::Platform::SetCurrent(RuntimePlatform::LinuxPlayer);
    text.clear();
    RateMePlugin::RataMeBaseOffer::AddRateMeInfoToHiddenMenu(text);
    EXPECT_EQ(text, "Rate Me is <b>disabled!</b>\n");

    // Other types may have entries as well, so the loop gathers with |= and one match is enough;
    // all four conditions must hold for the same entry.
    bool registered = false;
    for (const auto& entry : Kormo::Utility::HiddenMenuExtensions::Sorted())
        registered |= entry.className == "RateMePlugin.RataMeBaseOffer" &&
                      entry.methodName == "AddRateMeInfoToHiddenMenu" &&
                      entry.marker.type == Kormo::Utility::HiddenMenuExtension::BuildInfo &&
                      entry.marker.priority == 0;
    EXPECT_TRUE(registered) << "the type registration adds the line to the developer menu";
}

// ---- The question's text and clip, without a text table --------------------------------

class RateMeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory, and the removal clears what an aborted run with the same id left behind.
        root = fs::temp_directory_path() / ("rateme-text-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Resources/RateMeModuleRes");
        harness.UseAssets(root.string());
    }
    void TearDown() override { fs::remove_all(root); }
    void WriteText(const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the next lookup. Opening it also empties the file, so a second call replaces
        // the first text.
        std::ofstream(root / "Resources/RateMeModuleRes/RateMeText.txt") << text;
    }

    Engine::Testing::Harness harness;
    fs::path root;
};

TEST_F(RateMeTextTest, FallbackTextIsTheLanguagesLineElseEnglish) {
    // The carriage return must not end up in the English text, and the Englishman line must not be
    // taken for English, so the name has to match as a whole. German has no line and gets the
    // English one.
    WriteText("English:Do you like it?\r\nRussian:Нравится?\nEnglishman:wrong\n");
    struct Case {
        const char* system;
        std::string expected;
    };
    for (const Case& c :
         {Case{"ru", "Нравится?"}, Case{"en", "Do you like it?"}, Case{"de", "Do you like it?"}}) {
        Engine::Platform::SetSystemLanguageForTests(c.system);
        EXPECT_EQ(RateMeModule::GetLocalisedText(), c.expected) << c.system;
    }
    // The new file must show in the next call, so a text found earlier may not be kept. Without an
    // English line the fallback itself fails, which gives an empty text and an error.
    WriteText("Russian:Нравится?\n");
    Engine::Platform::SetSystemLanguageForTests("de");
    harness.ClearLog();
    EXPECT_EQ(RateMeModule::GetLocalisedText(), "");
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "RateMeText have no text for German language."));
    fs::remove(root / "Resources/RateMeModuleRes/RateMeText.txt");
    EXPECT_EQ(RateMeModule::GetLocalisedText(), "");
    EXPECT_TRUE(harness.LogContains("RateMeText not found in Resources/RateMeModuleRes/ directory."));
}

// The clip's name is built from the language's English name, so the system code fr leads to
// rateme_French. A missing file gives a null clip and a logged error.
TEST_F(RateMeTextTest, MissingClipsAreReportedAndGiveNone) {
    Engine::Platform::SetSystemLanguageForTests("fr");
    EXPECT_EQ(RateMeModule::GetLocalisedAudio(), nullptr);
    EXPECT_TRUE(harness.LogContains(
        Engine::LogLevel::Error, "Sound rateme_French not found in Resources/RateMeModuleRes/ directory."));
}

}  // namespace
