// Tween presets: punch, anchored move, thinking cloud, button pulse, colour change.
#include "game/toolkit/tween_presets.h"

#include "engine/render/sprite_renderer.h"

namespace Game {

namespace {

// Starts tweens from values set in scene data and ties each one to the component's object through
// Owner and SetLink. DOPunch keeps the handle of its last punch and ends that punch before the
// next; the pulse keeps its sequence so that OnDisable can kill it. The anchored move, the cloud
// and the colour change keep no handle, so the component cannot stop those tweens itself once they
// run.
Engine::Handle<Engine::Object> Owner(Engine::Component& c) {
    return Engine::Handle<Engine::Object>(c.gameObject());
}

}  // namespace

void DOPunch::VisitFields(Engine::FieldVisitor& v) {
    RecordField(v, "settings", settings);
}

void DOPunch::Started(Engine::TweenHandle punch) {
    tween = punch.SetEase(settings.ease).SetLink(Owner(*this));
}

void DOPunch::Scale(Engine::Transform* target) {
    // Runs before the null check, so a null target still ends the previous punch. Completing that
    // punch brings its transform to the end of the swing, and the new one does not start from a
    // half-swung scale.
    TweenUtils::KillAndClear(tween, true);
    if (!target) return;
    Started(Engine::Tween::PunchScale(target, settings.punch, settings.time,
                                      static_cast<float>(settings.vibrato), settings.elasticity));
}

void DOPunch::Rotation(Engine::Transform* target) {
    TweenUtils::KillAndClear(tween, true);
    if (!target) return;
    Started(Engine::Tween::PunchRotation(target, settings.punch, settings.time,
                                         static_cast<float>(settings.vibrato), settings.elasticity));
}

void DOPunch::Position(Engine::Transform* target) {
    TweenUtils::KillAndClear(tween, true);
    if (!target) return;
    Started(Engine::Tween::PunchPosition(target, settings.punch, settings.time,
                                         static_cast<float>(settings.vibrato), settings.elasticity));
}

void DOPunch::KillTween() {
    TweenUtils::KillAndClear(tween, true);
}

void DOAchorPosition::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("to", to);
    RecordField(v, "settings", settings);
    v.Field("playOnStart", playOnStart);
}

void DOAchorPosition::Start() {
    if (playOnStart) Play();
}

void DOAchorPosition::Play(std::function<void()> onComplete) {
    if (!target || !to) return;
    Engine::TweenHandle t = Engine::Tween::AnchorPos(target.Get(), to->anchoredPosition, settings.Time)
                                .SetEase(settings.Ease)
                                .SetDelay(settings.Delay)
                                .SetLink(Owner(*this));
    if (onComplete) t.OnComplete(std::move(onComplete));
}

void ThinkingCloud::VisitFields(Engine::FieldVisitor& v) {
    v.Field("root", root);
    v.Field("thinkRenderer", thinkRenderer);
    v.Field("visibleScale", visibleScale);
    v.Field("showTime", showTime);
    v.Field("showEase", showEase, EaseValues());
}

void ThinkingCloud::Grow(float scale) {
    gameObject()->SetActive(true);
    if (!root) return;
    Engine::Tween::Scale(root.Get(), scale, showTime).SetEase(showEase).SetLink(Owner(*this));
}

void ThinkingCloud::Show(Engine::Sprite sprite) {
    if (thinkRenderer) thinkRenderer->SetSprite(std::move(sprite));
    Grow(visibleScale);
}

void ThinkingCloud::Show() {
    Grow(1);
}

void ThinkingCloud::Hide() {
    if (!root) return;
    // The callback runs only after showTime, so it holds a handle it can test and not a raw
    // pointer to the object.
    Engine::Handle<Engine::GameObject> self(gameObject());
    Engine::Tween::Scale(root.Get(), 0.f, showTime)
        .SetEase(showEase)
        .SetLink(Owner(*this))
        .OnComplete([self] {
            if (self) self->SetActive(false);
        });
}

void ButtonPulsationAnimation::VisitFields(Engine::FieldVisitor& v) {
    v.Field("_targetScale", _targetScale);
    v.Field("_durationPulsation", _durationPulsation);
    v.Field("_durationDelay", _durationDelay);
}

void ButtonPulsationAnimation::OnEnable() {
    _animSequence = Engine::Tween::Sequence();
    // Six yoyo legs are three trips out and back, so the scale ends where it began. With the
    // defaults that is 6 * 0.25 = 1.5 s of pulsing plus a 2 s pause, 3.5 s a round.
    _animSequence
        .Append(Engine::Tween::Scale(transform(), _targetScale, _durationPulsation)
                    .SetLoops(6, Engine::LoopType::Yoyo))
        .AppendInterval(_durationDelay);
    _animSequence.SetLoops(-1).SetUpdate(true).SetLink(Owner(*this));
}

void ButtonPulsationAnimation::OnDisable() {
    _animSequence.Kill();
    _animSequence = {};
}

void SpriteColorChanger::VisitFields(Engine::FieldVisitor& v) {
    v.Field("color", color);
    v.Field("targets", targets);
    v.Field("time", time);
}

void SpriteColorChanger::Change() {
    // Copies, so the running tween does not read the component, and later edits of targets or
    // color leave it alone.
    const std::vector<Engine::Handle<Engine::SpriteRenderer>> renderers = targets;
    const Engine::Color end = color;
    // Each step starts from the current colour, so the blend runs ahead of a straight one: a
    // channel going from 1 to 0 with updates at t = 0.25 and 0.5 reads 0.75, then 0.375. At t = 1
    // it lands on end.
    Engine::Tween::Float(0, 1, time, [renderers, end](float t) {
        for (const auto& r : renderers)
            if (r) r->color = Engine::Color::Lerp(r->color, end, t);
    }).SetLink(Owner(*this));
}

}  // namespace Game
