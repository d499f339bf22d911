// The road-repair mini-game: an intro in which cars drive through and the camera moves to the
// road, the pits repaired one after another, the roller over every pit, the line painter
// across the road, an outro with cars on the new road, and the scene set on the switcher.
//
// Every step starts the next from its completion callback. Tweens and delayed calls are owned
// by the objects that start them, callbacks hold weak handles, and the sound components stop
// what they play when their object goes, so leaving the scene mid-way leaves nothing running.
#pragma once

#include <vector>

#include "engine/core/delegate.h"
#include "engine/tween/tween.h"
#include "game/minigames/roadrepair/pits.h"
#include "game/scenes/scene_switcher.h"
#include "game/shell/cutscene_handler.h"

namespace Game::RoadRepair {

class RollPits;
class DrawLines;

// One move of a cutscene, set in scene data.
struct MoveTween {
    Engine::Handle<Engine::Transform> target;
    Engine::Handle<Engine::Transform> moveTo;
    // Units per second.
    float moveSpeed = 1;
    float delay = 0;
    Engine::Ease::Type ease = Engine::Ease::Linear;
    void VisitFields(Engine::FieldVisitor& visitor);

    // Starts a tween of target's world position to moveTo's, at moveSpeed over the distance
    // in x and y, after `delay`; an empty tween without a target or destination.
    Engine::TweenHandle Move() const;
};

// The chain of completion actions of a cutscene: taken (and cleared) before it is called, so
// an action that runs the cutscene again starts a fresh chain.
class CompletionChain {
public:
    void Add(Engine::Action action) {
        if (action) actions_.push_back(std::move(action));
    }
    void Set(Engine::Action action) {
        actions_.clear();
        Add(std::move(action));
    }
    void Call();

private:
    std::vector<Engine::Action> actions_;
};

class RoadRepairStartCutscene : public Engine::Component, public ICutscene {
    ENGINE_COMPONENT_NAMED(RoadRepairStartCutscene, "Game.RoadRepair.RoadRepairStartCutscene")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(Engine::Action onComplete) override;
    // Every move jumps to its end and the cutscene completes.
    void Skip() override;
    void OnComplete(Engine::Action action) override { onComplete.Add(std::move(action)); }
    void Complete();
    void PlayCarsSound();
    void StopCarsSound();
    void DisableObjects();

    Engine::Handle<CutsceneHandler> cutsceneHandler;
    std::vector<Engine::Handle<Engine::GameObject>> objectToDisable;
    // Kept in scene data, not read.
    float cameraMoveDelay = 3;
    MoveTween cameraMove;
    std::vector<MoveTween> carsMove;
    Engine::Handle<SoundBase> carsBeeps;

    CompletionChain onComplete;
    Engine::Sequence sequence;
};

class RoadRepairEndCutscene : public Engine::Component, public ICutscene {
    ENGINE_COMPONENT_NAMED(RoadRepairEndCutscene, "Game.RoadRepair.RoadRepairEndCutscene")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(Engine::Action action) override;
    // Completes at once; the cars and their sound go on until the scene changes.
    void Skip() override;
    void OnComplete(Engine::Action action) override { onComplete.Add(std::move(action)); }
    void Complete();
    void PlayCarsSound();
    void StopCarsSound();
    void EnableObjects();

    Engine::Handle<CutsceneHandler> cutsceneHandler;
    Engine::Handle<Repairman> repairman;
    std::vector<Engine::Handle<Engine::GameObject>> objectToEnable;
    std::vector<MoveTween> carsMove;
    Engine::Handle<SoundBase> carsSound;

    CompletionChain onComplete;
    Engine::Sequence sequence;
};

class RoadRepairController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(RoadRepairController, "Game.RoadRepair.RoadRepairController")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Draws the pits of this run (GenerateQuest).
    void Awake() override;
    // Starts the chain with the intro.
    void Start() override;

    // Draws targetPitsCount pits from avaiblePits and hides the others. A count outside 1 to
    // the number of pits is logged and held to that range.
    void GenerateQuest();
    void PlayStartCutscene();
    void Run();
    void FixPits();
    void RollPits();
    void DrawLines();
    void PlayEndCutscene();
    // To the switcher's scene, once.
    void GameEnd();

    Engine::Handle<RoadRepairStartCutscene> startCutscene;
    Engine::Handle<RoadRepairEndCutscene> endCutscene;
    Engine::Handle<SceneSwitcher> sceneSwitcher;
    int targetPitsCount = 3;
    std::vector<Engine::Handle<Pit>> avaiblePits;
    Engine::Handle<Game::RoadRepair::FixPits> fixPitsStage;
    Engine::Handle<Game::RoadRepair::RollPits> rollPitsStage;
    Engine::Handle<Game::RoadRepair::DrawLines> drawLinesStage;

    std::vector<Engine::Handle<Pit>> pits;

private:
    // A callback that calls `step` on this controller while it lives.
    Engine::Action Step(void (RoadRepairController::*step)());
    bool ended_ = false;
};

}  // namespace Game::RoadRepair
