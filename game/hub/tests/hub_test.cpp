// The school-room hub on the framework's test boot with the shipped scene: a new order of
// the professions on every visit, the teacher's question and the kids' hands, taps during the
// question and during a kid's short joy, automatic choices, the finger hints, the scene data's
// limits (more buttons than professions, a missing question, more hands than kids), and the
// profession's scene loading with the chosen kid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/controller/audio_controller.h"
#include "audio/facade/audio_toggle.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/hub/controller.h"
#include "game/hub/hub_types.h"
#include "game/scenes/player.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace Game::SchoolRoom {
namespace {

using Kormo::SceneManagement::SceneLoaderBase;
namespace fs = std::filesystem;

// The order matters: the test of the raised hands compares them with this list index by index, so
// it has to follow the order of the characters in the scene data.
constexpr const char* kKids[] = {"Zumbel", "Rhino", "Cat", "Dog", "Pig", "Raccoon"};
// The scenes the professions lead to (the taxi into its intro).
constexpr const char* kProfessionScenes[] = {"TaxiDriverStartCutScene",
                                             "RoadRepair",
                                             "IceCream",
                                             "DoctorRoom",
                                             "Fireman",
                                             "LibraryGame",
                                             "Astronaut",
                                             "Pilot",
                                             "CleanMaster"};

class HubTest : public ::testing::Test {
protected:
    // Only the school room is read from a file. The other scenes have an empty path and serve as
    // places to arrive at, which is enough to check where a choice leads.
    static Kormo::Testing::TestBootDef Boot(std::vector<std::string> built) {
        Kormo::Testing::TestBootDef def;
        def.buildList = {{"InitScene", ""}, {"MainMenu", ""}, {"SchoolRoom", "Scenes/SchoolRoom.json"}};
        for (const std::string& scene : built) def.buildList.push_back({scene, ""});
        // One frame is 0.02 s, so 50 frames make a second. The fade test turns frames back into
        // seconds with the same number.
        def.step = 0.02;
        def.registerTypes = [] {
            Kormo::Audio::RegisterAudioTypes();
            Game::Testing::RegisterSharedGameTypes();
            RegisterHubTypes();
        };
        return def;
    }

    void SetUp() override {
        Start(std::vector<std::string>(std::begin(kProfessionScenes), std::end(kProfessionScenes)));
    }
    // Boots with the given profession scenes and goes on until the main menu is the current scene,
    // where each test begins. A failed assertion here leaves only this helper, not the test that
    // called it.
    void Start(std::vector<std::string> built) {
        boot = std::make_unique<Kormo::Testing::TestBoot>(Boot(std::move(built)));
        ASSERT_TRUE(boot->booted());
        harness().StepFrames(1);
        boot->FinishTransition();
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
    }
    void TearDown() override {
        // A test that stops time and then fails would otherwise hand its time scale of 0 to the
        // next one.
        Engine::Time::SetTimeScale(1);
        boot.reset();
    }
    Engine::Testing::Harness& harness() { return boot->harness(); }
    // Seconds of the teacher's question about `profession`, the voice the build made.
    static float Question(const std::string& profession) {
        // The clip's name is built from the profession's name. Tests time their steps by the real
        // length, so a newly recorded question does not break them. A missing clip fails the test
        // and counts as 0 s.
        const Kormo::Audio::Clip clip =
            Kormo::Audio::AudioControllerBase::GetSound("Teacher_Ask_" + profession);
        EXPECT_TRUE(clip) << "no question for " << profession;
        return clip ? clip->length() : 0.f;
    }

