// The fireman mini-game on the framework's test boot, with a street built in code: a room
// burns for its spray time only once the start delay has passed, a room that is out is never
// offered again, the loose hose goes back to its place unless dropped on the socket, the
// stages are drawn from the scene's stage components, a stage whose room goes out early
// leaves no hose or pipe trouble for the next, the pipes break and mend by quarter turns,
// short scene data plays what it allows, and leaving the scene mid-stage leaves nothing
// running.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/particles.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/event_system.h"
#include "framework/scenes/scene_loader.h"
#include "game/minigames/fireman/fireman_types.h"
#include "game/minigames/fireman/pipes.h"
#include "game/minigames/fireman/stages.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"

namespace {

using Engine::GameObject;
using Engine::Vector3;
using Game::Testing::CountingSound;
using namespace Game::Fireman;

// Plays the fireman game frame by frame on a street assembled in code. Build wires the steps,
// stages and controller together under one inactive root and then activates it. Some tests run a
// single step directly on the street, others play the first stage through with taps and drags and
// go on into the drawn stages. The helpers advance game time in frames of this length and poll a
// condition between them, so a waiting test ends on the frame its condition comes true. The
// handles filled by Build are the state that tests and helpers share.
constexpr double kStep = 1.0 / 30.0;

void RegisterTypes() {
    Game::Testing::RegisterSharedGameTypes();
    RegisterFiremanTypes();
}

// The clip names have to match the three animation names Build gives the fireman, which replace
// the component's own defaults.
std::shared_ptr<const Engine::SkeletonData> FiremanRig() {
    return Game::Testing::ClipRig({"run", "spray", "idle"}, 0.5f, "fireman rig");
}

// Tests override single values with designated initialisers, which C++ accepts only in declaration
// order, so moving a field here can stop a test from compiling.
struct StreetDef {
    // Counts room 0, which Build keeps for the first stage. The default 4 therefore leaves three
    // windows to choose from, one for each of the three loops.
    int rooms = 4;
    float extinguishTime = 1;
    int loops = 3;
    // Which stage components the controller may draw: "simple", "hose", "pipes".
    std::vector<std::string> stages{"simple", "hose", "pipes"};
    // Goes to the hose stage, as the wait before the hose comes off. ConnectHose has a field of
    // the same name, which Build sets to 0.3 whatever is given here.
    float disconectTime = 0.5f;
    float brokeDealy = 0.5f;
    int pipes = 3;
    // Both limits may be larger than the number of pipes, or leave the board nothing to break; one
    // test relies on each case.
    int minBrokenPipes = 1;
    int maxBrokenPipes = 2;
};

// Most parts are kept as handles because tests destroy the street while it runs, and a handle then
// reads as empty. `root`, `socket` and `loose` are plain pointers: after the root is destroyed
// they must not be used until Build has set them again.
class FiremanTest : public Game::Testing::MiniGameTest {
public:
    // The fixed seed is there so that the random draws repeat from run to run.
    FiremanTest() : MiniGameTest({.registerTypes = RegisterTypes, .seed = 11}) {}

    // Everything made here hangs under `root`, so Build has to create the root first, and
    // destroying the root takes all of it along. `at` is a world position.
    GameObject* Make(const std::string& name, Vector3 at = {}) {
        auto* o = GameObject::Create(name, root->transform());
        o->transform()->SetPosition(at);
        return o;
    }
    // Playing on awake is turned off so that an effect runs only when a step starts it. The flames
    // in Build are added without this helper and keep the default.
    Engine::ParticleSystem* Particles(GameObject* o) {
        auto* p = o->AddComponent<Engine::ParticleSystem>();
        p->playOnAwake = false;
        return p;
    }
    CountingSound* Counting(const std::string& name) { return Make(name)->AddComponent<CountingSound>(); }

