// The taxi game on the framework's test boot with its shipped scene: the lanes and their
// drawing order, the taxi's taps, swipes and lane permission, the bot cars' blocking, beeping
// and leaving the road, the coin lanes, the dashboard's toggle and one-shot presses, the
// hints, the task loop's draw, the bonus time and its cap, the traffic and smoke tasks, the
// score's punch, and the scene's flow (the intro chain, the lesson's skip, the stop of the
// tasks in the last seconds and the switch at the end of the drive).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "audio/facade/audio_toggle.h"
#include "engine/core/random.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/controls.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/taxi/road.h"
#include "game/minigames/taxi/scene.h"
#include "game/minigames/taxi/tasks.h"
#include "game/minigames/taxi/taxi_types.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using namespace Game::Taxi;
using Kormo::SceneManagement::SceneLoaderBase;

// Checks the taxi game by running its real scene frame by frame and reading the public state of
// its components. Most tests go through ToAQuietDrive, which skips the lesson, halts the task loop
// and pushes the end of the drive far away, so that a test can place its own cars and start its
// own tasks. Input comes as simulated pointer events or as direct button clicks, and time passes
// only through the harness steps. The waits are therefore chosen just over or just under the
// durations they check. Two tests at the top need no scene and call plain functions.
std::string LaneName(Position p) {
    // A value that is neither UP nor MIDDLE reads as DOWN. The names are there to make a failed
    // comparison readable.
    return p == Position::UP ? "UP" : p == Position::MIDDLE ? "MIDDLE" : "DOWN";
}

// GoogleTest builds a new fixture for each test, so no lane, score or button state carries over.
// The pointers below are filled in SetUp and point into the loaded scene, which owns the objects.
class TaxiTest : public Game::Testing::SceneGameTest {
protected:
    // The second scene is listed because the end of the drive switches to it, and one test reads
    // its name after the switch.
    TaxiTest()
        : SceneGameTest({.scenes = {{"TaxiDriver", "Scenes/TaxiDriver.json"}, {"TaxiDriverEndCutScene", ""}},
                         .registerTypes = RegisterTaxiTypes}) {}

    void SetUp() override {
        SceneGameTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lookups below would go on against a scene that did not load.
        if (HasFatalFailure()) return;
        controller = Find("Scene Controller")->GetComponent<TaxiDriverSceneController>();
        taxi = Find("Taxi")->GetComponent<MainCarController>();
        road = Find("Road Traffic")->GetComponent<CarTrafficBehaviour>();
        // Taken from the controller's own handle rather than looked up by name, so the tests watch
        // the very manager that the controller stops before the end of the drive.
        manager = controller->taskManager.Get();
        lesson = Find("Scene Controller")->GetComponent<ControllsTutorialStage>();
        handler = Find("Skip Canvas/Skip Overlay")->GetComponent<Game::CutsceneHandler>();
        score = Find("Score")->GetComponent<ScorePanel>();
        dashboard = Find("Dashboard Controls")->GetComponent<PlayerInputController>();
    }
    // Steps until the lesson waits for its first press.
    void ToTheLesson() {
        // Current() stays negative until the lesson begins. The bound of 900 frames, 15 s at 60
        // frames a second, turns a lesson that does not begin into a failed assertion instead of
        // an endless loop.
        for (int i = 0; i < 900 && lesson->Current() < 0; ++i) harness().StepFrames(1);
        ASSERT_EQ(lesson->Current(), 0) << "the lesson starts after the drive in and the slides";
    }
    // Skips the lesson into the timed drive, then holds the tasks and the clock so a test
    // places its own cars and tasks.
    void ToAQuietDrive() {
        ToTheLesson();
        handler->Skip();
        harness().StepSeconds(1.2);
        ASSERT_TRUE(controller->isRunned) << "the timed drive runs after the lesson";
        ASSERT_TRUE(taxi->enabled()) << "the taxi answers input in the drive";
        // The loop is stopped before the running task is ended, so that ending it leaves no new
        // task to follow. Exit is used because Complete and Faile are the done and missed endings,
        // which could bring coins or bonus time into the test.
        manager->StopTasks();
        for (const auto& t : manager->avaibleTasks)
            if (t && t->Runned) t->Exit();
        // With the end a million seconds away, neither the switch of scene nor the stop of the
        // tasks ten seconds before it can fall into a test. The cap lies higher still, so a bonus
        // has room; tests about the bonus set both values again.
        controller->gameTime = 1e6f;
        controller->maxGameTime = 2e6f;
        // A coin line already on the road could still be collected and change the score that many
        // tests compare before and after.
        for (auto* line : Engine::GameObject::FindObjectsOfType<CoinMove>())
            Engine::Object::Destroy(line->gameObject());
        harness().StepFrames(1);
    }
    template <class T>
    T* Task() {
        // Returns the first task the cast accepts, and the cast accepts derived classes too.
        // Asking for TaxiActionTask can therefore give a RainTask if that stands earlier in the
        // list. A test that needs the exact class compares typeid instead.
        for (const auto& t : manager->avaibleTasks)
            if (auto* found = dynamic_cast<T*>(t.Get())) return found;
        ADD_FAILURE() << "no task of that kind";
        return nullptr;
    }
    CarController* Car(const std::string& colour) {
        return Find("Traffic/Car " + colour)->GetComponent<CarController>();
    }
    // A car placed on a lane at a world x, shown, moving the given way at speed 0 unless asked.
    CarController* PlaceCar(Position lane, MoveDirection way, float x, float speed = 0) {
        // Asking the road for a car also gives it the lane: a car already there is sent off, as
        // the test of one car per lane shows.
        CarController* car = road->GetRandomCar(lane, way);
        EXPECT_NE(car, nullptr);
        // Both speeds get the same value, so the car moves as asked whichever of the two applies
        // at the moment. At 0 it stays at the x it was given.
        car->outSpeed = car->inSpeed = speed;
        // The height comes from the lane table, so the car stands where the game itself would put
        // it on that lane.
        const float y = road->PositionData().at(lane).position.y;
        car->transform()->SetPosition({x, y, 0});
        car->Show();
        return car;
    }
    Engine::Vector2 Screen(Engine::Vector3 world) {
        const Engine::Vector3 s = Engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void Press(Engine::Vector3 from, Engine::Vector3 to) {
        // The press gets a frame of its own, and the move and release share the next one, so the
        // game sees a press first and its end later. Equal points make a tap; distant ones make a
        // swipe.
        Engine::Input::SimulatePointerDown(Screen(from));
        harness().StepFrames(1);
        Engine::Input::SimulatePointerMove(Screen(to));
        Engine::Input::SimulatePointerUp(Screen(to));
        harness().StepFrames(1);
    }
    Engine::Button* ButtonNamed(const std::string& name) {
        return Find("Game Canvas/Dashboard/" + name)->GetComponent<Engine::Button>();
    }
    // The tests tell a pressed button from a released one by this width, compared with the
    // dashboard's two widths to within half a unit.
    float Width(Engine::Button* b) {
        return dynamic_cast<Engine::RectTransform*>(b->transform())->sizeDelta.x;
    }
    // Beeps of a car: the restarts of its lights state, counted frame by frame.
    int StepCountingBeeps(CarController* car, double seconds) {
        int beeps = 0;
        // Adding 0.5 rounds to the nearest frame. 1.45 s gives 87 frames, even if the product
        // comes out a hair below 87, where plain truncation would lose one.
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            // The value 2 stands in while the state is not playing. It decides nothing then, since
            // entering the state already counts as a beep.
            const float before =
                car->animator->IsInState("light", 2) ? car->animator->CurrentNormalizedTime(2) : 2;
            const bool wasLight = car->animator->IsInState("light", 2);
            harness().StepFrames(1);
            const bool isLight = car->animator->IsInState("light", 2);
            // A beep is either an entry into the state or a jump back in its progress. Going from
            // 0.8 to 0.1 means it was restarted, while 0.1 to 0.2 is the same beep playing on. Two
            // restarts within one frame would count once.
            if (isLight && (!wasLight || car->animator->CurrentNormalizedTime(2) < before)) ++beeps;
        }
        return beeps;
    }

