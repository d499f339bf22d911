// The fireman's steps behind steps.h.
#include "game/minigames/fireman/steps.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/log.h"
#include "engine/physics/body_tween.h"
#include "framework/utility/utils.h"

namespace Game::Fireman {

namespace {

// Provides the single steps that the stages string together: walking in, choosing a window,
// spraying it, putting the hose back and tapping the hydrant. A step's Run stores a callback,
// starts its tips, sounds, listeners or tweens, and later removes its listeners before handing the
// result over through Report. When a required part is not set, the step logs it and reports at
// once, so the game doesn't wait for input that can't come. Separate from these, HoseLine
// stretches a picture between two points every frame.
std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

// Hands the callback over once and forgets it, so it never runs twice.
template <class F, class... Args>
void Report(F& callback, Args&&... args) {
    // The field is emptied before the call, because the callback may start the same step again and
    // store a new callback there. Clearing it afterwards would wipe that one.
    auto done = std::move(callback);
    callback = nullptr;
    if (done) done(std::forward<Args>(args)...);
}

}  // namespace

// FiremanCharacter

void FiremanCharacter::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
    v.Field("animation_move", animation_move);
    v.Field("animation_extinguish", animation_extinguish);
    v.Field("animation_idle", animation_idle);
    v.Field("footstepsSound", footstepsSound);
}

void FiremanCharacter::SetAnimation(const std::string& name, bool loop) {
    // The animator falls back to the skeleton from the scene data on first use.
    if (!animator) animator = skeleton;
    if (Engine::SkeletonAnimation* s = animator.Get())
        s->SetAnimation(0, name, loop);
    else
        Engine::Log::Warning(Where(*this, "FiremanCharacter") + ": no skeleton for the clip '" + name + "'");
}

Move FiremanCharacter::MoveTo(float time, Engine::Transform* target) {
    // The clip loops and is not ended by the arrival; after the opening walk,
    // FiremanFirstStage::Arrived calls Idle.
    SetAnimation(animation_move, true);
    if (footstepsSound) footstepsSound->Play();
    Move move(time, transform(), target, Engine::Ease::Linear);
    // The callback captures the sound's handle rather than `this`, so it doesn't depend on the
    // character still being alive.
    Engine::Handle<SoundBase> steps = footstepsSound;
    move.OnComplete([steps] {
        if (steps) steps->Stop();
    });
    return move;
}

// BaseCharacterAnimation

void BaseCharacterAnimation::VisitFields(Engine::FieldVisitor& v) {
    v.Field("controller", controller);
    v.Field("idleAnimation", idleAnimation);
    v.Field("happyAnimation", happyAnimation);
}

void BaseCharacterAnimation::Start() {
    Idle();
}

void BaseCharacterAnimation::PlayAnimation(const std::string& name) {
    if (controller) controller->Play(name, 0);
}

// MoveFiremanToField

void MoveFiremanToField::VisitFields(Engine::FieldVisitor& v) {
    v.Field("player", player);
    v.Field("playerTransform", playerTransform);
    v.Field("defaultPlayerPosition", defaultPlayerPosition);
    v.Field("playerEnterTime", playerEnterTime);
    v.Field("targetPlayerScale", targetPlayerScale);
}

void MoveFiremanToField::Run(std::function<void()> onComplete) {
    if (!player || !defaultPlayerPosition) {
        Engine::Log::Error(Where(*this, "MoveFiremanToField") +
                           ": no fireman or no place to walk to; the fireman is there at once");
        if (onComplete) onComplete();
        return;
    }
    // The scaling takes the same time and the same linear ease as the walk, so the size changes in
    // step with the distance covered and reaches targetPlayerScale on arrival.
    if (playerTransform)
        Engine::Tween::Scale(playerTransform.Get(), targetPlayerScale, playerEnterTime)
            .SetEase(Engine::Ease::Linear)
            .SetLink(Engine::Handle<Engine::Object>(gameObject()));
    Engine::Handle<MoveFiremanToField> self(this);
    player->MoveTo(playerEnterTime, defaultPlayerPosition.Get())
        .OnComplete([self, done = std::move(onComplete)] {
            if (self && done) done();
        });
}

// SelectRoom

void SelectRoom::VisitFields(Engine::FieldVisitor& v) {
    v.Field("rooms", rooms);
    v.Field("tip", tip);
    v.Field("voice", voice);
}

void SelectRoom::OnDestroy() {
    Disable();
    onSelected = nullptr;
}

std::vector<FireRoom*> SelectRoom::Burning() const {
    std::vector<FireRoom*> burning;
    for (const auto& r : rooms)
        if (r && !r->IsExtinguished()) burning.push_back(r.Get());
    return burning;
}