    // The street, built inactive and then activated as a loaded scene would be.
    void Build(const StreetDef& def = {}) {
        Game::Testing::MakeMainCamera();
        // The event system is not under the street's root and outlives it, so a second Build in
        // the same test must not add another one.
        if (!Engine::EventSystem::current())
            GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        root = GameObject::Create("Street");
        // No component wakes while its root is inactive. That is what lets the code below add a
        // component first and set its handles and numbers afterwards.
        root->SetActive(false);

        for (int i = 0; i < def.rooms; ++i) {
            // Rooms stand 2.5 units apart in rows of four: room 0 at (-3, 2), room 3 at (4.5, 2),
            // room 4 at (-3, -1). Their 1.5 unit colliders do not overlap, so a tap hits one room.
            // A ninth room would land exactly on room 4.
            auto* o = Make("Room " + std::to_string(i),
                           {-3.f + 2.5f * static_cast<float>(i % 4), i < 4 ? 2.f : -1.f, 0});
            o->AddComponent<Engine::BoxCollider2D>()->size = {1.5f, 1.5f};
            auto* room = o->AddComponent<FireRoom>();
            room->handler = o->AddComponent<Game::PointerClickHandler>();
            room->extinguishTime = def.extinguishTime;
            room->data.lookAt = o->transform();
            auto* flames = GameObject::Create("Flames", o->transform());
            auto* fire = flames->AddComponent<Fire>();
            fire->particles = flames->AddComponent<Engine::ParticleSystem>();
            // The spray test reads the particles' start lifetime as exactly 1 before the fire
            // weakens and as less than 1 afterwards, so changing this value changes that test.
            fire->maxLifeTime = 1;
            room->fire = fire;
            // Rooms are appended and the list is not emptied here. A test that builds a second
            // street clears it first, or rooms[0] would still refer to the destroyed one.
            rooms.emplace_back(room);
        }

        auto* nozzle = Make("Nozzle", {-6, -3, 0});
        auto* flow = nozzle->AddComponent<WaterFlow>();
        flow->flow = Particles(nozzle);
        flow->lookAt = Make("Look At", {-5, -3, 0})->transform();
        flow->defaultData.velocity_z = 0.5f;
        auto* hoseObject = Make("Hose");
        hose = hoseObject->AddComponent<Hose>();
        hose->flow = flow;
        flowSound = Counting("Flow Sound");
        hose->flowSound = flowSound;

        auto* man = Make("Fireman", {-9, -3, 0});
        auto* rig = man->AddComponent<Engine::SkeletonAnimation>();
        rig->SetSkeletonData(FiremanRig());
        fireman = man->AddComponent<FiremanCharacter>();
        fireman->skeleton = rig;
        fireman->animation_move = "run";
        fireman->animation_extinguish = "spray";
        fireman->animation_idle = "idle";
        fireman->footstepsSound = Counting("Footsteps");

        auto* spray = Make("Spraying");
        extinguishing = spray->AddComponent<Extinguishing>();
        extinguishing->hose = hose;
        extinguishing->fireman = fireman;
        extinguishing->steamParticles = Particles(Make("Steam"));

        auto* choice = Make("Room Choice");
        selector = choice->AddComponent<SelectRoom>();
        roomTip = choice->AddComponent<Game::Tutorials::TapTipComponent>();
        roomTip->settigns.idleTime = 2;
        selector->tip = roomTip;
        // Room 0 is reserved for the first stage, so the choice gets the rooms from 1 on. With no
        // rooms at all the loop does not run, since 1 < 0 is false.
        for (std::size_t i = 1; i < rooms.size(); ++i) selector->rooms.push_back(rooms[i]);

        auto* hydrantObject = Make("Hydrant", {-7, -3, 0});
        hydrantObject->AddComponent<Engine::BoxCollider2D>();
        hydrantClick = hydrantObject->AddComponent<Game::PointerClickHandler>();
        hydrant = hydrantObject->AddComponent<Hydrant>();
        auto* valve = hydrantObject->AddComponent<Game::SimpleRotator>();
        valve->target = Make("Valve")->transform();
        valve->settings.Time = 0.2f;
        hydrant->valve = valve;
        hydrant->flow = Particles(hydrantObject);
        gushSound = Counting("Gush");
        hydrant->flowSound = gushSound;
        socket = Make("Socket", {-6.5f, -2, 0});
        // Has to equal the hose end's targetTag below, which is how the trigger tells the socket
        // from other colliders.
        socket->SetTag("HoseSocket");
        socket->AddComponent<Engine::Rigidbody2D>()->bodyType = Engine::RigidbodyType2D::Static;
        socket->AddComponent<Engine::CircleCollider2D>()->radius = 0.3f;
        hydrant->connector = socket->transform();

        // The hose end starts hidden on the socket. Its becoming active is one of the two signs
        // PlayFirstStage waits for before it drags.
        auto* end = Make("Hose End", socket->transform()->position());
        end->SetActive(false);
        auto* body = end->AddComponent<Engine::Rigidbody2D>();
        body->bodyType = Engine::RigidbodyType2D::Kinematic;
        // With the socket's radius of 0.3 the two circles touch once their centres are within 0.7
        // units. The deliberate miss at (-4.5, -1.5) is about 2.06 from the socket at (-6.5, -2),
        // well clear of it.
        end->AddComponent<Engine::CircleCollider2D>()->radius = 0.4f;
        auto* trigger = end->AddComponent<Game::Logic::Trigger2D>();
        trigger->targetTag = "HoseSocket";
        auto* connectObject = Make("Hose Connect");
        connect = connectObject->AddComponent<ConnectHose>();
        connect->hose = hose;
        connect->draggerBody = body;
        connect->trigger = trigger;
        connect->dragHandler = end->AddComponent<Game::PointerDragHandler>();
        loose = Make("Loose Point", {-3, -4, 0});
        connect->disconectedPosition = loose->transform();
        // Tests wait 0.5 or 0.6 seconds before they drag the loose end, so the flight must be
        // shorter than that. It must also be longer than 0.1 seconds, after which one test
        // destroys the scene in mid-flight.
        connect->disconectTime = 0.3f;
        connect->tip = connectObject->AddComponent<Game::Tutorials::DragNDropTipComponent>();
        connect->tip->from = loose->transform();
        connect->tip->to = socket->transform();
        connect->connectedSound = Counting("Connected");
        connect->disconnectedSound = Counting("Disconnected");

        auto* tapObject = Make("Tap On Hydrant");
        tapHydrant = tapObject->AddComponent<TapOnHydrant>();
        tapHydrant->clickHandler = hydrantClick;
        tapHydrant->hydrant = hydrant;
        tapHydrant->tip = tapObject->AddComponent<Game::Tutorials::TapTipComponent>();

        // The board at x 40, seen through its own virtual camera.
        auto* cams = Make("Cameras");
        switcher = cams->AddComponent<Game::CameraSwitcher>();
        streetCamera = Make("Street Camera")->AddComponent<Engine::VirtualCamera>();
        pipesCamera = Make("Pipes Camera", {40, 0, 0})->AddComponent<Engine::VirtualCamera>();
        switcher->currentCamera = streetCamera;
        // At 72 pixels a unit, x 40 would be pixel 3520 in the street view, far off a screen
        // centred on 640. The board comes into view only with the pipes camera.
        auto* boardObject = Make("Board", {40, 0, 0});
        board = boardObject->AddComponent<PipesQuest>();
        board->minBrokenPipes = def.minBrokenPipes;
        board->maxBrokenPipes = def.maxBrokenPipes;
        board->tip = boardObject->AddComponent<Game::Tutorials::TapTipComponent>();
        for (int i = 0; i < def.pipes; ++i) {
            auto* p = GameObject::Create("Pipe " + std::to_string(i), boardObject->transform());
            p->transform()->SetPosition({38.f + 2.f * static_cast<float>(i), 0, 0});
            p->AddComponent<Engine::BoxCollider2D>()->size = {1.5f, 1.5f};
            auto* pipe = p->AddComponent<Pipe>();
            pipe->handler = p->AddComponent<Game::PointerClickHandler>();
            auto* rot = p->AddComponent<Game::SimpleRotator>();
            rot->target = GameObject::Create("Turn", p->transform())->transform();
            rot->settings.Time = 0.1f;
            pipe->rotator = rot;
            pipe->punch = p->AddComponent<Game::DOPunch>();
            // Even pipes are straight, with two directions that one turn swaps. Odd pipes are
            // corners, with four directions in a ring. The quarter-turn test tells them apart by
            // this target.
            pipe->targetDirection = i % 2 ? Direction::Left : Direction::Sides;
            board->pipes.push_back(pipe);
        }
        boardObject->SetActive(false);

        auto* stagesObject = Make("Stages");
        // All three stage components exist in every street; the definition only decides which of
        // them the controller gets.
        std::map<std::string, FiremanStage*> made;
        auto* simple = stagesObject->AddComponent<SimpleStage>();
        simple->selector = selector;
        simple->extinguishing = extinguishing;
        made["simple"] = simple;
        auto* disc = stagesObject->AddComponent<DisconectedHoseStage>();
        disc->selector = selector;
        disc->extinguishing = extinguishing;
        disc->connectHose = connect;
        disc->hydrant = hydrant;
        disc->disconectTime = def.disconectTime;
        made["hose"] = disc;
        auto* pipes = stagesObject->AddComponent<BrokenPipesStage>();
        pipes->selector = selector;
        pipes->extinguishing = extinguishing;
        pipes->hose = hose;
        pipes->switcher = switcher;
        pipes->defaultCamera = streetCamera;
        pipes->pipesCamera = pipesCamera;
        pipes->awaibleQuests.push_back(board);
        pipes->brokeDealy = def.brokeDealy;
        // Tests read the current camera 0.4 seconds after the pipes break or are fixed, so this
        // delay has to stay below that.
        pipes->cameraSwitchDelay = 0.3f;
        made["pipes"] = pipes;

        auto* game = Make("Fireman Game");
        controller = game->AddComponent<FiremanSceneController>();
        controller->loops = def.loops;
        // `at` throws on a name that was never made, so a misspelt stage fails at once and does
        // not become a null entry in the controller's list.
        for (const auto& s : def.stages) controller->awaibleStages.emplace_back(made.at(s));
        controller->switcher = game->AddComponent<Game::SceneSwitcher>();
        controller->switcher->target = Kormo::Scenes::SchoolRoom;
        controller->switcher->fadeDuration = 0.1f;
        stageSound = game->AddComponent<Game::RandomSound>();
        stageSound->clipNames = {"Joy"};
        controller->stageCompleteSound = stageSound;

        first = stagesObject->AddComponent<FiremanFirstStage>();
        first->sceneController = controller;
        auto* walk = stagesObject->AddComponent<MoveFiremanToField>();
        walk->player = fireman;
        walk->playerTransform = man->transform();
        walk->defaultPlayerPosition = Make("Stand", {-5, -3, 0})->transform();
        walk->playerEnterTime = 0.5f;
        first->moveFiremanToField = walk;
        first->player = fireman;
        first->tapOnHydrant = tapHydrant;
        first->connectHose = connect;
        first->extinguishing = extinguishing;
        first->hose = hose;
        // A street without rooms leaves this handle empty, where rooms[0] would read past the end
        // of an empty vector.
        first->firstRoom = rooms.empty() ? Engine::Handle<FireRoom>() : rooms[0];
        first->hydrant = hydrant;
        first->tapOnWindowTip = stagesObject->AddComponent<Game::Tutorials::TapTipComponent>();

        // Activation alone makes the controller draw its stages: tests read the quest right after
        // Build without stepping a frame. All wiring therefore has to be done above this line.
        root->SetActive(true);
    }

