// The pilot mini-game on the framework's test boot with its shipped scene: the buttons lesson
// lets only the button the finger shows be pressed and skipping it at any step leaves both
// buttons usable and the plane on the middle line; the start cutscene's skip jumps to its end;
// a press on an outer line's outward button only blocks; the dial turns once; traffic planes
// stop exactly the gap away in front of or behind the plane, wait with a tip pointing the way
// out and fly on after a press; held lines launch nothing; stars are capped and each collected
// star flies to the counter; leaving mid-flight leaves no finger behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/facade/audio_toggle.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/ui/controls.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/pilot/pilot_types.h"
#include "game/minigames/pilot/stages.h"
#include "game/minigames/pilot/stars.h"
#include "game/minigames/pilot/traffic.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using namespace Game::Pilot;
using Kormo::SceneManagement::SceneLoaderBase;

// Each test plays the real scene from its start, so the helpers below bring it to the stage under
// test. The fixed seed makes the random draws repeat from run to run.
class PilotTest : public Game::Testing::SceneGameTest {
protected:
    PilotTest()
        : SceneGameTest(
              {.scenes = {{"Pilot", "Scenes/Pilot.json"}}, .registerTypes = RegisterPilotTypes, .seed = 11}) {
    }

    void SetUp() override {
        SceneGameTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lookups below would run on a scene that may not have loaded.
        if (HasFatalFailure()) return;
        player = Find("Player Plane")->GetComponent<PilotPlayer>();
        up = Find("Up Button")->GetComponent<Engine::Button>();
        down = Find("Down Button")->GetComponent<Engine::Button>();
        top = Find("Line Top")->GetComponent<Line>();
        middle = Find("Line Middle")->GetComponent<Line>();
        bottom = Find("Line Bottom")->GetComponent<Line>();
        lesson = Find("Buttons Lesson")->GetComponent<ControllsTutorial>();
        traffic = Find("Traffic")->GetComponent<Traffic>();
        stars = Find("Stars")->GetComponent<StarsController>();
        handler = Find("Skip Canvas/Skip Overlay")->GetComponent<Game::CutsceneHandler>();
    }
    // Steps until the buttons lesson waits for the first press.
    void ToTheLesson() {
        // The frame limit turns a lesson that never starts into a failed assertion instead of an
        // endless loop. Step 0 means the lesson has not run yet, and its start moves it to 1.
        for (int i = 0; i < 900 && lesson->step() == 0; ++i) harness().StepFrames(1);
        ASSERT_EQ(lesson->step(), 1) << "the lesson starts after the cutscene and the slides";
    }
    // Skips the lesson into a flight without end and stops the random launches, so a test
    // places its own planes and stars.
    void ToAQuietFlight() {
        ToTheLesson();
        handler->Skip();
        // Gives the stages after the skip time to begin. It is also longer than the default 0.5 s
        // move, so the plane has settled on its line.
        harness().StepSeconds(0.6);
        ASSERT_TRUE(traffic->enabled()) << "the flight runs";
        // The timer launches planes and the controller launches stars; both stop here. The flight
        // timer's limit then goes up to a million seconds, more than 11 days, so the stage does
        // not complete during a test.
        traffic->planesSpawnTimer->Stop();
        stars->SetEnabled(false);
        Find("Flight")->GetComponent<ActionStage>()->gameTimeTimer->maxTime = 1e6f;
    }
    Plane* PlaneNamed(const std::string& name) {
        return Find("Traffic/Plane " + name)->GetComponent<Plane>();
    }
    static int VisibleFingers() {
        int n = 0;
        // Counts over the finger manager's own list and not through the scene, so a finger that
        // outlived its scene would still be found.
        for (auto* f : Kormo_Tutorials::FingerManager::Fingers())
            if (f && f->gameObject()->activeInHierarchy()) ++n;
        return n;
    }
    // Gives both states in one string, up first: "up/-" means that the up button alone can be
    // pressed, "-/-" that both are blocked.
    std::string Buttons() const {
        return std::string(up->interactable() ? "up" : "-") + "/" + (down->interactable() ? "down" : "-");
    }

