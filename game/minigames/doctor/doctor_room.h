// The doctor's x-ray room: the patients (kids of the class, never the player's own kid), the
// doctor (the player's kid), the machine with its chair and its states, the curtain of the
// cabin, and the controller that takes each patient through the chain of stages: in, a tap,
// into the cabin, the curtain closed, the button, the x-ray, the curtain open, the card puzzle
// while the patient climbs down, out, the next item of the progress panel ticked, and after
// the last patient the switch to the switcher's scene.
//
// Tweens and delayed calls are owned by the objects they move or by the component that starts
// them; scene data short of patients, progress items or stages is logged when the controller
// is created, and the room plays as many patients as the data allows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/core/delegate.h"
#include "engine/tween/tween.h"
#include "game/scenes/player.h"
#include "game/scenes/professions.h"
#include "game/scenes/scene_switcher.h"
#include "game/shell/progress_indicator.h"
#include "game/toolkit/game_path.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"

namespace Game::Doctor {

class CardPuzzle;
class PatientEnterRoom;
class TapOnPatient;
class PatientEnterCabine;
class CloseXRay;
class PressButton;
class DoXRay;
class OpenXRay;
class PatientExitCabine;
class PatientExitRoom;

// The clip names of a patient's skeleton; every clip goes on track 0.
class PatientAnimations : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PatientAnimations, "Game.Doctor.PatientAnimations")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Takes the object's skeleton.
    void Awake() override;

    void Idle() { PlayAnimation(idleAnimation, true); }
    void HandsUp() { PlayAnimation(handsUpAnimation, true); }
    void Jump() { PlayAnimation(jumpAnimation, false); }
    void IdleSit() { PlayAnimation(idleSitAnimation, true); }
    void Move() { PlayAnimation(moveAnimation, true); }
    void PlayAnimation(const std::string& name, bool loop);

    std::string idleAnimation = "Idle";
    std::string idleSitAnimation = "IdleSit";
    std::string handsUpAnimation = "HandUpLoop";
    std::string moveAnimation = "WalkFoot";
    std::string jumpAnimation = "jump";
    Engine::Handle<Engine::SkeletonAnimation> skeleton;
};

// Dresses the kid as a patient when the scene starts.
class PatientDress : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PatientDress, "Game.Doctor.PatientDress")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    std::string slotName = "Body";
    std::string attachmentName = "Pacient";
};

class Patient : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Patient, "Game.Doctor.Patient")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // While enabled, a tap on the click handler raises OnTouch with this patient.
    void OnEnable() override;
    void OnDisable() override;

    void Show() { gameObject()->SetActive(true); }
    void Hide() { gameObject()->SetActive(false); }
    // Along the path's points over `time` seconds (linear), with the move clip; the callback
    // runs when the walk ends. A missing path arrives after `time` where it stands.
    void Move(const Path* way, float time, std::function<void()> onComplete);
    void Move();
    void Idle();
    void HandsUp();
    void Jump();
    void Sit();
    void Touch() { OnTouch.Invoke(*this); }

    CharacterID ID = CharacterID::Zumbel;
    Engine::Handle<PatientAnimations> animations;
    Engine::Handle<PointerClickHandler> clickHandler;
    Engine::Event<void(Patient&)> OnTouch;

private:
    // A new walk first completes the one under way, so two walks never pull at the patient.
    Engine::TweenHandle walk_;
};

class DoctorAnimations : public Engine::Component {
    ENGINE_COMPONENT_NAMED(DoctorAnimations, "Game.Doctor.DoctorAnimations")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    // The reaction clip once, then the idle clip looping; the callback when the reaction ends.
    void ReactOnPatient(std::function<void()> onComplete);
    void Idle();

    std::string idleAnimation = "doctor_idle";
    std::string reactOnPatientAnimation = "doctor_action";
    Engine::Handle<Engine::SkeletonAnimation> skeleton;
};

class Doctor : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Doctor, "Game.Doctor.Doctor")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void ReactOnPatient();
    void Idle();

    Engine::Handle<DoctorAnimations> animations;
};

