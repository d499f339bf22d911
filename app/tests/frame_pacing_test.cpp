// The wait of a still window between frames: how long it may wait, and that what falls due
// during a wait shows on the first frame after it, with game time kept in step with the clock.
#include "app/frame_pacing.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/testing/harness.h"
#include "engine/tween/tween.h"

namespace Professions {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(IdleWait, WaitsForTheSoonestDueWorkButNeverLongerThanTheIdleTick) {
    struct Case {
        const char* name;
        double due, spent, wait;
    };
    const Case cases[] = {
        {"work due every frame: the rest of the display frame", 0, 0.01, kDisplayFrameSeconds - 0.01},
        {"nothing pending: one idle tick", kNever, 0, kIdleTickSeconds},
        {"a call due in 0.1 s", 0.1, 0, 0.1},
        {"the frame's own time counts against the wait", 0.1, 0.04, 0.06},
        {"a frame slower than the wait", 0.1, 0.2, 0},
        {"a call due after the tick", 5, 0, kIdleTickSeconds},
        {"overdue work", -1, 0, kDisplayFrameSeconds},
        {"no answer", std::numeric_limits<double>::quiet_NaN(), 0, kDisplayFrameSeconds},
    };
    for (const Case& c : cases) EXPECT_NEAR(IdleWaitSeconds(c.due, c.spent), c.wait, 1e-9) << c.name;
    EXPECT_LT(kIdleTickSeconds, Engine::Time::maximumDeltaTime())
        << "a frame after a whole tick of waiting is not cut short by the delta cap";
}

// A window on the test video driver, its picture still; the waits of the main loop are
// played on the test clock.
TEST(IdleWait, AChangeThatFallsDueDuringTheWaitShowsOnTheFirstFrameAfterIt) {
    using namespace Engine;
    Testing::Harness harness(1.0 / 60);
    ASSERT_TRUE(Renderer::Init({.headless = false, .width = 64, .height = 64, .vsync = false}));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = Color::White();
    const std::vector<std::uint8_t> white(16 * 16 * 4, 255);
    auto* square = GameObject::Create("Square")->AddComponent<SpriteRenderer>();
    square->SetSprite(Sprite::FromTexture(Texture::FromPixels(16, 16, white), {0.5f, 0.5f}, 4));
    square->color = Color{1, 0, 0, 1};
    harness.StepFrames(2);
    ASSERT_TRUE(Renderer::frameUnchanged()) << "the picture is still";
    const std::int64_t drawn = Renderer::framesDrawn();

    Tween::DelayedCall(0.6f, [square] { square->color = Color{0, 0, 1, 1}; });
    const double start = Time::unscaledTime();
    int waits = 0;
    while (Renderer::framesDrawn() == drawn && waits < 10) {
        ASSERT_TRUE(Renderer::frameUnchanged());
        const double wait = IdleWaitSeconds(Runtime::SecondsUntilDue(), 0);
        ASSERT_GT(wait, 0) << "a still window with a call pending waits";
        harness.StepFrame(wait);
        ++waits;
    }
    EXPECT_EQ(waits, 3) << "two idle ticks and the rest of the delay: three frames, not 36";
    EXPECT_EQ(Renderer::framesDrawn(), drawn + 1) << "the change is presented on the frame it falls due";
    EXPECT_NEAR(Time::unscaledTime() - start, 0.6, 1e-4) << "game time kept step with the waits";
    const Color centre = Renderer::ReadPixel(32, 32);
    EXPECT_LT(centre.r, 0.1f);
    EXPECT_GT(centre.b, 0.9f) << "the square shows its new colour";
}

}  // namespace
}  // namespace Professions
