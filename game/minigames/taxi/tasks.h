// The taxi game's road tasks: the task manager gives one task at a time with a pause and a
// coin line between two; the mascot announces each task by voice, a small countdown dial
// shows beside the thing to act on, finger hints come when the child hesitates, and a done
// task throws coins to the score and hands its time left to the game clock. Also the rain,
// the coin pool and the score panel.
//
// Every routine, tween and delayed call here is owned by the object that starts it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "audio/controller/sound.h"
#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/minigames/taxi/road.h"
#include "game/toolkit/timers.h"

namespace Game::Taxi {

// What a task asks for.
enum class TaxiAction : std::int32_t {
    BEEP = 0,
    OPEN_ROOF = 1,
    CLOSE_ROOF = 2,
    OPEN_WINDOW = 3,
    CLOSE_WINDOW = 4,
    MOVE_MIDDLE = 5,
    MOVE_DOWN = 6,
    MOVE_UP = 7,
    GAVE_WAY_BEHIND = 8,
    OVERTAKE_CAR = 9,
    RAIN = 10,
    SMOKE = 11,
    MUSIC = 12,
    ADD_GOLD = 13,
    CLEAN_WINDOW = 14,
};

inline constexpr Engine::EnumValue kTaxiActionValues[] = {
    {"BEEP", 0},        {"OPEN_ROOF", 1}, {"CLOSE_ROOF", 2}, {"OPEN_WINDOW", 3},     {"CLOSE_WINDOW", 4},
    {"MOVE_MIDDLE", 5}, {"MOVE_DOWN", 6}, {"MOVE_UP", 7},    {"GAVE_WAY_BEHIND", 8}, {"OVERTAKE_CAR", 9},
    {"RAIN", 10},       {"SMOKE", 11},    {"MUSIC", 12},     {"ADD_GOLD", 13},       {"CLEAN_WINDOW", 14}};

// The file name a voice line is made under: the spoken sentence with every character that
// cannot stand in a file name (spaces, punctuation) turned into one underscore.
std::string VoiceClipFile(std::string_view phrase);

// The mascot in the taxi: its mouth moves while it speaks.
class ZumbelSpeakController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ZumbelSpeakController, "Game.Taxi.ZumbelSpeakController")
    void Awake() override;

    // Stops every voice, speaks the phrase (a voice clip in the current language) and returns
    // the seconds it lasts; the mouth stops when it ends.
    float Speak(const std::string& phrase);
    void StopSpeak();

private:
    Engine::Handle<Engine::Animator> animator_;
    Engine::TweenHandle stop_;
};

// The one countdown dial the tasks share.
class TaskTimer : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TaskTimer, "Game.Taxi.TaskTimer")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Update() override;

    // Full, at `target`'s place, `time` seconds, shown. A flight to the clock still under way
    // lands at once first, so the two never share the dial.
    void Show(Engine::Transform* target, float time);
    // Empties the fill and turns the hand once over Time seconds.
    void Run();
    // With `revard` and time left the game clock takes the timer over; otherwise it goes.
    void Hide(bool revard);
    void Reset();
    // The flight to the clock, so a new Show can land it first.
    void SetFlight(Engine::TweenHandle flight) { flight_ = flight; }

    Engine::Handle<Engine::RectTransform> root;
    Engine::Handle<Engine::Image> image;
    Engine::Handle<Engine::RectTransform> arrowRoot;
    float Time = 0;
    Engine::TweenHandle fillTween;
    Engine::TweenHandle rotateTween;

private:
    Engine::TweenHandle flight_;
};