    TaxiDriverSceneController* controller = nullptr;
    MainCarController* taxi = nullptr;
    CarTrafficBehaviour* road = nullptr;
    TaxiTaskManager* manager = nullptr;
    ControllsTutorialStage* lesson = nullptr;
    Game::CutsceneHandler* handler = nullptr;
    ScorePanel* score = nullptr;
    PlayerInputController* dashboard = nullptr;
};

TEST(SwipeTest, EightSectorsAndTooShortMoves) {
    struct Case {
        Engine::Vector2 to;
        std::optional<SwipeDirection> want;
    };
    // The uneven moves test that the nearest direction wins. A move of 30,100 points about 73
    // degrees up from the right, nearer to 90 than to 45, so it is Up; 100,-30 is about 17 degrees
    // below the right, so it is Right. A move of 20,20 is only about 28 long, under the limit of
    // 40, and gives no swipe at all.
    const std::vector<Case> cases = {
        {{100, 0}, SwipeDirection::Right},
        {{-100, 0}, SwipeDirection::Left},
        {{0, 100}, SwipeDirection::Up},
        {{0, -100}, SwipeDirection::Down},
        {{80, 80}, SwipeDirection::UpRight},
        {{-80, 80}, SwipeDirection::UpLeft},
        {{80, -80}, SwipeDirection::DownRight},
        {{-80, -80}, SwipeDirection::DownLeft},
        {{30, 100}, SwipeDirection::Up},
        {{100, -30}, SwipeDirection::Right},
        {{20, 20}, std::nullopt},
        {{0, 0}, std::nullopt},
    };
    // The start lies away from the origin, so the result has to come from the difference of the
    // two points and not from the end point alone.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifySwipe({500, 300}, {500 + c.to.x, 300 + c.to.y}, 40), c.want)
            << "a move of " << c.to.x << "," << c.to.y;
}

// A run of replaced characters becomes a single underscore: the exclamation mark and the space
// after Daddy give one, and the apostrophe in it's gives another. None is left at either end, so
// the closing slash of the last case leaves no trace, and letters keep their case.
TEST(VoiceClipFileTest, TheSpokenSentencesBecomePlainFileNames) {
    EXPECT_EQ(VoiceClipFile("Daddy! It started to rain! I think it's time to raise the roof"),
              "Daddy_It_started_to_rain_I_think_it_s_time_to_raise_the_roof");
    EXPECT_EQ(VoiceClipFile("Daddy. The car in front is going too slow, overtake it"),
              "Daddy_The_car_in_front_is_going_too_slow_overtake_it");
    EXPECT_EQ(VoiceClipFile("Let's listen to music"), "Let_s_listen_to_music");
    EXPECT_EQ(VoiceClipFile("../x/"), "x") << "nothing of a path survives";
}

TEST_F(TaxiTest, EveryLineTheMascotCanSayIsMadeInEveryLanguage) {
    auto* messages = manager->MessageSystem.Get();
    ASSERT_NE(messages, nullptr);
    // The voices are read from the built content, not from the scene, so that content has to be
    // built before this test runs. A folder that is absent makes the directory iterator throw.
    const std::filesystem::path voices =
        std::filesystem::path(PROFESSIONS_BUILT_CONTENT_DIR) / "Sounds" / "MultiLanguage";
    int languages = 0;
    for (const auto& language : std::filesystem::directory_iterator(voices)) {
        ++languages;
        // The file name is worked out with VoiceClipFile, so changing the wording of a line asks
        // for a new clip in each language.
        for (const auto& [action, lines] : messages->AudioData)
            for (const std::string& line : lines)
                EXPECT_TRUE(std::filesystem::exists(language.path() / (VoiceClipFile(line) + ".ogg")))
                    << language.path().filename() << " lacks \"" << line << "\"";
    }
    // Without the count, a language folder that vanished would pass unnoticed, since the loop
    // checks only the folders it finds. Adding a language means raising this number.
    EXPECT_EQ(languages, 43);
    // ZumbelSpeak returns 0 for an action without lines, so such a task would start in silence and
    // with no error. This check brings that to light.
    for (const auto& t : manager->avaibleTasks)
        EXPECT_TRUE(messages->AudioData.contains(t->Action))
            << t->TypeName() << " asks for an action without a line";
}

TEST_F(TaxiTest, TheLaneTableDrawsTheTopLaneBehindAndTheBottomInFront) {
    const auto& lanes = road->PositionData();
    ASSERT_EQ(lanes.size(), 3u);
    EXPECT_EQ(lanes.at(Position::UP).orderName, "Back");
    EXPECT_EQ(lanes.at(Position::MIDDLE).orderName, "Middle");
    EXPECT_EQ(lanes.at(Position::DOWN).orderName, "Front");
    EXPECT_GT(lanes.at(Position::UP).position.y, lanes.at(Position::MIDDLE).position.y);
    EXPECT_GT(lanes.at(Position::MIDDLE).position.y, lanes.at(Position::DOWN).position.y);
    // Lanes lie five orders apart, and ORDER_STEP has to equal that distance: 0 - (-5) = 5. The
    // step and the base orders are therefore changed together.
    EXPECT_EQ(BaseOrder(Position::UP), -5);
    EXPECT_EQ(BaseOrder(Position::MIDDLE), 0);
    EXPECT_EQ(BaseOrder(Position::DOWN), 5);
    EXPECT_EQ(TaxiDriverSceneController::ORDER_STEP, BaseOrder(Position::MIDDLE) - BaseOrder(Position::UP));
}

