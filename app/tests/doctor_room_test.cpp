// The doctor's room as shipped, on the framework's test boot with every layer's types: three
// patients taken through the whole chain and back to the school room, the player's kid never a
// patient, early taps unheard, the next patient walking in while the last walks out, the tips
// stopped by the right tap, scene data that is short (changed copies of the shipped scene in a
// folder of the test's own), and leaving mid-round with nothing left running.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"
#include "app/tests/shipped_game.h"
#include "audio/facade/audio_facade.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/doctor/card_puzzle.h"
#include "game/minigames/doctor/doctor_room.h"
#include "game/minigames/doctor/doctor_stages.h"
#include "game/scenes/player.h"
#include "game/tutorials/finger.h"

namespace {

namespace fs = std::filesystem;
using Engine::GameObject;
using Engine::Vector3;
using Game::CharacterID;
using Kormo::AudioController;
using Kormo::SceneManagement::SceneLoaderBase;
using namespace Game::Doctor;
using Json = nlohmann::json;

// The clip names PlayingRoomSounds counts. It compares a playing clip's own name with this list,
// so a sound missing here would go on unnoticed after the room is left.
constexpr const char* kRoomSounds[] = {
    "Footsteps", "Doctor_XRay_Warmup", "Doctor_XRay_Hum", "Doctor_XRay_Done", "Whoosh", "Pop",
    "Tick",      "Board_Show",         "Paper_Rustle"};

Kormo::Testing::TestBootDef ShippedGame(std::string assetsRoot = {}) {
    Kormo::Testing::TestBootDef def = Professions::Testing::ShippedGameBoot("DoctorRoom");
    def.assetsRoot = std::move(assetsRoot);
    return def;
}

// A copy of the shipped assets whose doctor's room is the shipped one changed by `change`:
// the resources and the other scenes are links to the shipped ones.
std::string ChangedAssets(const std::string& name, const std::function<void(Json&)>& change) {
    // Only the doctor's room is a file of its own in the new folder. build.json is copied, and the
    // rest are symbolic links, so a test costs little and can't change the shipped scene through
    // its own copy.
    const fs::path shipped = PROFESSIONS_ASSETS_DIR;
    const fs::path dir = Professions::Testing::TestPath(name);
    // A folder left by an earlier run would make the link and copy calls below throw, as their
    // targets would already exist. remove_all deletes the links themselves and does not follow
    // them into the shipped assets.
    fs::remove_all(dir);
    fs::create_directories(dir / "Scenes");
    fs::create_directory_symlink(shipped / "Resources", dir / "Resources");
    fs::copy_file(shipped / "build.json", dir / "build.json");
    // The doctor's room must not be linked: the ofstream at the end would follow the link and
    // overwrite the shipped scene.
    for (const auto& entry : fs::directory_iterator(shipped / "Scenes"))
        if (entry.path().filename() != "DoctorRoom.json")
            fs::create_symlink(entry.path(), dir / "Scenes" / entry.path().filename());
    std::ifstream in(shipped / "Scenes/DoctorRoom.json");
    Json scene = Json::parse(in);
    change(scene);
    std::ofstream(dir / "Scenes/DoctorRoom.json") << scene.dump();
    return dir.string();
}

// The fields of the first component of `type` in the scene.
Json& FieldsOf(Json& scene, const std::string& type) {
    // A depth-first search, held in a std::function so that the lambda can call itself: an
    // object's own components are tried before its children, and the first match ends it. The
    // result points into `scene`, so a change through it is a change of the scene, and it holds
    // only until an enclosing array or object is altered.
    std::function<Json*(Json&)> find = [&](Json& objects) -> Json* {
        for (Json& o : objects) {
            for (Json& c : o["components"])
                if (c["type"] == type) return &c["fields"];
            // Asked with contains first, because operator[] on a non-const json object would add a
            // null "children" entry to the scene that is written out.
            if (o.contains("children"))
                if (Json* found = find(o["children"])) return found;
        }
        return nullptr;
    };
    Json* fields = find(scene["objects"]);
    // A type that is not found stops the test here, before any boot; otherwise a case could run on
    // a scene that was never changed.
    if (!fields) throw std::runtime_error("no " + type + " in the scene");
    return *fields;
}

// The fixture drives the room through one TestBoot at a time. Boot enters the room as a chosen
// kid, StepUntil moves the game on until a stage is reached, and Treat plays one patient's round
// with taps and SolvePuzzle. The room is looked up in the live scene, so pointers taken from it
// end with the scene or with `boot`.
class DoctorRoomTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Only while a boot runs: the audio controller made after a boot's reset would outlive
        // the engine.
        if (boot) AudioController::ReleaseOnChangeScene(true);
        // The player's kid is static state that outlives the boot, so it is put back even when no
        // boot is left.
        Game::PlayerCharacter::ResetID();
    }
    Engine::Testing::Harness& harness() { return boot->harness(); }

    // Enters the doctor's room as `player`, on the shipped assets unless a folder is given. The
    // ASSERTs in here return from Boot alone; the calling test goes on with its next line.
    void Boot(CharacterID player = CharacterID::Zumbel, std::string assets = {}) {
        Game::PlayerCharacter::SetID(player);
        // Seeded before the boot, so that draws made from Engine::Random during it start from the
        // same state on each run.
        Engine::Random::InitState(3);
        boot = std::make_unique<Kormo::Testing::TestBoot>(ShippedGame(std::move(assets)));
        ASSERT_TRUE(boot->booted());
        if (player != Game::PlayerCharacter::ID()) {
            // The boot resets the player's kid: the room is entered again as this kid's.
            Game::PlayerCharacter::SetID(player);
            // Entered with no transition time. When the boot has left the wanted kid in place this
            // is skipped, and the room of the boot itself is used.
            SceneLoaderBase::SwitchToScene("DoctorRoom", 0.f);
            boot->FinishTransition();
        }
        ASSERT_TRUE(Engine::AudioDevice::Open({}));
        ASSERT_NE(Room(), nullptr) << harness().LogText();
    }

    // Steps one frame at a time for about `seconds` at 60 frames a second, so 5 seconds give some
    // 300 frames. The condition is asked before each step, so one that already holds costs no
    // frame, and once more at the end, so one met by the last frame still counts.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        return done();
    }
    static DoctorRoomController* Room() { return GameObject::FindObjectOfType<DoctorRoomController>(); }
    // Null when there is no room or the room has no patient at the moment, which lets Treat poll
    // it while waiting.
    static Patient* Current() { return Room() ? Room()->patient.Get() : nullptr; }
    static bool ItemTicked(std::size_t i) { return Room()->progress->items[i].mark->activeSelf(); }
    // Aims 1.5 units above the patient's position: one standing at (2, -3) is tapped at (2, -1.5).
    // There must be a current patient.
    bool TapPatient() {
        const Vector3 at = Current()->transform()->position();
        return harness().TapWorld({at.x, at.y + 1.5f});
    }
    // Counts playing sounds, not names, so one clip playing twice gives 2. Sounds without a clip
    // are passed over.
    static int PlayingRoomSounds() {
        int count = 0;
        for (const auto& sound : AudioController::GetGroup(Kormo::StreamGroup::FX).GetAllPlaying())
            if (sound->GetClip() &&
                std::ranges::find(kRoomSounds, sound->GetClip()->name()) != std::end(kRoomSounds))
                ++count;
        return count;
    }
    // A finger that is not available is one in use, so a single such finger in the pool means a
    // tip is pointing.
    static bool FingerShown() {
        return std::ranges::any_of(Kormo_Tutorials::FingerManager::Fingers(),
                                   [](Kormo_Tutorials::Finger* f) { return !f->isAvaliable(); });
    }

    // Drops every snapshot of the quest on its place through the snapshots' drag handlers.
    void SolvePuzzle() {
        CardPuzzle* puzzle = Room()->cardPuzzle.Get();
        // The quest fills and its cards become enabled some time after the stage starts; a drop
        // before that would come too early.
        ASSERT_TRUE(StepUntil([puzzle] { return !puzzle->quest.empty() && puzzle->quest[0]->enabled(); }, 5));
        // Walks over a copy of the quest, so the loop stays valid even if a drop changes the
        // puzzle's own list.
        for (const auto& s : std::vector(puzzle->quest)) {
            Vector3 place;
            // The place is found by picture and not by index, as the cards and the targets need
            // not be in the same order.
            for (const auto& t : puzzle->targets)
                if (SamePicture(t->Sprite(), s->Sprite())) place = t->transform()->position();
            Game::PointerDragHandler& h = *s->dragHandler;
            // The handlers are invoked directly, in the order of a real drag: begin at the card,
            // drag to the place, end there. No pointer input is simulated, so what lies on top of
            // a card does not matter here.
            h.On_DragBegin.Invoke(h, s->Position());
            h.On_Drag.Invoke(h, place);
            harness().StepFrames(2);
            h.On_DragEnd.Invoke(h, place);
            harness().StepSeconds(0.3);
        }
    }

    // One patient from the walk-in to the end of the card puzzle; the patient it was.
    Patient* Treat() {
        // Follows the stages in order, waiting for each to run before giving the input it needs.
        // The checks are EXPECTs because gtest's ASSERT macros can't be used in a function that
        // returns a value. It returns right after the last card is dropped, so callers wait for
        // the ticked item themselves.
        DoctorRoomController* room = Room();
        Patient* patient = nullptr;
        // The condition also stores the patient it finds. The pointer is kept for the whole round
        // because Current() moves on to the next patient once the puzzle is solved.
        EXPECT_TRUE(
            StepUntil([&] { return (patient = Current()) && patient->gameObject()->activeSelf(); }, 5));
        if (!patient) return nullptr;
        // A later patient may have arrived already, having walked in while the test watched the
        // last one leave, so the early tap is tried only if the walk is still going on.
        if (room->patientEnterRoomStage->IsRunning()) {
            harness().StepSeconds(1);
            TapPatient();
            harness().StepFrames(2);
            EXPECT_FALSE(room->patientEnterCabineStage->IsRunning())
                << "a tap before the patient has arrived";
            EXPECT_FALSE(room->tapOnPatientStage->IsRunning());
        }
        EXPECT_TRUE(StepUntil([room] { return room->tapOnPatientStage->IsRunning(); }, 6));
        EXPECT_TRUE(TapPatient());
        EXPECT_TRUE(StepUntil([room] { return room->closeXRayStage->IsRunning(); }, 6));
        EXPECT_EQ(patient->transform()->parent(), room->patientEnterCabineStage->xray->OnChairPoint())
            << "seated on the chair";
        EXPECT_TRUE(harness().Tap("Curtain"));
        EXPECT_TRUE(StepUntil([room] { return room->pressButtonStage->IsRunning(); }, 3));
        EXPECT_TRUE(room->closeXRayStage->curtain->IsClosed());
        // The button comes up after its stage has started and hears no tap until then; 0.6 seconds
        // is enough, while 0.1 is too soon, as the test of the button shows.
        harness().StepSeconds(0.6);
        EXPECT_TRUE(harness().Tap("XRay Button"));
        EXPECT_TRUE(StepUntil([room] { return room->doXRayStage->IsRunning(); }, 2));
        EXPECT_TRUE(StepUntil([] { return AudioController::IsSoundPlaying("Doctor_XRay_Hum"); }, 2));
        EXPECT_TRUE(StepUntil([room] { return room->openXRayStage->IsRunning(); }, 6));
        EXPECT_TRUE(harness().Tap("Curtain"));
        EXPECT_TRUE(StepUntil([room] { return room->cardPuzzle->IsRunning(); }, 3));
        SolvePuzzle();
        return patient;
    }

    // Null before Boot and after a reset; harness() may be called only in between.
    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

