// Scene dialogs on the framework's test boot: opening and closing with and without the
// scale animation, the blocker's grace time, closing when covered, the pause panel
// following the pause (and coming back when uncovered while paused), its screen sleep
// rule, the quit dialog on the back key and quitting, the canvas blocker's events, and the
// main menu's pause button and panel from the shipped scene data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/platform.h"
#include "engine/ui/controls.h"
#include "engine/ui/input_script.h"
#include "framework/localization/languages.h"
#include "framework/scenes/key_listener.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/ui/canvas_blocker.h"
#include "framework/ui/dialogue_linker.h"
#include "framework/ui/dialogue_panel.h"
#include "framework/ui/quit_menu.h"
#include "framework/ui/warning_panel.h"
#include "framework/utility/ordered_views.h"
#include "framework/utility/pause_manager.h"

namespace {

using Kormo::DialoguePanel;
using Kormo::PauseManager;
using Kormo::PausePanel;
using Kormo::QuitMenu;
using Kormo::WarningPanel;

// The shipped start scene booting into an empty main menu, so that the tests own the
// dialogs they build and the game's own components stay out of the framework's tests.
Kormo::Testing::TestBootDef EmptyMainMenu() {
    // Drives scene dialogs through a booted test application and checks their visible state,
    // scale, events and effect on the pause. DialogueTest boots into an empty main menu, MakePanel
    // builds a dialog from bare objects, and the helpers tap its blocker or press the back key;
    // QuitMenuTest adds a quit menu to that setup. The tests advance time themselves through the
    // harness, with waits chosen against the 0.2 s scale animation and the 0.5 s a closed warning
    // panel still exists.
    Kormo::Testing::TestBootDef def;
    def.buildList = {{"InitScene", "Scenes/InitScene.json"}, {"MainMenu", ""}};
    return def;
}

class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(boot.booted());
        boot.harness().StepFrames(1);  // the boot switch to the main menu begins
        boot.FinishTransition();
        ASSERT_EQ(Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
        harness().StepFrames(1);
    }

    Engine::Testing::Harness& harness() { return boot.harness(); }

    // A dialog object holding a panel body and a blocker, configured by `setup` before it
    // wakes, then run to its first frame (so it has started and hidden itself).
    template <class T>
    T* MakePanel(const std::function<void(T&)>& setup = nullptr) {
        Engine::GameObject* root = Engine::GameObject::Create("Dialog");
        // While the root is inactive, AddComponent does not wake the panel; the SetActive(true)
        // below does, once pannel and blocker are in place.
        root->SetActive(false);
        Engine::GameObject* body = Engine::GameObject::Create("Body", root->transform());
        Engine::RectTransform* bodyRect = body->EnsureRectTransform();
        Engine::GameObject* blocker = Engine::GameObject::Create("Blocker", root->transform());
        blocker->EnsureRectTransform();
        T* panel = root->AddComponent<T>();
        panel->pannel = bodyRect;
        panel->blocker = blocker;
        if (setup) setup(*panel);
        root->SetActive(true);
        harness().StepFrames(1);
        return panel;
    }

    // Calls the handler directly, without a raycast, so the panel's own time check alone decides
    // whether the tap counts.
    static void TapBlocker(DialoguePanel& panel) {
        Engine::PointerEventData data;
        panel.blocker_handler()->OnPointerClick(data);
    }

    // Goes through scripted input rather than calling a component, so the key travels through the
    // same listeners as a real press.
    void PressBack() {
        Engine::InputStep key;
        key.kind = Engine::InputStep::Kind::Key;
        key.key = Engine::KeyCode::Escape;
        ASSERT_TRUE(harness().Play({key}));
    }

    static float Scale(const DialoguePanel& panel) { return panel.pannel->localScale().x; }
    // Looks at the objects' own active flags, not at pannelVisible, because the two differ while a
    // closing animation runs.
    static bool Shown(const DialoguePanel& panel) {
        return panel.pannel->gameObject()->activeSelf() && panel.blocker->activeSelf();
    }

    Kormo::Testing::TestBoot boot{EmptyMainMenu()};
};

