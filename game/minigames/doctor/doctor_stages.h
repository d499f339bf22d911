// The stages of one patient in the doctor's room, other than the card puzzle, and the idle
// tips of the three waiting stages. Each stage keeps its callback and calls it once when done;
// every stage object serves every patient. A waiting stage starts its idle timer, whose
// expiry starts the tip; the child's right tap stops both.
#pragma once

#include <functional>
#include <memory>

#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "game/minigames/doctor/doctor_room.h"
#include "game/toolkit/show_object.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/finger.h"

namespace Game::Doctor {

// The shared part of the tips: a finger tapping at a point, endlessly, built anew by each run.
class TapTipBase : public Engine::RoutineHost {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The finger never outlives the tip's object or its leaving the scene.
    void OnDisable() override;
    void OnDestroy() override;

    Engine::Vector3 fingerOffset;
    int tapRepeats = 2;
    float hidenTime = 2;

    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial;
    Engine::Coroutine tutorialRoutine;
    bool isRunning() const { return tutorialRoutine.IsRunning(); }

protected:
    virtual void StopTip() = 0;
    // Builds and plays the finger at `at` + fingerOffset.
    void PlayFinger(Engine::Vector3 at);
    void StopFinger();
};

class TapOnPatientTip : public TapTipBase {
    ENGINE_COMPONENT_NAMED(TapOnPatientTip, "Game.Doctor.TapOnPatientTip")
    void Run(Patient* patient);
    void Stop() { StopTip(); }

    Engine::Handle<Patient> target;

protected:
    void StopTip() override;

private:
    Engine::Routine Blink();
};

// The curtain's and the button's tips: the finger taps while the target punches in time.
class PunchTipBase : public TapTipBase {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run();
    void Stop() { StopTip(); }

    Engine::TweenHandle tapTween;
    Engine::Coroutine punchRoutine;

protected:
    void StopTip() override;
    virtual Engine::Transform* Target() const = 0;
    virtual void PlayTapSound() = 0;
    // Kills the previous punch with completion and starts one lasting about `d` seconds.
    virtual void Punch(float d) = 0;

private:
    Engine::Routine Blink();
    Engine::Routine Punching(float d);
};

class TapOnCurtainTip : public PunchTipBase {
    ENGINE_COMPONENT_NAMED(TapOnCurtainTip, "Game.Doctor.TapOnCurtainTip")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Handle<Curtain> curtain;
    float punchStrength = 0.5f;
    Engine::Handle<SoundBase> punchSound;

protected:
    Engine::Transform* Target() const override;
    void PlayTapSound() override;
    void Punch(float d) override;
};

class PressButtonTip : public PunchTipBase {
    ENGINE_COMPONENT_NAMED(PressButtonTip, "Game.Doctor.PressButtonTip")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Handle<Engine::Button> button;
    float shakeStrength = 0.5f;
    float shakeRandomness = 90;
    Engine::Ease::Type shakeEase = Engine::Ease::OutBounce;
    Engine::Handle<SoundBase> tapSound;
    float tapAnimationLenght = 0;

protected:
    Engine::Transform* Target() const override;
    void PlayTapSound() override;
    void Punch(float d) override;
};

// A stage's callback, called once.
class StageBase : public Engine::Component {
public:
    void OnDestroy() override { onComplete = nullptr; }
    std::function<void()> onComplete;
    bool IsRunning() const { return onComplete != nullptr; }

protected:
    void Done();
};

class PatientEnterRoom : public StageBase {
    ENGINE_COMPONENT_NAMED(PatientEnterRoom, "Game.Doctor.PatientEnterRoom")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Patient* patient, std::function<void()> onComplete);

    Engine::Handle<Path> enterPath;
    float enterTime = 3;
    Engine::Handle<Doctor> doctor;
    // Kept in scene data, not read.
    float reactAnimationTime = 0;
    Engine::Handle<SoundBase> doctorSpeeakSound;
    Engine::Handle<SoundBase> footsteepsSound;
    Engine::Handle<Patient> patient;
};

class TapOnPatient : public StageBase {
    ENGINE_COMPONENT_NAMED(TapOnPatient, "Game.Doctor.TapOnPatient")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;
    void Run(Patient* patient, std::function<void()> onComplete);

    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<TapOnPatientTip> tip;
    Engine::Handle<Patient> patient;

private:
    void Touched(Patient& patient);
    void StopWaiting();
};

class PatientEnterCabine : public StageBase {
    ENGINE_COMPONENT_NAMED(PatientEnterCabine, "Game.Doctor.PatientEnterCabine")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Patient* patient, std::function<void()> onComplete);

    Engine::Handle<XRay> xray;
    Engine::Handle<Path> enterPath;
    float enterTime = 2;
    float jumpTime = 0.4f;
    Engine::Handle<SoundBase> footsteepsSound;
    Engine::Handle<Patient> patient;

private:
    void JumpOn();
    void Seated();
};

// Closing and opening the curtain: the same wait for a tap on the cabin.
class CurtainStage : public StageBase {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;
    void Run(std::function<void()> onComplete);

    Engine::Handle<Curtain> curtain;
    Engine::Handle<PointerClickHandler> clickHandler;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<TapOnCurtainTip> tip;

protected:
    virtual void Move() = 0;

private:
    void Tapped();
    void StopWaiting();
};

class CloseXRay : public CurtainStage {
    ENGINE_COMPONENT_NAMED(CloseXRay, "Game.Doctor.CloseXRay")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    Engine::Handle<SoundBase> closeSound;

protected:
    void Move() override;
};

class OpenXRay : public CurtainStage {
    ENGINE_COMPONENT_NAMED(OpenXRay, "Game.Doctor.OpenXRay")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    Engine::Handle<SoundBase> openSound;

protected:
    void Move() override;
};

class PressButton : public StageBase {
    ENGINE_COMPONENT_NAMED(PressButton, "Game.Doctor.PressButton")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;
    void Run(std::function<void()> onComplete);

    Engine::Handle<Engine::Button> button;
    Engine::Handle<ShowObject> showButton;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<PressButtonTip> tip;

private:
    void Listen();
    void Clicked();
    void StopWaiting();
    bool listening_ = false;
};

class DoXRay : public StageBase {
    ENGINE_COMPONENT_NAMED(DoXRay, "Game.Doctor.DoXRay")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(std::function<void()> onComplete);

    Engine::Handle<XRay> xray;
};

class PatientExitCabine : public StageBase {
    ENGINE_COMPONENT_NAMED(PatientExitCabine, "Game.Doctor.PatientExitCabine")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Patient* patient, std::function<void()> onComplete);

    Engine::Handle<XRay> xray;
    Engine::Handle<Path> exitPath;
    Engine::Handle<Engine::Transform> patientsRoot;
    float exitTime = 2;
    float jumpTime = 0.4f;
    float changeParentDelay = 0.2f;
    Engine::Handle<SoundBase> footsteepsSound;
    Engine::Handle<Patient> patient;
};

class PatientExitRoom : public StageBase {
    ENGINE_COMPONENT_NAMED(PatientExitRoom, "Game.Doctor.PatientExitRoom")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Patient* patient, std::function<void()> onComplete);

    Engine::Handle<Path> exitPath;
    float exitTime = 3;
    Engine::Handle<SoundBase> footsteepsSound;
};

}  // namespace Game::Doctor
