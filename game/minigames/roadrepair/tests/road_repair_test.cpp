// The road-repair game on the framework's test boot: the shipped scene played through by taps
// and drags (pits in the child's order, one tap per drilling stage, one shovelful per asphalt
// stage, the roller in the drawn order and in alternating directions, the painter to the
// clamp), the skips of both cutscenes, leaving mid-drill, and small fixtures for the draw of
// the pits, the shovel's triggers, the demonstration of the shovel game and the drags of the
// roller and the painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/core/log.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/service_fade.h"
#include "framework/testing/tone_storage.h"
#include "game/minigames/roadrepair/fill_pit.h"
#include "game/minigames/roadrepair/road_repair_controller.h"
#include "game/minigames/roadrepair/road_repair_types.h"
#include "game/minigames/roadrepair/roll_pits.h"
#include "game/scenes/scenes.h"
#include "game/shell/cutscene_handler.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;
using namespace Game::RoadRepair;

// The tests run the game in simulated time, send it taps and drags in screen coordinates, and read
// component state to see what came of them. The fixture's helpers carry the shared steps: one
// brings the scene to the pit choice, one advances frames until a condition holds, and two play
// the drilling and shovelling of a pit. Input counts only while the game listens for it, so the
// tests wait for a listener, target or callback before they act. Some tests play the scene in its
// own order; others call Show, Run or GenerateQuest directly to reach one part.
constexpr double kStep = 1.0 / 30.0;
// The clip names handed to the boot as its tones. The test that leaves mid-drill looks for
// Road_Drill among the playing clips, so the two spellings must agree.
constexpr const char* kSounds[] = {"Road_Drill",         "Road_Engine",      "Road_Cars", "Road_Beep",
                                   "Road_Shovel_Pickup", "Road_Shovel_Drop", "Whoosh",    "Pop",
                                   "Joy_Jingle"};

void RegisterTypes() {
    Game::Testing::RegisterSharedGameTypes();
    RegisterRoadRepairTypes();
}

class RoadRepairTest : public Game::Testing::MiniGameTest {
protected:
    // The fixed seed makes random choices repeat from run to run. The boot gets the same kStep
    // that StepUntil counts with, so its seconds match the frames it steps.
    RoadRepairTest()
        : MiniGameTest({.registerTypes = RegisterTypes,
                        .seed = 11,
                        .tones = {std::begin(kSounds), std::end(kSounds)},
                        .step = kStep,
                        .moreScenes = {{"RoadRepair", "Scenes/RoadRepair.json"}}}) {}

