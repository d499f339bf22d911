// Screen helpers: the aspect-ratio correction for common screens, safe-area anchors with
// the retry while the screen has no size, alignment to the camera view, and the pivot helper.
#include <gtest/gtest.h>

#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/testing/harness.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/screen.h"

namespace {

using Engine::Vector2;
using Engine::Vector3;

// Sets a simulated screen size and safe area, builds a camera or rectangle, runs one helper on it
// and compares the result with values worked out from the same numbers. The screen has to be set
// before the helper runs, since the helpers read it at that moment. World positions rest on one
// rule: an orthographic camera shows orthographicSize units above and below its centre, and that
// times the aspect to either side.
class ScreenTest : public ::testing::Test {
protected:
    Engine::Camera* MakeCamera(float size = 5) {
        Engine::GameObject* object = Engine::GameObject::Create("Main Camera");
        auto* camera = object->AddComponent<Engine::Camera>();
        camera->orthographicSize = size;
        return camera;
    }
    Engine::Testing::Harness harness;
};

TEST_F(ScreenTest, SmartAspectRatioCorrectsTheCameraForItsScreen) {
    struct Case {
        const char* name;
        int width, height;
        float expectedSize;
        bool stays = false;
    };
    const float s = 5;
    // With a reference aspect of 16:9 the corrected size is 16/9 * 5 divided by the aspect to fit.
    // For 16:10 that is 8.889 / 1.6 = 5.556. For 2340x1080 it is the middle between 2.167 and
    // 1.778, so 8.889 / 1.972 = 4.507. Rows expecting s keep the size of 5.
    for (const Case& c : {
             Case{"16:9 stays", 1920, 1080, s, true},
             Case{"16:10 keeps the full width (type 2)", 1280, 800, (16.f / 9.f) * s / 1.6f},
             Case{"19.5:9 picks 13:6, half way (type 1)", 2340, 1080,
                  (16.f / 9.f) * s / (2340.f / 1080.f + 0.5f * (16.f / 9.f - 2340.f / 1080.f))},
             Case{"5:4 matches no entry", 1280, 1024, s},
             Case{"16:9 portrait compares with 9:16", 1080, 1920, s},
         }) {
        Engine::Platform::SetScreenSize(c.width, c.height);
        Engine::Camera* camera = MakeCamera(s);
        // The correction happens inside AddComponent: the size is checked right after it, before a
        // frame runs. The screen size and the camera's own size must therefore be set first.
        camera->gameObject()->AddComponent<Kormo::SmartAspectRatio>();
        EXPECT_NEAR(camera->orthographicSize, c.expectedSize, 1e-4f) << c.name;
        // The component's removal is looked for after a frame. It goes even where it left the size
        // alone, as for 5:4 and portrait; just the 16:9 row keeps it.
        harness.StepFrames(1);
        EXPECT_EQ(camera->gameObject()->GetComponent<Kormo::SmartAspectRatio>() != nullptr, c.stays)
            << c.name << (c.stays ? ": on the reference aspect the component stays"
                                  : ": the component removes itself");
        // Removes this row's camera at once, so the next row starts without it.
        Engine::Object::DestroyImmediate(camera->gameObject());
    }
}

TEST_F(ScreenTest, SmartAspectRatioReadsItsAspectsTableFromSceneData) {
    // Scene data names components by their registered type name. The check keeps a name from being
    // registered twice when this is done elsewhere in the same process.
    if (!Engine::TypeRegistry::IsRegistered("Camera"))
        Engine::TypeRegistry::Register<Engine::Camera>();
    if (!Engine::TypeRegistry::IsRegistered("SmartAspectRatio"))
        Engine::TypeRegistry::Register<Kormo::SmartAspectRatio>();
    // 5:4 matches nothing in the default table; a table from the data that names it does.
    Engine::Platform::SetScreenSize(1280, 1024);
    std::string error;
    auto correcting = Engine::Template::Parse(R"({"objects": [{"name": "Main Camera", "components": [
        {"type": "Camera", "fields": {"orthographicSize": 5}},
        {"type": "SmartAspectRatio", "fields": {"aspects": [{"x": 21, "y": 9, "type": 1}, {"x": 5, "y": 4, "type": 2}]}}]}]})",
                                              "Camera.json", error);
    ASSERT_NE(correcting, nullptr) << error;
    // The data's size of 5 is in place when the correction runs: 16/9 * 5 / 1.25 = 7.111. With the
    // default table 5:4 would have stayed at 5.
    Engine::GameObject* camera = Engine::Instantiate(*correcting);
    ASSERT_NE(camera, nullptr) << harness.LogText();
    EXPECT_NEAR(camera->GetComponent<Engine::Camera>()->orthographicSize, (16.f / 9.f) * 5 / 1.25f, 1e-4f)
        << "5:4 chosen from the data's table keeps the full reference width";
    Engine::Object::DestroyImmediate(camera);

    auto bad = Engine::Template::Parse(R"({"objects": [{"name": "Main Camera", "components": [
        {"type": "SmartAspectRatio", "fields": {"aspects": [{"x": 5, "y": 4, "kind": 2}]}}]}]})",
                                       "Camera.json", error);
    // Parsing accepts the unknown key, because the fields are checked against the component when
    // the object is built. Instantiate then returns null, and the error names the file, object,
    // component, field and item.
    ASSERT_NE(bad, nullptr) << error;
    EXPECT_EQ(Engine::Instantiate(*bad), nullptr);
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Error,
                            "Camera.json: object 'Main Camera', component SmartAspectRatio: field 'aspects': "
                            "item 0: unknown field 'kind'"))
        << harness.LogText();
}