    // The condition is checked before each frame, so one that already holds costs no time, and
    // once more after the last frame. The limit is game time: 20 seconds are about 600 frames.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        for (double t = 0; t < seconds; t += kStep) {
            if (done()) return true;
            harness().StepFrame(kStep);
        }
        return done();
    }
    // A screen point of a world point through the street view (72 pixels a unit).
    static Engine::Vector2 Screen(Vector3 world) { return {640 + 72 * world.x, 360 + 72 * world.y}; }
    // The drag starts wherever the loose end is now, so its flight should be over first. The
    // target is given twice so that the pointer rests there before it is released. The points are
    // computed for the street view and are wrong under the pipes camera.
    bool DragHose(Vector3 to) {
        const Vector3 from = connect->draggerBody->transform()->position();
        return harness().Drag({Screen(from), Screen((from + to) * 0.5f), Screen(to), Screen(to)}, 0.6f);
    }
    // Looks at all rooms of the street, room 0 included, and skips handles whose room is gone. The
    // selector's own Burning covers only the rooms it may offer.
    std::set<std::string> Burning() const {
        std::set<std::string> names;
        for (const auto& r : rooms)
            if (r && !r->IsExtinguished()) names.insert(r->gameObject()->name());
        return names;
    }
    // Taps burning rooms until one is being sprayed (the room choice takes the first).
    bool ChooseRoom() {
        return StepUntil([this] {
            // Both halves are needed: a target that is already out, such as the previous stage's
            // room, does not count, and a callback still held means the selector is still waiting
            // for its tap.
            if (extinguishing->target && !extinguishing->target->IsExtinguished() &&
                selector->onSelected == nullptr)
                return true;
            // The taps are part of the polled condition, so they repeat on each frame until one is
            // heard. Their results are ignored because a tap made before the selector listens has
            // no effect.
            for (const std::string& name : Burning()) harness().Tap(name);
            return false;
        });
    }
    // Plays the first stage to its end: walk, first room, hose back, hydrant.
    void PlayFirstStage() {
        // The listener on room 0 shows that the walk is over and the window can be tapped. An
        // ASSERT here leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(StepUntil([this] { return rooms[0]->handler && !rooms[0]->OnClick.Empty(); }, 3))
            << harness().LogText();
        ASSERT_TRUE(harness().Tap("Room 0"));
        ASSERT_TRUE(StepUntil(
            [this] { return connect->IsWaiting() && connect->dragHandler->gameObject()->activeSelf(); }, 5));
        // Lets the 0.3 second flight finish, so that the drag begins at the end's resting place
        // and not at a point it is just passing.
        harness().StepSeconds(0.5);
        ASSERT_TRUE(DragHose(socket->transform()->position()));
        ASSERT_TRUE(StepUntil([this] { return !connect->IsWaiting(); }, 2)) << harness().LogText();
        ASSERT_TRUE(harness().Tap("Hydrant"));
    }
    // Fixes every broken pipe of the board by tapping it until it is fixed.
    void FixPipes() {
        ASSERT_TRUE(StepUntil(
            [this] {
                // The list of broken pipes is filled as soon as the board runs, but the pipes take
                // clicks only after the break. Without the second condition the first taps would
                // be lost.
                return !board->brokenPipes.empty() && !board->brokenPipes[0]->handler->OnClick.Empty();
            },
            5));
        // A fixed pipe leaves the list, so the first entry is read again on each pass and the loop
        // ends when the list is empty. A corner stays first for up to three taps.
        while (!board->brokenPipes.empty()) {
            const std::string name = board->brokenPipes[0]->gameObject()->name();
            // Longer than the 0.1 second turn, so each tap meets a pipe at rest.
            harness().StepSeconds(0.2);
            ASSERT_TRUE(harness().Tap(name));
        }
    }
    bool InSchoolRoom() {
        // Asking has a side effect: a scene change in progress is completed before the name is
        // read, so a switch that has only begun already counts as arrival.
        boot.FinishTransition();
        return Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom";
    }

    GameObject* root = nullptr;
    std::vector<Engine::Handle<FireRoom>> rooms;
    Engine::Handle<Hose> hose;
    Engine::Handle<CountingSound> flowSound, gushSound;
    Engine::Handle<FiremanCharacter> fireman;
    Engine::Handle<Extinguishing> extinguishing;
    Engine::Handle<SelectRoom> selector;
    Engine::Handle<Game::Tutorials::TapTipComponent> roomTip;
    Engine::Handle<Hydrant> hydrant;
    Engine::Handle<Game::PointerClickHandler> hydrantClick;
    GameObject* socket = nullptr;
    GameObject* loose = nullptr;
    Engine::Handle<ConnectHose> connect;
    Engine::Handle<TapOnHydrant> tapHydrant;
    Engine::Handle<Game::CameraSwitcher> switcher;
    Engine::Handle<Engine::VirtualCamera> streetCamera, pipesCamera;
    Engine::Handle<PipesQuest> board;
    Engine::Handle<FiremanSceneController> controller;
    Engine::Handle<Game::RandomSound> stageSound;
    Engine::Handle<FiremanFirstStage> first;
};

