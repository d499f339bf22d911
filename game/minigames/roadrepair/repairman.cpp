// The repairman behind repairman.h.
#include "game/minigames/roadrepair/repairman.h"

#include <cmath>

#include "engine/core/fields.h"

namespace Game::RoadRepair {

namespace {

// Moves the repairman about, turns him and brings his drill out or puts it away, keeping his
// animation in step. A walk sets the move animation, starts a Move and returns it so that the
// caller can add its own completion. Showing or hiding the drill plays a clip while SwitchDrill
// runs the timed changes to the drill object. These actions end in Idle, which picks the pose from
// withDrill, so that flag has to be set before the action finishes.
Engine::Handle<Engine::Object> Owner(Engine::Component& c) {
    return Engine::Handle<Engine::Object>(c.gameObject());
}

// The drill on or off (`active`) after `switchDelay`, its sorting order set to the stage's
// `order` after changeSortingOrderDelay, and `done` after `seconds`: independent delays on
// real time, dropped when the stage's object is destroyed.
template <class Stage>
void SwitchDrill(Stage& stage, bool active, float switchDelay, int Stage::*order, float seconds,
                 std::function<void()> done) {
    // The delays below fire after this function has returned, so they reach the stage through a
    // handle and not through the reference.
    Engine::Handle<Stage> self(&stage);
    Engine::Tween::DelayedCall(
        switchDelay,
        [self, active] {
            if (self && self->drillObject) self->drillObject->SetActive(active);
        },
        true, stage.gameObject());
    Engine::Tween::DelayedCall(
        stage.changeSortingOrderDelay,
        [self, order] {
            // The order is read through the member pointer when the delay fires, which lets one
            // template serve both visibleOrder and hidenOrder.
            if (self && self->drillSortingGroup) self->drillSortingGroup->sortingOrder = self.Get()->*order;
        },
        true, stage.gameObject());
    // Nothing ties this delay to the other two: with 0.5 seconds here and a switchDelay of 0.8,
    // done would run 0.3 seconds before the drill object changes.
    Engine::Tween::DelayedCall(
        seconds,
        [done = std::move(done)] {
            if (done) done();
        },
        true, stage.gameObject());
}

}  // namespace

void RepairmanAnimationController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
    v.Field("idleAnimation", idleAnimation);
    v.Field("idleWithDrillAnimation", idleWithDrillAnimation);
    v.Field("moveAnimation", moveAnimation);
    v.Field("showDrillAnimation", showDrillAnimation);
    v.Field("hideDrillAnimation", hideDrillAnimation);
    v.Field("drillAnimation", drillAnimation);
    v.Field("handsUpAnimation", handsUpAnimation);
}

void RepairmanAnimationController::PlayAnimation(const std::string& name, bool loop) {
    // Everything plays on track 0, so a new animation replaces the current one instead of mixing
    // with it.
    if (Engine::SkeletonAnimation* s = skeleton.Get()) s->SetAnimation(0, name, loop);
}

void ShowDrill::VisitFields(Engine::FieldVisitor& v) {
    v.Field("drillObject", drillObject);
    v.Field("drillSortingGroup", drillSortingGroup);
    v.Field("showTime", showTime);
    v.Field("visibleOrder", visibleOrder);
    v.Field("enableDrillDelay", enableDrillDelay);
    v.Field("changeSortingOrderDelay", changeSortingOrderDelay);
}

void ShowDrill::Show(std::function<void()> onComplete) {
    SwitchDrill(*this, true, enableDrillDelay, &ShowDrill::visibleOrder, showTime, std::move(onComplete));
}

void HideDrill::VisitFields(Engine::FieldVisitor& v) {
    v.Field("drillObject", drillObject);
    v.Field("drillSortingGroup", drillSortingGroup);
    v.Field("hideTime", hideTime);
    v.Field("hidenOrder", hidenOrder);
    v.Field("disableDrillDelay", disableDrillDelay);
    v.Field("changeSortingOrderDelay", changeSortingOrderDelay);
}

