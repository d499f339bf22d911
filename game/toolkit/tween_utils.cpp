// Tween settings records, the safe kill, and the anchored-move animation.
#include "game/toolkit/tween_utils.h"

#include <array>

namespace Game {

// Turns the easing enum into a name table for scene-data fields, lists the fields of the settings
// records, and ends or starts tweens on request. The table is built on the first call and kept in
// a static, so the returned span stays valid afterwards.
std::span<const Engine::EnumValue> EaseValues() {
    static const auto values = [] {
        // InOutBounce is itself included, hence the + 1; entry i holds the curve whose value is i.
        std::array<Engine::EnumValue, Engine::Ease::InOutBounce + 1> out{};
        for (int i = 0; i <= Engine::Ease::InOutBounce; ++i)
            out[static_cast<std::size_t>(i)] = {Engine::Ease::Name(static_cast<Engine::Ease::Type>(i)), i};
        return out;
    }();
    return values;
}

void TweenSettings::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Time", Time);
    v.Field("Delay", Delay);
    v.Field("Ease", Ease, EaseValues());
}

void PunchSettings::VisitFields(Engine::FieldVisitor& v) {
    v.Field("time", time);
    v.Field("punch", punch);
    v.Field("elasticity", elasticity);
    v.Field("vibrato", vibrato);
    v.Field("ease", ease, EaseValues());
}

void TweenUtils::KillAndClear(Engine::TweenHandle& tween, bool complete) {
    if (tween.IsActive()) tween.Kill(complete);
    tween = {};
}

void RectMoveAnimation::Play() {
    if (!target) return;
    Engine::Tween::AnchorPos(target.Get(), position, Time).SetEase(easy);
}

void RectMoveAnimation::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("Time", Time);
    v.Field("easy", easy, EaseValues());
    v.Field("position", position);
}

}  // namespace Game