// Four turns bring a corner back to where it began, and two turns a straight piece. The last case
// casts the number 5, which has to come back unchanged, while the six named directions all change.
TEST(FiremanDirectionTest, AQuarterTurnFollowsTheTurnTable) {
    const struct {
        Direction from, to;
    } cases[] = {{Direction::Up, Direction::Right},
                 {Direction::Right, Direction::Down},
                 {Direction::Down, Direction::Left},
                 {Direction::Left, Direction::Up},
                 {Direction::UpDown, Direction::Sides},
                 {Direction::Sides, Direction::UpDown},
                 {static_cast<Direction>(5), static_cast<Direction>(5)}};
    for (const auto& c : cases) EXPECT_EQ(Turned(c.from), c.to) << "from " << static_cast<int>(c.from);
}

TEST_F(FiremanTest, TheFireWeakensOnlyAfterTheStartDelayAndTheRoomGoesOutAfterItsSprayTime) {
    // With no stages to draw, the step under test can be run by hand. Room 0 belongs to the first
    // stage, so tests of this kind take a room from 1 on.
    Build({.extinguishTime = 1.5f, .stages = {}});
    FireRoom* room = rooms[1].Get();
    bool out = false;
    extinguishing->Run(room, [&out] { out = true; });
    EXPECT_TRUE(flowSound->playing) << "the water sounds as soon as the room is chosen";
    // 0.9 seconds lie within the one second DELAY, so the timer must still be full. The next 0.9
    // bring the total to 1.8: about 0.8 seconds of spraying, which leaves about 0.7 of the 1.5.
    harness().StepSeconds(0.9);
    EXPECT_FLOAT_EQ(room->timer, 1.5f) << "the fire does not weaken during the first second";
    EXPECT_FLOAT_EQ(room->fire->particles->startLifetime.x, 1.f);
    harness().StepSeconds(0.9);
    EXPECT_LT(room->timer, 1.5f);
    EXPECT_LT(room->fire->particles->startLifetime.x, 1.f) << "the flames shrink with the spraying";
    EXPECT_FALSE(out);
    ASSERT_TRUE(StepUntil([&out] { return out; }, 3));
    EXPECT_TRUE(room->IsExtinguished());
    EXPECT_FALSE(room->fire->particles->isEmitting()) << "the flames of a room that is out stop";
    EXPECT_FALSE(extinguishing->IsSpraying());
    EXPECT_TRUE(flowSound->playing) << "the water keeps running, aimed at its default";
}

