// Sprite assets: reading the JSON, making (and sharing) the textures of emoji, PNG files
// and shapes, and the placeholder shown when an asset is broken.
#include "engine/render/sprite.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/texture_impl.h"

namespace Engine {

// Turns an asset name into a sprite: Load reads the JSON, TextureFromSource picks a maker by the
// kind of source, and the maker's pixels come back as a texture. One store keeps state between
// calls, sprites by name and textures by source, so two assets with the same source share their
// pixels. A failure travels up as an empty texture with an error text; Load logs it and answers
// with the placeholder, so callers get a sprite either way. A Sprite is a handle to shared Data,
// and one without Data answers with defaults. After Clear empties both maps, Load reads the files
// again.
struct Sprite::Data {
    Texture texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    std::string path;
    bool placeholder = false;
};

namespace {

constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr int kEmojiFontSize = 109;  // the one size of the font's colour bitmaps

// The two maps live until SpriteTextures::Clear. The font and its flag are not touched there, so
// the font is opened at most once in a process. The transparent comparator lets Load look up a
// string_view without building a string.
struct Caches {
    std::map<std::string, Sprite, std::less<>> sprites;
    std::map<std::string, Texture, std::less<>> textures;
    TTF_Font* emoji = nullptr;
    bool emojiTried = false;
};

Caches& GetCaches() {
    static Caches caches;
    return caches;
}

SDL_Surface* NewRgba(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}

// A checkerboard of 16-pixel squares, four a side, in bright and dark magenta. Pixel (20, 3) gives
// 1 + 0, which is odd, so it is bright; pixel (0, 0) is dark.
Texture MakePlaceholder() {
    constexpr int n = 64;
    std::vector<std::uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            std::uint8_t* p = &px[(y * n + x) * 4];
            p[0] = dark ? 96 : 255;
            p[1] = 0;
            p[2] = dark ? 96 : 255;
            p[3] = 255;
        }
    return Texture::FromPixels(n, n, px, "placeholder");
}

// Scales an RGBA surface to height `h` keeping its aspect (the emoji font has one size).
SDL_Surface* ScaledToHeight(SDL_Surface* src, int h) {
    int w = std::max(1, static_cast<int>(std::lround(static_cast<double>(src->w) * h / src->h)));
    SDL_Surface* out = NewRgba(w, h);
    if (out && SDL_SoftStretchLinear(src, nullptr, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

// Expects RGBA32, four bytes a pixel in the order r, g, b, a. One visible pixel whose channels
// differ is enough; a picture purely of greys counts as colourless. Rows are stepped by pitch
// because a surface may pad them.
bool HasColour(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const std::uint8_t* p = row + x * 4;
            if (p[3] > 0 && (p[0] != p[1] || p[1] != p[2])) return true;
        }
    }
    return false;
}

Texture MakeEmoji(const std::string& text, int size, std::string& error) {
    auto& c = GetCaches();
    if (!RenderInternal::EnsureSdl()) return {};
    // The flag is set before the attempt, so a missing font costs one failed open and later emoji
    // go straight to the error below.
    if (!c.emojiTried) {
        c.emojiTried = true;
        c.emoji = TTF_OpenFont(kEmojiFont, kEmojiFontSize);
        if (!c.emoji)
            RenderInternal::WarnOnce("emoji-font", std::string("Emoji font unavailable: ") + TTF_GetError());
    }
    if (!c.emoji) {
        error = "the emoji font could not be opened";
        return {};
    }
    // White matters here: a glyph drawn as a plain outline comes out with r = g = b, which is what
    // HasColour looks for.
    SDL_Surface* raw = TTF_RenderUTF8_Blended(c.emoji, text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* rgba = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    // Freed whether or not the conversion worked, since the converted surface is a separate copy.
    if (raw) SDL_FreeSurface(raw);
    if (!rgba) {
        error = std::string("the emoji could not be drawn: ") + TTF_GetError();
        return {};
    }
    if (!HasColour(rgba)) {
        RenderInternal::WarnOnce("emoji-colour",
                                 "Emoji come out without colour from this SDL_ttf; showing a placeholder");
        SDL_FreeSurface(rgba);
        error = "the emoji font gave no colour";
        return {};
    }
    // `size` is the wanted height in pixels; the width follows from the glyph's own aspect.
    if (size > 0 && size != rgba->h) {
        SDL_Surface* scaled = ScaledToHeight(rgba, size);
        SDL_FreeSurface(rgba);
        rgba = scaled;
    }
    return RenderInternal::AdoptSurface(rgba, "emoji " + text);
}

Texture MakePng(const std::string& file, std::string& error) {
    RenderInternal::EnsureSdl();
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        error = "cannot read PNG " + file + ": " + IMG_GetError();
        return {};
    }
    // PNG files may be palettised, grey or without alpha; this brings them to the one layout used
    // for the other sources.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return RenderInternal::AdoptSurface(rgba, file);
}

// The fields that InsideShape and MakeShape work from, in pixels. An `outline` of zero or less
// fills the shape; above zero it is the thickness of a ring just inside the edge. `points` is read
// for polygons only.
struct ShapeDef {
    std::string kind;
    Color color;
    int width = 64, height = 64;
    float radius = 8;
    float outline = 0;
    std::vector<Vector2> points;
};

// Even-odd test: counts the edges crossed by a ray going right from `p` and flips `in` at each.
// Comparing with > at both ends counts a vertex at the ray's height once, not twice, and skips
// horizontal edges, so the division never has a zero height. Where a polygon overlaps itself,
// areas crossed an even number of times are outside.
bool InsidePolygon(const std::vector<Vector2>& pts, Vector2 p) {
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            in = !in;
    return in;
}

float DistanceToEdges(const std::vector<Vector2>& pts, Vector2 p) {
    float best = 1e30f;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        Vector2 a = pts[j], ab = pts[i] - pts[j];
        // `t` is how far along the edge the nearest point lies, clamped so that points beyond an
        // end measure to that end. The lower bound on the divisor covers repeated points, where
        // the edge has no length and the distance is to that single point.
        float t = std::clamp(Vector2::Dot(p - a, ab) / std::max(ab.SqrMagnitude(), 1e-9f), 0.f, 1.f);
        best = std::min(best, Vector2::Distance(p, a + ab * t));
    }
    return best;
}

// Inside the shape grown (inset > 0: shrunk) by `inset` pixels; p in pixels, y up.
bool InsideShape(const ShapeDef& s, Vector2 p, float inset) {
    float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    // Both names take the same path: a "circle" with unequal sides is drawn as an ellipse filling
    // its size. A shrink that uses up a half-axis leaves nothing inside, so a thick outline
    // becomes a full shape.
    if (s.kind == "circle" || s.kind == "ellipse") {
        float rx = w / 2 - inset, ry = h / 2 - inset;
        if (rx <= 0 || ry <= 0) return false;
        float dx = (p.x - w / 2) / rx, dy = (p.y - h / 2) / ry;
        return dx * dx + dy * dy <= 1;
    }
    // The polygon has no simple shrunk form, so a point counts as inside the shrunk one when it is
    // inside the original and at least `inset` away from its edges.
    if (s.kind == "polygon")
        return InsidePolygon(s.points, p) && (inset <= 0 || DistanceToEdges(s.points, p) >= inset);
    // The corner radius shrinks with the inset, which keeps the outline equally thick round the
    // corners: radius 8 with outline 3 gives an inner radius of 5. A plain rect has radius 0, so
    // the last test passes for whatever is within the bounds.
    float r = s.kind == "roundedRect" ? std::clamp(s.radius - inset, 0.f, std::min(w, h) / 2 - inset) : 0;
    float x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
    if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) return false;
    // The nearest point of the inner rectangle that holds the corner centres. For 64x64 and radius
    // 8, point (1, 1) gets centre (8, 8) and 49 + 49 = 98 > 64, so it is outside; (3, 3) gives 50
    // and is inside. Along the straight sides at most one term is non-zero and no more than r * r.
    float cx = std::clamp(p.x, x0 + r, x1 - r), cy = std::clamp(p.y, y0 + r, y1 - r);
    return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r;
}

