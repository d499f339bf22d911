// Sprites: a picture (part of a texture) with a pivot and a scale in pixels per world
// unit, loaded from small JSON assets under <assets>/Resources:
//   {"source": {"emoji": "⭐", "size": 128}, "pivot": [0.5, 0.5], "pixelsPerUnit": 100}
//   {"source": {"png": "Sprites/foo.png"}}                (relative to Resources)
//   {"source": {"shape": "circle", "color": "#ffcc00", "size": [64, 64]}}
// Shapes: "rect", "roundedRect" ("radius" in pixels), "circle", "ellipse" and "polygon"
// ("points": [[x, y], ...] in pixels, y up from the bottom-left); "outline": a width in
// pixels draws the edge only. Emoji "size" is the picture's height in pixels.
//
// Sprites and textures are cached: every sprite of one source shares one texture.
// Runtime::Reset empties the caches.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/draw.h"

namespace Engine {

class Sprite {
public:
    Sprite() = default;
    // Loads "Sprites/Star" from <AssetsRoot>/Resources/Sprites/Star.json (cached by path).
    // Absolute paths and ".." are refused. Any error is logged and gives a placeholder
    // sprite (a magenta square) so that the mistake shows on screen.
    static Sprite Load(std::string_view path);
    // A sprite over `rect` of a texture (texture pixels, origin top-left; empty: all of it).
    static Sprite FromTexture(Texture texture, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                              Rect rect = {});

    explicit operator bool() const { return data_ != nullptr; }
    const Texture& texture() const;
    // The part of the texture shown, in texture pixels (origin top-left).
    Rect rect() const;
    // Normalised: (0, 0) is the bottom-left of the picture, (1, 1) the top-right.
    Vector2 pivot() const;
    float pixelsPerUnit() const;
    // Size in world units: rect size / pixels per unit.
    Vector2 worldSize() const;
    // The path it was loaded from ("" for FromTexture).
    const std::string& path() const;
    bool isPlaceholder() const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

// The shared textures behind sprites, by source.
class SpriteTextures {
public:
    // Number of distinct textures made since the last reset.
    static int Count();
    // A magenta placeholder picture (shared).
    static Texture Placeholder();
    // Empties the sprite and texture caches (Runtime::Reset does it too).
    static void Clear();
};

// "#rgb", "#rrggbb", "#rrggbbaa" or a name (white, black, red, green, blue, yellow, cyan,
// magenta, orange, purple, grey/gray, clear). False leaves `out` as it was.
bool ParseColor(std::string_view text, Color& out);

}  // namespace Engine
