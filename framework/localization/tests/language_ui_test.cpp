// The language interface pieces: a text bound to a key, the language button's flag and
// caption, the toggles per language and the sliding panel with its list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "framework/localization/language_ui.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "framework/localization/localization_resources.h"
#include "framework/localization/tests/localization_fixture.h"

namespace {

using Kormo::LocalizationManager;
using Kormo::Localization::LangButton;
using Kormo::Localization::LangToggle;
using Kormo::Localization::LanguageTextKey;
using Kormo::Localization::SlidingPanel;
using Language = Languages::Language;

// The settings list languages by number, so English becomes "10". Boot receives these codes
// already joined by commas.
std::string Code(Language lang) {
    return std::to_string(static_cast<int>(lang));
}

// English, Russian and German offered, with a text table each for English and Russian.
class LanguageUiTest : public LocalizationTesting::LocalizationFixture {
protected:
    // Boot runs from here and not from a constructor because it uses ASSERT, which needs a
    // function it can return from. A fatal failure during SetUp also keeps the test body from
    // running.
    void SetUp() override {
        Boot(Code(Language::English) + "," + Code(Language::Russian) + "," + Code(Language::German));
    }

    // Settings and tables are written before Init, which works from them. German can be offered
    // but has no table here, so tests must not expect German texts.
    void Boot(const std::string& languages) {
        WriteSettings(R"("locale_text_format":1,"localized_text_path":{"prefix":"Text/","postfix":""},)"
                      R"("available_languages":[)" +
                      languages + "]");
        WriteResource("Text/english.json", R"({"data":[{"key":"hello","text":"Hello"}]})");
        WriteResource("Text/russian.json", R"({"data":[{"key":"hello","text":"Привет"}]})");
        // Fixes the device language, so that detection does not depend on the machine running the
        // test.
        Engine::Platform::SetSystemLanguageForTests("en");
        Kormo::Localization::InitLocalization::Init();
        Engine::SceneManager::SetBuildList({{"Menu", ""}});
        Engine::SceneManager::LoadScene("Menu");
        // Loads the table at once. Init leaves the table to the first scene transition, which
        // these tests do not run.
        LocalizationManager::InitLanguageText(Language::English);
        ASSERT_EQ(LocalizationManager::GetLanguage(), Language::English) << harness->LogText();
    }

    // The table is loaded before the language is set, so that whatever refreshes on the change
    // finds the new texts. The frame afterwards lets deferred reactions finish.
    void Switch(Language lang) {
        LocalizationManager::InitLanguageText(lang);
        Languages::SetLanguage(lang);
        harness->StepFrames(1);
    }

    // The first call creates a canvas, and later calls without a parent share it. Restart does not
    // clear canvas_, so a test that restarts the engine must do so before its first call here.
    Engine::GameObject* UiObject(std::string_view name, Engine::Transform* parent = nullptr) {
        if (!canvas_) canvas_ = Engine::Canvas::CreateRoot("Canvas")->gameObject();
        Engine::GameObject* o = Engine::GameObject::Create(name, parent ? parent : canvas_->transform());
        o->EnsureRectTransform();
        return o;
    }

