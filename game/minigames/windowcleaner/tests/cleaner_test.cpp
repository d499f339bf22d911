// The window cleaner on the framework's test boot with its shipped scene: dirt on three
// different windows; a tap on a clean window only sparkles; a tap on a dirty one drives the
// crane, turns the other windows off and hides the banner until that window is done; the
// stages complete at their share (a bubble counts once) and the slider runs to the end of
// every stage; the bubbles' looks follow their states; real drags move the instruments, hide
// the finger and bounce back; a dirt without bubbles and data short of windows never hang;
// leaving mid-wash leaves no sound, finger or hidden banner behind; three windows lead back to
// the school room.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/facade/audio_toggle.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/controls.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/ads/manager/banner_lifecycle.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/pilot/pilot_types.h"
#include "game/minigames/windowcleaner/cleaner_controller.h"
#include "game/minigames/windowcleaner/cleaner_types.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using namespace Game::Cleaner;
using Kormo::SceneManagement::SceneLoaderBase;

// Plays the shipped scene through the test harness, with time moving only when a test steps it.
// The fixture finds the controller, crane and slider and steps past the scene's start binding, so
// each test begins with the windows waiting for a tap. Helpers then bring the game to a given
// point: ToWashing taps a window and steps until the first stage runs, and Wash feeds bubbles
// straight to the instrument without any drag. Because the stages chain within one call, many
// checks follow an action with no step between.
class CleanerTest : public Game::Testing::SceneGameTest {
protected:
    CleanerTest()
        : SceneGameTest({.scenes = {{"CleanMaster", "Scenes/CleanMaster.json"}},
                         .registerTypes =
                             [] {
                                 Game::Pilot::RegisterPilotTypes();
                                 RegisterCleanerTypes();
                             },
                         .beforeLoad =
                             [] {
                                 // BannerOverride reads through this object, so one has to exist;
                                 // an already installed one is kept.
                                 if (!Kormo::AdsManager::smallBannerLifecycle())
                                     Kormo::AdsManager::SetBannerLifecycle(
                                         std::make_unique<Kormo::ADS::Core::BaseBannerLifecycle>());
                             }}) {}

