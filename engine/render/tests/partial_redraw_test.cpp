// A window redraws only the changed areas of its kept frame: the picture must be the one a
// whole redraw of the same state makes, pixel for pixel, whatever changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/texture_impl.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

using RenderInternal::DrawnItem;

// The camera's half height of 1.2 spreads these 240 rows over 2.4 units, which gives 100 pixels a
// unit. ExpectSameAsWholeRedraw also divides by kWidth to turn a pixel's index into a position.
constexpr int kWidth = 320, kHeight = 240;

// A picture with a pattern in it, so that a shifted or resampled copy shows.
Texture Pattern(int size, Color a, Color b) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Integer division makes cells 3 pixels wide and 2 high: (4, 1) gives 1 + 0, odd, so
            // colour a; (7, 1) gives 2 + 0, even, so b.
            const Color c = ((x / 3 + y / 2) % 2) ? a : b;
            // Row 0 and column 0 get alpha 0.5 whatever the alpha of a and b, so blending along
            // the border has to match too.
            const float alpha = x == 0 || y == 0 ? 0.5f : c.a;  // a soft edge
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                       static_cast<std::uint8_t>(c.b * 255), static_cast<std::uint8_t>(alpha * 255)});
        }
    return Texture::FromPixels(size, size, px);
}

// A window on the test video driver with a camera of 100 pixels a world unit, overlapping
// sprites (upright, scaled, turned, mirrored, translucent) and an interface pass (text,
// shapes, a clipped panel) over them.
class PartialRedraw : public ::testing::Test {
protected:
    // The order matters: the renderer, then the scene and the interface pass, then one frame, so
    // that a kept frame exists before a test makes its first change.
    void SetUp() override {
        ASSERT_TRUE(Renderer::Init({.headless = false, .width = kWidth, .height = kHeight, .vsync = false}));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 1.2f;
        camera->backgroundColor = {0.9f, 0.85f, 0.7f, 1};
        // 40 pixels at 40 a unit make one unit, so this covers 100 screen pixels about x 120, from
        // 70 to 170: whole pixels, which the test of changes below a pixel counts on.
        back = Add("Back", {-0.4f, 0.1f, 0}, 40, {1, 0.2f, 0.2f, 1}, {0.2f, 0.2f, 1, 1});
        scaled = Add("Scaled", {0.3f, -0.2f, 0}, 24, {0.1f, 0.8f, 0.1f, 1}, {1, 1, 1, 0.6f});
        // 24 pixels are 0.6 unit; scaled, that is 82.2 by 49.8 screen pixels, so the edges fall
        // between pixels.
        scaled->transform()->SetLocalScale({1.37f, 0.83f, 1});
        turned = Add("Turned", {0.05f, 0.3f, 0}, 32, {0.9f, 0.6f, 0, 1}, {0.3f, 0, 0.4f, 1});
        turned->transform()->SetLocalEulerAngles({0, 0, 27});
        mirrored = Add("Mirrored", {-0.9f, -0.5f, 0}, 20, {0, 0.5f, 0.5f, 1}, {1, 0, 1, 1});
        mirrored->flipX = true;
        // At 1.2 units this covers x 90 to 210 and overlaps all four other sprites. A change under
        // it means blending the glass again over the redrawn area, and exactly once.
        glass = Add("Glass", {-0.1f, -0.1f, 0}, 48, {1, 1, 1, 0.45f}, {0, 0, 0, 0.3f});
        glass->sortingOrder = 5;
        label =
            TextRenderer::Render({.text = "Hello", .fontSize = 20, .color = {0.1f, 0.1f, 0.1f, 1}}).texture;
        // The pass holds this fixture and reads its fields at draw time, so a test changes the
        // interface by assigning to panelX, textX, textAlpha or starY.
        uiPass = AddDrawPass([this](RenderTarget& t) { DrawInterface(t); }, 1000);
        harness.StepFrames(1);
    }
    // Left registered, the pass would be called with a dangling pointer to the fixture once the
    // test is over.
    void TearDown() override { RemoveDrawPass(uiPass); }

