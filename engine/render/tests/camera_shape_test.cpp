// Virtual cameras (which one is live, the blend of the real camera) and sprite shapes
// (tangent modes, tessellation only after a change, drawing among the sprites).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_shape.h"
#include "engine/render/virtual_camera.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Checks how virtual cameras steer the real camera, and how sprite shapes are tessellated and
// drawn, on a headless renderer. Both fixtures start the renderer and make a tagged main camera.
// Most tests then build a small scene, step frames through the harness, and read back the camera,
// the tessellation counter or single pixels. The spline tangent test needs neither fixture and
// works on a bare spline.
class VirtualCameras : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // camera without checking it.
        ASSERT_TRUE(Renderer::Init({.headless = true, .width = 200, .height = 200}));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        // The virtual cameras below sit at z 0, so finding -10 afterwards shows that the real
        // camera keeps its own depth.
        camera->transform()->SetPosition({0, 0, -10});
    }

    // The component is enabled as it is added, so the order of these calls settles ties in
    // priority.
    VirtualCamera* Make(const char* name, Vector3 at, int priority, float size) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(at);
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->orthographicSize = size;
        return v;
    }

    // Steps of 0.1, so ten frames make up the one-second blend used below.
    Testing::Harness harness{0.1};
    Camera* camera = nullptr;
};

TEST_F(VirtualCameras, HighestPriorityIsLiveAndTiesGoToTheLastEnabled) {
    VirtualCamera* low = Make("Low", {}, 5, 5);
    VirtualCamera* high = Make("High", {}, 10, 5);
    EXPECT_EQ(CameraBrain::Live(), high) << "the higher priority is live";
    VirtualCamera* tie = Make("Tie", {}, 10, 5);
    EXPECT_EQ(CameraBrain::Live(), tie) << "of equal priorities the one enabled last";
    // Off and on again makes this camera the latest of the two with priority 10, without making a
    // new one.
    high->SetEnabled(false);
    high->SetEnabled(true);
    EXPECT_EQ(CameraBrain::Live(), high) << "enabled again, it is the most recent";
    // The two rivals drop out in different ways, one by its component and one by its object, which
    // leaves only priority 5.
    high->SetEnabled(false);
    tie->gameObject()->SetActive(false);
    EXPECT_EQ(CameraBrain::Live(), low) << "disabled and inactive cameras are not live";
}

TEST_F(VirtualCameras, FirstLiveCameraCutsAndAChangeBlendsToTheTargetAtItsTime) {
    // With a linear curve, half the time is also half the distance, so the midway values can be
    // worked out by hand.
    CameraBrain::SetDefaultBlend({.time = 1, .curve = Ease::Linear});
    Make("A", {0, 0, 0}, 10, 4);
    harness.StepFrames(1);
    EXPECT_EQ(camera->transform()->position(), (Vector3{0, 0, -10})) << "cut to the first camera, z kept";
    EXPECT_FLOAT_EQ(camera->orthographicSize, 4);

    VirtualCamera* b = Make("B", {10, 4, 0}, 20, 8);
    // This frame starts the blend but adds no progress; the five after it make up the first half.
    harness.StepFrames(1);
    EXPECT_TRUE(CameraBrain::IsBlending());
    harness.StepFrames(5);  // half of the blend
    // Halfway from x 0 to 10 is 5, and from size 4 to 8 is 6.
    EXPECT_NEAR(camera->transform()->position().x, 5, 1e-3f) << "halfway at half the time (linear)";
    EXPECT_NEAR(camera->orthographicSize, 6, 1e-3f);
    harness.StepFrames(5);
    EXPECT_NEAR(camera->transform()->position().x, 10, 1e-4f) << "at the target when the time is up";
    EXPECT_NEAR(camera->transform()->position().y, 4, 1e-4f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 8);
    EXPECT_FALSE(CameraBrain::IsBlending());

    // With the blend over, a move of the live camera shows up in full on the next frame.
    b->transform()->SetPosition({12, 4, 0});
    harness.StepFrames(1);
    EXPECT_NEAR(camera->transform()->position().x, 12, 1e-4f) << "the live camera is followed";

    // Camera A, still at the origin, is the only one left to blend to.
    Object::DestroyImmediate(b->gameObject());
    harness.StepFrames(1);
    EXPECT_TRUE(CameraBrain::IsBlending()) << "the live camera's destruction blends to the next";
    harness.StepFrames(10);
    EXPECT_NEAR(camera->transform()->position().x, 0, 1e-4f);

    CameraBrain::SetDefaultBlend({.time = 0});
    // Priority 40 beats A's 10, so the live camera changes and only the blend time decides between
    // a cut and a blend.
    Make("C", {7, 7, 0}, 40, 5);
    harness.StepFrames(1);
    EXPECT_EQ(camera->transform()->position(), (Vector3{7, 7, -10})) << "a blend time of 0 cuts";
    EXPECT_FALSE(CameraBrain::IsBlending());
}

