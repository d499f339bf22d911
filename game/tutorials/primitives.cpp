// The gestures behind primitives.h.
#include "game/tutorials/primitives.h"

#include <cmath>
#include <string>

using Kormo_Tutorials::DirectionName;
using Kormo_Tutorials::Directions;
using Kormo_Tutorials::FingerUtils;

namespace {

// Builds the tweens behind each tutorial gesture and picks the finger clip that goes with them.
// Setters and constructors only store settings; DefineAnimation then chooses the clip and
// CreateTweens drops the previous tween, puts the finger at its starting point and builds a new
// one. Timed gestures share one template whose PassLength and AfterTween hooks supply what
// differs, while swipe, drag and drag-and-drop build their own motion. Callback lists held in the
// base connect the tweens to the caller, and the clip lengths come from FingerUtils, which holds 0
// until the pool is first used.
Engine::Vector3 PositionOf(Engine::GameObject* object) {
    return object ? object->transform()->position() : Engine::Vector3{};
}

// Keeps one entry per object, in order, so a null object still takes a place in the path as a
// default vector.
std::vector<Engine::Vector3> PositionsOf(const std::vector<Engine::GameObject*>& objects) {
    std::vector<Engine::Vector3> out;
    out.reserve(objects.size());
    for (Engine::GameObject* o : objects) out.push_back(PositionOf(o));
    return out;
}

// A tween that only measures time; its callbacks carry the gesture.
Engine::TweenHandle TimerTween(float seconds) {
    return Engine::Tween::Float(0, 1, seconds, [](float) {});
}

void PlaceFinger(Kormo_Tutorials::Finger* finger, Engine::Vector3 at) {
    if (finger) finger->transform()->SetPosition(at);
}

Engine::Handle<Engine::Object> LinkOf(Kormo_Tutorials::Finger* finger) {
    return Engine::Handle<Engine::Object>(finger ? static_cast<Engine::Object*>(finger->gameObject())
                                                 : nullptr);
}

}  // namespace

// Kill is virtual, so for a Tap this also cancels the pending touch call. It runs first because a
// second CreateTweens would otherwise overwrite the handle and leave the old timer running.
// AfterTween comes last, when the tween already exists and has the shared settings.
template <class D>
void TimedGesture<D>::CreateTweens() {
    Kill();
    PlaceFinger(this->finger.Get(), position);
    if (hierarchyParent_ && parent_ && this->finger)
        this->finger->transform()->SetParent(parent_.Get(), true);
    tween = TimerTween(PassLength()).SetLink(LinkOf(this->finger.Get()));
    this->tParams(tween);
    AfterTween();
}

// Stores the parent for the next CreateTweens, which does the hierarchy attachment, and adds the
// position-following callback at once. Following therefore needs the finger to be set before this
// call, while the hierarchy part does not.
template <class D>
D& TimedGesture<D>::SetParent(Engine::Transform* parent) {
    parent_ = Engine::Handle<Engine::Transform>(parent);
    if (this->finger && followParent_) {
        Engine::Handle<Engine::Transform> followed(parent);
        Engine::Handle<Kormo_Tutorials::Finger> finger = this->finger;
        // The lambda captures handles and tests both on every update, so a parent or finger
        // destroyed in the middle of a gesture just stops the following. Each call adds another
        // callback; earlier ones stay in the list.
        this->OnUpdate([followed, finger] {
            if (followed && finger) finger->transform()->SetPosition(followed->position());
        });
    }
    return static_cast<D&>(*this);
}

// Tap

Tap::Tap(Engine::Vector3 point, bool scale) : TimedGesture(point), scaleWhileTap(scale) {}
// The object's position is read once, here. The gesture stays at that point if the object moves
// later, unless SetParent is used.
Tap::Tap(Engine::GameObject* object, bool scale) : Tap(PositionOf(object), scale) {}

Tap& Tap::OnTap(Callback callback) {
    tapCallback = std::move(callback);
    return *this;
}

// Two tweens belong to a tap: the pass timer and the delayed touch. Stopping only the timer would
// let tapCallback fire after the gesture had ended.
void Tap::Kill() {
    FingerUtils::KillAndClear(tapTween);
    TimedGesture::Kill();
}

void Tap::DefineAnimation() {
    if (finger) finger->SetAnimation(scaleWhileTap ? "Tap_Scaling" : "Tap", "", true);
}

float Tap::PassLength() const {
    return FingerUtils::TAP_ANIM_LENGTH;
}

void Tap::AfterTween() {
    // The finger touches the screen half a clip into each pass.
    tween.OnStart([this] { TapEvent(); }).OnStepComplete([this] { TapEvent(); });
}

