// The world pass drawn off-screen: camera placement, sorting, flips, blending, masks,
// sprite assets and their errors, checked by reading pixels back.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture_impl.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// The data folder beside this source file, found through __FILE__, so the tests need the source
// tree at the path it was compiled under.
const std::string kData = (std::filesystem::path(__FILE__).parent_path() / "data").string();

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 0.03f) {
    // The largest difference in a single channel decides, and alpha is left out. The default
    // tolerance of 0.03 allows about 7 steps of 255.
    float d = std::max({std::fabs(actual.r - expected.r), std::fabs(actual.g - expected.g),
                        std::fabs(actual.b - expected.b)});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected colour (" << expected.r << ", " << expected.g << ", " << expected.b
           << ") but the pixel is (" << actual.r << ", " << actual.g << ", " << actual.b << ")";
}

// Pixels of a solid texture, or of one split in a left and a right colour.
Texture Solid(Color left, Color right, int size = 16) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Of 16 columns, 0 to 7 take the left colour and 8 to 15 the right; passing one colour
            // twice gives a solid square.
            Color c = x < size / 2 ? left : right;
            px.insert(px.end(), {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                                 static_cast<std::uint8_t>(c.b * 255), static_cast<std::uint8_t>(c.a * 255)});
        }
    return Texture::FromPixels(size, size, px);
}

// 320x240 target and a camera of ortho size 1.2: 100 pixels a world unit, the world
// origin at the screen centre (160, 120).
class RenderScene : public ::testing::Test {
protected:
    // The assets root is set before a test loads a sprite by path. The white background differs
    // from red, green and blue in two channels each, so it cannot pass for a sprite.
    void SetUp() override {
        SceneManager::SetAssetsRoot(kData);
        ASSERT_TRUE(Renderer::Init({.headless = true, .width = 320, .height = 240}))
            << "the off-screen backend starts";
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 1.2f;
        camera->backgroundColor = Color::White();
    }

    // A one-unit square sprite (16 px at 16 pixels a unit).
    SpriteRenderer* Square(Vector3 at, Color left, Color right, std::string_view layer = "Default",
                           int order = 0, Transform* parent = nullptr) {
        GameObject* o = parent ? GameObject::Create("Square", parent) : GameObject::Create("Square");
        o->transform()->SetPosition(at);
        auto* sr = o->AddComponent<SpriteRenderer>();
        // The pivot is the middle, so a square at the origin covers x 110 to 210 and y 70 to 170
        // on the screen.
        sr->SetSprite(Sprite::FromTexture(Solid(left, right), {0.5f, 0.5f}, 16));
        sr->SetSortingLayerName(layer);
        sr->sortingOrder = order;
        return sr;
    }

    // Steps one frame first, so that changes made since the last one are in the picture; further
    // pixels of the same picture are then read with ReadPixel alone. Rows count from the bottom:
    // the mask test finds a square at world y -0.8 at row 45.
    Color At(int x, int y) {
        harness.StepFrames(1);
        return Renderer::ReadPixel(x, y);
    }

    Testing::Harness harness;
    Camera* camera = nullptr;
};

TEST_F(RenderScene, PlacesSpritesByTheCameraOrthoSize) {
    // The centre is at 160 + 50 = 210 and the square covers y 70 to 170, so (165, 75) lies five
    // pixels inside a corner, while (155, 120) and (210, 175) lie five pixels outside an edge.
    Square({0.5f, 0, 0}, kRed, kRed);
    EXPECT_TRUE(Near(At(210 - 5, 120), kRed)) << "the square spans x 160..260";
    EXPECT_TRUE(Near(Renderer::ReadPixel(165, 75), kRed));
    EXPECT_TRUE(Near(Renderer::ReadPixel(155, 120), Color::White())) << "left of the square is background";
    EXPECT_TRUE(Near(Renderer::ReadPixel(210, 175), Color::White())) << "above the square is background";
    // 240 pixels now cover 4.8 units, so the centre moves to 160 + 25 = 185 and the square covers
    // x 160 to 210.
    camera->orthographicSize = 2.4f;  // 50 pixels a unit
    EXPECT_TRUE(Near(At(205, 120), kRed));
    EXPECT_TRUE(Near(Renderer::ReadPixel(215, 120), Color::White())) << "the square now ends at x 210";
}

TEST_F(RenderScene, HigherSortingLayerDrawsOnTopWhateverTheCreationOrder) {
    Square({0, 0, 0}, kRed, kRed, "Foreground");
    // Order 100 is the highest here, but it counts only within a layer. The squares cover x 110 to
    // 210, 150 to 250 and 190 to 290: at 200 all three overlap, at 230 just blue and green.
    Square({0.4f, 0, 0}, kBlue, kBlue, "Background", 100);
    Square({0.8f, 0, 0}, kGreen, kGreen, "Default");
    EXPECT_TRUE(Near(At(200, 120), kRed)) << "Foreground is above Default and Background";
    EXPECT_TRUE(Near(Renderer::ReadPixel(230, 120), kGreen)) << "Default covers Background";
}

