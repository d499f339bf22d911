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
#include "game/tutorials/blinking_tap.h"

namespace Game::Doctor {

// The shared part of the tips: a finger tapping at a point, blinking, built anew by each run.
class TapTipBase : public Tutorials::BlinkingTapTip {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Vector3 fingerOffset;

protected:
    // Builds and plays the finger at `at` + fingerOffset, and starts the blinking.
    void PlayFingerAt(Engine::Vector3 at);
};

// The patient raises the hands while the finger taps.
class TapOnPatientTip : public TapTipBase {
    ENGINE_COMPONENT_NAMED(TapOnPatientTip, "Game.Doctor.TapOnPatientTip")
    void Run(Patient* patient);
    void Stop() override;

    Engine::Handle<Patient> target;

protected:
    void TapsBegin() override;
    void TapsEnd() override;
};

// The curtain's and the button's tips: the finger taps while the target punches in time.
class PunchTipBase : public TapTipBase {
public:
    void Run();
    void Stop() override;

    Engine::TweenHandle tapTween;
    Engine::Coroutine punchRoutine;

protected:
    virtual Engine::Transform* Target() const = 0;
    virtual void PlayTapSound() = 0;
    // Kills the previous punch with completion and starts one lasting about `d` seconds.
    virtual void Punch(float d) = 0;
    void TapsBegin() override;
    void TapsEnd() override;

private:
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
    // Keeps `who` in `kept` and the callback; without a patient the stage is done at once
    // (false).
    bool Serve(Patient* who, Engine::Handle<Patient>& kept, std::function<void()> callback);
    void Done();
};

// A stage that waits for the child: the idle timer's expiry (on the stage's object) starts the
// tip; the child's right tap, a new run or the stage's end stops both.
template <class Tip>
class WaitingStage : public StageBase {
public:
    void OnDestroy() override {
        StopWaiting();
        StageBase::OnDestroy();
    }

    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<Tip> tip;

protected:
    void VisitWaitingFields(Engine::FieldVisitor& v) {
        v.Field("idleTimer", idleTimer);
        v.Field("tip", tip);
    }
    void StartIdleTimer() {
        if (!idleTimer) return;
        Engine::Handle<WaitingStage> self(this);
        idleTimer->Run(
            [self] {
                if (self && self->tip) self->RunTip(*self->tip);
            },
            gameObject());
    }
    virtual void RunTip(Tip& shown) = 0;
    // Also drops what the stage listens to.
    virtual void StopWaiting() {
        if (idleTimer) idleTimer->Stop();
        if (tip) tip->Stop();
    }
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

class TapOnPatient : public WaitingStage<TapOnPatientTip> {
    ENGINE_COMPONENT_NAMED(TapOnPatient, "Game.Doctor.TapOnPatient")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(Patient* patient, std::function<void()> onComplete);

    Engine::Handle<Patient> patient;

protected:
    void RunTip(TapOnPatientTip& shown) override;
    void StopWaiting() override;

private:
    void Touched(Patient& patient);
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

// Closing and opening the curtain: the same wait for a tap on the cabin, then the move with
// its sound.
class CurtainStage : public WaitingStage<TapOnCurtainTip> {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(std::function<void()> onComplete);

    Engine::Handle<Curtain> curtain;
    Engine::Handle<PointerClickHandler> clickHandler;

protected:
    void RunTip(TapOnCurtainTip& shown) override { shown.Run(); }
    void StopWaiting() override;
    virtual const Engine::Handle<SoundBase>& MoveSound() const = 0;
    // Closes or opens the curtain; `moved` at the end.
    virtual void MoveCurtain(Curtain& moving, std::function<void()> moved) = 0;

private:
    void Tapped();
};

class CloseXRay : public CurtainStage {
    ENGINE_COMPONENT_NAMED(CloseXRay, "Game.Doctor.CloseXRay")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    Engine::Handle<SoundBase> closeSound;

protected:
    const Engine::Handle<SoundBase>& MoveSound() const override { return closeSound; }
    void MoveCurtain(Curtain& moving, std::function<void()> moved) override {
        moving.Close(std::move(moved));
    }
};

class OpenXRay : public CurtainStage {
    ENGINE_COMPONENT_NAMED(OpenXRay, "Game.Doctor.OpenXRay")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    Engine::Handle<SoundBase> openSound;

protected:
    const Engine::Handle<SoundBase>& MoveSound() const override { return openSound; }
    void MoveCurtain(Curtain& moving, std::function<void()> moved) override { moving.Open(std::move(moved)); }
};

class PressButton : public WaitingStage<PressButtonTip> {
    ENGINE_COMPONENT_NAMED(PressButton, "Game.Doctor.PressButton")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run(std::function<void()> onComplete);

    Engine::Handle<Engine::Button> button;
    Engine::Handle<ShowObject> showButton;

protected:
    void RunTip(PressButtonTip& shown) override { shown.Run(); }
    void StopWaiting() override;

private:
    void Listen();
    void Clicked();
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