    void SetUp() override {
        SceneGameTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // here before the scene's objects are looked up.
        if (HasFatalFailure()) return;
        controller = Find("Clean Master")->GetComponent<CleanerSceneController>();
        crane = Find("Crane")->GetComponent<CraneController>();
        slider = controller ? controller->miniGameProgress.Get() : nullptr;
        // Checked before time is stepped, so a scene without its controller or slider stops here
        // and not inside a test.
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(slider, nullptr);
        // The scene's start binding runs the game shortly after the load.
        harness().StepSeconds(1);
    }
    // Windows are numbered from 1 in the scene, and the tests count on six of them.
    Window* WindowNamed(int n) {
        return Find("Building/Window " + std::to_string(n))->GetComponent<Window>();
    }
    // The index is into the windows still to wash, so after one is finished index 0 means the
    // next. An index past the end throws.
    Window* DirtyWindow(std::size_t i = 0) { return controller->Quest().at(i).first.Get(); }
    // With three of six windows dirty there is one to find; null would mean that every window is
    // in the quest.
    Window* CleanWindow() {
        for (int n = 1; n <= 6; ++n)
            if (!controller->InQuest(WindowNamed(n))) return WindowNamed(n);
        return nullptr;
    }
    WashingStage* Stage(int i) { return controller->stages.at(static_cast<std::size_t>(i)).Get(); }
    // The tap goes to the window's place in the world through the harness, so it takes the way of
    // a real touch and not a direct call to the controller.
    bool Tap(Window* w) {
        const Engine::Vector3 p = w->transform()->position();
        return harness().TapWorld({p.x, p.y});
    }
    // Taps the dirty window and waits until its first stage runs.
    void ToWashing(Window* w) {
        ASSERT_TRUE(Tap(w));
        // The limit of 600 frames turns a stage that never starts into a failure on the next check
        // instead of an endless loop.
        for (int i = 0; i < 600 && !Stage(0)->IsRunning(); ++i) harness().StepFrames(1);
        ASSERT_TRUE(Stage(0)->IsRunning()) << "the first stage runs after the crane and the zoom";
    }
    // Touches the bubbles of the current dirt in order until the stage completes.
    void Wash(int stage) {
        WashingStage* s = Stage(stage);
        // A copy, because the last stage's completion makes the controller take the dirt away from
        // every stage while this loop is still going.
        const auto bubbles = s->bubbles;
        for (const auto& b : bubbles) {
            // A stage ends at its share, before all bubbles are touched. The check comes before
            // the bubble is used, since after the last stage the dirt has been destroyed.
            if (!s->IsRunning()) break;
            s->instrument->OnBubbleEnterTrigger(b->gameObject());
        }
    }
    static int VisibleFingers() {
        int n = 0;
        // The manager's list can hold empty entries and fingers that are switched off, so only
        // those active in the scene count.
        for (auto* f : Kormo_Tutorials::FingerManager::Fingers())
            if (f && f->gameObject()->activeInHierarchy()) ++n;
        return n;
    }
    // The tests read 0 as the scene's own rule and 2 as hidden by the game.
    int BannerOverride() const { return Kormo::AdsManager::smallBannerLifecycle()->visibleByAPI; }
    // The result holds for the camera's zoom and place at the time of the call, so points must be
    // converted after the zoom to the window has ended.
    Engine::Vector2 Screen(Engine::Vector3 world) {
        auto* camera = Find("Main Camera")->GetComponent<Engine::Camera>();
        const Engine::Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    CleanerSceneController* controller = nullptr;
    CraneController* crane = nullptr;
    Engine::Slider* slider = nullptr;
};

TEST_F(CleanerTest, DirtGoesOnThreeDifferentWindowsEachWithItsOwnBubbles) {
    // Three is the number of loops the shipped scene ends up with after the controller has checked
    // its data.
    ASSERT_EQ(controller->Quest().size(), 3u);
    std::vector<const Window*> seen;
    for (const auto& [window, dirt] : controller->Quest()) {
        ASSERT_TRUE(window && dirt);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), window.Get()), 0) << "each window takes dirt once";
        seen.push_back(window.Get());
        EXPECT_EQ(dirt->transform()->parent(), window->transform()) << "the dirt sits on its window";
        EXPECT_EQ(dirt->Bubbles().size(), 9u);
        EXPECT_FALSE(dirt->bubblesRoot->activeSelf()) << "bubbles wait until a stage runs";
    }
    // Two windows sharing one set of bubbles would have the second washed along with the first.
    EXPECT_NE(controller->Quest()[0].second->Bubbles()[0], controller->Quest()[1].second->Bubbles()[0])
        << "every dirt is its own copy";
}

TEST_F(CleanerTest, ACleanWindowOnlySparklesAndTheGameGoesOnWaiting) {
    Window* clean = CleanWindow();
    ASSERT_NE(clean, nullptr);
    ASSERT_TRUE(Tap(clean));
    EXPECT_TRUE(clean->blink->isPlaying()) << "the clean window sparkles";
    // A wrong choice must stop before MoveToWindow, which would start the crane, close the windows
    // and hide the banner.
    EXPECT_FALSE(crane->IsMoving());
    EXPECT_EQ(controller->Quest().size(), 3u);
    EXPECT_EQ(BannerOverride(), 0) << "the banner keeps the scene's rule";
    EXPECT_TRUE(clean->clickable->enabled()) << "the windows still answer";
}

