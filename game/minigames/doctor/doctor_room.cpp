// The doctor's room behind doctor_room.h.
#include "game/minigames/doctor/doctor_room.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "framework/utility/utils.h"
#include "game/minigames/doctor/card_puzzle.h"
#include "game/minigames/doctor/doctor_stages.h"
#include "game/scenes/scenes.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Doctor {

namespace {

using Engine::Handle;

// Builds the opening of the log messages: for a controller on an object named Room it gives
// DoctorRoomController on 'Room', which shows where to look in the scene.
std::string Named(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

}  // namespace

// PatientAnimations

void PatientAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idleAnimation", idleAnimation);
    v.Field("idleSitAnimation", idleSitAnimation);
    v.Field("handsUpAnimation", handsUpAnimation);
    v.Field("moveAnimation", moveAnimation);
    v.Field("jumpAnimation", jumpAnimation);
}

// Looks for the skeleton on the same object and keeps it for later clips. PlayAnimation handles
// the case where there is none.
void PatientAnimations::Awake() {
    skeleton = Handle<Engine::SkeletonAnimation>(gameObject()->GetComponent<Engine::SkeletonAnimation>());
}

// Plays on track 0, so a new clip replaces the one before it. A missing skeleton costs only the
// animation and a warning.
void PatientAnimations::PlayAnimation(const std::string& name, bool loop) {
    if (Engine::SkeletonAnimation* s = skeleton.Get())
        s->SetAnimation(0, name, loop);
    else
        Engine::Log::Warning(Named(*this, "PatientAnimations") + ": no skeleton for the clip '" + name + "'");
}

// PatientDress

void PatientDress::VisitFields(Engine::FieldVisitor& v) {
    v.Field("slotName", slotName);
    v.Field("attachmentName", attachmentName);
}

// Sets the attachment once at the start. An object without a skeleton is left as it is.
void PatientDress::Start() {
    if (auto* s = gameObject()->GetComponent<Engine::SkeletonAnimation>())
        s->SetAttachment(slotName, attachmentName);
}

// Patient

void Patient::VisitFields(Engine::FieldVisitor& v) {
    v.Field("ID", ID, kCharacterIDValues, Engine::EnumNumbers::Accepted);
    v.Field("animations", animations);
    v.Field("clickHandler", clickHandler);
}

// Paired with OnDisable, so clicks reach the patient only while it is enabled and enabling it
// again does not add a second subscription.
void Patient::OnEnable() {
    if (clickHandler) clickHandler->OnClick.Add(Engine::Action(this, &Patient::Touch));
}

void Patient::OnDisable() {
    if (clickHandler) clickHandler->OnClick.Remove(Engine::Action(this, &Patient::Touch));
}

// Walks the path with the walking clip and calls back on arrival. The previous walk is ended
// first, so that two tweens never drive the same transform.
void Patient::Move(const Path* way, float time, std::function<void()> onComplete) {
    TweenUtils::KillAndClear(walk_, true);
    // This is the overload without arguments, which only starts the walking clip.
    Move();
    const Handle<Engine::Object> owner(gameObject());
    if (!way) {
        Engine::Log::Error(Named(*this, "Patient") + ": no path to walk; it arrives where it stands");
        // Without a path the callback still comes after the same time, so whoever waits for the
        // arrival can go on.
        walk_ = Engine::Tween::DelayedCall(time, std::move(onComplete), false, gameObject());
        return;
    }
    // Linear easing keeps the pace even along the path, to go with a looped step rather than
    // speeding up and slowing down.
    walk_ = Engine::Tween::Path(transform(), way->GetPath(), time, way->Type, way->Resolution)
                .SetEase(Engine::Ease::Linear)
                .SetLink(owner)
                .OnComplete(std::move(onComplete));
}

void Patient::Move() {
    if (animations) animations->Move();
}

void Patient::Idle() {
    if (animations) animations->Idle();
}

void Patient::HandsUp() {
    if (animations) animations->HandsUp();
}

void Patient::Jump() {
    if (animations) animations->Jump();
}

void Patient::Sit() {
    if (animations) animations->IdleSit();
}

// DoctorAnimations and Doctor

void DoctorAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idleAnimation", idleAnimation);
    v.Field("reactOnPatientAnimation", reactOnPatientAnimation);
}

// The skeleton is known only from Start on. A reaction asked for earlier takes the branch without
// a skeleton and calls back at once.
void DoctorAnimations::Start() {
    skeleton = Handle<Engine::SkeletonAnimation>(gameObject()->GetComponent<Engine::SkeletonAnimation>());
}