    // Returns false on a timeout instead of failing, so the caller has to assert the result. The
    // seconds are simulated: the default 20 at 1/30 each allow about 600 frames. The condition is
    // called once before each frame, which also lets a caller use it to record what it sees.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        for (double t = 0; t < seconds; t += kStep) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        // One more check, because the last frame stepped in the loop has not been looked at yet.
        return done();
    }
    template <class T>
    T* Get(const char* object) {
        // A missing object and a missing component both give null, so a null result does not tell
        // which of the two is absent.
        GameObject* o = harness().Find(object);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Uses the main camera where it stands now, so a point must be converted after the camera has
    // reached its place. The depth is dropped because input needs only x and y.
    Vector2 Screen(Vector3 world) {
        const Vector3 s = Engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    bool DragWorld(Vector3 from, Vector3 to, float seconds = 0.5f) {
        return harness().Drag({Screen(from), Screen(to)}, seconds);
    }
    // All points are converted before the drag begins; a camera that moved during the drag would
    // not shift the path.
    bool DragWorld(std::vector<Vector3> points, float seconds) {
        std::vector<Vector2> screen;
        for (const Vector3& p : points) screen.push_back(Screen(p));
        return harness().Drag(screen, seconds);
    }
    // Not a plain query: it has the boot finish the scene transition before it reads the name.
    // Used as a StepUntil condition, it does so on every check.
    bool InSchoolRoom() {
        boot.FinishTransition();
        return Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom";
    }

    // The scene loaded, the intro skipped: the pit choice waits.
    RoadRepairController* LoadAndSkipIntro() {
        harness().LoadScene("RoadRepair");
        harness().StepFrames(2);
        auto* controller = Get<RoadRepairController>("Road Repair");
        if (!controller) return nullptr;
        // The null returns here and above let the caller's ASSERT_NE end the test with a message.
        Game::CutsceneHandler* handler = controller->startCutscene->cutsceneHandler.Get();
        if (!handler) return nullptr;
        handler->Skip();
        // One frame after the skip is enough for the choice to open, which the test of the intro
        // skip checks on its own.
        harness().StepFrames(1);
        return controller;
    }
    // The callback is set only while a choice is open, so it serves as the sign that a tap on a
    // pit will be taken.
    bool ChoiceWaits() { return Get<SelectPit>("Road Repair")->onSelected != nullptr; }
    // The same idea for drilling: a target is set while a tap is awaited and is absent while the
    // drill works.
    bool TapWaits() { return bool(Get<TapOnPit>("Road Repair")->target); }
    std::string PitSprite(const Pit& pit) { return pit.pitRenderer->sprite().path(); }

    // Drills the chosen pit to its end by tapping it once per stage.
    void Drill(Pit& pit) {
        const auto* clear = Get<ClearPit>("Road Repair");
        // The number of taps comes from the scene's stage list, so adding a drilling stage there
        // needs no change here.
        for (std::size_t stage = 0; stage < clear->pitStages.size(); ++stage) {
            ASSERT_TRUE(StepUntil([this] { return TapWaits(); })) << "drilling waits for tap " << stage;
            ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
            // Gives the tap time to be handled. Without it the next TapWaits could still see the
            // target of this tap and take it for the next stage's.
            harness().StepFrames(2);
        }
    }
    // Carries one shovelful per asphalt stage from the heap to the pit.
    void Shovel() {
        auto* game = Get<FillMinigame>("Shovel Game");
        // An active shovel alone is not enough: the stage count must be zero and the fade nearly
        // clear, so that no drag starts while the screen is still covered.
        ASSERT_TRUE(StepUntil([game] {
            return game->shovel && game->shovel->gameObject()->activeInHierarchy() && game->shovel->dragger &&
                   game->stages == 0 && Kormo::ServiceFade::CurrentAlpha() < 0.01f;
        })) << "the shovel game shows";
        harness().StepSeconds(0.3);
        const Vector3 home = game->shovel->defaultPosition->position();
        for (std::size_t i = 0; i < game->asphaltStages.size(); ++i) {
            // The path leads from the resting place over the heap near x = -3.8 and on to the pit
            // near x = 4.2. The order matters, since only a shovel that has been filled can drop
            // anything.
            ASSERT_TRUE(DragWorld(
                {home, {-3.8f, -0.3f, 0}, {-3.8f, -0.4f, 0}, {4.2f, -0.9f, 0}, {4.2f, -1.0f, 0}}, 1.2f));
            // The drop has to be finished before the count is read and before the next drag starts
            // from home.
            harness().StepSeconds(0.5);
            EXPECT_EQ(game->completedStages, static_cast<int>(i + 1)) << "shovelful " << i << "\n"
                                                                      << harness().LogText();
        }
    }
};

TEST_F(RoadRepairTest, TheWholeGamePlaysInTheChildsOrderRollsInTheDrawnOrderAndGoesBackToTheSchoolRoom) {
    RoadRepairController* controller = LoadAndSkipIntro();
    ASSERT_NE(controller, nullptr) << harness().LogText();
    // A copy, so the drawn order stays at hand for both loops whatever happens to the controller's
    // own list.
    const std::vector<Engine::Handle<Pit>> drawn = controller->pits;
    ASSERT_EQ(drawn.size(), 3u);
    auto* progress = Get<Game::ProgressIndicator>("Progress");

    // The child repairs the pits from the last drawn to the first.
    for (int i = 2; i >= 0; --i) {
        Pit& pit = *drawn[static_cast<std::size_t>(i)];
        ASSERT_TRUE(StepUntil([this] { return ChoiceWaits(); })) << "the choice of pit " << i;
        ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
        Drill(pit);
        // A failed ASSERT inside Shovel leaves only Shovel; this wrapper makes it end the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(Shovel());
        // Items are ticked in the order of repair, not of the draw: drawn pit 2 is finished first
        // and ticks item 0, and drawn pit 0 ticks item 2.
        const int done = 2 - i;
        EXPECT_TRUE(
            StepUntil([&] { return progress->items[static_cast<std::size_t>(done)].mark->activeSelf(); }, 8))
            << "pit " << done << " ticks its item";
        EXPECT_EQ(PitSprite(pit), Get<FillPit>("Road Repair")->filledPitSprite);
    }

    // The roller takes the pits in the drawn order, left to right, right to left, left to right.
    auto* roll = Get<RollPits>("Road Repair");
    auto* roller = Get<Roller>("Roller");
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // Both halves are needed: the right pit must be current, and the dragger must have a
        // listener, or the drag would go unheard.
        ASSERT_TRUE(StepUntil([&] {
            return roll->current == drawn[i] && roll->dragger->On_Drag.Count() > 0;
        })) << "the roller waits at pit "
            << i << "\n"
            << harness().LogText();
        // Pits 0 and 2 are rolled from left to right, pit 1 from right to left.
        const bool ltr = i % 2 == 0;
        EXPECT_EQ(roll->fromLeftToRight, ltr) << "pit " << i;
        const Vector3 at = roller->Position();
        const float far = ltr ? 8.f : -8.f;
        // Grabs the roller 0.3 above its position and keeps that height, so the stroke is purely
        // horizontal. The far end, 8 or -8, lies on the side the roller is heading for.
        ASSERT_TRUE(DragWorld({at.x, at.y + 0.3f, 0}, {far, at.y + 0.3f, 0}, 0.8f));
        EXPECT_TRUE(StepUntil([&] { return !drawn[i]->gameObject()->activeSelf(); }, 3))
            << "pit " << i << " rolled";
    }

    auto* draw = Get<DrawLines>("Road Repair");
    ASSERT_TRUE(StepUntil([&] { return draw->dragger->On_Drag.Count() > 0; })) << "the painter waits";
    const Vector3 at = draw->painter->Position();
    // The stroke runs far to the right because the painter has to reach its right end; one that
    // stops half a unit short does not finish the line.
    ASSERT_TRUE(DragWorld({at.x, at.y + 0.4f, 0}, {9, at.y + 0.4f, 0}, 1.0f));
    EXPECT_TRUE(StepUntil([this] { return InSchoolRoom(); }, 20)) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(RoadRepairTest, DrillingListensOnlyToItsPitAndNotDuringTheWork) {
    RoadRepairController* controller = LoadAndSkipIntro();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(StepUntil([this] { return ChoiceWaits(); }));
    Pit& pit = *controller->pits[0];
    Pit& other = *controller->pits[1];
    ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
    ASSERT_TRUE(StepUntil([this] { return TapWaits(); }));
    // The picture before any drilling, kept for comparison after the tap on the wrong pit.
    const std::string intact = PitSprite(pit);

    ASSERT_TRUE(harness().Tap(other.gameObject()->name()));
    // Long enough for a stage to finish, had the tap on the other pit wrongly started one.
    harness().StepSeconds(1.5);
    EXPECT_EQ(PitSprite(pit), intact) << "a tap on another pit drills nothing";
    EXPECT_TRUE(TapWaits());

    const auto& stages = Get<ClearPit>("Road Repair")->pitStages;
    // Three taps at 0, 0.3 and 0.6 seconds, with the check at 1.3. The first stage must still be
    // running at the third tap and be over by the check; if later taps counted, the sprite and the
    // stage count would be further on.
    ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
    harness().StepSeconds(0.3);
    ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
    harness().StepSeconds(0.3);
    ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
    harness().StepSeconds(0.7);
    EXPECT_EQ(PitSprite(pit), stages[0]) << "taps during the work do not count";
    EXPECT_EQ(Get<ClearPit>("Road Repair")->stages, 1u);
}

TEST_F(RoadRepairTest, SkippingTheIntroPutsCarsAndCameraAtTheirEndsAndTheOutroSkipChangesTheSceneAtOnce) {
    harness().LoadScene("RoadRepair");
    // Stops part of the way into the intro, so the skip has to move things to their ends rather
    // than find them there.
    harness().StepSeconds(0.5);
    auto* start = Get<RoadRepairStartCutscene>("Road Repair");
    ASSERT_NE(start, nullptr);
    // The same handler serves both cutscenes, so this handle is used again for the outro below.
    const Engine::Handle<Game::CutsceneHandler> handler = start->cutsceneHandler;
    ASSERT_TRUE(handler && handler->gameObject()->activeSelf()) << "the skip overlay shows during the intro";
    EXPECT_FALSE(ChoiceWaits()) << "no pit is chosen during the intro";
    handler->Skip();
    harness().StepFrames(1);
    // Cars are compared along x and the camera along y.
    for (const MoveTween& car : start->carsMove)
        EXPECT_NEAR(car.target->position().x, car.moveTo->position().x, 1e-3f)
            << car.target->gameObject()->name();
    EXPECT_NEAR(start->cameraMove.target->position().y, start->cameraMove.moveTo->position().y, 1e-3f);
    EXPECT_TRUE(ChoiceWaits()) << "fixing starts at once";
    EXPECT_FALSE(handler->gameObject()->activeSelf());

    // Starts the outro directly, without repairing a pit first.
    Get<RoadRepairController>("Road Repair")->PlayEndCutscene();
    harness().StepFrames(2);
    EXPECT_TRUE(handler->gameObject()->activeSelf()) << "the skip overlay shows during the outro";
    handler->Skip();
    // Checked without stepping a frame, so the skip itself must have asked for the new scene.
    EXPECT_TRUE(InSchoolRoom());
}

TEST_F(RoadRepairTest, LeavingMidDrillLeavesNoSoundFingerOrRoutine) {
    RoadRepairController* controller = LoadAndSkipIntro();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(StepUntil([this] { return ChoiceWaits(); }));
    Pit& pit = *controller->pits[0];
    ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
    ASSERT_TRUE(StepUntil([this] { return TapWaits(); }));
    ASSERT_TRUE(harness().Tap(pit.gameObject()->name()));
    harness().StepSeconds(0.3);
    const auto drilling = [] {
        // Searches the sounds playing in the effects group by clip name; a playing source may have
        // no clip, hence the null check.
        for (const auto& s : Kormo::AudioController::GetGroup(Kormo::StreamGroup::FX).GetAllPlaying())
            if (s->GetClip() && s->GetClip()->name() == "Road_Drill") return true;
        return false;
    };
    // Without this the later check for silence would also pass if the drill had never sounded.
    ASSERT_TRUE(drilling()) << "the drill sounds while it works";
    // Leaves by a direct scene switch in the middle of a stage. The pit belongs to the old scene
    // and must not be touched after this.
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, 0);
    ASSERT_TRUE(InSchoolRoom());
    // Gives a routine or timer left over from the old scene time to show itself by a sound, a
    // finger or a logged error.
    harness().StepSeconds(3);
    EXPECT_FALSE(drilling());
    for (Kormo_Tutorials::Finger* f : Kormo_Tutorials::FingerManager::Fingers())
        EXPECT_FALSE(f->gameObject()->activeSelf()) << "a finger stays after the scene";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(RoadRepairTest, AnEmptyShovelDropsNothingAndPassingTheHeapTwicePicksUpOnce) {
    ASSERT_NE(LoadAndSkipIntro(), nullptr);
    auto* game = Get<FillMinigame>("Shovel Game");
    // Opens the shovel game directly, with no pit chosen or drilled; the scene is needed only for
    // its objects.
    game->Show();
    game->Run();
    harness().StepFrames(2);
    const Vector3 home = game->shovel->defaultPosition->position();
    // This path reaches the pit without going near the heap at x = -3.8, so the shovel arrives
    // empty.
    ASSERT_TRUE(DragWorld({home, {2, 0.5f, 0}, {4.2f, -0.9f, 0}, {4.2f, -1.0f, 0}}, 0.8f));
    harness().StepSeconds(0.5);
    EXPECT_EQ(game->completedStages, 0) << "an empty shovel drops nothing";

    // Over the heap, away to (-1, 1.5), back over the heap and then to the pit: the second pass
    // meets a full shovel and must add nothing.
    ASSERT_TRUE(DragWorld(
        {home, {-3.8f, -0.3f, 0}, {-1, 1.5f, 0}, {-3.8f, -0.3f, 0}, {4.2f, -0.9f, 0}, {4.2f, -1.0f, 0}},
        1.6f));
    harness().StepSeconds(0.5);
    EXPECT_EQ(game->completedStages, 1) << "one shovelful for two passes over the heap";
    EXPECT_FALSE(game->shovel->isFull);
    // Index 0 is the picture after the first shovelful, so the sprite runs one behind the count.
    EXPECT_EQ(game->asphaltRenderer->sprite().path(), game->asphaltStages[0]);
}

// After two of four shovelfuls the idle demonstration carries the two missing ones, fills the
// pit to the end, then shows the pit as the child left it; the child still has two to do.
TEST_F(RoadRepairTest, TheDemonstrationCarriesTheMissingShovelfulsAndGivesThePitBack) {
    ASSERT_NE(LoadAndSkipIntro(), nullptr);
    auto* game = Get<FillMinigame>("Shovel Game");
    auto* demo = Get<FillMinigameTutorial>("Shovel Game");
    // The numbers below rest on four stages: two by the child leave two for the demonstration.
    ASSERT_EQ(game->asphaltStages.size(), 4u);
    game->Show();
    game->Run();
    harness().StepFrames(2);
    const Vector3 home = game->shovel->defaultPosition->position();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(DragWorld(
            {home, {-3.8f, -0.3f, 0}, {-3.8f, -0.4f, 0}, {4.2f, -0.9f, 0}, {4.2f, -1.0f, 0}}, 1.2f));
        harness().StepSeconds(0.5);
    }
    ASSERT_EQ(game->completedStages, 2);

    ASSERT_TRUE(StepUntil([demo] { return demo->fakeShovel->gameObject()->activeSelf(); }, 8))
        << "the idle timer starts the demonstration";
    // 4 stages less the 2 completed.
    EXPECT_EQ(demo->loops, 2);
    EXPECT_FALSE(game->shovel->gameObject()->activeSelf()) << "the child's shovel rests meanwhile";
    std::vector<std::string> shown;
    // The condition doubles as a recorder: on each frame it notes the sprite if it differs from
    // the last one noted, and it ends the wait when the fake shovel is hidden.
    ASSERT_TRUE(StepUntil(
        [&] {
            const std::string now = game->asphaltRenderer->sprite().path();
            if (shown.empty() || shown.back() != now) shown.push_back(now);
            return !demo->fakeShovel->gameObject()->activeSelf();
        },
        15))
        << "the demonstration ends; shown: " << testing::PrintToString(shown) << ", fake drops "
        << demo->stages << "\n"
        << harness().LogText();
    // After two shovelfuls the pit shows index 1; the demonstration adds indexes 2 and 3, and the
    // last entry is the return to the child's state.
    const std::vector<std::string> expected = {game->asphaltStages[1], game->asphaltStages[2],
                                               game->asphaltStages[3], game->asphaltStages[1]};
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(game->shovel->gameObject()->activeSelf());
    // The demonstration changes the picture but must leave the child's own count alone.
    EXPECT_EQ(game->completedStages, 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(DragWorld(
            {home, {-3.8f, -0.3f, 0}, {-3.8f, -0.4f, 0}, {4.2f, -0.9f, 0}, {4.2f, -1.0f, 0}}, 1.2f));
        harness().StepSeconds(0.5);
    }
    EXPECT_EQ(game->completedStages, 4);
    EXPECT_FALSE(game->shovel->gameObject()->activeSelf()) << "the game is done";
}

