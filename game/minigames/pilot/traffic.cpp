// The traffic planes, their states and the idle tip of the flight, behind traffic.h.
#include "game/minigames/pilot/traffic.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/body_tween.h"
#include "framework/utility/utils.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Pilot {

// The zone.

PilotPlayer* PlayerTrigger::PlayerOf(Engine::Collider2D& other) {
    // The player component is looked up on the rigidbody, not on the collider that touched, so a
    // collider on a child object still resolves to its plane. A collider without a body, or a body
    // without PilotPlayer, gives null and both handlers ignore it.
    Engine::Rigidbody2D* body = other.attachedRigidbody();
    return body ? body->GetComponent<PilotPlayer>() : nullptr;
}

void PlayerTrigger::OnTriggerEnter2D(Engine::Collider2D& other) {
    if (PilotPlayer* player = PlayerOf(other)) OnPlayerEnter.Invoke(player);
}

void PlayerTrigger::OnTriggerExit2D(Engine::Collider2D& other) {
    if (PilotPlayer* player = PlayerOf(other)) OnPlayerExit.Invoke(player);
}

// Steady flight.

void PlaneMovement::VisitFields(Engine::FieldVisitor& v) {
    v.Field("speed", speed);
    v.Field("_rigidbody2D", _rigidbody2D);
}

// The z of the direction is dropped. With speed 2 and a physics step of 0.02 s, the body moves
// 0.04 units per call, so this must be called once per physics step.
void PlaneMovement::Move(Engine::Vector3 direction) {
    Engine::Rigidbody2D* body = _rigidbody2D.Get();
    if (!body) return;
    const float step = speed * Engine::Time::fixedDeltaTime();
    body->MovePosition(body->position() + Engine::Vector2{direction.x, direction.y} * step);
}

// The free state.

void PlaneFreeState::VisitFields(Engine::FieldVisitor& v) {
    v.Field("playerTrigger", playerTrigger);
    v.Field("planeCloseToPlayerState", planeCloseToPlayerState);
}

// Remove gets a delegate built from the same object and method as Add, which is how the two calls
// match.
void PlaneFreeState::Listen(bool on) {
    if (!playerTrigger) return;
    const Engine::Delegate<void(PilotPlayer*)> listener{this, &PlaneFreeState::PlayerEntered};
    if (on)
        playerTrigger->OnPlayerEnter.Add(listener);
    else
        playerTrigger->OnPlayerEnter.Remove(listener);
}

void PlaneFreeState::Enter(Plane* plane) {
    target = Engine::Handle<Plane>(plane);
    SetEnabled(true);
    Listen(true);
}

void PlaneFreeState::FixedUpdate() {
    if (target) target->Move();
}

void PlaneFreeState::PlayerEntered(PilotPlayer* player) {
    // A passing plane stays in free flight and keeps its listener, so the player's plane cannot
    // stop it.
    if (target && target->passing()) return;
    // This state is left completely before the next one is entered, so two states never fly the
    // same plane in one step.
    Listen(false);
    SetEnabled(false);
    if (planeCloseToPlayerState) planeCloseToPlayerState->Enter(target.Get(), player);
}

// Close to the player.

void PlaneCloseToPlayerState::VisitFields(Engine::FieldVisitor& v) {
    v.Field("minDistance", minDistance);
    v.Field("playerTrigger", playerTrigger);
    v.Field("freeState", freeState);
    v.Field("bussyState", bussyState);
}

void PlaneCloseToPlayerState::Listen(bool on) {
    if (!playerTrigger) return;
    const Engine::Delegate<void(PilotPlayer*)> listener{this, &PlaneCloseToPlayerState::PlayerLeft};
    if (on)
        playerTrigger->OnPlayerExit.Add(listener);
    else
        playerTrigger->OnPlayerExit.Remove(listener);
}

void PlaneCloseToPlayerState::Enter(Plane* plane, PilotPlayer* who) {
    target = Engine::Handle<Plane>(plane);
    player = Engine::Handle<PilotPlayer>(who);
    SetEnabled(true);
    Listen(true);
}

void PlaneCloseToPlayerState::Exit() {
    Listen(false);
    SetEnabled(false);
}

// Leaving the zone matters only while this state is enabled. Exit removes the listener before the
// waiting state takes over, so a wait does not end through the zone.
void PlaneCloseToPlayerState::PlayerLeft(PilotPlayer*) {
    Exit();
    if (freeState) freeState->Enter(target.Get());
}

void PlaneCloseToPlayerState::FixedUpdate() {
    Plane* plane = target.Get();
    if (!plane) return;
    plane->Move();
    PilotPlayer* who = player.Get();
    // A plane on another line, or one that is passing, just flies on here until the player leaves
    // its zone.
    if (!who || plane->passing() || who->GetLine() != plane->GetLine()) return;
    // The gap is positive while the plane has yet to reach the player, whichever way it flies. An
    // oncoming plane at x 5 and a player at x 3 give 2; so do a plane at x 1 coming from behind
    // and a player at x 3.
    const float gap = plane->IsOncoming() ? plane->Position().x - who->Position().x
                                          : who->Position().x - plane->Position().x;
    // A gap of zero or less means the plane is level with the player or already past, as when the
    // player moves onto its line too late, and then it is not stopped. With minDistance 2.5 and a
    // gap of 2, the overlap handed on is 0.5.
    if (gap > 0 && gap < minDistance) {
        Exit();
        if (bussyState) bussyState->Enter(plane, who, minDistance - gap);
    }
}