TEST_F(ScreenTest, SafeAreaAnchorsFollowTheSafeArea) {
    struct Case {
        bool ignoreX, ignoreY;
        Vector2 min, max;
    };
    Engine::Platform::SetScreenSize(1000, 500);
    Engine::Platform::SetSafeArea({50, 20, 900, 460});
    // x runs from 50 / 1000 = 0.05 to (50 + 900) / 1000 = 0.95, and y from 20 / 500 = 0.04 to (20
    // + 460) / 500 = 0.96. An ignored axis spans the full 0 to 1.
    for (const Case& c :
         {Case{false, false, {0.05f, 0.04f}, {0.95f, 0.96f}}, Case{true, false, {0.f, 0.04f}, {1.f, 0.96f}},
          Case{false, true, {0.05f, 0.f}, {0.95f, 1.f}}, Case{true, true, {0.f, 0.f}, {1.f, 1.f}}}) {
        Engine::GameObject* object = Engine::GameObject::Create("panel");
        Engine::RectTransform* rect = object->EnsureRectTransform();
        Kormo::Utility::SafeAreaContainer::Refresh(*rect, c.ignoreX, c.ignoreY);
        EXPECT_NEAR(rect->anchorMin.x, c.min.x, 1e-6f) << "ignoreX " << c.ignoreX << " ignoreY " << c.ignoreY;
        EXPECT_NEAR(rect->anchorMin.y, c.min.y, 1e-6f) << "ignoreX " << c.ignoreX << " ignoreY " << c.ignoreY;
        EXPECT_NEAR(rect->anchorMax.x, c.max.x, 1e-6f) << "ignoreX " << c.ignoreX << " ignoreY " << c.ignoreY;
        EXPECT_NEAR(rect->anchorMax.y, c.max.y, 1e-6f) << "ignoreX " << c.ignoreX << " ignoreY " << c.ignoreY;
    }
}

