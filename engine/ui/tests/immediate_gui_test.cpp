// Immediate-mode drawing: what tools draw is over everything (a full-screen canvas too), in
// the off-screen surface, in a screenshot of a run that draws no other frame, and in a
// window; it follows a replaced renderer and stops with its owner.
#include <imgui.h>

#include <stdexcept>

#include "engine/render/renderer.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/tests/ui_test_scene.h"

namespace Engine::UiTest {
namespace {

// The cover and the overlay use opposite channels, and each colour check wants one channel above
// 0.9 and the other below 0.1. A half-transparent mix of the two passes neither check. The
// renderer is started by each test, since they need different settings.
class ImmediateDrawing : public UiScene {
protected:
    // The test framework calls only this override, so the base set-up has to be called by hand,
    // before the cover is placed in its scene.
    void SetUp() override {
        UiScene::SetUp();
        // A red canvas over the whole 800 x 600 screen.
        PlaceImage("Cover", {0, 0, 800, 600})->GetComponent<Image>()->color = {1, 0, 0, 1};
    }
    // A green square from (100, 100) to (200, 200), counted from the top-left.
    static void GreenSquare() {
        // The foreground list needs no ImGui window around it and is drawn over all of them.
        ImGui::GetForegroundDrawList()->AddRectFilled({100, 100}, {200, 200}, IM_COL32(0, 255, 0, 255));
    }
    // ReadPixel counts rows from the bottom while the square is given from the top, so the row is
    // flipped: 150 from the top is row 600 - 1 - 150 = 449. The 600 has to match the height passed
    // to Renderer::Init.
    static bool GreenAt(int x, int yFromTop) {
        const Color c = Renderer::ReadPixel(x, 600 - 1 - yFromTop);
        return c.g > 0.9f && c.r < 0.1f;
    }
    static bool RedAt(int x, int yFromTop) {
        const Color c = Renderer::ReadPixel(x, 600 - 1 - yFromTop);
        return c.r > 0.9f && c.g < 0.1f;
    }
};

TEST_F(ImmediateDrawing, DrawsOverTheCanvasesOffScreenAndStopsWithItsOwner) {
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600}));
    GameObject* tool = GameObject::Create("Tool");
    ImmediateGui::Add(tool, GreenSquare);
    harness.StepFrames(2);
    EXPECT_TRUE(GreenAt(150, 150)) << "the overlay is drawn over the canvas";
    EXPECT_TRUE(RedAt(300, 300)) << "and nothing else of the picture changes";
    EXPECT_EQ(ImmediateGui::count(), 1);
    // The token from Add is not kept: destroying the owner is what ends the drawing.
    Object::Destroy(tool);
    harness.StepFrames(2);
    EXPECT_EQ(ImmediateGui::count(), 0);
    EXPECT_TRUE(RedAt(150, 150)) << "gone with its owner";
}

// The order of the checks matters. framesDrawn() has to be read before GreenAt, because reading a
// pixel draws the picture. framesBuilt() is read after it and is still 3, so that drawing uses the
// overlay frame already built and does not build a fourth.
TEST_F(ImmediateDrawing, ScreenshotOfARunThatDrawsNoOtherFrameHasTheOverlay) {
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600, .drawEveryFrame = false}));
    // There is no owner to end this registration, so the token is kept for Remove.
    const std::uint64_t token = ImmediateGui::Add(nullptr, GreenSquare);
    harness.StepFrames(3);
    EXPECT_EQ(Renderer::framesDrawn(), 0);
    EXPECT_TRUE(GreenAt(150, 150)) << "reading the picture draws it, overlay included";
    EXPECT_EQ(ImmediateGui::framesBuilt(), 3) << "the overlay's frame is built in every frame";
    ImmediateGui::Remove(token);
}

TEST_F(ImmediateDrawing, FollowsAReplacedRendererAndAWindow) {
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600}));
    // Added once, under the first renderer, and not again after either replacement, so the
    // registration has to outlive the renderer it started with.
    ImmediateGui::Add(nullptr, GreenSquare);
    harness.StepFrames(1);
    ASSERT_TRUE(Renderer::Init({.headless = false, .width = 800, .height = 600, .vsync = false}))
        << harness.LogText();
    harness.StepFrames(2);
    EXPECT_TRUE(GreenAt(150, 150)) << "drawn in the window too";
    EXPECT_TRUE(RedAt(300, 300));
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600}));
    harness.StepFrames(1);
    EXPECT_TRUE(GreenAt(150, 150)) << "and on the renderer that replaced it";
}

TEST_F(ImmediateDrawing, AThrowingToolIsLoggedAndTheOthersStillDraw) {
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600}));
    // This tool runs before the square and throws with a style variable still pushed and a window
    // still open. Both have to be unwound, or the ImGui frame would end with unbalanced stacks. It
    // throws again in each later frame, which is why two more are stepped at the end.
    ImmediateGui::Add(nullptr, [] {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
        ImGui::Begin("Broken tool");
        throw std::runtime_error("tool broke");
    });
    ImmediateGui::Add(nullptr, GreenSquare);
    harness.StepFrames(1);
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "ImmediateGui: tool broke")) << harness.LogText();
    EXPECT_TRUE(GreenAt(150, 150));
    harness.StepFrames(2);
    EXPECT_TRUE(GreenAt(150, 150)) << "the frames after it are whole as well";
}

}  // namespace
}  // namespace Engine::UiTest
