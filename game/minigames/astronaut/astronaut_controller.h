// The astronaut mini-game: the astronaut, the cart and the drone enter a field of rock heaps,
// a task panel shows the four artifacts to bring back, each heap is played in turn (the
// action stage), the astronaut jumps on to the next heap between them, and at the end the
// panel leaves and the expedition boards its spaceship, which launches; then the scene
// switches to the switcher's target.
//
// The controller builds the play-through as a fixed chain of stage runs and runs them one
// after the other. Scene data that is short of heaps, task icons or artifacts is logged when
// the controller is created, and the chain then plays as many heaps as the data allows.
// Every routine runs on the controller's object and every tween is linked to its mover's
// object, so leaving the scene mid-stage leaves nothing running.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/tween/ease.h"
#include "game/minigames/astronaut/action_stage.h"
#include "game/minigames/astronaut/actors.h"
#include "game/minigames/astronaut/field.h"
#include "game/minigames/astronaut/stage_base.h"
#include "game/scenes/scene_switcher.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Astronaut {

class GenerateTasks;
class InitializeHeaps;
class EnterField;
class ShowTaskPanel;
class MoveToNextHeap;
class HideTaskPanel;
class EnterSpaceship;

class AstronautSceneController : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(AstronautSceneController, "Game.Astronaut.AstronautSceneController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Checks the data and builds the chain and the heap order.
    void Awake() override;
    void Start() override;

    static constexpr int TARGETS_COUNT = 4;

    // The next heap of the playing order (null past the last).
    Heap* NextHeap();
    // Keeps the task and takes its artifact out of the non-target artifacts.
    void SetTask(std::shared_ptr<Task> t);
    // Runs the next stage, or switches scenes once the chain is done.
    void Next();
    // Switches scenes at once (scene bindings).
    void GameOver();

    const std::vector<std::shared_ptr<Task>>& Targets() const { return tasks; }
    const std::vector<Engine::Handle<Artifact>>& NonTargetArtifacts() const { return artifacts; }
    const std::vector<Engine::Handle<Heap>>& Heaps() const { return heaps; }
    // The heaps, tasks and action runs this play-through has (TARGETS_COUNT unless the data
    // is short).
    int TargetsCount() const { return targetsCount_; }
    int StageCount() const { return static_cast<int>(_stages.size()); }

    Engine::Handle<SceneSwitcher> sceneSwitcher;
    std::vector<Engine::Handle<Artifact>> artifacts;
    std::vector<Engine::Handle<Heap>> heaps;
    Engine::Handle<GenerateTasks> generateTasks;
    Engine::Handle<InitializeHeaps> initializeHeaps;
    Engine::Handle<EnterField> enterFieldStage;
    Engine::Handle<ShowTaskPanel> showTaskPanel;
    Engine::Handle<ActionStage> actionStage;
    Engine::Handle<MoveToNextHeap> moveToNextHeapStage;
    Engine::Handle<HideTaskPanel> hideTaskPanelStage;
    Engine::Handle<EnterSpaceship> enterSpaceshipStage;

    std::vector<Engine::Handle<AstronautStageBase>> _stages;
    std::vector<std::shared_ptr<Task>> tasks;
    std::size_t quest = 0;
    std::size_t gameFlow = 0;
    Engine::Handle<AstronautStageBase> current;

private:
    // The heaps the data allows (at most TARGETS_COUNT), each shortage logged.
    int PlayableTargets();

    int targetsCount_ = TARGETS_COUNT;
    bool switched_ = false;
};

class GenerateTasks : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(GenerateTasks, "Game.Astronaut.GenerateTasks")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Draws the target artifacts, each from those left by the draws before; completes at once.
    void Run(Action onComplete) override;
    void PlayCompleteSound();
    void Complete() { CallBack(); }

    Engine::Handle<AstronautSceneController> Controller;
    Engine::Handle<SoundBase> taskCompleteSound;
    std::vector<Engine::Handle<Artifact>> artifacts;