    // Goes to the school room as the game does, with a short fade.
    void GoToSchoolRoom() {
        SceneLoaderBase::SwitchToScene("SchoolRoom", 0.02f);
        boot->FinishTransition();
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom") << harness().LogText();
    }
    // Enters the school room; returns when the buttons are out.
    void Enter() {
        GoToSchoolRoom();
        WaitForTheBoard();
    }
    // Steps until the last button is out and the board waits for a tap.
    void WaitForTheBoard() {
        // The idle timer starts once the board waits for a tap, which makes it the sign to look
        // for. The limit of 500 frames is 10 s, so a board that never gets there fails instead of
        // hanging.
        for (int i = 0; i < 500 && !selectProfession()->idleTimer->isRunning(); ++i) harness().StepFrames(1);
        ASSERT_TRUE(selectProfession()->idleTimer->isRunning()) << harness().LogText();
    }
    Character* Kid(const std::string& name) {
        Engine::GameObject* o = harness().Find("Kid " + name);
        return o ? o->GetComponent<Character>() : nullptr;
    }
    template <class T>
    T* Get(const char* object) {
        Engine::GameObject* o = harness().Find(object);
        T* found = o ? o->GetComponent<T>() : nullptr;
        // Throws instead of returning null, because the callers use the result at once. GoogleTest
        // reports the exception as a failure of that test, with the object's name.
        if (!found) throw std::runtime_error(std::string("no ") + object + " in the scene");
        return found;
    }
    Teacher* teacher() { return Get<Teacher>("Teacher"); }
    SelectProfession* selectProfession() { return Get<SelectProfession>("School Room"); }
    SelectCharacter* selectCharacter() { return Get<SelectCharacter>("School Room"); }
    static std::string Clip(Character* kid) {
        // Track 0 is the one Character::PlayAnimation sets. A track with no entry gives an empty
        // name.
        auto entry = kid->skeleton->GetCurrent(0);
        return entry ? entry->animationName() : std::string();
    }
    std::vector<std::string> Raised() {
        std::vector<std::string> raised;
        // A raised hand is recognised by the clip being played, so this checks what is seen and
        // not the handsUpKids list. The result is in the order of kKids.
        for (const char* kid : kKids)
            if (Clip(Kid(kid)) == "HandUpLoop") raised.push_back(kid);
        return raised;
    }
    // The professions on the shown buttons, in button order.
    std::vector<std::string> Board() {
        std::vector<std::string> shown;
        // A button counts only when it and its parents are active, so buttons still to come are
        // left out, and all of them are once their parent is hidden.
        for (const auto& b : selectProfession()->buttons)
            if (b && b->Profession() && b->gameObject()->activeInHierarchy())
                shown.push_back(std::string(b->Profession()->name()));
        return shown;
    }
    ProfessionButton* ButtonOf(const std::string& profession) {
        // Unlike Board, this does not ask whether the button is visible.
        for (const auto& b : selectProfession()->buttons)
            if (b && b->Profession() && b->Profession()->name() == profession) return b.Get();
        return nullptr;
    }
    // Taps the button showing `profession` on the board.
    void TapProfession(const std::string& profession) {
        ProfessionButton* button = ButtonOf(profession);
        ASSERT_NE(button, nullptr) << profession;
        // The tap goes through the input by the object's name, so it also proves that the button
        // can be reached, which calling Select directly would not.
        ASSERT_TRUE(harness().Tap(button->gameObject()->name())) << harness().LogText();
    }
    int OccupiedFingers() {
        int n = 0;
        // A finger that is not available is in use by a tutorial, so this is the number of hints
        // on screen.
        for (auto* f : Kormo_Tutorials::FingerManager::Fingers()) n += f->isAvaliable() ? 0 : 1;
        return n;
    }

    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

TEST_F(HubTest, EveryVisitShowsTheProfessionsInANewOrderAndTheSceneDataListKeepsItsOwn) {
    // The set keeps only distinct orders, so three visits must leave three entries. Nine
    // professions have 362880 possible orders, which makes a repeat by chance very unlikely.
    std::set<std::vector<std::string>> orders;
    std::vector<std::string> listed;
    for (int visit = 0; visit < 3; ++visit) {
        Enter();
        std::vector<std::string> shown = Board();
        EXPECT_EQ(shown.size(), 9u) << "every built profession on the board";
        orders.insert(shown);
        std::vector<std::string> list;
        for (const auto& p : selectProfession()->professions) list.push_back(std::string(p->name()));
        // The first visit's list is the reference for the later ones. A shuffle made on the list
        // itself, not on a copy, would show up in the next comparison.
        if (listed.empty()) listed = list;
        EXPECT_EQ(list, listed) << "the scene data's list is not shuffled";
        // Sorted, the two lists compare by content alone, and a profession shown twice or left out
        // would still differ.
        std::sort(shown.begin(), shown.end());
        std::sort(list.begin(), list.end());
        EXPECT_EQ(shown, list) << "each profession once";
    }
    EXPECT_EQ(orders.size(), 3u) << "a new order on every visit";
    const std::vector<std::string> sceneOrder = {"TaxiDriver", "RoadRepair", "IceCream",
                                                 "Doctor",     "Fireman",    "Librarian",
                                                 "Astronaut",  "Pilot",      "WindowCleaner"};
    EXPECT_EQ(listed, sceneOrder);
}

TEST_F(HubTest, TheBoardShowsItsButtonsOneByOneAfterItSlidesIn) {
    GoToSchoolRoom();
    auto* board = harness().Find("Board")->rectTransform();
    // Read before any time passes, as the place the board must still have during its delay.
    const float hidden = board->anchoredPosition.y;
    // Counted from the end of the transition, the checks fall at 0.3 s (still waiting), 1.3 s (in
    // place), 1.6 s (some buttons) and 3.6 s (all nine).
    harness().StepSeconds(0.3);
    EXPECT_FLOAT_EQ(board->anchoredPosition.y, hidden) << "the board waits for its delay";
    EXPECT_TRUE(Board().empty());
    harness().StepSeconds(1.0);
    EXPECT_NEAR(board->anchoredPosition.y,
                harness().Find("Board Visible Point")->rectTransform()->anchoredPosition.y, 0.5f);
    harness().StepSeconds(0.3);
    const std::size_t early = Board().size();
    EXPECT_GE(early, 1u);
    EXPECT_LT(early, 9u) << "one button after the other";
    harness().StepSeconds(2);
    EXPECT_EQ(Board().size(), 9u);
}

TEST_F(HubTest, AKidTappedWhileTheTeacherSpeaksIsChosenAtOnceAndNoHandsGoUp) {
    Enter();
    // A long fade keeps the school room on screen past the end of the question.
    harness().Find("School Room")->GetComponent<SceneSwitcher>()->fadeDuration = 5;
    const float question = Question("Doctor");
    // The next check comes 0.4 s into the question, so the voice must be clearly longer than that
    // for the tap to fall inside it.
    ASSERT_GT(question, 0.8f);
    TapProfession("Doctor");
    harness().StepSeconds(0.4);
    EXPECT_EQ(teacher()->skeleton->GetCurrent(0)->animationName(), "talk") << "the question is being asked";
    EXPECT_TRUE(Raised().empty());
    ASSERT_TRUE(harness().Tap("Kid Dog")) << harness().LogText();
    // The tap runs through Choose and the controller within the same call, so the player kid is
    // already set without another step.
    EXPECT_EQ(PlayerCharacter::ID(), CharacterID::Dog);
    EXPECT_EQ(Clip(Kid("Dog")), "Joy");
    // This passes the end of the question by 0.6 s in total. HandsUp is called then, but finds the
    // choice closed and starts neither hands nor timers.
    harness().StepSeconds(question + 0.2);
    EXPECT_EQ(teacher()->skeleton->GetCurrent(0)->animationName(), "Idle") << "the question ended";
    EXPECT_TRUE(Raised().empty()) << "no hands after the question either";
    EXPECT_FALSE(selectCharacter()->idleTimer->isRunning());
    EXPECT_FALSE(selectCharacter()->autoSelectTimer->isRunning());
}

TEST_F(HubTest, AfterTheQuestionTwoOrThreeOfTheFirstKidsRaiseTheirHands) {
    std::set<std::size_t> counts;
    // Several seeds are used because one visit shows only one count. The seed is set before
    // entering, so it also decides the order of the board.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Engine::Random::InitState(seed);
        Enter();
        TapProfession("Pilot");
        // Checks 0.3 s before the end of the question and, after the next step of 0.6 s, 0.3 s
        // past it.
        harness().StepSeconds(Question("Pilot") - 0.3);
        EXPECT_TRUE(Raised().empty()) << "not before the question ends";
        harness().StepSeconds(0.6);
        const std::vector<std::string> raised = Raised();
        counts.insert(raised.size());
        ASSERT_GE(raised.size(), 2u) << "seed " << seed;
        ASSERT_LE(raised.size(), 3u) << "seed " << seed;
        // Raised follows the order of kKids, so equal entries at each index mean that no kid was
        // passed over.
        for (std::size_t i = 0; i < raised.size(); ++i) EXPECT_EQ(raised[i], kKids[i]) << "the first kids";
        EXPECT_EQ(selectCharacter()->handsUpKids.size(), raised.size());
    }
    EXPECT_EQ(counts, (std::set<std::size_t>{2, 3})) << "both counts come up";
}

TEST_F(HubTest, AutoSelectionChoosesAnyKidAndTheChoiceSitsTheOthersAndLoadsTheScene) {
    bool unraisedChosen = false;
    // One pick may fall on a kid with a raised hand, so visits go on until one does not, for at
    // most 11 seeds. At most three of the six kids raise a hand, so such a pick should come early.
    for (std::uint32_t seed = 1; seed < 12 && !unraisedChosen; ++seed) {
        Engine::Random::InitState(seed);
        Enter();
        TapProfession("Librarian");
        harness().StepSeconds(Question("Librarian") + 0.3);
        const std::vector<std::string> raised = Raised();
        ASSERT_FALSE(raised.empty());
        // The timers began with the end of the question, 0.3 s ago. This step leads to 5.5 s, the
        // next to 19.8 s and the last to 20.4 s, just before and after the 20 s limit.
        harness().StepSeconds(5.2);
        ASSERT_EQ(OccupiedFingers(), 1) << "the hint on the kids after 5 s";
        const Kormo_Tutorials::Finger* finger = Kormo_Tutorials::FingerManager::Fingers().front();
        const Engine::Vector3 tip = finger->transform()->position();
        bool besideAKid = false;
        for (const char* kid : kKids) {
            // The finger's place is the kid's position plus the hint's fingerOffset. The hint may
            // choose any kid, so being close to one of them is enough.
            const Engine::Vector3 at = Kid(kid)->transform()->position() + Engine::Vector3{0.25f, 1.3f, 0};
            besideAKid = besideAKid || Engine::Vector3::Distance(at, tip) < 0.05f;
        }
        EXPECT_TRUE(besideAKid) << "the finger taps beside a kid (" << tip.x << ", " << tip.y << ")";
        harness().StepSeconds(14.3);
        EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "20 s without a tap before the pick";
        harness().StepSeconds(0.6);
        ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "seed " << seed << "\n" << harness().LogText();
        EXPECT_EQ(OccupiedFingers(), 0) << "the choice stops the hint";
        const std::string chosen(CharacterName(PlayerCharacter::ID()));
        // The clips are checked while the fade is still running, because the kids are gone once
        // the next scene has loaded.
        EXPECT_EQ(Clip(Kid(chosen)), "Joy");
        for (const std::string& r : raised) {
            if (r == chosen) continue;
            EXPECT_EQ(Clip(Kid(r)), "IdleSit") << r << " sits again";
        }
        unraisedChosen = std::find(raised.begin(), raised.end(), chosen) == raised.end();
        boot->FinishTransition();
        EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "LibraryGame");
        SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
        boot->FinishTransition();
    }
    EXPECT_TRUE(unraisedChosen) << "auto-selection may pick a kid without a raised hand";
}