// Waiting in front of (or behind) the player.

void PlaneBussyState::VisitFields(Engine::FieldVisitor& v) {
    v.Field("pushTime", pushTime);
    v.Field("pushEase", pushEase, EaseValues());
    v.Field("freeState", freeState);
    v.Field("idleTimer", idleTimer);
    v.Field("tip", tip);
}

void PlaneBussyState::Enter(Plane* plane, PilotPlayer* who, float overlap) {
    target = Engine::Handle<Plane>(plane);
    player = Engine::Handle<PilotPlayer>(who);
    planeRigidbody = plane ? plane->_rigidbody : Engine::Handle<Engine::Rigidbody2D>();
    // Push reads the target and the body, so both are set before it. Without a body there is no
    // push, but the wait still starts.
    Push(overlap);
    SetEnabled(true);
    if (idleTimer && tip) idleTimer->Run({tip.Get(), &PilotActionStageTip::Run}, gameObject());
}

void PlaneBussyState::Push(float overlap) {
    Engine::Rigidbody2D* body = planeRigidbody.Get();
    Plane* plane = target.Get();
    if (!body || !plane) return;
    const Engine::Vector2 at = body->position();
    // Back means against the flight: an oncoming plane at x 5 with overlap 0.5 goes to 5.5, one
    // from behind at x 1 goes to 0.5.
    const float x = plane->IsOncoming() ? at.x + overlap : at.x - overlap;
    // The earlier push goes first, or two tweens would drive the same body.
    push_.Kill();
    push_ = Engine::MoveBody(*body, {x, at.y}, pushTime)
                .SetEase(pushEase)
                .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

// Move is not called here, so apart from the push the plane stands still. The free state reacts to
// the player entering the zone, so a plane released here stops again only after a new entry.
void PlaneBussyState::FixedUpdate() {
    Plane* plane = target.Get();
    PilotPlayer* who = player.Get();
    if (!plane || !who || who->GetLine() != plane->GetLine()) {
        Exit();
        if (freeState && plane) freeState->Enter(plane);
    }
}

void PlaneBussyState::Exit() {
    SetEnabled(false);
    // A push still running would pull against the free flight.
    push_.Kill();
    // The tip may still be waiting in the timer or already be running, so both are stopped.
    if (idleTimer) idleTimer->Stop();
    if (tip) tip->Stop();
}

// The plane.

void Plane::VisitFields(Engine::FieldVisitor& v) {
    v.Field("isOncoming", isOncoming);
    v.Field("_rigidbody", _rigidbody);
    v.Field("movement", movement);
    v.Field("freeState", freeState);
}

void Plane::Awake() {
    Direction = isOncoming ? Engine::Vector3{-1, 0, 0} : Engine::Vector3{1, 0, 0};
}

Engine::Vector2 Plane::Position() const {
    // The body is preferred because flight and pushes move it. The transform serves a plane
    // without one.
    if (_rigidbody) return _rigidbody->position();
    const Engine::Vector3 p = transform()->position();
    return {p.x, p.y};
}

void Plane::Show(Pilot::Line* line) {
    if (!line) return;
    line_ = Engine::Handle<Pilot::Line>(line);
    line->Take();
    // Planes are reused from the pool, so the flag from an earlier flight has to be cleared.
    passing_ = false;
    // Placed while still inactive, so the body appears there instead of sweeping across.
    transform()->SetPosition(isOncoming ? line->In() : line->Out());
    gameObject()->SetActive(true);
    // The states switch themselves off in Awake, so entering comes after activation: an Awake that
    // ran later would undo it.
    if (freeState) freeState->Enter(this);
}

void Plane::Hide() {
    if (Pilot::Line* line = line_.Get()) line->Free();
    line_.Reset();
    gameObject()->SetActive(false);
}

void Plane::Move() {
    if (movement) movement->Move(Direction);
}

// A plane in free flight needs nothing beyond the flag. One that is close or waiting is taken out
// of that state through its own Exit, which also ends the push, timer and tip, and is then sent
// back to free flight. An inactive plane is just flagged, and Show clears that.
void Plane::LetPass() {
    passing_ = true;
    if (!IsActive() || !freeState) return;
    PlaneCloseToPlayerState* close = freeState->planeCloseToPlayerState.Get();
    PlaneBussyState* busy = close ? close->bussyState.Get() : nullptr;
    if (busy && busy->enabled()) {
        busy->Exit();
        freeState->Enter(this);
    } else if (close && close->enabled()) {
        close->Exit();
        freeState->Enter(this);
    }
}

// The pool.

void PlanesPool::VisitFields(Engine::FieldVisitor& v) {
    v.Field("avaiablePlanes", avaiablePlanes);
}

Plane* PlanesPool::Get() {
    // The pick returns a reference to an element, so an empty list must be ruled out first.
    if (avaiablePlanes.empty()) return nullptr;
    const auto idle = [](const Engine::Handle<Plane>& p) { return p && !p->IsActive(); };
    const Engine::Handle<Plane>& picked = Kormo::Utils::GetRandomElement(avaiablePlanes, idle);
    // The filtered pick falls back to a flying plane when none is idle: that one must not be
    // taken off its line.
    return idle(picked) ? picked.Get() : nullptr;
}

// The traffic.

void Traffic::VisitFields(Engine::FieldVisitor& v) {
    v.Field("planesSpawnTimer", planesSpawnTimer);
    v.Field("leftBound", leftBound);
    v.Field("rightBound", rightBound);
    v.Field("pool", pool);
    v.Field("lines", lines);
}

void Traffic::Awake() {
    planesOnField.clear();
    const std::size_t planes = pool ? pool->avaiablePlanes.size() : 0;
    // This is just a warning, and launching still works. With 2 planes for 3 lines, the third line
    // stays empty while both planes fly.
    if (planes < lines.size())
        Engine::Log::Error("Traffic on '" + gameObject()->name() + "': " + std::to_string(planes) +
                           " planes for " + std::to_string(lines.size()) +
                           " lines; a launch finds no idle plane while every plane flies");
}

void Traffic::OnEnable() {
    if (planesSpawnTimer) planesSpawnTimer->Run({this, &Traffic::LaunchRandomPlane}, gameObject());
}

void Traffic::OnDisable() {
    if (planesSpawnTimer) planesSpawnTimer->Stop();
    // The flight is over: planes waiting at the player's plane fly on, and none stops again.
    for (const auto& plane : planesOnField)
        if (plane) plane->LetPass();
}

// A try that finds no free line or no idle plane launches nothing and changes nothing.
void Traffic::LaunchRandomPlane() {
    Line* line = GetFreeLine();
    if (!line) return;
    Plane* plane = pool ? pool->Get() : nullptr;
    if (!plane) return;
    plane->Show(line);
    planesOnField.push_back(Engine::Handle<Plane>(plane));
}

Line* Traffic::GetFreeLine() {
    if (lines.empty()) return nullptr;
    const Engine::Handle<Line>& line =
        Kormo::Utils::GetRandomElement(lines, [](const Engine::Handle<Line>& l) { return l && l->IsFree(); });
    // The pick can hand back a taken line when none is free, so the line is tested again.
    return line && line->IsFree() ? line.Get() : nullptr;
}

void Traffic::CheckPlanes() {
    // A missing bound becomes a value so far out that planes on that side are in effect never
    // hidden.
    const float left = leftBound ? leftBound->position().x : -1e9f;
    const float right = rightBound ? rightBound->position().x : 1e9f;
    for (std::size_t i = 0; i < planesOnField.size();) {
        Plane* plane = planesOnField[i].Get();
        // Each plane is tested only against the bound it flies towards, so one that starts beyond
        // the opposite bound is not hidden at once. A destroyed plane counts as gone and is just
        // dropped from the list.
        const bool gone =
            !plane || (plane->IsOncoming() ? plane->Position().x < left : plane->Position().x > right);
        if (!gone) {
            ++i;
            continue;
        }
        if (plane) plane->Hide();
        // The index stays put after an erase, because the next plane has moved into this slot.
        planesOnField.erase(planesOnField.begin() + static_cast<long>(i));
    }
}

// The idle tip.

void PilotActionStageTip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("player", player);
    v.Field("top", top);
    v.Field("middle", middle);
    v.Field("bottom", bottom);
    v.Field("buttonUp", buttonUp);
    v.Field("buttonDown", buttonDown);
    BlinkingTapTip::VisitFields(v);
}

void PilotActionStageTip::Run() {
    Stop();
    Line* at = player ? player->GetLine() : nullptr;
    Engine::RectTransform* button = nullptr;
    if (at && at == middle.Get())
        button = Engine::Random::Range(0, 2) == 0 ? buttonDown.Get() : buttonUp.Get();
    else if (at && at == bottom.Get())
        button = buttonUp.Get();
    else if (at && at == top.Get())
        button = buttonDown.Get();
    // No finger appears when there is no player, when the player's line is none of the three, or
    // when the chosen button is not set.
    if (!button) return;
    CreateTutorial(button);
    PlayFinger();
}

void PilotActionStageTip::CreateTutorial(Engine::RectTransform* target) {
    pointed_ = Engine::Handle<Engine::RectTransform>(target);
    MakeFinger(target ? target->position() : Engine::Vector3{});
}

void PilotActionStageTip::Stop() {
    BlinkingTapTip::Stop();
    pointed_.Reset();
}

}  // namespace Game::Pilot
