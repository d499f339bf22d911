// The transform shortcuts of tween.h and the cores behind paths, jumps, punches and shakes.
// Every getter and setter holds a weak handle, so a destroyed transform is never touched.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tween_system.h"

namespace Engine {
namespace {

// Which value of a transform a core reads and writes.
enum class Channel : std::uint8_t { Position, LocalPosition, LocalScale, Euler, LocalEuler };

// Takes a live pointer: callers resolve their weak handle first and supply a zero value themselves
// when it is dead.
Vector3 Read(Transform* t, Channel c) {
    switch (c) {
        case Channel::Position:
            return t->position();
        case Channel::LocalPosition:
            return t->localPosition();
        case Channel::LocalScale:
            return t->localScale();
        case Channel::Euler:
            return t->eulerAngles();
        case Channel::LocalEuler:
            return t->localEulerAngles();
    }
    return {};
}

void Write(Transform* t, Channel c, Vector3 v) {
    switch (c) {
        case Channel::Position:
            t->SetPosition(v);
            break;
        case Channel::LocalPosition:
            t->SetLocalPosition(v);
            break;
        case Channel::LocalScale:
            t->SetLocalScale(v);
            break;
        case Channel::Euler:
            t->SetEulerAngles(v);
            break;
        case Channel::LocalEuler:
            t->SetLocalEulerAngles(v);
            break;
    }
}

// Base of the cores that move one Vector3 channel of a transform.
class TransformCore : public TweenCore {
public:
    TransformCore(Transform* t, Channel channel) : transform_(t), channel_(channel) {}

protected:
    // A destroyed transform reads as zero, so a core can still run its arithmetic while Set drops
    // the result.
    Vector3 Get() const {
        Transform* t = transform_.Get();
        return t ? Read(t, channel_) : Vector3{};
    }
    // Rounding touches only the written value; the cores compute each position afresh from their
    // own unrounded state, so snapping errors do not add up.
    void Set(Vector3 v, bool snap) const {
        if (Transform* t = transform_.Get()) Write(t, channel_, snap ? TweenMath::Rounded(v) : v);
    }
    Handle<Transform> transform_;
    Channel channel_;
};

// Flattens the curve into points with the running distance at each, then looks positions up by
// distance. Equal steps of eased progress therefore cover equal lengths, however unevenly the
// waypoints are spaced. Begin must run before Apply, which reads the last entry of a table that is
// empty until then.
class PathCore final : public TransformCore {
public:
    // A straight segment needs only its end point, so Linear ignores the resolution; the other
    // types take at least one sample per segment.
    PathCore(Transform* t, Channel channel, std::vector<Vector3> waypoints, PathType type, int resolution)
        : TransformCore(t, channel),
          waypoints_(std::move(waypoints)),
          type_(type),
          resolution_(type == PathType::Linear ? 1 : std::max(1, resolution)) {
        // Each Bezier segment uses two control points and an end point, its start being the end of
        // the segment before. Seven waypoints are cut to six, giving two segments.
        if (type_ == PathType::CubicBezier && waypoints_.size() % 3 != 0) {
            Log::Warning("Tween path: cubic Bezier points come in threes; the last " +
                         std::to_string(waypoints_.size() % 3) + " are ignored");
            waypoints_.resize(waypoints_.size() - waypoints_.size() % 3);
        }
        // The start position is not among the waypoints, so each waypoint (or each three) closes
        // one segment; the 1 added below is the start's own sample.
        const std::size_t segments =
            type_ == PathType::CubicBezier ? waypoints_.size() / 3 : waypoints_.size();
        samples_.reserve(segments * resolution_ + 1);
        lengths_.reserve(segments * resolution_ + 1);
    }