TEST_F(HubTest, AProfessionIsPickedAfterTwentySecondsWithAFingerHintFromFiveSeconds) {
    Enter();
    EXPECT_EQ(OccupiedFingers(), 0);
    // Checks at 4.8 s and 5.2 s enclose the hint's start, and those at 19.8 s and 20.2 s the
    // automatic pick.
    harness().StepSeconds(4.8);
    EXPECT_EQ(OccupiedFingers(), 0) << "no hint before 5 s";
    harness().StepSeconds(0.4);
    EXPECT_EQ(OccupiedFingers(), 1) << "the hint's finger";
    harness().StepSeconds(14.6);
    EXPECT_EQ(selectProfession()->selected, nullptr);
    harness().StepSeconds(0.4);
    ASSERT_NE(selectProfession()->selected, nullptr) << "picked after 20 s";
    EXPECT_EQ(OccupiedFingers(), 0) << "the choice stops the hint";
    EXPECT_FALSE(harness().Find("Buttons")) << "the buttons give way to the chosen profession";
    auto* icon = harness().Find("Chosen Profession");
    ASSERT_NE(icon, nullptr);
    // Gives the icon time to finish growing to its full scale.
    harness().StepSeconds(1);
    EXPECT_NEAR(icon->transform()->localScale().x, 2.4f, 1e-3f);
}

