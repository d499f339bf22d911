// Inside the tween library (not for game code): the pool of tween records, the cores that
// compute a tweener's values, and the entry points the shortcut tweens are built on.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/tween/tween.h"

namespace Engine {

// What a tweener animates.
class TweenCore {
public:
    virtual ~TweenCore() = default;
    // Reads the start value and works out the end (relative: start + the given value; from:
    // the two swapped). Returns the distance the value travels, for speed-based tweens.
    virtual float Begin(bool relative, bool from) = 0;
    // Sets the value for eased progress `eased` of a loop that follows `increments` whole
    // runs (Incremental loops). Returns the path point reached, or -1 when not a path.
    virtual int Apply(float eased, int increments, bool snap) = 0;
};

namespace TweenMath {
inline float Sum(float a, float b) {
    return a + b;
}
inline Vector2 Sum(Vector2 a, Vector2 b) {
    return a + b;
}
inline Vector3 Sum(Vector3 a, Vector3 b) {
    return a + b;
}
inline Color Sum(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
inline float Diff(float a, float b) {
    return a - b;
}
inline Vector2 Diff(Vector2 a, Vector2 b) {
    return a - b;
}
inline Vector3 Diff(Vector3 a, Vector3 b) {
    return a - b;
}
inline Color Diff(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
inline float Scaled(float v, float f) {
    return v * f;
}
inline Vector2 Scaled(Vector2 v, float f) {
    return v * f;
}
inline Vector3 Scaled(Vector3 v, float f) {
    return v * f;
}
inline Color Scaled(Color v, float f) {
    return {v.r * f, v.g * f, v.b * f, v.a * f};
}
inline float Length(float v) {
    return std::fabs(v);
}
inline float Length(Vector2 v) {
    return v.Magnitude();
}
inline float Length(Vector3 v) {
    return v.Magnitude();
}
inline float Length(Color v) {
    return std::sqrt(v.r * v.r + v.g * v.g + v.b * v.b + v.a * v.a);
}
inline float Rounded(float v) {
    return std::round(v);
}
inline Vector2 Rounded(Vector2 v) {
    return {std::round(v.x), std::round(v.y)};
}
inline Vector3 Rounded(Vector3 v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z)};
}
inline Color Rounded(Color v) {
    return {std::round(v.r), std::round(v.g), std::round(v.b), std::round(v.a)};
}
}  // namespace TweenMath

// From the value read at start to an end value, straight (in value space).
template <TweenValue T>
class ValueCore final : public TweenCore {
public:
    ValueCore(std::function<T()> getter, std::function<void(T)> setter, T end)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}

    float Begin(bool relative, bool from) override {
        const T current = getter_();
        const T given = relative ? TweenMath::Sum(current, end_) : end_;
        start_ = from ? given : current;
        change_ = TweenMath::Diff(from ? current : given, start_);
        return TweenMath::Length(change_);
    }
    int Apply(float eased, int increments, bool snap) override {
        T value = TweenMath::Sum(start_, TweenMath::Scaled(change_, eased + static_cast<float>(increments)));
        setter_(snap ? TweenMath::Rounded(value) : value);
        return -1;
    }

private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T end_;
    T start_{};
    T change_{};
};

class TweenSystem {
public:
    // A tweener running `core` over `duration` seconds, on the default ease.
    static TweenHandle CreateTweener(std::unique_ptr<TweenCore> core, float duration);
    static Sequence CreateSequence();
    static TweenHandle CreateDelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale);
    static TweenHandle MakeHandle(std::uint32_t index, std::uint32_t generation) {
        return {index, generation};
    }
    static Sequence MakeSequence(std::uint32_t index, std::uint32_t generation) {
        return {index, generation};
    }
};

}  // namespace Engine