    // The path starts from where the transform is now, and the second flag is ignored. Both tables
    // are cleared first, so beginning again rebuilds the path from the new start. Without
    // waypoints only the start sample remains and the length is 0.
    float Begin(bool relative, bool) override {
        const Vector3 start = Get();
        std::vector<Vector3> points;
        points.reserve(waypoints_.size() + 1);
        points.push_back(start);
        // Relative waypoints are offsets from the start, not from each other: from x = 1, offsets
        // 2 and 3 become 3 and 4.
        for (Vector3 w : waypoints_) points.push_back(relative ? start + w : w);
        samples_.clear();
        lengths_.clear();
        samples_.push_back(start);
        lengths_.push_back(0);
        const std::size_t step = type_ == PathType::CubicBezier ? 3 : 1;
        // A segment is taken only if its end point exists: a start plus six Bezier points gives i
        // = 0 and 3. The inner loop begins at 1 because the point at 0 is already the last sample
        // added.
        for (std::size_t i = 0; i + step < points.size(); i += step)
            for (int k = 1; k <= resolution_; ++k)
                AddSample(PointOnSegment(points, i, static_cast<float>(k) / static_cast<float>(resolution_)));
        return lengths_.back();
    }

    // Gives the index of the segment reached. With Linear distances 0, 3 and 7, eased 0.5 is
    // distance 3.5: the sample at 3 is `at` = 1, the position lies 0.5 / 4 = 0.125 of the way to
    // the next sample, and the result is 1.
    int Apply(float eased, int, bool snap) override {
        const float length = lengths_.back();
        const float distance = std::clamp(eased, 0.f, 1.f) * length;
        // Finds the first sample strictly beyond the distance. The first entry is 0 and the
        // distance is never negative, so there is a sample before it and the subtraction below
        // cannot wrap.
        const auto next = std::upper_bound(lengths_.begin(), lengths_.end(), distance);
        const std::size_t at = static_cast<std::size_t>(next - lengths_.begin()) - 1;
        Vector3 position = samples_[at];
        // At the full distance nothing lies beyond, so the position stays on the last sample.
        if (next != lengths_.end()) {
            const float span = *next - lengths_[at];
            if (span > 0)
                position = Vector3::Lerp(samples_[at], samples_[at + 1], (distance - lengths_[at]) / span);
        }
        Set(position, snap);
        // Each segment owns `resolution_` samples: with 10 per segment, sample 25 is in segment 2.
        // At the very end this equals the number of segments, one past the last index.
        return static_cast<int>(at) / resolution_;
    }

private:
    void AddSample(Vector3 p) {
        // The length goes in first, because it is measured from the sample that is still the last
        // one.
        lengths_.push_back(lengths_.back() + Vector3::Distance(samples_.back(), p));
        samples_.push_back(p);
    }

    // The point at `u` in [0, 1] of the segment that starts at points[i].
    Vector3 PointOnSegment(const std::vector<Vector3>& points, std::size_t i, float u) const {
        if (type_ == PathType::Linear) return Vector3::Lerp(points[i], points[i + 1], u);
        if (type_ == PathType::CubicBezier) {
            const Vector3 p0 = points[i], c1 = points[i + 1], c2 = points[i + 2], p1 = points[i + 3];
            const float v = 1 - u;
            // The four weights sum to 1; at u = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the curve
            // is drawn towards c1 and c2 without passing through them in general.
            return p0 * (v * v * v) + c1 * (3 * v * v * u) + c2 * (3 * v * u * u) + p1 * (u * u * u);
        }
        // Catmull-Rom: the end points are repeated so that the curve starts and ends on them.
        const Vector3 p0 = points[i == 0 ? 0 : i - 1], p1 = points[i], p2 = points[i + 1];
        const Vector3 p3 = points[std::min(i + 2, points.size() - 1)];
        const float u2 = u * u, u3 = u2 * u;
        // At u = 0 this reduces to p1 and at u = 1 to p2, so the curve passes through each
        // waypoint; p0 and p3 only shape the tangents.
        return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
                (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
               0.5f;
    }

    std::vector<Vector3> waypoints_;
    PathType type_;
    int resolution_;
    std::vector<Vector3> samples_;
    std::vector<float> lengths_;  // distance along the path at each sample
};

// Moves along the straight line from start to end and adds arcs to y on top of it. Begin fixes the
// line, and Apply computes each position from it without reading the transform again.
class JumpCore final : public TransformCore {
public:
    // With peakAtEnd the height of `end` is the top of every jump and the move ends at the
    // start height; otherwise the move ends at `end` and each jump rises `power` above it.
    JumpCore(Transform* t, Channel channel, Vector3 end, float power, int jumps, bool peakAtEnd = false)
        : TransformCore(t, channel),
          end_(end),
          power_(power),
          jumps_(std::max(1, jumps)),
          peakAtEnd_(peakAtEnd) {}