void Tap::TapEvent() {
    tapTween = Engine::Tween::DelayedCall(
        FingerUtils::TAP_ANIM_LENGTH * 0.5f,
        [this] {
            // Read when the touch happens, so OnTap may set or replace the callback after the
            // tween is built.
            if (tapCallback) tapCallback();
        },
        true, finger ? finger->gameObject() : nullptr);
}

// DoubleTap

DoubleTap::DoubleTap(Engine::Vector3 point, bool) : TimedGesture(point) {}
DoubleTap::DoubleTap(Engine::GameObject* object, bool) : TimedGesture(PositionOf(object)) {}
void DoubleTap::DefineAnimation() {
    if (finger) finger->SetAnimation("Double_Tap", "", true);
}
float DoubleTap::PassLength() const {
    return FingerUtils::DOUBLE_TAP_ANIM_LENGTH;
}

// TapNHold

TapNHold::TapNHold(Engine::Vector3 point, float seconds) : TimedGesture(point) {
    duration = seconds;
    hierarchyParent_ = true;
    // Restarts the press clip after each pass, so repeated holds show a new press. It captures
    // `this`, so a copied gesture would carry a callback that still drives the original; hold
    // gestures by pointer.
    onStepCompleteCallbacks.push_back([this] { DefineAnimation(); });
}
TapNHold::TapNHold(Engine::GameObject* object, float seconds) : TapNHold(PositionOf(object), seconds) {}
void TapNHold::DefineAnimation() {
    if (finger) finger->SetAnimation("Tap_Down", "Tap_Down_Idle", true);
}
float TapNHold::PassLength() const {
    // A duration of 2 gives a 2 s pass, and -1 gives 1000 s, which is long but finite. Zero is
    // taken literally as an empty pass.
    return duration < 0 ? FingerUtils::INFINITY_ : duration;
}
void TapNHold::AfterTween() {}

// Point, Zoom, Twist, Shake, Wipe

Point::Point(Engine::Vector3 point, Directions d) : TimedGesture(point), direction(d) {}
Point::Point(Engine::GameObject* object, Directions d) : Point(PositionOf(object), d) {}
void Point::DefineAnimation() {
    // The clip name is joined from a prefix and the direction, so Right plays "Point_Right". The
    // std::string conversion is needed because a literal cannot be added to a string_view.
    if (finger) finger->SetAnimation("Point_" + std::string(DirectionName(direction)), "", true);
}
float Point::PassLength() const {
    return FingerUtils::POINT_ANIM_LENGTH;
}

Zoom::Zoom(Engine::Vector3 point, ZoomType t) : TimedGesture(point), type(t) {
    // Makes the parent act through the hierarchy alone: no update callback is added, and the
    // attachment happens in CreateTweens.
    followParent_ = false;
    hierarchyParent_ = true;
}
Zoom::Zoom(Engine::GameObject* object, ZoomType t) : Zoom(PositionOf(object), t) {}
void Zoom::DefineAnimation() {
    if (finger) finger->SetAnimation(type == ZoomType::In ? "Zoom_In" : "Zoom_Out", "", true);
}
float Zoom::PassLength() const {
    return FingerUtils::ZOOM_ANIM_LENGTH;
}

Twist::Twist(Engine::Vector3 point, RotationType t) : TimedGesture(point), type(t) {
    hierarchyParent_ = true;
}
Twist::Twist(Engine::GameObject* object, RotationType t) : Twist(PositionOf(object), t) {}
void Twist::DefineAnimation() {
    if (finger)
        finger->SetAnimation(type == RotationType::ClockWise ? "Twist_ClockWise" : "Twist_AntiClockWise", "",
                             true);
}
float Twist::PassLength() const {
    return FingerUtils::TWIST_ANIM_LENGTH;
}

Shake::Shake(Engine::Vector3 point) : TimedGesture(point) {}
Shake::Shake(Engine::GameObject* object) : Shake(PositionOf(object)) {}
void Shake::DefineAnimation() {
    if (finger) finger->SetAnimation("Shake", "", true);
}
float Shake::PassLength() const {
    return FingerUtils::SHAKE_ANIM_LENGTH;
}

Wipe::Wipe(Engine::Vector3 point) : TimedGesture(point) {}
Wipe::Wipe(Engine::GameObject* object) : Wipe(PositionOf(object)) {}
void Wipe::DefineAnimation() {
    if (finger) finger->SetAnimation("Wipe", "", true);
}
float Wipe::PassLength() const {
    return FingerUtils::WIPE_ANIM_LENGTH;
}

// The template's CreateTweens and SetParent are defined in this source file, so other files can
// link to them only through these instantiations. A new timed gesture needs its own line here.
template class TimedGesture<Tap>;
template class TimedGesture<DoubleTap>;
template class TimedGesture<TapNHold>;
template class TimedGesture<Point>;
template class TimedGesture<Zoom>;
template class TimedGesture<Twist>;
template class TimedGesture<Shake>;
template class TimedGesture<Wipe>;