TEST_F(ScreenTest, SafeAreaContainerRetriesWhileTheScreenHasNoSize) {
    Engine::Platform::SetScreenSize(0, 0);
    Engine::Platform::SetSafeArea({0, 0, 0, 0});
    Engine::GameObject* object = Engine::GameObject::Create("panel");
    Engine::RectTransform* rect = object->EnsureRectTransform();
    // Anchors are fractions of the screen, so a size of 0 would mean dividing by 0. The anchors
    // keep their 0.5 and the work is put off to the next frame.
    Kormo::Utility::SafeAreaContainer::Refresh(*rect, false, false);
    EXPECT_EQ(rect->anchorMin, (Vector2{0.5f, 0.5f})) << "nothing is applied while the screen has no size";

    Engine::Platform::SetScreenSize(1000, 500);
    // Refresh is not called again. The postponed attempt reads these new values: 100 / 1000 = 0.1
    // and (100 + 800) / 1000 = 0.9.
    Engine::Platform::SetSafeArea({100, 0, 800, 500});
    harness.StepFrames(1);
    EXPECT_NEAR(rect->anchorMin.x, 0.1f, 1e-6f) << "the next frame applies the then current safe area";
    EXPECT_NEAR(rect->anchorMax.x, 0.9f, 1e-6f);
}

TEST_F(ScreenTest, SafeAreaContainerWithoutRectangleLogsTheError) {
    Engine::GameObject* object = Engine::GameObject::Create("plain");
    // The object was given no RectTransform. The error is logged while the component is being
    // added, with no frame needed.
    object->AddComponent<Kormo::Utility::SafeAreaContainer>();
    EXPECT_TRUE(harness.LogContains("Cannot apply safe area - no RectTransform found on plain"))
        << harness.LogText();
}

TEST_F(ScreenTest, AlignmentPlacesAtTheViewEdgesAndBack) {
    using H = Kormo::Alignment::hAlignment;
    using V = Kormo::Alignment::vAlignment;
    Engine::Camera* camera = MakeCamera(5);
    camera->transform()->SetPosition({1, 2, -10});
    // With the camera at (1, 2) the view runs from 1 - halfWidth to 1 + halfWidth, and from -3 to
    // 7 vertically.
    const float halfWidth = 5 * camera->aspect();
    struct Case {
        H h;
        V v;
        float xOffset, yOffset;
        Vector3 expected;
    };
    // Edge and center offsets are world units: top with -1 gives 7 - 1 = 6. centerRelative offsets
    // are fractions of the half size: -0.5 * 5 = -2.5, so y is 2 - 2.5 = -0.5. none leaves the
    // object at 7, 8 and ignores the offset of 9.
    for (const Case& c :
         {Case{H::left, V::top, 1, -1, {1 - halfWidth + 1, 2 + 5 - 1, 3}},
          Case{H::right, V::bottom, -1, 1, {1 + halfWidth - 1, 2 - 5 + 1, 3}},
          Case{H::center, V::center, 0.5f, 0.5f, {1.5f, 2.5f, 3}},
          Case{H::centerRelative, V::centerRelative, 0.5f, -0.5f, {1 + halfWidth / 2, 2 - 2.5f, 3}},
          Case{H::none, V::none, 9, 9, {7, 8, 3}}}) {
        Engine::GameObject* object = Engine::GameObject::Create("aligned");
        object->transform()->SetPosition({7, 8, 3});
        auto* alignment = object->AddComponent<Kormo::Alignment>();
        alignment->hAlign = c.h;
        alignment->vAlign = c.v;
        alignment->xOffset = c.xOffset;
        alignment->yOffset = c.yOffset;
        // The fields are filled in after AddComponent, so the alignment has to be applied by hand.
        alignment->SetAlignment();
        const Vector3 p = object->transform()->position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << "h " << static_cast<int>(c.h);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << "v " << static_cast<int>(c.v);
        EXPECT_EQ(p.z, 3) << "z does not change";

        // For none the position says nothing about the offset, so the inverse returns 0 and not
        // the 9 that was set.
        const Vector2 offset = Kormo::Alignment::CalculateOffsetForPosition(p, *camera, c.h, c.v);
        EXPECT_NEAR(offset.x, c.h == H::none ? 0 : c.xOffset, 1e-4f) << "the inverse gives the x offset back";
        EXPECT_NEAR(offset.y, c.v == V::none ? 0 : c.yOffset, 1e-4f) << "the inverse gives the y offset back";
    }
}