TEST_F(VirtualCameras, FollowTargetGivesThePosition) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({3, -2, 0});
    // Its own position is the origin, so the car's coordinates can only come from following.
    VirtualCamera* v = Make("Follow", {}, 10, 5);
    v->follow = car->transform();
    harness.StepFrames(1);
    EXPECT_EQ(camera->transform()->position(), (Vector3{3, -2, -10}));
    Object::DestroyImmediate(car);
    harness.StepFrames(1);
    EXPECT_EQ(camera->transform()->position(), (Vector3{0, 0, -10})) << "a gone target: its own position";
}

TEST(SplineTangents, ModesShapeTheCurve) {
    Spline s;
    s.InsertPointAt(0, {0, 0, 0});
    s.InsertPointAt(1, {3, 0, 0});
    s.SetRightTangent(0, {0, 3, 0});
    s.SetLeftTangent(1, {0, 3, 0});
    s.SetTangentMode(1, ShapeTangentMode::Broken);
    struct Case {
        ShapeTangentMode mode;
        float midY;
    };
    // The mid point of the cubic: (p0 + 3 p1 + 3 p2 + p3) / 8.
    const Case cases[] = {{ShapeTangentMode::Linear, 0.f},
                          {ShapeTangentMode::Broken, 2.25f},
                          {ShapeTangentMode::Continuous, 2.25f}};
    // Point 1 stays Broken, so its control point (3,3,0) adds 3 * 3 / 8 = 1.125 to the middle in
    // each case. The right tangent of point 0 adds as much again, unless point 0 is Linear.
    for (const Case& c : cases) {
        s.SetTangentMode(0, c.mode);
        // One segment with two samples gives the start, the middle and the end, so index 1 is t =
        // 0.5.
        std::vector<Vector3> points = s.Tessellate(2);
        ASSERT_EQ(points.size(), 3u);
        const float expected = c.mode == ShapeTangentMode::Linear ? 1.125f : c.midY;
        EXPECT_NEAR(points[1].y, expected, 1e-4f) << "mode " << static_cast<int>(c.mode);
    }
    s.SetTangentMode(1, ShapeTangentMode::Continuous);
    // The left tangent becomes (-3,0,0), which moves the control point to (0,0,0). It adds no
    // height now, and only the 1.125 from point 0 remains.
    s.SetRightTangent(1, {1, 0, 0});
    // Continuous: the left tangent turns opposite to the right one, keeping its length 3.
    EXPECT_NEAR(s.Tessellate(2)[1].y, 1.125f, 1e-4f) << "continuous flattens the left tangent";
}