TEST_F(CleanerTest, WhileTheCraneMovesAndAWindowIsWashedOtherWindowsAreOffAndTheBannerHidden) {
    Window* target = DirtyWindow(0);
    // Fetched before the tap, while both windows are still in the quest.
    Window* other = DirtyWindow(1);
    ASSERT_TRUE(Tap(target));
    EXPECT_TRUE(crane->IsMoving()) << "the crane carries the cradle to the window";
    EXPECT_EQ(BannerOverride(), 2) << "the banner is hidden from the tap on a dirty window";
    // Checks all six, the chosen one included, because DeactivateWindows makes no exception for
    // it.
    for (int n = 1; n <= 6; ++n) EXPECT_FALSE(WindowNamed(n)->clickable->enabled()) << "window " << n;
    // Long enough for the crane's move and the half second before the first stage, and for an idle
    // finger to have appeared if the tip were still running.
    harness().StepSeconds(4);
    EXPECT_EQ(VisibleFingers(), 0) << "the window tip is stopped while the cradle moves";
    // The tap itself lands, but the windows are off and the controller is no longer waiting, so
    // selected must stay as it was.
    ASSERT_TRUE(Tap(other));
    EXPECT_EQ(controller->selected.Get(), target) << "a tap on another window changes nothing";
    const Engine::Vector3 cradle = Find("Crane/Trolley/Cradle")->transform()->position();
    // The crane takes x from the window as it is and y with its offset added, hence the two
    // different checks.
    EXPECT_NEAR(cradle.x, target->transform()->position().x, 0.01);
    EXPECT_NEAR(cradle.y, target->transform()->position().y + crane->yPositionOffset, 0.01);
    EXPECT_TRUE(Stage(0)->IsRunning());
    EXPECT_EQ(BannerOverride(), 2) << "still hidden while washing";
}

TEST_F(CleanerTest, StagesCompleteAtTheirShareABubbleCountsOnceAndTheSliderJumpsToEachStageEnd) {
    ToWashing(DirtyWindow(0));
    EXPECT_EQ(controller->TargetProgress(), 27) << "nine bubbles times three stages";
    EXPECT_EQ(slider->maxValue(), 27);
    EXPECT_EQ(slider->value(), 0);
    std::vector<int> reports;
    // Added after the controller's own listener and before the first touch, so it records every
    // report of the soap stage.
    Stage(0)->OnProgressChanged.Add([&reports](int n) { reports.push_back(n); });

    WashingStage* soap = Stage(0);
    const auto bubbles = soap->bubbles;
    // The share is 0.7 of nine: six touches are not enough, the seventh is.
    for (int i = 0; i < 6; ++i)
        soap->instrument->OnBubbleEnterTrigger(bubbles[static_cast<std::size_t>(i)]->gameObject());
    // The first bubble again: it already has the soap state, so neither the active count nor the
    // slider may move from 6.
    soap->instrument->OnBubbleEnterTrigger(bubbles[0]->gameObject());
    EXPECT_TRUE(soap->IsRunning()) << "touching a bubble again counts once";
    EXPECT_EQ(soap->activeBubbles.size(), 6u);
    EXPECT_EQ(slider->value(), 6);
    // Six of nine is about 0.67 and stays under 0.7; seven of nine is about 0.78 and completes the
    // stage.
    soap->instrument->OnBubbleEnterTrigger(bubbles[6]->gameObject());
    EXPECT_FALSE(soap->IsRunning()) << "seven of nine reach the share";
    // Six touches report 1 to 6 and the repeated one nothing. The seventh reports 7, the two
    // untouched bubbles bring 8 and 9, and the closing report gives 9 once more.
    const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    EXPECT_EQ(reports, expected) << "the rest take the state at once, then all are reported once more";
    for (const auto& b : bubbles) EXPECT_EQ(b->state, BubbleState::Soap);
    EXPECT_EQ(slider->value(), 9) << "the end of the first stage";
    // No time has been stepped since the seventh touch, so this shows that completion starts the
    // next stage within the same call.
    EXPECT_TRUE(Stage(1)->IsRunning()) << "the next stage starts at once";

    harness().StepSeconds(1);
    EXPECT_LT(controller->dirt->dirtEffect->color.a, 0.01f) << "the rinse fades the dirt picture out";
    Wash(1);
    // Nine from the finished soap stage plus nine from this one.
    EXPECT_EQ(slider->value(), 18);
    for (const auto& b : bubbles) EXPECT_EQ(b->state, BubbleState::Water);
    Wash(2);
    EXPECT_EQ(slider->value(), 27) << "the slider ends at TargetProgress";
    // Read right after the last touch: the quest and the banner are settled at once, while the
    // zoom out and the panel come later.
    EXPECT_EQ(controller->Quest().size(), 2u);
    EXPECT_EQ(BannerOverride(), 0) << "the banner follows the scene's rule again once the window is done";
}

