// The gestures a finger tutorial chains: tap, double tap, press and hold, drag along a
// path, press-drag-release carrying an object, swipe, point, pinch, twist, shake, wipe.
// Most keep one timer tween that lasts one pass of the finger's looping clip and carries
// the callbacks; the drag moves the finger along a path and the drag-and-drop runs a
// press, move, release sequence per pass. Setters return the concrete gesture.
#pragma once

#include <functional>
#include <vector>

#include "game/tutorials/finger.h"

enum class RotationType { ClockWise, CounterClockWise };
enum class ZoomType { In, Out };

// The setters of the base, typed as the concrete gesture `D`.
template <class D>
class TutorialPrimitive : public Kormo_Tutorials::TutorialPrimitiveBase {
public:
    using Callback = Kormo_Tutorials::Callback;
    D& OnStart(Callback cb) { return Self(TutorialPrimitiveBase::OnStart(std::move(cb))); }
    D& OnComplete(Callback cb) { return Self(TutorialPrimitiveBase::OnComplete(std::move(cb))); }
    D& OnStepComplete(Callback cb) { return Self(TutorialPrimitiveBase::OnStepComplete(std::move(cb))); }
    D& OnPause(Callback cb) { return Self(TutorialPrimitiveBase::OnPause(std::move(cb))); }
    D& OnUpdate(Callback cb) { return Self(TutorialPrimitiveBase::OnUpdate(std::move(cb))); }
    D& OnWayPointChange(Callback cb) { return Self(TutorialPrimitiveBase::OnWayPointChange(std::move(cb))); }
    D& SetLoops(int cycles, Engine::LoopType type = Engine::LoopType::Restart) {
        return Self(TutorialPrimitiveBase::SetLoops(cycles, type));
    }
    D& SetDelay(float seconds) { return Self(TutorialPrimitiveBase::SetDelay(seconds)); }
    D& SetSpeedBase() { return Self(TutorialPrimitiveBase::SetSpeedBase()); }
    D& SetUpdate(bool realTime) { return Self(TutorialPrimitiveBase::SetUpdate(realTime)); }

private:
    D& Self(TutorialPrimitiveBase&) { return static_cast<D&>(*this); }
};

// A gesture at one point whose timer tween lasts one pass of its clip.
template <class D>
class TimedGesture : public TutorialPrimitive<D> {
public:
    Engine::TweenHandle tween;
    Engine::Vector3 position;

    void Kill() override { Kormo_Tutorials::FingerUtils::KillAndClear(tween); }
    void Pause() override {
        tween.Pause();
        if (this->finger) this->finger->Pause();
    }
    void Complete() override {
        Kill();
        this->StartCallbacks(this->onCompleteCallbacks);
    }
    void CreateTweens() override;
    // Follows a moving object: with a finger, on every tween update the finger goes to the
    // parent's position (and, for some gestures, becomes its child in the hierarchy).
    D& SetParent(Engine::Transform* parent);

protected:
    explicit TimedGesture(Engine::Vector3 at) : position(at) {}
    virtual float PassLength() const = 0;
    virtual void AfterTween() {}
    bool followParent_ = true;
    bool hierarchyParent_ = false;
    Engine::Handle<Engine::Transform> parent_;
};

class Tap : public TimedGesture<Tap> {
public:
    Tap(Engine::Vector3 point, bool scaleWhileTap);
    Tap(Engine::GameObject* object, bool scaleWhileTap);
    // Raised once per tap, when the finger touches the screen.
    Tap& OnTap(Callback callback);
    void Kill() override;
    void DefineAnimation() override;

    Callback tapCallback;
    bool scaleWhileTap = false;
    Engine::TweenHandle tapTween;

protected:
    float PassLength() const override;
    void AfterTween() override;

private:
    void TapEvent();
};

class DoubleTap : public TimedGesture<DoubleTap> {
public:
    DoubleTap(Engine::Vector3 point, bool scaleWhileTap = false);
    DoubleTap(Engine::GameObject* object, bool scaleWhileTap = false);
    void DefineAnimation() override;

protected:
    float PassLength() const override;
};

class TapNHold : public TimedGesture<TapNHold> {
public:
    // A negative duration holds for INFINITY_ seconds per pass.
    TapNHold(Engine::Vector3 point, float duration);
    TapNHold(Engine::GameObject* object, float duration);
    void DefineAnimation() override;

protected:
    float PassLength() const override;
    void AfterTween() override;
};

