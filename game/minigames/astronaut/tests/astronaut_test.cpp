// The astronaut mini-game on the framework's test boot, with an expedition built in code: the
// task draw and the heaps' binding, the chain of stages whatever the number of heaps, short
// scene data, the task panel's pace and ticks, the walk-in, the jump between heaps and the
// boarding, taps that are not heard (before the drone is out, while blocked, during the pick-up,
// after the task), wrong artifacts, the laser's travel time, the finger's point, and leaving
// the scene mid-round with nothing left running.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/tone_storage.h"
#include "game/minigames/astronaut/astronaut_controller.h"
#include "game/minigames/astronaut/astronaut_types.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using Engine::GameObject;
using Engine::Vector3;
using Kormo::AudioController;
using Kormo::StreamGroup;
using namespace Game::Astronaut;

constexpr const char* kEffects[] = {"Cart",  "Laser", "Flight",  "PickUp",
                                    "Break", "Found", "Mistake", "NotThis"};
constexpr const char* kArtifacts[] = {"Gem", "Bone", "Shell", "Key", "Crown", "Mushroom", "StarGold", "Bell"};
constexpr float kGroundY = -2.6f;

// Plays its sound by name like the game's sound component and writes each play into a log
// shared by the test, so that the order of sounds can be read.
class RecordingSound : public Game::SoundBase {
    ENGINE_COMPONENT_NAMED(RecordingSound, "Test.RecordingSound")
    void Play() override {
        if (log) log->push_back(soundName);
        Stop();
        sound = AudioController::PlaySound(soundName, StreamGroup::FX, 1, loop);
    }
    void Stop() override {
        if (sound) sound->Stop();
    }
    std::string soundName;
    bool loop = false;
    std::vector<std::string>* log = nullptr;
    AudioController::Ref sound;
};

void RegisterTypes() {
    Game::Testing::RegisterSharedGameTypes();
    RegisterAstronautTypes();
}

struct ExpeditionDef {
    int heaps = 4;
    int rocksPerHeap = 3;
    int artifacts = 8;
    int icons = 4;
};

class AstronautTest : public Game::Testing::MiniGameTest {
protected:
    AstronautTest()
        : MiniGameTest({.registerTypes = RegisterTypes,
                        .seed = 7,
                        .tones = {std::begin(kEffects), std::end(kEffects)}}) {}

    void SetUp() override {
        MiniGameTest::SetUp();
        if (HasFatalFailure()) return;
        Engine::SortingLayers::Set({"Background", "Default", "Middle", "Front", "UI"});
    }

    RecordingSound* MakeSound(const std::string& name, const char* clip, Engine::Transform* parent,
                              bool loop = false) {
        auto* s = GameObject::Create(name, parent)->AddComponent<RecordingSound>();
        s->soundName = clip;
        s->loop = loop;
        s->log = &sounds;
        return s;
    }
    Engine::Transform* Point(const std::string& name, Vector3 at, Engine::Transform* parent) {
        auto* p = GameObject::Create(name, parent);
        p->transform()->SetPosition(at);
        return p->transform();
    }
    static Engine::Animator* MakeAnimator(GameObject* go, std::vector<Engine::AnimatorParameter> parameters,
                                          float stateLength = 1) {
        auto* a = go->AddComponent<Engine::Animator>();
        a->parameters = std::move(parameters);
        Engine::AnimatorLayer layer;
        layer.name = "Base";
        layer.defaultState = "Idle";
        Engine::AnimatorState idle;
        idle.name = "Idle";
        Engine::AnimatorState launch;
        launch.name = "Launch";
        launch.length = stateLength;
        layer.states = {idle, launch};
        a->layers = {layer};
        return a;
    }