TEST_F(CleanerTest, ABubblesLookFollowsItsStates) {
    ToWashing(DirtyWindow(0));
    BubbleWash* bubble = Stage(0)->bubbles.front().Get();
    Engine::GameObject* soap = bubble->soapRoot.Get();
    Engine::GameObject* water = bubble->waterRoot.Get();
    struct Step {
        BubbleState to;
        bool soapRight, waterRight;  // a moment later
        bool soapLater, waterLater;  // after the show times
    };
    // Going to Water shows both looks for a moment because the soap needs time to hide, and going
    // to Empty keeps the water on until its hiding ends. Each row starts from the state the row
    // before it left.
    const Step steps[] = {
        {BubbleState::Soap, true, false, true, false},
        {BubbleState::Water, true, true, false, true},
        {BubbleState::Empty, false, true, false, false},
    };
    for (const Step& s : steps) {
        // Sets the state directly, so no stage or instrument plays a part in what is seen.
        bubble->UpdateState(s.to);
        harness().StepFrames(1);
        EXPECT_EQ(soap->activeSelf(), s.soapRight) << "soap just after " << static_cast<int>(s.to);
        EXPECT_EQ(water->activeSelf(), s.waterRight) << "water just after " << static_cast<int>(s.to);
        harness().StepSeconds(0.5);
        EXPECT_EQ(soap->activeSelf(), s.soapLater) << "soap after " << static_cast<int>(s.to);
        EXPECT_EQ(water->activeSelf(), s.waterLater) << "water after " << static_cast<int>(s.to);
        EXPECT_EQ(bubble->state, s.to);
    }
    // Checked while the soap is hidden: its scale must be back at the full value, or the next show
    // would start from a shrunken size.
    EXPECT_NEAR(soap->transform()->localScale().x, bubble->soapVisibleScale.x, 1e-4)
        << "the soap goes at its full size";
}

TEST_F(CleanerTest, DraggingTheSpongeMovesItHidesTheFingerAndReleasingBouncesItBack) {
    ToWashing(DirtyWindow(0));
    WashInstrument* sponge = Stage(0)->instrument.Get();
    harness().StepSeconds(0.1);
    const Engine::Vector3 early = sponge->transform()->position();
    // Still moving in: a drag begun now would start from a moving point, but the instrument is
    // ready from its show on, so only a hidden one refuses.
    EXPECT_TRUE(sponge->IsReady());
    // Gives the sponge time to reach its waiting point and the idle finger time to appear.
    harness().StepSeconds(3);
    EXPECT_EQ(VisibleFingers(), 1) << "the idle finger shows the drag";
    for (auto* f : Kormo_Tutorials::FingerManager::Fingers()) {
        if (!f || !f->gameObject()->activeInHierarchy()) continue;
        EXPECT_NEAR(f->transform()->localScale().x, Stage(0)->fingerScale, 1e-4)
            << "the stage's finger scale";
    }
    // The resting place is read from the instrument's own point, and both the drag's start and the
    // return are measured against it.
    const Engine::Vector3 rest = sponge->visiblePoint->position();
    EXPECT_NEAR(sponge->transform()->position().x, rest.x, 0.01)
        << "waiting at its point, not at " << early.x;

    const Engine::Vector3 glass = controller->dirt->transform()->position();
    // Every bubble is needed, so the stage outlasts the one stroke.
    Stage(0)->bubblesActiveForComplete = 1;
    // The stroke goes from the resting sponge to the upper right of the glass and across to the
    // left. The last point is given twice, so the pointer stays there before the release.
    std::vector<Engine::Vector2> points = {Screen(rest), Screen(glass + Engine::Vector3{0.65f, 0.6f, 0}),
                                           Screen(glass + Engine::Vector3{-0.65f, 0.6f, 0}),
                                           Screen(glass + Engine::Vector3{-0.65f, 0.6f, 0})};
    ASSERT_TRUE(harness().Drag(points, 1.0f));
    // Asks for two bubbles only, since how many the stroke crosses depends on the path; these
    // touches come from the real trigger and not from a direct call.
    EXPECT_GE(Stage(0)->activeBubbles.size(), 2u) << "the sponge soaped the bubbles it crossed";
    EXPECT_EQ(VisibleFingers(), 0) << "the finger is gone as the child drags";
    harness().StepSeconds(0.7);
    EXPECT_NEAR(sponge->transform()->position().x, rest.x, 0.05) << "back at its waiting point";
    EXPECT_TRUE(sponge->trigger->gameObject()->activeSelf()) << "the trigger stays on after the release";
}

