// Text to pictures: SDL_ttf with HarfBuzz shaping (Arabic and Hebrew right to left),
// system fonts (DejaVu Sans, with an installed fallback font for what it lacks), word
// wrapping, nine-way alignment, best fit and a rich-text subset:
//   <b>bold</b>   <color=red>named</color>   <color=#ff8800>hex</color>
// Tags nest; an unknown or unclosed tag is kept as plain text.
//
// Results are cached by every input, so asking again for an unchanged text neither
// draws nor allocates. Right-to-left lines are laid out right to left as a whole;
// mixing directions inside one line is not reordered.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "engine/render/draw.h"

namespace Engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextRequest {
    std::string text;     // UTF-8
    float fontSize = 24;  // pixels
    // The box the text is placed in, in pixels; 0 on an axis means unbounded on it.
    Vector2 boxSize;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color color = Color::White();
    bool bold = false;
    // Largest size in [minSize, maxSize] whose layout fits the box (when the box is set).
    bool bestFit = false;
    float minSize = 10;
    float maxSize = 40;
    // Breaks lines between words to fit the box's width.
    bool wrap = true;
    bool richText = true;
    // Outline around the glyphs, in pixels (0: none).
    float outlineWidth = 0;
    Color outlineColor = Color::Black();
    // A font file; "" is DejaVu Sans.
    std::string font;

    bool operator==(const TextRequest&) const = default;
};

struct TextResult {
    // Coloured text on a transparent background; empty for an empty text.
    Texture texture;
    // Size of the texture in pixels.
    Vector2 size;
    // Where the texture's bottom-left corner goes, relative to the box's bottom-left
    // (pixels, y up), following the alignment. Without a box: (0, 0).
    Vector2 offset;
    // The font size used (the best fit when asked for).
    float fontSize = 0;
    int lineCount = 0;
};

class TextRenderer {
public:
    // Lays out and draws a text, or returns the cached result for the same request.
    static TextResult Render(const TextRequest& request);
    // Cached results; past a few hundred the cache starts over.
    static int CacheSize();
    // Drops cached results and open fonts (Runtime::Reset does it too).
    static void Clear();
};

}  // namespace Engine
