// The stages and tips of the doctor's room behind doctor_stages.h.
#include "game/minigames/doctor/doctor_stages.h"

#include <string>

#include "engine/core/log.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/primitives.h"

namespace Game::Doctor {

namespace {

using Engine::Handle;
using Engine::Vector3;
using Kormo_Tutorials::FingerUtils;

// Sounds are optional in the scene: an empty handle is skipped, so a stage or tip without its
// sound still runs its steps.
void Play(const Handle<SoundBase>& sound) {
    if (sound) sound->Play();
}

void Stop(const Handle<SoundBase>& sound) {
    if (sound) sound->Stop();
}

}  // namespace

// Tips

void TapTipBase::VisitFields(Engine::FieldVisitor& v) {
    v.Field("fingerOffset", fingerOffset);
    BlinkingTapTip::VisitFields(v);
}

// The point is taken once, when the tip starts, so the finger does not follow a target that moves
// later.
void TapTipBase::PlayFingerAt(Vector3 at) {
    MakeFinger(at + fingerOffset);
    PlayFinger();
}

// Stop comes first so that the target of an earlier run goes back to idle before the handle is
// overwritten. The new target is kept even when the tip's object is inactive; no finger appears
// then, but the next Stop still sets that patient to idle.
void TapOnPatientTip::Run(Patient* patient) {
    Stop();
    target = Handle<Patient>(patient);
    if (!patient || !gameObject()->activeInHierarchy()) return;
    PlayFingerAt(patient->transform()->position());
}

void TapOnPatientTip::Stop() {
    // Only the patient of the tip that ran is set to idle: a later stop must not touch a
    // patient of an earlier round who may be walking out.
    if (target) target->Idle();
    // With the target dropped, a repeated Stop leaves the patient alone. That matters because the
    // stage stops its tip both at the tap and again at its next run.
    target.Reset();
    BlinkingTapTip::Stop();
}

void TapOnPatientTip::TapsBegin() {
    if (target) target->HandsUp();
}

void TapOnPatientTip::TapsEnd() {
    if (target) target->Idle();
}

void PunchTipBase::Run() {
    Stop();
    Engine::Transform* at = Target();
    if (!at || !gameObject()->activeInHierarchy()) return;
    PlayFingerAt(at->position());
}

// The coroutine stops before the tween is killed, so no new punch can follow. The kill completes
// the punch, which brings the target back to its resting scale before anything else scales it.
void PunchTipBase::Stop() {
    StopCoroutine(punchRoutine);
    punchRoutine = {};
    BlinkingTapTip::Stop();
    TweenUtils::KillAndClear(tapTween, true);
}

// Half a clip is the delay to the first punch, and Punching then waits a whole clip between
// punches. For a clip of 1 s, d is 0.5 and the punches come at 0.5, 1.5 and 2.5 s, in the middle
// of each tap.
void PunchTipBase::TapsBegin() {
    punchRoutine = StartCoroutine(Punching(FingerUtils::TAP_ANIM_LENGTH * 0.5f));
}

// Ends the series of punches but lets the one in progress play out; Stop is what completes it
// early.
void PunchTipBase::TapsEnd() {
    StopCoroutine(punchRoutine);
    punchRoutine = {};
}

Engine::Routine PunchTipBase::Punching(float d) {
    co_yield Engine::WaitForSeconds(d);
    for (;;) {
        PlayTapSound();
        Punch(d);
        // A zero-length tap clip would punch every frame; a frame at least lies between.
        if (d > 0)
            co_yield Engine::WaitForSeconds(2 * d);
        else
            co_yield nullptr;
    }
}

void TapOnCurtainTip::VisitFields(Engine::FieldVisitor& v) {
    TapTipBase::VisitFields(v);
    v.Field("curtain", curtain);
    v.Field("punchStrength", punchStrength);
    v.Field("punchSound", punchSound);
}

Engine::Transform* TapOnCurtainTip::Target() const {
    return curtain ? curtain->transform() : nullptr;
}

void TapOnCurtainTip::PlayTapSound() {
    Play(punchSound);
}

// The length is fixed at 0.25 s, so the beat passed in is ignored. The previous punch is completed
// first, or the new one would take a half-punched scale as its rest.
void TapOnCurtainTip::Punch(float) {
    TweenUtils::KillAndClear(tapTween, true);
    if (!curtain || !curtain->Root()) return;
    // The sign follows the curtain's state: with the default strength of 0.5, a closed curtain is
    // punched by -0.5 along x and an open one by 0.5.
    const float strength = curtain->IsClosed() ? -punchStrength : punchStrength;
    tapTween = Engine::Tween::PunchScale(curtain->Root(), Vector3{1, 0, 0} * strength, 0.25f, 10, 1)
                   .SetEase(Engine::Ease::OutBounce)
                   .SetLink(Handle<Engine::Object>(gameObject()));
}

void PressButtonTip::VisitFields(Engine::FieldVisitor& v) {
    TapTipBase::VisitFields(v);
    v.Field("button", button);
    v.Field("shakeStrength", shakeStrength);
    v.Field("shakeRandomness", shakeRandomness);
    v.Field("shakeEase", shakeEase, EaseValues());
    v.Field("tapSound", tapSound);
}

Engine::Transform* PressButtonTip::Target() const {
    return button ? button->transform() : nullptr;
}

void PressButtonTip::PlayTapSound() {
    Play(tapSound);
}

// The shake lasts d while punches come 2 * d apart, so with d = 0.5 the button rests for half a
// second before the next one. An earlier shake is completed even when the button is gone.
void PressButtonTip::Punch(float d) {
    TweenUtils::KillAndClear(tapTween, true);
    if (!button) return;
    tapAnimationLenght = d;
    tapTween = Engine::Tween::ShakeScale(button->transform(), d, Vector3{shakeStrength, shakeStrength, 0}, 10,
                                         shakeRandomness)
                   .SetEase(shakeEase)
                   .SetLink(Handle<Engine::Object>(gameObject()));
}

// Stages

bool StageBase::Serve(Patient* who, Handle<Patient>& kept, std::function<void()> callback) {
    // The callback is stored before the patient is checked because Done needs it. Without a
    // patient the next step of the chain therefore runs inside this call, and the caller must
    // return on false without touching the stage further.
    kept = Handle<Patient>(who);
    onComplete = std::move(callback);
    if (who) return true;
    Done();
    return false;
}

void StageBase::Done() {
    // The callback is moved out and the member cleared before the call, because the callback may
    // start this same stage again. Clearing afterwards would wipe the new run's callback. A second
    // Done finds nothing to call.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void PatientEnterRoom::VisitFields(Engine::FieldVisitor& v) {
    v.Field("enterPath", enterPath);
    v.Field("enterTime", enterTime);
    v.Field("doctor", doctor);
    v.Field("reactAnimationTime", reactAnimationTime);
    v.Field("doctorSpeeakSound", doctorSpeeakSound);
    v.Field("footsteepsSound", footsteepsSound);
}

void PatientEnterRoom::Run(Patient* who, std::function<void()> callback) {
    if (!Serve(who, patient, std::move(callback))) return;
    who->Show();
    Play(footsteepsSound);
    // The walk belongs to the patient and may outlast the stage, so the callback holds a handle
    // and checks it instead of using a bare this.
    Handle<PatientEnterRoom> self(this);
    who->Move(enterPath.Get(), enterTime, [self] {
        if (!self) return;
        Stop(self->footsteepsSound);
        if (self->patient) self->patient->Idle();
        // The doctor's reaction and speech are started but not waited for; the next stage begins
        // at once through Done, which comes last for that reason.
        if (self->doctor) self->doctor->ReactOnPatient();
        Play(self->doctorSpeeakSound);
        self->Done();
    });
}

void TapOnPatient::VisitFields(Engine::FieldVisitor& v) {
    VisitWaitingFields(v);
}

void TapOnPatient::Run(Patient* who, std::function<void()> callback) {
    // This must precede Serve, which overwrites patient: the listener has to be removed from the
    // patient it was added to.
    StopWaiting();
    if (!Serve(who, patient, std::move(callback))) return;
    who->OnTouch.Add(Engine::Delegate<void(Patient&)>(this, &TapOnPatient::Touched));
    StartIdleTimer();
}

void TapOnPatient::RunTip(TapOnPatientTip& shown) {
    if (patient) shown.Run(patient.Get());
}

// Waiting ends before Done. Stopping the tip sets the patient to idle, and in the other order that
// would replace the walk clip started by the next stage.
void TapOnPatient::Touched(Patient&) {
    StopWaiting();
    Done();
}

// Also reached from OnDestroy, so the patient keeps no delegate to a destroyed stage. It may run
// when nothing is subscribed.
void TapOnPatient::StopWaiting() {
    WaitingStage::StopWaiting();
    if (patient) patient->OnTouch.Remove(Engine::Delegate<void(Patient&)>(this, &TapOnPatient::Touched));
}

void PatientEnterCabine::VisitFields(Engine::FieldVisitor& v) {
    v.Field("xray", xray);
    v.Field("enterPath", enterPath);
    v.Field("enterTime", enterTime);
    v.Field("jumpTime", jumpTime);
    v.Field("footsteepsSound", footsteepsSound);
}

// The steps run as walk, JumpOn, Seated. The footsteps start here and stop in Seated, so they last
// through the jump as well.
void PatientEnterCabine::Run(Patient* who, std::function<void()> callback) {
    if (!Serve(who, patient, std::move(callback))) return;
    Play(footsteepsSound);
    Handle<PatientEnterCabine> self(this);
    who->Move(enterPath.Get(), enterTime, [self] {
        if (self) self->JumpOn();
    });
}

void PatientEnterCabine::JumpOn() {
    Patient* who = patient.Get();
    Engine::Transform* seat = xray ? xray->OnChairPoint() : nullptr;
    // Without a seat or a patient the jump is skipped, but Seated still runs, so the sound stops
    // and the chain goes on.
    if (!who || !seat) {
        if (who && !seat) Engine::Log::Error("PatientEnterCabine on '" + gameObject()->name() + "': no seat");
        Seated();
        return;
    }
    who->Jump();
    Handle<PatientEnterCabine> self(this);
    Engine::Tween::Move(who->transform(), seat->position(), jumpTime)
        .SetLink(Handle<Engine::Object>(who->gameObject()))
        .OnComplete([self] {
            if (self) self->Seated();
        });
}

void PatientEnterCabine::Seated() {
    if (Patient* who = patient.Get()) {
        who->Sit();
        // The patient becomes a child of the seat before the chair is punched, and stays one until
        // PatientExitCabine moves it to patientsRoot.
        if (Engine::Transform* seat = xray ? xray->OnChairPoint() : nullptr)
            who->transform()->SetParent(seat, true);
    }
    if (xray) xray->SitAction();
    Stop(footsteepsSound);
    Done();
}

void CurtainStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("curtain", curtain);
    v.Field("clickHandler", clickHandler);
    VisitWaitingFields(v);
}

