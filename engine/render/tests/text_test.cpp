// Text pictures: scripts that need shaping, best fit, rich text, alignment and the cache.
#include <gtest/gtest.h>

#include "engine/render/text.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Pixels that are visible and close to `colour`.
int CountColoured(const Texture& t, Color colour) {
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            Color c = t.PixelAt(x, y);
            // Alpha above one half leaves out faint edge pixels. The tolerance of 0.1 absorbs byte
            // rounding: a channel of 0.5 is stored as 128 of 255, about 0.502.
            if (c.a > 0.5f && std::fabs(c.r - colour.r) < 0.1f && std::fabs(c.g - colour.g) < 0.1f &&
                std::fabs(c.b - colour.b) < 0.1f)
                ++n;
        }
    return n;
}

// GoogleTest builds a new fixture object for each test, so the harness is new each time, while the
// text cache sits in a static that outlives the fixture.
class TextPictures : public ::testing::Test {
protected:
    Testing::Harness harness;
};

TEST_F(TextPictures, ScriptsNeedingShapingComeOutColoured) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {{"Cyrillic", "Привет, мир"}, {"Arabic", "مرحبا بالعالم"}, {"Latin", "Hello"}};
    for (const Case& c : cases) {
        TextRequest r{.text = c.text, .fontSize = 32, .boxSize = {400, 100}, .color = {0, 0.5f, 1, 1}};
        TextResult out = TextRenderer::Render(r);
        // ASSERT leaves the whole test, so the size and pixel checks never run on an empty
        // picture, and neither do the scripts after the failing one.
        ASSERT_TRUE(out.texture) << c.name << " text should give a picture";
        EXPECT_LE(out.size.x, 400) << c.name << " fits the box";
        EXPECT_GT(CountColoured(out.texture, r.color), 50)
            << c.name << " should have pixels of the text colour";
    }
    // The phrase comes from the warning ChooseFont raises when no font path has every glyph of a
    // word.
    EXPECT_FALSE(harness.LogContains(LogLevel::Warning, "no installed font")) << harness.LogText();
}

TEST_F(TextPictures, ArabicIsJoinedByShaping) {
    // Joined (shaped) Arabic letters are narrower than the same letters set apart.
    TextResult joined = TextRenderer::Render({.text = "سلام", .fontSize = 40});
    // Each letter here is a token of its own, measured alone in its isolated form, and the three
    // spaces add their widths too.
    TextResult apart = TextRenderer::Render({.text = "س ل ا م", .fontSize = 40});
    ASSERT_TRUE(joined.texture);
    EXPECT_LT(joined.size.x, apart.size.x * 0.8f) << "the word is shaped as one joined word";
}

TEST_F(TextPictures, BestFitShrinksALongTextIntoItsBox) {
    // The default fontSize plays no part here, because best fit with a box searches between
    // minSize and maxSize instead.
    TextRequest r{.text = "A rather long sentence that cannot fit at the largest size in this small box",
                  .boxSize = {200, 80},
                  .bestFit = true,
                  .minSize = 6,
                  .maxSize = 60};
    TextResult out = TextRenderer::Render(r);
    ASSERT_TRUE(out.texture);
    EXPECT_LT(out.fontSize, 60) << "the size went down";
    EXPECT_LE(out.size.x, 200) << "width within the box";
    EXPECT_LE(out.size.y, 80) << "height within the box";
    EXPECT_GT(out.lineCount, 1) << "the text wraps to use the box";

    // Searching 6 to 60 tries 33, 47, 54, 57, 59 and 60 in turn. Each must fit for 60 to come
    // back, so one line at size 60 has to stay within the height of 80.
    r.text = "Hi";
    EXPECT_FLOAT_EQ(TextRenderer::Render(r).fontSize, 60) << "a short text keeps the largest size that fits";
}

TEST_F(TextPictures, WrapsAtTheBoxWidthAndKeepsNewlines) {
    TextResult one = TextRenderer::Render({.text = "one two three four", .fontSize = 20, .wrap = false});
    // A height of 0 leaves that axis unbounded, so only the width of 80 shapes the lines.
    TextResult wrapped =
        TextRenderer::Render({.text = "one two three four", .fontSize = 20, .boxSize = {80, 0}});
    TextResult lines = TextRenderer::Render({.text = "one\ntwo", .fontSize = 20});
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_GT(wrapped.lineCount, 1);
    // This holds because each word alone is narrower than 80 at this size; a single wider word
    // would stick out, as words are not split.
    EXPECT_LE(wrapped.size.x, 80);
    EXPECT_EQ(lines.lineCount, 2);
}