TEST_F(DialogueTest, EveryDialogStartsHiddenAndOpensAndClosesWithTheScaleOnUnscaledTime) {
    std::vector<bool> reported;
    // The listener is attached before the panel wakes; whatever its initial hiding reports is
    // cleared below, so the list holds the test's own changes.
    auto* panel = MakePanel<DialoguePanel>([&](DialoguePanel& p) {
        p.OnVisibleChanged.Add(Engine::Delegate<void(bool)>([&](bool shown) { reported.push_back(shown); }));
    });
    EXPECT_FALSE(Shown(*panel)) << "started hidden";
    EXPECT_EQ(Scale(*panel), 0.f);
    reported.clear();

    Engine::Time::SetTimeScale(0);  // dialogs animate while the game is paused
    panel->TogglePannel();
    EXPECT_TRUE(panel->pannelVisible);
    EXPECT_TRUE(Shown(*panel)) << "the objects come on at once, before the animation";
    EXPECT_EQ(reported, std::vector<bool>{true});
    // 0.1 s of 0.2 s should give a scale near 0.5; the wide bounds allow for frame steps.
    harness().StepSeconds(0.1);
    EXPECT_GT(Scale(*panel), 0.3f) << "half way through the 0.2 s";
    EXPECT_LT(Scale(*panel), 0.7f);
    harness().StepSeconds(0.15);
    EXPECT_FLOAT_EQ(Scale(*panel), 1.f);
    EXPECT_FALSE(panel->showRoutine().IsRunning());

    panel->TogglePannel();
    harness().StepSeconds(0.1);
    EXPECT_TRUE(Shown(*panel)) << "the objects stay on until the animation ends";
    EXPECT_EQ(reported, std::vector<bool>{true});
    harness().StepSeconds(0.15);
    EXPECT_FALSE(Shown(*panel));
    EXPECT_FLOAT_EQ(Scale(*panel), 0.f);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(DialogueTest, WithoutTheAnimationTheScaleAndObjectsChangeAtOnceAndAnOpeningIsStopped) {
    int reports = 0;
    auto* panel = MakePanel<DialoguePanel>([&](DialoguePanel& p) {
        p.OnVisibleChanged.Add(Engine::Delegate<void(bool)>([&](bool) { ++reports; }));
    });
    reports = 0;
    panel->ShowPannel(true, false);
    EXPECT_TRUE(Shown(*panel));
    EXPECT_FLOAT_EQ(Scale(*panel), 1.f);
    EXPECT_EQ(reports, 1);

    // An animated close is cut off after two frames by an immediate one, which must finish the
    // scale and the objects itself.
    panel->ShowPannel(false, true);
    harness().StepFrames(2);
    panel->ShowPannel(false, false);
    EXPECT_FALSE(Shown(*panel));
    EXPECT_FLOAT_EQ(Scale(*panel), 0.f);
    harness().StepSeconds(0.3);
    // One report for the opening and one for the immediate close; a third would come from the
    // animation that was stopped.
    EXPECT_EQ(reports, 2) << "the stopped animation never ran its end";
}

TEST_F(DialogueTest, BlockerTapsWithinTheAnimationAndOneFrameAreIgnored) {
    auto* panel = MakePanel<DialoguePanel>();
    panel->TogglePannel();
    // The grace is the animation's length plus one frame, measured on unscaled time so that a
    // paused game does not freeze it.
    EXPECT_FLOAT_EQ(panel->timeAllowBlocker,
                    Engine::Time::unscaledTime() + 0.2f + Engine::Time::unscaledDeltaTime());
    TapBlocker(*panel);
    // Twelve frames make 0.2 s, so a frame is 1/60 s and the limit falls on the thirteenth; the
    // two further frames reach the fourteenth, clear of rounding.
    harness().StepFrames(12);  // the 0.2 s of the animation, one frame short of the grace
    TapBlocker(*panel);
    EXPECT_TRUE(panel->pannelVisible) << "a tap before timeAllowBlocker is ignored";
    harness().StepFrames(2);
    TapBlocker(*panel);
    EXPECT_FALSE(panel->pannelVisible) << "a later tap closes the dialog";
}

TEST_F(DialogueTest, ACoveredDialogClosesOrIsOnlyHiddenWhileCovered) {
    struct Case {
        bool disable_on_overlap_view;
        bool shownWhileCovered;
        bool shownAfterwards;
    };
    // With disable_on_overlap_view the cover closes the dialog for good; without it the objects
    // are switched off and return when the cover goes.
    for (const Case c : {Case{true, false, false}, Case{false, false, true}}) {
        SCOPED_TRACE(c.disable_on_overlap_view ? "closes when covered" : "hidden while covered");
        auto* panel = MakePanel<DialoguePanel>([&](DialoguePanel& p) {
            p.contains_external_links = true;
            p.disable_on_overlap_view = c.disable_on_overlap_view;
        });
        panel->ShowPannel(true, false);
        ASSERT_EQ(Kormo::OrderedViewsManager::Orders().size(), 1u) << "a shown dialog is an ordered view";

        WarningPanel* cover = WarningPanel::Show("cover");
        harness().StepSeconds(0.3);
        EXPECT_EQ(Shown(*panel), c.shownWhileCovered);
        cover->HideMessage();
        // 0.7 s outlasts the 0.5 s a closed warning panel remains, so the cover is destroyed by
        // then.
        harness().StepSeconds(0.7);
        EXPECT_EQ(Shown(*panel), c.shownAfterwards);
        EXPECT_EQ(panel->pannelVisible, c.shownAfterwards);
        // The ordered views outlive a pass, so the dialog is destroyed and the list checked empty
        // before the next pass expects exactly one entry.
        Engine::Object::Destroy(panel->gameObject());
        harness().StepFrames(1);
        EXPECT_TRUE(Kormo::OrderedViewsManager::Orders().empty());
    }
}

TEST_F(DialogueTest, PausePanelFollowsThePauseAndItsBlockerAndBackKeyResume) {
    auto* panel = MakePanel<PausePanel>();
    // The test sets the pause and not the panel: the panel follows PauseManager, and taps or the
    // back key act on the pause in turn.
    PauseManager::SetPause(true);
    EXPECT_TRUE(panel->pannelVisible) << "pausing shows the panel";
    // Long enough for the blocker's grace too, without which the tap below would be ignored.
    harness().StepSeconds(0.3);
    EXPECT_FLOAT_EQ(Scale(*panel), 1.f) << "the animation runs on unscaled time while paused";
    TapBlocker(*panel);
    EXPECT_FALSE(PauseManager::IsPaused()) << "a blocker tap resumes the game";
    EXPECT_FALSE(panel->pannelVisible);

    PressBack();
    EXPECT_TRUE(PauseManager::IsPaused()) << "the back key pauses";
    EXPECT_TRUE(panel->pannelVisible);
    PressBack();
    EXPECT_FALSE(PauseManager::IsPaused()) << "and resumes";

    PauseManager::SetPause(true);
    // Otherwise the game would stay paused with no panel left to resume it.
    panel->SetEnabled(false);
    EXPECT_FALSE(PauseManager::IsPaused()) << "disabling the panel ends the pause";
    PressBack();
    EXPECT_FALSE(PauseManager::IsPaused()) << "a disabled panel no longer takes the back key";
}

TEST_F(DialogueTest, PausePanelWithoutTheBackKeyLeavesItAndTheApplicationPauseCanPause) {
    auto* panel = MakePanel<PausePanel>([](PausePanel& p) { p.show_on_esc = false; });
    PressBack();
    EXPECT_FALSE(PauseManager::IsPaused());
    // Called directly in place of a platform event; after IgnoreApplicationPause(false) the same
    // call does pause.
    panel->OnApplicationPause(true);
    EXPECT_FALSE(PauseManager::IsPaused()) << "the application pause is ignored by default";
    panel->IgnoreApplicationPause(false);
    panel->OnApplicationPause(true);
    EXPECT_TRUE(PauseManager::IsPaused());
}

TEST_F(DialogueTest, PausePanelKeepsTheScreenAwakeWhileShownUnlessItAlreadyNeverSleeps) {
    struct Case {
        int before;
        int whileShown;
    };
    for (const Case c :
         {Case{Engine::SleepTimeout::SystemSetting, Engine::SleepTimeout::NeverSleep}, Case{30, -1},
          Case{Engine::SleepTimeout::NeverSleep, Engine::SleepTimeout::NeverSleep}}) {
        SCOPED_TRACE(c.before);
        // Has to come before the panel exists, because the panel remembers the timeout in
        // defaultSleepTimeout when it is made and restores that value on hiding.
        Engine::Platform::SetSleepTimeout(c.before);
        auto* panel = MakePanel<PausePanel>();
        EXPECT_EQ(panel->defaultSleepTimeout, c.before);
        PauseManager::SetPause(true);
        EXPECT_EQ(Engine::Platform::SleepTimeout(), c.whileShown);
        PauseManager::SetPause(false);
        EXPECT_EQ(Engine::Platform::SleepTimeout(), c.before) << "hidden, the remembered timeout is back";
        Engine::Object::Destroy(panel->gameObject());
        harness().StepFrames(1);
    }
}

TEST_F(DialogueTest, APausePanelCoveredWhilePausedComesBackWhenUncoveredStillPaused) {
    auto* panel = MakePanel<PausePanel>([](PausePanel& p) { p.contains_external_links = true; });
    PauseManager::SetPause(true);
    harness().StepSeconds(0.3);

    // The cover closes the panel but not the pause, and that lasting pause is what brings the
    // panel back.
    WarningPanel* cover = WarningPanel::Show("cover");
    harness().StepSeconds(0.3);
    EXPECT_FALSE(Shown(*panel)) << "a covered panel closes";
    EXPECT_FALSE(panel->pannelVisible);
    cover->HideMessage();
    harness().StepSeconds(0.7);
    EXPECT_TRUE(PauseManager::IsPaused());
    EXPECT_TRUE(Shown(*panel)) << "uncovered while paused, the panel shows its way back again";
    EXPECT_TRUE(panel->pannelVisible);

    // Resumed while covered: nothing comes back, and the panel leaves the ordered views.
    cover = WarningPanel::Show("cover");
    harness().StepSeconds(0.3);
    // Lifting the pause under the cover removes the reason to return, so uncovering must leave the
    // panel hidden.
    PauseManager::SetPause(false);
    harness().StepSeconds(0.3);
    cover->HideMessage();
    harness().StepSeconds(0.7);
    EXPECT_FALSE(Shown(*panel));
    EXPECT_FALSE(panel->pannelVisible);
    EXPECT_TRUE(Kormo::OrderedViewsManager::Orders().empty());
}

class QuitMenuTest : public DialogueTest {
protected:
    void SetUp() override {
        DialogueTest::SetUp();
        Engine::GameObject* object = Engine::GameObject::Create("Quit");
        menu = object->AddComponent<QuitMenu>();
        // Gives the menu a frame to be enabled, since OnEnable is what registers the back key.
        harness().StepFrames(1);
    }

    QuitMenu* menu = nullptr;
};

TEST_F(QuitMenuTest, BackKeyOpensTheQuestionOnceAndASecondPressClosesIt) {
    PressBack();
    WarningPanel* panel = menu->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->warning_text->text, "Do you want to quit ?");
    EXPECT_TRUE(panel->accept_button->gameObject()->activeSelf());
    EXPECT_TRUE(panel->cancel_button->gameObject()->activeSelf());
    EXPECT_EQ(Kormo::OrderedViewsManager::Orders().size(), 1u) << "the question is an ordered view";

    PressBack();
    EXPECT_TRUE(panel->disposed()) << "the second press closes the open question";
    PressBack();
    EXPECT_EQ(menu->panel(), panel) << "while the closed panel lasts, a press opens nothing";
    // Taken while the panel still exists; a raw pointer could not tell later whether the object is
    // gone.
    const Engine::Handle<WarningPanel> first(panel);
    // 0.6 s passes the 0.5 s a closed panel lasts, after which the menu's handle resolves to null
    // without a Reset.
    harness().StepSeconds(0.6);
    EXPECT_EQ(menu->panel(), nullptr);
    EXPECT_EQ(first.Get(), nullptr) << "the closed panel is gone";
    PressBack();
    ASSERT_NE(menu->panel(), nullptr) << "once it is gone, the back key asks again";
    // A handle, not the address: a new panel may well be made where the old one was.
    EXPECT_NE(Engine::Handle<WarningPanel>(menu->panel()), first);
    EXPECT_FALSE(Engine::Runtime::quitRequested());
}