class SpriteShapes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Renderer::Init({.headless = true, .width = 320, .height = 240}));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        // Half the view's height is 3 units over 120 pixels, so one world unit is 40 pixels; the
        // pixel lookups below depend on it.
        camera->orthographicSize = 3;
        // With blue at 0.35 the background stays clear of the blue limits that the fill tests use.
        camera->backgroundColor = {0.45f, 0.78f, 0.35f, 1};
    }

    // A road's layer along the same four points; tangents a third of the way to the
    // neighbours, so the road bends smoothly.
    SpriteShapeController* Layer(const char* name, float width, Color color, int order) {
        GameObject* o = GameObject::Create(name);
        auto* shape = o->AddComponent<SpriteShapeController>();
        const Vector3 points[] = {{-6, -2.2f, 0}, {-2, -1.6f, 0}, {1.5f, 1.6f, 0}, {6, 1.2f, 0}};
        Spline& s = shape->spline();
        for (int i = 0; i < 4; ++i) s.InsertPointAt(i, points[i]);
        for (int i = 0; i < 4; ++i) {
            // The first and last points stand in for their missing neighbour, so their direction
            // follows their only segment.
            const Vector3 prev = points[i > 0 ? i - 1 : i], next = points[i < 3 ? i + 1 : i];
            const Vector3 dir = (next - prev).Normalized();
            s.SetTangentMode(i, ShapeTangentMode::Continuous);
            // The minus sign points the tangent back towards the previous point. For point 1 that
            // neighbour is about 4.05 away, so the tangent is about 1.35 long.
            if (i > 0) s.SetLeftTangent(i, dir * (-Vector3::Distance(points[i], prev) / 3));
            if (i < 3) s.SetRightTangent(i, dir * (Vector3::Distance(points[i], next) / 3));
        }
        shape->edgeWidth = width;
        shape->edgeColor = color;
        shape->sortingOrder = order;
        return shape;
    }

    Testing::Harness harness;
    Camera* camera = nullptr;
};

TEST_F(SpriteShapes, TessellatesOnlyAfterTheSplineChanges) {
    SpriteShapeController* road = Layer("Road", 1, {0.3f, 0.3f, 0.3f, 1}, 0);
    harness.StepFrames(3);
    EXPECT_EQ(road->tessellations(), 1) << "three frames of an unchanged spline, one tessellation";
    // Writes back the stored value, which the setter compares and ignores, so the version stays.
    road->spline().SetPosition(1, road->spline().GetPosition(1));
    harness.StepFrames(1);
    EXPECT_EQ(road->tessellations(), 1) << "setting the same value is no change";
    road->spline().SetPosition(1, {-2, -1, 0});
    harness.StepFrames(2);
    EXPECT_EQ(road->tessellations(), 2) << "a moved point tessellates once more";
    // The width is a plain field that raises no version; the rebuild comes from comparing it with
    // the width last built.
    road->edgeWidth = 2;
    harness.StepFrames(1);
    EXPECT_EQ(road->tessellations(), 3) << "a new width rebuilds the band";
}

TEST_F(SpriteShapes, ClosedShapeFillsItsInside) {
    GameObject* o = GameObject::Create("Pond");
    auto* pond = o->AddComponent<SpriteShapeController>();
    Spline& s = pond->spline();
    const Vector3 corners[] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    for (int i = 0; i < 4; ++i) s.InsertPointAt(i, corners[i]);
    // Splines start open, so without this call there would be no inside to fill.
    s.SetOpenEnded(false);
    pond->fillColor = {0.2f, 0.4f, 0.9f, 1};
    // No band is drawn at width 0, so the pixels show only fill or background.
    pond->edgeWidth = 0;
    harness.StepFrames(1);
    const Color middle = Renderer::ReadPixel(160, 120);
    EXPECT_GT(middle.b, 0.8f) << "the inside is filled";
    // The fill colour stays set, so closing alone decides whether the middle is painted.
    s.SetOpenEnded(true);
    harness.StepFrames(1);
    EXPECT_LT(Renderer::ReadPixel(160, 120).b, 0.5f) << "an open spline has no inside";
}

