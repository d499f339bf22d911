// The shared drawing API through a draw pass: shapes, clipping, pass order and the
// placeholder for a missing texture, read back from the off-screen target.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Draws into a 200 by 200 headless target and judges the result by single pixels. Each test hands
// a callback to the fixture, which registers it as a draw pass, renders one frame and removes it
// again, so the pixels read next come from that frame. Positions count from the bottom left, with
// y growing upwards. Most checks look for pure red, which differs clearly from the black, blue,
// green and magenta that also appear.
constexpr Color kRed{1, 0, 0, 1};

// The margins of 0.1 allow for rounding, and the limit on blue keeps the magenta placeholder from
// passing as red.
bool IsRed(Color c) {
    return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f;
}

class DrawPasses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Renderer::Init({.headless = true, .width = 200, .height = 200})); }

    // Draws one frame with `draw` as the only pass, then removes it.
    void Frame(DrawPass draw) {
        // The token is what removes the pass again; left registered, it would draw in later frames
        // too. The frame is rendered before this returns, so callbacks may capture the caller's
        // locals by reference.
        std::uint64_t token = AddDrawPass(std::move(draw));
        Renderer::RenderFrame();
        RemoveDrawPass(token);
    }

    Testing::Harness harness;
};

TEST_F(DrawPasses, ShapesFillInsideAndOutlinesLeaveTheMiddle) {
    // One callback serves both halves of the test: thickness 0 fills the shape and 4 draws only
    // its outline.
    struct Case {
        const char* name;
        std::function<void(RenderTarget&, float thickness)> draw;
    };
    const std::vector<Vector2> triangle{{20, 20}, {180, 20}, {100, 180}};
    const Case cases[] = {
        {"rect",
         [](RenderTarget& t, float th) {
             t.DrawRect({20, 20, 160, 160}, kRed, th);
         }},
        {"rounded rect",
         [](RenderTarget& t, float th) {
             t.DrawRoundedRect({20, 20, 160, 160}, 30, kRed, th);
         }},
        {"circle",
         [](RenderTarget& t, float th) {
             t.DrawCircle({100, 100}, 80, kRed, th);
         }},
        {"ellipse",
         [](RenderTarget& t, float th) {
             t.DrawEllipse({100, 100}, {80, 60}, kRed, th);
         }},
        {"polygon", [&](RenderTarget& t, float th) { t.DrawPolygon(triangle, kRed, th); }},
    };
    for (const Case& c : cases) {
        Frame([&](RenderTarget& t) { c.draw(t, 0); });
        // Pixel (100,70) lies inside all five shapes and well over 4 pixels from their edges. The
        // ellipse, for one, starts at y = 40 there.
        EXPECT_TRUE(IsRed(Renderer::ReadPixel(100, 70))) << c.name << " filled covers the middle";
        EXPECT_FALSE(IsRed(Renderer::ReadPixel(5, 5))) << c.name << " stays inside its bounds";
        Frame([&](RenderTarget& t) { c.draw(t, 4); });
        EXPECT_FALSE(IsRed(Renderer::ReadPixel(100, 70))) << c.name << " outlined leaves the middle empty";
    }
    Frame([](RenderTarget& t) { t.DrawRect({20, 20, 160, 160}, kRed, 4); });
    // The left edge is at x = 20, so x = 22 is red only if the 4 pixels of thickness grow inwards.
    EXPECT_TRUE(IsRed(Renderer::ReadPixel(22, 100))) << "an outline lies inside the edge";
}

TEST_F(DrawPasses, ClipRectanglesIntersectAndPop) {
    Frame([](RenderTarget& t) {
        t.PushClipRect({0, 0, 100, 200});
        // This clip spans x 50 to 200 and y 0 to 100. Cut with the first one's x 0 to 100, it
        // leaves 50 wide and 100 high.
        t.PushClipRect({50, 0, 150, 100});
        EXPECT_EQ(t.CurrentClipRect(), (Rect{50, 0, 50, 100})) << "nested clips intersect";
        t.DrawRect({0, 0, 200, 200}, kRed);
        t.PopClipRect();
        t.PopClipRect();
        // Lies outside both clips, so it shows only when both have been popped.
        t.DrawRect({190, 190, 10, 10}, kRed);
    });
    EXPECT_TRUE(IsRed(Renderer::ReadPixel(75, 50)));
    EXPECT_FALSE(IsRed(Renderer::ReadPixel(25, 50))) << "left of the inner clip";
    EXPECT_FALSE(IsRed(Renderer::ReadPixel(75, 150))) << "above the inner clip";
    EXPECT_TRUE(IsRed(Renderer::ReadPixel(195, 195))) << "after popping, drawing is unclipped";

    // The clip is left pushed here; the next frame must still paint the whole target, and a
    // warning must be logged.
    Frame([](RenderTarget& t) { t.PushClipRect({0, 0, 10, 10}); });
    Frame([](RenderTarget& t) { t.DrawRect({0, 0, 200, 200}, kRed); });
    EXPECT_TRUE(IsRed(Renderer::ReadPixel(100, 100)))
        << "a clip left pushed does not leak into the next frame";
    EXPECT_TRUE(harness.LogContains(LogLevel::Warning, "left clip rectangles pushed"));
}