    // The expedition, built inactive and then activated as a loaded scene would be.
    AstronautSceneController* Build(const ExpeditionDef& def = {}) {
        camera = Game::Testing::MakeMainCamera()->transform();
        if (!Engine::EventSystem::current())
            GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();

        root = GameObject::Create("Expedition");
        root->SetActive(false);
        Engine::Transform* at = root->transform();

        auto* astroObject = GameObject::Create("Astronaut", at);
        astroObject->transform()->SetPosition({-9, kGroundY, 0});
        astronaut = astroObject->AddComponent<Astronaut>();
        playerGroup = astroObject->AddComponent<Engine::SortingGroup>();
        playerGroup->sortingOrder = 10;
        auto* shadowObject = GameObject::Create("Shadow", astroObject->transform());
        shadow = shadowObject->AddComponent<PlayerShadow>();
        shadowBone = shadowObject->AddComponent<Engine::BoneFollower>();
        shadowBone->followBone = false;

        auto* cartObject = GameObject::Create("Cart", at);
        cartObject->transform()->SetPosition({-12, kGroundY, 0});
        cart = cartObject->AddComponent<Cart>();
        cart->animator = MakeAnimator(cartObject, {{.name = "Moving", .type = Engine::ParameterType::Bool}});
        cart->InsideTransform = Point("Inside", {-12, kGroundY + 1, 0}, cartObject->transform());
        cart->OutsideTransform = Point("Outside", {-9, kGroundY + 3, 0}, cartObject->transform());
        cartSound = MakeSound("Cart Sound", "Cart", cartObject->transform(), true);
        cart->movingSound = cartSound;

        auto* droneObject = GameObject::Create("Drone", at);
        drone = droneObject->AddComponent<UFOController>();
        drone->root = droneObject->transform();
        auto* body = GameObject::Create("UFO", cartObject->transform());
        body->transform()->SetPosition(cart->InsideTransform->position());
        drone->ufo = body->transform();
        drone->animator =
            MakeAnimator(body, {{.name = "OnCart", .type = Engine::ParameterType::Bool, .defaultValue = true},
                                {.name = "PickUp", .type = Engine::ParameterType::Trigger}});
        drone->_renderer = body->AddComponent<Engine::SpriteRenderer>();
        auto* laser = GameObject::Create("Laser", body->transform());
        laser->SetActive(false);
        drone->laser = laser->transform();
        drone->cart = cart;
        drone->moveAnimationTime = 0.5f;
        drone->pickUpTime = 0.5f;
        drone->laserSpeed = 10;
        drone->fireSound = MakeSound("Fire", "Laser", droneObject->transform());
        drone->movingSound = MakeSound("Flight", "Flight", droneObject->transform());
        drone->pickUpSound = MakeSound("Pick Up", "PickUp", droneObject->transform());

        auto* shipObject = GameObject::Create("Ship", at);
        shipObject->transform()->SetPosition({45, 0, 0});
        ship = shipObject->AddComponent<SpaceShip>();
        ship->animator =
            MakeAnimator(shipObject, {{.name = "Open", .type = Engine::ParameterType::Trigger},
                                      {.name = "Launch", .type = Engine::ParameterType::Trigger}});
        ship->enterPoint = Point("Ship Enter", {43, kGroundY, 0}, shipObject->transform());
        ship->exitPoint = Point("Ship Door", {45, 0, 0}, shipObject->transform());
        ship->exitPoint->SetLocalScale({0.1f, 0.1f, 1});

        // Artifacts, hidden until shown under a rock.
        auto* controllerObject = GameObject::Create("Astronaut Game", at);
        controller = controllerObject->AddComponent<AstronautSceneController>();
        for (int i = 0; i < def.artifacts; ++i) {
            const std::string name = kArtifacts[i % 8] + std::to_string(i);
            auto* a = GameObject::Create("Artifact " + name, at);
            a->SetActive(false);
            a->AddComponent<Engine::CircleCollider2D>()->radius = 0.4f;
            auto* artifact = a->AddComponent<Artifact>();
            artifact->rederer = a->AddComponent<Engine::SpriteRenderer>();
            artifact->rederer->SetSprite(std::string("Sprites/Astronaut/") + kArtifacts[i % 8]);
            controller->artifacts.push_back(artifact);
        }
        for (int h = 0; h < def.heaps; ++h) {
            auto* heapObject = GameObject::Create("Heap " + std::to_string(h + 1), at);
            heapObject->transform()->SetPosition({10.f * static_cast<float>(h), 0, 0});
            auto* heap = heapObject->AddComponent<Heap>();
            for (int k = 0; k < def.rocksPerHeap; ++k) {
                auto* r =
                    GameObject::Create("Heap " + std::to_string(h + 1) + " Rock " + std::to_string(k + 1),
                                       heapObject->transform());
                r->transform()->SetLocalPosition({1.2f * static_cast<float>(k), k % 2 ? -3.f : -2.f, 0});
                auto* collider = r->AddComponent<Engine::CircleCollider2D>();
                collider->radius = 0.5f;
                collider->SetEnabled(false);
                auto* rock = r->AddComponent<Rock>();
                rock->_collider = collider;
                rock->root = GameObject::Create("Picture", r->transform());
                rock->artifactHolder = GameObject::Create("Holder", r->transform())->transform();
                auto* parts = GameObject::Create("Particles", r->transform());
                auto* particles = parts->AddComponent<DestroyParticles>();
                particles->dust =
                    GameObject::Create("Dust", parts->transform())->AddComponent<Engine::ParticleSystem>();
                particles->debris =
                    GameObject::Create("Debris", parts->transform())->AddComponent<Engine::ParticleSystem>();
                particles->dust->playOnAwake = false;
                particles->debris->playOnAwake = false;
                parts->SetActive(false);
                rock->particles = particles;
                rock->rockDestroyedSound = MakeSound("Break", "Break", r->transform());
                heap->rocks.push_back(rock);
            }
            controller->heaps.push_back(heap);
        }

        auto* panelObject = GameObject::Create("Task Panel", at);
        panelRect = panelObject->EnsureRectTransform();
        panelRect->anchoredPosition = {0, 150};
        panel = panelObject->AddComponent<TaskPanel>();
        panel->Root = panelRect;
        panel->taskShowInterval = 1;
        panel->showTaskSound = MakeSound("Pop", "Found", at);
        for (int i = 0; i < def.icons; ++i) {
            auto* icon = GameObject::Create("Icon " + std::to_string(i + 1), panelObject->transform());
            icon->EnsureRectTransform();
            icon->AddComponent<Engine::Image>()->SetEnabled(false);
            auto* mark = GameObject::Create("Mark", icon->transform());
            mark->SetActive(false);
            auto* target = icon->AddComponent<TargetIcon>();
            target->mark = mark;
            panel->targetsIcons.push_back(target);
        }

        auto* tipObject = GameObject::Create("Tap Tip", at);
        tip = tipObject->AddComponent<Game::TapTutorial>();
        tip->SetEnabled(false);

        auto* switcher = controllerObject->AddComponent<Game::SceneSwitcher>();
        switcher->target = Kormo::Scenes::SchoolRoom;
        switcher->fadeDuration = 0.1f;
        controller->sceneSwitcher = switcher;

        generate = controllerObject->AddComponent<GenerateTasks>();
        generate->Controller = controller;
        generate->taskCompleteSound = MakeSound("Found Sound", "Found", at);
        auto* init = controllerObject->AddComponent<InitializeHeaps>();
        init->controller = controller;
        enter = controllerObject->AddComponent<EnterField>();
        enter->astronaut = astronaut;
        enter->cart = cart;
        enter->destination = Point("Destination", {-4, kGroundY, 0}, at);
        enter->cartPositionOffsetX = -2.5f;
        enter->jumpHeight = 0.8f;
        enter->numJumps = 2;
        enter->moveTime = 1;
        show = controllerObject->AddComponent<ShowTaskPanel>();
        show->controller = controller;
        show->panel = panel;
        show->_animation.target = panelRect;
        show->_animation.Time = 0.5f;
        show->_animation.position = {0, -80};
        action = controllerObject->AddComponent<ActionStage>();
        action->Controller = controller;
        action->tutorial = tip;
        action->fingerOffset = {0.1f, -0.2f, 0};
        action->ufo = drone;
        action->mistakeSound = MakeSound("Mistake Sound", "Mistake", at);
        action->nonTargetSound = MakeSound("Not This", "NotThis", at);
        move = controllerObject->AddComponent<MoveToNextHeap>();
        move->player = astronaut;
        move->cart = cart;
        move->_camera = camera;
        move->cartPositionOffsetX = -2.5f;
        move->jumpHeight = 1;
        move->numJumps = 2;
        move->moveTime = 1;
        move->distanceBetweenHeaps = 10;
        auto* hide = controllerObject->AddComponent<HideTaskPanel>();
        hide->Controller = controller;
        hide->panel = panel;
        hide->_animation.target = panelRect;
        hide->_animation.Time = 0.5f;
        hide->_animation.position = {0, 150};
        board = controllerObject->AddComponent<EnterSpaceship>();
        board->Controller = controller;
        board->playerShadow = shadow;
        board->shadowBone = shadowBone;
        board->_camera = camera;
        board->player = astronaut;
        board->cart = cart;
        board->cartPositionOffsetX = -2.5f;
        board->jumpHeight = kGroundY + 0.8f;
        board->moveTime = 1;
        board->ufo = drone;
        board->ship = ship;
        board->cameraPosition = Point("Camera At Ship", {42, 0, -10}, at);
        board->stageEnterPoint = Point("Stage Enter", {40, kGroundY, 0}, at);
        board->ufoEnterSpaceShipDelay = 0.2f;
        board->playerAnimationTime = 0.5f;
        board->spaceshipCloseAnimation = "Launch";
        board->endDelay = 0.3f;
        board->enterSpaceShipSound = MakeSound("Ship Sound", "Found", at);

        controller->generateTasks = generate;
        controller->initializeHeaps = init;
        controller->enterFieldStage = enter;
        controller->showTaskPanel = show;
        controller->actionStage = action;
        controller->moveToNextHeapStage = move;
        controller->hideTaskPanelStage = hide;
        controller->enterSpaceshipStage = board;
        allArtifacts = controller->artifacts;

        root->SetActive(true);
        return controller.Get();
    }