TEST_F(FiremanTest, ASprayThatUsesUpTheTimeExactlyPutsTheRoomOutForGood) {
    Build({.extinguishTime = 0.5f, .stages = {}});
    FireRoom* room = rooms[1].Get();
    // An Engine::Action binds an object and a member function, hence this small struct. It counts
    // calls, so a second report would be noticed.
    struct Counter {
        int outs = 0;
        void Out() { ++outs; }
    } counter;
    room->OnExtinguished.Add(Engine::Action(&counter, &Counter::Out));
    // Frames of exactly a quarter of a second bring the timer to zero in two sprays.
    harness().StepFrame(0.25);
    // Each call takes the length of the last frame off the timer, and no frame passes between the
    // two calls: 0.5, 0.25, 0. These values are exact in binary, which the comparison with zero
    // needs; steps of 1/30 would not land on it reliably.
    room->Extinguish();
    EXPECT_EQ(counter.outs, 0);
    room->Extinguish();
    EXPECT_EQ(room->timer, 0.f);
    EXPECT_EQ(counter.outs, 1);
    EXPECT_TRUE(room->IsExtinguished()) << "a room reported out is never offered again";
    const std::vector<FireRoom*> burning = selector->Burning();
    EXPECT_EQ(std::count(burning.begin(), burning.end(), room), 0);
}

TEST_F(FiremanTest, StoppingTheSprayKeepsTheRemainingTimeForTheNextRun) {
    Build({.extinguishTime = 2, .stages = {}});
    FireRoom* room = rooms[2].Get();
    extinguishing->Run(room, [] {});
    // One second of start delay and about 0.6 of spraying, which leaves about 1.4 of the 2
    // seconds.
    harness().StepSeconds(1.6);
    extinguishing->Stop();
    const float left = room->timer;
    EXPECT_LT(left, 2.f);
    harness().StepSeconds(1);
    EXPECT_FLOAT_EQ(room->timer, left) << "no spraying while stopped";
    bool out = false;
    extinguishing->Run(room, [&out] { out = true; });
    // The second run has its own one second delay. With about 1.4 seconds left the room is due at
    // about 2.4, and this stops 0.2 short of that.
    harness().StepSeconds(1 + left - 0.2);
    EXPECT_FALSE(out);
    EXPECT_TRUE(StepUntil([&out] { return out; }, 1)) << "the room goes out after the time it had left";
}

TEST_F(FiremanTest, TheRoomChoiceNeverOffersARoomThatIsOutAndIgnoresItsTaps) {
    Build({.rooms = 4, .stages = {}});
    // A timer below zero makes a room count as out without spraying it and without raising
    // OnExtinguished.
    rooms[1]->timer = -1;
    rooms[2]->timer = -1;
    // The tip's room is drawn at random. A draw that ignored the timers would still hit room 3
    // about once in three, so a single round would prove little.
    for (int i = 0; i < 20; ++i) {
        FireRoom* chosen = nullptr;
        selector->Run([&chosen](FireRoom* r) { chosen = r; });
        ASSERT_TRUE(roomTip->tapTransform);
        EXPECT_EQ(roomTip->tapTransform.Get(), rooms[3]->transform())
            << "the tip points at the one room burning";
        // Click calls the handler directly, without pointer or collider, so the result can be
        // checked on the next line without a frame.
        rooms[1]->handler->Click();
        rooms[2]->handler->Click();
        EXPECT_EQ(chosen, nullptr) << "taps on rooms that are out are not heard";
        rooms[3]->handler->Click();
        EXPECT_EQ(chosen, rooms[3].Get());
        EXPECT_FALSE(roomTip->tapTransform) << "the tip goes once a room is chosen";
        rooms[3]->handler->Click();
    }
}