    float Begin(bool relative, bool from) override {
        const Vector3 current = Get();
        const Vector3 given = relative ? current + end_ : end_;
        // With `from` the two ends swap: the transform starts at the given point and travels to
        // where it was. With current y = 2 and a relative end of 5, the start is 7 and the change
        // is -5.
        start_ = from ? given : current;
        change_ = (from ? current : given) - start_;
        // The height difference becomes the arc height and the line is made level: from y = 1
        // towards y = 4 the power is 3, so each jump tops out at 4 and lands at 1. The length
        // returned below then leaves height out.
        if (peakAtEnd_) {
            power_ = change_.y;
            change_.y = 0;
        }
        return change_.Magnitude();
    }

    int Apply(float eased, int increments, bool snap) override {
        // Each increment moves the line on by one whole change, so increments = 1 with eased = 0
        // is where the first run ended.
        Vector3 p = start_ + change_ * (eased + static_cast<float>(increments));
        // Each jump is the arc 4u(1-u): up with OutQuad, down with InQuad, over its share of time.
        const float phase = std::clamp(eased, 0.f, 1.f) * static_cast<float>(jumps_);
        const float u = phase - std::floor(phase);
        p.y += power_ * 4 * u * (1 - u);
        Set(p, snap);
        // A jump has no segments to report, unlike a path, which returns an index here.
        return -1;
    }

private:
    Vector3 end_;
    float power_;
    int jumps_;
    bool peakAtEnd_;
    Vector3 start_, change_;
};

// Swings around the value held when Begin runs, along the punch vector, with a sine that fades
// linearly. The fade is 0 at t = 1, so it ends on the start value even if the cycle count is not
// whole. Both Begin flags are ignored.
class PunchCore final : public TransformCore {
public:
    PunchCore(Transform* t, Channel channel, Vector3 punch, float cycles, float elasticity)
        : TransformCore(t, channel),
          punch_(punch),
          cycles_(std::max(1.f, cycles)),
          elasticity_(std::clamp(elasticity, 0.f, 1.f)) {}

    float Begin(bool, bool) override {
        start_ = Get();
        return punch_.Magnitude();
    }

    int Apply(float eased, int, bool snap) override {
        const float t = std::clamp(eased, 0.f, 1.f);
        float swing = std::sin(2 * kPi * cycles_ * t);
        // Scales only the swing away from the punch: 0 keeps the motion on the punch side, 1 lets
        // it swing back in full.
        if (swing < 0) swing *= elasticity_;
        // With a punch of 10, one cycle and elasticity 0.5, t = 0.25 adds 7.5 and t = 0.75 adds 10
        // * 0.25 * -0.5 = -1.25.
        Set(start_ + punch_ * ((1 - t) * swing), snap);
        return -1;
    }

private:
    Vector3 punch_;
    float cycles_;
    float elasticity_;
    Vector3 start_;
};

// Plays a fixed list of offsets around the start value, blending from one to the next. The first
// and last are zero, so the shake leaves from the start value and returns to it. Running the same
// core again repeats the same offsets.
class ShakeCore final : public TransformCore {
public:
    // The offsets are drawn now, so a seeded Random replays the same shake.
    ShakeCore(Transform* t, Channel channel, Vector3 strength, int steps, float randomness)
        : TransformCore(t, channel) {
        // Two steps are the fewest that leave an offset between the two zeros; with one, nothing
        // would move.
        steps = std::max(2, steps);
        offsets_.reserve(steps + 1);
        offsets_.push_back({});
        float angle = Random::Range(0.f, 360.f);
        for (int i = 1; i < steps; ++i) {
            // Later offsets shrink evenly: four steps give 0.75, 0.5 and 0.25.
            const float fade = 1 - static_cast<float>(i) / static_cast<float>(steps);
            const float rad = angle * kDeg2Rad;
            const float c = std::cos(rad), s = std::sin(rad);
            // x and z share the cosine, so they peak together while y peaks a quarter turn away.
            // An axis with zero strength stays still.
            offsets_.push_back(Vector3{strength.x * c, strength.y * s, strength.z * c} * fade);
            // About half a turn each time, so successive offsets fall on opposite sides; a
            // randomness of 0 keeps them all on one line.
            angle += 180 + Random::Range(-randomness, randomness);
        }
        offsets_.push_back({});
    }

