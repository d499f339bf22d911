// Paths, the procedural spline, parallax layers and the sorting helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sprite_renderer.h"
#include "engine/render/sprite_shape.h"
#include "engine/testing/harness.h"
#include "game/toolkit/game_path.h"
#include "game/toolkit/parallax.h"
#include "game/toolkit/procedural_spline.h"

namespace Game {
namespace {

using Engine::GameObject;
using Engine::Vector3;

// Compares axis by axis with an absolute tolerance of 1e-4, since tangents come out of float
// divisions and rotations. EXPECT rather than ASSERT lets a failure report each wrong axis
// together with the shared label.
void ExpectNear(Vector3 seen, Vector3 expected, const std::string& what) {
    EXPECT_NEAR(seen.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(seen.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(seen.z, expected.z, 1e-4f) << what;
}

class Geometry : public ::testing::Test {
protected:
    // A spline point with its two tangent handles, under `parent`.
    SplinePoint* Point(Engine::Transform* parent, Vector3 at) {
        // The position is set after parenting, so `at` is local to the parent. The two handles
        // become children of the point and are therefore measured in the point's own turned frame.
        GameObject* o = GameObject::Create("Point", parent);
        o->transform()->SetLocalPosition(at);
        auto* p = o->AddComponent<SplinePoint>();
        p->leftTangent = GameObject::Create("Left", o->transform())->transform();
        p->rightTangent = GameObject::Create("Right", o->transform())->transform();
        return p;
    }

    // A road object holding the shape and the procedural spline over the given points;
    // the component is added disabled and enabled once its fields are set, as scene data does.
    ProceduralSpline* Road(const std::vector<Vector3>& at) {
        GameObject* road = GameObject::Create("Road");
        auto* shape = road->AddComponent<Engine::SpriteShapeController>();
        std::vector<Engine::Handle<SplinePoint>> points;
        // The points hang under the road, which stays at the origin, so the listed coordinates
        // serve as both road-local and world positions.
        for (Vector3 p : at) points.emplace_back(Point(road->transform(), p));
        GameObject* driver = GameObject::Create("Driver");
        driver->SetActive(false);
        auto* spline = driver->AddComponent<ProceduralSpline>();
        spline->controller = shape;
        spline->points = points;
        driver->SetActive(true);
        return spline;
    }

    // Each frame lasts 0.1 s. The expected background shift in the parallax test is computed from
    // this step, so changing it changes that number.
    Engine::Testing::Harness harness{0.1};
};

// The offset between the points is (6, 3, 0). A third of it is (2, 1, 0), stored as the first
// point's right tangent and, negated, as the last point's left one. The outer sides have no
// neighbour and stay at zero.
TEST_F(Geometry, TwoPointSplineTangentsAreAThirdOfTheDistance) {
    ProceduralSpline* road = Road({{0, 0, 0}, {6, 3, 0}});
    harness.StepFrames(1);
    const SplinePoint& first = *road->points[0];
    const SplinePoint& last = *road->points[1];
    ExpectNear(first.RightTangent(), {2, 1, 0},
               "the first point's right tangent points a third of the way on");
    ExpectNear(first.LeftTangent(), {}, "the first point gets no left tangent");
    ExpectNear(last.LeftTangent(), {-2, -1, 0},
               "the last point's left tangent points a third of the way back");
    ExpectNear(last.RightTangent(), {}, "the last point gets no right tangent");

    // The component writes to two places: the handles under each point, checked above, and the
    // shape's own spline, checked here under the same indices.
    const Engine::Spline& s = road->controller->spline();
    ASSERT_EQ(s.GetPointCount(), 2) << "the shape's spline takes the points";
    ExpectNear(s.GetPosition(1), {6, 3, 0}, "positions");
    ExpectNear(s.GetRightTangent(0), {2, 1, 0}, "tangents");
    ExpectNear(s.GetLeftTangent(1), {-2, -1, 0}, "tangents");
    EXPECT_EQ(s.GetTangentMode(0), Engine::ShapeTangentMode::Continuous);
}

// The incoming step is (3, 0, 0), so a third of it back is (-1, 0, 0). The next distance is 6, and
// a third of that laid along the incoming direction gives (2, 0, 0), although the next point lies
// straight up.
TEST_F(Geometry, MiddlePointContinuesTheDirectionFromThePrevious) {
    ProceduralSpline* road = Road({{0, 0, 0}, {3, 0, 0}, {3, 6, 0}});
    harness.StepFrames(1);
    const SplinePoint& middle = *road->points[1];
    ExpectNear(middle.LeftTangent(), {-1, 0, 0}, "back towards the previous point, a third of the way");
    ExpectNear(middle.RightTangent(), {2, 0, 0},
               "on along the incoming direction, a third of the next distance");

    // The last segment grows from 6 to 9 units, so its left tangent becomes 3 units pointing down.
    // No call announces the move; the next frame picks it up.
    road->points[2]->transform()->SetLocalPosition({3, 9, 0});
    harness.StepFrames(1);
    ExpectNear(road->points[2]->LeftTangent(), {0, -3, 0}, "tangents follow moved points every frame");

    // Turned points: the handle's local position is the tangent turned by the point's rotation.
    road->points[0]->transform()->SetLocalEulerAngles({0, 0, 90});
    harness.StepFrames(1);
    ExpectNear(road->points[0]->RightTangent(), {0, 1, 0}, "the right tangent (1, 0) turned by 90 degrees");
}

TEST_F(Geometry, SplineWithFewerThanTwoPointsIsSkippedAndLoggedOnce) {
    ProceduralSpline* road = Road({{1, 1, 0}});
    // A recognisable position is planted in the shape first, so that a skipped update can be told
    // from one that cleared or overwrote the spline.
    road->controller->spline().InsertPointAt(0, {7, 7, 0});
    harness.StepFrames(5);
    EXPECT_EQ(harness.CountLog("needs a controller and at least two points"), 1) << harness.LogText();
    ExpectNear(road->controller->spline().GetPosition(0), {7, 7, 0}, "the spline is left as it was");

    // A point destroyed later: skipped again, logged once more.
    ProceduralSpline* two = Road({{0, 0, 0}, {3, 0, 0}});
    // This frame runs with both points alive and must log nothing. After the destruction the list
    // still has two entries but one handle is dead, and three frames add a single line, taking the
    // total from 1 to 2 while the first road stays silent.
    harness.StepFrames(1);
    Engine::Object::Destroy(two->points[1]->gameObject());
    harness.StepFrames(3);
    EXPECT_EQ(harness.CountLog("needs a controller and at least two points"), 2) << harness.LogText();
}

// Tiles start at x 0, 10 and 20 and shift left by distance times 2. After 4 and then 2 units they
// stand at -6, 4 and 14; the first has passed -5 and is put at 14 + 10 = 24.
TEST_F(Geometry, ParallaxRecyclesAtMostOneTilePerMove) {
    GameObject* root = GameObject::Create("Layer");
    for (int i = 0; i < 3; ++i) {
        GameObject* tile = GameObject::Create("Tile" + std::to_string(i), root->transform());
        tile->transform()->SetLocalPosition({10.f * static_cast<float>(i), 2, 1});
    }
    ParalaxLayer layer;
    layer.root = root->transform();
    layer.leftBorder = 5;
    layer.tileSize = 10;
    layer.speedMultiplier = 2;

    layer.Move(2);  // 4 to the left: the first tile at -4, inside the border
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->name(), "Tile0");
    layer.Move(1);  // at -6: past the border
    Engine::Transform* last = root->transform()->GetChild(2);
    EXPECT_EQ(last->gameObject()->name(), "Tile0") << "the first tile goes behind the last";
    ExpectNear(last->localPosition(), {24, 0, 0}, "at the last tile's x + tileSize, y and z 0");

    // The shift is 40, leaving Tile1 at -36, Tile2 at -26 and Tile0 at -16. Just the first child
    // is moved behind the last, so the order becomes Tile2, Tile0, Tile1.
    layer.Move(20);  // every tile far past the border
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->name(), "Tile2")
        << "one tile recycled by one move, however far it went";
    EXPECT_EQ(root->transform()->GetChild(2)->gameObject()->name(), "Tile1");

    // The background moves its layers by speed x the scaled frame time.
    GameObject* bg = GameObject::Create("Background");
    auto* background = bg->AddComponent<Background>();
    GameObject* farRoot = GameObject::Create("Far");
    GameObject* hill = GameObject::Create("Hill", farRoot->transform());
    background->speed = 3;
    // The border of 100 lies far beyond the 0.3 units travelled, so no recycling disturbs the
    // position being measured.
    background->layers.push_back(
        {.root = farRoot->transform(), .leftBorder = 100, .tileSize = 10, .speedMultiplier = 0.5f});
    harness.StepFrames(2);
    EXPECT_NEAR(hill->transform()->localPosition().x, -0.3f, 1e-4f) << "3 x 0.5 x 0.2 s";
}

TEST_F(Geometry, PathPointsAreFixedAtCreationAndGetPathReadsThemNow) {
    GameObject* path = GameObject::Create("Path");
    path->transform()->SetPosition({1, 0, 0});
    GameObject* a = GameObject::Create("A", path->transform());
    a->transform()->SetLocalPosition({1, 0, 0});
    GameObject* a1 = GameObject::Create("A1", a->transform());
    a1->transform()->SetLocalPosition({0, 1, 0});
    GameObject* off = GameObject::Create("Off", path->transform());
    off->SetActive(false);
    GameObject* b = GameObject::Create("B", path->transform());
    b->transform()->SetLocalPosition({3, 0, 0});
    // The component is added after its children because it collects its points at this moment. The
    // inactive "Off" is left out, which puts B at index 3.
    auto* p = path->AddComponent<Path>();
    ASSERT_EQ(p->Points.size(), 4u) << "the object, then its active descendants depth first";
    EXPECT_EQ(p->Points[1]->gameObject(), a);
    EXPECT_EQ(p->Points[2]->gameObject(), a1);
    EXPECT_EQ(p->Points[3]->gameObject(), b);

    GameObject::Create("Later", path->transform());
    // Moving the parent shifts the whole path: A goes to (1, 5, 0), A1 one unit above it to (1, 6,
    // 0), and B to (3, 5, 0).
    path->transform()->SetPosition({0, 5, 0});
    const std::vector<Vector3> now = p->GetPath();
    ASSERT_EQ(now.size(), 4u) << "a child added later is not a point";
    ExpectNear(now[0], {0, 5, 0}, "the moved path");
    ExpectNear(now[2], {1, 6, 0}, "descendants move with it");
    ExpectNear(now[3], {3, 5, 0}, "");
}

TEST_F(Geometry, SortingOrderFollowsHeight) {
    struct Case {
        float targetY;
        int expectedOrder;
    };
    // The tree stands at y 0 with order 5, and the kid gets one less or one more than that. Equal
    // height counts as in front, hence 6 for y 0.
    const Case cases[] = {{2, 4}, {0, 6}, {-1, 6}};  // higher: behind; equal or lower: in front
    GameObject* tree = GameObject::Create("Tree");
    auto* treeGroup = tree->AddComponent<Engine::SortingGroup>();
    treeGroup->sortingOrder = 5;
    GameObject* kid = GameObject::Create("Kid");
    auto* kidGroup = kid->AddComponent<Engine::SortingGroup>();
    auto* sorter = kid->AddComponent<ChangeSortingOrderRelativeAlongY>();
    sorter->target = kidGroup;
    sorter->relativeTo = treeGroup;
    for (const Case& c : cases) {
        kid->transform()->SetPosition({0, c.targetY, 0});
        harness.StepFrames(1);
        EXPECT_EQ(kidGroup->sortingOrder, c.expectedOrder) << "kid at y " << c.targetY;
    }
}

}  // namespace
}  // namespace Game