// The voice of the tasks and the task timer.
class TaxiDriverMessageSystem : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TaxiDriverMessageSystem, "Game.Taxi.TaxiDriverMessageSystem")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    TaxiDriverMessageSystem();

    // One of the action's lines, spoken; its length in seconds (0 for an action without lines).
    float ZumbelSpeak(TaxiAction action);
    void RunTaskTimer();
    void ShowTaskTimer(Engine::Transform* root, float taskTime);
    void HideTaskTimer(bool revard);

    Engine::Handle<ZumbelSpeakController> speakController;
    Engine::Handle<TaskTimer> timer;
    std::map<TaxiAction, std::vector<std::string>> AudioData;
};

// The rain: the sky darkens, the rain sound and particles run, then the sky clears.
class RainEffect : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(RainEffect, "Game.Taxi.RainEffect")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    void Rain(float time);
    void Cloudy();
    void Stop();
    void ObscureSprites(float factor, float time);
    bool IsRaining() const { return raining_; }

    Engine::Handle<Engine::ParticleSystem> particles;
    std::vector<Engine::Handle<Engine::SpriteRenderer>> skySprites;
    float cloudyObscureFactor = 0.7f;
    float clearObscureFactor = 1;
    float obscureTime = 2;

private:
    Engine::Routine Raining(float time);
    Kormo::Audio::PlayingSound::Ref sound_;
    Engine::Coroutine routine_;
    bool raining_ = false;
};

// The score: a coin icon that punches on every coin and the count beside it.
class ScorePanel : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ScorePanel, "Game.Taxi.ScorePanel")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override { UpdateScoreText(); }

    void Hit();
    Engine::Vector3 Position() const;
    void UpdateScoreText();

    Engine::Handle<Engine::Transform> coin;
    Engine::Handle<Engine::Text> scoreText;
    float punchStrength = 0.3f;
    float punchTime = 0.1f;
    Engine::Ease::Type ease = Engine::Ease::OutQuad;
    int score = 0;
    Engine::TweenHandle currentTween;
};

// The coins that fly to the score.
class CoinsPool : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CoinsPool, "Game.Taxi.CoinsPool")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnDestroy() override;

    static CoinsPool* Instance() { return instance.Get(); }
    // Hides a coin of a coin line or a bot car and throws a pool coin from where it was.
    static void Throw(Engine::GameObject* original);
    static void Throw(Engine::Vector3 from);
    void ThrowFrom(Engine::Vector3 position);
    // The first inactive pool coin; the pool grows by one when every coin is in flight.
    Engine::GameObject* GetFree();

    static inline Engine::Handle<CoinsPool> instance;
    Engine::Handle<ScorePanel> panel;
    Engine::Handle<Engine::GameObject> prefab;
    int poolSize = 3;
    float animationTime = 1;
    Engine::Ease::Type ease = Engine::Ease::Linear;
    std::vector<Engine::Handle<Engine::GameObject>> coins;

private:
    Engine::GameObject* MakeCoin();
};

class TaxiTaskManager;

namespace Tasks {

// A road task: runs for Time seconds with its timer, voice and hints, and ends done or missed.
class TaxiTaskBase : public Engine::RoutineHost {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Finds the manager and waits disabled.
    void Awake() override;
    void Update() override;

    virtual void Run();
    void Run(Engine::Action onComplete);
    virtual void Exit();
    virtual void Complete() { End(true); }
    virtual void Faile() { End(false); }
    void End(bool value);
    virtual void ShowTips() = 0;
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    float TimeLeft() const { return time; }

    float Time = 10;
    Engine::Handle<Engine::RectTransform> timerRoot;
    Engine::Handle<TaxiTaskManager> Manager;
    TaxiAction Action = TaxiAction::MUSIC;
    Engine::Coroutine tipsRoutine;
    bool Runned = false;
    float time = 0;
    Engine::Action onComplete;

protected:
    void Countdown();

private:
    Engine::Routine Tips();
};

// Done when its dashboard button is pressed.
class TaxiActionTask : public TaxiTaskBase {
    ENGINE_COMPONENT_NAMED(TaxiActionTask, "Game.Taxi.Tasks.TaxiActionTask")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    using TaxiTaskBase::Run;
    void Run() override;
    void Exit() override;
    // Three coins fly from the button, then the task ends done.
    void Complete() override;
    void ShowTips() override;