TEST_F(DoctorRoomTest, ThePlayersKidIsNeverAPatientAndNoPatientComesTwice) {
    for (CharacterID player : {CharacterID::Zumbel, CharacterID::Rhino, CharacterID::Cat, CharacterID::Dog,
                               CharacterID::Pig, CharacterID::Raccoon}) {
        SCOPED_TRACE(std::string(Game::CharacterName(player)));
        Boot(player);
        const auto& quest = Room()->quest;
        ASSERT_EQ(quest.size(), 3u);
        for (std::size_t i = 0; i < quest.size(); ++i) {
            EXPECT_NE(quest[i]->ID, player);
            // Compares each patient with those before it: three patients make three pairs.
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(quest[i], quest[j]);
        }
        // Ends this boot before the next turn. Without it, Boot would construct the new TestBoot
        // while the old one still lived, as the assignment destroys the old one last.
        boot.reset();
    }
}

TEST_F(DoctorRoomTest, ThreePatientsOneAfterAnotherAndThenTheSchoolRoom) {
    Boot(CharacterID::Cat);
    std::vector<Patient*> treated;
    for (std::size_t i = 0; i < 3; ++i) {
        Patient* patient = Treat();
        ASSERT_NE(patient, nullptr) << harness().LogText();
        treated.push_back(patient);
        // The moment the puzzle is solved the item is ticked and the next patient walks in,
        // while this one walks out.
        ASSERT_TRUE(StepUntil([i] { return ItemTicked(i); }, 2)) << "patient " << i;
        // The last patient has no successor, so these checks run for the first two.
        if (i + 1 < 3) {
            EXPECT_NE(Current(), patient);
            EXPECT_TRUE(Current()->gameObject()->activeSelf()) << "the next patient walks in at once";
            EXPECT_TRUE(patient->gameObject()->activeSelf()) << "while the last one is still walking out";
            EXPECT_FALSE(ItemTicked(i + 1));
        }
        // A handle instead of the raw pointer: after the third patient the room may be switched
        // away during the wait, and an emptied handle then counts as gone.
        const Engine::Handle<Patient> leaving(patient);
        EXPECT_TRUE(StepUntil([leaving] { return !leaving || !leaving->gameObject()->activeSelf(); }, 5))
            << "a patient who has walked out is hidden";
    }
    boot->FinishTransition();
    ASSERT_TRUE(StepUntil([] { return SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom"; }, 4));
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

TEST_F(DoctorRoomTest, TheRightTapStopsAShowingTipAndItsFingerAtOnce) {
    Boot();
    DoctorRoomController* room = Room();
    ASSERT_TRUE(StepUntil([room] { return room->tapOnPatientStage->IsRunning(); }, 6));
    // Long enough without input for the tip to start; the waits below use the same time.
    harness().StepSeconds(4.2);
    EXPECT_TRUE(room->tapOnPatientStage->tip->isRunning()) << "the patient's tip after the idle time";
    EXPECT_TRUE(FingerShown());
    ASSERT_TRUE(TapPatient());
    harness().StepFrames(1);
    EXPECT_FALSE(room->tapOnPatientStage->tip->isRunning());
    EXPECT_FALSE(FingerShown());

    struct Wait {
        const char* what;
        std::function<bool()> waiting;
        std::function<bool()> tipRunning;
        const char* tap;
    };
    // Listed in the order of the chain, since the tap that ends one wait leads to the next. The
    // patient is handled above because he is tapped at a world position and not by an object's
    // name.
    const Wait waits[] = {
        {"the curtain", [room] { return room->closeXRayStage->IsRunning(); },
         [room] { return room->closeXRayStage->tip->isRunning(); }, "Curtain"},
        {"the button", [room] { return room->pressButtonStage->IsRunning(); },
         [room] { return room->pressButtonStage->tip->isRunning(); }, "XRay Button"},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(StepUntil(w.waiting, 8));
        harness().StepSeconds(4.2);
        EXPECT_TRUE(w.tipRunning());
        EXPECT_TRUE(FingerShown());
        ASSERT_TRUE(harness().Tap(w.tap));
        harness().StepFrames(1);
        EXPECT_FALSE(w.tipRunning());
        EXPECT_FALSE(FingerShown()) << "the finger disappears with the tap";
    }
}

TEST_F(DoctorRoomTest, ShortSceneDataIsLoggedAndPlaysThePatientsItAllows) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::size_t patients;
        const char* logged;
    };
    const Case cases[] = {
        {"two patients besides the player's kid",
         [](Json& s) {
             // Keeps the first three kids. The player's kid is one of them, which leaves 3 - 1 = 2
             // patients for the 3 rounds asked for.
             auto& list = FieldsOf(s, "Game.Doctor.DoctorRoomController")["availablePatients"];
             list.erase(list.begin() + 3, list.end());
         },
         2, "2 patients other than the player's kid for 3 patients; playing 2"},
        {"one progress item",
         [](Json& s) {
             auto& items = FieldsOf(s, "Game.ProgressIndicator")["items"];
             items.erase(items.begin() + 1, items.end());
         },
         1, "1 progress items for 3 patients; playing 1"},
        {"no card puzzle",
         [](Json& s) { FieldsOf(s, "Game.Doctor.DoctorRoomController").erase("cardPuzzle"); }, 0,
         "a stage is missing"},
        {"no patient at all",
         [](Json& s) { FieldsOf(s, "Game.Doctor.DoctorRoomController")["loopsCount"] = 0; }, 0, ""},
    };
    // Numbers the folders short_0, short_1 and so on, so that no case shares its assets with
    // another.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot(CharacterID::Zumbel, ChangedAssets("short_" + std::to_string(n++), c.change));
        EXPECT_EQ(Room()->quest.size(), c.patients);
        // An empty text marks a case for which no log line is expected to be checked.
        if (*c.logged) {
            EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, c.logged)) << harness().LogText();
        }
        if (c.patients == 0) {
            harness().StepFrames(1);
            EXPECT_TRUE(Room()->progress->panel->gameObject()->activeSelf()) << "the panel still shows";
            boot->FinishTransition();
            EXPECT_TRUE(StepUntil([] { return SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom"; }, 4))
                << "no patient: the room switches at once";
        } else {
            for (std::size_t i = 0; i < c.patients; ++i) {
                ASSERT_NE(Treat(), nullptr);
                ASSERT_TRUE(StepUntil([i] { return ItemTicked(i); }, 2));
            }
            boot->FinishTransition();
            EXPECT_TRUE(StepUntil([] { return SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom"; }, 6));
        }
        boot.reset();
    }
}

TEST_F(DoctorRoomTest, TheButtonIsHeardOnceShownAndAMachineWithoutStatesGoesStraightToTheCurtain) {
    Boot(CharacterID::Zumbel, ChangedAssets("no_states", [](Json& s) {
             // With no work states the machine has nothing to go through, so the hum never starts
             // and the press leads on to opening the curtain within a frame.
             FieldsOf(s, "Game.Doctor.XRay")["workStates"] = Json::array();
         }));
    DoctorRoomController* room = Room();
    ASSERT_TRUE(StepUntil([room] { return room->tapOnPatientStage->IsRunning(); }, 6));
    ASSERT_TRUE(TapPatient());
    ASSERT_TRUE(StepUntil([room] { return room->closeXRayStage->IsRunning(); }, 6));
    ASSERT_TRUE(harness().Tap("Curtain"));
    ASSERT_TRUE(StepUntil([room] { return room->pressButtonStage->IsRunning(); }, 3));
    harness().StepSeconds(0.1);
    ASSERT_TRUE(harness().Tap("XRay Button"));
    harness().StepFrames(1);
    EXPECT_TRUE(room->pressButtonStage->IsRunning())
        << "a tap while the button is still coming up is not heard";
    // Now 0.6 seconds and a frame since the stage began, the same wait as in Treat, so this tap is
    // heard.
    harness().StepSeconds(0.5);
    ASSERT_TRUE(harness().Tap("XRay Button"));
    harness().StepFrames(1);
    EXPECT_FALSE(room->pressButtonStage->IsRunning());
    EXPECT_TRUE(room->openXRayStage->IsRunning());
    EXPECT_FALSE(AudioController::IsSoundPlaying("Doctor_XRay_Hum"));
}

// Leaving the room the way the back key's switch does, at the moments where most is running.
class LeavingMidRound : public DoctorRoomTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LeavingMidRound, LeavesNoSoundRoutineTweenOrFingerRunning) {
    // Picks how far the round is played: "walking in" stops during the first walk, "scanning" at
    // the machine's hum, and any other value goes on into the puzzle.
    const std::string moment = GetParam();
    Boot();
    DoctorRoomController* room = Room();
    if (moment == "walking in") {
        harness().StepSeconds(1);
        ASSERT_TRUE(AudioController::IsSoundPlaying("Footsteps"));
    } else {
        ASSERT_TRUE(StepUntil([room] { return room->tapOnPatientStage->IsRunning(); }, 6));
        ASSERT_TRUE(TapPatient());
        ASSERT_TRUE(StepUntil([room] { return room->closeXRayStage->IsRunning(); }, 6));
        ASSERT_TRUE(harness().Tap("Curtain"));
        ASSERT_TRUE(StepUntil([room] { return room->pressButtonStage->IsRunning(); }, 3));
        harness().StepSeconds(0.6);
        ASSERT_TRUE(harness().Tap("XRay Button"));
        if (moment == "scanning") {
            ASSERT_TRUE(StepUntil([] { return AudioController::IsSoundPlaying("Doctor_XRay_Hum"); }, 3));
        } else {
            ASSERT_TRUE(StepUntil([room] { return room->openXRayStage->IsRunning(); }, 6));
            ASSERT_TRUE(harness().Tap("Curtain"));
            ASSERT_TRUE(StepUntil([room] { return room->cardPuzzle->IsRunning(); }, 3));
            // Left idle until the puzzle's tip has taken a finger, so that leaving has one to give
            // back.
            harness().StepSeconds(8);
            ASSERT_TRUE(FingerShown()) << "the puzzle's tip demonstrates";
        }
    }
    AudioController::ReleaseOnChangeScene(false);
    SceneLoaderBase::SwitchToScene("SchoolRoom", 0.2f);
    boot->FinishTransition();
    ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_EQ(Room(), nullptr);
    harness().StepSeconds(0.1);
    EXPECT_EQ(PlayingRoomSounds(), 0) << "no sound of the room plays on";
    EXPECT_FALSE(FingerShown()) << "the tip's finger went back to the pool";
    // Cleared after the switch, so the log checks at the end cover just the seconds that follow.
    harness().ClearLog();
    // Gives a routine or tween that outlived the room time to show itself by a sound, a logged
    // error or a second switch of scenes.
    harness().StepSeconds(8);
    EXPECT_EQ(PlayingRoomSounds(), 0);
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom")
        << "no late step of the room switched scenes";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

INSTANTIATE_TEST_SUITE_P(DoctorRoom, LeavingMidRound,
                         ::testing::Values("walking in", "scanning", "in the puzzle"), [](const auto& info) {
                             // gtest allows no spaces in a parameter's test name, so "walking in"
                             // becomes "walkingin".
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