TEST_F(SpriteShapes, AConcaveFillKeepsItsCutWhenTurnedMirroredOrMoved) {
    GameObject* o = GameObject::Create("L-shaped pond");
    auto* pond = o->AddComponent<SpriteShapeController>();
    Spline& s = pond->spline();
    // An L: the upper right quarter of the square is cut out.
    const Vector3 corners[] = {{-2, -2, 0}, {-2, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, -2, 0}};
    // Corner (0,0) points inwards, so a cut that ignored the concave shape would spill into the
    // empty quarter.
    for (int i = 0; i < 6; ++i) s.InsertPointAt(i, corners[i]);
    s.SetOpenEnded(false);
    pond->fillColor = {0.2f, 0.4f, 0.9f, 1};
    pond->edgeWidth = 0;
    struct Case {
        const char* what;
        Vector3 euler, scale, position;
        Vector2 notch;  // world units: where the cut-out quarter is now
    };
    // Each notch is the local point (1,1) after the transform. In the last case a half turn gives
    // (-1,-1), and the move by 0.5 makes it (-0.5,-1).
    const Case cases[] = {
        {"as made", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1}},
        {"turned a quarter", {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, {-1, 1}},
        {"mirrored", {0, 0, 0}, {-1, 1, 1}, {0, 0, 0}, {-1, 1}},
        {"moved and turned back", {0, 0, 180}, {1, 1, 1}, {0.5f, 0, 0}, {-0.5f, -1}},
    };
    // The view's centre is pixel (160,120) and y grows upwards, so world (1,1) is read at
    // (200,160).
    auto blue = [](Vector2 world) {
        const Color c =
            Renderer::ReadPixel(static_cast<int>(160 + 40 * world.x), static_cast<int>(120 + 40 * world.y));
        return c.b > 0.8f;
    };
    for (const Case& c : cases) {
        o->transform()->SetLocalEulerAngles(c.euler);
        o->transform()->SetLocalScale(c.scale);
        o->transform()->SetPosition(c.position);
        harness.StepFrames(1);
        EXPECT_FALSE(blue(c.notch)) << c.what << ": the cut-out quarter stays empty";
        const Vector2 centre{c.position.x, c.position.y};
        // Mirrors the notch through the shape's centre: with the centre at (0.5,0), (-0.5,-1)
        // becomes (1.5,1).
        const Vector2 opposite = centre - (c.notch - centre);
        EXPECT_TRUE(blue(opposite)) << c.what << ": the quarter across from it is filled";
        // Flips only y, which lands in one of the two quarters beside the notch; it must be filled
        // too.
        EXPECT_TRUE(blue({centre.x + (c.notch.x - centre.x), centre.y - (c.notch.y - centre.y)})) << c.what;
    }
    EXPECT_EQ(pond->tessellations(), 1) << "transforms move the points, the outline is cut once";
}

TEST_F(SpriteShapes, CurvedRoadFromFourPoints) {
    // The layers share one curve and differ in width and order. Each side of the kerb shows for
    // (1.7 - 1.4) / 2 = 0.15 units, or 6 pixels.
    Layer("Kerb", 1.7f, {0.95f, 0.95f, 0.92f, 1}, 0);
    Layer("Asphalt", 1.4f, {0.32f, 0.33f, 0.36f, 1}, 1);
    Layer("Centre line", 0.08f, {1.0f, 0.85f, 0.1f, 1}, 2);
    harness.StepFrames(1);

    // The road crosses the middle of the view (the curve passes near the origin).
    const Color centre = Renderer::ReadPixel(160, 120);
    // This pixel is world (-3.5,2.5), well above the road, which is still below y = -1 there.
    const Color grass = Renderer::ReadPixel(20, 220);
    EXPECT_GT(grass.g, 0.7f) << "grass away from the road";
    EXPECT_LT(std::abs(centre.r - centre.b), 0.35f) << "grey or yellow on the road, not grass";

    auto file = Testing::TempDir() / "sprite_shape_road.png";
    ASSERT_TRUE(Renderer::Screenshot(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 500u);
    // When the variable is set, the picture is also copied to the folder it names. Overwriting
    // lets repeated runs succeed; a missing folder makes the copy throw.
    if (const char* keep = std::getenv("PROFESSIONS_KEEP_SHOTS"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace Engine