void CurtainStage::Run(std::function<void()> callback) {
    StopWaiting();
    onComplete = std::move(callback);
    // The timer starts before the handler is checked, because without a handler Tapped runs right
    // here and its StopWaiting must find the timer already running to stop it.
    StartIdleTimer();
    if (clickHandler)
        clickHandler->OnClick.Add(Engine::Action(this, &CurtainStage::Tapped));
    else {
        Engine::Log::Error("Curtain stage on '" + gameObject()->name() +
                           "': no click handler; the curtain moves at once");
        Tapped();
    }
}

void CurtainStage::Tapped() {
    // Removing the click listener first means that taps during the curtain's move do nothing. It
    // also completes the tip's punch, so the move does not start from a punched scale.
    StopWaiting();
    Play(MoveSound());
    Handle<CurtainStage> self(this);
    const auto moved = [self] {
        if (self) self->Done();
    };
    // Done waits for the end of the move; without a curtain the stage completes at once.
    if (curtain)
        MoveCurtain(*curtain, moved);
    else
        moved();
}

void CurtainStage::StopWaiting() {
    if (clickHandler) clickHandler->OnClick.Remove(Engine::Action(this, &CurtainStage::Tapped));
    WaitingStage::StopWaiting();
}

void CloseXRay::VisitFields(Engine::FieldVisitor& v) {
    CurtainStage::VisitFields(v);
    v.Field("closeSound", closeSound);
}