void HideDrill::Hide(std::function<void()> onComplete) {
    SwitchDrill(*this, false, disableDrillDelay, &HideDrill::hidenOrder, hideTime, std::move(onComplete));
}

void Repairman::VisitFields(Engine::FieldVisitor& v) {
    v.Field("defaultPosition", defaultPosition);
    v.Field("animations", animations);
    v.Field("showDrill", showDrill);
    v.Field("hideDrill", hideDrill);
    v.Field("flipTime", flipTime);
    v.Field("moveSpeed", moveSpeed);
}

Move Repairman::MoveTo(Engine::Transform* to) {
    if (animations) animations->Move();
    Engine::Transform* self = transform();
    const Engine::Vector3 from = self->position();
    // Without a destination he stays where he is: the distance is 0, there is no turn, and the
    // move still goes through its completion.
    const Engine::Vector3 end = to ? to->position() : from;
    // Only a walk towards larger x turns him; walking left or straight up and down keeps his
    // present facing.
    const bool right = from.x < end.x;
    if (right) Flip();
    const Engine::Vector3 d = end - from;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Dividing by the speed keeps the pace equal over any distance: from (0, 0, 0) to (3, 4, 0) is
    // 5 units, which at speed 2 takes 2.5 seconds. A speed of zero or less gives a time of 0 and
    // avoids the division.
    Move move(moveSpeed > 0 ? distance / moveSpeed : 0, self, end, Engine::Ease::Linear);
    Engine::Handle<Repairman> handle(this);
    move.OnComplete([handle] {
        if (handle) handle->Idle();
    });
    // Undoes the turn made at the start, so he ends a walk to the right with the facing he had
    // before it.
    if (right)
        move.OnComplete([handle] {
            if (handle) handle->Flip();
        });
    return move;
}

void Repairman::MoveOut() {
    MoveTo(defaultPosition.Get());
}

void Repairman::Idle() {
    if (!animations) return;
    if (withDrill)
        animations->IdleWithDrill();
    else
        animations->Idle();
}

void Repairman::Drill() {
    if (animations) animations->Drill();
}

void Repairman::HandsUp() {
    if (animations) animations->HandsUp();
}

void Repairman::ShowDrill(std::function<void()> onComplete) {
    // Set before anything else, since done may run within this call and its Idle must already
    // choose the pose with the drill.
    withDrill = true;
    if (animations) animations->PlayAnimation(animations->showDrillAnimation, false);
    Engine::Handle<Repairman> handle(this);
    auto done = [handle, onComplete = std::move(onComplete)] {
        if (!handle) return;
        // Idle comes before the callback, so an animation started by the callback is not
        // overwritten.
        handle->Idle();
        if (onComplete) onComplete();
    };
    // Without the stage component there is no delay: the callback runs before this method returns.
    if (showDrill)
        showDrill->Show(std::move(done));
    else
        done();
}

void Repairman::HideDrill(std::function<void()> onComplete) {
    withDrill = false;
    if (animations) animations->PlayAnimation(animations->hideDrillAnimation, false);
    Engine::Handle<Repairman> handle(this);
    auto done = [handle, onComplete = std::move(onComplete)] {
        if (!handle) return;
        handle->Idle();
        if (onComplete) onComplete();
    };
    if (hideDrill)
        hideDrill->Hide(std::move(done));
    else
        done();
}

void Repairman::Flip() {
    // The target angle is kept in turn_ and not read back from the transform, which may be halfway
    // through a turn. From 0 it goes to 180, and the next flip makes 360, which fmod brings back
    // to 0.
    turn_ = std::fmod(turn_ + 180.f, 360.f);
    Engine::Transform* self = transform();
    Engine::Vector3 end = self->localEulerAngles();
    end.y = turn_;
    // Stops a turn still in progress; otherwise two tweens would drive the same rotation, or the
    // old one would override the angle set at once below.
    flip_.Kill();
    if (flipTime <= 0) {
        self->SetLocalEulerAngles(end);
        return;
    }
    flip_ = Engine::Tween::LocalRotate(self, end, flipTime).SetLink(Owner(*this));
}

}  // namespace Game::RoadRepair
