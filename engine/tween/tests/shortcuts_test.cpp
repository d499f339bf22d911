// The shaped tweens: paths, punches, shakes, jumps, rotations past 360 degrees and the
// interface shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/random.h"
#include "engine/testing/harness.h"
#include "engine/tween/tween.h"

namespace Engine {
namespace {

// Runs the tweens whose path between start and end matters, and compares their shape with geometry
// worked out by hand. Frames last 0.01 s, so a tween of one second takes 100 frames and a frame
// count reads as a percentage. Tests either step to chosen moments or let Trace record a value on
// every frame until the tween ends, then look at extremes, distances or the last entry. The
// harness is declared before the transform, so it exists when the GameObject is created.
class TweenShapeTest : public ::testing::Test {
protected:
    Testing::Harness harness{0.01};
    Transform* transform = GameObject::Create("Mover")->transform();

    // Positions after each frame until the tween ends.
    std::vector<Vector3> Trace(TweenHandle tween, Vector3 (Transform::*read)() const = &Transform::position) {
        std::vector<Vector3> out;
        // The loop stops when the handle turns inactive, so it suits tweens that finish by
        // themselves; a paused or endless one would keep it running for ever. The first entry is
        // the value after one frame, not the start value, and the last entry is the final value.
        while (tween.IsActive()) {
            harness.StepFrames(1);
            // The getter is passed as a member pointer, so the same loop can follow world
            // position, local position or scale.
            out.push_back((transform->*read)());
        }
        return out;
    }
};

TEST_F(TweenShapeTest, CatmullRomPathPassesThroughItsPointsAtConstantSpeed) {
    const std::vector<Vector3> points = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    std::vector<int> reached;
    auto tween = Tween::Path(transform, points, 3, PathType::CatmullRom, 20)
                     .SetEase(Ease::Linear)
                     .OnWaypointChange([&](int i) { reached.push_back(i); });
    const std::vector<Vector3> trace = Trace(tween);

    // The samples need not hit a point exactly. Straight lines through the points measure 6 units,
    // and over 300 frames the curve moves a little more than 0.02 a frame, so the closest sample
    // should be about half a step away.
    for (Vector3 p : points) {
        float nearest = 1e9f;
        for (Vector3 q : trace) nearest = std::min(nearest, Vector3::Distance(p, q));
        EXPECT_LT(nearest, 0.02f) << "the path passes through (" << p.x << ", " << p.y << ")";
    }
    EXPECT_EQ(trace.back(), points.back()) << "it ends on the last point";
    // Three points give four reports, because the position the path starts from counts as well.
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3})) << "every point reported once, in order";

    float shortest = 1e9f, longest = 0;
    // Comparing the longest step with the shortest shows uneven speed without knowing the length
    // of the curve. It starts at 1 because each step needs a previous sample.
    for (std::size_t i = 1; i < trace.size(); ++i) {
        const float step = Vector3::Distance(trace[i - 1], trace[i]);
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
    }
    EXPECT_LT(longest / shortest, 1.03f) << "equal distance every frame on a linear ease";
}

TEST_F(TweenShapeTest, PathStartsFromTheCurrentPositionAndLinearPathsAreStraight) {
    transform->SetPosition({1, 1, 0});
    auto tween = Tween::Path(transform, {{3, 1, 0}, {3, 3, 0}}, 1, PathType::Linear).SetEase(Ease::Linear);
    // The path is 2 units along x and then 2 along y. Progress is measured over the whole length:
    // 25% is 1 unit, giving (2, 1), and 75% is 3 units, which rounds the corner and gives (3, 2).
    harness.StepFrames(25);
    EXPECT_NEAR(transform->position().x, 2, 1e-3f) << "a quarter of 4 units from (1, 1)";
    EXPECT_NEAR(transform->position().y, 1, 1e-3f);
    harness.StepFrames(50);
    EXPECT_NEAR(transform->position().x, 3, 1e-3f);
    EXPECT_NEAR(transform->position().y, 2, 1e-3f);
    // The returned samples are not needed here; the call just runs the remaining frames until the
    // tween ends.
    Trace(tween);
    EXPECT_EQ(transform->position(), (Vector3{3, 3, 0}));
}

TEST_F(TweenShapeTest, CubicBezierEndsOnEachSegmentEnd) {
    // The three points form one segment: two control points and then the end, with the current
    // position (0, 0, 0) as the start. Its height is y = 3t(1 - t), which peaks at 0.75 for t =
    // 0.5. The curve therefore stays below the control points at y = 1.
    auto tween = Tween::Path(transform, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1, PathType::CubicBezier);
    const std::vector<Vector3> trace = Trace(tween);
    EXPECT_EQ(trace.back(), (Vector3{1, 0, 0}));
    const float highest =
        std::max_element(trace.begin(), trace.end(), [](Vector3 a, Vector3 b) { return a.y < b.y; })->y;
    EXPECT_NEAR(highest, 0.75f, 0.02f) << "the curve bends towards its control points";
}