    SpriteRenderer* Add(const char* name, Vector3 at, int size, Color a, Color b) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(at);
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->SetSprite(Sprite::FromTexture(Pattern(size, a, b), {0.5f, 0.5f}, 40));
        return sr;
    }

    void DrawInterface(RenderTarget& t) {
        t.DrawRoundedRect({panelX, 150, 90, 60}, 14, {0.2f, 0.4f, 0.9f, 0.8f});
        t.DrawRoundedRect({panelX, 150, 90, 60}, 14, {1, 1, 1, 1}, 3);
        // With panelX at 200 the clip covers x 205 to 285 and y 155 to 205. Push and pop must stay
        // paired, or the star and the circle below would be cut to the panel as well.
        t.PushClipRect({panelX + 5, 155, 80, 50});
        t.DrawText(label, {panelX + textX, 165}, {1, 1, 1, textAlpha});
        t.DrawEllipse({panelX + 70, 160}, {18, 12}, {1, 0.8f, 0, 0.7f});
        t.PopClipRect();
        const Vector2 star[] = {{40, 30}, {60, 70}, {80, 30 + starY}, {60, 45}};
        t.DrawPolygon(star, {0.5f, 0, 0.5f, 0.85f});
        t.DrawPolygon(star, {0, 0, 0, 1}, 2);
        t.DrawCircle({270, 60}, 15.5f, {0, 0, 0, 0.5f}, 2.5f);
    }

    // The kept frame as the partial redraws left it, against a whole redraw of the same state;
    // what the frame before the whole redraw redrew.
    RenderInternal::RedrawStats ExpectSameAsWholeRedraw(const std::string& what, bool expectPartial = true) {
        // Draws the change the caller just made. The statistics and both pictures must be taken
        // before the Invalidate below, whose frame replaces them.
        harness.StepFrames(1);
        const RenderInternal::RedrawStats stats = RenderInternal::LastRedraw();
        if (expectPartial) {
            EXPECT_FALSE(stats.whole) << what << ": a small change redraws only part of the frame";
        }
        const std::vector<std::uint32_t> partial = RenderInternal::ReadFrame();
        // A partial redraw can leave the kept frame right and still present too little of it, so
        // the window is read back on its own.
        EXPECT_TRUE(RenderInternal::ReadWindow() == partial)
            << what << ": the window shows the kept frame after presenting only what changed";
        // Nothing in the scene changes between the two frames, so a difference can only come from
        // how they were drawn. The check on LastRedraw makes sure the reference is not another
        // partial frame.
        Renderer::Invalidate();
        harness.StepFrames(1);
        EXPECT_TRUE(RenderInternal::LastRedraw().whole);
        const std::vector<std::uint32_t> whole = RenderInternal::ReadFrame();
        EXPECT_EQ(partial.size(), whole.size());
        // EXPECT_EQ does not stop the function, and ASSERT cannot be used in one that returns a
        // value; this return keeps the loop from indexing past the shorter picture.
        if (partial.size() != whole.size()) return stats;
        int differing = 0, first = -1;
        // All differing pixels are counted and reported once. A first index of 38500 is 120 rows
        // of 320 and 100 more, so it is shown as (100, 120).
        for (std::size_t i = 0; i < whole.size(); ++i)
            if (partial[i] != whole[i]) {
                if (first < 0) first = static_cast<int>(i);
                ++differing;
            }
        EXPECT_EQ(differing, 0) << what << ": " << differing
                                << " pixels differ from a whole redraw, the first at (" << first % kWidth
                                << ", " << first / kWidth << ") top-left origin; the redraw was "
                                << (stats.whole ? "whole"
                                                : std::to_string(stats.areas) + " areas of " +
                                                      std::to_string(stats.pixels) + " pixels");
        return stats;
    }

    Testing::Harness harness;
    SpriteRenderer *back = nullptr, *scaled = nullptr, *turned = nullptr, *mirrored = nullptr,
                   *glass = nullptr;
    Texture label;
    std::uint64_t uiPass = 0;
    float panelX = 200, textX = 10, textAlpha = 1, starY = 0;
};

