// The utility components as scene data places them: an alignment spelled by value names, and
// DestroyWithDelay's OnStart bound to a button's click list.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/testing/harness.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_types.h"
#include "framework/utility/screen.h"
#include "framework/utility/utility_types.h"

namespace {

// Loads small scenes from JSON text and checks what the registered utility components do with
// their fields. Each test starts with a type registry that is reset and filled again in the order
// core, render, UI, utility. Load then reads the text into a new active scene, and the harness
// steps frames or seconds so that the components can act. The results are read back from objects
// found by name, or from the loader's error text.
class UtilityTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::TypeRegistry::Reset();
        Engine::RegisterCoreTypes();
        Engine::RegisterRenderTypes();
        Engine::RegisterUiTypes();
        Kormo::RegisterUtilityTypes();
        // A fatal failure here keeps the test body from running on a half-filled registry. The
        // message is evaluated only on failure, so front() is not called on an empty list.
        ASSERT_TRUE(Engine::TypeRegistry::Refusals().empty()) << Engine::TypeRegistry::Refusals().front();
    }
    void TearDown() override { Engine::TypeRegistry::Reset(); }

    bool Load(const std::string& text, std::string& error) {
        // The counter gives every load in a test its own scene name: Test1, then Test2.
        scene = Engine::SceneManager::CreateScene("Test" + std::to_string(++loads));
        Engine::SceneManager::SetActiveScene(scene);
        return Engine::SceneFile::LoadTextInto(text, "Scenes/Test.json", scene, error);
    }

    Engine::Testing::Harness harness;
    Engine::Scene scene;
    int loads = 0;
};

TEST_F(UtilityTypesTest, AlignmentReadsItsValuesByNameAndRefusesAnUnknownOne) {
    const std::string camera =
        R"({"name": "Main Camera", "transform": {"position": [0, 0, -10]},
            "components": [{"type": "Camera", "fields": {"orthographicSize": 5}}]})";
    std::string error;
    ASSERT_TRUE(Load(R"({"objects": [)" + camera + R"(,
        {"name": "badge", "transform": {"position": [3, 3, 1]},
         "components": [{"type": "Alignment",
                         "fields": {"hAlign": "right", "vAlign": "top", "xOffset": -1, "yOffset": -1}}]}]})",
                     error))
        << error;
    // The badge is placed while frames run, so its position is read only after a step.
    harness.StepFrames(1);
    const Engine::Camera* view = harness.Find("Main Camera")->GetComponent<Engine::Camera>();
    const Engine::Vector3 p = harness.Find("badge")->transform()->position();
    // The orthographic size 5 is half the view's height, so half the width is 5 * aspect. The
    // camera stands at x = 0 and y = 0; top is therefore 5 and the offset -1 gives 4.
    EXPECT_NEAR(p.x, 5 * view->aspect() - 1, 1e-4f) << "right edge of the view less the offset";
    EXPECT_NEAR(p.y, 4, 1e-4f) << "top edge of the view less the offset";
    EXPECT_EQ(p.z, 1);

    // Here the load itself must fail, and the error must name both the field and the refused
    // value.
    EXPECT_FALSE(Load(R"({"objects": [{"name": "badge", "components": [{"type": "SafeAreaAlignment",
                          "fields": {"vAlign": "centerRelative"}}]}]})",
                      error))
        << "the safe-area alignment has no centerRelative";
    EXPECT_NE(error.find("vAlign"), std::string::npos) << error;
    EXPECT_NE(error.find("unknown value 'centerRelative'"), std::string::npos) << error;
}

TEST_F(UtilityTypesTest, DestroyWithDelayBoundToAClickDestroysItsObjectAfterItsSeconds) {
    std::string error;
    ASSERT_TRUE(Load(R"({"objects": [
        {"id": 1, "name": "balloon",
         "components": [{"type": "DestroyWithDelay", "id": 2, "fields": {"seconds": 0.5}}]},
        {"name": "pop", "rectTransform": {},
         "components": [{"type": "Button", "id": 3,
                         "fields": {"onClick": [{"target": {"ref": 2}, "operation": "OnStart"}]}}]}]})",
                     error))
        << error;
    harness.StepFrames(1);
    // The target's ref 2 is the id of the DestroyWithDelay component, not of the balloon object,
    // which has id 1. Invoking the list stands in for a click.
    harness.Find("pop")->GetComponent<Engine::Button>()->onClick.Invoke();
    // 0.4 s is short of the 0.5 s delay; the further 0.2 s brings the total to 0.6 s and passes
    // it.
    harness.StepSeconds(0.4);
    EXPECT_NE(harness.Find("balloon"), nullptr) << "still there before its seconds have passed";
    harness.StepSeconds(0.2);
    EXPECT_EQ(harness.Find("balloon"), nullptr) << "destroyed once its seconds have passed";
}

}  // namespace