TEST_F(HubTest, ATapDuringAKidsShortJoyIsIgnoredUntilJoyTimeHasPassed) {
    Enter();
    Character* cat = Kid("Cat");
    ASSERT_TRUE(harness().Tap("Kid Cat"));
    ASSERT_EQ(Clip(cat), cat->joySitAnimation);
    // The track entry is kept, not just its name: a restarted joy would have the same clip name
    // but a new entry.
    const auto first = cat->skeleton->GetCurrent(0);
    EXPECT_FALSE(first->loop) << "the seated joy plays once";
    // The joy runs on unscaled time: a paused game does not hold it.
    Engine::Time::SetTimeScale(0);
    // Half of the joy has passed at this tap. The next step leads to 1.1 s, past the default
    // joyTime of 1 s, and the kid must be seated although game time stands still.
    harness().StepSeconds(0.5);
    ASSERT_TRUE(harness().Tap("Kid Cat"));
    EXPECT_EQ(cat->skeleton->GetCurrent(0), first) << "ignored during the joy";
    harness().StepSeconds(0.6);
    EXPECT_EQ(Clip(cat), "IdleSit") << "back to sitting after joyTime";
    ASSERT_TRUE(harness().Tap("Kid Cat"));
    EXPECT_EQ(Clip(cat), cat->joySitAnimation);
    EXPECT_NE(cat->skeleton->GetCurrent(0), first) << "a new joy once joyTime has passed";
    Engine::Time::SetTimeScale(1);

    // Choosing a profession ends the short joy at once and switches it off.
    TapProfession("Fireman");
    // No time has passed since the second joy began, so only the completed call in
    // CharacterHappyWhenTap::OnDisable can have seated the cat.
    EXPECT_EQ(Clip(cat), "IdleSit");
    EXPECT_FALSE(cat->GetComponent<CharacterHappyWhenTap>()->enabled());
}