TEST_F(RenderScene, OrderInLayerThenCreationOrder) {
    // Red is created before blue in the same place, so only its higher order can put it on top.
    // Green has red's order and shares x 190 to 210 with it, where creation order decides.
    Square({0, 0, 0}, kRed, kRed, "Default", 2);
    Square({0, 0, 0}, kBlue, kBlue, "Default", 1);
    Square({0.8f, 0, 0}, kGreen, kGreen, "Default", 2);
    EXPECT_TRUE(Near(At(150, 120), kRed)) << "order 2 is above order 1";
    EXPECT_TRUE(Near(Renderer::ReadPixel(200, 120), kGreen)) << "equal orders: the later one on top";
}

TEST_F(RenderScene, FlipMirrorsAboutThePivot) {
    // The colours meet at x 160, so 130 and 190 lie equally far from the pivot and trade colours
    // when mirrored.
    SpriteRenderer* sr = Square({0, 0, 0}, kRed, kGreen);
    EXPECT_TRUE(Near(At(130, 120), kRed));
    sr->flipX = true;
    EXPECT_TRUE(Near(At(130, 120), kGreen)) << "flipX puts the right half on the left";
    EXPECT_TRUE(Near(Renderer::ReadPixel(190, 120), kRed));
    // flipX is taken back so that flipY is tested alone; the texture is the same from top to
    // bottom, so nothing may change.
    sr->flipX = false;
    sr->flipY = true;
    EXPECT_TRUE(Near(At(130, 120), kRed)) << "flipY keeps left and right";
}

TEST_F(RenderScene, HalfTransparentSpriteBlends) {
    Square({0, 0, 0}, kRed, kRed);
    SpriteRenderer* top = Square({0, 0, 0}, kBlue, kBlue, "Foreground");
    top->color = {1, 1, 1, 0.5f};
    EXPECT_TRUE(Near(At(160, 120), {0.5f, 0, 0.5f, 1}, 0.05f)) << "half blue over red";
    // The texture is (0, 0, 1): multiplied by this tint it stays blue, whereas a tint that
    // replaced the colour would give cyan.
    top->color = {0, 1, 1, 1};
    EXPECT_TRUE(Near(At(160, 120), {0, 0, 1, 1})) << "the tint multiplies the texture";
}

TEST_F(RenderScene, SortingGroupSortsItsSubtreeAsOne) {
    GameObject* group = GameObject::Create("Group");
    // Without the group the red child would win by its Foreground layer. In the group its own
    // layer and order of 10 no longer compete with sprites outside, and Background lies below
    // Default.
    group->AddComponent<SortingGroup>()->SetSortingLayerName("Background");
    Square({0, 0, 0}, kRed, kRed, "Foreground", 10, group->transform());
    Square({0, 0, 0}, kBlue, kBlue, "Default");
    EXPECT_TRUE(Near(At(160, 120), kBlue))
        << "the group's Foreground child sorts at the group's Background layer";
}

TEST_F(RenderScene, RectMaskClipsTheSpritesUnderIt) {
    GameObject* mask = GameObject::Create("Mask");
    // Half a unit is 50 pixels, half the width of the red square. At x 200 the square alone would
    // show red, so white there comes from the clipping.
    mask->AddComponent<WorldRectMask>()->size = {0.5f, 2};
    Square({0, 0, 0}, kRed, kRed, "Default", 0, mask->transform());
    // Centred at row 40, this square covers (200, 45), a column that is cut off for the mask's
    // child but not for a root object.
    Square({0, -0.8f, 0}, kBlue, kBlue);
    EXPECT_TRUE(Near(At(160, 120), kRed));
    EXPECT_TRUE(Near(Renderer::ReadPixel(200, 120), Color::White())) << "outside the mask the sprite is cut";
    EXPECT_TRUE(Near(Renderer::ReadPixel(200, 45), kBlue))
        << "sprites outside the mask's subtree are not clipped";
}

TEST_F(RenderScene, ShapeSpriteHasItsColour) {
    GameObject* o = GameObject::Create("Dot");
    o->AddComponent<SpriteRenderer>()->SetSprite("Sprites/Dot");
    EXPECT_TRUE(Near(At(160, 120), Color::FromBytes(0xff, 0xcc, 0x00)));
    // The dot is one unit wide, so its radius is 50 pixels; 48 across and 48 up is about 68 from
    // the centre, outside the circle but inside its square.
    EXPECT_TRUE(Near(Renderer::ReadPixel(160 + 48, 120 + 48), Color::White()))
        << "a circle leaves its corners clear";
}