void SelectRoom::Run(std::function<void(FireRoom*)> selectedCallback) {
    // Stored before the check for burning rooms, since the early exit reports through it too.
    onSelected = std::move(selectedCallback);
    const std::vector<FireRoom*> burning = Burning();
    if (burning.empty()) {
        // Waiting for a tap no room can take would hold the game for ever.
        Engine::Log::Error(Where(*this, "SelectRoom") +
                           ": no room is burning any more; the choice ends at once");
        Report(onSelected, nullptr);
        return;
    }
    // The tip points at one random window, but a tap on any burning one is accepted.
    FireRoom* pointed =
        Kormo::Utils::GetRandomElement(burning, [](FireRoom* r) { return !r->IsExtinguished(); });
    if (tip) tip->Show(pointed->transform());
    if (voice) voice->Play();
    // Drops listeners left from an earlier choice that was never made, so that no room is
    // subscribed twice.
    Disable();
    for (FireRoom* r : burning) {
        r->OnClick.Add(Engine::Delegate<void(FireRoom&)>(this, &SelectRoom::Selected));
        // Remembers exactly which rooms were subscribed. Asking Burning() again in Disable would
        // miss a room that has gone out since.
        listened_.emplace_back(r);
    }
}

void SelectRoom::Disable() {
    for (const auto& r : listened_)
        if (r) r->OnClick.Remove(Engine::Delegate<void(FireRoom&)>(this, &SelectRoom::Selected));
    listened_.clear();
}

void SelectRoom::StopTip() {
    if (tip) tip->Hide();
}

void SelectRoom::Selected(FireRoom& room) {
    // Only rooms still burning were listened to, and a room goes out only while sprayed.
    if (room.IsExtinguished()) return;
    StopTip();
    // All rooms are released before the report, so a tap on another window can't change the choice
    // while this one is sprayed.
    Disable();
    Report(onSelected, &room);
}

// Extinguishing

void Extinguishing::VisitFields(Engine::FieldVisitor& v) {
    v.Field("hose", hose);
    v.Field("fireman", fireman);
    v.Field("steamParticles", steamParticles);
}

// Cuts what could still call back into this object. Unlike Stop, it leaves the hose, the steam and
// the fireman as they are.
void Extinguishing::OnDestroy() {
    if (delay.IsActive()) delay.Kill();
    if (target) target->OnExtinguished.Remove(Engine::Action(this, &Extinguishing::Extinguished));
    onComplete = nullptr;
    RoutineHost::OnDestroy();
}

void Extinguishing::Run(FireRoom* room, std::function<void()> completeCallback) {
    // Ends an earlier spraying while `target` still names its room; after the assignment below,
    // the listener on the old room could no longer be removed.
    Stop();
    onComplete = std::move(completeCallback);
    target = Engine::Handle<FireRoom>(room);
    // A room that is already out is reported before Run returns, without turning on the hose.
    if (!room || room->IsExtinguished()) {
        if (!room) Engine::Log::Error(Where(*this, "Extinguishing") + ": no room to spray; it counts as out");
        Report(onComplete);
        return;
    }
    if (steamParticles) {
        steamParticles->transform()->SetPosition(room->transform()->position());
        steamParticles->Play();
    }
    room->OnExtinguished.Add(Engine::Action(this, &Extinguishing::Extinguished));
    if (hose) hose->TurnOn(*room);
    if (fireman) fireman->Extinguish();
    Engine::Handle<Extinguishing> self(this);
    // The hose and the fireman start at once, but the room is first worked on after DELAY. During
    // that time `delay` is active, which DisconectedHoseStage::Disconnect also counts as spraying.
    delay = Engine::Tween::DelayedCall(
        DELAY,
        [self] {
            if (self && self->gameObject()->activeInHierarchy())
                self->extinguishing = self->StartCoroutine(self->Spray());
        },
        true, gameObject());
}

// Has no end of its own: it calls Extinguish on each resume until Stop ends it, either from
// outside or through Extinguished once the room is out.
Engine::Routine Extinguishing::Spray() {
    for (;;) {
        if (FireRoom* room = target.Get()) room->Extinguish();
        co_yield nullptr;
    }
}

// Leaves onComplete untouched and reports nothing, so a caller can interrupt the spraying without
// finishing it. Extinguished uses it too and then reports.
void Extinguishing::Stop() {
    if (steamParticles) steamParticles->Stop();
    if (delay.IsActive()) delay.Kill();
    delay = {};
    if (target) target->OnExtinguished.Remove(Engine::Action(this, &Extinguishing::Extinguished));
    StopCoroutine(extinguishing);
    extinguishing = {};
    if (hose && hose->flow) hose->ResetFlow();
    if (fireman) fireman->Idle();
}