TEST_F(RoadRepairTest, ARollerDraggedBackwardsStaysAtItsOriginAndAShortPaintStrokeLeavesThePainterWaiting) {
    RoadRepairController* controller = LoadAndSkipIntro();
    ASSERT_NE(controller, nullptr);
    auto* roll = Get<RollPits>("Road Repair");
    bool rolled = false;
    // Runs the roller on a single pit with the test's own callback. The callback writes to a local
    // by reference, so it must not be called after the test returns.
    roll->Run({controller->pits[0]}, [&] { rolled = true; });
    ASSERT_TRUE(StepUntil([&] { return roll->dragger->On_Drag.Count() > 0; }));
    const Vector3 at = roll->roller->Position();
    ASSERT_TRUE(DragWorld({at.x, at.y + 0.3f, 0}, {at.x - 4, at.y + 0.3f, 0}, 0.5f));
    harness().StepFrames(3);
    // The drag asked for 4 units to the left, but the roller is held at the left origin, where its
    // run starts.
    EXPECT_FLOAT_EQ(roll->roller->Position().x, roll->leftOrigin->position().x);
    EXPECT_TRUE(controller->pits[0]->gameObject()->activeSelf()) << "nothing is rolled backwards";
    // The first starting point serves again because the roller has not moved from its origin.
    ASSERT_TRUE(DragWorld({at.x, at.y + 0.3f, 0}, {8, at.y + 0.3f, 0}, 0.8f));
    EXPECT_TRUE(StepUntil([&] { return rolled; }, 8));

    auto* draw = Get<DrawLines>("Road Repair");
    bool painted = false;
    draw->Run([&] { painted = true; });
    ASSERT_TRUE(StepUntil([&] { return draw->dragger->On_Drag.Count() > 0; }));
    const Vector3 p = draw->painter->Position();
    // The pointer starts at the painter's own x, so ending 0.5 before the right origin keeps the
    // painter about that far short as well.
    ASSERT_TRUE(
        DragWorld({p.x, p.y + 0.4f, 0}, {draw->rightOrigin->position().x - 0.5f, p.y + 0.4f, 0}, 0.6f));
    harness().StepSeconds(2);
    EXPECT_FALSE(painted) << "a stroke short of the right end leaves the painter waiting";
    // The drag listener must still be there, or the child could not finish the line.
    EXPECT_GT(draw->dragger->On_Drag.Count(), 0u);
    // Read again, since the short stroke may have moved the painter and the next drag has to start
    // on it.
    const Vector3 q = draw->painter->Position();
    ASSERT_TRUE(DragWorld({q.x, q.y + 0.4f, 0}, {9.5f, q.y + 0.4f, 0}, 0.6f));
    EXPECT_TRUE(StepUntil([&] { return painted; }, 8));
    EXPECT_FALSE(draw->painter->gameObject()->activeSelf());
}