    bool StepUntil(const std::function<bool()>& done, double seconds = 30) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        return done();
    }
    bool InStage(AstronautStageBase* stage) const {
        return controller && controller->current.Get() == stage && stage->onComplete != nullptr;
    }
    // Waits for the action stage of the next heap to listen for taps.
    bool WaitForListening() {
        return StepUntil([this] { return InStage(action.Get()) && action->IsListening(); });
    }
    Heap* CurrentHeap() const { return action->heap.Get(); }
    Rock* RockWith(Heap& heap, const Artifact* artifact) const {
        for (const auto& rock : heap.rocks)
            if (rock->Artifact.Get() == artifact) return rock.Get();
        return nullptr;
    }
    Artifact* TargetOf(const Heap& heap) const { return heap.Target->Artifact.Get(); }
    std::string NameOf(const Engine::Component* c) const { return c->gameObject()->name(); }
    int Count(const std::string& name) const { return static_cast<int>(std::ranges::count(sounds, name)); }
    bool Ticked(int i) const { return panel->targetsIcons[static_cast<std::size_t>(i)]->mark->activeSelf(); }
    bool InSchoolRoom() {
        boot.FinishTransition();
        return Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom";
    }
    // Back in the school room with the expedition's scene unloaded (the school room stands in
    // for itself here, so its name alone does not tell).
    bool Ended() { return InSchoolRoom() && !controller; }

    // Plays the current heap: taps the rock over the task's artifact until it breaks, then
    // the artifact, and waits for the stage to end.
    void PlayHeap() {
        ASSERT_TRUE(WaitForListening()) << harness().LogText();
        Heap* heap = CurrentHeap();
        Rock* rock = RockWith(*heap, TargetOf(*heap));
        ASSERT_NE(rock, nullptr);
        ASSERT_TRUE(harness().Tap(NameOf(rock)));
        ASSERT_TRUE(StepUntil([rock] { return rock->Destroyed; }, 3)) << "the laser breaks the tapped rock";
        ASSERT_TRUE(StepUntil([this] { return action->IsListening(); }, 1));
        ASSERT_TRUE(harness().Tap(NameOf(TargetOf(*heap))));
        ASSERT_TRUE(StepUntil([this] { return !InStage(action.Get()); }, 5))
            << "the stage ends after the pick-up";
    }

    GameObject* root = nullptr;
    std::vector<std::string> sounds;
    Engine::Transform* camera = nullptr;
    Engine::Handle<AstronautSceneController> controller;
    Engine::Handle<Astronaut> astronaut;
    Engine::Handle<Engine::SortingGroup> playerGroup;
    Engine::Handle<PlayerShadow> shadow;
    Engine::Handle<Engine::BoneFollower> shadowBone;
    Engine::Handle<Cart> cart;
    Engine::Handle<RecordingSound> cartSound;
    Engine::Handle<UFOController> drone;
    Engine::Handle<SpaceShip> ship;
    Engine::Handle<TaskPanel> panel;
    Engine::Handle<Engine::RectTransform> panelRect;
    Engine::Handle<Game::TapTutorial> tip;
    Engine::Handle<GenerateTasks> generate;
    Engine::Handle<EnterField> enter;
    Engine::Handle<ShowTaskPanel> show;
    Engine::Handle<ActionStage> action;
    Engine::Handle<MoveToNextHeap> move;
    Engine::Handle<EnterSpaceship> board;
    std::vector<Engine::Handle<Artifact>> allArtifacts;
};