// Rasterises with 4x4 samples a pixel for smooth edges.
Texture MakeShape(const ShapeDef& s) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(s.width) * s.height * 4);
    const Uint8 r = static_cast<Uint8>(std::lround(s.color.r * 255)),
                g = static_cast<Uint8>(std::lround(s.color.g * 255)),
                b = static_cast<Uint8>(std::lround(s.color.b * 255));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel. Rows are stored top first
                    // while shapes are measured with y up, hence the flip: row 0 samples just
                    // below y = height.
                    Vector2 p{x + (sx + 0.5f) / 4, (s.height - 1 - y) + (sy + 0.5f) / 4};
                    bool in = InsideShape(s, p, 0) && (s.outline <= 0 || !InsideShape(s, p, s.outline));
                    covered += in;
                }
            std::uint8_t* q = &px[(static_cast<std::size_t>(y) * s.width + x) * 4];
            q[0] = r;
            q[1] = g;
            q[2] = b;
            // Coverage goes into alpha alone; the colour is written even where nothing is covered.
            // With an opaque colour, 8 of 16 samples give 127.5, rounded to 128.
            q[3] = static_cast<std::uint8_t>(std::lround(s.color.a * 255.f * covered / 16.f));
        }
    return Texture::FromPixels(s.width, s.height, px, "shape " + s.kind);
}