TEST_F(TextPictures, RichTextColoursAndBold) {
    TextResult rich =
        TextRenderer::Render({.text = "<color=#ff0000>red</color> <b>bold</b>", .fontSize = 30});
    EXPECT_GT(CountColoured(rich.texture, {1, 0, 0, 1}), 30) << "the coloured span is red";
    EXPECT_GT(CountColoured(rich.texture, Color::White()), 30) << "the rest keeps the text colour";
    TextResult plain = TextRenderer::Render({.text = "bold", .fontSize = 30});
    TextResult bold = TextRenderer::Render({.text = "<b>bold</b>", .fontSize = 30});
    EXPECT_GT(bold.size.x, plain.size.x) << "bold is wider";
    TextResult literal = TextRenderer::Render({.text = "<b>bold</b>", .fontSize = 30, .richText = false});
    EXPECT_GT(literal.size.x, bold.size.x) << "without rich text the tags are shown";
    // The two requests differ in richText, so the second is laid out afresh and not served from
    // the first one's cache entry.
    TextResult unknown = TextRenderer::Render({.text = "<wave>x", .fontSize = 30});
    TextResult shown = TextRenderer::Render({.text = "<wave>x", .fontSize = 30, .richText = false});
    EXPECT_EQ(unknown.size, shown.size) << "an unknown tag stays as text";
}

TEST_F(TextPictures, AlignmentPlacesThePictureInTheBox) {
    struct Case {
        TextAnchor anchor;
        // Offsets count upwards from the bottom left, so an upper anchor has y = 1 and a lower one
        // y = 0.
        float x, y;  // fraction of the free space left of and below the picture
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 1},
                          {TextAnchor::MiddleCenter, 0.5f, 0.5f},
                          {TextAnchor::LowerRight, 1, 0},
                          {TextAnchor::UpperCenter, 0.5f, 1},
                          {TextAnchor::MiddleLeft, 0, 0.5f}};
    for (const Case& c : cases) {
        TextResult r = TextRenderer::Render(
            {.text = "Hi", .fontSize = 20, .boxSize = {300, 200}, .alignment = c.anchor});
        // The tolerance of 1 covers the rounding in Draw: a picture 25 wide, centred in 300, has
        // 137.5 to its left and is placed at 138.
        EXPECT_NEAR(r.offset.x, (300 - r.size.x) * c.x, 1)
            << "horizontal place of anchor " << static_cast<int>(c.anchor);
        EXPECT_NEAR(r.offset.y, (200 - r.size.y) * c.y, 1)
            << "vertical place of anchor " << static_cast<int>(c.anchor);
    }
}

TEST_F(TextPictures, OutlineDrawsAroundTheGlyphs) {
    TextResult out = TextRenderer::Render({.text = "O",
                                           .fontSize = 40,
                                           .color = Color::White(),
                                           .outlineWidth = 3,
                                           .outlineColor = {0, 0, 1, 1}});
    TextResult plain = TextRenderer::Render({.text = "O", .fontSize = 40});
    EXPECT_GT(CountColoured(out.texture, {0, 0, 1, 1}), 50) << "outline pixels in the outline colour";
    // An outline of 3 pads the picture by 3 on the left and 3 on the right, hence 6.
    EXPECT_GE(out.size.x, plain.size.x + 6) << "the picture grows by the outline on both sides";
}

TEST_F(TextPictures, AnUnchangedTextIsTakenFromTheCache) {
    TextRequest r{.text = "cached", .fontSize = 22};
    TextResult first = TextRenderer::Render(r);
    // The count is taken after the first Render, so the test doesn't depend on what the cache held
    // before.
    int cached = TextRenderer::CacheSize();
    TextResult again = TextRenderer::Render(r);
    EXPECT_TRUE(first.texture == again.texture) << "the same picture, not a new one";
    EXPECT_EQ(TextRenderer::CacheSize(), cached);
    r.color = {1, 0, 0, 1};
    EXPECT_FALSE(TextRenderer::Render(r).texture == first.texture) << "another colour is another picture";
    // An empty text gives no spans and so no tokens; the one empty line has width 0, and Draw
    // returns before it makes a canvas.
    EXPECT_FALSE(TextRenderer::Render({.text = ""}).texture) << "an empty text has no picture";
}

}  // namespace
}  // namespace Engine