TEST_F(DrawPasses, PassesRunInOrderAndAnEmptyTextureShowsAPlaceholder) {
    // Added before the red pass yet drawn after it, so the order number decides and not the order
    // of adding.
    std::uint64_t top = AddDrawPass(
        [](RenderTarget& t) {
            t.DrawRect({0, 0, 200, 200}, {0, 0, 1, 1});
        },
        2000);
    Frame([](RenderTarget& t) { t.DrawRect({0, 0, 200, 200}, kRed); });
    EXPECT_NEAR(Renderer::ReadPixel(100, 100).b, 1, 0.01f) << "the pass of higher order draws last";
    RemoveDrawPass(top);
    Frame([](RenderTarget& t) { t.DrawTexture(Texture{}, {}, Quad::FromRect({0, 0, 200, 200})); });
    Color c = Renderer::ReadPixel(100, 100);
    EXPECT_TRUE(c.r > 0.9f && c.g < 0.1f && c.b > 0.9f) << "a missing texture draws magenta";
}

// A 16x16 picture whose top-left quarter is red and the rest blue.
Texture RedCorner() {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Row 0 is the top of the picture, so small y values mean its upper half.
            const bool red = x < 8 && y < 8;
            px.insert(px.end(), {static_cast<std::uint8_t>(red ? 255 : 0), 0,
                                 static_cast<std::uint8_t>(red ? 0 : 255), 255});
        }
    return Texture::FromPixels(16, 16, px);
}

TEST_F(DrawPasses, TexturesKeepTheirCornersWhenMovedTurnedOrMirrored) {
    const Texture texture = RedCorner();
    struct Case {
        const char* name;
        Quad quad;
        Vector2 red;  // where the picture's top-left quarter lands
    };
    // In the quads written out corner by corner, the second corner is where the picture's top left
    // lands. Mirrored left to right, that is (140,140), and the red is looked for 20 pixels in
    // from it, at (120,120).
    const Case cases[] = {
        {"upright", Quad::FromRect({60, 60, 80, 80}), {80, 120}},
        {"mirrored left to right", {{{140, 60}, {140, 140}, {60, 140}, {60, 60}}}, {120, 120}},
        {"upside down", {{{60, 140}, {60, 60}, {140, 60}, {140, 140}}}, {80, 80}},
        {"turned a quarter to the left", {{{140, 60}, {60, 60}, {60, 140}, {140, 140}}}, {80, 80}},
        {"turned and mirrored", {{{60, 60}, {140, 60}, {140, 140}, {60, 140}}}, {120, 80}},
    };
    for (const Case& c : cases) {
        Frame([&](RenderTarget& t) { t.DrawTexture(texture, {}, c.quad); });
        EXPECT_TRUE(IsRed(Renderer::ReadPixel(static_cast<int>(c.red.x), static_cast<int>(c.red.y))))
            << c.name << ": the red quarter at " << c.red.x << "," << c.red.y;
        // Mirrors the point through the centre (100,100), so (80,120) becomes (120,80), inside the
        // opposite quarter.
        const Vector2 across{200 - c.red.x, 200 - c.red.y};
        const Color other = Renderer::ReadPixel(static_cast<int>(across.x), static_cast<int>(across.y));
        EXPECT_GT(other.b, 0.9f) << c.name << ": blue across from it";
    }
}

TEST_F(DrawPasses, AnOpaqueClearReplacesATranslucentOneBlendsAndNothingClearIsDrawn) {
    Frame([](RenderTarget& t) {
        t.DrawRect({0, 0, 100, 200}, kRed);
        t.Clear({0, 1, 0, 1});
    });
    // This pixel is inside the red rectangle, so green here shows that the clear covered it.
    Color c = Renderer::ReadPixel(50, 100);
    EXPECT_TRUE(c.g > 0.95f && c.r < 0.05f)
        << "an opaque clear covers what was drawn, got " << c.r << "," << c.g;
    Frame([](RenderTarget& t) {
        t.Clear({1, 1, 1, 1});
        // Black at half opacity over white leaves 1 * 0.5 + 0 * 0.5 = 0.5.
        t.Clear({0, 0, 0, 0.5f});
    });
    c = Renderer::ReadPixel(50, 100);
    EXPECT_NEAR(c.r, 0.5f, 0.03f) << "a half-transparent clear blends over white";
    Frame([](RenderTarget& t) {
        t.DrawRect({0, 0, 200, 200}, kRed);
        t.DrawRect({0, 0, 200, 200}, {0, 0, 1, 0});
        // The clear tint has to hide even the magenta placeholder of a missing texture.
        t.DrawTexture(Texture{}, {}, Quad::FromRect({0, 0, 200, 200}), Color::Clear());
    });
    EXPECT_TRUE(IsRed(Renderer::ReadPixel(100, 100))) << "fully transparent drawing changes nothing";
    // The frame before was red all over, so black here shows that nothing carries over between
    // frames.
    Frame([](RenderTarget&) {});
    c = Renderer::ReadPixel(100, 100);
    EXPECT_LT(c.r + c.g + c.b, 0.01f) << "a frame that draws nothing is black";
}

}  // namespace
}  // namespace Engine