TEST_F(FiremanTest, WithNoRoomLeftTheChoiceIsLoggedAndEndsAtOnce) {
    Build({.rooms = 2, .stages = {}});
    rooms[1]->timer = -1;
    bool reported = false;
    // Starts as a real room, so that the null checked below can only have come from the callback.
    FireRoom* chosen = rooms[1].Get();
    selector->Run([&](FireRoom* r) {
        reported = true;
        chosen = r;
    });
    EXPECT_TRUE(reported);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, "no room is burning")) << harness().LogText();
}

TEST_F(FiremanTest, TheLooseHoseGoesBackToItsPlaceUnlessDroppedOnTheSocket) {
    Build({.stages = {}});
    bool connected = false;
    connect->Run([&connected] { connected = true; });
    EXPECT_FALSE(hose->IsOn()) << "the hose is off while loose";
    // Twice the 0.3 second flight, so the end has come to rest before its position is read.
    harness().StepSeconds(0.6);
    const Vector3 lying = connect->draggerBody->transform()->position();
    EXPECT_NEAR(lying.x, -3, 0.05);
    EXPECT_NEAR(lying.y, -4, 0.05);

    // Dropped short of the socket: back to the loose place, the drag tip again.
    ASSERT_TRUE(DragHose({-4.5f, -1.5f, 0}));
    EXPECT_FALSE(connected);
    // Read before another frame is stepped; 0.6 seconds later the flight is over and this would be
    // false.
    EXPECT_TRUE(connect->moveTween.IsActive()) << "the end flies back";
    harness().StepSeconds(0.6);
    const Vector3 back = connect->draggerBody->transform()->position();
    EXPECT_NEAR(back.x, -3, 0.05);
    EXPECT_NEAR(back.y, -4, 0.05);
    EXPECT_TRUE(connect->tip->tip.Finger != nullptr ||
                connect->tip->tip.state() != Game::Tutorials::FingerTip::State::Stopped)
        << "the drag tip runs again";

    ASSERT_TRUE(DragHose(socket->transform()->position()));
    ASSERT_TRUE(StepUntil([&connected] { return connected; }, 1)) << harness().LogText();
    EXPECT_FALSE(connect->dragHandler->gameObject()->activeSelf()) << "the end is back on the hydrant";
    const Vector3 on = connect->draggerBody->transform()->position();
    EXPECT_NEAR(on.x, -6.5f, 0.05);
    EXPECT_NEAR(on.y, -2, 0.05);
}

TEST_F(FiremanTest, TheFirstStageTeachesTheWindowTheHoseAndTheHydrantThenRunsTheDrawnStages) {
    Build({.loops = 1, .stages = {"simple"}});
    ASSERT_NO_FATAL_FAILURE(PlayFirstStage());
    EXPECT_TRUE(rooms[0]->IsExtinguished());
    EXPECT_TRUE(hose->IsOn()) << "the hydrant's tap turns the water on";
    EXPECT_FALSE(first->enabled());
    EXPECT_TRUE(selector->onSelected != nullptr) << "the first drawn stage waits for a window";
    ASSERT_TRUE(ChooseRoom());
    ASSERT_TRUE(StepUntil([this] { return controller->IsEnded(); }, 5));
    EXPECT_TRUE(StepUntil([this] { return InSchoolRoom(); }, 4)) << harness().LogText();
}

TEST_F(FiremanTest, WithNoLoopsTheGameEndsRightAfterTheFirstStage) {
    Build({.loops = 0});
    ASSERT_NO_FATAL_FAILURE(PlayFirstStage());
    EXPECT_TRUE(controller->IsEnded());
    EXPECT_EQ(selector->onSelected, nullptr) << "no drawn stage runs";
    harness().StepSeconds(1.5);
    EXPECT_FALSE(InSchoolRoom()) << "the neighbours cheer for two seconds first";
    EXPECT_TRUE(StepUntil([this] { return InSchoolRoom(); }, 2));
}

TEST_F(FiremanTest, FewerStageComponentsThanLoopsRepeatInTheShuffledOrder) {
    // Eight rooms leave seven windows for five loops, so the number of stages is not cut short by
    // a lack of windows.
    Build({.rooms = 8, .loops = 5, .stages = {"simple", "hose"}});
    const auto& drawn = controller->quest->items();
    ASSERT_EQ(drawn.size(), 5u);
    // Five loops over two components give the order 0, 1, 0, 1, 0: stage 4 has to be the same
    // component as stage 0.
    for (std::size_t i = 2; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].Get(), drawn[i % 2].Get()) << "stage " << i << " repeats stage " << i % 2;
    EXPECT_NE(drawn[0].Get(), drawn[1].Get());
}

TEST_F(FiremanTest, ShortSceneDataPlaysTheStagesItAllowsAndSaysWhatIsShort) {
    const struct {
        const char* what;
        StreetDef def;
        std::size_t stages;
        const char* log;
    } cases[] = {
        {"no stage components", {.stages = {}}, 0, "0 stage components for 3 stages"},
        {"two windows besides the first", {.rooms = 3}, 2, "2 windows besides the first for 3 stages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message logged by the previous case could satisfy the check of this one.
        harness().ClearLog();
        rooms.clear();
        if (root) GameObject::Destroy(root);
        // Gives the old street a frame to go away completely before the new one is built.
        harness().StepFrames(1);
        Build(c.def);
        EXPECT_EQ(controller->quest->items().size(), c.stages);
        EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, c.log)) << harness().LogText();
    }
}