TEST_F(CleanerTest, AHiddenInstrumentIgnoresADrag) {
    ToWashing(DirtyWindow(0));
    WashInstrument* sponge = Stage(0)->instrument.Get();
    // Completing the soap stage puts the sponge away, which is the state under test.
    Wash(0);
    EXPECT_FALSE(sponge->IsReady());
    // No frame is stepped from here to the check, so only the two drag calls could change the
    // position. The pointer is two units to the left, which makes a sponge that follows it easy to
    // notice.
    const Engine::Vector3 before = sponge->transform()->position();
    Engine::PointerEventData data;
    data.position = Screen(before + Engine::Vector3{-2, 0, 0});
    sponge->OnBeginDrag(data);
    sponge->OnDrag(data);
    EXPECT_NEAR(sponge->transform()->position().x, before.x, 1e-4) << "a drag after its stage does nothing";
    EXPECT_FALSE(sponge->trigger->gameObject()->activeSelf());
}

TEST_F(CleanerTest, ADirtWithoutBubblesCompletesItsStagesInsteadOfWaitingForEver) {
    Window* target = DirtyWindow(0);
    Dirt* dirt = controller->DirtOf(target);
    // Empties only this window's copy, before the tap, so the stages receive a dirt with nothing
    // to touch.
    dirt->bubbles.clear();
    ASSERT_TRUE(Tap(target));
    // Covers the crane's move and the half second before the first stage; with no bubbles the
    // stages then follow each other without any input.
    harness().StepSeconds(3.5);
    EXPECT_EQ(controller->Quest().size(), 2u) << "the window is done";
    EXPECT_TRUE(harness().LogContains("has no bubbles"));
}

TEST_F(CleanerTest, DataShortOfWhatTheWindowsNeedIsLoggedAndPlaysWhatItAllows) {
    struct Case {
        const char* what;
        int windows;  // the first n of the building, window 2 listed twice
        bool progress, stages, prefab;
        int loops;
        const char* logged;
    };
    // Every case asks for 5 windows. The first lists windows 1, 2, 2, which count as two. The
    // cases without a panel show that its absence is no shortage, so only the stages or the
    // template are logged.
    const Case cases[] = {
        {"two different windows", 3, true, true, true, 2, "2 windows for 5 windows; playing 2"},
        {"three progress items", 6, true, true, true, 3, "3 progress items for 5 windows; playing 3"},
        {"no stage", 6, false, false, true, 0, "0 washing stages for 5 windows; playing 0"},
        {"no dirt template", 6, false, true, false, 0, "0 dirt templates for 5 windows; playing 0"},
    };
    for (const Case& c : cases) {
        harness().ClearLog();
        Engine::GameObject* go = Engine::GameObject::Create("Short Controller");
        // Switched off before the component is added, so that Awake waits until the fields below
        // are filled and then checks them when the object is switched on.
        go->SetActive(false);
        auto* shortOne = go->AddComponent<CleanerSceneController>();
        shortOne->gameLoops = 5;
        for (int n = 1; n <= c.windows; ++n)
            shortOne->windows.emplace_back(WindowNamed(n == 3 && c.windows == 3 ? 2 : n));
        if (c.progress) shortOne->gameProgress = controller->gameProgress;
        if (c.stages) shortOne->stages = controller->stages;
        if (c.prefab) shortOne->dirtPrefab = controller->dirtPrefab;
        go->SetActive(true);
        EXPECT_EQ(shortOne->gameLoops, c.loops) << c.what;
        // The quest must have the same length as the lowered loop count, otherwise the game would
        // wait for a window that is not there.
        EXPECT_EQ(shortOne->Quest().size(), static_cast<std::size_t>(c.loops)) << c.what;
        EXPECT_TRUE(harness().LogContains(c.logged)) << c.what << ": " << harness().LogText();
        // Only the last case runs the game, because doing so leaves the scene that the other cases
        // borrow their windows and stages from.
        if (&c == &cases[std::size(cases) - 1]) {
            // Nothing to wash: the start goes straight back to the school room.
            shortOne->Run();
            harness().StepSeconds(2);
            boot->FinishTransition();
            EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom") << c.what;
            return;
        }
        Engine::Object::Destroy(go);
        // The step lets the destruction take effect before the next case creates its own
        // controller.
        harness().StepFrames(1);
    }
}