    float Begin(bool, bool) override {
        start_ = Get();
        return 0;
    }

    int Apply(float eased, int, bool snap) override {
        const float last = static_cast<float>(offsets_.size() - 1);
        const float at = std::clamp(eased, 0.f, 1.f) * last;
        // At eased 1 the index would be the last offset, with none after it to blend to; capping
        // it makes the blend factor 1 instead. With five offsets, eased 0.6 is 2.4: 40% of the way
        // from offset 2 to offset 3.
        const std::size_t i = std::min(static_cast<std::size_t>(at), offsets_.size() - 2);
        Set(start_ + Vector3::Lerp(offsets_[i], offsets_[i + 1], at - static_cast<float>(i)), snap);
        return -1;
    }

private:
    std::vector<Vector3> offsets_;
    Vector3 start_;
};

// The shared answer to a null transform: an error that names the shortcut called, and an empty
// handle in place of a tween.
TweenHandle Invalid(const char* what) {
    Log::Error(std::string("Tween::") + what + ": no transform given");
    return {};
}

// Hands ownership of the core to the tween system and ties the tween to its transform. Callers
// have checked `t` for null already.
TweenHandle OnTransform(Transform* t, std::unique_ptr<TweenCore> core, float duration) {
    return TweenSystem::CreateTweener(std::move(core), duration).SetTarget(t);
}

// The current value is not read here; the core gets a getter for it. Getter and setter look the
// transform up on each call, and the setter writes all three components.
TweenHandle Vector(const char* what, Transform* t, Channel channel, Vector3 end, float duration) {
    if (!t) return Invalid(what);
    Handle<Transform> h(t);
    auto getter = [h, channel]() -> Vector3 {
        Transform* tr = h.Get();
        return tr ? Read(tr, channel) : Vector3{};
    };
    auto setter = [h, channel](Vector3 v) {
        if (Transform* tr = h.Get()) Write(tr, channel, v);
    };
    return OnTransform(t, std::make_unique<ValueCore<Vector3>>(getter, setter, end), duration);
}

// One axis (0: x, 1: y, 2: z) of a channel, the others left as they are at every update.
TweenHandle Axis(const char* what, Transform* t, Channel channel, int axis, float end, float duration) {
    if (!t) return Invalid(what);
    Handle<Transform> h(t);
    auto getter = [h, channel, axis]() -> float {
        Transform* tr = h.Get();
        if (!tr) return 0.f;
        const Vector3 v = Read(tr, channel);
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    };
    auto setter = [h, channel, axis](float value) {
        Transform* tr = h.Get();
        if (!tr) return;
        // The vector is read again at each write so that only one component changes; this is what
        // lets MoveX and MoveY run on one transform together.
        Vector3 v = Read(tr, channel);
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
        Write(tr, channel, v);
    };
    return OnTransform(t, std::make_unique<ValueCore<float>>(getter, setter, end), duration);
}

// The member pointer chooses which Vector2 is tweened, so one body serves every such field. The
// value is assigned straight to the field.
TweenHandle RectField(const char* what, RectTransform* t, Vector2 RectTransform::*field, Vector2 end,
                      float duration) {
    if (!t) return Invalid(what);
    Handle<RectTransform> h(t);
    auto getter = [h, field]() -> Vector2 {
        RectTransform* tr = h.Get();
        return tr ? tr->*field : Vector2{};
    };
    auto setter = [h, field](Vector2 v) {
        if (RectTransform* tr = h.Get()) tr->*field = v;
    };
    return OnTransform(t, std::make_unique<ValueCore<Vector2>>(getter, setter, end), duration);
}

TweenHandle MakePath(const char* what, Transform* t, Channel channel, std::vector<Vector3> waypoints,
                     float duration, PathType type, int resolution) {
    if (!t) return Invalid(what);
    return OnTransform(t, std::make_unique<PathCore>(t, channel, std::move(waypoints), type, resolution),
                       duration);
}

TweenHandle MakeJump(const char* what, Transform* t, Channel channel, Vector3 end, float power, int jumps,
                     float duration, bool peakAtEnd = false) {
    if (!t) return Invalid(what);
    return OnTransform(t, std::make_unique<JumpCore>(t, channel, end, power, jumps, peakAtEnd), duration);
}

TweenHandle MakePunch(const char* what, Transform* t, Channel channel, Vector3 punch, float duration,
                      float vibrato, float elasticity) {
    if (!t) return Invalid(what);
    // Vibrato is in swings per second, so the core gets the total: 10 over 0.5 seconds is 5
    // cycles. The core raises anything below 1 to 1.
    return OnTransform(t, std::make_unique<PunchCore>(t, channel, punch, vibrato * duration, elasticity),
                       duration);
}

TweenHandle MakeShake(const char* what, Transform* t, Channel channel, float duration, Vector3 strength,
                      float vibrato, float randomness) {
    if (!t) return Invalid(what);
    // Vibrato counts offsets per second: 10 over 0.25 seconds is 2.5, which lround takes to 3.
    // Very short shakes are raised to two steps by the core.
    const int steps = static_cast<int>(std::lround(vibrato * duration));
    return OnTransform(t, std::make_unique<ShakeCore>(t, channel, strength, steps, randomness), duration);
}

}  // namespace

TweenHandle Tween::Move(Transform* t, Vector3 end, float duration) {
    return Vector("Move", t, Channel::Position, end, duration);
}
TweenHandle Tween::MoveX(Transform* t, float end, float duration) {
    return Axis("MoveX", t, Channel::Position, 0, end, duration);
}
TweenHandle Tween::MoveY(Transform* t, float end, float duration) {
    return Axis("MoveY", t, Channel::Position, 1, end, duration);
}
TweenHandle Tween::LocalMove(Transform* t, Vector3 end, float duration) {
    return Vector("LocalMove", t, Channel::LocalPosition, end, duration);
}
TweenHandle Tween::LocalMoveX(Transform* t, float end, float duration) {
    return Axis("LocalMoveX", t, Channel::LocalPosition, 0, end, duration);
}
TweenHandle Tween::LocalMoveY(Transform* t, float end, float duration) {
    return Axis("LocalMoveY", t, Channel::LocalPosition, 1, end, duration);
}
// One number sets all three axes, so proportions are not kept: a scale of (2, 1, 1) tweened to 3
// ends at (3, 3, 3).
TweenHandle Tween::Scale(Transform* t, float end, float duration) {
    return Vector("Scale", t, Channel::LocalScale, Vector3{end, end, end}, duration);
}
TweenHandle Tween::Scale(Transform* t, Vector3 end, float duration) {
    return Vector("Scale", t, Channel::LocalScale, end, duration);
}
TweenHandle Tween::ScaleX(Transform* t, float end, float duration) {
    return Axis("ScaleX", t, Channel::LocalScale, 0, end, duration);
}
TweenHandle Tween::ScaleY(Transform* t, float end, float duration) {
    return Axis("ScaleY", t, Channel::LocalScale, 1, end, duration);
}
// Works on the three Euler angles as a plain vector, not on a quaternion.
TweenHandle Tween::Rotate(Transform* t, Vector3 endDegrees, float duration) {
    return Vector("Rotate", t, Channel::Euler, endDegrees, duration);
}
TweenHandle Tween::LocalRotate(Transform* t, Vector3 endDegrees, float duration) {
    return Vector("LocalRotate", t, Channel::LocalEuler, endDegrees, duration);
}
TweenHandle Tween::AnchorPos(RectTransform* t, Vector2 end, float duration) {
    return RectField("AnchorPos", t, &RectTransform::anchoredPosition, end, duration);
}
TweenHandle Tween::SizeDelta(RectTransform* t, Vector2 end, float duration) {
    return RectField("SizeDelta", t, &RectTransform::sizeDelta, end, duration);
}
// The waypoints are moved along to the core, which owns its copy for the life of the tween.
TweenHandle Tween::Path(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                        int resolution) {
    return MakePath("Path", t, Channel::Position, std::move(waypoints), duration, type, resolution);
}
TweenHandle Tween::LocalPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                             int resolution) {
    return MakePath("LocalPath", t, Channel::LocalPosition, std::move(waypoints), duration, type, resolution);
}
TweenHandle Tween::Jump(Transform* t, Vector3 end, float jumpPower, int numJumps, float duration) {
    return MakeJump("Jump", t, Channel::Position, end, jumpPower, numJumps, duration);
}
TweenHandle Tween::LocalJump(Transform* t, Vector3 end, float jumpPower, int numJumps, float duration) {
    return MakeJump("LocalJump", t, Channel::LocalPosition, end, jumpPower, numJumps, duration);
}
// The power of 0 is only a placeholder: with peakAtEnd set, the core's Begin replaces it with the
// height difference to `point`.
TweenHandle Tween::JumpTowards(Transform* t, Vector3 point, int numJumps, float duration) {
    return MakeJump("JumpTowards", t, Channel::Position, point, 0, numJumps, duration, true);
}
// The local position is punched, so the object still follows a parent that moves meanwhile.
TweenHandle Tween::PunchPosition(Transform* t, Vector3 punch, float duration, float vibrato,
                                 float elasticity) {
    return MakePunch("PunchPosition", t, Channel::LocalPosition, punch, duration, vibrato, elasticity);
}
// The punch is added to the scale, not multiplied: 0.2 on a scale of 3 peaks below 3.2.
TweenHandle Tween::PunchScale(Transform* t, Vector3 punch, float duration, float vibrato, float elasticity) {
    return MakePunch("PunchScale", t, Channel::LocalScale, punch, duration, vibrato, elasticity);
}
TweenHandle Tween::PunchRotation(Transform* t, Vector3 punchDegrees, float duration, float vibrato,
                                 float elasticity) {
    return MakePunch("PunchRotation", t, Channel::LocalEuler, punchDegrees, duration, vibrato, elasticity);
}
// Like the punch it offsets the local position; a strength with z = 0 keeps the shake in the x-y
// plane.
TweenHandle Tween::ShakePosition(Transform* t, float duration, Vector3 strength, float vibrato,
                                 float randomness) {
    return MakeShake("ShakePosition", t, Channel::LocalPosition, duration, strength, vibrato, randomness);
}
TweenHandle Tween::ShakeScale(Transform* t, float duration, Vector3 strength, float vibrato,
                              float randomness) {
    return MakeShake("ShakeScale", t, Channel::LocalScale, duration, strength, vibrato, randomness);
}
// Strength is in degrees per axis, so (0, 0, 10) rocks the object about z alone, by less than 10
// degrees either way.
TweenHandle Tween::ShakeRotation(Transform* t, float duration, Vector3 strengthDegrees, float vibrato,
                                 float randomness) {
    return MakeShake("ShakeRotation", t, Channel::LocalEuler, duration, strengthDegrees, vibrato, randomness);
}

}  // namespace Engine