TEST_F(TaxiTest, TapsAboveOrBelowTheTaxiChangeItsLaneOnlyWhenTheyAreRealTaps) {
    ToAQuietDrive();
    struct Case {
        const char* what;
        Position start;
        Engine::Vector3 press;  // relative to the taxi
        Engine::Vector3 release;
        Position want;
    };
    // The cases close in on the limits. A tap counts 3.9 units to the side but not at 4.2, and
    // only a press strictly above the taxi moves it up, so equal height means down. The tap that
    // shifts by 0.05 is no longer a tap, and it is too short to be a swipe, so the lane stays.
    const std::vector<Case> cases = {
        {"a tap above", Position::MIDDLE, {0, 1, 0}, {0, 1, 0}, Position::UP},
        {"a tap below", Position::MIDDLE, {1, -1, 0}, {1, -1, 0}, Position::DOWN},
        {"a tap at exactly the taxi's height moves down",
         Position::MIDDLE,
         {2, 0, 0},
         {2, 0, 0},
         Position::DOWN},
        {"a tap 3.9 units to the left", Position::MIDDLE, {-3.9f, 1, 0}, {-3.9f, 1, 0}, Position::UP},
        {"a tap more than 4 units to the right",
         Position::MIDDLE,
         {4.2f, 1, 0},
         {4.2f, 1, 0},
         Position::MIDDLE},
        {"a tap that moves between press and release",
         Position::MIDDLE,
         {0, 1, 0},
         {0.05f, 1.05f, 0},
         Position::MIDDLE},
        {"a tap above on the top lane", Position::UP, {0, 1, 0}, {0, 1, 0}, Position::UP},
        {"a tap below on the bottom lane", Position::DOWN, {0, -1, 0}, {0, -1, 0}, Position::DOWN},
    };
    for (const Case& c : cases) {
        // This sets only the lane the taxi believes it is in; its body stays at the middle height.
        // The presses are placed relative to the body, so the edge cases work without driving
        // there first.
        taxi->CurrentPosition = c.start;
        Engine::Vector3 at = taxi->transform()->position();
        // The taxi stands exactly at the height the press lands on, as the camera maps it.
        const Engine::Vector3 press =
            Engine::Camera::main()->ScreenToWorldPoint({Screen(at + c.press).x, Screen(at + c.press).y, 0});
        // Only the case of equal height needs this. After the way to the screen and back, the
        // press could land a hair above or below the taxi, and rounding would then decide the
        // comparison under test.
        if (c.press.y == 0) {
            at.y = press.y;
            taxi->transform()->SetPosition(at);
        }
        Press(at + c.press, at + c.release);
        EXPECT_EQ(LaneName(taxi->CurrentPosition), LaneName(c.want)) << c.what;
        // The lane move runs out before the next case.
        harness().StepSeconds(1.6);
        // Brings the body back to the middle height, because a case that changed the lane has
        // driven it away from where the next one expects it.
        taxi->transform()->SetPosition({at.x, road->PositionData().at(Position::MIDDLE).position.y, 0});
        harness().StepFrames(1);
    }
}

TEST_F(TaxiTest, SwipesMoveOneLaneAndStopAtTheEdges) {
    ToAQuietDrive();
    struct Case {
        Position start;
        SwipeDirection swipe;
        Position want;
    };
    const std::vector<Case> cases = {
        {Position::MIDDLE, SwipeDirection::Up, Position::UP},
        {Position::MIDDLE, SwipeDirection::UpLeft, Position::UP},
        {Position::MIDDLE, SwipeDirection::UpRight, Position::UP},
        {Position::MIDDLE, SwipeDirection::Down, Position::DOWN},
        {Position::MIDDLE, SwipeDirection::DownLeft, Position::DOWN},
        {Position::MIDDLE, SwipeDirection::DownRight, Position::DOWN},
        {Position::MIDDLE, SwipeDirection::Left, Position::MIDDLE},
        {Position::MIDDLE, SwipeDirection::Other, Position::MIDDLE},
        {Position::UP, SwipeDirection::Up, Position::UP},
        {Position::DOWN, SwipeDirection::Down, Position::DOWN},
    };
    for (const Case& c : cases) {
        // No frame passes between the cases: the lane is expected to change inside Swipe itself,
        // and the movement of the body is not waited for.
        taxi->CurrentPosition = c.start;
        taxi->Swipe(c.swipe);
        EXPECT_EQ(LaneName(taxi->CurrentPosition), LaneName(c.want))
            << "from " << LaneName(c.start) << ", swipe " << static_cast<int>(c.swipe);
    }
    // A real swipe through the pointer: from the taxi upwards.
    taxi->CurrentPosition = Position::MIDDLE;
    const Engine::Vector3 at = taxi->transform()->position();
    // The swipe starts 5 units to the side, beyond the reach of a tap, so a lane change can come
    // only from the swipe.
    Press(at + Engine::Vector3{5, -1, 0}, at + Engine::Vector3{5.2f, 1.5f, 0});
    EXPECT_EQ(LaneName(taxi->CurrentPosition), "UP") << "an upward swipe anywhere moves the taxi up";

    // A tap's release and the swipe's press in the same frame: both count.
    harness().StepSeconds(1.6);
    const Engine::Vector3 from = at + Engine::Vector3{5, 1, 0}, to = at + Engine::Vector3{5.2f, -1.5f, 0};
    // This first tap lies 6 units to the side, so by itself it changes nothing. Its release and
    // the next press are then sent without a frame between them. Code that handled only one
    // pointer event a frame would miss the start of the swipe, and the taxi would stay on UP
    // instead of coming down to MIDDLE.
    Engine::Input::SimulatePointerDown(Screen(at + Engine::Vector3{6, 3, 0}));
    harness().StepFrames(1);
    Engine::Input::SimulatePointerUp(Screen(at + Engine::Vector3{6, 3, 0}));
    Engine::Input::SimulatePointerDown(Screen(from));
    harness().StepFrames(1);
    Engine::Input::SimulatePointerMove(Screen(to));
    Engine::Input::SimulatePointerUp(Screen(to));
    harness().StepFrames(1);
    EXPECT_EQ(LaneName(taxi->CurrentPosition), "MIDDLE") << "the swipe that began as a tap ended is not lost";
}

TEST_F(TaxiTest, ALaneChangeMovesTheTaxiToTheLaneAndItsDrawingOrder) {
    ToAQuietDrive();
    std::vector<Position> announced;
    // The listener records each announced lane, so the comparison below also fails if one move is
    // announced twice.
    taxi->OnPlayerMove.Add(Engine::Delegate<void(Position)>{[&](Position p) { announced.push_back(p); }});
    taxi->MoveUp();
    EXPECT_EQ(LaneName(taxi->CurrentPosition), "UP") << "the lane changes at once";
    EXPECT_EQ(announced, (std::vector<Position>{Position::UP})) << "announced before the change";
    // The drawing order is read before a frame is stepped, so it has to change with the lane and
    // not when the taxi arrives.
    EXPECT_EQ(taxi->sortingGroup->sortingLayerName(), "Back");
    EXPECT_EQ(taxi->sortingGroup->sortingOrder, -5);
    harness().StepSeconds(1.6);
    EXPECT_NEAR(taxi->transform()->position().y, road->PositionData().at(Position::UP).position.y, 0.02)
        << "the taxi reaches the lane's height in 1.5 s";
    EXPECT_NEAR(taxi->X(), -4.5f, 0.02) << "the taxi keeps its place in x";
}