    // Borrowed from the loaded scene, which owns them. They hold until the scene goes, and SetUp
    // looks them up again for every new one.
    PilotPlayer* player = nullptr;
    Engine::Button* up = nullptr;
    Engine::Button* down = nullptr;
    Line* top = nullptr;
    Line* middle = nullptr;
    Line* bottom = nullptr;
    ControllsTutorial* lesson = nullptr;
    Traffic* traffic = nullptr;
    StarsController* stars = nullptr;
    Game::CutsceneHandler* handler = nullptr;
};

TEST_F(PilotTest, SkippingTheStartCutsceneJumpsThePlaneAndTheCameraToTheirEndsAndSwitchesTheObjects) {
    // Half a second is well inside the default 3 s flight, so the skip has a running cutscene to
    // cut short.
    harness().StepSeconds(0.5);
    ASSERT_TRUE(Find("Skip Canvas/Skip Overlay")->activeSelf())
        << "the skip button shows during the cutscene";
    handler->Skip();
    // No frame is stepped after the skip: the jump to the end and the switch of the objects must
    // both happen within the call itself.
    const Engine::Vector3 plane = Find("Player Plane")->transform()->position();
    const Engine::Vector3 end = Find("Take Off 4")->transform()->position();
    EXPECT_NEAR(plane.x, end.x, 1e-3f);
    EXPECT_NEAR(plane.y, end.y, 1e-3f);
    const Engine::Vector3 camera = Find("Main Camera")->transform()->position();
    EXPECT_NEAR(camera.y, Find("Camera Flight Point")->transform()->position().y, 1e-3f);
    EXPECT_TRUE(Find("Moving Clouds")->activeSelf()) << "the flying clouds come on at the cutscene's end";
    EXPECT_FALSE(Find("Airport")->activeSelf()) << "the airport goes away at the cutscene's end";
    EXPECT_FALSE(Find("Skip Canvas/Skip Overlay")->activeSelf()) << "the skip button hides with the cutscene";
}

// Up, down, down, up: before each press only the button the finger shows can be pressed, and
// a press of the other one changes nothing.
TEST_F(PilotTest, TheLessonLetsOnlyTheShownButtonBePressedAndEndsOnTheMiddleLine) {
    ToTheLesson();
    struct Press {
        const char* button;
        const char* allowed;
        Line* after;
    };
    // Starting from the middle line, the four presses lead to top, middle, bottom and back to
    // middle, so each button is tried from an outer line and from the middle.
    const Press presses[] = {{"Up Button", "up/-", top},
                             {"Down Button", "-/down", middle},
                             {"Down Button", "-/down", bottom},
                             {"Up Button", "up/-", middle}};
    int i = 0;
    for (const Press& p : presses) {
        SCOPED_TRACE("press " + std::to_string(++i));
        EXPECT_EQ(Buttons(), p.allowed);
        EXPECT_EQ(VisibleFingers(), 1) << "the finger shows the button";
        // The names are compared as strings, since comparing the two pointers would test addresses
        // and not text.
        const char* other = std::string(p.button) == "Up Button" ? "Down Button" : "Up Button";
        Line* before = player->GetLine();
        // The wrong button is tapped first, while the lesson waits for the right one; the plane's
        // line must stay as it was.
        harness().Tap(other);
        harness().StepFrames(2);
        EXPECT_EQ(player->GetLine(), before) << "the other button is blocked";
        harness().Tap(p.button);
        harness().StepFrames(2);
        EXPECT_EQ(player->GetLine(), p.after);
        EXPECT_EQ(Buttons(), "-/-") << "both buttons wait out the move";
        EXPECT_EQ(VisibleFingers(), 0) << "the finger hides while the plane moves";
        // Outlasts the default 0.5 s move, after which the lesson shows its next button or, after
        // the fourth press, ends.
        harness().StepSeconds(0.6);
    }
    // The lesson waits at step 1, and each press takes two steps, one for the click and one for
    // the wait after it: 1 + 4 * 2 = 9.
    EXPECT_EQ(lesson->step(), 9);
    EXPECT_TRUE(traffic->enabled()) << "the flight follows the lesson";
    EXPECT_EQ(Buttons(), "up/down") << "on the middle line both buttons work";
    EXPECT_NEAR(player->Position().y, middle->Center().y, 1e-3f);
}