TEST_F(HubTest, TheChosenKidBecomesThePlayerAndTheProfessionsSceneLoadsWithTheSwittchersFade) {
    Enter();
    TapProfession("IceCream");
    harness().StepSeconds(Question("IceCream") + 0.3);
    // Set before the tap, because the controller reads the duration when the kid is chosen.
    Get<SceneSwitcher>("School Room")->fadeDuration = 1.5f;
    ASSERT_TRUE(harness().Tap("Kid Raccoon"));
    EXPECT_EQ(PlayerCharacter::ID(), CharacterID::Raccoon);
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "IceCream");
    const int frames = boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "IceCream");
    // A fade of 1.5 s is 75 frames. The bound of 1.45 s leaves room for a frame or two at its
    // edges, so at least 73 frames are needed.
    EXPECT_GE(frames * 0.02f, 1.45f) << "the switcher's fade to dark before the scene loads";
    EXPECT_EQ(PlayerCharacter::ID(), CharacterID::Raccoon) << "kept across the scene change";
}

TEST_F(HubTest, RunningAHintAgainStopsTheRunningOneFirst) {
    Enter();
    auto* tip = harness().Find("School Room")->GetComponent<SelectProfessionTip>();
    // Run is called directly, without waiting for the idle timer, three times in the same frame.
    tip->Run();
    tip->Run();
    tip->Run();
    harness().StepFrames(2);
    EXPECT_EQ(OccupiedFingers(), 1) << "one finger, not three";
    tip->Stop();
    EXPECT_EQ(OccupiedFingers(), 0);
    EXPECT_FALSE(tip->routine.IsRunning());
    // Long enough for a routine that had survived Stop to bring its finger back.
    harness().StepSeconds(3);
    EXPECT_EQ(OccupiedFingers(), 0) << "no routine left running";
}