TEST_F(TaxiTest, TheTaxiMayNotEnterALaneWhereABotCarIsCloseAndThatCarBeepsOncePerTry) {
    ToAQuietDrive();
    struct Case {
        float gap;
        bool allowed;
    };
    // The limit lies between 4.4 and 4.6 units and is the same on both sides of the taxi. Testing
    // both signs catches a distance taken without its absolute value.
    for (const Case& c : std::vector<Case>{{4.4f, false}, {-4.4f, false}, {4.6f, true}, {-4.6f, true}}) {
        taxi->CurrentPosition = Position::MIDDLE;
        CarController* car = PlaceCar(Position::UP, MoveDirection::FROM_RIGHT_TO_LEFT, taxi->X() + c.gap);
        harness().StepFrames(1);
        taxi->MoveUp();
        const bool moved = taxi->CurrentPosition == Position::UP;
        EXPECT_EQ(moved, c.allowed) << "a car " << c.gap << " units away in x";
        EXPECT_EQ(car->animator->IsInState("light", 2), !c.allowed) << "the car beeps only when it refuses";
        // Hiding the car frees the lane for the next case, and the wait lets a permitted lane move
        // run out before the next try.
        car->Hide();
        harness().StepSeconds(1.6);
    }
}

TEST_F(TaxiTest, ABlockedBotCarBeepsEveryIntervalUntilTheTaxiLeavesItsLane) {
    ToAQuietDrive();
    // At 3.2 units a second the car can cover 6.4 units in the 120 frames allowed, more than the 5
    // that separate it from the taxi, so it has time to arrive and stop.
    CarController* car = PlaceCar(Position::MIDDLE, MoveDirection::FROM_RIGHT_TO_LEFT, taxi->X() + 5, 3.2f);
    for (int i = 0; i < 120 && !car->isBussy; ++i) harness().StepFrames(1);
    ASSERT_TRUE(car->isBussy) << "the car stops at the taxi";
    const float stoppedAt = car->X();
    // The two waits add up to 4.35 s. Beeps are due at 1.5 and 3.0 s, and the next only at 4.5 s,
    // which gives none in the first stretch and two in the second.
    EXPECT_EQ(StepCountingBeeps(car, 1.45), 0) << "the first beep comes after 1.5 s";
    EXPECT_EQ(StepCountingBeeps(car, 2.9), 2) << "then one every 1.5 s";
    EXPECT_NEAR(car->X(), stoppedAt, 1e-3) << "a busy car stands still";
    taxi->MoveDown();
    EXPECT_FALSE(car->isBussy) << "the taxi heading for another lane lets it go";
    // The 3.1 s would have held at least two beeps if the beeping had gone on, so a count of zero
    // shows that leaving the lane ended it.
    EXPECT_EQ(StepCountingBeeps(car, 3.1), 0) << "no more beeps";
    EXPECT_LT(car->X(), stoppedAt - 1) << "it drives on";
}

TEST_F(TaxiTest, ABotCarLeavesTheRoadJustPastItsEdge) {
    ToAQuietDrive();
    struct Case {
        MoveDirection way;
        float x;
        bool hidden;
    };
    // The comparison with the edge is strict: a car at exactly 15 stays and one at 15.01 goes. The
    // cars have speed 0, so the frames stepped do not carry them over the edge by themselves. Each
    // way is tested at the side where its cars leave.
    for (const Case& c : std::vector<Case>{{MoveDirection::FROM_LEFT_TO_RIGHT, 15.0f, false},
                                           {MoveDirection::FROM_LEFT_TO_RIGHT, 15.01f, true},
                                           {MoveDirection::FROM_RIGHT_TO_LEFT, -15.0f, false},
                                           {MoveDirection::FROM_RIGHT_TO_LEFT, -15.01f, true}}) {
        CarController* car = PlaceCar(Position::UP, c.way, c.x);
        harness().StepFrames(2);
        EXPECT_EQ(!car->gameObject()->activeSelf(), c.hidden) << "a car at x " << c.x;
        EXPECT_EQ(road->IsHeld(Position::UP), !c.hidden) << "a hidden car leaves its lane free";
        // A car that stayed would still hold the upper lane, so it is removed before the next
        // case.
        if (!c.hidden) car->Hide();
    }
}

TEST_F(TaxiTest, ALaneHoldsOneBotCarAndAnEmptyPoolNeverFails) {
    ToAQuietDrive();
    CarController* first = PlaceCar(Position::UP, MoveDirection::FROM_LEFT_TO_RIGHT, 0);
    CarController* second = PlaceCar(Position::UP, MoveDirection::FROM_RIGHT_TO_LEFT, 3);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->gameObject()->activeSelf()) << "the older car left the lane for the new one";
    EXPECT_EQ(road->traffic.at(Position::UP).Get(), second);
    // Four cars on three lanes and then one more than the pool holds.
    PlaceCar(Position::MIDDLE, MoveDirection::FROM_LEFT_TO_RIGHT, 6);
    PlaceCar(Position::DOWN, MoveDirection::FROM_LEFT_TO_RIGHT, 6);
    // The remainder runs through 0, 1 and 2, so the cast relies on the three lanes having exactly
    // those values. With the lanes already full, each request has to make room by itself and still
    // hand back a car.
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(PlaceCar(static_cast<Position>(i % 3), MoveDirection::FROM_LEFT_TO_RIGHT, 8), nullptr);
    EXPECT_LE(road->data.size(), 3u) << "one car per lane at most";
}

TEST_F(TaxiTest, TheNextCoinLineKeepsAwayFromTheBotCarsAroundTheTaxi) {
    ToAQuietDrive();
    struct Case {
        Position taxiLane;
        std::vector<Position> held;
        std::set<Position> allowed;
    };
    // Only a car on a lane next to the taxi's limits the choice. With the taxi on DOWN and a car
    // on MIDDLE, the coins stay on DOWN, since the way up is shut. With the car on UP instead, the
    // neighbouring lane is free and all three lanes remain, even the held one.
    const std::vector<Case> cases = {
        {Position::DOWN, {Position::MIDDLE}, {Position::DOWN}},
        {Position::MIDDLE, {Position::UP, Position::DOWN}, {Position::MIDDLE}},
        {Position::MIDDLE, {Position::UP}, {Position::MIDDLE, Position::DOWN}},
        {Position::MIDDLE, {Position::DOWN}, {Position::MIDDLE, Position::UP}},
        {Position::UP, {Position::MIDDLE}, {Position::UP}},
        {Position::UP, {}, {Position::UP, Position::MIDDLE, Position::DOWN}},
        {Position::DOWN, {Position::UP}, {Position::UP, Position::MIDDLE, Position::DOWN}},
    };
    for (const Case& c : cases) {
        // The loop walks a copy of the map, because hiding a car frees its lane and that could
        // change the original while it is being walked.
        for (const auto& [lane, car] : std::map(road->traffic))
            if (car) car->Hide();
        for (Position lane : c.held) PlaceCar(lane, MoveDirection::FROM_LEFT_TO_RIGHT, 10);
        taxi->CurrentPosition = c.taxiLane;
        std::set<Position> seen;
        // The sets have to be equal, so a forbidden lane fails the test and so does an allowed one
        // that did not come up. If three lanes are equally likely, one of them stays out of 60
        // draws with a chance of (2/3)^60, about 3 in 100 billion.
        for (int i = 0; i < 60; ++i) seen.insert(road->GetPositionForCoins());
        EXPECT_EQ(seen, c.allowed) << "taxi on " << LaneName(c.taxiLane) << " with " << c.held.size()
                                   << " lanes held";
    }
}