TEST_F(ScreenTest, GetRelativePositionKeepsACentreRelativeObjectInPlace) {
    Engine::Camera* camera = MakeCamera(5);
    Engine::GameObject* object = Engine::GameObject::Create("aligned");
    object->transform()->SetPosition({2, -1, 0});
    auto* alignment = object->AddComponent<Kormo::Alignment>();
    alignment->hAlign = Kormo::Alignment::hAlignment::centerRelative;
    alignment->vAlign = Kormo::Alignment::vAlignment::centerRelative;
    // Works out the offsets from where the object stands, as distance from the camera's centre
    // over the half size: y is -1 / 5 = -0.2. SetAlignment multiplies them back, which must land
    // on the same point.
    alignment->GetRelativePosition();
    EXPECT_NEAR(alignment->xOffset, 2 / (5 * camera->aspect()), 1e-5f);
    EXPECT_NEAR(alignment->yOffset, -0.2f, 1e-5f);
    alignment->SetAlignment();
    EXPECT_NEAR(object->transform()->position().x, 2, 1e-4f);
    EXPECT_NEAR(object->transform()->position().y, -1, 1e-4f);
}

TEST_F(ScreenTest, SafeAreaAlignmentUsesTheSafeAreaCorners) {
    using H = Kormo::Utility::SafeAreaAlignment::hAlignment;
    using V = Kormo::Utility::SafeAreaAlignment::vAlignment;
    Engine::Platform::SetScreenSize(1280, 720);
    Engine::Platform::SetSafeArea({128, 0, 1152, 720});  // a notch on the left: 10% of the width
    Engine::Camera* camera = MakeCamera(5);
    Engine::GameObject* object = Engine::GameObject::Create("aligned");
    auto* alignment = object->AddComponent<Kormo::Utility::SafeAreaAlignment>();
    alignment->hAlign = H::left;
    alignment->vAlign = V::bottom;
    alignment->xOffset = 0.5f;
    alignment->SetAlignment();
    // At 16:9 this is 8.889. The notch takes 10% of the full width, which is 20% of the half
    // width: 1.778. The expected x is -8.889 + 1.778 + 0.5 = -6.611.
    const float halfWidth = 5 * camera->aspect();
    EXPECT_NEAR(object->transform()->position().x, -halfWidth + 0.2f * halfWidth + 0.5f, 1e-3f)
        << "the left edge of the safe area plus the offset";
    EXPECT_NEAR(object->transform()->position().y, -5, 1e-3f);

    // Without the safe area the same offset counts from the view's own edge: -8.889 + 0.5 =
    // -8.389.
    alignment->relativeSafeArea = false;
    alignment->SetAlignment();
    EXPECT_NEAR(object->transform()->position().x, -halfWidth + 0.5f, 1e-3f) << "the camera view's edge";
}

TEST_F(ScreenTest, CenterPivotKeepsTheRectangleInPlace) {
    Engine::GameObject* object = Engine::GameObject::Create("rect");
    Engine::RectTransform* rect = object->EnsureRectTransform();
    rect->pivot = {0, 0};
    rect->sizeDelta = {100, 50};
    rect->SetLocalScale({2, 2, 1});
    rect->anchoredPosition = {10, 10};
    // Moving the pivot alone would shift the rectangle, so its position moves by half the scaled
    // size: 10 + 0.5 * 100 * 2 = 110 and 10 + 0.5 * 50 * 2 = 60. Leaving out the scale would give
    // 60 and 35.
    Kormo::RectTransformUtils::CenterPivot(*rect);
    EXPECT_EQ(rect->anchoredPosition, (Vector2{110, 60}));
    EXPECT_EQ(rect->pivot, (Vector2{0.5f, 0.5f}));
}

}  // namespace
