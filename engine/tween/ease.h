// Easing curves: map a tween's linear progress t in [0, 1] to the progress of its value.
// Every curve gives 0 at t = 0 and 1 at t = 1; Back and Elastic overshoot in between.
#pragma once

#include <cstdint>

namespace Engine::Ease {

enum Type : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

constexpr float kDefaultOvershoot = 1.70158f;
constexpr float kDefaultAmplitude = 1.f;

// The eased progress for t (not clamped: Linear extrapolates, the others are meant for [0, 1]).
// `overshoot` shapes the Back curves; `amplitude` (at least 1) and `period` (0: the curve's
// usual 0.3, or 0.45 for InOut) shape the Elastic curves; the other curves ignore them.
float Evaluate(Type type, float t, float overshoot = kDefaultOvershoot, float amplitude = kDefaultAmplitude,
               float period = 0.f);

// The curve's name ("OutQuad"), for logs and test output.
const char* Name(Type type);

}  // namespace Engine::Ease