TEST_F(TaxiTest, ATogglePressedTwiceRunsItsActionTwiceAndTheLateAutomaticReleaseDoesNothing) {
    ToAQuietDrive();
    Engine::Button* window = ButtonNamed("Window Button");
    window->onClick.Invoke();
    EXPECT_TRUE(taxi->IsWindowOpen) << "the first press runs the action";
    EXPECT_FALSE(window->interactable()) << "blocked while it widens";
    harness().StepSeconds(0.3);
    EXPECT_TRUE(window->interactable());
    EXPECT_NEAR(Width(window), dashboard->buttonPressedWidth, 0.5);
    window->onClick.Invoke();
    EXPECT_FALSE(taxi->IsWindowOpen) << "the second press runs it again";
    harness().StepSeconds(0.3);
    EXPECT_NEAR(Width(window), dashboard->buttonDefaultWidth, 0.5) << "released";
    // The first press planned a release 5 s later, and the second press has already released the
    // button by hand. The wait goes past that moment: a release that toggled blindly would open
    // the window again here.
    harness().StepSeconds(5);
    EXPECT_FALSE(taxi->IsWindowOpen) << "the pending release finds the button released";
    EXPECT_FALSE(dashboard->IsPressed(window));

    // Pressed once, the button lets itself go after 5 s of game time and closes the window.
    window->onClick.Invoke();
    // The waits of 4.8 and 0.4 s lie on either side of the 5 s mark, so a release that came too
    // early would show as well as one that came too late.
    harness().StepSeconds(4.8);
    EXPECT_TRUE(taxi->IsWindowOpen);
    harness().StepSeconds(0.4);
    EXPECT_FALSE(taxi->IsWindowOpen) << "released by itself after 5 s";
    EXPECT_FALSE(dashboard->IsPressed(window));
}

TEST_F(TaxiTest, AToggleThatLetsItselfGoDoesNotDoTheTaskThatWaitsForItsButton) {
    ToAQuietDrive();
    // Compares the exact class, because RainTask is also a TaxiActionTask and a dynamic cast would
    // take either. The exact match is also what makes the static casts below valid.
    const auto exactly = [&](const std::type_info& kind) -> Tasks::TaxiTaskBase* {
        for (const auto& t : manager->avaibleTasks)
            if (t && typeid(*t.Get()) == kind) return t.Get();
        ADD_FAILURE() << "no task of kind " << kind.name();
        return nullptr;
    };
    struct Case {
        const char* what;
        Tasks::TaxiTaskBase* task;
        Engine::Button* button;
    };
    auto* music = static_cast<Tasks::TaxiActionTask*>(exactly(typeid(Tasks::TaxiActionTask)));
    auto* rain = static_cast<Tasks::RainTask*>(exactly(typeid(Tasks::RainTask)));
    auto* smoke = static_cast<Tasks::SmokeCarTask*>(exactly(typeid(Tasks::SmokeCarTask)));
    // This has to be a fatal assertion, since the table below reads the target of each task at
    // once.
    ASSERT_TRUE(music && rain && smoke);
    const Case cases[] = {{"the radio for the music task", music, music->target.Get()},
                          {"the roof for the rain task", rain, rain->target.Get()},
                          {"the window for the smoke task", smoke, smoke->target.Get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.button, nullptr);
        // The task is watched for 4.3 + 1.5 = 5.8 s after its start. If it were shorter, it would
        // run out as missed and could no longer show that the release left it alone.
        ASSERT_GT(c.task->Time, 6) << "the task outlasts the button's release";
        taxi->CurrentPosition = Position::MIDDLE;
        const int scoreBefore = score->score;
        // The child presses the button just before the task asks for it.
        c.button->onClick.Invoke();
        ASSERT_TRUE(dashboard->IsPressed(c.button));
        harness().StepSeconds(1);
        c.task->Run(Engine::Action{});
        // With the second already stepped this makes 5.3 s since the press, just past the button's
        // own release at 5 s, while the task is still waiting.
        harness().StepSeconds(4.3);
        EXPECT_FALSE(dashboard->IsPressed(c.button)) << "the button let itself go";
        EXPECT_TRUE(c.task->Runned) << "its release is not the child's press";
        // Coins need time to fly before they count, so a wrongly thrown coin would reach the score
        // only within this wait.
        harness().StepSeconds(1.5);
        EXPECT_EQ(score->score, scoreBefore) << "no coins for a press the child did not make";

        c.button->onClick.Invoke();
        EXPECT_FALSE(c.task->Runned) << "the child's own press does the task";
        // Long enough for the child's press to run out too, so the next case starts with its coins
        // landed and its button released.
        harness().StepSeconds(6);
        for (auto* car : Engine::GameObject::FindObjectsOfType<CarController>()) car->Hide();
        harness().StepFrames(1);
    }
}

TEST_F(TaxiTest, TheOneShotButtonsStayPressedTwoSecondsAndTheHornAtOnce) {
    ToAQuietDrive();
    Engine::Button* engine = ButtonNamed("Engine Button");
    engine->onClick.Invoke();
    EXPECT_TRUE(taxi->_animator->IsInState("engine", 4));
    harness().StepSeconds(1.0);
    EXPECT_FALSE(engine->interactable()) << "held for its 2 s";
    EXPECT_NEAR(Width(engine), dashboard->buttonPressedWidth, 0.5);
    // The time since the press is now 2.6 s: the 2 s of holding and some room for the button to
    // shrink back to its default width.
    harness().StepSeconds(1.6);
    EXPECT_TRUE(engine->interactable());
    EXPECT_NEAR(Width(engine), dashboard->buttonDefaultWidth, 0.5);

    ButtonNamed("Horn Button")->onClick.Invoke();
    EXPECT_TRUE(taxi->_animator->IsInState("lights", 5));
    EXPECT_TRUE(ButtonNamed("Horn Button")->interactable()) << "the horn never blocks";
    ButtonNamed("Radio Button")->onClick.Invoke();
    EXPECT_TRUE(taxi->_isRadioOn);
    EXPECT_TRUE(taxi->_animator->IsInState("music", 6));
    ASSERT_TRUE(taxi->_radio) << "a radio tune plays";
    harness().StepSeconds(0.3);
    ButtonNamed("Radio Button")->onClick.Invoke();
    EXPECT_FALSE(taxi->_isRadioOn);
    EXPECT_FALSE(taxi->_radio) << "the tune's handle is dropped";
}

TEST_F(TaxiTest, ButtonHintsNameTheirButtonAndRefuseAnUnknownOne) {
    ToAQuietDrive();
    InputTips::Instance().ShowTips(InputTips::Btn::ROOF);
    ASSERT_NE(dashboard->CurrentTip(), nullptr) << "the finger shows the roof button";
    EXPECT_TRUE(dashboard->CurrentTip()->IsPlaying());
    // The exception is caught by hand because its text is checked as well, which EXPECT_THROW
    // alone would not do. ADD_FAILURE stands after the call, so it is reached only when nothing
    // was thrown.
    try {
        InputTips::Instance().ShowTips(static_cast<InputTips::Btn>(9));
        ADD_FAILURE() << "a value outside the buttons is refused";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "btn");
    }
}

