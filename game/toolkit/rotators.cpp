// The rotators: a turn in place and a turn around a centre.
#include "game/toolkit/rotators.h"

namespace Game {

namespace {

// A turn first kills the tweens left from the previous one with the complete flag set, so the new
// end angle and position are worked out from a finished pose and not from one caught halfway. The
// end values go to local-space tweens that take ease and delay from settings and are linked to the
// component's own object, not to the target. Skip does the same kill and starts nothing.
Engine::TweenHandle WithSettings(Engine::TweenHandle t, const TweenSettings& s, Engine::Component& owner) {
    return t.SetEase(s.Ease).SetDelay(s.Delay).SetLink(Engine::Handle<Engine::Object>(owner.gameObject()));
}

}  // namespace

void SimpleRotator::VisitFields(Engine::FieldVisitor& v) {
    RecordField(v, "settings", settings);
    v.Field("target", target);
}

void SimpleRotator::Rotate(float angle) {
    TweenUtils::KillAndClear(tween, true);
    if (!target) return;
    Engine::Vector3 end = target->localEulerAngles();
    // With z at 30, a turn by 90 ends at 120.
    end.z += angle;
    tween = WithSettings(Engine::Tween::LocalRotate(target.Get(), end, settings.Time), settings, *this);
}

void SimpleRotator::Skip() {
    TweenUtils::KillAndClear(tween, true);
}

void RotateAround::VisitFields(Engine::FieldVisitor& v) {
    RecordField(v, "settings", settings);
    v.Field("target", target);
    v.Field("point", point);
}

void RotateAround::Rotate(float angle) {
    TweenUtils::KillAndClear(rotateTween, true);
    TweenUtils::KillAndClear(moveTween, true);
    if (!target || !point) return;
    const Engine::Vector3 centre = point->localPosition();
    const Engine::Vector3 offset = target->localPosition() - centre;
    // With the centre at (1, 0), a target at (3, 0) and an angle of 90, the offset (2, 0) becomes
    // (0, 2) and the end is (1, 2).
    const Engine::Vector3 position = centre + Engine::Quaternion::Euler(0, 0, angle) * offset;
    Engine::Vector3 end = target->localEulerAngles();
    end.z += angle;
    rotateTween = WithSettings(Engine::Tween::LocalRotate(target.Get(), end, settings.Time), settings, *this);
    moveTween =
        WithSettings(Engine::Tween::LocalMove(target.Get(), position, settings.Time), settings, *this);
}

void RotateAround::Skip() {
    TweenUtils::KillAndClear(rotateTween, true);
    TweenUtils::KillAndClear(moveTween, true);
}

}  // namespace Game