class Chair : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Chair, "Game.Doctor.Chair")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Completes a running punch, then punches the rotation of chairRoot.
    void SitAction();

    Engine::Handle<Engine::Transform> OnChairPoint;
    Engine::Handle<Engine::Transform> chairRoot;
    Engine::Vector3 chairPunchValue{0, 0, 6};
    float chairPunchDuration = 0.4f;
    Engine::Ease::Type chairPunchEasy = Engine::Ease::OutQuad;
    int chairPunchVibration = 10;
    Engine::TweenHandle tween;
};

class Curtain : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Curtain, "Game.Doctor.Curtain")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Both change IsClosed at once and call back when the curtain has moved.
    void Open(std::function<void()> onComplete);
    void Close(std::function<void()> onComplete);
    bool IsClosed() const { return isClosed; }
    Engine::Transform* Root() const { return root.Get(); }

    Engine::Handle<Engine::Transform> root;
    float animationTime = 0.5f;
    Engine::Ease::Type ease = Engine::Ease::OutQuad;
    float openScale = 0.15f;
    float closeScale = 1;
    bool isClosed = false;

private:
    void ScaleTo(float scale, std::function<void()> onComplete);
    Engine::TweenHandle tween_;
};

// One state of the machine's run: plays its animator state and its sound, and completes after
// the state's length in real time.
class XRayWorkingState : public Engine::Component {
    ENGINE_COMPONENT_NAMED(XRayWorkingState, "Game.Doctor.XRayWorkingState")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(Engine::Animator* animator, std::function<void()> onComplete);
    // Stops the state's sound and calls back.
    virtual void Complete();

    std::string animatorStateName;
    Engine::Handle<SoundBase> stateSound;
    std::function<void()> onComplete;
};

// A working state that ends with a sound of its own.
class WorkXRayState : public XRayWorkingState {
    ENGINE_COMPONENT_NAMED(WorkXRayState, "Game.Doctor.WorkXRayState")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Complete() override;

    Engine::Handle<SoundBase> completeSound;
};

class XRay : public Engine::Component {
    ENGINE_COMPONENT_NAMED(XRay, "Game.Doctor.XRay")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Transform* OnChairPoint() const;
    void SitAction();
    // Runs the work states in order, then calls back (at once without states).
    void Work(std::function<void()> onComplete);

    Engine::Handle<Chair> chair;
    Engine::Handle<Engine::Animator> animator;
    std::vector<Engine::Handle<XRayWorkingState>> workStates;

private:
    void RunFrom(std::size_t index);
    std::function<void()> onComplete_;
};

class DoctorRoomController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(DoctorRoomController, "Game.Doctor.DoctorRoomController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Checks the data and draws the patients.
    void Awake() override;
    // Shows the progress panel and calls in the first patient.
    void Start() override;

    // The next patient, or the switcher's scene after the last.
    void Next();
    // Switches scenes at once through the switcher (for scene bindings).
    void GameEnd();

    int loopsCount = 3;
    Engine::Handle<SceneSwitcher> sceneSwitcher;
    std::vector<Engine::Handle<Patient>> availablePatients;
    Engine::Handle<PatientEnterRoom> patientEnterRoomStage;
    Engine::Handle<TapOnPatient> tapOnPatientStage;
    Engine::Handle<PatientEnterCabine> patientEnterCabineStage;
    Engine::Handle<CloseXRay> closeXRayStage;
    Engine::Handle<PressButton> pressButtonStage;
    Engine::Handle<DoXRay> doXRayStage;
    Engine::Handle<OpenXRay> openXRayStage;
    Engine::Handle<CardPuzzle> cardPuzzle;
    Engine::Handle<PatientExitCabine> patientExitCabineStage;
    Engine::Handle<PatientExitRoom> patientExitRoomStage;
    Engine::Handle<ProgressIndicator> progress;

    // Run time: the current patient, and the patients drawn, in draw order, with the index of
    // the next one.
    Engine::Handle<Patient> patient;
    std::vector<Engine::Handle<Patient>> quest;
    std::size_t questIndex = 0;

private:
    // The patients the data allows (at most loopsCount), each shortage logged.
    int PlayablePatients() const;
    void Stage2();
    void Stage3();
    void Stage4();
    void Stage5();
    void Stage6();
    void Stage7();
    void Stage8();
    void Stage9();
    // A callback that runs `step` on this controller while it lives.
    std::function<void()> Then(void (DoctorRoomController::*step)());
    bool switched_ = false;
};

}  // namespace Game::Doctor