TEST_F(TaxiTest, WithFiveTasksEachDrawIsOneOfTheThreeNotAmongTheLastTwo) {
    ToAQuietDrive();
    ASSERT_EQ(manager->avaibleTasks.size(), 5u);
    std::vector<Tasks::TaxiTaskBase*> order;
    // Five tasks less the last two leave three to draw from. If these are equally likely, a given
    // task stays out of all 40 draws with a chance of about (2/3)^38, or 2 in 10 million, so the
    // check that all five come up is steady.
    for (int i = 0; i < 40; ++i) {
        manager->RunRandomTask();
        Tasks::TaxiTaskBase* running = nullptr;
        for (const auto& t : manager->avaibleTasks)
            if (t->Runned) running = t.Get();
        ASSERT_NE(running, nullptr) << "a task runs";
        order.push_back(running);
        // The task is ended by hand, and the loop is stopped after it, so that each draw in this
        // test comes from the call above.
        running->Faile();
        manager->StopTasks();
        // No frame is stepped in this loop, so the cars that the traffic tasks bring would
        // otherwise pile up from draw to draw.
        for (auto* car : Engine::GameObject::FindObjectsOfType<CarController>()) car->Hide();
    }
    std::set<Tasks::TaxiTaskBase*> kinds(order.begin(), order.end());
    EXPECT_EQ(kinds.size(), 5u) << "every task comes up";
    // The check begins with the third draw, the first that has two others before it.
    for (std::size_t i = 2; i < order.size(); ++i) {
        EXPECT_NE(order[i], order[i - 1]) << "draw " << i;
        EXPECT_NE(order[i], order[i - 2]) << "draw " << i;
    }
}

TEST_F(TaxiTest, ADashboardTaskDoneEarlyFliesItsTimeToTheClockAndAMissedOneGivesNothing) {
    ToAQuietDrive();
    // A gap of 30 s to the cap leaves room for the whole bonus, so the cap plays no part in this
    // test.
    controller->gameTime = 60;
    controller->maxGameTime = 90;
    auto* music = Task<Tasks::TaxiActionTask>();
    auto* timer = manager->MessageSystem->timer.Get();
    auto* clock = controller->timer.Get();
    manager->previous.clear();
    music->Run(Engine::Action{});
    EXPECT_TRUE(timer->gameObject()->activeSelf()) << "the task timer shows";
    // Six of the task's ten seconds pass, which leaves 4. The play time then has to grow from 60
    // to 64 at the press itself, while the dial gets its 4 s only when the flight lands. The two
    // are checked apart because they change at different moments.
    harness().StepSeconds(6);
    const float dialBefore = clock->time;
    const int scoreBefore = score->score;
    music->target->onClick.Invoke();
    EXPECT_FALSE(music->Runned);
    EXPECT_NEAR(controller->gameTime, 64, 0.05) << "4 s left were added at once";
    EXPECT_NEAR(clock->time, dialBefore, 1e-3) << "the dial waits for the flight";
    harness().StepSeconds(0.5);
    EXPECT_TRUE(timer->gameObject()->activeSelf()) << "the timer is flying";
    harness().StepSeconds(0.6);
    EXPECT_NEAR(clock->time, dialBefore + 4, 0.05) << "the dial shows the bonus when the flight lands";
    EXPECT_FALSE(timer->gameObject()->activeSelf());
    // Coins add to the score on arrival, not when thrown, so the count is read only after they
    // have had time to fly.
    harness().StepSeconds(1.5);
    EXPECT_EQ(score->score, scoreBefore + 3) << "three coins reached the score";

    // Missed: nothing is won. The radio button lets itself go after its 5 s first, so the
    // missed run starts from a released button.
    harness().StepSeconds(5);
    music->Run(Engine::Action{});
    // Just over the task's ten seconds, so it ends by its own countdown. The play time of 64 must
    // then stand as the first run left it.
    harness().StepSeconds(10.2);
    EXPECT_FALSE(music->Runned) << "the time ran out";
    EXPECT_NEAR(controller->gameTime, 64, 0.05);
    harness().StepSeconds(1.5);
    EXPECT_EQ(score->score, scoreBefore + 3) << "a missed task throws no coins";
    EXPECT_FALSE(timer->gameObject()->activeSelf());
}

TEST_F(TaxiTest, TheBonusFillsThePlayTimeUpToItsCapAndThenTheTimerJustGoes) {
    ToAQuietDrive();
    controller->maxGameTime = 90;
    controller->gameTime = 88;
    auto* clock = controller->timer.Get();
    auto* timer = manager->MessageSystem->timer.Get();
    const float dialBefore = clock->time;
    // The timer is shown but not run, so its full 3 s are still left when it is hidden. From 88
    // only 2 s fit under the cap of 90, and both the play time and the dial have to take those 2
    // and drop the third.
    timer->Show(manager->avaibleTasks[0]->timerRoot.Get(), 3);
    timer->Hide(true);
    EXPECT_FLOAT_EQ(controller->gameTime, 90);
    harness().StepSeconds(1.1);
    EXPECT_NEAR(clock->time, dialBefore + 2, 1e-3) << "only the part that fitted reaches the dial";
    // Now nothing fits under the cap any more, so there is no time to carry to the clock and no
    // flight to wait for.
    timer->Show(manager->avaibleTasks[0]->timerRoot.Get(), 3);
    timer->Hide(true);
    EXPECT_FALSE(timer->gameObject()->activeSelf()) << "at the cap the timer vanishes at once";
    EXPECT_FLOAT_EQ(controller->gameTime, 90);
}

TEST_F(TaxiTest, ATimerShownAgainLandsTheFlightStillUnderWayFirst) {
    ToAQuietDrive();
    controller->gameTime = 60;
    controller->maxGameTime = 90;
    auto* clock = controller->timer.Get();
    auto* timer = manager->MessageSystem->timer.Get();
    const float dialBefore = clock->time;
    timer->Show(manager->avaibleTasks[0]->timerRoot.Get(), 5);
    timer->Hide(true);
    // At 0.3 s the flight is still in the air. Showing the timer again has to hand over its 5 s
    // right then, which is why the dial is read without another step.
    harness().StepSeconds(0.3);
    timer->Show(manager->avaibleTasks[1]->timerRoot.Get(), 10);
    EXPECT_NEAR(clock->time, dialBefore + 5, 1e-3) << "the bonus is not lost";
    EXPECT_TRUE(timer->gameObject()->activeSelf()) << "the new task keeps its timer";
    // This waits past the moment at which the first flight would have landed by itself. If it were
    // still alive, its end would hide the dial that now belongs to the second task.
    harness().StepSeconds(1.5);
    EXPECT_TRUE(timer->gameObject()->activeSelf());
}