TEST_F(HubTest, AProfessionWithoutAQuestionIsAskedWithoutAVoiceAndMoreHandsThanKidsRaiseEveryKid) {
    Enter();
    auto& asks = Get<TeacherAskStage>("School Room")->asks;
    // Takes the question out of the loaded scene's data, so the scene file itself stays as it is.
    std::erase_if(asks, [](const ProfessionAsk& a) { return a.profession->name() == "WindowCleaner"; });
    // Each count in this range is above the six kids, so the result does not depend on the draw.
    selectCharacter()->handsUpCount = {.min = 7, .max = 9};
    TapProfession("WindowCleaner");
    // With no voice to wait for, the hands must be up within this half second.
    harness().StepSeconds(0.5);
    EXPECT_EQ(Raised().size(), 6u) << "every kid, none twice";
    // The warning names the profession by its path, not by its short name.
    EXPECT_EQ(harness().CountLog("no question for Professions/WindowCleaner"), 1) << harness().LogText();
    EXPECT_EQ(harness().CountLog("every kid raises a hand"), 1);
}

TEST_F(HubTest, TheBackKeyLeavesTheSchoolRoomForTheMainMenu) {
    Enter();
    Engine::InputStep key;
    key.kind = Engine::InputStep::Kind::Key;
    key.key = Engine::KeyCode::Escape;
    // Sends the key through the input, as on a device, then lets the scene change it causes finish
    // before the name is checked.
    ASSERT_TRUE(harness().Play({key}));
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
}

// Screenshots a child would see, with checks of what they must show: the board with its
// icons, the finger over a button, and the chosen profession with hands raised.
TEST_F(HubTest, ScreenshotsOfTheBoardTheHintAndTheHandsUp) {
    // Set to the same size as the renderer's image, so that projected points and pixels read from
    // the image agree.
    Engine::Platform::SetScreenSize(640, 360);
    ASSERT_TRUE(Engine::Renderer::Init({.headless = true, .width = 640, .height = 360}));
    Enter();
    const auto screen = [](Engine::Vector3 world) {
        auto p = Engine::GetWorldProjection().worldToScreen(world);
        // A point that cannot be projected becomes (-1, -1), outside the image.
        return p ? *p : Engine::Vector2{-1, -1};
    };
    const auto isBoardGreen = [](Engine::Color c) {
        // Each channel may differ by less than 0.05 from the board's green, which allows for small
        // differences in rendering.
        return std::fabs(c.r - 0.184f) < 0.05f && std::fabs(c.g - 0.42f) < 0.05f &&
               std::fabs(c.b - 0.27f) < 0.05f;
    };
    // Whether some pixel within `radius` of `at` passes `test`.
    const auto anyNear = [](Engine::Vector2 at, int radius, auto test) {
        // Searches a square, not a circle: a radius of 12 covers 25 by 25 pixels.
        for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y)
            for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x)
                if (test(Engine::Renderer::ReadPixel(x, y))) return true;
        return false;
    };
    const fs::path folder = Engine::Testing::TempDir();
    ASSERT_TRUE(Engine::Renderer::Screenshot((folder / "school_room_board.png").string()));
    for (const auto& b : selectProfession()->buttons) {
        const Engine::Vector2 at = screen(b->transform()->position());
        // An icon may have gaps or be green in places, so one pixel of another colour near the
        // button's centre is enough.
        EXPECT_TRUE(anyNear(at, 12, [&](Engine::Color c) { return !isBoardGreen(c); }))
            << b->Profession()->name() << "'s icon shows on its button";
    }

    // Just past the 5 s after which the hint begins.
    harness().StepSeconds(5.3);
    ASSERT_EQ(OccupiedFingers(), 1);
    ASSERT_TRUE(Engine::Renderer::Screenshot((folder / "school_room_hint.png").string()));
    const Engine::Vector2 fingertip =
        screen(Kormo_Tutorials::FingerManager::Fingers().front()->transform()->position());
    // Looks for a bright pixel with strong red and little blue. The wide radius is needed because
    // the projected point is the finger object's position, and the hand is drawn around it.
    EXPECT_TRUE(anyNear(fingertip, 30, [](Engine::Color c) {
        return c.r > 0.8f && c.g > 0.6f && c.b < 0.5f;
    })) << "the hand's skin colour at the hinted button";

    TapProfession("Astronaut");
    // One second past the question, the hands are up and the icon has finished growing, so the
    // picture shows both.
    harness().StepSeconds(Question("Astronaut") + 1.0);
    ASSERT_GE(Raised().size(), 2u);
    ASSERT_TRUE(Engine::Renderer::Screenshot((folder / "school_room_hands_up.png").string()));
    const Engine::Vector2 centre = screen(harness().Find("Chosen Profession")->transform()->position());
    int icon = 0;
    // Samples 21 pixels along a line through the icon's centre, from -40 to 40 in steps of 4. More
    // than 8 of them must not be green; an empty board would give 0.
    for (int dx = -40; dx <= 40; dx += 4)
        icon += isBoardGreen(
                    Engine::Renderer::ReadPixel(static_cast<int>(centre.x) + dx, static_cast<int>(centre.y)))
                    ? 0
                    : 1;
    EXPECT_GT(icon, 8) << "the chosen profession fills the board's middle";
    std::printf("screenshots: %s/school_room_*.png\n", folder.string().c_str());
}