// Taps while the buttons slide in, before the lesson: the plane stays on the middle line and
// the lesson still offers its first button.
TEST_F(PilotTest, PressesBeforeTheLessonMoveNothingAndTheLessonStillStarts) {
    auto* slides = Find("Show Buttons")->GetComponent<ShowControlls>();
    // Stops in the middle of the top button's slide, once its x has come down to 1000 or less,
    // when the button is on its way in but the lesson has not begun.
    for (int i = 0; i < 900 && slides->top.target->anchoredPosition.x > 1000; ++i) harness().StepFrames(1);
    ASSERT_EQ(lesson->step(), 0) << "still before the lesson";
    // The click events are raised directly, so they reach their listeners without depending on
    // where the sliding buttons are. Up, down, up adds up to one line upward: if the presses
    // counted, the plane would end on the top line and not the middle.
    up->onClick.Invoke();
    down->onClick.Invoke();
    up->onClick.Invoke();
    EXPECT_EQ(player->GetLine(), middle);
    ToTheLesson();
    EXPECT_EQ(player->GetLine(), middle);
    EXPECT_EQ(Buttons(), "up/-") << "the first step's button can be pressed";
    harness().Tap("Up Button");
    harness().StepFrames(2);
    EXPECT_EQ(player->GetLine(), top);
}

// A skip at every point of the lesson, the plane on whichever line it reached.
TEST_F(PilotTest, SkippingTheLessonAtAnyStepLeavesBothButtonsUsableAndThePlaneOnTheMiddleLine) {
    const std::vector<const char*> presses = {"Up Button", "Down Button", "Down Button", "Up Button"};
    // With 0, 1, 2 and 3 presses the plane is heading for the middle, top, middle and bottom line.
    // Each count is tried at rest and in mid-move, except 0, which has no move to interrupt; that
    // makes seven cases.
    for (int pressesBefore = 0; pressesBefore <= 3; ++pressesBefore) {
        for (bool midMove : {false, true}) {
            if (pressesBefore == 0 && midMove) continue;
            SCOPED_TRACE("after " + std::to_string(pressesBefore) + " presses" +
                         (midMove ? ", mid-move" : ""));
            // A fresh scene for each case.
            TearDown();
            // Looks up the fixture's pointers again, since those of the scene just torn down no
            // longer hold. The last scene is left to the test framework's own TearDown.
            SetUp();
            ToTheLesson();
            for (int i = 0; i < pressesBefore; ++i) {
                harness().Tap(presses[static_cast<std::size_t>(i)]);
                // The last press alone is cut short. For two presses in mid-move the waits are 0.6
                // s and then 0.1 s, so the skip comes while the second move is under way.
                harness().StepSeconds(i + 1 == pressesBefore && midMove ? 0.1 : 0.6);
            }
            handler->Skip();
            // The step, the line and the buttons must be right as soon as Skip returns. The
            // plane's position is checked later, because the plane may still be travelling to the
            // line it was given.
            EXPECT_EQ(lesson->step(), 9);
            EXPECT_EQ(player->GetLine(), middle);
            EXPECT_EQ(Buttons(), "up/down");
            // Long enough for a wait left over from the interrupted press to fire, which would
            // show as a blocked button or a finger.
            harness().StepSeconds(0.7);
            EXPECT_EQ(VisibleFingers(), 0) << "the finger stops";
            EXPECT_EQ(Buttons(), "up/down") << "no late step of the lesson blocks a button";
            EXPECT_NEAR(player->Position().y, middle->Center().y, 1e-3f);
        }
    }
}

