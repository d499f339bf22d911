// The taxi game's scene: its controller runs the intro stages on its object one after the
// other (the taxi drives in, the interface slides in, the lane-buttons lesson) and then the
// timed drive, in which the road tasks run until the play time is up and the scene switches
// to its sceneToLoad. The dial clock lives here too, and the bonus time that a task done
// quickly flies to it.
//
// Every routine and tween a stage starts is owned by the stage's object, and the lesson's
// finger is stopped when the stage goes, so leaving the scene mid-stage leaves nothing running.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/events.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/minigames/taxi/road.h"
#include "game/minigames/taxi/tasks.h"
#include "game/shell/cutscene_handler.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/stage_sequencer.h"
#include "game/tutorials/finger.h"

namespace Game::Taxi {

// The game clock: the hand turns once in maxTime seconds; the filled sector is the play time.
class Timer : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Timer, "Game.Taxi.Timer")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(float maxTime, float time);
    void AddTime(float amount);
    // The hand back at its start, staying there.
    void Stop();
    void Pause(bool pause);
    Engine::Vector3 Position() const;

    Engine::Handle<Engine::Transform> arrow;
    Engine::Handle<Engine::Image> avaibleTime;
    float maxTime = 90;
    float time = 0;
    Engine::TweenHandle tween;

private:
    void Fill();
    Engine::TweenHandle fill_;
};

class TaxiDriverSceneController : public SceneController {
    ENGINE_COMPONENT_NAMED(TaxiDriverSceneController, "Game.Taxi.TaxiDriverSceneController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    static constexpr int ORDER_STEP = 5;
    static TaxiDriverSceneController* Instance() { return instance.Get(); }

    // The next stage, or the timed drive when none is left.
    void Next() override;
    // Switches to sceneToLoad (once).
    void End() override;
    // The timed drive: the taxi answers input, the clock runs and the tasks start.
    void Run();
    void StartTimer();
    // A task done with time left: its timer flies to the clock with the bonus.
    static void AddTime(TaskTimer* timer);
    void AddTime(Engine::Transform* target, float time);

    static inline Engine::Handle<TaxiDriverSceneController> instance;
    float maxGameTime = 90;
    float gameTime = 60;
    float endGameTimeWithoutTasks = 10;
    Engine::Handle<TaxiTaskManager> taskManager;
    Engine::Handle<CarTrafficBehaviour> traffic;
    Engine::Handle<MainCarController> player;
    Engine::Handle<Timer> timer;
    float time = 0;
    bool isRunned = false;

private:
    bool ended_ = false;
};

// The taxi drives to its place.
class EnterFieldStage : public StageBase {
    ENGINE_COMPONENT_NAMED(EnterFieldStage, "Game.Taxi.EnterFieldStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;

    Engine::Handle<Engine::Transform> target;
    Engine::Handle<Engine::Transform> targetPosition;
    float moveTime = 2;
};

// An interface element's slide to its place.
struct MoveAnimation {
    Engine::Vector2 targetPosition;
    Engine::Handle<Engine::RectTransform> Target;
    Engine::Ease::Type Ease = Engine::Ease::OutBack;
    float Time = 0.4f;
    void VisitFields(Engine::FieldVisitor& visitor);
    // Starts the slide; its seconds.
    float Play();
};

// Slides the interface in, one element after the other, each with the sound.
class ShowUIStage : public StageBase {
    ENGINE_COMPONENT_NAMED(ShowUIStage, "Game.Taxi.ShowUIStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;

    Engine::Handle<SoundBase> showSound;
    std::vector<MoveAnimation> animations;

private:
    Engine::Routine Show();
};

class ControllsTutorialStage;

// A lesson button: the taxi goes to targetPosition when it is pressed.
struct ButtonTutorial {
    Engine::Handle<Engine::Button> button;
    Engine::Handle<Engine::Transform> targetPosition;
    bool Completed = false;
    void VisitFields(Engine::FieldVisitor& visitor);

    // Listens to the button's click and makes it interactable.
    void Start();
    void Stop();
    void Complete();
    void Block();
    void Unblock();
    Engine::Transform* Transform() const;

private:
    Engine::Action listener_;
};

// The lane-buttons lesson: the finger shows each button in turn; a press moves the taxi to
// the button's lane. Skipping leaves the taxi on the middle lane and every button usable.
class ControllsTutorialStage : public StageBase, public ICutscene {
    ENGINE_COMPONENT_NAMED(ControllsTutorialStage, "Game.Taxi.ControllsTutorialStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Run(SceneController* c) override { StageBase::Run(c); }
    void Run(Engine::Action callback) override { onComplete = std::move(callback); }
    void Skip() override;
    void OnComplete(Engine::Action action) override;
    // The index of the button in progress (-1 before the first).
    int Current() const { return current; }
    bool Finished() const { return finished_; }

    Engine::PersistentEvent onStart;
    std::vector<ButtonTutorial> sequence;
    Engine::Handle<Engine::Transform> target;
    Engine::Handle<Engine::Transform> middleLine;
    float moveTime = 1;
    Engine::Handle<CutsceneHandler> cutsceneHandler;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> finger;
    int current = -1;
    Engine::TweenHandle moveTween;
    Engine::Coroutine routine;
    Engine::Action onComplete;

private:
    Engine::Routine Lesson();
    void Finish();
    void MoveTarget(Engine::Transform* to);
    bool finished_ = false;
};

// Enables further components; it never completes, so the chain stops here.
class EndOfPrologue : public StageBase {
    ENGINE_COMPONENT_NAMED(EndOfPrologue, "Game.Taxi.EndOfPrologue")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;

    std::vector<Engine::Handle<Engine::Component>> anotherScriptsToEnable;
};

}  // namespace Game::Taxi