TEST_F(AstronautTest, FourHeapsArePlayedInOrderEachTickingItsOwnIconAndTheShipTakesOffToTheSchoolRoom) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Engine::Random::InitState(seed);
        Build();
        EXPECT_EQ(controller->StageCount(), 13);
        for (int h = 0; h < 4; ++h) {
            PlayHeap();
            if (HasFatalFailure()) return;
            EXPECT_EQ(controller->heaps[static_cast<std::size_t>(h)].Get(), action->heap.Get())
                << "heap " << h << " is played in its turn";
            for (int i = 0; i < 4; ++i) EXPECT_EQ(Ticked(i), i <= h) << "icon " << i << " after heap " << h;
            EXPECT_EQ(Count("Found"), 4 + h + 1) << "four icon pops, then one found sound per task";
        }
        EXPECT_EQ(controller->NextHeap(), nullptr) << "the action stage ran exactly four times";
        ASSERT_TRUE(StepUntil([this] { return !controller || controller->gameFlow == 13u; }, 20));
        EXPECT_TRUE(StepUntil([this] { return Ended(); }, 20)) << harness().LogText();
        EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
        harness().ClearLog();
        sounds.clear();
    }
}

// The draw of the four targets and the binding of each heap, over seeds and heap sizes.
TEST_F(AstronautTest, TargetsDifferAndEveryHeapHidesItsTaskOnceUnderDifferentOtherArtifacts) {
    struct Case {
        int rocks;
        int artifacts;
    };
    for (const Case c : {Case{1, 4}, Case{3, 6}, Case{3, 8}, Case{5, 8}}) {
        for (unsigned seed : {1u, 5u, 9u, 13u}) {
            SCOPED_TRACE(std::to_string(c.rocks) + " rocks, " + std::to_string(c.artifacts) +
                         " artifacts, seed " + std::to_string(seed));
            Engine::Random::InitState(seed);
            Build({.rocksPerHeap = c.rocks, .artifacts = c.artifacts});
            harness().StepFrames(1);
            const auto& tasks = controller->Targets();
            ASSERT_EQ(tasks.size(), 4u);
            std::set<const Artifact*> targets;
            for (const auto& t : tasks) targets.insert(t->Artifact.Get());
            EXPECT_EQ(targets.size(), 4u) << "four different targets";
            for (const auto& a : controller->NonTargetArtifacts())
                EXPECT_FALSE(targets.contains(a.Get())) << "a target is left among the other artifacts";
            EXPECT_EQ(controller->NonTargetArtifacts().size(), static_cast<std::size_t>(c.artifacts - 4));
            for (std::size_t h = 0; h < 4; ++h) {
                Heap& heap = *controller->heaps[h];
                EXPECT_EQ(heap.Target, tasks[h]) << "heap " << h << " has task " << h;
                int underRocks = 0;
                std::set<const Artifact*> seen;
                for (const auto& rock : heap.rocks) {
                    const Artifact* a = rock->Artifact.Get();
                    ASSERT_NE(a, nullptr) << "every rock hides an artifact";
                    EXPECT_TRUE(seen.insert(a).second) << "an artifact lies twice in heap " << h;
                    if (a == TargetOf(heap))
                        ++underRocks;
                    else
                        EXPECT_FALSE(targets.contains(a)) << "another task's artifact in heap " << h;
                }
                EXPECT_EQ(underRocks, 1) << "heap " << h << " hides its task's artifact under one rock";
                EXPECT_EQ(heap.existingsArts.size(), heap.rocks.size());
            }
            Engine::Object::DestroyImmediate(root);
        }
    }
}