TEST_F(TweenShapeTest, PunchSwingsOutAndReturnsToTheStart) {
    transform->SetLocalPosition({1, 1, 0});
    const std::vector<Vector3> trace =
        Trace(Tween::PunchPosition(transform, {1, 0, 0}, 1, 4, 0.5f).SetEase(Ease::Linear),
              &Transform::localPosition);
    // The extremes begin outside any reachable value, so the first sample replaces both.
    float most = -1e9f, least = 1e9f;
    for (Vector3 p : trace) {
        most = std::max(most, p.x);
        least = std::min(least, p.x);
    }
    EXPECT_GT(most, 1.8f) << "nearly the whole punch at the first swing";
    EXPECT_LT(least, 1.f) << "elasticity swings it back past the start";
    // Both sides are distances from the start at x = 1: how far it went back, against half of how
    // far it went out, matching the elasticity of 0.5.
    EXPECT_LT(1 - least, 0.5f * (most - 1)) << "but by at most half as much as it swung out";
    EXPECT_EQ(trace.back(), (Vector3{1, 1, 0})) << "back at the start";
}

TEST_F(TweenShapeTest, PunchWithoutElasticityNeverPassesTheStart) {
    const std::vector<Vector3> trace =
        Trace(Tween::PunchScale(transform, {0.5f, 0.5f, 0}, 0.5f, 10, 0), &Transform::localScale);
    // The scale starts at 1 and the punch adds to it. The comparison has no tolerance, so even a
    // rounding error below 1 would fail.
    for (Vector3 s : trace) EXPECT_GE(s.x, 1.f);
    EXPECT_EQ(trace.back(), Vector3::One());
}

TEST_F(TweenShapeTest, ShakeStaysWithinItsStrengthEndsAtTheStartAndReplaysFromASeed) {
    // Position and seed are both reset before the tween is made, so two calls begin from the same
    // state. Starting at zero also lets the samples be read directly as offsets from the start.
    auto shake = [&] {
        transform->SetLocalPosition({});
        Random::InitState(99);
        return Trace(Tween::ShakePosition(transform, 0.5f, {0.3f, 0.2f, 0}, 20), &Transform::localPosition);
    };
    const std::vector<Vector3> first = shake();
    for (Vector3 p : first) {
        EXPECT_LE(std::abs(p.x), 0.3f + 1e-5f);
        EXPECT_LE(std::abs(p.y), 0.2f + 1e-5f);
    }
    // The bounds above would also hold for a tween that does nothing, so one sample a quarter of
    // the way in has to be off the start.
    EXPECT_GT(std::abs(first[first.size() / 4].x) + std::abs(first[first.size() / 4].y), 0.f) << "it shakes";
    EXPECT_EQ(first.back(), Vector3{});
    EXPECT_EQ(shake(), first) << "the same seed gives the same shake";
}

TEST_F(TweenShapeTest, JumpArcsOverALinearMove) {
    // Two jumps of height 2 share one second, so each takes 50 frames, while x and z move evenly
    // over the whole time.
    Tween::Jump(transform, {4, 0, 2}, 2, 2, 1).SetEase(Ease::Linear);
    harness.StepFrames(25);
    EXPECT_NEAR(transform->position().x, 1, 1e-3f);
    EXPECT_NEAR(transform->position().y, 2, 1e-3f) << "top of the first jump";
    EXPECT_NEAR(transform->position().z, 0.5f, 1e-3f);
    harness.StepFrames(25);
    EXPECT_NEAR(transform->position().y, 0, 1e-3f) << "landed between the jumps";
    // Frame 62 is 12 frames into the second jump, u = 12 / 50 = 0.24. The arc 4u(1 - u) scaled by
    // the height gives 8 · 0.24 · 0.76 = 1.4592.
    harness.StepFrames(12);
    EXPECT_NEAR(transform->position().y, 2 * 4 * 0.24f * 0.76f, 1e-3f)
        << "on the parabola of the second jump";
    harness.StepFrames(38);
    EXPECT_EQ(transform->position(), (Vector3{4, 0, 2}));
}

