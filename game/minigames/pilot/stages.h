// The pilot game's flow: the scene controller runs the stages its scene data lists one after
// the other (start cutscene, interface in, buttons in, buttons lesson, flight, interface out,
// end cutscene, landing), each started with a callback that starts the next, and switches to
// the switcher's scene after the last. The dial of the flight time lives here too.
//
// Every routine, tween and delayed call a stage starts is owned by the stage's object, and
// the finger of the buttons lesson is stopped when the stage goes, so leaving the scene
// mid-stage leaves nothing running.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/delegate.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/minigames/pilot/flight.h"
#include "game/scenes/scene_switcher.h"
#include "game/shell/cutscene_handler.h"
#include "game/toolkit/show_object.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/finger.h"

namespace Game::Pilot {

class Traffic;
class StarsController;

// The base of every stage of the scene: Run calls its callback once when the stage is done.
class PilotStage : public Engine::RoutineHost {
public:
    virtual void Run(Engine::Action onComplete) = 0;
};

class PilotSceneController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PilotSceneController, "Game.Pilot.PilotSceneController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Start() override { Next(); }

    // Runs the next stage, or switches scenes after the last (once).
    void Next();
    // Switches scenes at once; for scene bindings.
    void GameEnd();

    Engine::Handle<SceneSwitcher> sceneSwitcher;
    std::vector<Engine::Handle<PilotStage>> stages;
    // The index of the running stage (-1 before the first).
    int enumerator = -1;

private:
    bool switched_ = false;
};

// The completion actions of the cutscene-like stages: run in the order added, then cleared.
class CompletionList {
public:
    void Add(Engine::Action action) { actions_.push_back(std::move(action)); }
    void Call();
    bool empty() const { return actions_.empty(); }

private:
    std::vector<Engine::Action> actions_;
};

// The two cutscenes' shared part: the plane flies along a path while the camera moves to its
// place after a delay; the cutscene handler can skip the flight to its end, and the completion
// actions run once when it is over.
class FlightCutscene : public PilotStage, public ICutscene {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Skip() override;
    void OnComplete(Engine::Action action) override { onComplete.Add(std::move(action)); }

    Engine::Handle<CutsceneHandler> cutsceneHandler;
    Engine::Handle<Engine::Transform> player;
    float playerAnimationTime = 3;
    std::vector<Engine::Handle<Engine::Transform>> playerPath;
    Engine::Handle<Engine::Transform> cameraTransform;
    Engine::Handle<Engine::Transform> cameraMoveTo;
    float cameraAnimationTime = 2;
    float cameraAnimationDelay = 0;
    std::vector<Engine::Handle<Engine::GameObject>> objectsToEnable;
    std::vector<Engine::Handle<Engine::GameObject>> objectsToDisable;
    Engine::Sequence sequence;
    CompletionList onComplete;

protected:
    // Keeps the callback and hands the cutscene to the handler.
    void Begin(Engine::Action callback);
    // Starts the flight, `resolution` points per path segment.
    void Fly(int resolution);
    void SwitchObjects();
    // Once the flight is over, before the completion actions.
    virtual void Flown() {}

private:
    void Finish();
    bool running_ = false;
};

// The plane flies in and the camera moves to its place; then objects switch.
class PilotStartCutscene : public FlightCutscene {
    ENGINE_COMPONENT_NAMED(PilotStartCutscene, "Game.Pilot.PilotStartCutscene")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Engine::Action onComplete) override;

    int playerPathResolution = 10;

protected:
    void Flown() override { SwitchObjects(); }
};

// The same flight and camera move at the end; the objects switch before it moves.
class PilotEndCutscene : public FlightCutscene {
    ENGINE_COMPONENT_NAMED(PilotEndCutscene, "Game.Pilot.PilotEndCutscene")
    void Run(Engine::Action onComplete) override;
};

// Shows the interface items one after the other, each with the sound.
class ShowUI : public PilotStage {
    ENGINE_COMPONENT_NAMED(ShowUI, "Game.Pilot.ShowUI")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Engine::Action callback) override;
    void Next();

    std::vector<Engine::Handle<ShowObject>> objectToShow;
    Engine::Handle<SoundBase> showSound;
    int index = 0;
    Engine::Action onComplete;
};

// Hides the interface items one after the other, each with the sound.
class HideUI : public PilotStage {
    ENGINE_COMPONENT_NAMED(HideUI, "Game.Pilot.HideUI")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Engine::Action callback) override;
    void Next();

    std::vector<Engine::Handle<ShowObject>> objectToHide;
    Engine::Handle<SoundBase> hideSound;
    int index = 0;
    Engine::Action onComplete;
};