// `key` must hold everything that affects the pixels, or two different pictures would share one
// texture. An empty result is not stored, so a later call with that key tries again. On a hit
// `make` does not run, and the caller's error text stays as it was.
Texture Cached(const std::string& key, const std::function<Texture()>& make) {
    auto& textures = GetCaches().textures;
    if (auto it = textures.find(key); it != textures.end()) return it->second;
    Texture t = make();
    if (t) textures.emplace(key, t);
    return t;
}

// Leaves `out` untouched on failure, so callers can preset a default and keep it.
bool ReadVector(const nlohmann::json& j, Vector2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

std::string ResourcesRoot() {
    return SceneManager::AssetsRoot() + "/Resources/";
}

// Refuses empty and absolute paths, a leading slash or backslash, and ".." as a whole component:
// "a/../b" fails while "a..b" passes. Used for both sprite names and the "png" entry.
bool SafeRelative(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (path.empty() || p.is_absolute() || path.front() == '/' || path.front() == '\\') return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// The texture of a "source" object; "" error on success.
Texture TextureFromSource(const nlohmann::json& src, std::string& error) {
    if (!src.is_object()) {
        error = "\"source\" must be an object with \"emoji\", \"png\" or \"shape\"";
        return {};
    }
    // Kinds are tried in the order emoji, png, shape; a source with several of them uses the first
    // and ignores the others.
    if (src.contains("emoji")) {
        if (!src["emoji"].is_string() || src["emoji"].get<std::string>().empty()) {
            error = "\"emoji\" must be a non-empty string";
            return {};
        }
        std::string text = src["emoji"].get<std::string>();
        int size = src.value("size", 128);
        if (size <= 0 || size > 1024) {
            error = "emoji \"size\" must be 1 to 1024 pixels";
            return {};
        }
        // The size is part of the key, so one emoji at two sizes makes two textures.
        return Cached("emoji:" + text + ":" + std::to_string(size),
                      [&] { return MakeEmoji(text, size, error); });
    }
    if (src.contains("png")) {
        if (!src["png"].is_string() || !SafeRelative(src["png"].get<std::string>())) {
            error = "\"png\" must be a path relative to Resources, without \"..\"";
            return {};
        }
        std::string file = Resources::FindFile(src["png"].get<std::string>());
        // When the search finds nothing, the plain path under the resources root is used, so the
        // error from MakePng names a full file path.
        if (file.empty()) file = ResourcesRoot() + src["png"].get<std::string>();
        return Cached("png:" + file, [&] { return MakePng(file, error); });
    }
    if (src.contains("shape")) {
        ShapeDef s;
        s.kind = src["shape"].is_string() ? src["shape"].get<std::string>() : "";
        static constexpr std::array<std::string_view, 5> kinds = {"rect", "roundedRect", "circle", "ellipse",
                                                                  "polygon"};
        if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) {
            error = "unknown shape \"" + s.kind + "\" (rect, roundedRect, circle, ellipse or polygon)";
            return {};
        }
        std::string colour = src.value("color", std::string("#ffffff"));
        if (!ParseColor(colour, s.color)) {
            error = "bad shape colour \"" + colour + "\"";
            return {};
        }
        Vector2 size{64, 64};
        if (src.contains("size") && !ReadVector(src["size"], size)) {
            error = "shape \"size\" must be [width, height]";
            return {};
        }
        // Fractions are cut off before the range check: 64.9 becomes 64, and 0.5 becomes 0 and is
        // refused. The upper limit keeps the pixel buffer to 4096 * 4096 * 4 bytes, 64 MiB.
        s.width = static_cast<int>(size.x);
        s.height = static_cast<int>(size.y);
        if (s.width <= 0 || s.height <= 0 || s.width > 4096 || s.height > 4096) {
            error = "shape size must be 1 to 4096 pixels a side";
            return {};
        }
        s.radius = src.value("radius", 8.f);
        s.outline = src.value("outline", 0.f);
        if (s.kind == "polygon") {
            const auto& pts = src.value("points", nlohmann::json::array());
            for (const auto& p : pts) {
                Vector2 v;
                if (!ReadVector(p, v)) {
                    error = "polygon \"points\" must be [[x, y], ...]";
                    return {};
                }
                s.points.push_back(v);
            }
            if (s.points.size() < 3) {
                error = "a polygon needs at least 3 points";
                return {};
            }
        }
        // The whole source object is the key, so a change to any field makes a new texture. The
        // JSON library keeps object keys sorted, so the order in which an asset lists its fields
        // makes no difference.
        std::string key = "shape:" + src.dump();
        return Cached(key, [&] { return MakeShape(s); });
    }
    error = "unknown source kind in " + src.dump() + " (expected \"emoji\", \"png\" or \"shape\")";
    return {};
}

// The one exit for broken assets. FromTexture recognises the shared placeholder texture and sets
// the flag behind isPlaceholder.
Sprite Placeholder(const std::string& path, const std::string& error) {
    Log::Error("Sprite '" + path + "': " + error + "; showing a placeholder");
    return Sprite::FromTexture(SpriteTextures::Placeholder());
}

}  // namespace