TEST_F(RenderScene, EmojiSpriteIsColoured) {
    GameObject* o = GameObject::Create("Star");
    o->AddComponent<SpriteRenderer>()->SetSprite("Sprites/Star");
    Color c = At(160, 120);
    EXPECT_GT(c.r, 0.8f) << "the star's centre is yellow";
    EXPECT_GT(c.g, 0.6f);
    EXPECT_LT(c.b, 0.4f);
}

TEST_F(RenderScene, CameraRoundTripAndMainCamera) {
    camera->transform()->SetPosition({3, -2, -10});
    camera->orthographicSize = 4;
    // At 30 pixels a unit the last point falls at x 160 - 307.5, far off the screen, and at
    // another depth, so the conversion may neither clamp to the screen nor lose z.
    for (Vector3 p : {Vector3{3, -2, 0}, Vector3{0, 0, 0}, Vector3{-7.25f, 11.5f, 5}}) {
        Vector3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
        EXPECT_NEAR(back.z, p.z, 1e-4f);
    }
    Vector3 centre = camera->WorldToScreenPoint({3, -2, 0});
    EXPECT_FLOAT_EQ(centre.x, 160);
    EXPECT_FLOAT_EQ(centre.y, 120);
    EXPECT_FLOAT_EQ(camera->WorldToScreenPoint({3, 2, 0}).y, 240) << "origin bottom-left, y up: top edge";

    GameObject* other = GameObject::Create("Other");
    Camera* second = other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), camera) << "the tagged camera wins over an untagged one";
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second) << "without a tagged camera the first enabled one";
}

TEST_F(RenderScene, ScreenshotWritesAPng) {
    Square({0, 0, 0}, kRed, kRed);
    harness.StepFrames(1);
    auto file = Engine::Testing::TempDir() / "render_test_shot.png";
    // A file left from an earlier run could otherwise satisfy the size check.
    std::filesystem::remove(file);
    ASSERT_TRUE(Renderer::Screenshot(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 100u) << "a PNG was written";
    std::filesystem::remove(file);
    EXPECT_FALSE(Renderer::Screenshot("/nonexistent-dir/x.png")) << "an unwritable path fails";
}

TEST_F(RenderScene, FramesAskedForAreDrawnAndAReadNeverSeesAStalePicture) {
    // Starts the renderer again in a mode where a stepped frame is drawn only on request. A read
    // of the picture then has to draw by itself when the picture is behind the scene.
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 320, .height = 240, .drawEveryFrame = false}));
    camera->backgroundColor = kGreen;
    SpriteRenderer* square = Square({0, 0, 0}, Color::White(), Color::White());
    square->color = kRed;
    harness.StepFrames(5);
    EXPECT_EQ(Renderer::framesDrawn(), 0) << "frames nobody asked for are not drawn";
    Renderer::RequestDraw();
    harness.StepFrames(1);
    EXPECT_EQ(Renderer::framesDrawn(), 1) << "the frame asked for is drawn";
    EXPECT_TRUE(Near(Renderer::ReadPixel(160, 120), kRed));
    harness.StepFrames(1);
    EXPECT_EQ(Renderer::framesDrawn(), 1) << "the request holds for one frame only";

    square->color = kBlue;
    // None of these frames is drawn, so the last picture is still the red one; ReadPixel has to
    // draw before it reads.
    harness.StepFrames(3);
    EXPECT_TRUE(Near(Renderer::ReadPixel(160, 120), kBlue))
        << "a read after skipped frames draws the state the game is in";
    // The square now covers x 10 to 110, so x 160 turns from blue to the green background and x 60
    // becomes blue.
    square->transform()->SetPosition({-1, 0, 0});
    harness.StepFrames(1);
    auto file = Engine::Testing::TempDir() / "render_test_skipped.png";
    ASSERT_TRUE(Renderer::Screenshot(file.string()));
    std::filesystem::remove(file);
    EXPECT_TRUE(Near(Renderer::ReadPixel(160, 120), kGreen))
        << "a screenshot after a skipped frame shows the moved square, not the old picture";
    EXPECT_TRUE(Near(Renderer::ReadPixel(60, 120), kBlue));
}

