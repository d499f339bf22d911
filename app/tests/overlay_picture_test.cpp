// The test overlay over the shipped main menu in an off-screen screenshot: drawn last, over
// the scene and the service canvas.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/tests/program_run.h"
#include "app/tests/shipped_game.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "framework/core/service_container.h"
#include "framework/devtools/test_helper.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"

namespace {

// Screen pixels from the top-left, as the overlay places its rectangles.
Engine::Color PixelFromTop(float x, float y) {
    // ReadPixel counts rows from the bottom, so the row is flipped: at a height of 720, y = 0
    // reads row 719 and y = 3.7 reads row 716.
    return Engine::Renderer::ReadPixel(static_cast<int>(x),
                                       Engine::Renderer::height() - 1 - static_cast<int>(y));
}

TEST(OverlayPictureTest, TheOverlayIsDrawnOverTheMainMenu) {
    Engine::Platform::SetScreenSize(1280, 720);
    {
        // The inner block ends the boot before the platform is reset at the end of the test.
        Kormo::Testing::TestBoot boot{Professions::Testing::ShippedGameBoot()};
        ASSERT_TRUE(boot.booted());
        // The renderer must be running before the first frame is stepped, since the pixels are
        // read back from it.
        ASSERT_TRUE(Engine::Renderer::Init({.headless = true, .width = 1280, .height = 720}));
        boot.harness().StepFrames(1);
        boot.FinishTransition();
        ASSERT_EQ(Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
        boot.harness().StepSeconds(0.5);

        auto* helper = Kormo::ServiceContainer::AddComponent<Kormo::TestHelper>();
        const Engine::Rect b = helper->mainBtnRect;
        // No frame has run since the helper was added, so this pixel still shows the bare menu.
        // The same point is read again once the overlay is drawn.
        const Engine::Color under = PixelFromTop(b.x + 3, b.y + 3);
        // Logged after the helper is added and before the frames that draw it, so that its count
        // is exactly one.
        Engine::Log::Error("A sample error for the picture");
        boot.harness().StepSeconds(1.2);
        const std::string path = Professions::Testing::TestPath("overlay_main_menu.png");
        ASSERT_TRUE(Engine::Renderer::Screenshot(path));
        std::printf("The overlay over the main menu: %s\n", path.c_str());

        const Engine::Color face = PixelFromTop(b.x + 3, b.y + 3);
        EXPECT_NE(face, under) << "the main button covers the scene";
        EXPECT_GT(face.b, face.r + 0.1f) << "in the default immediate-mode style's blue";
        const Engine::Color errors = PixelFromTop(b.x + 3, b.y + b.height + 6);
        EXPECT_GT(errors.b, errors.r + 0.1f) << "the errors button below it";
        EXPECT_EQ(helper->errorsCount, 1);

        // The errors button opens the error view over everything else.
        const Engine::Vector2 errorsButton{b.x + b.width, b.y + b.height * 1.5f + 3};
        // Simulated input also counts from the bottom. For a main button at (10, 10) sized 100 by
        // 40, the point is x = 110, y = 73 from the top, which is row 646 of 720.
        const int rowFromBottom = Engine::Renderer::height() - 1 - static_cast<int>(errorsButton.y);
        Engine::Input::SimulatePointerDown({errorsButton.x, static_cast<float>(rowFromBottom)});
        // The press gets a frame of its own before the release. The two frames after the release
        // let the click take effect and the view be drawn.
        boot.harness().StepFrames(1);
        Engine::Input::SimulatePointerUp({errorsButton.x, static_cast<float>(rowFromBottom)});
        boot.harness().StepFrames(2);
        ASSERT_TRUE(helper->openErrorsLog);
        const std::string viewPath = Professions::Testing::TestPath("overlay_errors.png");
        ASSERT_TRUE(Engine::Renderer::Screenshot(viewPath));
        std::printf("The error view over the main menu: %s\n", viewPath.c_str());
        // A point away from the buttons. The sum of the three channels can reach 3, so below 1
        // means darker than a third on average.
        const Engine::Color backdrop = PixelFromTop(900, 600);
        EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 1.f) << "the view darkens the scene behind it";
    }
    // The screen size is static platform state, so it is put back for the tests that follow.
    Engine::Platform::Reset();
}

}  // namespace