// Swipe

Swipe::Swipe(Engine::Vector3 point, Directions d)
    : swipeType(SwipeType::Position), start(point), end(point), direction(d) {}
Swipe::Swipe(Engine::GameObject* object, Directions d) : Swipe(PositionOf(object), d) {}
Swipe::Swipe(Engine::Vector3 from, Engine::Vector3 to)
    : swipeType(SwipeType::Interval), start(from), end(to) {}
Swipe::Swipe(Engine::GameObject* from, Engine::GameObject* to) : Swipe(PositionOf(from), PositionOf(to)) {}

// From (0,0) to (3,-1) the horizontal distance 3 beats 1, and 0 > 3 is false, so the result is the
// right clip. From (0,0) to (1,-3) the vertical one wins and the clip is down. Identical points
// fall through to right; z is ignored.
std::string_view Swipe::IntervalClip(Engine::Vector3 from, Engine::Vector3 to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    if (std::fabs(dy) > std::fabs(dx)) return from.y > to.y ? "Swipe_Down_Stationary" : "Swipe_Up_Stationary";
    return from.x > to.x ? "Swipe_Left_Stationary" : "Swipe_Right_Stationary";
}

// The tween and the skeleton run separately, so both must be paused; otherwise the hand would keep
// animating in place.
void Swipe::Pause() {
    tween.Pause();
    if (finger) finger->Pause();
}

// Killing this kind of tween does not complete it, so the completion callbacks are run by hand.
// They run after the kill, so a callback that replays the gesture does not have its new tween
// stopped.
void Swipe::Complete() {
    Kill();
    StartCallbacks(onCompleteCallbacks);
}

void Swipe::DefineAnimation() {
    if (!finger) return;
    if (swipeType == SwipeType::Interval)
        finger->SetAnimation(IntervalClip(start, end), "", true);
    else
        finger->SetAnimation("Swipe_" + std::string(DirectionName(direction)), "", true);
}

void Swipe::CreateTweens() {
    Kill();
    PlaceFinger(finger.Get(), start);
    // An interval swipe is carried by the tween from start to end. A position swipe leaves the
    // finger where it was placed and only measures time. Both last one swipe clip, whatever
    // `duration` says.
    if (swipeType == SwipeType::Interval && finger)
        tween = Engine::Tween::Move(finger->transform(), end, FingerUtils::SWIPE_ANIM_LEENGTH);
    else
        tween = TimerTween(FingerUtils::SWIPE_ANIM_LEENGTH);
    tween.SetLink(LinkOf(finger.Get()));
    tParams(tween);
}

// Drag

Drag::Drag(std::vector<Engine::Vector3> points, float seconds, Engine::PathType t)
    : wayPoints(std::move(points)), type(t) {
    duration = seconds;
}
Drag::Drag(Engine::Vector3 from, Engine::Vector3 to, float seconds, Engine::PathType t)
    : Drag(std::vector<Engine::Vector3>{from, to}, seconds, t) {}
Drag::Drag(const std::vector<Engine::GameObject*>& objects, float seconds, Engine::PathType t)
    : Drag(PositionsOf(objects), seconds, t) {}

void Drag::Pause() {
    tween.Pause();
    if (finger) finger->Pause();
}

void Drag::Complete() {
    Kill();
    StartCallbacks(onCompleteCallbacks);
}

void Drag::DefineAnimation() {
    if (finger) finger->SetAnimation("Tap_Down_Idle", "", true);
}

// The old tween is killed even when there is no finger or no point, in which case no new one is
// built. For points A, B, C the finger is placed at A and the path gets B and C.
void Drag::CreateTweens() {
    Kill();
    if (!finger || wayPoints.empty()) return;
    PlaceFinger(finger.Get(), wayPoints.front());
    std::vector<Engine::Vector3> rest(wayPoints.begin() + 1, wayPoints.end());
    // A single point becomes its own target, so the path is never empty and the hold still has a
    // tween to carry its callbacks.
    if (rest.empty()) rest.push_back(wayPoints.front());
    tween = Engine::Tween::Path(finger->transform(), std::move(rest), duration, type, 10)
                .SetLink(LinkOf(finger.Get()));
    tParams(tween);
}

// Takes effect only if the finger is already set; the parent is not remembered for later.
Drag& Drag::SetParent(Engine::Transform* parent) {
    if (finger && parent) finger->transform()->SetParent(parent, true);
    return *this;
}

// DragNDrop

DragNDrop::DragNDrop(Engine::Vector3 from, Engine::Vector3 to, float seconds)
    : DragNDrop(std::vector<Engine::Vector3>{from, to}, seconds, Engine::PathType::CatmullRom) {}