// Plays the reaction once, returns to idle and then calls back. If the skeleton or the clip entry
// is missing, the callback comes immediately, so the caller is not left waiting.
void DoctorAnimations::ReactOnPatient(std::function<void()> onComplete) {
    Engine::SkeletonAnimation* s = skeleton.Get();
    if (!s) {
        if (onComplete) onComplete();
        return;
    }
    auto entry = s->SetAnimation(0, reactOnPatientAnimation, false);
    if (!entry) {
        Idle();
        if (onComplete) onComplete();
        return;
    }
    Handle<DoctorAnimations> self(this);
    // The callback is moved into the handler, which outlives this call. If the component is gone
    // by the time the clip ends, neither the idle clip nor the callback runs.
    entry->Complete.Add([self, onComplete = std::move(onComplete)](Engine::TrackEntry&) {
        if (!self) return;
        self->Idle();
        if (onComplete) onComplete();
    });
}

void DoctorAnimations::Idle() {
    if (Engine::SkeletonAnimation* s = skeleton.Get()) s->SetAnimation(0, idleAnimation, true);
}

void Doctor::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animations", animations);
}

// Nothing waits for the reaction here, hence the empty callback. The return to idle still happens
// inside DoctorAnimations.
void Doctor::ReactOnPatient() {
    if (animations) animations->ReactOnPatient(nullptr);
}

void Doctor::Idle() {
    if (animations) animations->Idle();
}

// Chair

void Chair::VisitFields(Engine::FieldVisitor& v) {
    v.Field("OnChairPoint", OnChairPoint);
    v.Field("chairRoot", chairRoot);
    v.Field("chairPunchValue", chairPunchValue);
    v.Field("chairPunchDuration", chairPunchDuration);
    v.Field("chairPunchEasy", chairPunchEasy, EaseValues());
    v.Field("chairPunchVibration", chairPunchVibration);
}

// A punch still in progress is ended before the next begins, so that quick repeats do not run on
// top of each other.
void Chair::SitAction() {
    TweenUtils::KillAndClear(tween, true);
    if (!chairRoot) return;
    tween = Engine::Tween::PunchRotation(chairRoot.Get(), chairPunchValue, chairPunchDuration,
                                         static_cast<float>(chairPunchVibration), 1)
                .SetEase(chairPunchEasy)
                .SetLink(Handle<Engine::Object>(gameObject()));
}

// Curtain

void Curtain::VisitFields(Engine::FieldVisitor& v) {
    v.Field("root", root);
    v.Field("animationTime", animationTime);
    v.Field("ease", ease, EaseValues());
    v.Field("openScale", openScale);
    v.Field("closeScale", closeScale);
}

// The flag changes when the movement begins, not when it ends, so isClosed tells where the curtain
// is heading. Close works the same way.
void Curtain::Open(std::function<void()> onComplete) {
    isClosed = false;
    ScaleTo(openScale, std::move(onComplete));
}

void Curtain::Close(std::function<void()> onComplete) {
    isClosed = true;
    ScaleTo(closeScale, std::move(onComplete));
}

// Shared by Open and Close. The running tween is killed first, so a change of direction takes over
// from the scale reached so far. Without a root there is nothing to scale and the callback comes
// at once.
void Curtain::ScaleTo(float scale, std::function<void()> onComplete) {
    tween_.Kill();
    if (!root) {
        if (onComplete) onComplete();
        return;
    }
    tween_ = Engine::Tween::ScaleX(root.Get(), scale, animationTime)
                 .SetEase(ease)
                 .SetLink(Handle<Engine::Object>(gameObject()))
                 .OnComplete(std::move(onComplete));
}

// The machine's states

void XRayWorkingState::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animatorStateName", animatorStateName);
    v.Field("stateSound", stateSound);
}

// Starts the animator state and its sound, then waits for the length of that state before
// completing. Without an animator the length stays 0, and completion still goes through the
// delayed call rather than happening inside Run.
void XRayWorkingState::Run(Engine::Animator* animator, std::function<void()> callback) {
    onComplete = std::move(callback);
    float length = 0;
    if (animator) {
        animator->Play(animatorStateName);
        length = animator->StateLength(animator->CurrentStateName(0), 0);
    }
    if (stateSound) stateSound->Play();
    Handle<XRayWorkingState> self(this);
    Engine::Tween::DelayedCall(
        length,
        [self] {
            if (self) self->Complete();
        },
        true, gameObject());
}