// Slides the two buttons in, the top one first (scaled time).
class ShowControlls : public PilotStage {
    ENGINE_COMPONENT_NAMED(ShowControlls, "Game.Pilot.ShowControlls")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Engine::Action callback) override;
    // Each slides its button in and returns the slide's seconds.
    float ShowTop();
    float ShowBottom();
    void PlayShowSound();

    float startDelay = 0.5f;
    RectMoveAnimation top;
    RectMoveAnimation bottom;
    Engine::Handle<Sound> showSound;

private:
    Engine::Routine Show(Engine::Action callback);
};

// The buttons lesson: the finger shows up, down, down, up; each press moves the plane, and
// only the button the finger shows can be pressed. Skipping leaves both buttons usable and
// the plane on the middle line.
class ControllsTutorial : public PilotStage, public ICutscene {
    ENGINE_COMPONENT_NAMED(ControllsTutorial, "Game.Pilot.ControllsTutorial")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;
    void Run(Engine::Action onComplete) override;
    void Skip() override;
    void OnComplete(Engine::Action action) override { onComplete.Add(std::move(action)); }

    // One step of the lesson; the buttons' clicks and the waits after them call it.
    void Next();
    void ShowFinger();
    void HideFinger();
    void NextFinger();
    void BlockUp();
    void BlockBottom();
    // The step the lesson is at: 0 before it runs, 9 once complete.
    int step() const { return step_; }

    float playerMoveTime = 0.5f;
    Engine::Handle<PilotPlayer> player;
    Engine::Handle<PilotPlayerControlls> controlls;
    Engine::Handle<Engine::Button> buttonUp;
    Engine::Handle<Engine::Button> buttonDown;
    Engine::Handle<Line> middleLine;
    Engine::Handle<CutsceneHandler> cutsceneHandler;
    Engine::Handle<SoundBase> tutorialSound;
    Engine::Handle<Engine::RectTransform> top;
    Engine::Handle<Engine::RectTransform> bottom;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial;
    CompletionList onComplete;
    Engine::TweenHandle waitTween;

private:
    void Listen(bool on);
    void WaitThenNext();
    void Complete();
    int step_ = 0;
    bool listening_ = false;
};

// The flight: the dial turns, traffic and stars run for targetGameTime seconds.
class ActionStage : public PilotStage {
    ENGINE_COMPONENT_NAMED(ActionStage, "Game.Pilot.ActionStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Engine::Action callback) override;
    // Stops new planes and stars, then calls back (once).
    void Complete();

    float targetGameTime = 30;
    Engine::Handle<Components::Timer> gameTimeTimer;
    Engine::Handle<class GameTimeUI> gameTimeUI;
    Engine::Handle<Traffic> traffic;
    Engine::Handle<StarsController> starsController;
    Engine::Action onComplete;
};

// The landing: the screen fades out and in, the plane comes in from off screen and lands.
class EndStage : public PilotStage {
    ENGINE_COMPONENT_NAMED(EndStage, "Game.Pilot.EndStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Engine::Action callback) override;
    // Sets the landing trigger, waits landingTime (scaled), hides the plane and calls back.
    void Land();
    void HidePlayer();

    static constexpr std::string_view LANDING = "Landing";

    Engine::Handle<Engine::Animator> playerAnimator;
    Engine::Handle<Engine::Transform> playerTransform;
    Engine::Handle<Engine::Transform> playerOutscreenPosition;
    float landingTime = 2;
    float fadeTime = 0.5f;
    std::vector<Engine::Handle<Engine::GameObject>> objectsToDisable;
    std::vector<Engine::Handle<Engine::GameObject>> objectsToEnable;
    Engine::Action onComplete;

private:
    void Dark();
    Engine::Routine Landing();
};

// The flight dial: the hand turns once clockwise and the ring fills while the flight lasts.
class GameTimeUI : public Engine::Component {
    ENGINE_COMPONENT_NAMED(GameTimeUI, "Game.Pilot.GameTimeUI")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // From 0 to 1 over `time` seconds, linear (scaled time).
    void Run(float time);
    void UpdateValue(float value);

    Engine::Handle<Engine::Transform> arrowTransform;
    Engine::Handle<Engine::Image> fill;
};

}  // namespace Game::Pilot