    Engine::Handle<Engine::Button> target;
    InputTips::Btn buttonType = InputTips::Btn::RADIO;

protected:
    void Listen(bool on);
    bool listening_ = false;
};

// It starts raining; done when the roof is raised.
class RainTask : public TaxiActionTask {
    ENGINE_COMPONENT_NAMED(RainTask, "Game.Taxi.Tasks.RainTask")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    using TaxiActionTask::Run;
    void Run() override;

    Engine::Handle<RainEffect> effect;
};

// A task about a bot car in the taxi's lane.
class TaxiTrafficTask : public TaxiTaskBase {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    using TaxiTaskBase::Run;
    void Run() override;
    void Update() override;
    // The car's coins fly to the score, then the returning check, then done.
    void Complete() override;
    void Faile() override;
    virtual CarController* GetCar() = 0;
    virtual void CheckCondition() = 0;

    Engine::Handle<CarTrafficBehaviour> Traffic;
    Engine::Handle<MainCarController> Player;
    Engine::Handle<CarController> Car;

protected:
    // A car still in the taxi's lane turns around and drives on.
    void ReturningCheck();
    void SwipeTip();
};

// A slow car comes from the right; done when the taxi is in another lane.
class OverTakeCarTask : public TaxiTrafficTask {
    ENGINE_COMPONENT_NAMED(OverTakeCarTask, "Game.Taxi.Tasks.OverTakeCarTask")
    CarController* GetCar() override;
    void CheckCondition() override;
    void ShowTips() override;
};

// A fast car comes from behind; done when the taxi is in another lane.
class SkipCarTask : public TaxiTrafficTask {
    ENGINE_COMPONENT_NAMED(SkipCarTask, "Game.Taxi.Tasks.SkipCarTask")
    CarController* GetCar() override;
    void CheckCondition() override;
    void ShowTips() override;
};

// A smoking car from either side; done when the window button is pressed, missed when the
// car has got more than 15 units past the taxi.
class SmokeCarTask : public TaxiTrafficTask {
    ENGINE_COMPONENT_NAMED(SmokeCarTask, "Game.Taxi.Tasks.SmokeCarTask")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    using TaxiTrafficTask::Run;
    void Run() override;
    void Exit() override;
    CarController* GetCar() override;
    void CheckCondition() override;
    void ShowTips() override;

    Engine::Handle<Engine::Button> target;
    InputTips::Btn buttonType = InputTips::Btn::WINDOW;
    MoveDirection direction = MoveDirection::FROM_RIGHT_TO_LEFT;

private:
    void Listen(bool on);
    bool listening_ = false;
};

}  // namespace Tasks

// Gives the road tasks one at a time, a coin line and a pause between two.
class TaxiTaskManager : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TaxiTaskManager, "Game.Taxi.TaxiTaskManager")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    // Activates the manager and starts the first pause.
    void Run();
    // No further task starts; the running one halts where it stands.
    void Stop();
    void NextTask();
    void RunRandomTask();
    void StopTasks();
    void ShowCoinLine();
    bool IsStopped() const { return !gameObject()->activeSelf(); }

    RandomizedFloat tasksInterval{.min = 2, .max = 3};
    float IdleTime = 3;
    float TipsInterval = 3;
    Engine::Handle<TaxiDriverMessageSystem> MessageSystem;
    Engine::Handle<CarTrafficBehaviour> traffic;
    Engine::Handle<Engine::GameObject> coinsLinePrefab;
    std::vector<Engine::Handle<Tasks::TaxiTaskBase>> avaibleTasks;
    std::deque<Engine::Handle<Tasks::TaxiTaskBase>> previous;
    Engine::TweenHandle taskDelay;
};

}  // namespace Game::Taxi