// The draw of the pits, in code: as many as asked and the rest hidden; a count outside 1 to
// the pits on the street is logged and held to that range.
TEST_F(RoadRepairTest, TheDrawTakesTheAskedPitsAndHoldsAWrongCountToThePitsThereAre) {
    struct Case {
        int pits, target, drawn;
        bool logged;
    };
    // In the order pits, target, drawn: 6 asked of 3 gives 3, and 0 asked gives 1. With no pits at
    // all nothing can be drawn, so the result is 0 and the error is logged too.
    for (const Case& k : {Case{5, 3, 3, false}, Case{4, 4, 4, false}, Case{3, 6, 3, true},
                          Case{3, 0, 1, true}, Case{0, 2, 0, true}}) {
        // Each case looks for the error in the log, so one logged by an earlier case must not
        // remain.
        harness().ClearLog();
        auto* root = GameObject::Create("Street");
        root->SetActive(false);
        auto* controller = root->AddComponent<RoadRepairController>();
        controller->targetPitsCount = k.target;
        std::vector<Pit*> all;
        for (int i = 0; i < k.pits; ++i) {
            auto* p = GameObject::Create("Pit " + std::to_string(i), root->transform())->AddComponent<Pit>();
            all.push_back(p);
            controller->avaiblePits.push_back(p);
        }
        controller->GenerateQuest();
        EXPECT_EQ(static_cast<int>(controller->pits.size()), k.drawn) << k.pits << " pits, " << k.target;
        int hidden = 0;
        for (Pit* p : all) {
            const bool drawn =
                std::ranges::any_of(controller->pits, [p](const auto& h) { return h.Get() == p; });
            // Reads as "drawn equals active": for a drawn pit the second value must be false, for
            // a hidden one true. The pit's own flag is used because the street above it is
            // inactive.
            EXPECT_NE(drawn, !p->gameObject()->activeSelf()) << p->gameObject()->name();
            hidden += drawn ? 0 : 1;
        }
        EXPECT_EQ(hidden, k.pits - k.drawn);
        EXPECT_EQ(harness().LogContains(Engine::LogLevel::Error, "pits to repair"), k.logged)
            << harness().LogText();
        // Removes the street with its controller and pits before the next case builds another.
        GameObject::DestroyImmediate(root);
    }
}

}  // namespace