TEST_F(PilotTest, AnOuterLinesOutwardButtonOnlyBlocksBothForTheMoveTime) {
    ToAQuietFlight();
    auto* controls = Find("Controls")->GetComponent<PilotPlayerControlls>();
    // The handlers are called through member pointers and not by tapping, because on an outer line
    // the outward button is disabled and a tap would not reach its handler.
    struct Case {
        Line* line;
        void (PilotPlayerControlls::*press)();
        const char* afterBlock;
    };
    const Case cases[] = {{top, &PilotPlayerControlls::TopPressed, "-/down"},
                          {bottom, &PilotPlayerControlls::BottomPressed, "up/-"}};
    for (const Case& c : cases) {
        player->Move(c.line);
        harness().StepSeconds(0.6);
        (controls->*c.press)();
        EXPECT_EQ(player->GetLine(), c.line) << "nothing beyond an outer line";
        EXPECT_EQ(Buttons(), "-/-");
        // The two waits add up to 0.8 + 0.4 = 1.2 move times, so the buttons are checked shortly
        // before and shortly after the block should end. With a move time of 0.5 s that is at 0.4
        // s and 0.6 s.
        harness().StepSeconds(controls->playerMoveTime * 0.8);
        EXPECT_EQ(Buttons(), "-/-") << "still blocked before the move time";
        harness().StepSeconds(controls->playerMoveTime * 0.4);
        EXPECT_EQ(Buttons(), c.afterBlock) << "only the inward button comes back";
    }
}

TEST_F(PilotTest, TheDialTurnsOnceClockwiseAndFillsOverTheFlight) {
    ToTheLesson();
    // The flight starts with this skip, and the checks count from here. ToAQuietFlight would not
    // do: it uses up 0.6 s of the dial's turn and stretches the flight timer, so the end would not
    // come.
    handler->Skip();
    auto* dial = Find("Dial")->GetComponent<GameTimeUI>();
    auto* flight = Find("Flight")->GetComponent<ActionStage>();
    const float seconds = flight->targetGameTime;
    struct Check {
        float share;
        float fill;
        float angle;  // local z, degrees in (-180, 180]
    };
    // Clockwise is negative around z, so a quarter turn is -90 degrees, half is 180 and three
    // quarters, -270, is the same direction as 90.
    const Check checks[] = {{0.25f, 0.25f, -90}, {0.5f, 0.5f, 180}, {0.75f, 0.75f, 90}};
    float done = 0;
    for (const Check& c : checks) {
        // The shares count from the start of the flight, so the time already stepped is taken off.
        // With 30 s the stops are at 7.5, 15 and 22.5 s.
        harness().StepSeconds(seconds * c.share - done);
        done = seconds * c.share;
        EXPECT_NEAR(dial->fill->fillAmount, c.fill, 0.01f);
        const float z = dial->arrowTransform->localEulerAngles().z;
        // Brings the difference into -180 to 180 degrees: a hand read as 270 against the expected
        // -90 differs by 360, which becomes 0. For a 30 s flight the 1 degree allowed is about
        // 0.08 s.
        const float d = std::remainder(z - c.angle, 360.f);
        EXPECT_NEAR(d, 0, 1.f) << "hand at " << z << " degrees at " << c.share << " of the flight";
    }
    // The last quarter plus a little more, so that the flight's end has surely been handled.
    harness().StepSeconds(seconds * 0.25f + 0.1f);
    EXPECT_FLOAT_EQ(dial->fill->fillAmount, 1) << "full when the flight ends";
    EXPECT_FALSE(traffic->enabled()) << "no new planes after the flight";
    EXPECT_FALSE(stars->enabled()) << "no new stars after the flight";
}

