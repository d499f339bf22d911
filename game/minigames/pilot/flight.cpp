// The flight lines, the player's plane, its buttons and the pilot's animation.
#include "game/minigames/pilot/flight.h"

#include "engine/core/log.h"
#include "engine/physics/body_tween.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Pilot {

// Tracks which line the player's plane is on and turns button presses into moves between
// neighbouring lines. A press goes from PilotPlayerControlls to PilotPlayer, which records the
// target line and then has PilotPlayerMovement tween the body there. The recorded line, not the
// plane's position, decides what a press does and which buttons come back after the wait. The
// pilot's animation runs apart from this, as a coroutine that swaps clips on one skeleton.
void Line::VisitFields(Engine::FieldVisitor& v) {
    v.Field("t_In", t_In);
    v.Field("t_Out", t_Out);
    v.Field("isFree", isFree);
}

Engine::Vector3 Line::In() const {
    return t_In ? t_In->position() : Center();
}

Engine::Vector3 Line::Out() const {
    return t_Out ? t_Out->position() : Center();
}

void PilotPlayerMovement::VisitFields(Engine::FieldVisitor& v) {
    v.Field("_rigidbody", _rigidbody);
    v.Field("moveTime", moveTime);
}

void PilotPlayerMovement::MoveTo(Engine::Vector3 position) {
    Engine::Rigidbody2D* body = _rigidbody.Get();
    if (!body) {
        Engine::Log::Error("PilotPlayerMovement on '" + gameObject()->name() + "': no rigid body to move");
        return;
    }
    // Ends the move in progress first; otherwise two tweens would pull the same body towards
    // different lines.
    move_.Kill();
    move_ = Engine::MoveBody(*body, {position.x, position.y}, moveTime)
                .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

void PilotPlayerMovement::MoveTo(Engine::Transform* to) {
    if (to) MoveTo(to->position());
}

void PilotPlayer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("initiallLine", initiallLine);
    v.Field("movement", movement);
}

// Sets the line only; the plane itself is not moved here.
void PilotPlayer::Awake() {
    line_ = initiallLine;
}

void PilotPlayer::Move(Pilot::Line* line) {
    if (!line) return;
    // Set before the tween starts, so GetLine gives the target line while the plane is still on
    // its way.
    line_ = Engine::Handle<Pilot::Line>(line);
    if (movement) movement->MoveTo(line->Center());
}

Engine::Vector2 PilotPlayer::Position() const {
    const Engine::Vector3 p = transform()->position();
    return {p.x, p.y};
}

void PilotPlayerControlls::VisitFields(Engine::FieldVisitor& v) {
    v.Field("playerMoveTime", playerMoveTime);
    v.Field("player", player);
    v.Field("b_top", b_top);
    v.Field("b_bottom", b_bottom);
    v.Field("l_top", l_top);
    v.Field("l_middle", l_middle);
    v.Field("l_bottom", l_bottom);
}

void PilotPlayerControlls::Awake() {
    if (b_top) b_top->onClick.AddListener({this, &PilotPlayerControlls::TopPressed});
    if (b_bottom) b_bottom->onClick.AddListener({this, &PilotPlayerControlls::BottomPressed});
}

void PilotPlayerControlls::OnDestroy() {
    if (b_top) b_top->onClick.RemoveListener({this, &PilotPlayerControlls::TopPressed});
    if (b_bottom) b_bottom->onClick.RemoveListener({this, &PilotPlayerControlls::BottomPressed});
}

void PilotPlayerControlls::SetInteractable(const Engine::Handle<Engine::Button>& button, bool on) {
    if (button) button->SetInteractable(on);
}

// The delayed call holds a handle, so it does nothing if the component is gone when it fires. With
// the default times the plane arrives after 0.3 s and the buttons return after 0.5 s, so a new
// press finds it at rest.
void PilotPlayerControlls::BlockBoth() {
    BlockTop();
    BlockBottom();
    Engine::Handle<PilotPlayerControlls> self(this);
    Engine::Tween::DelayedCall(
        playerMoveTime,
        [self] {
            if (self) self->CheckButtons();
        },
        true, gameObject());
}

void PilotPlayerControlls::TopPressed() {
    // The listeners stay attached while the component is disabled, so the check has to be made
    // here.
    if (!isActiveAndEnabled()) return;
    BlockBoth();
    if (!player) return;
    Line* at = player->GetLine();
    // One line per press: bottom to middle, middle to top. On the top line nothing moves, and the
    // wait just ends in CheckButtons.
    if (at == l_middle.Get())
        Move(l_top.Get());
    else if (at == l_bottom.Get())
        Move(l_middle.Get());
}

void PilotPlayerControlls::BottomPressed() {
    if (!isActiveAndEnabled()) return;
    BlockBoth();
    if (!player) return;
    Line* at = player->GetLine();
    if (at == l_middle.Get())
        Move(l_bottom.Get());
    else if (at == l_top.Get())
        Move(l_middle.Get());
}

void PilotPlayerControlls::Move(Line* target) {
    if (player && target) player->Move(target);
}

void PilotPlayerControlls::CheckButtons() {
    Line* at = player ? player->GetLine() : nullptr;
    if (at == l_top.Get()) {
        UnblockBottom();
    } else if (at == l_bottom.Get()) {
        UnblockTop();
    } else if (at == l_middle.Get()) {
        UnblockTop();
        UnblockBottom();
    }
}

Engine::RectTransform* PilotPlayerControlls::Top() const {
    return b_top ? b_top->gameObject()->rectTransform() : nullptr;
}

Engine::RectTransform* PilotPlayerControlls::Bottom() const {
    return b_bottom ? b_bottom->gameObject()->rectTransform() : nullptr;
}

Engine::Routine IdleWithActions(Engine::Handle<Engine::SkeletonAnimation> skeleton, std::string idle,
                                std::string action, RandomizedFloat* intervals) {
    // The idle clip is set only after an action, so the skeleton must already be showing it during
    // the first wait. The handle is looked up again after each wait because the skeleton may have
    // been destroyed meanwhile.
    for (;;) {
        co_yield Engine::WaitForSeconds(intervals ? intervals->Next() : 0);
        Engine::SkeletonAnimation* s = skeleton.Get();
        if (!s) co_return;
        s->SetAnimation(0, action, false);
        co_yield Engine::WaitForSeconds(s->AnimationDuration(action));
        if (Engine::SkeletonAnimation* again = skeleton.Get()) again->SetAnimation(0, idle, true);
        co_yield nullptr;
    }
}

void PilotAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idleAnimation", idleAnimation);
    v.Field("actionAnimation", actionAnimation);
    RecordField(v, "actionIntervals", actionIntervals);
}

void PilotAnimations::Start() {
    state = Engine::Handle<Engine::SkeletonAnimation>(GetComponent<Engine::SkeletonAnimation>());
    if (!state) {
        Engine::Log::Error("PilotAnimations on '" + gameObject()->name() + "': no skeleton on the object");
        return;
    }
    // The routine keeps a pointer to actionIntervals but its own copies of the two names, so
    // changing the names later does not reach it.
    StartCoroutine(IdleWithActions(state, idleAnimation, actionAnimation, &actionIntervals));
}

// Uses the same track as the running routine, whose next action or return to idle replaces this
// clip.
std::shared_ptr<Engine::TrackEntry> PilotAnimations::PlayAnimation(const std::string& name, bool loop) {
    if (!state) return nullptr;
    return state->SetAnimation(0, name, loop);
}

}  // namespace Game::Pilot