TEST_F(TweenShapeTest, JumpTowardsTopsAtThePointAndLandsAtTheStartHeight) {
    transform->SetPosition({0, 1, 0});
    // The jump height is the difference between the point and the start, 3 - 1 = 2. After 38
    // frames the first of the two jumps is at u = 38 / 50 = 0.76, so y is 1 + 1.4592 = 2.4592.
    Tween::JumpTowards(transform, {4, 3, 2}, 2, 1).SetEase(Ease::Linear);
    harness.StepFrames(25);
    EXPECT_NEAR(transform->position().x, 1, 1e-3f);
    EXPECT_NEAR(transform->position().y, 3, 1e-3f) << "the point's height is the top of the first jump";
    harness.StepFrames(13);
    // 76% through the first jump, falling: the mirror of OutQuad is the same arc 4u(1 - u).
    EXPECT_NEAR(transform->position().y, 1 + 2 * 4 * 0.76f * 0.24f, 1e-3f);
    harness.StepFrames(12);
    EXPECT_NEAR(transform->position().y, 1, 1e-3f) << "back at the start height between the jumps";
    harness.StepFrames(50);
    EXPECT_EQ(transform->position(), (Vector3{4, 1, 2})) << "lands at the point's x and z, at its own height";
}

TEST_F(TweenShapeTest, RotationGoesPast360TheLongWay) {
    Tween::LocalRotate(transform, {0, 0, 720}, 1).SetEase(Ease::Linear);
    // The angles are interpolated as plain numbers and read back unwrapped, so half way is 360
    // rather than 0, and two full turns end at 720.
    harness.StepFrames(50);
    EXPECT_NEAR(transform->localEulerAngles().z, 360, 1e-2f);
    harness.StepFrames(50);
    EXPECT_NEAR(transform->localEulerAngles().z, 720, 1e-2f);

    transform->SetLocalEulerAngles({0, 0, 10});
    Tween::LocalRotate(transform, {0, 0, 350}, 1).SetEase(Ease::Linear);
    harness.StepFrames(50);
    EXPECT_NEAR(transform->localEulerAngles().z, 180, 1e-2f) << "10 to 350 goes through 180, not through 0";
}

// Rotate turns the world angles: under a parent turned by 30 degrees, the child's own angle
// is what is left over.
TEST_F(TweenShapeTest, RotateTurnsTheWorldAnglesAndLocalRotateTheOwnOnes) {
    Transform* parent = GameObject::Create("Turntable")->transform();
    parent->SetEulerAngles({0, 0, 30});
    // Passing false keeps the child's own rotation, so it takes on the parent's 30 degrees in the
    // world. That is the start value of the world tween below.
    transform->SetParent(parent, false);
    Tween::Rotate(transform, {0, 0, 90}, 1).SetEase(Ease::Linear);
    harness.StepFrames(50);
    EXPECT_NEAR(transform->eulerAngles().z, 60, 1e-2f) << "half way from the world's 30 to 90";
    harness.StepFrames(50);
    EXPECT_NEAR(transform->eulerAngles().z, 90, 1e-2f);
    EXPECT_NEAR(transform->localEulerAngles().z, 60, 1e-2f);

    // The child's own angle goes from 60 back to 0.
    Tween::LocalRotate(transform, {0, 0, 0}, 1).SetEase(Ease::Linear);
    harness.StepFrames(100);
    EXPECT_NEAR(transform->eulerAngles().z, 30, 1e-2f) << "the parent's turn alone";

    EXPECT_FALSE(Tween::Rotate(nullptr, {0, 0, 90}, 1).IsActive());
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "Tween::Rotate: no transform given"))
        << harness.LogText();
}

TEST_F(TweenShapeTest, InterfaceAndGenericValueTweens) {
    RectTransform* rect = GameObject::Create("Panel")->EnsureRectTransform();
    Tween::AnchorPos(rect, {100, -50}, 1).SetEase(Ease::Linear);
    Tween::SizeDelta(rect, {200, 300}, 1).SetEase(Ease::Linear);
    Color color = Color::White();
    // The value type comes from the getter and setter, here Color. Both hold the local by
    // reference, so it has to outlive the tween.
    Tween::To([&] { return color; }, [&](Color c) { color = c; }, Color::Clear(), 1.f).SetEase(Ease::Linear);
    harness.StepFrames(50);
    EXPECT_NEAR(rect->anchoredPosition.x, 50, 1e-3f);
    // The height starts at 100, so half way to 300 is 200.
    EXPECT_NEAR(rect->sizeDelta.y, 200, 1e-3f);
    EXPECT_NEAR(color.a, 0.5f, 1e-4f);
    harness.StepFrames(50);
    EXPECT_EQ(rect->anchoredPosition, (Vector2{100, -50}));
    EXPECT_EQ(color, Color::Clear());
}

TEST_F(TweenShapeTest, ShortcutsWithoutATransformLogAndReturnAnInactiveHandle) {
    // A shortcut given no transform still returns a handle, so a chained call on the result needs
    // no null check.
    auto tween = Tween::Move(nullptr, {1, 1, 1}, 1);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "Move"));
}

}  // namespace
}  // namespace Engine