// Oncoming planes stop the gap in front of the nose, planes from behind the gap behind the
// tail; each waits with the tip pointing away from it and flies on after a press.
TEST_F(PilotTest, ATrafficPlaneStopsTheGapAwayWaitsWithATipAndFliesOnAfterAPress) {
    ToAQuietFlight();
    struct Case {
        const char* plane;
        Line* line;
        const char* press;
        const char* tipButton;  // null: either
    };
    // From the middle line either button leads away. From an outer line the press must be the
    // inward one, since the outward button changes no line.
    const Case cases[] = {{"Red", middle, "Down Button", nullptr},
                          {"Orange", bottom, "Up Button", "Up Button"},
                          {"Green", top, "Down Button", "Down Button"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        player->Move(c.line);
        harness().StepSeconds(0.6);
        Plane* plane = PlaneNamed(c.plane);
        auto* busy = plane->gameObject()->GetComponent<PlaneBussyState>();
        auto* close = plane->gameObject()->GetComponent<PlaneCloseToPlayerState>();
        plane->Show(c.line);
        // Show puts the plane on its line, but the list of flying planes is normally filled by the
        // launch, which this test goes around, so the plane is added by hand.
        traffic->planesOnField.push_back(Engine::Handle<Plane>(plane));
        EXPECT_FALSE(c.line->IsFree()) << "the plane holds its line";
        for (int i = 0; i < 900 && !busy->enabled(); ++i) harness().StepFrames(1);
        ASSERT_TRUE(busy->enabled()) << "the plane reached the player's plane";
        // Lets the plane finish its push to the stopping distance before the gap is measured.
        harness().StepSeconds(busy->pushTime + 0.2);
        // Measured along the plane's direction so that it is positive on either side: with the
        // player at -4.5, an oncoming plane at -1.5 and one from behind at -7.5 both give 3.
        const float gap = plane->IsOncoming() ? plane->Position().x - player->Position().x
                                              : player->Position().x - plane->Position().x;
        EXPECT_NEAR(gap, close->minDistance, 0.02f) << (plane->IsOncoming() ? "in front" : "behind");
        const float waiting = plane->Position().x;
        harness().StepSeconds(1);
        EXPECT_FLOAT_EQ(plane->Position().x, waiting) << "a waiting plane hovers";

        auto* tip = Find("Flight Tip")->GetComponent<PilotActionStageTip>();
        EXPECT_FALSE(tip->isRunning()) << "no tip before the idle time";
        harness().StepSeconds(busy->idleTimer->maxTime);
        ASSERT_TRUE(tip->isRunning()) << "the tip shows while the plane waits";
        EXPECT_EQ(VisibleFingers(), 1);
        const std::string pointed = tip->pointed()->gameObject()->name();
        if (c.tipButton)
            EXPECT_EQ(pointed, c.tipButton) << "from an outer line the tip points to the middle";
        else
            EXPECT_TRUE(pointed == "Up Button" || pointed == "Down Button") << pointed;

        harness().Tap(c.press);
        harness().StepFrames(2);
        EXPECT_FALSE(busy->enabled()) << "the plane flies on at the next physics step, mid-move";
        EXPECT_FALSE(tip->isRunning()) << "the tip goes with the line change";
        EXPECT_EQ(VisibleFingers(), 0);
        harness().StepSeconds(0.3);
        EXPECT_NE(plane->Position().x, waiting) << "flying again";
        // The plane must fly out beyond the bound before its line is checked, because it holds the
        // line until it hides.
        for (int i = 0; i < 900 && plane->IsActive(); ++i) harness().StepFrames(1);
        EXPECT_FALSE(plane->IsActive()) << "hidden beyond the bound";
        EXPECT_TRUE(c.line->IsFree()) << "its line is free again";
        harness().StepSeconds(0.6);
    }
}

TEST_F(PilotTest, WithEveryLineHeldNoPlaneOrStarIsLaunchedButTheLaunchersGoOn) {
    ToAQuietFlight();
    // Takes the lines without any plane or star on them, so nothing flying can free one during the
    // wait.
    for (Line* l : {top, middle, bottom}) l->Take();
    stars->SetEnabled(true);
    // ToAQuietFlight stopped this timer, so it is run again with the launch as its callback;
    // enabling the stars starts their routine anew.
    traffic->planesSpawnTimer->Run({traffic, &Traffic::LaunchRandomPlane}, traffic->gameObject());
    // With star intervals of 1 to 2 s, the default, this covers several refused launches, so a
    // launcher that gave up after the first would be noticed.
    harness().StepSeconds(12);
    EXPECT_TRUE(traffic->planesOnField.empty()) << "no plane without a free line";
    EXPECT_TRUE(stars->activeStars.empty()) << "no star without a free line";
    EXPECT_TRUE(traffic->planesSpawnTimer->isRunning()) << "the spawn timer goes on";
    EXPECT_TRUE(stars->spawnRoutine.IsRunning()) << "the launch routine goes on";
    middle->Free();
    harness().StepSeconds(6);
    EXPECT_FALSE(middle->IsFree()) << "a freed line is taken by the next launch";
}

// Fewer planes than lines: a launch that finds every plane flying launches nothing, and the
// flying plane keeps its place and its line.
TEST_F(PilotTest, ALaunchWithEveryPlaneFlyingTakesNoPlaneOffItsLine) {
    ToAQuietFlight();
    auto* pool = Find("Traffic")->GetComponent<PlanesPool>();
    // One plane for three lines: a line is still free at every later launch, so the lack of a
    // plane is the reason to refuse.
    pool->avaiablePlanes.resize(1);
    traffic->LaunchRandomPlane();
    ASSERT_EQ(traffic->planesOnField.size(), 1u);
    Plane* flying = traffic->planesOnField.front().Get();
    Line* held = flying->GetLine();
    harness().StepSeconds(0.5);
    const float x = flying->Position().x;
    for (int i = 0; i < 5; ++i) traffic->LaunchRandomPlane();
    EXPECT_EQ(traffic->planesOnField.size(), 1u) << "no second launch of the same plane";
    EXPECT_EQ(flying->GetLine(), held);
    EXPECT_FALSE(held->IsFree());
    int free = 0;
    for (Line* l : {top, middle, bottom}) free += l->IsFree() ? 1 : 0;
    // Of the three lines the flying plane holds one. A refused launch that took its line before
    // looking for a plane would leave fewer free.
    EXPECT_EQ(free, 2) << "the refused launches hold no line";
    harness().StepFrames(1);
    EXPECT_LT(std::fabs(flying->Position().x - x), 0.2f) << "the flying plane was not moved back to an entry";
}

TEST_F(PilotTest, NoMoreThanTheMostStarsFlyAndEachCollectedStarFliesToTheCounter) {
    ToAQuietFlight();
    // The player's plane sits far from every line, so no star is collected on its own.
    player->gameObject()->transform()->SetPosition({-4.5f, 20, 0});
    stars->SetEnabled(true);
    std::size_t most = 0;
    // The size is read after every frame, so going over the cap even briefly is caught. The check
    // below asks for equality, because the cap must also be reached.
    for (int i = 0; i < 60 * 12; ++i) {
        harness().StepFrames(1);
        most = std::max(most, stars->activeStars.size());
    }
    EXPECT_EQ(most, static_cast<std::size_t>(stars->maxActiveStars));
    stars->SetEnabled(false);

    // Three stars collected at once: three flying stars, the count shown as each arrives.
    auto* counter = Find("Star Counter")->GetComponent<StarsCounter>();
    auto* text = Find("Star Count")->GetComponent<Engine::Text>();
    const int before = counter->collected;
    // Called directly, without the collector, so all three are thrown before a frame passes. The
    // start points differ in height, and the default ring of 5 effects has enough for each star to
    // get its own.
    for (int i = 0; i < 3; ++i) counter->AddStar({0, static_cast<float>(i), 0});
    EXPECT_EQ(counter->collected, before + 3);
    int flying = 0;
    for (auto* effect : Find("Collected Stars")->GetComponentsInChildren<CollectedStar>())
        if (effect->star->activeSelf()) ++flying;
    EXPECT_EQ(flying, 3) << "each star its own flying effect";
    // At the default speeds of 10 to 12 units per second this covers flights of up to 20 units,
    // enough for the arrivals to bring the shown number up to the count.
    harness().StepSeconds(2);
    EXPECT_EQ(text->text, std::to_string(before + 3));
}

TEST_F(PilotTest, LeavingMidFlightLeavesNoFingerAndNoErrorBehind) {
    ToAQuietFlight();
    player->Move(bottom);
    harness().StepSeconds(0.6);
    Plane* plane = PlaneNamed("Purple");
    plane->Show(bottom);
    traffic->planesOnField.push_back(Engine::Handle<Plane>(plane));
    // Long enough for the plane to arrive, stop and wait out its idle time, so the scene is left
    // with a tip and its finger on the screen.
    harness().StepSeconds(10);
    ASSERT_EQ(VisibleFingers(), 1) << "the tip shows while the plane waits";
    SceneLoaderBase::SwitchToScene("SchoolRoom", 0.02f);
    boot->FinishTransition();
    harness().StepSeconds(1);
    EXPECT_EQ(VisibleFingers(), 0) << "no finger outlives the scene";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

}  // namespace