TEST_F(FiremanTest, TheHoseComesOffMidSprayAndTheRoomKeepsItsTimeUntilItIsBack) {
    // 1.5 seconds fall after the one second start delay and before the 3 seconds at which this
    // room would be out, so the hose comes off while the fire is weakening.
    Build({.extinguishTime = 2, .loops = 1, .stages = {"hose"}, .disconectTime = 1.5f});
    ASSERT_NO_FATAL_FAILURE(PlayFirstStage());
    ASSERT_TRUE(ChooseRoom());
    FireRoom* room = extinguishing->target.Get();
    ASSERT_TRUE(StepUntil([this] { return connect->IsWaiting(); }, 3));
    EXPECT_TRUE(gushSound->playing) << "the hydrant gushes while the hose is off";
    EXPECT_FALSE(hose->IsOn());
    const float left = room->timer;
    EXPECT_GT(left, 0.f);
    harness().StepSeconds(1.5);
    EXPECT_FLOAT_EQ(room->timer, left);
    ASSERT_TRUE(DragHose(socket->transform()->position()));
    ASSERT_TRUE(StepUntil([this] { return !connect->IsWaiting(); }, 1));
    EXPECT_FALSE(gushSound->playing);
    EXPECT_TRUE(hose->IsOn()) << "the water resumes with the spraying";
    EXPECT_TRUE(StepUntil([this] { return controller->IsEnded(); }, 5));
    EXPECT_TRUE(room->IsExtinguished());
}

TEST_F(FiremanTest, ARoomOutBeforeTheHoseComesOffOrThePipesBreakLeavesTheRestOfTheGameAlone) {
    for (const char* kind : {"hose", "pipes"}) {
        SCOPED_TRACE(kind);
        rooms.clear();
        if (root) GameObject::Destroy(root);
        harness().StepFrames(1);
        // The stage's delay runs out long after its room is out: nothing may come of it.
        Build({.extinguishTime = 0.3f, .loops = 1, .stages = {kind}, .disconectTime = 4, .brokeDealy = 4});
        // Keeps the finished game in the street. Otherwise the scene would change during the five
        // seconds below and take away the objects that are checked.
        controller->endGameDelay = 100;
        ASSERT_NO_FATAL_FAILURE(PlayFirstStage());
        ASSERT_TRUE(ChooseRoom());
        ASSERT_TRUE(StepUntil([this] { return controller->IsEnded(); }, 3));
        // The room is out after about 1.3 seconds, the start delay plus 0.3 of spraying, while the
        // stage's own delay is 4. Five more seconds carry the test past that moment.
        harness().StepSeconds(5);
        EXPECT_FALSE(connect->IsWaiting()) << "the hose stays on";
        EXPECT_TRUE(hose->IsOn());
        EXPECT_FALSE(board->gameObject()->activeSelf()) << "the board stays away";
        EXPECT_EQ(switcher->currentCamera.Get(), streetCamera.Get());
    }
}

TEST_F(FiremanTest, ThePipesBreakMidSprayTheViewMovesToTheBoardAndBackAndTheSprayingResumes) {
    Build({.extinguishTime = 2, .loops = 1, .stages = {"pipes"}, .brokeDealy = 1.5f});
    ASSERT_NO_FATAL_FAILURE(PlayFirstStage());
    ASSERT_TRUE(ChooseRoom());
    FireRoom* room = extinguishing->target.Get();
    ASSERT_TRUE(StepUntil([this] { return board->gameObject()->activeSelf(); }, 3));
    EXPECT_FALSE(hose->IsOn()) << "the broken pipes bring no water";
    harness().StepSeconds(0.4);
    EXPECT_EQ(switcher->currentCamera.Get(), pipesCamera.Get()) << "the view is on the board";
    const float left = room->timer;
    ASSERT_NO_FATAL_FAILURE(FixPipes());
    EXPECT_FALSE(board->tip->tapTransform) << "the tip goes at once after the last fix";
    EXPECT_EQ(switcher->currentCamera.Get(), pipesCamera.Get());
    harness().StepSeconds(0.4);
    EXPECT_EQ(switcher->currentCamera.Get(), streetCamera.Get()) << "the view returns after the switch delay";
    EXPECT_FALSE(hose->IsOn());
    // Together with the 0.4 above this makes 1.1 seconds since the last fix, just past the second
    // after which the water returns. The new run's start delay has only begun, so the timer below
    // is still unchanged.
    harness().StepSeconds(0.7);
    EXPECT_TRUE(hose->IsOn()) << "the spraying resumes a second after the fix";
    EXPECT_FLOAT_EQ(room->timer, left);
    EXPECT_TRUE(StepUntil([this] { return controller->IsEnded(); }, 5));
    // The end of the game comes about 3.5 seconds after the fix: one until the spraying resumes,
    // one of start delay and about 1.5 left on the room. The board's two seconds are over by then.
    EXPECT_TRUE(board->gameObject()->activeSelf() == false)
        << "the board is put away two seconds after the fix";
}