void OpenXRay::VisitFields(Engine::FieldVisitor& v) {
    CurtainStage::VisitFields(v);
    v.Field("openSound", openSound);
}

void PressButton::VisitFields(Engine::FieldVisitor& v) {
    v.Field("button", button);
    v.Field("showButton", showButton);
    VisitWaitingFields(v);
}

void PressButton::Run(std::function<void()> callback) {
    StopWaiting();
    onComplete = std::move(callback);
    Handle<PressButton> self(this);
    // The button listens from the moment it has been shown. The check of onComplete keeps a late
    // callback from adding a listener to a stage that has no run left to finish.
    const auto shown = [self] {
        if (self && self->onComplete) self->Listen();
    };
    if (showButton)
        showButton->Show(shown);
    else
        shown();
    StartIdleTimer();
}

void PressButton::Listen() {
    if (!button) {
        Engine::Log::Error("PressButton on '" + gameObject()->name() +
                           "': no button; the x-ray starts at once");
        Clicked();
        return;
    }
    button->onClick.AddListener(Engine::Action(this, &PressButton::Clicked));
    listening_ = true;
}

void PressButton::Clicked() {
    StopWaiting();
    if (showButton) showButton->Hide();
    Done();
}

// The flag limits removal to a listener that Listen really added, and it is cleared even when the
// button no longer exists.
void PressButton::StopWaiting() {
    WaitingStage::StopWaiting();
    if (listening_ && button) button->onClick.RemoveListener(Engine::Action(this, &PressButton::Clicked));
    listening_ = false;
}