// A build with three of the professions' scenes, one of them unreadable.
class HubPartlyBuiltTest : public HubTest {
protected:
    // Replaces the base class's SetUp without calling it, so the game boots once, with these
    // scenes only.
    void SetUp() override { Start({"DoctorRoom", "Pilot", "LibraryGame"}); }
};

TEST_F(HubPartlyBuiltTest, OnlyBuiltProfessionsAreOfferedAndTheOtherButtonsStayHidden) {
    Enter();
    std::vector<std::string> shown = Board();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Doctor", "Librarian", "Pilot"}));
    int hidden = 0;
    // Nine buttons for three professions leave six. activeSelf looks at the button alone, so a
    // hidden parent would not count.
    for (const auto& b : selectProfession()->buttons) hidden += b->gameObject()->activeSelf() ? 0 : 1;
    EXPECT_EQ(hidden, 6);
    EXPECT_EQ(harness().CountLog("9 buttons for 3 professions"), 1);

    // The hint and the automatic pick only ever go to shown buttons.
    harness().StepSeconds(20.5);
    ASSERT_NE(selectProfession()->selected, nullptr);
    const std::string picked(selectProfession()->selected->name());
    EXPECT_TRUE(picked == "Doctor" || picked == "Librarian" || picked == "Pilot") << picked;
}

TEST_F(HubPartlyBuiltTest, AProfessionSceneThatCannotBeReadFallsBackToTheFirstScene) {
    // The build names a file that is not there: the scene loads empty, and the loader goes on
    // to the first scene rather than leave the child in front of nothing.
    boot.reset();
    auto def = Boot({"DoctorRoom"});
    // Boot adds the given scenes at the end, so the last entry is DoctorRoom.
    def.buildList.back().path = "Scenes/NoSuchScene.json";
    boot = std::make_unique<Kormo::Testing::TestBoot>(def);
    harness().StepFrames(1);
    boot->FinishTransition();
    // The school room itself still loads normally; only the scene behind the profession cannot be
    // read.
    Enter();
    TapProfession("Doctor");
    harness().StepSeconds(Question("Doctor") + 0.3);
    ASSERT_TRUE(harness().Tap("Kid Zumbel"));
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
}

}  // namespace
}  // namespace Game::SchoolRoom