TEST_F(TaxiTest, ATrafficTaskIsDoneAtOnceWhenTheTaxiChangesLanesBeforeTheCarArrives) {
    ToAQuietDrive();
    for (auto* task :
         std::vector<Tasks::TaxiTrafficTask*>{Task<Tasks::OverTakeCarTask>(), Task<Tasks::SkipCarTask>()}) {
        taxi->CurrentPosition = Position::MIDDLE;
        const int scoreBefore = score->score;
        task->Run(Engine::Action{});
        ASSERT_TRUE(task->Car) << "a car comes";
        EXPECT_EQ(LaneName(task->Car->Position), "MIDDLE") << "in the taxi's lane";
        EXPECT_GT(std::fabs(task->Car->X() - taxi->X()), 9) << "still far away";
        harness().StepFrames(2);
        // The car is still more than 9 units away here, so finishing the task cannot depend on the
        // car having stopped at the taxi.
        taxi->MoveUp();
        harness().StepFrames(1);
        EXPECT_FALSE(task->Runned) << "done as soon as the lanes differ";
        harness().StepSeconds(1.6);
        EXPECT_EQ(score->score, scoreBefore + 2) << "the car's coins reached the score";
        task->Car->Hide();
        // The lane move has to run out before the next round puts the taxi back on the middle
        // lane.
        harness().StepSeconds(1.6);
    }
}

TEST_F(TaxiTest, AMissedSmokeTaskIgnoresALaterPressOfItsButton) {
    ToAQuietDrive();
    auto* smoke = Task<Tasks::SmokeCarTask>();
    smoke->Run(Engine::Action{});
    ASSERT_TRUE(smoke->Car);
    EXPECT_TRUE(smoke->Car->IsSmoke()) << "the car smokes";
    // Just past the ten seconds of the task. From here on it must have let go of the window
    // button, or the press below would still pay out coins and time.
    harness().StepSeconds(10.3);
    EXPECT_FALSE(smoke->Runned) << "missed";
    const float gameTime = controller->gameTime;
    const int scoreBefore = score->score;
    ButtonNamed("Window Button")->onClick.Invoke();
    harness().StepSeconds(1.5);
    EXPECT_FALSE(smoke->Runned);
    EXPECT_EQ(score->score, scoreBefore) << "no coins for a late press";
    EXPECT_FLOAT_EQ(controller->gameTime, gameTime) << "no bonus for a late press";
}

TEST_F(TaxiTest, ASmokeTaskIsMissedWhenTheCarHasGotFarPastTheTaxi) {
    ToAQuietDrive();
    auto* smoke = Task<Tasks::SmokeCarTask>();
    smoke->Run(Engine::Action{});
    ASSERT_TRUE(smoke->Car);
    // The other two traffic tasks would be done by this lane change. The smoke task has to keep
    // running, which the check below confirms.
    taxi->MoveUp();
    // The car may come from either side, so past the taxi means a smaller x for a car driving left
    // and a larger one for a car driving right. The sign of the offset follows the way it drives.
    const bool leftward = smoke->direction == MoveDirection::FROM_RIGHT_TO_LEFT;
    smoke->Car->transform()->SetPosition(
        {taxi->X() + (leftward ? -14.9f : 14.9f), smoke->Car->transform()->position().y, 0});
    harness().StepFrames(1);
    EXPECT_TRUE(smoke->Runned) << "14.9 units past is still in time";
    smoke->Car->transform()->SetPosition(
        {taxi->X() + (leftward ? -15.2f : 15.2f), smoke->Car->transform()->position().y, 0});
    smoke->Car->outSpeed = smoke->Car->inSpeed = 0;
    harness().StepFrames(2);
    EXPECT_FALSE(smoke->Runned) << "more than 15 units past is too late";
}

TEST_F(TaxiTest, AHintComesOnlyWhileTheCarIsStoppedAndTheNextOneAnIntervalLater) {
    ToAQuietDrive();
    auto* overtake = Task<Tasks::OverTakeCarTask>();
    overtake->Run(Engine::Action{});
    ASSERT_TRUE(overtake->Car);
    // The car stands still far from the taxi, so it is not blocked. The first hint comes due after
    // IdleTime and has to pass without a finger.
    overtake->Car->inSpeed = 0;
    harness().StepSeconds(manager->IdleTime + 0.2);
    EXPECT_EQ(dashboard->CurrentTip(), nullptr) << "no hint while the car is not stopped";
    // The car now drives up to the taxi and stops before the next hint is due.
    overtake->Car->inSpeed = 9;
    while (!overtake->Car->isBussy && overtake->Runned) harness().StepFrames(1);
    ASSERT_TRUE(overtake->Car->isBussy) << "the car stops at the taxi";
    // The field time counts down from Time, so the difference is how long the task has been
    // running.
    const float elapsed = overtake->Time - overtake->time;
    ASSERT_LT(elapsed, manager->IdleTime + manager->TipsInterval - 0.2f);
    // Steps to 0.1 s before the second hint is due, then 0.1 s past it. With the default intervals
    // of 3 and 3 s these are 5.9 and 6.1 s after the start. The hint must not come early just
    // because the car has stopped in the meantime.
    harness().StepSeconds(manager->IdleTime + manager->TipsInterval - 0.1 - elapsed);
    EXPECT_EQ(dashboard->CurrentTip(), nullptr) << "the next hint waits its interval";
    harness().StepSeconds(0.2);
    ASSERT_NE(dashboard->CurrentTip(), nullptr) << "a swipe hint, the car being stopped";
}

TEST_F(TaxiTest, APunchDuringAPunchIsSkippedButEveryCoinCounts) {
    const int before = score->score;
    score->Hit();
    // The handle is kept to tell whether the second hit started a tween of its own. The count and
    // its text have to grow on both hits all the same.
    const Engine::TweenHandle first = score->currentTween;
    score->Hit();
    EXPECT_EQ(score->currentTween, first) << "no second punch while the first runs";
    EXPECT_EQ(score->score, before + 2);
    EXPECT_EQ(score->scoreText->text, std::to_string(before + 2));
}

TEST_F(TaxiTest, CoinsInFlightBeyondThePoolStillReachTheScore) {
    ToAQuietDrive();
    const int before = score->score;
    // All five are thrown within one frame, so no coin can have come back for use again. With the
    // default pool of three, the last two need new coins.
    for (int i = 0; i < 5; ++i) CoinsPool::Throw(Engine::Vector3{0, 0, 0});
    harness().StepSeconds(1.2);
    EXPECT_EQ(score->score, before + 5) << "the pool grows rather than drop a coin";
}

TEST_F(TaxiTest, ACoinLineInTheTaxisLaneIsCollected) {
    ToAQuietDrive();
    const int before = score->score;
    taxi->CurrentPosition = Position::MIDDLE;
    // The line is made by hand from the manager's own prefab, because the loop that would bring
    // one is stopped. The four coins expected below are those of that prefab, so a change to it
    // changes the number here.
    Engine::GameObject* line = Engine::Instantiate(manager->coinsLinePrefab.Get(), nullptr);
    line->SetActive(true);
    line->GetComponent<CoinMove>()->Move(road, Position::MIDDLE, 7);
    harness().StepSeconds(7.5);
    EXPECT_EQ(score->score, before + 4) << "each of the line's coins flew to the score";
}