TEST_F(FiremanTest, BrokenPipesNeedTheQuarterTurnsBackAndOnlyTheDrawnOnesListen) {
    Build({.stages = {}, .pipes = 4, .minBrokenPipes = 2, .maxBrokenPipes = 2});
    std::set<int> cornerTaps;
    for (int round = 0; round < 12; ++round) {
        bool done = false;
        board->Run([&done] { done = true; });
        ASSERT_EQ(board->brokenPipes.size(), 2u);
        std::vector<Pipe*> all;
        for (const auto& p : board->pipes) all.push_back(p.Get());
        for (Pipe* p : all) p->handler->Click();
        for (Pipe* p : all) EXPECT_TRUE(p->IsFixed()) << "taps before the break do nothing";
        // The pipes break two seconds after the board starts; the extra tenth carries the test
        // past that.
        harness().StepSeconds(2.1);
        // A copy is needed because the board takes each pipe off its own list as it is fixed,
        // while this test goes on to use the pipe.
        std::vector<Pipe*> drawn;
        for (const auto& p : board->brokenPipes) drawn.push_back(p.Get());
        for (Pipe* p : all)
            if (std::find(drawn.begin(), drawn.end(), p) == drawn.end()) {
                p->handler->Click();
                EXPECT_TRUE(p->IsFixed()) << "a pipe not drawn does not turn";
            }
        for (Pipe* p : drawn) {
            EXPECT_FALSE(p->IsFixed()) << "a broken pipe never shows its target";
            const bool straight = p->targetDirection == Direction::Sides;
            int taps = 0;
            // A corner needs three turns at most, so the limit of five only keeps a pipe that can
            // never be fixed from hanging the test.
            while (!p->IsFixed() && taps < 5) {
                // No frame passes between clicks, so a pipe's direction changes with the click
                // itself and does not wait for the turn to be shown.
                p->handler->Click();
                ++taps;
            }
            if (straight)
                EXPECT_EQ(taps, 1) << "a straight pipe is fixed by one tap";
            else
                cornerTaps.insert(taps);
            p->handler->Click();
            EXPECT_TRUE(p->IsFixed()) << "a fixed pipe no longer turns";
        }
        EXPECT_TRUE(done);
        // Passes the two seconds after which the board is put away, so that the next round starts
        // from a hidden board.
        harness().StepSeconds(2.1);
        EXPECT_FALSE(board->gameObject()->activeSelf());
    }
    // The set gathers the corner counts of all twelve rounds, since one round may draw no corner
    // at all.
    EXPECT_EQ(cornerTaps, (std::set<int>{1, 2, 3})) << "a corner takes 1, 2 or 3 quarter turns out";
}

TEST_F(FiremanTest, ABoardWithMoreToBreakThanPipesBreaksThemAllAndOneWithNoneIsDone) {
    Build({.stages = {}, .pipes = 3, .minBrokenPipes = 5, .maxBrokenPipes = 9});
    board->Run([] {});
    EXPECT_EQ(board->brokenPipes.size(), 3u) << "every pipe of the board breaks";
    harness().StepSeconds(2.1);
    for (const auto& p : board->pipes) EXPECT_FALSE(p->IsFixed());

    // Goes through the full list of pipes, because brokenPipes shrinks while they are being fixed.
    // This also finishes the first run before the second begins.
    for (const auto& p : board->pipes)
        while (!p->IsFixed()) p->handler->Click();
    board->minBrokenPipes = 0;
    board->maxBrokenPipes = 0;
    bool done = false;
    board->Run([&done] { done = true; });
    harness().StepSeconds(2.1);
    EXPECT_TRUE(done) << "a board with nothing to fix does not hold the game";
    EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, "no pipe to break")) << harness().LogText();
}

TEST_F(FiremanTest, LeavingTheSceneMidStageLeavesNothingRunning) {
    const struct {
        const char* when;
        std::function<void(FiremanTest&)> reach;
    } cases[] = {
        {"during the start delay",
         [](FiremanTest& t) { t.extinguishing->Run(t.rooms[1].Get(), [] { FAIL(); }); }},
        {"while the hose is loose",
         [](FiremanTest& t) {
             // Started by hand because no stage runs here to turn the hydrant on, so a sound is
             // playing when the scene is left.
             t.gushSound->Play();
             t.connect->Run([] { FAIL(); });
             t.harness().StepSeconds(0.1);
         }},
        {"on the pipe board", [](FiremanTest& t) { t.board->Run([] { FAIL(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        rooms.clear();
        if (root) GameObject::Destroy(root);
        harness().StepFrames(1);
        Build({.stages = {}});
        // Taken after Build because the street may already have tweens of its own. They go with it
        // too, so the count at the end may be lower than this but not higher.
        const int idle = Engine::Tween::ActiveCount();
        c.reach(*this);
        // Shows that the case really left something running; without it the check after the scene
        // is destroyed could pass with nothing to clean up.
        EXPECT_GT(Engine::Tween::ActiveCount(), idle);
        GameObject::Destroy(root);
        // Keeps the next pass from destroying the same street a second time.
        root = nullptr;
        // Longer than the one second spray delay and the two seconds before the pipes break, so a
        // call that had survived would come due here and reach the FAIL in its callback.
        harness().StepSeconds(3);
        EXPECT_LE(Engine::Tween::ActiveCount(), idle) << "every delayed call and tween went with the scene";
        EXPECT_FALSE(flowSound) << "the sounds went with their objects";
    }
}

}  // namespace