    Engine::GameObject* canvas_ = nullptr;
};

TEST_F(LanguageUiTest, ATextKeyFollowsTheLanguageAndShowsItsDefaultForAMissingKey) {
    Engine::GameObject* label = UiObject("Label");
    label->AddComponent<Engine::Text>()->text = "Hi there";
    // The object is inactive while the key component is added and filled, so the component wakes
    // with text_key already set. The other tests here build their objects the same way.
    label->SetActive(false);
    auto* key = label->AddComponent<LanguageTextKey>();
    key->text_key = "hello";
    label->SetActive(true);
    Engine::Text* text = label->GetComponent<Engine::Text>();
    EXPECT_EQ(text->text, "Hello");
    EXPECT_EQ(key->defaultValue, "Hi there") << "the text's own words become the default";

    Switch(Language::Russian);
    EXPECT_EQ(text->text, "Привет");

    // Changing the key does not redraw the text by itself, hence the explicit Refresh. The log is
    // cleared first so that the check covers this lookup alone.
    key->text_key = "no_such_key";
    harness->ClearLog();
    key->Refresh(Language::Russian);
    EXPECT_EQ(text->text, "Hi there");
    EXPECT_FALSE(harness->LogContains(Engine::LogLevel::Error, "no_such_key"))
        << "a default is shown silently";

    // The valid key is put back so that the last check means something: a label that still
    // followed the language would now show "Hello", not "Hi there".
    key->text_key = "hello";
    label->SetActive(false);
    Switch(Language::English);
    EXPECT_EQ(text->text, "Hi there") << "a disabled text no longer follows";
}

TEST_F(LanguageUiTest, TheButtonMapsFlagsByNameInAnyCaseAndShowsTheCaption) {
    Engine::GameObject* button = UiObject("LangButton");
    button->SetActive(false);
    button->AddComponent<Engine::Image>();
    auto* lang = button->AddComponent<LangButton>();
    // Four kinds of entry: a lower-case name, an exact one, an empty one and an unknown one.
    // lang_icons maps a language to its index in this array, so English gives 0 and Russian 1. The
    // empty entry adds nothing and Klingon is logged, which leaves two icons.
    lang->lang_array = {"Sprites/Flags/english", "Sprites/Flags/Russian", "", "Sprites/Flags/Klingon"};
    Engine::GameObject* caption = UiObject("Caption");
    lang->language_text = caption->AddComponent<Engine::Text>();
    button->SetActive(true);

    EXPECT_EQ(lang->lang_icons.size(), 2u);
    EXPECT_EQ(lang->lang_icons.at(Language::English), 0) << "a lower-case file name still names its language";
    EXPECT_EQ(lang->lang_icons.at(Language::Russian), 1);
    EXPECT_TRUE(
        harness->LogContains(Engine::LogLevel::Error, "Icon Key should be language name, but is: Klingon"));
    EXPECT_EQ(lang->language_text->text, "Language: English");

    Switch(Language::Russian);
    EXPECT_EQ(lang->language_text->text, "Язык: Русский") << "the caption follows the language";
    harness->ClearLog();
    // German is an offered language without a flag in the array, so the lookup gives null and logs
    // an error.
    EXPECT_EQ(lang->GetLangSprite(Language::German), nullptr);
    EXPECT_TRUE(harness->LogContains(Engine::LogLevel::Error, "Language icon not found for name: German"));

    struct Caption {
        Language lang;
        const char* text;
    };
    // German and Hindi have captions in their own words, while Kazakh gets the English pattern
    // with the enumeration's name.
    for (const Caption c :
         {Caption{Language::German, "Sprache: Deutsche"}, Caption{Language::Hindi, "भाषा हिंदी"},
          Caption{Language::Kazakh, "Language: Kazakh"}})
        EXPECT_EQ(LangButton::GetLangText(c.lang), c.text);
}

TEST_F(LanguageUiTest, AProjectOfferingOneLanguageHidesTheLanguageSettings) {
    // SetUp has already booted with three languages, so a fresh engine is needed before the
    // shorter list can take effect.
    Restart();
    Boot(Code(Language::English));
    Engine::GameObject* settings = UiObject("Settings");
    Engine::GameObject* button = UiObject("LangButton", settings->transform());
    button->SetActive(false);
    // parentSettings is set before the button wakes, since waking is what hides the settings.
    button->AddComponent<LangButton>()->parentSettings = settings;
    button->SetActive(true);
    EXPECT_FALSE(settings->activeSelf());
}

// Covers both directions: a toggle that changes the language, and a language change that has to
// move the toggles without starting another choice.
TEST_F(LanguageUiTest, TogglesPickTheirLanguageAndFollowAChoiceMadeElsewhere) {
    std::vector<Engine::Toggle*> toggles;
    auto* group = UiObject("Group")->AddComponent<Engine::ToggleGroup>();
    for (Language lang : {Language::English, Language::Russian, Language::Greek}) {
        Engine::GameObject* o = UiObject(Languages::Name(lang));
        o->SetActive(false);
        toggles.push_back(o->AddComponent<Engine::Toggle>());
        toggles.back()->SetGroup(group);
        o->AddComponent<LangToggle>()->lang = lang;
        o->SetActive(true);
    }
    EXPECT_TRUE(toggles[0]->isOn()) << "the current language's toggle is on";
    EXPECT_FALSE(toggles[1]->isOn());
    // This object was activated in the loop above, so its LangToggle must have switched it off
    // again.
    EXPECT_FALSE(toggles[2]->gameObject()->activeSelf()) << "Greek is not offered";

    // Stands for the player's tap. The language and the other toggles of the group have to follow
    // from this one call.
    toggles[1]->SetIsOn(true);
    harness->StepFrames(1);
    EXPECT_EQ(LocalizationManager::GetLanguage(), Language::Russian);
    EXPECT_FALSE(toggles[0]->isOn());
    // One more second would reveal a late reaction that turns the old toggle on again.
    harness->StepSeconds(1);
    EXPECT_FALSE(toggles[0]->isOn()) << "one language is chosen at a time";
    EXPECT_TRUE(toggles[1]->isOn());

    Switch(Language::English);
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[1]->isOn()) << "a language picked elsewhere switches this toggle off";
    EXPECT_EQ(LocalizationManager::GetLanguage(), Language::English) << "quietly: nothing picked again";
}