// Cuts the state's sound, which may be longer than the animation, then calls back. The callback is
// emptied first, because it may lead to this same state being run again.
void XRayWorkingState::Complete() {
    if (stateSound) stateSound->Stop();
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void WorkXRayState::VisitFields(Engine::FieldVisitor& v) {
    // The inherited fields must be visited as well, or the state name and sound would not be
    // reached for this type.
    XRayWorkingState::VisitFields(v);
    v.Field("completeSound", completeSound);
}

// The closing sound starts before the base call, because that call hands control to the next
// state.
void WorkXRayState::Complete() {
    if (completeSound) completeSound->Play();
    XRayWorkingState::Complete();
}

// XRay

void XRay::VisitFields(Engine::FieldVisitor& v) {
    v.Field("chair", chair);
    v.Field("animator", animator);
    v.Field("workStates", workStates);
}

// Null when there is no chair or its point is unset, so callers have to check the result.
Engine::Transform* XRay::OnChairPoint() const {
    return chair ? chair->OnChairPoint.Get() : nullptr;
}

void XRay::SitAction() {
    if (chair) chair->SitAction();
}

// Runs the work states in list order and calls back after the last. With no states in the list it
// calls back before returning.
void XRay::Work(std::function<void()> onComplete) {
    onComplete_ = std::move(onComplete);
    RunFrom(0);
}

// Runs one state and continues from its callback with the next index, so each state waits for the
// one before. Unset entries are skipped: with an empty slot at index 1, the callback of state 0
// goes on to index 2.
void XRay::RunFrom(std::size_t index) {
    while (index < workStates.size() && !workStates[index]) ++index;
    if (index >= workStates.size()) {
        // Moved out before the call, so a callback that starts Work again does not lose its new
        // callback.
        auto done = std::move(onComplete_);
        onComplete_ = nullptr;
        if (done) done();
        return;
    }
    Handle<XRay> self(this);
    workStates[index]->Run(animator.Get(), [self, index] {
        if (self) self->RunFrom(index + 1);
    });
}

// DoctorRoomController

void DoctorRoomController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("loopsCount", loopsCount);
    v.Field("sceneSwitcher", sceneSwitcher);
    v.Field("availablePatients", availablePatients);
    v.Field("patientEnterRoomStage", patientEnterRoomStage);
    v.Field("tapOnPatientStage", tapOnPatientStage);
    v.Field("patientEnterCabineStage", patientEnterCabineStage);
    v.Field("closeXRayStage", closeXRayStage);
    v.Field("pressButtonStage", pressButtonStage);
    v.Field("doXRayStage", doXRayStage);
    v.Field("openXRayStage", openXRayStage);
    v.Field("cardPuzzle", cardPuzzle);
    v.Field("patientExitCabineStage", patientExitCabineStage);
    v.Field("patientExitRoomStage", patientExitRoomStage);
    v.Field("progress", progress);
}

// Starts from loopsCount, with negatives counted as 0, and lowers it to whatever the scene can
// supply, logging each shortage. With 5 loops, 4 suitable patients and 3 progress items, it goes
// from 5 to 4 and then to 3. Awake relies on this number to draw patients without running out.
int DoctorRoomController::PlayablePatients() const {
    const std::string where = Named(*this, "DoctorRoomController");
    int rounds = std::max(loopsCount, 0);
    const auto shortOf = [&](int have, const std::string& what) {
        if (have >= rounds) return;
        Engine::Log::Error(where + ": " + std::to_string(have) + " " + what + " for " +
                           std::to_string(rounds) + " patients; playing " + std::to_string(have));
        // Lowered after the message is built, so the message names both numbers and the next check
        // compares with the reduced count.
        rounds = have;
    };
    const CharacterID player = PlayerCharacter::ID();
    // A patient listed twice counts once, and the player's own character does not count. Awake
    // applies the same conditions when drawing, so the two must be changed together.
    std::vector<const Patient*> distinct;
    for (const auto& p : availablePatients)
        if (p && p->ID != player && std::find(distinct.begin(), distinct.end(), p.Get()) == distinct.end())
            distinct.push_back(p.Get());
    shortOf(static_cast<int>(distinct.size()), "patients other than the player's kid");
    if (progress) shortOf(static_cast<int>(progress->items.size()), "progress items");
    const bool stages = patientEnterRoomStage && tapOnPatientStage && patientEnterCabineStage &&
                        closeXRayStage && pressButtonStage && doXRayStage && openXRayStage && cardPuzzle &&
                        patientExitCabineStage && patientExitRoomStage;
    // A single missing stage brings the rounds to 0. The stage methods depend on this, as they use
    // their stage handles without checking them.
    if (!stages) shortOf(0, "complete chains of stages (a stage is missing)");
    return rounds;
}