void Extinguishing::Extinguished() {
    // Comes before the report, because the callback may start a new spraying that a later Stop
    // would tear down.
    Stop();
    Report(onComplete);
}

// ConnectHose

void ConnectHose::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tip", tip);
    v.Field("hose", hose);
    v.Field("draggerBody", draggerBody);
    v.Field("connectedSound", connectedSound);
    v.Field("disconnectedSound", disconnectedSound);
    v.Field("disconectedPosition", disconectedPosition);
    v.Field("disconectTime", disconectTime);
    v.Field("dragHandler", dragHandler);
    v.Field("trigger", trigger);
    v.Field("voice", voice);
}

void ConnectHose::OnDestroy() {
    StopConnectorMovement();
    DisableDragger();
    ListenTrigger(false);
    StopTip();
    onConnected = nullptr;
}

void ConnectHose::Run(std::function<void()> connectedCallback) {
    if (hose) hose->TurnOff();
    RunTip();
    // Also serves as the flag that the step is active: the drag and trigger handlers return at
    // once while it is empty. It is therefore set before EnableDragger.
    onConnected = std::move(connectedCallback);
    if (!draggerBody || !dragHandler || !trigger || !disconectedPosition) {
        Engine::Log::Error(
            Where(*this, "ConnectHose") +
            ": the loose end lacks its body, drag handler, trigger or place; it counts as connected");
        StopTip();
        Report(onConnected);
        return;
    }
    if (disconnectedSound) disconnectedSound->Play();
    if (voice) voice->Play();
    FlyToLoosePosition();
    EnableDragger();
}

void ConnectHose::RunTip() {
    if (tip) tip->Show();
}

void ConnectHose::StopTip() {
    if (tip) tip->Hide();
}

void ConnectHose::StopConnectorMovement() {
    if (moveTween.IsActive()) moveTween.Kill(false);
    moveTween = {};
}