TEST_F(AstronautTest, ShortSceneDataIsLoggedAndPlaysTheHeapsItAllowsWhileMoreHeapsChangeNothing) {
    struct Case {
        ExpeditionDef def;
        int targets;
        const char* logged;
    };
    const Case cases[] = {
        {{.heaps = 6}, 4, nullptr},
        {{.heaps = 2}, 2, "2 heaps with rocks for 4 tasks"},
        {{.icons = 3}, 3, "3 task icons for 4 tasks"},
        // 3 rocks a heap need 2 other artifacts: 5 artifacts allow 3 targets.
        {{.artifacts = 5}, 3, "artifacts"},
        {{.artifacts = 2}, 0, "artifacts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.def.heaps) + " heaps, " + std::to_string(c.def.icons) + " icons, " +
                     std::to_string(c.def.artifacts) + " artifacts");
        harness().ClearLog();
        Build(c.def);
        EXPECT_EQ(controller->TargetsCount(), c.targets);
        EXPECT_EQ(controller->StageCount(), 6 + c.targets + std::max(c.targets - 1, 0));
        if (c.logged)
            EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, c.logged)) << harness().LogText();
        else
            EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
        harness().StepFrames(1);
        EXPECT_EQ(controller->Targets().size(), static_cast<std::size_t>(c.targets));
        for (int h = 0; h < c.targets; ++h) {
            PlayHeap();
            if (HasFatalFailure()) return;
        }
        EXPECT_TRUE(StepUntil([this] { return Ended(); }, 20)) << "the game still ends";
        sounds.clear();
    }
}

TEST_F(AstronautTest, IconsShowOnePerIntervalTheFirstAtOnceAndThePlayStartsOneIntervalAfterTheLast) {
    Build();
    ASSERT_TRUE(StepUntil([this] { return InStage(show.Get()); }, 5));
    harness().StepSeconds(0.45);
    const auto shown = [this] {
        int n = 0;
        for (const auto& icon : panel->targetsIcons) n += icon->image->enabled();
        return n;
    };
    EXPECT_EQ(shown(), 0) << "no icon while the panel slides in";
    harness().StepSeconds(0.1);
    EXPECT_EQ(shown(), 1) << "the first icon as soon as the panel is in";
    EXPECT_NEAR(panelRect->anchoredPosition.y, -80, 0.01);
    for (int i = 2; i <= 4; ++i) {
        harness().StepSeconds(0.9);
        EXPECT_EQ(shown(), i - 1) << "icon " << i << " waits its interval";
        harness().StepSeconds(0.1);
        EXPECT_EQ(shown(), i);
    }
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(panel->targetsIcons[i]->image->sprite,
                  controller->Targets()[i]->Artifact->Sprite().texture())
            << "icon " << i << " shows task " << i;
    harness().StepSeconds(0.9);
    EXPECT_TRUE(InStage(show.Get())) << "the stage waits one interval after the last icon";
    harness().StepSeconds(0.1);
    EXPECT_TRUE(InStage(action.Get()));
}

TEST_F(AstronautTest, AnIconTicksWhenItsOwnTaskCompletesWhateverHeapIsPlayed) {
    Build();
    harness().StepFrames(1);
    ASSERT_TRUE(WaitForListening());
    // The third task's artifact picked up while the first heap is played.
    controller->Targets()[2]->Artifact->PickUp();
    EXPECT_TRUE(Ticked(2));
    EXPECT_FALSE(Ticked(0));
    EXPECT_FALSE(Ticked(1));
    EXPECT_TRUE(InStage(action.Get())) << "another heap's task does not end this heap";
}

TEST_F(AstronautTest, TheCartMovesOffOnlyOnceTheAstronautHasLandedButRumblesFromTheStart) {
    Build();
    harness().StepFrames(1);
    ASSERT_TRUE(InStage(enter.Get()));
    EXPECT_TRUE(cart->animator->GetBool("Moving"));
    EXPECT_TRUE(cartSound->sound && cartSound->sound->IsPlaying());
    float highest = kGroundY;
    for (int i = 0; i < 55; ++i) {
        harness().StepFrames(1);
        highest = std::max(highest, astronaut->transform()->position().y);
        EXPECT_FLOAT_EQ(cart->transform()->position().x, -12) << "the cart waits while the astronaut jumps";
    }
    EXPECT_NEAR(highest, kGroundY + 0.8f, 0.05f) << "the jumps top jumpHeight above the destination";
    harness().StepSeconds(0.1);
    EXPECT_NEAR(astronaut->transform()->position().x, -4, 1e-3);
    EXPECT_NEAR(astronaut->transform()->position().y, kGroundY, 1e-3) << "it lands at its own height";
    EXPECT_GT(cart->transform()->position().x, -12) << "now the cart follows";
    EXPECT_TRUE(cart->animator->GetBool("Moving"));
    harness().StepSeconds(1);
    EXPECT_NEAR(cart->transform()->position().x, -6.5f, 1e-3);
    EXPECT_FALSE(cart->animator->GetBool("Moving"));
    EXPECT_FALSE(cartSound->sound->IsPlaying());
    EXPECT_FALSE(InStage(enter.Get())) << "the walk-in lasts twice its move time";
}