private:
    void OnTaskComplete() { PlayCompleteSound(); }
};

class InitializeHeaps : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(InitializeHeaps, "Game.Astronaut.InitializeHeaps")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Binds heap i to task i; completes at once.
    void Run(Action onComplete) override;
    void Complete() { CallBack(); }

    Engine::Handle<AstronautSceneController> controller;
};

class EnterField : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(EnterField, "Game.Astronaut.EnterField")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The astronaut jumps to the destination, then the cart follows: 2 x moveTime.
    void Run(Action onComplete) override;

    Engine::Handle<Astronaut> astronaut;
    Engine::Handle<Cart> cart;
    Engine::Handle<Engine::Transform> destination;
    float cartPositionOffsetX = 0;
    float jumpHeight = 0;
    int numJumps = 1;
    float moveTime = 1;
};

class ShowTaskPanel : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(ShowTaskPanel, "Game.Astronaut.ShowTaskPanel")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The panel slides in, then shows the tasks' icons one per interval.
    void Run(Action onComplete) override;
    // Plays the sound and the slide; the slide's seconds.
    float Show();
    void PlayShowSound();
    void Complete() { CallBack(); }

    Engine::Handle<AstronautSceneController> controller;
    Engine::Handle<TaskPanel> panel;
    RectMoveAnimation _animation;
    Engine::Handle<SoundBase> showSound;

private:
    Engine::Routine Showing();
};

class MoveToNextHeap : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(MoveToNextHeap, "Game.Astronaut.MoveToNextHeap")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The astronaut jumps distanceBetweenHeaps to the right while the cart and the camera
    // follow, all over moveTime.
    void Run(Action onComplete) override;

    Engine::Handle<Astronaut> player;
    Engine::Handle<Cart> cart;
    Engine::Handle<Engine::Transform> _camera;
    float cartPositionOffsetX = 0;
    float jumpHeight = 0;
    int numJumps = 1;
    float moveTime = 1;
    float distanceBetweenHeaps = 0;
    Engine::Ease::Type cameraMoveEase = Engine::Ease::Linear;
};

class HideTaskPanel : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(HideTaskPanel, "Game.Astronaut.HideTaskPanel")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The panel slides out; the icons keep their state.
    void Run(Action onComplete) override;
    float Hide();
    void PlayHideSound();
    void Complete() { CallBack(); }

    Engine::Handle<AstronautSceneController> Controller;
    Engine::Handle<TaskPanel> panel;
    RectMoveAnimation _animation;
    Engine::Handle<SoundBase> showSound;

private:
    Engine::Routine Hiding();
};

class EnterSpaceship : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(EnterSpaceship, "Game.Astronaut.EnterSpaceship")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The expedition travels to the ship, the drone and the astronaut board it, it launches.
    void Run(Action onComplete) override;
    void Complete() { CallBack(); }

    Engine::Handle<AstronautSceneController> Controller;
    Engine::Handle<PlayerShadow> playerShadow;
    Engine::Handle<Engine::BoneFollower> shadowBone;
    Engine::Handle<Engine::Transform> _camera;
    Engine::Handle<Astronaut> player;
    Engine::Handle<Cart> cart;
    float cartPositionOffsetX = 0;
    float jumpHeight = 0;
    int numJumps = 1;
    float moveTime = 1;
    Engine::Handle<UFOController> ufo;
    Engine::Handle<SpaceShip> ship;
    Engine::Handle<Engine::Transform> cameraPosition;
    Engine::Handle<Engine::Transform> stageEnterPoint;
    float ufoEnterSpaceShipDelay = 0;
    float playerAnimationTime = 1;
    // The ship's closing clip: a state of the ship's state machine, of which only the length
    // is read.
    std::string spaceshipCloseAnimation;
    float endDelay = 0;
    Engine::Handle<SoundBase> enterSpaceShipSound;

private:
    Engine::Routine Boarding();
};

}  // namespace Game::Astronaut