void DoXRay::VisitFields(Engine::FieldVisitor& v) {
    v.Field("xray", xray);
}

// Nothing is awaited from the child here: the stage ends when the machine has run its work states,
// or at once without a machine.
void DoXRay::Run(std::function<void()> callback) {
    onComplete = std::move(callback);
    Handle<DoXRay> self(this);
    const auto done = [self] {
        if (self) self->Done();
    };
    if (xray)
        xray->Work(done);
    else
        done();
}

void PatientExitCabine::VisitFields(Engine::FieldVisitor& v) {
    v.Field("xray", xray);
    v.Field("exitPath", exitPath);
    v.Field("patientsRoot", patientsRoot);
    v.Field("exitTime", exitTime);
    v.Field("jumpTime", jumpTime);
    v.Field("changeParentDelay", changeParentDelay);
    v.Field("footsteepsSound", footsteepsSound);
}

void PatientExitCabine::Run(Patient* who, std::function<void()> callback) {
    if (!Serve(who, patient, std::move(callback))) return;
    Play(footsteepsSound);
    who->Jump();
    Engine::Transform* t = who->transform();
    const Handle<Engine::Object> owner(who->gameObject());
    // Negating the x scale mirrors the patient, from 1 to -1 for example. The turn takes 0.1 s, so
    // a changeParentDelay shorter than that would change the parent in the middle of it.
    Engine::Tween::ScaleX(t, -t->localScale().x, 0.1f).SetEase(Engine::Ease::Linear).SetLink(owner);

    Handle<PatientExitCabine> self(this);
    const Handle<Patient> leaving(who);
    Engine::Tween::DelayedCall(
        changeParentDelay,
        [self, leaving] {
            if (!self || !leaving) return;
            if (self->patientsRoot) leaving->transform()->SetParent(self->patientsRoot.Get(), true);
            if (self->xray) self->xray->SitAction();
        },
        true, gameObject());

    const std::vector<Vector3> points = exitPath ? exitPath->GetPath() : std::vector<Vector3>{};
    // Without path points the patient jumps on the spot, still taking jumpTime, so the steps after
    // it keep their timing.
    const Vector3 first = points.empty() ? t->position() : points.front();
    Engine::Tween::Move(t, first, jumpTime).SetLink(owner).OnComplete([self, leaving] {
        if (!self || !leaving) return;
        Play(self->footsteepsSound);
        leaving->Move(self->exitPath.Get(), self->exitTime, [self, leaving] {
            if (!self) return;
            Stop(self->footsteepsSound);
            if (leaving) leaving->Idle();
            self->Done();
        });
    });
}

void PatientExitRoom::VisitFields(Engine::FieldVisitor& v) {
    v.Field("exitPath", exitPath);
    v.Field("exitTime", exitTime);
    v.Field("footsteepsSound", footsteepsSound);
}

// Serve and Done are not used here, so onComplete stays unset and IsRunning stays false during the
// walk. The callback runs at the end even if the stage itself is gone; the handle guards just the
// sound.
void PatientExitRoom::Run(Patient* who, std::function<void()> callback) {
    if (!who) {
        if (callback) callback();
        return;
    }
    Play(footsteepsSound);
    Handle<PatientExitRoom> self(this);
    // Each walk keeps its own callback: a stage reused while a walk is under way still hides
    // the patient that walked.
    who->Move(exitPath.Get(), exitTime, [self, callback = std::move(callback)] {
        if (self) Stop(self->footsteepsSound);
        if (callback) callback();
    });
}

}  // namespace Game::Doctor