// The cases run in order on one scene and their changes add up, so a case may rely on an earlier
// one: the swap back undoes the sprite brought in front, and the hidden sprite is shown again.
// Each later case starts from the whole redraw that ended the one before.
TEST_F(PartialRedraw, EveryKindOfChangeEndsAsAWholeRedrawWould) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a sprite moved by a fraction of a pixel",
         [&] {
             back->transform()->SetPosition({-0.4137f, 0.1f, 0});
         }},
        {"a scaled sprite moved under a translucent one",
         [&] {
             scaled->transform()->SetPosition({0.21f, -0.13f, 0});
         }},
        {"a turned sprite turned further",
         [&] {
             turned->transform()->SetLocalEulerAngles({0, 0, 41});
         }},
        {"a mirrored sprite unmirrored", [&] { mirrored->flipX = false; }},
        {"a translucent sprite's colour",
         [&] {
             glass->color = {1, 0.5f, 0.5f, 0.7f};
         }},
        {"a sprite brought in front of another", [&] { back->sortingOrder = 10; }},
        {"the two swapped back", [&] { back->sortingOrder = 0; }},
        {"a sprite hidden", [&] { turned->gameObject()->SetActive(false); }},
        {"a sprite shown again", [&] { turned->gameObject()->SetActive(true); }},
        {"a sprite destroyed (at the end of the frame that asks)",
         [&] {
             // The extra frame is the one that asks; the sprite is gone from the next, which the
             // check steps. The mirrored pointer must not be used after this, and the later cases
             // leave it alone.
             Object::Destroy(mirrored->gameObject());
             harness.StepFrames(1);
         }},
        {"a text moved inside its clip", [&] { textX = 31.5f; }},
        {"a text faded", [&] { textAlpha = 0.4f; }},
        {"a polygon's corner moved", [&] { starY = 17; }},
        {"a panel moved with its clip", [&] { panelX = 150; }},
        {"a sprite moved off screen",
         [&] {
             scaled->transform()->SetPosition({3, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        c.change();
        ExpectSameAsWholeRedraw(c.what);
    }
}

TEST_F(PartialRedraw, ManyPartialFramesInARowStayExact) {
    // No whole redraw comes between these frames, so an error left by one partial frame can stay
    // in the kept picture until the comparison at the end. Each frame moves one sprite by 1.3
    // pixels, turns another by 3.3 degrees and fades the text.
    for (int i = 1; i <= 12; ++i) {
        back->transform()->SetPosition({-0.4f + 0.013f * static_cast<float>(i), 0.1f, 0});
        turned->transform()->SetLocalEulerAngles({0, 0, 27.f + 3.3f * static_cast<float>(i)});
        textAlpha = 1 - 0.05f * static_cast<float>(i);
        harness.StepFrames(1);
        ASSERT_FALSE(RenderInternal::LastRedraw().whole) << "frame " << i;
    }
    ExpectSameAsWholeRedraw("after twelve partial frames");
}

TEST_F(PartialRedraw, ChangesBelowAPixelOrAColourStepDrawNothingAndStayExact) {
    // The upright sprites sit on whole pixels (100 pixels a unit, 1 unit wide): a move of a
    // fifth of a pixel or a tint within one colour step leaves SDL the same copy to make.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    const Case cases[] = {
        {"an upright sprite moved by a fifth of a pixel",
         [&] {
             // The left edge goes from 70 to 70.2, which is still nearest to the same whole pixel.
             back->transform()->SetPosition({-0.398f, 0.1f, 0});
         },
         false},
        {"a sprite made translucent",
         [&] {
             glass->color = {1, 1, 1, 0.45f};
         },
         true},
        {"its alpha changed within one colour step",
         [&] {
             // Out of 255, alpha 0.45 is 114.75 and 0.4505 is 114.88: the same colour step whether
             // rounded or cut off.
             glass->color = {1, 1, 1, 0.4505f};
         },
         false},
        {"the same sprite moved on by most of a pixel (a whole pixel from where it was drawn)",
         [&] {
             // This is only 0.75 pixel from the last position, but the left edge is now at 70.95,
             // nearest to 71, while it was drawn at 70. Comparing with the last position instead
             // of the last drawing would let small moves add up unseen.
             back->transform()->SetPosition({-0.3905f, 0.1f, 0});
         },
         true},
        {"a turned sprite turned by a hundredth of a degree (its corners are not whole pixels)",
         [&] {
             turned->transform()->SetLocalEulerAngles({0, 0, 27.01f});
         },
         true},
    };
    for (const Case& c : cases) {
        c.change();
        // Read anew in each round, because the comparison that ends a round draws frames of its
        // own.
        const std::int64_t drawn = Renderer::framesDrawn();
        harness.StepFrames(1);
        EXPECT_EQ(Renderer::framesDrawn() > drawn, c.drawn) << c.what;
        EXPECT_EQ(Renderer::frameUnchanged(), !c.drawn) << c.what;
        // What the window kept (drawn or not) is what a whole redraw of the state now makes.
        ExpectSameAsWholeRedraw(c.what, false);
    }
}

TEST_F(PartialRedraw, LargeChangesAndExposesRedrawTheWholeFrame) {
    // Every sprite moves as when the camera moves: most of the screen changes.
    for (SpriteRenderer* sr : {back, scaled, turned, mirrored, glass})
        sr->transform()->SetPosition(sr->transform()->position() + Vector3{0.35f, 0.2f, 0});
    panelX = 20;
    ExpectSameAsWholeRedraw("everything moved", false);
    EXPECT_TRUE(RenderInternal::LastRedraw().whole);

    Renderer::Invalidate();
    harness.StepFrames(1);
    EXPECT_TRUE(RenderInternal::LastRedraw().whole) << "an exposed window is redrawn whole";
    // Counted after the invalidated frame: if the invalidation outlived that one frame, the three
    // still frames would raise the number.
    const std::int64_t drawn = Renderer::framesDrawn();
    harness.StepFrames(3);
    EXPECT_EQ(Renderer::framesDrawn(), drawn) << "and after it a still frame draws nothing";
}

TEST_F(PartialRedraw, ChangesOverAStillBackgroundStartFromAPictureOfItAndStayExact) {
    // The glass is drawn after the four other sprites and the camera's clear: changing only
    // it and the interface, those five calls are below every change.
    for (int i = 1; i <= RenderInternal::UnderPicture::kFirstRun; ++i) {
        glass->color = {1, 1, 1, 0.45f + 0.05f * static_cast<float>(i)};
        harness.StepFrames(1);
        ASSERT_FALSE(RenderInternal::LastRedraw().whole) << "frame " << i;
        EXPECT_EQ(RenderInternal::LastRedraw().fromUnder, 0u) << "frame " << i << ": no picture yet";
    }
    glass->color = {1, 0.6f, 0.6f, 0.5f};
    // The first frame that can start from the picture: 5 is the clear plus back, scaled, turned
    // and mirrored. The whole redraw inside this check must then leave the picture usable for the
    // next step.
    EXPECT_EQ(ExpectSameAsWholeRedraw("the glass changed over the picture").fromUnder, 5u)
        << "the clear and the four sprites below the glass";
    starY = 9;
    EXPECT_EQ(ExpectSameAsWholeRedraw("after a whole redraw of the same calls, a shape changed").fromUnder, 5u)
        << "a whole redraw of the same calls keeps the picture";
    back->transform()->SetPosition({-0.37f, 0.12f, 0});
    EXPECT_EQ(ExpectSameAsWholeRedraw("a sprite in the picture moved").fromUnder, 0u)
        << "the picture no longer holds what is drawn";
}

TEST(UnderPicture, IsDrawnAfterARunOfSameFirstCallsAndWaitsLongerAfterOneThatDidNotPay) {
    using RenderInternal::UnderPicture;
    std::vector<DrawnItem> frame;
    for (std::uint64_t i = 0; i < 10; ++i) frame.push_back({i, {0, 0, 1, 1}});
    UnderPicture under;
    // A run of changed frames with 6, 4 and 8 first calls the same: the fewest is drawn.
    EXPECT_EQ(under.AfterChange(6), 0u);
    EXPECT_EQ(under.AfterChange(4), 0u);
    // The third changed frame completes the run. Only the first four calls stayed the same in all
    // three frames, so 4 is the answer. These literal calls count on kFirstRun being three.
    EXPECT_EQ(under.AfterChange(8), 4u);
    under.Drawn(frame, 4);
    EXPECT_EQ(under.Usable(frame), 4u);
    std::vector<DrawnItem> moved = frame;
    // Index 2 is among the four calls in the picture. Usable does not just answer 0 for it: it
    // also forgets the picture, as count shows.
    moved[2].hash = 99;
    EXPECT_EQ(under.Usable(moved), 0u) << "a changed call below drops it";
    EXPECT_EQ(under.count(), 0u);
    // Dropped before it was drawn over: the next run must be twice as long.
    for (int i = 1; i < 2 * UnderPicture::kFirstRun; ++i) ASSERT_EQ(under.AfterChange(5), 0u) << i;
    // With a first length of three, five changed frames give 0 and the sixth asks for the picture.
    EXPECT_EQ(under.AfterChange(5), 5u);
    under.Drawn(frame, 5);
    // One that paid for itself puts the run back to its first length.
    for (int i = 0; i < 2 * UnderPicture::kFirstRun; ++i) EXPECT_EQ(under.AfterChange(7), 0u);
    // The six changed frames before this returned 0 because a picture already stood, and they
    // count as its use. Dropping it now costs nothing, so the next run needs three frames again,
    // not six.
    under.Drop();
    for (int i = 1; i < UnderPicture::kFirstRun; ++i) ASSERT_EQ(under.AfterChange(5), 0u) << i;
    EXPECT_EQ(under.AfterChange(5), 5u);
    // A frame with too few first calls the same breaks the run.
    UnderPicture other;
    EXPECT_EQ(other.AfterChange(5), 0u);
    // One common call is too few, so the 5 before it no longer counts and three more frames are
    // needed.
    EXPECT_EQ(other.AfterChange(1), 0u);
    EXPECT_EQ(other.AfterChange(5), 0u);
    EXPECT_EQ(other.AfterChange(5), 0u);
    EXPECT_EQ(other.AfterChange(5), 5u);
}

TEST(ChangedAreas, CoverWhatWasAndWhatIsOfEveryCallNotCommonToBothFrames) {
    auto item = [](std::uint64_t hash, int x, int y, int w, int h) { return DrawnItem{hash, {x, y, w, h}}; };
    const std::vector<DrawnItem> before = {item(1, 0, 0, 320, 240), item(2, 10, 10, 20, 20),
                                           item(3, 100, 100, 30, 30), item(4, 200, 50, 10, 10)};
    struct Case {
        const char* what;
        std::vector<DrawnItem> after;
        std::vector<SDL_Rect> expected;  // joined areas, in any order
    };
    // In the first case the call covers x 100 to 130 before and 105 to 135 after, joined 100 to
    // 135, hence the width of 35. In the swap only one of the two calls loses its place in the
    // common order, so one rectangle is expected.
    const std::vector<Case> cases = {
        {"one call moved: where it was and where it is, joined when near",
         {before[0], before[1], item(33, 105, 100, 30, 30), before[3]},
         {{100, 100, 35, 30}}},
        {"one call gone", {before[0], before[1], before[3]}, {{100, 100, 30, 30}}},
        {"one call added at the end",
         {before[0], before[1], before[2], before[3], item(5, 300, 0, 5, 5)},
         {{300, 0, 5, 5}}},
        {"two calls swapped: one of them is redrawn where both overlap it",
         {before[0], before[2], before[1], before[3]},
         {{10, 10, 20, 20}}},
        {"far apart changes stay apart",
         {before[0], item(22, 10, 10, 20, 20), before[2], item(44, 200, 50, 10, 10)},
         {{10, 10, 20, 20}, {200, 50, 10, 10}}},
    };
    // One vector serves all the calls, so ChangedAreas has to replace what is in it, not add to
    // it; the size check would show leftovers.
    std::vector<SDL_Rect> areas;
    for (const Case& c : cases) {
        ASSERT_TRUE(RenderInternal::ChangedAreas(before, c.after, 320, 240, areas)) << c.what;
        // With equal sizes, finding each of the distinct expected areas also means there are no
        // others.
        ASSERT_EQ(areas.size(), c.expected.size()) << c.what;
        for (const SDL_Rect& e : c.expected) {
            bool found = false;
            for (const SDL_Rect& a : areas) found = found || SDL_RectEquals(&a, &e);
            EXPECT_TRUE(found) << c.what << ": no area (" << e.x << ", " << e.y << ", " << e.w << ", " << e.h
                               << ")";
        }
    }
    const std::vector<DrawnItem> cleared = {item(9, 0, 0, 320, 240), before[1], before[2], before[3]};
    EXPECT_FALSE(RenderInternal::ChangedAreas(before, cleared, 320, 240, areas))
        << "a new background is a whole redraw";
    std::vector<DrawnItem> many;
    // Forty squares of 4 by 4 spread over the screen, such as number 7 at (56, 96). Together they
    // cover just 640 of 76800 pixels, so the frame stays partial, but one area for each would be
    // too many.
    for (int i = 0; i < 40; ++i)
        many.push_back(item(100 + static_cast<std::uint64_t>(i), i * 8, (i % 5) * 48, 4, 4));
    ASSERT_TRUE(RenderInternal::ChangedAreas({}, many, 320, 240, areas));
    EXPECT_LE(areas.size(), 6u) << "many small changes are joined into a few areas";
}

}  // namespace
}  // namespace Engine