TEST_F(QuitMenuTest, TheQuestionComesFromTheTextTableInTheCurrentLanguage) {
    // The text is looked up when the dialog opens, so the language must be set first.
    Languages::SetLanguage(Languages::Language::Russian);
    menu->ShowQuitDialogue();
    ASSERT_NE(menu->panel(), nullptr);
    EXPECT_EQ(menu->panel()->warning_text->text, "Вы хотите выйти?");
    // HideDialogue also resets the handle, so panel() is null at once although the closed panel
    // has not been destroyed yet.
    menu->HideDialogue();
    EXPECT_EQ(menu->panel(), nullptr);

    menu->localizationKey = "no_such_key";
    menu->ShowQuitDialogue();
    EXPECT_EQ(menu->panel()->warning_text->text, "Do you want to quit ?") << "the default without a text";
}

TEST_F(QuitMenuTest, CancelAndTheBackdropCloseWithoutQuitting) {
    for (const char* how : {"cancel", "backdrop"}) {
        SCOPED_TRACE(how);
        menu->ShowQuitDialogue();
        WarningPanel* panel = menu->panel();
        ASSERT_NE(panel, nullptr);
        if (std::string(how) == "cancel") {
            panel->cancel_button->onClick.Invoke();
        } else {
            Engine::PointerEventData data;
            // The panel component itself receives backdrop clicks, so this call stands for a tap
            // outside the buttons.
            panel->OnPointerClick(data);
        }
        EXPECT_TRUE(panel->disposed());
        // Without this wait the second pass's ShowQuitDialogue would find the closing panel and
        // hide it again instead of opening a new one.
        harness().StepSeconds(0.6);
        EXPECT_EQ(menu->panel(), nullptr);
        EXPECT_FALSE(Engine::Runtime::quitRequested());
    }
}