Sprite Sprite::FromTexture(Texture texture, Vector2 pivot, float pixelsPerUnit, Rect rect) {
    auto d = std::make_shared<Data>();
    // An empty rect means the whole texture. This has to read the size before the texture is moved
    // into the data below.
    if (rect.width <= 0 || rect.height <= 0) rect = {0, 0, texture.size().x, texture.size().y};
    d->texture = std::move(texture);
    d->rect = rect;
    d->pivot = pivot;
    // Keeps the divisor in worldSize positive, whatever the caller passes.
    d->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    d->placeholder = d->texture == SpriteTextures::Placeholder();
    Sprite s;
    s.data_ = std::move(d);
    return s;
}

Sprite Sprite::Load(std::string_view path) {
    auto& sprites = GetCaches().sprites;
    if (auto it = sprites.find(path); it != sprites.end()) return it->second;
    std::string name(path);
    // Wrapped in a lambda so that each early return, placeholder or real, still passes through the
    // path and cache steps after it.
    Sprite result = [&] {
        if (!SafeRelative(path))
            return Placeholder(name, "the path must be relative to Resources, without \"..\"");
        std::string file = Resources::FindFile(name + ".json");
        if (file.empty()) file = ResourcesRoot() + name + ".json";
        std::ifstream in(file);
        if (!in) return Placeholder(name, "file not found: " + file);
        // With exceptions turned off, malformed text gives a discarded value, checked on the next
        // line.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return Placeholder(name, "not a JSON object: " + file);
        if (!j.contains("source")) return Placeholder(name, "no \"source\" in " + file);
        std::string error;
        Texture texture = TextureFromSource(j["source"], error);
        // Some failures leave no text, such as SDL not starting in MakeEmoji; the general message
        // stands in for them.
        if (!texture) return Placeholder(name, error.empty() ? "the picture could not be made" : error);
        Vector2 pivot{0.5f, 0.5f};
        if (j.contains("pivot") && !ReadVector(j["pivot"], pivot))
            Log::Warning("Sprite '" + name + "': \"pivot\" must be [x, y]; using the centre");
        float ppu = j.value("pixelsPerUnit", 100.f);
        if (ppu <= 0) {
            Log::Warning("Sprite '" + name + "': \"pixelsPerUnit\" must be positive; using 100");
            ppu = 100;
        }
        return FromTexture(texture, pivot, ppu);
    }();
    // FromTexture knows no asset name, so the data is copied and the path set on the copy, for
    // placeholders too.
    auto d = std::make_shared<Data>(*result.data_);
    d->path = name;
    result.data_ = d;
    // Placeholders are kept as well: a broken asset is logged once, and correcting its file shows
    // only after SpriteTextures::Clear.
    sprites.emplace(name, result);
    return result;
}