class Point : public TimedGesture<Point> {
public:
    Point(Engine::Vector3 point, Kormo_Tutorials::Directions direction);
    Point(Engine::GameObject* object, Kormo_Tutorials::Directions direction);
    void DefineAnimation() override;
    Kormo_Tutorials::Directions direction;

protected:
    float PassLength() const override;
};

class Zoom : public TimedGesture<Zoom> {
public:
    Zoom(Engine::Vector3 point, ZoomType type);
    Zoom(Engine::GameObject* object, ZoomType type);
    void DefineAnimation() override;
    ZoomType type;

protected:
    float PassLength() const override;
};

class Twist : public TimedGesture<Twist> {
public:
    Twist(Engine::Vector3 point, RotationType type);
    Twist(Engine::GameObject* object, RotationType type);
    void DefineAnimation() override;
    RotationType type;

protected:
    float PassLength() const override;
};

class Shake : public TimedGesture<Shake> {
public:
    explicit Shake(Engine::Vector3 point);
    explicit Shake(Engine::GameObject* object);
    void DefineAnimation() override;

protected:
    float PassLength() const override;
};

class Wipe : public TimedGesture<Wipe> {
public:
    explicit Wipe(Engine::Vector3 point);
    explicit Wipe(Engine::GameObject* object);
    void DefineAnimation() override;

protected:
    float PassLength() const override;
};

// A swipe at a point in a direction (Position) or from a start to an end (Interval).
class Swipe : public TutorialPrimitive<Swipe> {
public:
    enum class SwipeType { Position, Interval };
    Swipe(Engine::Vector3 point, Kormo_Tutorials::Directions direction);
    Swipe(Engine::GameObject* object, Kormo_Tutorials::Directions direction);
    Swipe(Engine::Vector3 start, Engine::Vector3 end);
    Swipe(Engine::GameObject* start, Engine::GameObject* end);
    void Kill() override { Kormo_Tutorials::FingerUtils::KillAndClear(tween); }
    void Pause() override;
    void Complete() override;
    void DefineAnimation() override;
    void CreateTweens() override;
    // The clip of an interval swipe: by the dominant axis, equal distances horizontal.
    static std::string_view IntervalClip(Engine::Vector3 start, Engine::Vector3 end);

    SwipeType swipeType;
    Engine::Vector3 start, end;
    Kormo_Tutorials::Directions direction = Kormo_Tutorials::Directions::Up;
    Engine::TweenHandle tween;
};

// The finger pressed down, moving along points.
class Drag : public TutorialPrimitive<Drag> {
public:
    Drag(std::vector<Engine::Vector3> points, float duration,
         Engine::PathType type = Engine::PathType::Linear);
    Drag(Engine::Vector3 start, Engine::Vector3 end, float duration,
         Engine::PathType type = Engine::PathType::Linear);
    Drag(const std::vector<Engine::GameObject*>& objects, float duration,
         Engine::PathType type = Engine::PathType::Linear);
    void Kill() override { Kormo_Tutorials::FingerUtils::KillAndClear(tween); }
    void Pause() override;
    void Complete() override;
    void DefineAnimation() override;
    void CreateTweens() override;
    // Makes `parent` the finger's parent in the hierarchy (when it has its finger).
    Drag& SetParent(Engine::Transform* parent);

    std::vector<Engine::Vector3> wayPoints;
    Engine::PathType type;
    Engine::TweenHandle tween;
};

// Press, move along the points, release; can carry an object through its callbacks.
class DragNDrop : public TutorialPrimitive<DragNDrop> {
public:
    DragNDrop(Engine::Vector3 start, Engine::Vector3 end, float duration);
    DragNDrop(std::vector<Engine::Vector3> points, float duration, Engine::PathType type);
    DragNDrop(Engine::GameObject* start, Engine::GameObject* end, float duration, Engine::PathType type);
    DragNDrop(const std::vector<Engine::GameObject*>& objects, float duration, Engine::PathType type);
    void Kill() override;
    void Pause() override;
    void Complete() override;
    void DefineAnimation() override;
    void CreateTweens() override;

    DragNDrop& OnPickUp(Callback cb);
    DragNDrop& OnDrag(std::function<void(Engine::Vector3)> cb);
    DragNDrop& OnDrop(Callback cb);
    DragNDrop& SetPathType(Engine::PathType value);

    std::vector<Engine::Vector3> wayPoints;
    Engine::PathType type;
    Engine::Sequence drag;
    Callback pickupCallback;
    std::function<void(Engine::Vector3)> dragCallback;
    Callback dropCallback;

private:
    void PressAgain();
    // Set from the drop to the next press: a carried object is not moved after its drop.
    bool dropped_ = false;
};