TEST_F(QuitMenuTest, AcceptEndsTheProgramAndTheQuitSavesThePreferences) {
    const std::filesystem::path file = Engine::Testing::TempDir() / "quit_prefs.json";
    // A file left from an earlier run could already contain the value and let the check pass
    // without a save.
    std::filesystem::remove(file);
    Engine::PlayerPrefs::SetFilePath(file);
    Engine::PlayerPrefs::SetInt("QuitTestValue", 7);

    menu->ShowQuitDialogue();
    WarningPanel* panel = menu->panel();
    panel->accept_button->onClick.Invoke();
    EXPECT_TRUE(Engine::Runtime::quitRequested()) << "accept ends the main loop";
    // The quit menu passes false with its accept action and true with cancel and backdrop, and
    // that flag decides whether the panel closes.
    EXPECT_FALSE(panel->disposed()) << "accept does not close the question";

    // Accepting merely requests the quit; the main loop would send this on its way out, so the
    // test sends it to trigger the saving.
    Engine::Runtime::SendApplicationQuit();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("QuitTestValue"), std::string::npos) << "saved on quitting: " << text.str();
}

TEST_F(DialogueTest, CanvasBlockerTellsItsListenersOfLockingAndTaps) {
    std::vector<bool> locked;
    int taps = 0;
    const Kormo::CanvasBlocker::Callback onLocked([&](bool value) { locked.push_back(value); });
    const Kormo::CanvasBlocker::ActionCallback onClick([&] { ++taps; });
    Kormo::CanvasBlocker::OnCanvasLocked += onLocked;
    Kormo::CanvasBlocker::OnClick += onClick;

    Engine::GameObject* object = Engine::GameObject::Create("Blocker");
    auto* blocker = object->AddComponent<Kormo::CanvasBlocker>();
    Engine::PointerEventData data;
    blocker->OnPointerClick(data);
    // Adding the component to an active object reported true, and deactivating the object reports
    // false, giving the expected pair.
    object->SetActive(false);
    EXPECT_EQ(locked, (std::vector<bool>{true, false}));
    EXPECT_EQ(taps, 1);

    // Both callbacks capture locals of this test by reference, so they must not stay registered
    // after it returns.
    Engine::Runtime::Reset();
    EXPECT_FALSE(Kormo::CanvasBlocker::OnCanvasLocked) << "a reset forgets the listeners";
    EXPECT_FALSE(Kormo::CanvasBlocker::OnClick) << "a reset forgets the listeners";
}