TEST_F(TaxiTest, SkippingTheLessonPutsTheTaxiOnTheMiddleLaneAndLeavesItsButtonsUsable) {
    ToTheLesson();
    Engine::Button* up = Find("Game Canvas/Up Button")->GetComponent<Engine::Button>();
    Engine::Button* down = Find("Game Canvas/Down Button")->GetComponent<Engine::Button>();
    EXPECT_TRUE(up->interactable()) << "the button the finger shows";
    EXPECT_FALSE(down->interactable()) << "the other waits";
    up->onClick.Invoke();
    // The press has set the taxi moving and the skip comes half a second later, possibly between
    // two lanes. It therefore has to put the taxi on the middle lane itself and not just leave it
    // where it is.
    harness().StepSeconds(0.5);
    handler->Skip();
    harness().StepSeconds(1.2);
    EXPECT_NEAR(taxi->transform()->position().y, road->PositionData().at(Position::MIDDLE).position.y, 0.02);
    EXPECT_TRUE(up->interactable());
    EXPECT_TRUE(down->interactable());
    EXPECT_TRUE(controller->isRunned) << "the drive follows";
    // Fingers are counted across the whole game and not only on the dashboard, so one left behind
    // by the lesson is found wherever it hangs.
    int fingers = 0;
    for (auto* f : Kormo_Tutorials::FingerManager::Fingers())
        if (f && f->gameObject()->activeInHierarchy()) ++fingers;
    EXPECT_EQ(fingers, 0) << "the lesson's finger is gone";
}

TEST_F(TaxiTest, TheLessonMovesTheTaxiToEachButtonsLane) {
    ToTheLesson();
    Engine::Button* up = Find("Game Canvas/Up Button")->GetComponent<Engine::Button>();
    Engine::Button* down = Find("Game Canvas/Down Button")->GetComponent<Engine::Button>();
    up->onClick.Invoke();
    harness().StepSeconds(1.1);
    EXPECT_NEAR(taxi->transform()->position().y, road->PositionData().at(Position::UP).position.y, 0.05);
    EXPECT_TRUE(down->interactable());
    // Down from the upper lane leads to the middle, not to the bottom: each press moves one lane.
    // The lesson thus ends where the drive begins.
    down->onClick.Invoke();
    harness().StepSeconds(1.2);
    EXPECT_NEAR(taxi->transform()->position().y, road->PositionData().at(Position::MIDDLE).position.y, 0.05);
    EXPECT_TRUE(controller->isRunned);
    EXPECT_TRUE(up->interactable() && down->interactable());
}

TEST_F(TaxiTest, TheTasksStopInTheFirstFrameTenSecondsBeforeTheEndAndTheDriveEndsWithTheSwitch) {
    ToTheLesson();
    // The quiet drive is not used here, because the real play time and the real task loop are what
    // this test is about.
    handler->Skip();
    harness().StepSeconds(1.2);
    ASSERT_TRUE(controller->isRunned);
    // The 50 s below are this play time less the last ten seconds, so a different start value
    // would make the loops check the wrong moment.
    ASSERT_FLOAT_EQ(controller->gameTime, 60);
    while (controller->time < 49.9f && controller->isRunned) {
        harness().StepFrames(1);
        // A frame may carry the time to 50 or beyond, where the manager is allowed to be off, so
        // it has to be active only in frames before that.
        if (controller->time < 50) {
            ASSERT_TRUE(manager->gameObject()->activeSelf()) << "at " << controller->time;
        }
    }
    while (controller->time < 50) harness().StepFrames(1);
    EXPECT_FALSE(manager->gameObject()->activeSelf()) << "stopped in the first frame at 50 s or more";
    // The drive goes on to the end of the play time, with bonuses that came in since.
    for (int i = 0; i < 60 * 45 && controller->isRunned; ++i) harness().StepFrames(1);
    EXPECT_FALSE(controller->isRunned);
    EXPECT_GE(controller->time, controller->gameTime);
    // The name of the current scene is read only after the transition has been run to its end.
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "TaxiDriverEndCutScene") << harness().LogText();
}

TEST_F(TaxiTest, TheClockTurnsOnceInItsFullTimeAndItsSectorIsThePlayTimesShare) {
    ToTheLesson();
    Timer* clock = controller->timer.Get();
    Engine::Transform* hand = clock->arrow.Get();
    Engine::Image* sector = clock->avaibleTime.Get();
    handler->Skip();
    harness().StepSeconds(1.0 + 0.7);
    EXPECT_NEAR(sector->fillAmount, 60.f / 90.f, 1e-3) << "60 of 90 s, filled within its share of a second";
    EXPECT_FLOAT_EQ(clock->time, 60);
    const float before = controller->time;
    harness().StepSeconds(45 - before);
    // A clockwise turn makes the angle negative, and fmod keeps the sign of its input. Adding two
    // full turns first brings it into 0 to 360: -180 becomes 540 and then 180. The hand moves 4
    // degrees a second, so the tolerance of 1.5 degrees is a little over a third of a second.
    const float z = std::fmod(hand->localEulerAngles().z + 720, 360.f);
    EXPECT_NEAR(z, 180, 1.5) << "half a turn, clockwise, at 45 s of 90";
    clock->Pause(true);
    // An unpaused hand would turn 8 degrees in these two seconds, far more than the tolerance
    // below.
    harness().StepSeconds(2);
    EXPECT_NEAR(std::fmod(hand->localEulerAngles().z + 720, 360.f), z, 1e-3) << "paused, the hand stays";
    clock->Pause(false);
    clock->Stop();
    harness().StepFrames(2);
    EXPECT_NEAR(std::fmod(hand->localEulerAngles().z + 720, 360.f), 0, 1e-3)
        << "stopped, the hand is back at its start";
    harness().StepSeconds(1);
    EXPECT_NEAR(std::fmod(hand->localEulerAngles().z + 720, 360.f), 0, 1e-3) << "and stays there";
}

// A chain of its own: the end of the prologue enables what it lists and the chain stops there.
TEST_F(TaxiTest, TheEndOfThePrologueStopsTheChainAndTheDriveDoesNotStartFromIt) {
    Engine::GameObject* o = Engine::GameObject::Create("Prologue Chain");
    // The object stays inactive while its parts are added, so the chain starts only when all of
    // its stages are there and the list of the last one is filled.
    o->SetActive(false);
    auto* chain = o->AddComponent<TaxiDriverSceneController>();
    auto* ui = o->AddComponent<ShowUIStage>();
    auto* end = o->AddComponent<EndOfPrologue>();
    // Any component that can be switched on would do here. It is turned off first, so that finding
    // it enabled later can only be the work of the stage.
    auto* extra = o->AddComponent<Game::Sound>();
    extra->SetEnabled(false);
    end->anotherScriptsToEnable = {Engine::Handle<Engine::Component>(extra)};
    o->SetActive(true);
    harness().StepFrames(2);
    EXPECT_FALSE(ui->enabled()) << "an empty interface stage completes at once";
    EXPECT_TRUE(end->enabled()) << "the chain stands at the end of the prologue";
    EXPECT_TRUE(extra->enabled()) << "it enabled what it lists";
    // The chain gets two more seconds, so that a drive started with a delay would show as well.
    harness().StepSeconds(2);
    EXPECT_FALSE(chain->isRunned) << "the drive does not start from the chain";
    EXPECT_TRUE(end->enabled());
}

}  // namespace