TEST_F(AstronautTest, BetweenHeapsTheCameraMovesByTheDistanceAndTheAstronautLandsAtItsHeight) {
    Build();
    harness().StepFrames(1);
    PlayHeap();
    ASSERT_TRUE(StepUntil([this] { return InStage(move.Get()); }, 3));
    const Vector3 from = astronaut->transform()->position();
    const float cameraFrom = camera->position().x;
    ASSERT_TRUE(StepUntil([this] { return !InStage(move.Get()); }, 3));
    EXPECT_NEAR(camera->position().x - cameraFrom, 10, 1e-3);
    EXPECT_NEAR(astronaut->transform()->position().x, from.x + 10, 1e-3);
    EXPECT_NEAR(astronaut->transform()->position().y, from.y, 1e-3);
    EXPECT_NEAR(cart->transform()->position().x, from.x + 10 - 2.5f, 1e-3);
}

TEST_F(AstronautTest, AtTheShipTheShadowHoldsItsHeightUntilTheAstronautMovesInside) {
    Build();
    harness().StepFrames(1);
    for (int h = 0; h < 4; ++h) {
        PlayHeap();
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(StepUntil([this] { return InStage(board.Get()); }, 5));
    const float ground = shadow->transform()->position().y;
    bool jumped = false;
    while (InStage(board.Get()) && !shadowBone->followBone) {
        EXPECT_TRUE(shadow->enabled());
        EXPECT_NEAR(shadow->transform()->position().y, ground, 1e-3) << "the shadow stays on the ground";
        jumped = jumped || astronaut->transform()->position().y > kGroundY + 0.1f;
        harness().StepFrames(1);
    }
    EXPECT_TRUE(jumped) << "the astronaut jumped on its way";
    EXPECT_TRUE(shadowBone->followBone);
    EXPECT_FALSE(shadow->enabled()) << "once inside, the shadow follows the skeleton";
    EXPECT_NEAR(astronaut->transform()->position().x, 43, 0.25f) << "it switched at the ship's door";
    EXPECT_TRUE(StepUntil([this] { return Ended(); }, 10));
}

TEST_F(AstronautTest, TapsAreNotHeardBeforeTheDroneIsOutWhileBlockedDuringThePickUpOrAfterTheTask) {
    Build();
    harness().StepFrames(1);
    ASSERT_TRUE(StepUntil([this] { return InStage(action.Get()); }));
    Heap* heap = CurrentHeap();
    Rock* first = heap->rocks[0].Get();
    Rock* second = heap->rocks[1].Get();
    Rock* third = heap->rocks[2].Get();
    ASSERT_TRUE(harness().Tap(NameOf(first)));
    EXPECT_EQ(Count("Laser"), 0) << "the drone is still leaving the cart";

    ASSERT_TRUE(WaitForListening());
    ASSERT_TRUE(harness().Tap(NameOf(first)));
    EXPECT_EQ(Count("Laser"), 1);
    harness().StepSeconds(0.1);
    ASSERT_TRUE(harness().Tap(NameOf(second)));
    EXPECT_EQ(Count("Laser"), 1) << "blocked for 0.2 s after a rock";
    harness().StepSeconds(0.15);
    ASSERT_TRUE(harness().Tap(NameOf(second)));
    EXPECT_EQ(Count("Laser"), 2) << "heard again after the delay";

    Rock* targetRock = RockWith(*heap, TargetOf(*heap));
    ASSERT_TRUE(StepUntil([this] { return action->IsListening(); }, 1));
    if (!targetRock->Destroyed) {
        ASSERT_TRUE(harness().Tap(NameOf(targetRock)));
        ASSERT_TRUE(StepUntil([targetRock] { return targetRock->Destroyed; }, 3));
    }
    ASSERT_TRUE(StepUntil([this, targetRock] { return action->IsListening() && targetRock->Destroyed; }, 3));
    const int fired = Count("Laser");
    ASSERT_TRUE(harness().Tap(NameOf(TargetOf(*heap))));
    harness().StepSeconds(0.5);
    Rock* whole = nullptr;
    for (Rock* r : {first, second, third})
        if (!r->Destroyed) whole = r;
    if (whole) {
        ASSERT_TRUE(harness().Tap(NameOf(whole)));
        EXPECT_EQ(Count("Laser"), fired) << "no shot during the pick-up";
    }
    ASSERT_TRUE(StepUntil([this] { return Ticked(0); }, 2));
    EXPECT_EQ(tip->enabled(), false) << "the finger no longer shows";
    EXPECT_EQ(tip->finger, nullptr);
    for (Rock* r : {first, second, third}) EXPECT_FALSE(r->_collider->enabled()) << "no rock takes taps";
    if (whole) {
        ASSERT_TRUE(harness().Tap(NameOf(whole)));
        harness().StepSeconds(1);
        EXPECT_EQ(Count("Laser"), fired) << "rocks left whole cannot be tapped once the task is done";
        EXPECT_FALSE(whole->Destroyed);
    }
    // The drone flies back in and the astronaut moves on; the next heap's finger comes later.
    harness().StepSeconds(1.2);
    EXPECT_EQ(tip->finger, nullptr) << "nor does the finger come back on the finished heap";
}

TEST_F(AstronautTest, AWrongArtifactSoundsTheMistakeThenTheHintBlocksBrieflyAndNeverCompletes) {
    Build();
    harness().StepFrames(1);
    ASSERT_TRUE(WaitForListening());
    Heap* heap = CurrentHeap();
    Artifact* wanted = TargetOf(*heap);

    // The task's artifact does not count before its own rock has broken.
    wanted->Click();
    EXPECT_EQ(Count("Mistake"), 1);
    EXPECT_EQ(action->target.Get(), nullptr);
    harness().StepSeconds(0.25);

    Rock* wrongRock = nullptr;
    for (const auto& r : heap->rocks)
        if (r->Artifact.Get() != wanted) wrongRock = r.Get();
    ASSERT_NE(wrongRock, nullptr);
    ASSERT_TRUE(harness().Tap(NameOf(wrongRock)));
    ASSERT_TRUE(StepUntil([wrongRock] { return wrongRock->Destroyed; }, 3));
    ASSERT_TRUE(StepUntil([this] { return action->IsListening(); }, 1));
    Artifact* wrong = wrongRock->Artifact.Get();
    EXPECT_TRUE(wrong->gameObject()->activeSelf()) << "the broken rock shows its artifact";
    EXPECT_EQ(action->target.Get(), nullptr) << "another artifact is no target";

    sounds.clear();
    ASSERT_TRUE(harness().Tap(NameOf(wrong)));
    EXPECT_EQ(sounds, (std::vector<std::string>{"Mistake", "NotThis"})) << "the mistake first, then the hint";
    harness().StepSeconds(0.1);
    ASSERT_TRUE(harness().Tap(NameOf(wrong)));
    EXPECT_EQ(Count("Mistake"), 1) << "blocked for 0.2 s";
    harness().StepSeconds(0.15);
    ASSERT_TRUE(harness().Tap(NameOf(wrong)));
    EXPECT_EQ(Count("Mistake"), 2);
    harness().StepSeconds(3);
    EXPECT_TRUE(InStage(action.Get())) << "wrong artifacts never complete the task";
    EXPECT_FALSE(Ticked(0));
    EXPECT_TRUE(wrong->gameObject()->activeSelf());
}

TEST_F(AstronautTest, TheDroneFliesOutInFrontForEachHeapAndRidesBackInsideTheCart) {
    Build();
    harness().StepFrames(1);
    for (int h = 0; h < 2; ++h) {
        SCOPED_TRACE("heap " + std::to_string(h));
        ASSERT_TRUE(WaitForListening());
        EXPECT_EQ(drone->ufo->parent(), drone->root.Get()) << "outside, the drone is the root's";
        EXPECT_FALSE(drone->animator->GetBool("OnCart"));
        EXPECT_EQ(drone->_renderer->sortingLayerName(), "Front");
        EXPECT_NEAR(Engine::Vector3::Distance(drone->ufo->position(), cart->OutsideTransform->position()), 0,
                    1e-3);
        Heap* heap = CurrentHeap();
        Rock* rock = RockWith(*heap, TargetOf(*heap));
        ASSERT_TRUE(harness().Tap(NameOf(rock)));
        ASSERT_TRUE(StepUntil([this, rock] { return rock->Destroyed && action->IsListening(); }, 3));
        ASSERT_TRUE(harness().Tap(NameOf(TargetOf(*heap))));
        ASSERT_TRUE(StepUntil([this, h] { return Ticked(h); }, 3));
        EXPECT_EQ(drone->ufo->parent(), cart->transform())
            << "on its way back it already rides with the cart";
        EXPECT_EQ(drone->_renderer->sortingLayerName(), "Middle");
        ASSERT_TRUE(StepUntil([this] { return !InStage(action.Get()); }, 3));
        EXPECT_TRUE(drone->animator->GetBool("OnCart"));
        EXPECT_NEAR(Engine::Vector3::Distance(drone->ufo->position(), cart->InsideTransform->position()), 0,
                    1e-3);
    }
}

TEST_F(AstronautTest, TheBeamTakesItsDistanceOverTheLaserSpeedAndARockBreaksOnce) {
    Build();
    harness().StepFrames(1);
    drone->laserSpeed = 2;
    Rock* rock = controller->heaps[0]->rocks[0].Get();
    Artifact* under = rock->Artifact.Get();
    ASSERT_NE(under, nullptr);
    int broken = 0;
    rock->OnRockDestroyed.Add(Engine::Action([&broken] { ++broken; }));
    drone->ufo->SetPosition(rock->transform()->position() + Vector3{2, 0, 0});
    drone->Fire(rock);
    drone->Fire(rock);
    EXPECT_TRUE(drone->laser->gameObject()->activeSelf());
    harness().StepSeconds(0.95);
    EXPECT_FALSE(rock->Destroyed) << "2 units at 2 units a second take 1 s";
    harness().StepSeconds(0.1);
    EXPECT_TRUE(rock->Destroyed);
    EXPECT_FALSE(rock->root->activeSelf());
    EXPECT_TRUE(under->gameObject()->activeSelf());
    EXPECT_EQ(under->transform()->parent(), rock->artifactHolder.Get());
    EXPECT_FALSE(drone->laser->gameObject()->activeSelf());
    EXPECT_EQ(drone->laser->localPosition(), Vector3{});
    EXPECT_EQ(broken, 1) << "the second beam finds the rock broken";
    EXPECT_EQ(Count("Break"), 1);
}

TEST_F(AstronautTest, TheFingerPointsAtAnUnbrokenRockUntilTheTargetIsUncoveredThenAtTheTarget) {
    Build();
    harness().StepFrames(1);
    ASSERT_TRUE(WaitForListening());
    Heap* heap = CurrentHeap();
    Rock* targetRock = RockWith(*heap, TargetOf(*heap));
    // Break every other rock first.
    for (const auto& r : heap->rocks)
        if (r.Get() != targetRock) r->Hit();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(action->FingerTarget(), targetRock->transform()->position() + action->fingerOffset)
            << "the only unbroken rock";
    harness().StepSeconds(0.3);
    ASSERT_TRUE(harness().Tap(NameOf(targetRock)));
    ASSERT_TRUE(StepUntil([targetRock] { return targetRock->Destroyed; }, 3));
    ASSERT_EQ(action->target.Get(), TargetOf(*heap)) << "its own rock broke: the target is uncovered";
    const Engine::Vector2 p = TargetOf(*heap)->Position();
    EXPECT_EQ(action->FingerTarget(), Vector3(p.x, p.y, 0) + action->fingerOffset);

    // The finger itself shows after the idle time at the asked point.
    harness().StepSeconds(tip->maxIdleTime + 0.1);
    EXPECT_NE(tip->finger, nullptr) << "the finger shows after the idle time";
}

TEST_F(AstronautTest, ARockIsDrawnInFrontOfTheAstronautWhenItLiesNoHigherThanItsFeet) {
    Build();
    struct Case {
        float y;
        int order;
    };
    for (const Case c : {Case{kGroundY - 0.5f, 11}, Case{kGroundY, 11}, Case{kGroundY + 0.5f, 9}}) {
        auto* go = GameObject::Create("Rock At " + std::to_string(c.y));
        go->SetActive(false);
        go->transform()->SetPosition({0, c.y, 0});
        auto* order = go->AddComponent<RockSortingOrder>();
        order->sortingGroup = go->AddComponent<Engine::SortingGroup>();
        order->playerSortingGroup = playerGroup;
        go->SetActive(true);
        EXPECT_EQ(order->sortingGroup->sortingOrder, c.order) << "rock at " << c.y;
    }
}

// Leaving the scene the way the pause panel's and the back key's switches do.
class LeavingTheFieldMidRound : public AstronautTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LeavingTheFieldMidRound, LeavesNoSoundRoutineTweenOrFingerRunning) {
    const std::string moment = GetParam();
    const std::size_t routinesBefore = Engine::RunningCoroutineCount();
    const int tweensBefore = Engine::Tween::ActiveCount();
    Build();
    harness().StepFrames(1);
    if (moment == "walking in") {
        harness().StepSeconds(0.5);
        ASSERT_TRUE(AudioController::IsSoundPlaying("Cart", StreamGroup::FX));
    } else if (moment == "showing the icons") {
        ASSERT_TRUE(StepUntil([this] { return InStage(show.Get()); }));
        harness().StepSeconds(1.2);
    } else if (moment == "with a beam flying and the finger showing") {
        ASSERT_TRUE(WaitForListening());
        harness().StepSeconds(tip->maxIdleTime + 0.1);
        ASSERT_NE(tip->finger, nullptr);
        ASSERT_TRUE(harness().Tap(NameOf(CurrentHeap()->rocks[2].Get())));
    } else if (moment == "picking up") {
        ASSERT_TRUE(WaitForListening());
        Heap* heap = CurrentHeap();
        Rock* rock = RockWith(*heap, TargetOf(*heap));
        ASSERT_TRUE(harness().Tap(NameOf(rock)));
        ASSERT_TRUE(StepUntil([this, rock] { return rock->Destroyed && action->IsListening(); }, 3));
        ASSERT_TRUE(harness().Tap(NameOf(TargetOf(*heap))));
        harness().StepSeconds(0.2);
        ASSERT_TRUE(AudioController::IsSoundPlaying("Flight", StreamGroup::FX)) << "the drone flies to it";
    } else {
        for (int h = 0; h < 4; ++h) {
            PlayHeap();
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(StepUntil([this] { return InStage(board.Get()); }, 5));
        harness().StepSeconds(1.5);
    }

    AudioController::ReleaseOnChangeScene(false);
    Kormo::SceneManagement::SceneLoaderBase::SwitchToScene("SchoolRoom", 0.2f);
    ASSERT_TRUE(InSchoolRoom());
    EXPECT_FALSE(controller) << "the expedition is gone";
    harness().StepSeconds(0.1);
    for (const char* name : kEffects)
        EXPECT_FALSE(AudioController::IsSoundPlaying(name, StreamGroup::FX)) << name << " plays on";
    for (Kormo_Tutorials::Finger* finger : Kormo_Tutorials::FingerManager::Fingers())
        EXPECT_TRUE(finger->isAvaliable()) << "the finger went back to the pool";
    harness().ClearLog();
    harness().StepSeconds(6);
    EXPECT_LE(Engine::RunningCoroutineCount(), routinesBefore) << "no routine of the expedition runs on";
    EXPECT_LE(Engine::Tween::ActiveCount(), tweensBefore) << "no tween or delayed call runs on";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

INSTANTIATE_TEST_SUITE_P(Moments, LeavingTheFieldMidRound,
                         ::testing::Values("walking in", "showing the icons",
                                           "with a beam flying and the finger showing", "picking up",
                                           "boarding"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase_if(name, [](char ch) { return ch == ' '; });
                             return name;
                         });

}  // namespace