TEST_F(DialogueTest, OlderNamesAreTheirBasesUnderAnotherName) {
    struct Case {
        const char* name;
        std::function<bool(Engine::Component*)> isBase;
    };
    const std::vector<Case> cases = {
        {"Linker.DialoguePanel",
         [](Engine::Component* c) { return dynamic_cast<DialoguePanel*>(c) != nullptr; }},
        {"Linker.PausePanel", [](Engine::Component* c) { return dynamic_cast<PausePanel*>(c) != nullptr; }},
        {"Linker.SettingsPanel",
         [](Engine::Component* c) {
             // The older settings name is a plain dialog: it must be a DialoguePanel and must not
             // be the newer SettingsPanel, which has its own entry below.
             return dynamic_cast<DialoguePanel*>(c) && !dynamic_cast<Kormo::SettingsPanel*>(c);
         }},
        {"Linker.QuitMenu", [](Engine::Component* c) { return dynamic_cast<QuitMenu*>(c) != nullptr; }},
        {"Linker.CanvasBlocker",
         [](Engine::Component* c) { return dynamic_cast<Kormo::CanvasBlocker*>(c) != nullptr; }},
        {"SettingsPanel", [](Engine::Component* c) { return dynamic_cast<DialoguePanel*>(c) != nullptr; }},
    };
    for (const Case& c : cases) {
        auto created = Engine::TypeRegistry::Create(c.name);
        ASSERT_NE(created, nullptr) << c.name << " is registered";
        EXPECT_TRUE(c.isBase(created.get())) << c.name;
    }
}

}  // namespace
