// The easing formulas behind ease.h (the standard Penner curves).
#include "engine/tween/ease.h"

#include <cmath>

#include "engine/core/math.h"

namespace Engine::Ease {
namespace {

// Computes eased progress from linear progress by closed formulas, keeping no state between calls.
// Evaluate picks the formula by type: the power curves share Power's repeated multiplication, the
// bounce curves are all built from OutBounceCurve, and the elastic ones take their phase from
// ElasticShift. An Out curve is its In curve turned round, 1 - in(1 - t), and an InOut curve runs
// the In shape at half height up to t = 0.5 and the Out shape after it. Name looks a type up in a
// table that follows the enum's order.
float Power(float t, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

float InPower(float t, int n) {
    return Power(t, n);
}
float OutPower(float t, int n) {
    return 1 - Power(1 - t, n);
}
float InOutPower(float t, int n) {
    // The factor 2^(n-1) makes the halves meet at 0.5: with n = 3, t = 0.25 gives 4 * 0.015625 =
    // 0.0625, and t = 0.5 gives 1 - 1/2 = 0.5.
    if (t < 0.5f) return Power(2.f, n - 1) * Power(t, n);
    return 1 - Power(-2 * t + 2, n) / 2;
}

float OutBounceCurve(float t) {
    // Four parabolas of equal steepness; as n is d squared, each one reaches 1 at its borders. The
    // second spans 1/d to 2/d around its low point 1.5/d, so its edge is 0.25 + 0.75 = 1.
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The phase shift that makes an elastic curve of this amplitude pass through its end points.
float ElasticShift(float& amplitude, float period) {
    // asin(1 / amplitude) needs an amplitude of at least 1, so the caller's value is raised
    // through the reference; at exactly 1 both branches give period / 4.
    if (amplitude < 1) {
        amplitude = 1;
        return period / 4;
    }
    return period / (2 * kPi) * std::asin(1 / amplitude);
}

float InElasticCurve(float t, float a, float p) {
    // The exponential never reaches 0 (2^-10 is about 0.001), so the end values are returned
    // outright.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (p <= 0) p = 0.3f;
    float s = ElasticShift(a, p);
    t -= 1;
    return -(a * std::pow(2.f, 10 * t) * std::sin((t - s) * 2 * kPi / p));
}

float OutElasticCurve(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (p <= 0) p = 0.3f;
    float s = ElasticShift(a, p);
    return a * std::pow(2.f, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
}

float InOutElasticCurve(float t, float a, float p) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (p <= 0) p = 0.45f;
    float s = ElasticShift(a, p);
    // Maps t to [-1, 1]: the negative half is the In curve, the rest the Out curve, both at half
    // height and both 0.5 where they meet.
    t = 2 * t - 1;
    if (t < 0) return -0.5f * (a * std::pow(2.f, 10 * t) * std::sin((t - s) * 2 * kPi / p));
    return a * std::pow(2.f, -10 * t) * std::sin((t - s) * 2 * kPi / p) * 0.5f + 1;
}

}  // namespace

float Evaluate(Type type, float t, float overshoot, float amplitude, float period) {
    switch (type) {
        case Linear:
            return t;
        case InSine:
            return 1 - std::cos(t * kPi / 2);
        case OutSine:
            return std::sin(t * kPi / 2);
        case InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case InQuad:
            return InPower(t, 2);
        case OutQuad:
            return OutPower(t, 2);
        case InOutQuad:
            return InOutPower(t, 2);
        case InCubic:
            return InPower(t, 3);
        case OutCubic:
            return OutPower(t, 3);
        case InOutCubic:
            return InOutPower(t, 3);
        case InQuart:
            return InPower(t, 4);
        case OutQuart:
            return OutPower(t, 4);
        case InOutQuart:
            return InOutPower(t, 4);
        case InQuint:
            return InPower(t, 5);
        case OutQuint:
            return OutPower(t, 5);
        case InOutQuint:
            return InOutPower(t, 5);
        case InExpo:
            return t <= 0 ? 0 : std::pow(2.f, 10 * t - 10);
        case OutExpo:
            return t >= 1 ? 1 : 1 - std::pow(2.f, -10 * t);
        case InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
        case InCirc:
            // Rounding or a t beyond 1 could make the root's argument negative and the result NaN;
            // the max prevents that.
            return 1 - std::sqrt(std::max(0.f, 1 - t * t));
        case OutCirc:
            return std::sqrt(std::max(0.f, 1 - (t - 1) * (t - 1)));
        case InOutCirc:
            if (t < 0.5f) return (1 - std::sqrt(std::max(0.f, 1 - 4 * t * t))) / 2;
            return (std::sqrt(std::max(0.f, 1 - (-2 * t + 2) * (-2 * t + 2))) + 1) / 2;
        case InBack:
            // Negative while t is below overshoot / (overshoot + 1), about 0.63 by default, with a
            // dip of about 0.1.
            return t * t * ((overshoot + 1) * t - overshoot);
        case OutBack: {
            float u = t - 1;
            return u * u * ((overshoot + 1) * u + overshoot) + 1;
        }
        case InOutBack: {
            // Each half is drawn at half height, so the larger overshoot keeps the default dip
            // near 0.1.
            float s = overshoot * 1.525f;
            if (t < 0.5f) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
            float u = 2 * t - 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case InElastic:
            return InElasticCurve(t, amplitude, period);
        case OutElastic:
            return OutElasticCurve(t, amplitude, period);
        case InOutElastic:
            return InOutElasticCurve(t, amplitude, period);
        case InBounce:
            return 1 - OutBounceCurve(1 - t);
        case OutBounce:
            return OutBounceCurve(t);
        case InOutBounce:
            return t < 0.5f ? (1 - OutBounceCurve(1 - 2 * t)) / 2 : (1 + OutBounceCurve(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the enum, which then eases linearly.
    return t;
}

const char* Name(Type type) {
    // The order must match the enum, since the type is the index.
    static constexpr const char* names[] = {
        "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
        "InBounce",  "OutBounce",  "InOutBounce",
    };
    return type <= InOutBounce ? names[type] : "Unknown";
}

}  // namespace Engine::Ease