// The accessors return references, so a sprite without data needs a static empty object to refer
// to.
const Texture& Sprite::texture() const {
    static const Texture empty;
    return data_ ? data_->texture : empty;
}
Rect Sprite::rect() const {
    return data_ ? data_->rect : Rect{};
}
Vector2 Sprite::pivot() const {
    return data_ ? data_->pivot : Vector2{0.5f, 0.5f};
}
float Sprite::pixelsPerUnit() const {
    return data_ ? data_->pixelsPerUnit : 100;
}
Vector2 Sprite::worldSize() const {
    // Rect size in pixels over pixels per unit: 128x64 at 100 gives 1.28x0.64 world units.
    return data_ ? data_->rect.size() / data_->pixelsPerUnit : Vector2{};
}
const std::string& Sprite::path() const {
    static const std::string none;
    return data_ ? data_->path : none;
}
bool Sprite::isPlaceholder() const {
    return data_ && data_->placeholder;
}

// Counts distinct sources, not sprites; the placeholder is kept apart and is not included.
int SpriteTextures::Count() {
    return static_cast<int>(GetCaches().textures.size());
}

// Held in its own static, so it outlives Clear and the comparison in FromTexture keeps working for
// sprites made before and after.
Texture SpriteTextures::Placeholder() {
    static const Texture placeholder = MakePlaceholder();
    return placeholder;
}

// Drops only the caches' own references; sprites held elsewhere keep their shared data. A later
// Load of the same name makes a new texture, no longer shared with those.
void SpriteTextures::Clear() {
    auto& c = GetCaches();
    c.sprites.clear();
    c.textures.clear();
}

// Accepts the names below, in lower case only, or # with 3, 6 or 8 hex digits. `out` is written
// only on success.
bool ParseColor(std::string_view text, Color& out) {
    static const std::map<std::string, Color, std::less<>> names = {
        {"white", Color::White()},      {"black", Color::Black()},       {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},       {"orange", {1, 0.647f, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"clear", Color::Clear()}};
    if (auto it = names.find(text); it != names.end()) {
        out = it->second;
        return true;
    }
    if (text.empty() || text[0] != '#') return false;
    std::string_view hex = text.substr(1);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Alpha starts at 255, so forms without alpha digits are opaque.
    std::array<int, 4> v{0, 0, 0, 255};
    if (hex.size() == 3) {
        for (int i = 0; i < 3; ++i) {
            int d = digit(hex[i]);
            if (d < 0) return false;
            // Doubles the digit, as 16 * d + d: f becomes 255 and 8 becomes 136, the same as
            // writing 88.
            v[i] = d * 17;
        }
    } else if (hex.size() == 6 || hex.size() == 8) {
        // Runs over three or four pairs, the fourth being alpha: #ff800040 gives 255, 128, 0, 64.
        for (std::size_t i = 0; i < hex.size() / 2; ++i) {
            int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return false;
            v[i] = hi * 16 + lo;
        }
    } else {
        return false;
    }
    out = Color::FromBytes(static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                           static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3]));
    return true;
}

}  // namespace Engine