// A panel 200 wide sliding right, with a vertical list of toggles in a scroll view.
class SlidingPanelTest : public LanguageUiTest {
protected:
    // The panel stays inactive until its children, arrow and settings are in place, so
    // SlidingPanel wakes with a complete hierarchy. The content is 100 high per language in a view
    // of height 100: three languages leave 200 to scroll, a single one leaves nothing.
    SlidingPanel* MakePanel(const std::vector<Language>& languages) {
        Engine::GameObject* panel = UiObject("Panel");
        panel->SetActive(false);
        panel->rectTransform()->sizeDelta = {200, 300};
        Engine::GameObject* arrow = UiObject("Arrow", panel->transform());
        Engine::GameObject* view = UiObject("Scroll", panel->transform());
        view->rectTransform()->sizeDelta = {200, 100};
        auto* scroll = view->AddComponent<Engine::ScrollRect>();
        scroll->horizontal = false;
        Engine::GameObject* content = UiObject("Content", view->transform());
        content->rectTransform()->sizeDelta = {200, 100.f * static_cast<float>(languages.size())};
        scroll->content = content->rectTransform();
        for (Language lang : languages) {
            Engine::GameObject* t = UiObject(Languages::Name(lang), content->transform());
            t->AddComponent<Engine::Toggle>();
            t->AddComponent<LangToggle>()->lang = lang;
        }
        auto* sliding = panel->AddComponent<SlidingPanel>();
        sliding->Rotator = arrow->rectTransform();
        sliding->slide_direction = {1, 0};
        // Tests step 0.6 seconds to be past the end of a slide, so a longer duration here needs
        // longer steps there.
        sliding->sliderDeuration = 0.5f;
        panel->SetActive(true);
        harness->StepFrames(1);
        return sliding;
    }
};

TEST_F(SlidingPanelTest, OpeningScrollsTheListToTheCurrentLanguageAndSlidesAndTurns) {
    SlidingPanel* panel = MakePanel({Language::English, Language::German, Language::Russian});
    ASSERT_EQ(panel->children.size(), 3u);
    EXPECT_FALSE(panel->sliderShown);
    // The language changes while the panel is closed, so the scroll position checked below has to
    // come from opening it.
    Switch(Language::German);

    panel->ShowMenu();
    EXPECT_TRUE(panel->isMoving);
    harness->StepSeconds(0.6);
    EXPECT_FALSE(panel->isMoving);
    EXPECT_NEAR(panel->Slider->anchoredPosition.x, 200, 0.5f) << "open: the panel's width to the right";
    EXPECT_NEAR(panel->Rotator->localEulerAngles().z, 180, 0.5f);
    // German has index 1 and the last index is 2, so the position is 1 - 1/2 = 0.5.
    EXPECT_NEAR(panel->scroller->verticalNormalizedPosition(), 0.5f, 1e-3f)
        << "German is the middle one of three: a vertical list scrolls to 1 - 1/2";

    // The same call closes an open panel, and both the position and the arrow must return to 0.
    panel->ShowMenu();
    harness->StepSeconds(0.6);
    EXPECT_NEAR(panel->Slider->anchoredPosition.x, 0, 0.5f);
    EXPECT_NEAR(panel->Rotator->localEulerAngles().z, 0, 0.5f);
}

TEST_F(SlidingPanelTest, ATapWhileMovingTurnsBackFromWhereThePanelIs) {
    SlidingPanel* panel = MakePanel({Language::English});
    // With one toggle the last index is 0, so dividing by it has no meaning and the result is
    // fixed at 1.
    EXPECT_EQ(panel->GetScrollPos(0), 1.f) << "a single toggle scrolls to 1";
    panel->ShowMenu();
    // Half of the 0.5 second slide. The wide range of 20 to 180 leaves room for easing and frame
    // steps, while still proving that the panel is between its ends.
    harness->StepSeconds(0.25);
    const float halfway = panel->Slider->anchoredPosition.x;
    EXPECT_GT(halfway, 20);
    EXPECT_LT(halfway, 180);
    panel->ShowMenu();
    EXPECT_FALSE(panel->sliderShown);
    // One frame is enough to tell the two behaviours apart: a slide restarted from the open end at
    // 200 would still be to the right of halfway.
    harness->StepFrames(1);
    EXPECT_LT(panel->Slider->anchoredPosition.x, halfway) << "it heads back at once, from where it was";
    harness->StepSeconds(0.6);
    EXPECT_NEAR(panel->Slider->anchoredPosition.x, 0, 0.5f);
    EXPECT_FALSE(panel->isMoving);
}

// No field is set here, so the slide runs on the component's defaults. The missing list costs a
// warning and must not stop the movement.
TEST_F(SlidingPanelTest, APanelWithoutAScrollViewSaysSo) {
    Engine::GameObject* bare = UiObject("Bare");
    bare->AddComponent<SlidingPanel>();
    harness->StepFrames(1);
    EXPECT_TRUE(
        harness->LogContains(Engine::LogLevel::Warning, "SlidingPanel have no ScrollRect in childrens"));
    bare->GetComponent<SlidingPanel>()->ShowMenu();
    harness->StepSeconds(0.6);
    EXPECT_NEAR(bare->rectTransform()->anchoredPosition.x, 100, 0.5f) << "it still slides by its own width";
}

}  // namespace