TEST_F(CleanerTest, LeavingMidWashLeavesNoSoundFingerOrHiddenBanner) {
    ToWashing(DirtyWindow(0));
    Wash(0);
    // The cast is unchecked and relies on the shipped scene giving its second stage a pistol.
    auto* pistol = static_cast<Pistol*>(Stage(1)->instrument.Get());
    harness().StepSeconds(1);
    ASSERT_TRUE(pistol->IsReady());
    Engine::PointerEventData data;
    data.position = Screen(pistol->transform()->position());
    // The drag is begun and never ended, so the scene is left while the pistol is still spraying.
    pistol->OnBeginDrag(data);
    auto* water = static_cast<Game::Sound*>(pistol->waterSound.Get());
    ASSERT_TRUE(water->sound && water->sound->IsPlaying()) << "the pistol sprays";
    // Keeps its own reference to the playing sound, because the pistol and its sound component go
    // with the scene and cannot be asked afterwards.
    const Kormo::AudioController::Ref spray = water->sound;
    SceneLoaderBase::SwitchToScene("SchoolRoom", 0.02f);
    boot->FinishTransition();
    harness().StepSeconds(3);
    EXPECT_FALSE(spray->IsPlaying()) << "the spray's sound stops with the scene";
    EXPECT_EQ(VisibleFingers(), 0);
    // The window was never finished, so this can only come from the controller's OnDestroy finding
    // the banner still hidden.
    EXPECT_EQ(BannerOverride(), 0) << "the banner is given back to the scene's rule";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, ""));
}

TEST_F(CleanerTest, ThreeWashedWindowsTickThePanelAndFadeBackToTheSchoolRoom) {
    auto* progress = controller->gameProgress.Get();
    for (int window = 0; window < 3; ++window) {
        // Index 0 each time, since the washed window has left the quest and the next one has moved
        // up.
        ToWashing(DirtyWindow(0));
        for (int s = 0; s < 3; ++s) Wash(s);
        // The controller waits one second before it zooms out and shows the panel, so at 0.9 the
        // mark must still be off.
        harness().StepSeconds(0.9);
        EXPECT_FALSE(progress->items[static_cast<std::size_t>(window)].mark->activeSelf())
            << "the panel ticks after the zoom out";
        // After the third window no other one opens and the game heads for the school room, so
        // these checks apply to the first two only.
        if (window < 2) {
            // Together with the 0.9 this passes the one-second wait and the panel's show time,
            // after which the tick and the opening of the windows happen in one call.
            harness().StepSeconds(2.5);
            EXPECT_TRUE(progress->items[static_cast<std::size_t>(window)].mark->activeSelf()) << window;
            EXPECT_TRUE(DirtyWindow(0)->clickable->enabled()) << "the next window can be chosen";
        }
    }
    // Time for the last tick, which ends the game and starts the switch; the harness then
    // completes the transition.
    harness().StepSeconds(3);
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
}

}  // namespace
