// Showing and hiding an object by tweening it between a visible and a hidden point.
//
// The tweens target the moved transform and are owned by the component's object: when
// either is destroyed mid-tween, the tween ends silently and the completion never runs.
#pragma once

#include <functional>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Game {

class ShowObject : public Engine::Component {
public:
    virtual void Show() { Show(nullptr); }
    virtual void Show(std::function<void()> onComplete) = 0;
    virtual void Hide() { Hide(nullptr); }
    virtual void Hide(std::function<void()> onComplete) = 0;
};

// World position of `target` to the world position of the point. Running tweens are not
// killed first.
class MoveTransform : public ShowObject {
public:
    ENGINE_COMPONENT(MoveTransform)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    using ShowObject::Hide;
    using ShowObject::Show;
    void Show(std::function<void()> onComplete) override;
    void Hide(std::function<void()> onComplete) override;

    Engine::Handle<Engine::Transform> target;
    Engine::Handle<Engine::Transform> visiblePoint;
    float showTime = 0.5f;
    Engine::Ease::Type showEase = Engine::Ease::OutQuad;
    Engine::Handle<Engine::Transform> hidenPoint;
    float hideTime = 0.5f;
    Engine::Ease::Type hideEase = Engine::Ease::OutQuad;

private:
    Engine::TweenHandle MoveTo(const Engine::Handle<Engine::Transform>& point, float time,
                               Engine::Ease::Type ease, std::function<void()> onComplete);
};

// Anchored position of `target` to the anchored position of the point.
class ShowRectTransform : public ShowObject {
public:
    ENGINE_COMPONENT(ShowRectTransform)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    using ShowObject::Hide;
    using ShowObject::Show;
    void Show(std::function<void()> onComplete) override;
    void Hide(std::function<void()> onComplete) override;

    Engine::Handle<Engine::RectTransform> target;
    Engine::Handle<Engine::RectTransform> visiblePoint;
    float showTime = 0.5f;
    Engine::Ease::Type showEase = Engine::Ease::OutQuad;
    Engine::Handle<Engine::RectTransform> hidenPoint;
    float hideTime = 0.5f;
    Engine::Ease::Type hideEase = Engine::Ease::OutQuad;

private:
    Engine::TweenHandle MoveTo(const Engine::Handle<Engine::RectTransform>& point, float time,
                               Engine::Ease::Type ease, std::function<void()> onComplete);
};

}  // namespace Game