TEST_F(RenderScene, AStillWindowIsNotRedrawnAndAChangeAfterAnIdlePeriodShowsOnTheNextFrame) {
    // Checked as a difference, since windows made earlier in the same process may be in the count.
    const int windowsBefore = Renderer::windowsCreated();
    ASSERT_TRUE(Renderer::Init({.headless = false, .width = 320, .height = 240, .vsync = false}))
        << "a window on the test video driver";
    EXPECT_EQ(Renderer::windowsCreated(), windowsBefore + 1) << "a window backend makes exactly one window";
    camera->backgroundColor = kGreen;
    SpriteRenderer* square = Square({0, 0, 0}, Color::White(), Color::White());
    harness.StepFrames(1);
    ASSERT_EQ(Renderer::framesDrawn(), 1) << "the first frame is presented";
    harness.StepFrames(30);
    EXPECT_EQ(Renderer::framesDrawn(), 1) << "thirty frames of the same picture draw nothing";
    EXPECT_TRUE(Renderer::frameUnchanged());

    square->color = kBlue;
    harness.StepFrames(1);
    EXPECT_EQ(Renderer::framesDrawn(), 2) << "a colour change after the idle frames is drawn at once";
    EXPECT_FALSE(Renderer::frameUnchanged());
    EXPECT_TRUE(Near(Renderer::ReadPixel(160, 120), kBlue));
    // These idle frames add nothing to the count, so the 3 below comes from the move alone: 0.01
    // unit at 100 pixels a unit.
    harness.StepFrames(5);
    square->transform()->SetPosition({0.01f, 0, 0});
    harness.StepFrames(1);
    EXPECT_EQ(Renderer::framesDrawn(), 3) << "a one-pixel move is a change too";

    Renderer::Invalidate();
    harness.StepFrames(1);
    EXPECT_EQ(Renderer::framesDrawn(), 4) << "an exposed window is presented again though nothing changed";
}

TEST(RendererWindow, IsMadeWithTheFlagsItsRendererNeedsSoThatItIsNotMadeTwice) {
    struct Case {
        const char* driver;
        Uint32 flags;
    };
    // SDL's OpenGL renderers need a window with SDL_WINDOW_OPENGL and make it again when the flag
    // is absent, so the flag has to follow from the driver's name before the window exists.
    const Case cases[] = {{"opengl", SDL_WINDOW_OPENGL},
                          {"opengles2", SDL_WINDOW_OPENGL},
                          {"opengles", SDL_WINDOW_OPENGL},
                          {"metal", SDL_WINDOW_METAL},
                          {"software", 0},
                          {"direct3d", 0},
                          {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderInternal::WindowFlagsForRenderDriver(c.driver), c.flags)
            << "driver '" << c.driver << "'";
}

// The fixture loads sprites without calling Renderer::Init: it sets the assets root and keeps a
// harness, whose log the test of broken assets reads.
class SpriteAssets : public ::testing::Test {
protected:
    void SetUp() override { SceneManager::SetAssetsRoot(kData); }
    Testing::Harness harness;
};

TEST_F(SpriteAssets, OneSourceSharesOneTexture) {
    // Both sprites live to the end of the test, so the texture is still held when Count is read;
    // without sharing it would be 2.
    Sprite a = Sprite::Load("Sprites/Dot"), b = Sprite::Load("Sprites/BigDot");
    ASSERT_FALSE(a.isPlaceholder());
    EXPECT_TRUE(a.texture() == b.texture()) << "two sprites of one source share the texture";
    EXPECT_EQ(SpriteTextures::Count(), 1);
    EXPECT_FLOAT_EQ(a.worldSize().x, 1);
    EXPECT_FLOAT_EQ(b.worldSize().x, 2) << "pixels per unit belong to the sprite, not the texture";
}

TEST_F(SpriteAssets, BrokenAssetsGiveAPlaceholderAndAClearError) {
    struct Case {
        const char* path;
        const char* message;
    };
    // The paths fail at different steps: the check of the path itself for the two that leave
    // Resources, then finding the file, parsing it, choosing the source kind and making the
    // picture. The message must name the step that failed.
    const Case cases[] = {
        {"Sprites/UnknownKind", "unknown source kind"}, {"Sprites/Nowhere", "file not found"},
        {"Sprites/MissingPng", "cannot read PNG"},      {"Sprites/BadShape", "unknown shape \"hexagon\""},
        {"Sprites/Broken", "not a JSON object"},        {"../Sprites/Dot", "without \"..\""},
        {"/etc/passwd", "relative to Resources"},
    };
    for (const Case& c : cases) {
        // Without this, an error logged for an earlier case could satisfy the search below.
        harness.ClearLog();
        Sprite s = Sprite::Load(c.path);
        EXPECT_TRUE(s.isPlaceholder()) << c.path << " should load as the placeholder";
        EXPECT_TRUE(s.texture()) << c.path << " should still have a picture";
        EXPECT_TRUE(harness.LogContains(LogLevel::Error, c.message))
            << c.path << " should log an error with '" << c.message << "'; log:\n"
            << harness.LogText();
    }
}

}  // namespace
}  // namespace Engine