void DoctorRoomController::Awake() {
    const int rounds = PlayablePatients();
    quest.clear();
    quest.reserve(static_cast<std::size_t>(rounds));
    const CharacterID player = PlayerCharacter::ID();
    std::vector<Handle<Patient>> live;
    for (const auto& p : availablePatients)
        if (p) live.push_back(p);
    // Draws the patients in random order, each at most once. The filter always has a candidate
    // left, because rounds is no greater than the number of distinct suitable patients.
    for (int i = 0; i < rounds; ++i)
        quest.push_back(Kormo::Utils::GetRandomElement(live, [this, player](const Handle<Patient>& p) {
            return p->ID != player && std::find(quest.begin(), quest.end(), p) == quest.end();
        }));
    questIndex = 0;
}

// The quest is ready by now because Awake runs before Start. If it is empty, Next goes directly to
// the end of the game.
void DoctorRoomController::Start() {
    if (progress) progress->Show();
    Next();
}

// Turns a step of this controller into a callback for a stage. It holds a handle, so a stage that
// finishes after the controller is gone starts nothing.
std::function<void()> DoctorRoomController::Then(void (DoctorRoomController::*step)()) {
    Handle<DoctorRoomController> self(this);
    return [self, step] {
        if (self) (self.Get()->*step)();
    };
}

// Begins the round of the next patient, and each stage then leads to the following one through
// Then. The index advances before the stage runs, so the next call moves on to another patient.
void DoctorRoomController::Next() {
    if (questIndex >= quest.size()) {
        GameEnd();
        return;
    }
    patient = quest[questIndex++];
    // A patient destroyed since Awake is skipped. The recursion ends at the latest when the index
    // reaches the size of the quest.
    if (!patient) {
        Next();
        return;
    }
    patientEnterRoomStage->Run(patient.Get(), Then(&DoctorRoomController::Stage2));
}

void DoctorRoomController::GameEnd() {
    // The scene is switched once, however often the end is reached.
    if (switched_) return;
    switched_ = true;
    if (sceneSwitcher)
        sceneSwitcher->Switch();
    else {
        Engine::Log::Error(Named(*this, "DoctorRoomController") +
                           ": no scene switcher; back to the school room");
        // Without a switcher the player would be stuck in a finished room, so the school room is
        // loaded directly.
        Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
    }
}

// Uses the patient that Next has set. The stage is given a plain pointer, so the handle is checked
// just before the call.
void DoctorRoomController::Stage2() {
    if (patient) tapOnPatientStage->Run(patient.Get(), Then(&DoctorRoomController::Stage3));
}

void DoctorRoomController::Stage3() {
    if (patient) patientEnterCabineStage->Run(patient.Get(), Then(&DoctorRoomController::Stage4));
}

// From here to Stage7 the steps concern the machine and take no patient: close, press the button,
// x-ray, open.
void DoctorRoomController::Stage4() {
    closeXRayStage->Run(Then(&DoctorRoomController::Stage5));
}

void DoctorRoomController::Stage5() {
    pressButtonStage->Run(Then(&DoctorRoomController::Stage6));
}

void DoctorRoomController::Stage6() {
    doXRayStage->Run(Then(&DoctorRoomController::Stage7));
}

void DoctorRoomController::Stage7() {
    openXRayStage->Run(Then(&DoctorRoomController::Stage8));
}

void DoctorRoomController::Stage8() {
    // Runs without a callback, so the patient comes out while the card puzzle is already starting.
    // Only the puzzle leads on to Stage9.
    if (patient) patientExitCabineStage->Run(patient.Get(), nullptr);
    cardPuzzle->Run(Then(&DoctorRoomController::Stage9));
}

// The round ends without waiting for the patient to leave: progress is marked and Next runs at
// once, so the next patient can enter while this one walks out.
void DoctorRoomController::Stage9() {
    if (Patient* leaving = patient.Get()) {
        // A handle of its own is needed, because Next changes the patient member before the walk
        // out ends. Using the member in the callback would hide the newcomer.
        Handle<Patient> handle(leaving);
        patientExitRoomStage->Run(leaving, [handle] {
            if (handle) handle->Hide();
        });
    }
    // Marked once per round. PlayablePatients has limited the rounds to the number of progress
    // items.
    if (progress) progress->Complete();
    Next();
}

}  // namespace Game::Doctor
