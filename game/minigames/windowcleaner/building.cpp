// The windows, the crane, the camera and the small helpers behind building.h.
#include "game/minigames/windowcleaner/building.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "framework/utility/utils.h"
#include "game/minigames/pilot/flight.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Cleaner {

namespace {

// Gives tweens the game object to link to, so their lifetime follows the object that carries the
// component.
Engine::Handle<Engine::Object> Owner(const Engine::Component& c) {
    return Engine::Handle<Engine::Object>(c.gameObject());
}

}  // namespace

// Window

void Window::VisitFields(Engine::FieldVisitor& v) {
    v.Field("clickable", clickable);
    v.Field("blink", blink);
}

// Window's three calls each skip a handle that is unset, so a window may lack a clickable or a
// blink animation.
void Window::Activate() {
    if (clickable) clickable->Enable();
}

void Window::Deactivate() {
    if (clickable) clickable->Disable();
}

void Window::Blink() {
    if (blink) blink->Play();
}

// CraneController

void CraneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("moveTime", moveTime);
    v.Field("_mainPlatform", _mainPlatform);
    v.Field("_playerPlatform", _playerPlatform);
    v.Field("moveEase", moveEase, EaseValues());
    v.Field("yPositionOffset", yPositionOffset);
    v.Field("onStartMove", onStartMove);
    v.Field("onEndMove", onEndMove);
}

// Splits the move between two platforms: the main one takes only x, the player one only y plus
// yPositionOffset, and z is ignored. With position (3, 5) and an offset of -1, the main platform
// goes to x 3 and the player platform to y 4. Both tweens last moveTime.
void CraneController::MoveTo(Engine::Vector3 position) {
    _moveTween.Kill();
    // Start listeners run before the new sequence is built, and they run even when neither
    // platform is set.
    StartMove();
    _moveTween = Engine::Tween::Sequence();
    if (_mainPlatform)
        _moveTween.Join(Engine::Tween::MoveX(_mainPlatform.Get(), position.x, moveTime).SetEase(moveEase));
    if (_playerPlatform)
        _moveTween.Join(Engine::Tween::MoveY(_playerPlatform.Get(), position.y + yPositionOffset, moveTime)
                            .SetEase(moveEase));
    // The completion callback holds a handle rather than a raw this, so EndMove is skipped if the
    // component is gone by then.
    Engine::Handle<CraneController> self(this);
    _moveTween.SetLink(Owner(*this));
    _moveTween.OnComplete([self] {
        if (self) self->EndMove();
    });
}

// Listeners of the visited onStartMove field run before those of OnStartMove, which VisitFields
// does not list; EndMove keeps the same order.
void CraneController::StartMove() {
    onStartMove.Invoke();
    OnStartMove.Invoke();
}

void CraneController::EndMove() {
    onEndMove.Invoke();
    OnEndMove.Invoke();
}

// CameraController

void CameraController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("defaultPoint", defaultPoint);
    v.Field("focusZ", focusZ);
    v.Field("focusTime", focusTime);
    v.Field("moveTime", moveTime);
    v.Field("focusEase", focusEase, EaseValues());
    v.Field("moveEase", moveEase, EaseValues());
    v.Field("minOrthoSize", minOrthoSize);
    v.Field("maxOrthoSize", maxOrthoSize);
}

// Size and position use separate tweens, so a Zoom never cancels a MoveTo and the two can overlap.
void CameraController::Zoom(float size) {
    focusTween.Kill();
    if (!target) return;
    focusTween =
        Engine::Tween::OrthoSize(target.Get(), size, focusTime).SetEase(focusEase).SetLink(Owner(*this));
}

// A null point still zooms in but leaves the camera's position alone.
void CameraController::Focus(Engine::Transform* point) {
    Zoom(minOrthoSize);
    if (!point) return;
    const Engine::Vector3 at = point->position();
    // The point supplies only x and y; depth comes from focusZ, whereas ResetFocus takes all three
    // coordinates from defaultPoint.
    MoveTo({at.x, at.y, focusZ});
}

void CameraController::ResetFocus() {
    Zoom(maxOrthoSize);
    if (defaultPoint) MoveTo(defaultPoint->position());
}

void CameraController::MoveTo(Engine::Vector3 position) {
    moveTween.Kill();
    if (!target) return;
    moveTween =
        Engine::Tween::Move(target->transform(), position, moveTime).SetEase(moveEase).SetLink(Owner(*this));
}

// Showable

void Showable::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("showAnimation", showAnimation);
    v.Field("hideAnimation", hideAnimation);
}

void Showable::Show() {
    // Outdates the callback of a hide still in progress, so it can't switch the target off after
    // this call.
    ++serial_;
    if (target) target->SetActive(true);
    if (showAnimation) showAnimation->Play();
}

void Showable::Hide() {
    // Each Show or Hide takes a new number, and a hide deactivates the target only if its number
    // is still the latest. If Hide takes 1 and Show then takes 2, the late callback compares 2
    // with 1 and does nothing.
    const int serial = ++serial_;
    Engine::Handle<Showable> self(this);
    const auto done = [self, serial] {
        if (self && self->serial_ == serial && self->target) self->target->SetActive(false);
    };
    if (hideAnimation)
        hideAnimation->Play(done);
    else
        done();
}

// SpriteRandomizer

void SpriteRandomizer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("targets", targets);
    v.Field("sprites", sprites);
}

void SpriteRandomizer::Awake() {
    // Leaves before any draw from an empty list; the error is logged only when there are targets
    // that would miss a sprite.
    if (sprites.empty()) {
        if (!targets.empty())
            Engine::Log::Error("SpriteRandomizer on '" + gameObject()->name() +
                               "': no sprites to draw from; the targets keep theirs");
        return;
    }
    // Each target gets its own draw, so several may share a sprite.
    for (const auto& t : targets)
        if (t) t->SetSprite(Kormo::Utils::GetRandomElement(sprites));
}

// CleanerAnimationController

void CleanerAnimationController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idleAnimation", idleAnimation);
    v.Field("actionAnimation", actionAnimation);
    RecordField(v, "actionIntervals", actionIntervals);
}

void CleanerAnimationController::Start() {
    state = Engine::Handle<Engine::SkeletonAnimation>(GetComponent<Engine::SkeletonAnimation>());
    if (!state) {
        Engine::Log::Error("CleanerAnimationController on '" + gameObject()->name() +
                           "': no skeleton on the object");
        return;
    }
    // The coroutine receives the address of actionIntervals, not a copy, so the field must outlive
    // it.
    StartCoroutine(Pilot::IdleWithActions(state, idleAnimation, actionAnimation, &actionIntervals));
}

std::shared_ptr<Engine::TrackEntry> CleanerAnimationController::PlayAnimation(const std::string& name,
                                                                              bool loop) {
    // Returns null until Start has found a skeleton, so callers must check the entry before using
    // it.
    if (!state) return nullptr;
    return state->SetAnimation(0, name, loop);
}

}  // namespace Game::Cleaner
