// Show and hide between two points.
#include "game/toolkit/show_object.h"

#include "engine/core/log.h"
#include "game/toolkit/tween_utils.h"

namespace Game {

namespace {

// A missing target or point logs and does nothing: there is nowhere to move.
template <class T>
bool CanMove(const Engine::Component& self, const Engine::Handle<T>& target, const Engine::Handle<T>& point) {
    // Both handles have to be set, because the callers read the point's position right after this
    // check.
    if (target && point) return true;
    Engine::Log::Warning(std::string(self.TypeName()) + " on '" + self.gameObject()->name() +
                         "': target or point is missing; not moved");
    return false;
}

}  // namespace

void MoveTransform::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("visiblePoint", visiblePoint);
    v.Field("showTime", showTime);
    v.Field("showEase", showEase, EaseValues());
    // The string is the field's declared name, so respelling it changes what the scene data must
    // contain.
    v.Field("hidenPoint", hidenPoint);
    v.Field("hideTime", hideTime);
    v.Field("hideEase", hideEase, EaseValues());
}

// Show and Hide both come through here and differ only in the point, time and ease they pass. When
// CanMove fails, the result is an empty handle and onComplete is not called.
Engine::TweenHandle MoveTransform::MoveTo(const Engine::Handle<Engine::Transform>& point, float time,
                                          Engine::Ease::Type ease, std::function<void()> onComplete) {
    if (!CanMove(*this, target, point)) return {};
    Engine::TweenHandle tween = Engine::Tween::Move(target.Get(), point->position(), time)
                                    .SetEase(ease)
                                    .SetLink(Engine::Handle<Engine::Object>(gameObject()));
    // The Show and Hide overloads without arguments pass nullptr, which arrives here as an empty
    // function and is not attached.
    if (onComplete) tween.OnComplete(std::move(onComplete));
    return tween;
}

void MoveTransform::Show(std::function<void()> onComplete) {
    MoveTo(visiblePoint, showTime, showEase, std::move(onComplete));
}

void MoveTransform::Hide(std::function<void()> onComplete) {
    MoveTo(hidenPoint, hideTime, hideEase, std::move(onComplete));
}

void ShowRectTransform::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("visiblePoint", visiblePoint);
    v.Field("showTime", showTime);
    v.Field("showEase", showEase, EaseValues());
    v.Field("hidenPoint", hidenPoint);
    v.Field("hideTime", hideTime);
    v.Field("hideEase", hideEase, EaseValues());
}

// Takes the point's anchoredPosition as the target's end value without converting it: a point at
// (0, -300) sends the target to (0, -300) from its own anchors. The two therefore need the same
// parent and anchors to meet on screen.
Engine::TweenHandle ShowRectTransform::MoveTo(const Engine::Handle<Engine::RectTransform>& point, float time,
                                              Engine::Ease::Type ease, std::function<void()> onComplete) {
    if (!CanMove(*this, target, point)) return {};
    Engine::TweenHandle tween = Engine::Tween::AnchorPos(target.Get(), point->anchoredPosition, time)
                                    .SetEase(ease)
                                    .SetLink(Engine::Handle<Engine::Object>(gameObject()));
    if (onComplete) tween.OnComplete(std::move(onComplete));
    return tween;
}

// The returned handle is dropped, so the component cannot end this move later, and a Hide called
// meanwhile starts a second tween beside it.
void ShowRectTransform::Show(std::function<void()> onComplete) {
    MoveTo(visiblePoint, showTime, showEase, std::move(onComplete));
}

void ShowRectTransform::Hide(std::function<void()> onComplete) {
    MoveTo(hidenPoint, hideTime, hideEase, std::move(onComplete));
}

}  // namespace Game
