// A sample scene drawn headless: an overlay canvas over world sprites, a canvas group at
// half alpha, a filled image, and a button with a text; checked at known pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/tests/ui_test_scene.h"

namespace Engine::UiTest {
namespace {

// Channels are cut down to whole bytes, four to a pixel, so 0 and 1 come out exact while 0.5 would
// become 127.
Texture Solid(int size, Color c) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size * 4));
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<std::uint8_t>(c.r * 255);
        px[i + 1] = static_cast<std::uint8_t>(c.g * 255);
        px[i + 2] = static_cast<std::uint8_t>(c.b * 255);
        px[i + 3] = static_cast<std::uint8_t>(c.a * 255);
    }
    return Texture::FromPixels(size, size, px);
}

// Three steps out of 255 allow for rounding in the blend. Alpha is not compared.
void ExpectColor(Vector2 at, Color expected, const char* what) {
    Color got = Renderer::ReadPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    const float tol = 3.f / 255.f;
    EXPECT_NEAR(got.r, expected.r, tol) << what;
    EXPECT_NEAR(got.g, expected.g, tol) << what;
    EXPECT_NEAR(got.b, expected.b, tol) << what;
}

class UiRender : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        // The target has the size of the screen set by UiScene, so positions given to PlaceImage
        // can be read back as pixels.
        ASSERT_TRUE(Renderer::Init({.headless = true, .width = 800, .height = 600})) << harness.LogText();
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 3;  // 100 pixels a world unit on 600 rows
        camera->backgroundColor = background;
    }
    Camera* camera = nullptr;
    const Color background{0.2f, 0.2f, 0.4f, 1};
};

TEST_F(UiRender, SampleSceneDrawsCanvasOverWorldWithAlphaAndFill) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, white{1, 1, 1, 1};
    GameObject* sprite = GameObject::Create("Sprite");
    sprite->transform()->SetPosition({-2, 0, 0});  // screen (200, 300), 100 px wide
    sprite->AddComponent<SpriteRenderer>()->SetSprite(Sprite::FromTexture(Solid(100, red)));
    GameObject* sprite2 = GameObject::Create("Uncovered");
    sprite2->transform()->SetPosition({-2, -2, 0});  // screen (200, 100)
    sprite2->AddComponent<SpriteRenderer>()->SetSprite(Sprite::FromTexture(Solid(100, red)));

    // The cover spans 175..225 by 275..325, inside the sprite's 150..250 by 250..350, so at (200,
    // 300) the two compete and the canvas has to win.
    PlaceImage("Cover", {175, 275, 50, 50})->GetComponent<Image>()->color = green;
    GameObject* faded = PlaceImage("Faded", {350, 250, 100, 100});
    faded->GetComponent<Image>()->color = white;
    // The image itself stays opaque white and the group supplies the half: over the background
    // (0.2, 0.2, 0.4) that gives (0.6, 0.6, 0.7).
    faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Image* bar = PlaceImage("Bar", {550, 250, 200, 100})->GetComponent<Image>();
    bar->sprite = Solid(4, red);
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    // A quarter of the 200-unit bar reaches from x 550 to 600, which puts the samples at 560 and
    // 640 on either side of the cut.
    bar->fillAmount = 0.25f;
    Button* button = PlaceButton("Button", {300, 450, 200, 80});
    button->targetGraphic->color = green;
    GameObject* label = Place("Label", button->transform(), {0, 0, 200, 80});
    Text* text = label->AddComponent<Text>();
    text->text = "Play";
    text->fontSize = 40;
    text->color = Color::Black();
    text->alignment = TextAnchor::MiddleCenter;

    harness.StepFrames(1);
    // Without a drawn frame the pixel checks below would mean nothing, so the test stops here.
    ASSERT_EQ(Renderer::framesDrawn(), 1) << harness.LogText();
    ExpectColor({200, 300}, green, "the overlay canvas is drawn over the world sprite");
    ExpectColor({200, 100}, red, "the world sprite shows where no interface covers it");
    ExpectColor({400, 300}, Color::Lerp(background, white, 0.5f), "a half-alpha group blends half way");
    ExpectColor({560, 300}, red, "the first quarter of the bar is filled");
    ExpectColor({640, 300}, background, "the rest of the bar is empty");
    // Row 490 is the middle of the button, 450 + 80 / 2. The button is full green and the text
    // black, so green below 0.5 marks a glyph pixel; counting them avoids relying on exact letter
    // shapes.
    int dark = 0;
    for (int x = 300; x < 500; ++x)
        if (Renderer::ReadPixel(x, 490).g < 0.5f) ++dark;
    EXPECT_GT(dark, 5) << "the button's text should leave dark glyph pixels across its middle row";
}

TEST_F(UiRender, RadialFillCoversItsSector) {
    Image* dial = PlaceImage("Dial", {300, 200, 200, 200})->GetComponent<Image>();
    dial->color = {0, 1, 0, 1};
    dial->type = ImageType::Filled;
    dial->fillMethod = FillMethod::Radial360;
    dial->fillOrigin = 2;  // from the top, clockwise
    // Origin 2 starts the sweep at 90 degrees, and a quarter turn clockwise ends it at 0. Seen
    // from the centre (400, 300), the samples lie at 45, 135 and -45 degrees, so only the first
    // falls inside.
    dial->fillAmount = 0.25f;
    harness.StepFrames(1);
    ExpectColor({450, 350}, {0, 1, 0, 1}, "the top-right quarter is filled");
    ExpectColor({350, 350}, background, "the top-left quarter is not");
    ExpectColor({450, 250}, background, "the bottom-right quarter is not");
}

}  // namespace
}  // namespace Engine::UiTest
