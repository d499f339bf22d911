// The tween shortcuts of UI and render components: colour, alpha, fill and camera size.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/testing/harness.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Engine {
namespace {

class TweenShortcutsTest : public ::testing::Test {
protected:
    // Each frame lasts 0.01 s, so 50 frames reach the middle of the one-second tweens.
    Testing::Harness harness{0.01};
};

TEST_F(TweenShortcutsTest, ComponentShortcutsFadeColourFillAndZoom) {
    GameObject* ui = GameObject::Create("Ui");
    ui->EnsureRectTransform();
    auto* image = ui->AddComponent<Image>();
    auto* group = ui->AddComponent<CanvasGroup>();
    auto* sprite = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    // Linear easing makes the half-way values plain midpoints: the group goes from 1 to 0.5 and
    // stands at 0.75, the camera from 5 to 7 and stands at 6.
    Tween::Fade(image, 0, 1).SetEase(Ease::Linear);
    Tween::Fade(group, 0.5f, 1).SetEase(Ease::Linear);
    Tween::ToColor(sprite, Color{1, 0, 0, 1}, 1).SetEase(Ease::Linear);
    Tween::FillAmount(image, 0, 1).SetEase(Ease::Linear);
    Tween::OrthoSize(camera, 7, 1).SetEase(Ease::Linear);
    harness.StepFrames(50);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(group->alpha, 0.75f, 1e-4f);
    EXPECT_NEAR(sprite->color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(image->fillAmount, 0.5f, 1e-4f);
    EXPECT_NEAR(camera->orthographicSize, 6, 1e-4f);

    Handle<Image> gone(image);
    Object::Destroy(ui);
    // By the end of these frames 1.1 s have passed. The tweens of the destroyed image and group
    // still had half a second to run, so they must end quietly while the camera's reaches 7.
    harness.StepFrames(60);
    EXPECT_FALSE(gone);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 7) << "the camera's tween is untouched by the image's end";
}

}  // namespace
}  // namespace Engine