DragNDrop::DragNDrop(std::vector<Engine::Vector3> points, float seconds, Engine::PathType t)
    : wayPoints(std::move(points)), type(t) {
    duration = seconds;
    // Registered in the constructor, so it runs before any step callback the caller adds. It puts
    // the hand back from the release clip to the press clip for the next pass.
    onStepCompleteCallbacks.push_back([this] { PressAgain(); });
}
DragNDrop::DragNDrop(Engine::GameObject* from, Engine::GameObject* to, float seconds, Engine::PathType t)
    : DragNDrop(std::vector<Engine::Vector3>{PositionOf(from), PositionOf(to)}, seconds, t) {}
DragNDrop::DragNDrop(const std::vector<Engine::GameObject*>& objects, float seconds, Engine::PathType t)
    : DragNDrop(PositionsOf(objects), seconds, t) {}

void DragNDrop::PressAgain() {
    if (finger) finger->SetAnimation("Tap_Down", "Tap_Down_Idle", false);
}

DragNDrop& DragNDrop::OnPickUp(Callback cb) {
    pickupCallback = std::move(cb);
    return *this;
}
DragNDrop& DragNDrop::OnDrag(std::function<void(Engine::Vector3)> cb) {
    dragCallback = std::move(cb);
    return *this;
}
DragNDrop& DragNDrop::OnDrop(Callback cb) {
    dropCallback = std::move(cb);
    return *this;
}
DragNDrop& DragNDrop::SetPathType(Engine::PathType value) {
    type = value;
    return *this;
}

// Uses the sequence overload, which completes before stopping. Killing an active drag-and-drop
// therefore fires its completion callbacks, unlike the other gestures here.
void DragNDrop::Kill() {
    FingerUtils::KillAndClear(drag);
}

void DragNDrop::Pause() {
    drag.Pause();
    if (finger) finger->Pause();
}

void DragNDrop::Complete() {
    Kill();
    StartCallbacks(onCompleteCallbacks);
}

void DragNDrop::DefineAnimation() {
    PressAgain();
}

// One pass is press, move, release. With a press clip of 0.3 s and a duration of 1 s, pickup comes
// at 0.3 s, the drop at 1.3 s and the end at 1.6 s. Ease and speed basis apply to the move alone,
// so the press and release keep their clip length.
void DragNDrop::CreateTweens() {
    if (!finger || wayPoints.empty()) return;
    PlaceFinger(finger.Get(), wayPoints.front());
    Kill();
    Engine::Transform* t = finger->transform();
    std::vector<Engine::Vector3> rest(wayPoints.begin() + 1, wayPoints.end());
    if (rest.empty()) rest.push_back(wayPoints.front());

    Engine::TweenHandle press = TimerTween(FingerUtils::TAP_DOWN_ANIM_LENGTH)
                                    .OnStart([this] { StartCallbacks(onStartCallbacks); })
                                    .OnUpdate([this] { StartCallbacks(onUpdateCallbacks); })
                                    .OnComplete([this] {
                                        if (pickupCallback) pickupCallback();
                                    });
    Engine::TweenHandle move = Engine::Tween::Path(t, std::move(rest), duration, type, 10)
                                   .OnStart([this] { StartCallbacks(onStartCallbacks); })
                                   .OnUpdate([this] {
                                       if (dragCallback && finger && !dropped_)
                                           dragCallback(finger->transform()->position());
                                       StartCallbacks(onUpdateCallbacks);
                                   })
                                   .OnComplete([this] {
                                       if (finger) finger->SetAnimation("Tap_Up", "Idle", false);
                                   })
                                   .SetSpeedBased(speedBased)
                                   .SetEase(ease);
    Engine::TweenHandle release = TimerTween(FingerUtils::TAP_DOWN_ANIM_LENGTH)
                                      .OnStart([this] {
                                          dropped_ = true;
                                          if (dropCallback) dropCallback();
                                      })
                                      .OnUpdate([this] { StartCallbacks(onUpdateCallbacks); });
    drag = Engine::Tween::Sequence();
    drag.Append(press).Append(move).Append(release);
    dropped_ = false;
    // The flag is cleared before the step callbacks run, so the next pass reports drag positions
    // again.
    drag.OnStepComplete([this] {
            dropped_ = false;
            StartCallbacks(onStepCompleteCallbacks);
        })
        .OnComplete([this] {
            // Finished: a kill from the completion callbacks must not complete it again.
            drag = Engine::Sequence();
            StartCallbacks(onCompleteCallbacks);
        })
        .SetLoops(loops, loopType)
        .SetUpdate(unscaledTime)
        .SetLink(LinkOf(finger.Get()));
}
