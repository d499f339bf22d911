// The toolkit's motion types read from scene data as the shipped scenes write them: easing
// by name, settings records, lists of layer records and references, and a shape's spline.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/render/render_types.h"
#include "engine/render/sprite_shape.h"
#include "engine/testing/harness.h"
#include "game/toolkit/motion_types.h"
#include "game/toolkit/parallax.h"
#include "game/toolkit/procedural_spline.h"
#include "game/toolkit/rotators.h"
#include "game/toolkit/show_object.h"

namespace Game {
namespace {

// References go by id and may point forward: the spline names point 7 before its object appears.
// An id can belong to an object or a component, and object 1 fills fields that hold a transform.
// The rotator's settings are written as a list with one record but land in a single settings
// value.
constexpr const char* kScene = R"({
  "objects": [
    {"id": 1, "name": "Panel"},
    {"id": 2, "name": "Up", "transform": {"position": [0, 3, 0]}},
    {"id": 3, "name": "Shower", "components": [
      {"type": "MoveTransform", "fields": {"target": {"ref": 1}, "visiblePoint": {"ref": 2},
        "hidenPoint": {"ref": 1}, "showTime": 0.25, "showEase": "InBack", "hideEase": "Linear"}},
      {"type": "SimpleRotator", "fields": {"target": {"ref": 1},
        "settings": [{"Time": 2, "Delay": 0.5, "Ease": "OutBounce"}]}},
      {"type": "Background", "fields": {"speed": 4,
        "layers": [{"root": {"ref": 1}, "leftBorder": 12, "tileSize": 8, "speedMultiplier": 0.5}]}}
    ]},
    {"id": 4, "name": "Road", "components": [
      {"type": "SpriteShapeController", "id": 5, "fields": {
        "points": [[0, 0, 0], [4, 1, 0]], "rightTangents": [[1, 0, 0], [0, 0, 0]],
        "tangentModes": ["Broken", "Linear"], "edgeWidth": 1.5}},
      {"type": "ProceduralSpline", "fields": {"controller": {"ref": 5}, "points": [{"ref": 7}]}}
    ], "children": [
      {"id": 6, "name": "P0", "components": [{"type": "SplinePoint", "id": 7,
        "fields": {"tangetMode": "Broken"}}]}
    ]}
  ]
})";

// Types are registered before the text is parsed, since components are found by their type names.
// The engine's core and render types are needed beside the toolkit's because the road uses
// SpriteShapeController.
TEST(MotionSceneData, ToolkitTypesReadTheirFieldsByName) {
    Engine::Testing::Harness harness;
    // The registry is shared by the whole process, so it is emptied first to keep registrations
    // from other tests out of this one.
    Engine::TypeRegistry::Reset();
    Engine::RegisterCoreTypes();
    Engine::RegisterRenderTypes();
    RegisterMotionTypes();
    Engine::Scene scene = Engine::SceneManager::CreateScene("Motion");
    Engine::SceneManager::SetActiveScene(scene);
    std::string error;
    // A failed load has to stop the test here, because the lines below dereference objects and
    // components that the load creates. The parser's message is printed with the failure.
    ASSERT_TRUE(Engine::SceneFile::LoadTextInto(kScene, "Scenes/Motion.json", scene, error)) << error;

    auto* show = harness.Find("Shower")->GetComponent<MoveTransform>();
    ASSERT_NE(show, nullptr);
    // The file refers to the object with id 1, and the loader turns that into the transform the
    // field holds.
    EXPECT_EQ(show->target->gameObject(), harness.Find("Panel"));
    EXPECT_EQ(show->showEase, Engine::Ease::InBack);
    EXPECT_FLOAT_EQ(show->showTime, 0.25f);

    auto* rotator = harness.Find("Shower")->GetComponent<SimpleRotator>();
    EXPECT_FLOAT_EQ(rotator->settings.Time, 2);
    EXPECT_FLOAT_EQ(rotator->settings.Delay, 0.5f);
    EXPECT_EQ(rotator->settings.Ease, Engine::Ease::OutBounce);

    auto* background = harness.Find("Shower")->GetComponent<Background>();
    ASSERT_EQ(background->layers.size(), 1u);
    EXPECT_FLOAT_EQ(background->layers[0].tileSize, 8);
    EXPECT_FLOAT_EQ(background->layers[0].speedMultiplier, 0.5f);

    auto* shape = harness.Find("Road")->GetComponent<Engine::SpriteShapeController>();
    const Engine::Spline& s = shape->spline();
    // The count is asserted before positions and tangents are read by index. These points come
    // from the shape's own fields, not from the procedural spline beside it.
    ASSERT_EQ(s.GetPointCount(), 2);
    EXPECT_EQ(s.GetPosition(1), (Engine::Vector3{4, 1, 0}));
    EXPECT_EQ(s.GetRightTangent(0), (Engine::Vector3{1, 0, 0}));
    EXPECT_EQ(s.GetTangentMode(0), Engine::ShapeTangentMode::Broken);
    EXPECT_FLOAT_EQ(shape->edgeWidth, 1.5f);
    // The key "tangetMode" must match the field's spelling in the registration. Correcting it on
    // one side would leave the scene value unread.
    EXPECT_EQ(harness.Find("Road/P0")->GetComponent<SplinePoint>()->tangetMode,
              Engine::ShapeTangentMode::Broken);

    // Two frames are stepped so that a message repeated every frame would be counted twice. The
    // component's list holds just point 7, one short of what it needs, even though the shape has
    // two points of its own.
    harness.StepFrames(2);
    EXPECT_EQ(harness.CountLog("needs a controller and at least two points"), 1)
        << "a one-point procedural spline from scene data is skipped, logged once";
    // Leaves the shared registry empty for whichever test runs next in this process.
    Engine::TypeRegistry::Reset();
}

}  // namespace
}  // namespace Game