// Sends the loose end to its resting place, both at the start of the step and whenever the child
// lets go before reaching the socket.
void ConnectHose::FlyToLoosePosition() {
    StopConnectorMovement();
    if (!draggerBody || !disconectedPosition) return;
    const Engine::Vector3 loose = disconectedPosition->position();
    moveTween = Engine::Tween::Sequence();
    moveTween.Append(Engine::MoveBody(*draggerBody, {loose.x, loose.y}, disconectTime));
    // Joined to the body's move so both run together and the touch area ends up with the hose end.
    // Drag moves only the body, so this also brings the handler back to it after a drag.
    if (dragHandler) moveTween.Join(Engine::Tween::Move(dragHandler->transform(), loose, disconectTime));
    moveTween.SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

void ConnectHose::EnableDragger() {
    if (!dragHandler) return;
    // Needed when the hose comes off again, since Entered switches this object off after a
    // connection.
    dragHandler->gameObject()->SetActive(true);
    using D = PointerDragHandler::DragEvent::Callback;
    dragHandler->On_DragBegin.Add(D(this, &ConnectHose::DragBegin));
    dragHandler->On_Drag.Add(D(this, &ConnectHose::Drag));
    dragHandler->On_DragEnd.Add(D(this, &ConnectHose::DragEnd));
}

void ConnectHose::DisableDragger() {
    if (!dragHandler) return;
    using D = PointerDragHandler::DragEvent::Callback;
    dragHandler->On_DragBegin.Remove(D(this, &ConnectHose::DragBegin));
    dragHandler->On_Drag.Remove(D(this, &ConnectHose::Drag));
    dragHandler->On_DragEnd.Remove(D(this, &ConnectHose::DragEnd));
}

// DragBegin switches the listening on and DragEnd switches it off, so a loose end that flies
// across the socket by itself doesn't count as connected.
void ConnectHose::ListenTrigger(bool listen) {
    if (!trigger) return;
    const Engine::Delegate<void(Engine::GameObject*)> entered(this, &ConnectHose::Entered);
    if (listen)
        trigger->OnTriggerEnter.Add(entered);
    else
        trigger->OnTriggerEnter.Remove(entered);
}

void ConnectHose::DragBegin(PointerDragHandler&, Engine::Vector3 p) {
    if (!onConnected || !draggerBody) return;
    StopTip();
    // A flight still running would go on pulling the body away from the finger. It has to stop
    // before the offset is measured.
    StopConnectorMovement();
    ListenTrigger(true);
    // Keeps the hose end from jumping to the finger. With the body at (5, 2) and the touch at (4,
    // 2) the offset is (1, 0), so a drag to (6, 3) puts the body at (7, 3).
    offset = draggerBody->transform()->position() - p;
}

void ConnectHose::Drag(PointerDragHandler&, Engine::Vector3 p) {
    if (!onConnected || !draggerBody) return;
    const Engine::Vector3 at = p + offset;
    draggerBody->MovePosition({at.x, at.y});
}

void ConnectHose::DragEnd(PointerDragHandler&, Engine::Vector3) {
    // When the socket was reached during the drag, Entered has already emptied onConnected.
    // Lifting the finger then must not show the tip again or fly the end off the socket.
    if (!onConnected) return;
    RunTip();
    FlyToLoosePosition();
    ListenTrigger(false);
}

void ConnectHose::Entered(Engine::GameObject* socket) {
    if (!onConnected || !socket) return;
    ListenTrigger(false);
    // Stopped before the snap, or the tween would carry the end away from the socket again.
    StopConnectorMovement();
    if (connectedSound) connectedSound->Play();
    if (draggerBody) {
        Engine::Vector2 at{socket->transform()->position().x, socket->transform()->position().y};
        // The socket's physics body gives the position if it has one, otherwise its transform
        // does.
        if (auto* body = socket->GetComponent<Engine::Rigidbody2D>()) at = body->position();
        // Snaps the picture at once and keeps its own depth; the MovePosition below gives the body
        // the same place as its target.
        draggerBody->transform()->SetPosition({at.x, at.y, draggerBody->transform()->position().z});
        draggerBody->MovePosition(at);
    }
    DisableDragger();
    if (dragHandler) dragHandler->gameObject()->SetActive(false);
    StopTip();
    // Last, when the listeners are gone and the drag object is off, because the callback carries
    // the game on to its next step.
    Report(onConnected);
}

// TapOnHydrant

void TapOnHydrant::VisitFields(Engine::FieldVisitor& v) {
    v.Field("clickHandler", clickHandler);
    v.Field("hydrant", hydrant);
    v.Field("tip", tip);
    v.Field("voice", voice);
}

void TapOnHydrant::OnDestroy() {
    Stop();
    onTap = nullptr;
}

void TapOnHydrant::Run(std::function<void()> tapCallback) {
    onTap = std::move(tapCallback);
    if (!clickHandler) {
        Engine::Log::Error(Where(*this, "TapOnHydrant") +
                           ": no click handler on the hydrant; it counts as tapped");
        Report(onTap);
        return;
    }
    // Points at the hydrant, or at the click handler's own object when no hydrant is set.
    if (tip) tip->Show(hydrant ? hydrant->transform() : clickHandler->transform());
    if (voice) voice->Play();
    clickHandler->OnClick.Add(Engine::Action(this, &TapOnHydrant::Tapped));
}

void TapOnHydrant::Stop() {
    if (tip) tip->Hide();
    if (clickHandler) clickHandler->OnClick.Remove(Engine::Action(this, &TapOnHydrant::Tapped));
}

void TapOnHydrant::Tapped() {
    // The listener goes before the report, so one tap is enough and further taps do nothing until
    // the next Run.
    Stop();
    Report(onTap);
}

// Valve

void Valve::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tip", tip);
    v.Field("clickHandler", clickHandler);
}

// HoseLine

void HoseLine::VisitFields(Engine::FieldVisitor& v) {
    v.Field("from", from);
    v.Field("to", to);
    v.Field("thickness", thickness);
}

// Runs after the frame's Update calls, so the line follows ends that moved in them. From (1, 1) to
// (4, 5), dx is 3 and dy is 4: the object sits at (1, 1), turned about 53 degrees and scaled to
// length 5.
void HoseLine::LateUpdate() {
    if (!from || !to) return;
    const Engine::Vector3 a = from->position(), b = to->position();
    const float dx = b.x - a.x, dy = b.y - a.y;
    Engine::Transform* t = transform();
    t->SetPosition({a.x, a.y, t->position().z});
    // atan2 handles every direction, a vertical line included, where dividing dy by dx would fail.
    t->SetEulerAngles({0, 0, std::atan2(dy, dx) * 180.f / std::numbers::pi_v<float>});
    // The length is used directly as the x scale, so the far end meets `to` only if the picture is
    // one unit long and starts at its origin. Ends at the same point give length 0.
    t->SetLocalScale({std::sqrt(dx * dx + dy * dy), thickness, 1});
}

}  // namespace Game::Fireman
