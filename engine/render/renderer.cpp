// The renderer service and its SDL backend: a window renderer or a software renderer on
// an off-screen surface, both drawing through the RenderTarget of draw.h.
#include "engine/render/renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/render/texture_impl.h"

namespace Engine {
namespace {

SDL_Color ToSdl(Color c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

constexpr Color kPlaceholder{1, 0, 1, 1};

// Segments of a curve of this radius in pixels: smooth enough, never absurd.
int SegmentsFor(float radius) {
    return std::clamp(static_cast<int>(radius * 0.75f), 12, 96);
}

using RenderInternal::DrawnItem;

class SdlTarget final : public RenderTarget {
public:
    enum class Mode { Draw, Record, Partial };

    SdlTarget(SDL_Renderer* renderer, int width, int height, std::uint64_t generation, bool windowFrame)
        : renderer_(renderer),
          width_(width),
          height_(height),
          generation_(generation),
          logicalClip_{0, 0, width, height} {
        SDL_RendererInfo info;
        software_ = SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
                    std::string_view(info.name) == "software";
        twoStepScaling_ = software_ && windowFrame;
        vertices_.reserve(256);
        indices_.reserve(512);
        outer_.reserve(128);
        inner_.reserve(128);
    }

    ~SdlTarget() override {
        for (const ScaledEntry& e : scaled_) SDL_DestroyTexture(e.texture);
    }
    SdlTarget(const SdlTarget&) = delete;
    SdlTarget& operator=(const SdlTarget&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    SDL_Renderer* renderer() const { return renderer_; }

    void DrawTexture(const Texture& texture, Rect src, const Quad& dest, Color tint) override {
        if (Invisible(tint)) return;
        const std::uint64_t serial = texture.impl() ? texture.impl()->serial : 0;
        // Recording needs the placement twice (the number and the clipping); it is made once.
        Placement placed;
        if (mode_ == Mode::Record && texture) placed = PlaceTexture(texture, src, dest);
        Dispatch(
            QuadBounds(dest), [&] { return TextureHash(texture, placed, serial, src, dest, tint); },
            [&] { return ClipExact(texture, placed); },
            [&] { DrawTextureNow(texture, serial, src, dest, tint); });
    }

    void DrawTextureNow(const Texture& texture, std::uint64_t serial, Rect src, const Quad& dest,
                        Color tint) {
        if (clippedOut_) return;
        SDL_Texture* tex =
            texture.impl() ? RenderInternal::Upload(*texture.impl(), renderer_, generation_) : nullptr;
        if (!tex) {
            FillQuad(dest, kPlaceholder * Color{1, 1, 1, tint.a});
            return;
        }
        float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
        if (src.width <= 0 || src.height <= 0) src = {0, 0, tw, th};
        SDL_Color c = ToSdl(tint);
        if (CopyTexture(tex, serial, src, tw, th, dest, c)) return;
        // Skewed quads and fractional source rectangles: two textured triangles.
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        float u0 = src.xMin() / tw, u1 = src.xMax() / tw, v0 = src.yMin() / th, v1 = src.yMax() / th;
        const float us[4] = {u0, u0, u1, u1}, vs[4] = {v1, v0, v0, v1};
        BeginBatch();
        for (int i = 0; i < 4; ++i) Vertex(dest.corners[i], c, us[i], vs[i]);
        QuadTriangles();
        Flush(tex);
    }

    void DrawText(const Texture& text, Vector2 bottomLeft, Color tint) override {
        DrawTexture(text, {}, Quad::FromRect({bottomLeft.x, bottomLeft.y, text.size().x, text.size().y}),
                    tint);
    }

    void Clear(Color color) override {
        const Rect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
        if (Invisible(color)) return;
        Dispatch(
            whole, [&] { return Hash('C', ToSdl(color)); }, [] { return true; }, [&] { ClearNow(color); });
    }

    void ClearNow(Color color) {
        if (clippedOut_) return;
        const Rect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
        if (color.a < 1) {
            FillQuad(Quad::FromRect(whole), color);
            return;
        }
        SDL_Color c = ToSdl(color);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        if (clips_.empty()) {
            // SDL clears the whole target: what was to be cleared before is covered too.
            if (mode_ == Mode::Partial)
                FillOpaque(dirty_, c);
            else
                SDL_RenderClear(renderer_);
            pendingClear_ = false;
            return;
        }
        EnsureCleared();
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_Rect r = PixelRect(whole);
        SDL_RenderFillRect(renderer_, &r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }

    void DrawRect(Rect r, Color color, float thickness) override {
        if (Invisible(color)) return;
        Dispatch(
            r,
            [&] {
                // An opaque fill is a fill of whole pixels (FillQuad): those are what it draws.
                const SDL_Color c = ToSdl(color);
                if (thickness <= 0 && c.a == 255 && r.width >= 0 && r.height >= 0)
                    return Hash('F', PixelRect(r), c);
                return Hash('R', r, c, thickness);
            },
            [] { return true; }, [&] { DrawRectNow(r, color, thickness); });
    }

    void DrawRectNow(Rect r, Color color, float thickness) {
        if (thickness <= 0) {
            FillQuad(Quad::FromRect(r), color);
            return;
        }
        float t = std::min(thickness, std::min(r.width, r.height) / 2);
        FillQuad(Quad::FromRect({r.x, r.y, r.width, t}), color);
        FillQuad(Quad::FromRect({r.x, r.yMax() - t, r.width, t}), color);
        FillQuad(Quad::FromRect({r.x, r.y + t, t, r.height - 2 * t}), color);
        FillQuad(Quad::FromRect({r.xMax() - t, r.y + t, t, r.height - 2 * t}), color);
    }

    void DrawRoundedRect(Rect r, float radius, Color color, float thickness) override {
        if (Invisible(color)) return;
        Dispatch(
            r, [&] { return Hash('O', r, radius, ToSdl(color), thickness); }, [] { return true; },
            [&] { DrawRoundedRectNow(r, radius, color, thickness); });
    }

    void DrawRoundedRectNow(Rect r, float radius, Color color, float thickness) {
        radius = std::clamp(radius, 0.f, std::min(r.width, r.height) / 2);
        const int perCorner = std::max(2, SegmentsFor(radius) / 4);
        RoundedOutline(r, radius, perCorner, outer_);
        if (thickness <= 0) {
            FillFan(outer_, color);
            return;
        }
        float t = std::min(thickness, std::min(r.width, r.height) / 2);
        RoundedOutline({r.x + t, r.y + t, r.width - 2 * t, r.height - 2 * t}, std::max(0.f, radius - t),
                       perCorner, inner_);
        FillRing(color);
    }

    void DrawCircle(Vector2 center, float radius, Color color, float thickness) override {
        DrawEllipse(center, {radius, radius}, color, thickness);
    }

    void DrawEllipse(Vector2 center, Vector2 radii, Color color, float thickness) override {
        if (Invisible(color)) return;
        Dispatch(
            {center.x - radii.x, center.y - radii.y, 2 * radii.x, 2 * radii.y},
            [&] { return Hash('E', center, radii, ToSdl(color), thickness); }, [] { return true; },
            [&] { DrawEllipseNow(center, radii, color, thickness); });
    }

    void DrawEllipseNow(Vector2 center, Vector2 radii, Color color, float thickness) {
        int n = SegmentsFor(std::max(radii.x, radii.y));
        EllipsePoints(center, radii, n, outer_);
        if (thickness <= 0) {
            FillFan(outer_, color);
            return;
        }
        EllipsePoints(center, {std::max(0.f, radii.x - thickness), std::max(0.f, radii.y - thickness)}, n,
                      inner_);
        FillRing(color);
    }

    void DrawPolygon(std::span<const Vector2> points, Color color, float thickness) override {
        if (Invisible(color)) return;
        if (points.size() < 3) {
            RenderInternal::WarnOnce("polygon<3",
                                     "DrawPolygon: a polygon needs at least 3 points; not drawn");
            return;
        }
        if (mode_ == Mode::Draw && !counting_) return DrawPolygonNow(points, color, thickness);
        float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
        for (const Vector2& p : points)
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        // An outline is centred on the edges, with square caps at the corners.
        const float grow = std::max(0.f, thickness);
        Dispatch(
            Rect::MinMax(x0 - grow, y0 - grow, x1 + grow, y1 + grow),
            [&] {
                std::uint64_t hash = Hash('P', points.size(), ToSdl(color), thickness);
                for (const Vector2& p : points) hash = Hash(hash, p);
                return hash;
            },
            [] { return true; }, [&] { DrawPolygonNow(points, color, thickness); });
    }

    void DrawPolygonNow(std::span<const Vector2> points, Color color, float thickness) {
        if (thickness > 0) {
            for (std::size_t i = 0; i < points.size(); ++i)
                Segment(points[i], points[(i + 1) % points.size()], thickness, color);
            return;
        }
        if (Rect r; points.size() == 4 && Upright(points.data(), r))
            return FillQuad(Quad::FromRect(r), color);
        FillEarClipped(points, color);
    }

    void DrawTriangles(std::span<const Vector2> points, std::span<const int> triangles,
                       Color color) override {
        if (Invisible(color) || points.empty() || triangles.empty()) return;
        const bool valid =
            triangles.size() % 3 == 0 && std::all_of(triangles.begin(), triangles.end(), [&](int i) {
                return i >= 0 && static_cast<std::size_t>(i) < points.size();
            });
        if (!valid) {
            RenderInternal::WarnOnce("triangles",
                                     "DrawTriangles: indices are not triples of the points given; not drawn");
            return;
        }
        if (mode_ == Mode::Draw && !counting_) return FillTriangles(points, triangles, color);
        float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
        for (const Vector2& p : points)
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        Dispatch(
            Rect::MinMax(x0, y0, x1, y1),
            [&] {
                std::uint64_t hash = Hash('A', points.size(), triangles.size(), ToSdl(color));
                for (const Vector2& p : points) hash = Hash(hash, p);
                for (int i : triangles) hash = HashFrom(hash, i);
                return hash;
            },
            [] { return true; }, [&] { FillTriangles(points, triangles, color); });
    }

    void PushClipRect(Rect rect) override {
        Rect current = CurrentClipRect();
        float x0 = std::max(current.xMin(), rect.xMin()), y0 = std::max(current.yMin(), rect.yMin());
        float x1 = std::min(current.xMax(), rect.xMax()), y1 = std::min(current.yMax(), rect.yMax());
        clips_.push_back(Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1)));
        ApplyClip();
    }

    void PopClipRect() override {
        if (clips_.empty()) {
            RenderInternal::WarnOnce("clip-underflow",
                                     "PopClipRect without a matching PushClipRect; ignored");
            return;
        }
        clips_.pop_back();
        ApplyClip();
    }

    Rect CurrentClipRect() const override {
        return clips_.empty() ? Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}
                              : clips_.back();
    }
    void SetOnSchedule(bool onSchedule) override { onSchedule_ = onSchedule; }

    // Recording, the drawing calls draw nothing: each call that would put pixels on the
    // target leaves one item, a number made of its arguments as SDL gets them (whole pixels
    // and colour bytes where SDL takes those) and its clip, and the pixels it may touch. Two
    // calls with the same number draw the same pixels (textures never change their pixels; a
    // changed text is a new texture), so two frames whose items are the same in the same
    // order are the same picture.
    void BeginRecord(std::vector<DrawnItem>& items) {
        items.clear();
        items_ = &items;
        mode_ = Mode::Record;
        ApplyClip();
    }
    void EndRecord() {
        items_ = nullptr;
        mode_ = Mode::Draw;
        ApplyClip();
    }
    // Partial, only the calls that touch `areas` (pixels, origin top-left, not overlapping)
    // draw, clipped to them, over the picture already on the target: the areas end as a
    // whole redraw would leave them.
    // With `under`, a picture of the frame's first `skipBefore` calls (in the recorded order)
    // drawn whole, each area starts as a copy of it and those calls are not run again.
    void BeginPartial(const std::vector<SDL_Rect>& areas, SDL_Texture* under = nullptr,
                      std::size_t skipBefore = 0) {
        mode_ = Mode::Partial;
        areas_ = areas;
        dirty_ = areas_.empty() ? SDL_Rect{0, 0, 0, 0} : areas_.front();
        pendingClear_ = true;
        under_ = skipBefore > 0 ? under : nullptr;
        StartCounting(under_ ? skipBefore : 0, kAll);
        ApplyClip();
    }
    void EndPartial() {
        EnsureCleared();
        mode_ = Mode::Draw;
        under_ = nullptr;
        StartCounting(0, kAll);
        ApplyClip();
    }
    // A whole frame of only the first `count` calls (in the recorded order), from black.
    void BeginFirstCalls(std::size_t count) {
        BeginFrame();
        StartCounting(0, count);
    }
    void EndFirstCalls() {
        EnsureCleared();
        StartCounting(0, kAll);
    }

    // The frame starts black; the clear waits for the first drawing, so that a camera that
    // clears with its own opaque colour makes the frame's only clear.
    void BeginFrame() { pendingClear_ = true; }
    void EnsureCleared() {
        if (!pendingClear_) return;
        pendingClear_ = false;
        if (mode_ == Mode::Partial) {
            // Only the areas start again (black, or as the picture of the first calls); the
            // rest of the kept picture stays.
            for (const SDL_Rect& area : areas_) {
                SDL_RenderSetClipRect(renderer_, &area);
                if (under_)
                    SDL_RenderCopy(renderer_, under_, &area, &area);
                else
                    FillOpaque(area, {0, 0, 0, 255});
            }
            ApplyClip();
            return;
        }
        SDL_Rect clip;
        const bool clipped = SDL_RenderIsClipEnabled(renderer_);
        if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    }

    // What a pass left pushed is cleared so the next pass starts unclipped (and off schedule).
    bool ResetClips() {
        onSchedule_ = false;
        bool leftOver = !clips_.empty();
        clips_.clear();
        ApplyClip();
        return leftOver;
    }

private:
    static bool Invisible(Color c) { return ToSdl(c).a == 0; }

    // True, with its bounds, when four corners in order make an upright rectangle.
    static bool Upright(const Vector2* p, Rect& bounds) {
        const bool sidesFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
        const bool topFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
        if (!sidesFirst && !topFirst) return false;
        bounds = Rect::MinMax(std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x),
                              std::max(p[0].y, p[2].y));
        return true;
    }

    // The pixels whose centres lie inside `r` (origin bottom-left), as an SDL rectangle
    // (origin top-left): the pixels two triangles over `r` would cover.
    SDL_Rect PixelRect(Rect r) const {
        auto edge = [](float v) { return static_cast<int>(std::ceil(v - 0.5f)); };
        const float h = static_cast<float>(height_);
        int x0 = edge(r.xMin()), x1 = edge(r.xMax()), y0 = edge(h - r.yMax()), y1 = edge(h - r.yMin());
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // How a texture quad is drawn: nothing, SDL's copy of an upright rectangle (mirrored by
    // a flip), its rotated copy, or two textured triangles (skewed quads, fractional sources).
    struct Placement {
        enum Kind { Nothing, Upright, Turned, Triangles } kind = Triangles;
        SDL_Rect src{};
        SDL_Rect dest{};  // Upright
        int flip = 0;     // Upright: SDL_RendererFlip bits
    };
    Placement Place(Rect src, float tw, float th, const Quad& q) const {
        Placement p;
        auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
        if (!whole(src.x) || !whole(src.y) || !whole(src.width) || !whole(src.height) || src.xMin() < 0 ||
            src.yMin() < 0 || src.xMax() > tw + 1e-3f || src.yMax() > th + 1e-3f)
            return p;
        p.src = {static_cast<int>(std::round(src.x)), static_cast<int>(std::round(src.y)),
                 static_cast<int>(std::round(src.width)), static_cast<int>(std::round(src.height))};
        const Vector2 up = q.corners[1] - q.corners[0], right = q.corners[3] - q.corners[0];
        const float upLen = up.Magnitude(), rightLen = right.Magnitude();
        p.kind = Placement::Nothing;
        if (upLen <= 0 || rightLen <= 0) return p;  // nothing to cover
        p.kind = Placement::Triangles;
        const float eps = 1e-3f;
        if (std::fabs(up.x * right.x + up.y * right.y) > eps * upLen * rightLen) return p;
        const Vector2 far = q.corners[0] + up + right - q.corners[2];
        if (std::fabs(far.x) > eps * rightLen || std::fabs(far.y) > eps * upLen) return p;
        p.kind = Placement::Turned;
        if (std::fabs(up.x) > eps * upLen || std::fabs(right.y) > eps * rightLen) return p;
        const float x0 = std::min(q.corners[0].x, q.corners[3].x),
                    x1 = std::max(q.corners[0].x, q.corners[3].x);
        const float y0 = std::min(q.corners[0].y, q.corners[1].y),
                    y1 = std::max(q.corners[0].y, q.corners[1].y);
        p.dest = PixelRect(Rect::MinMax(x0, y0, x1, y1));
        p.kind = p.dest.w > 0 && p.dest.h > 0 ? Placement::Upright : Placement::Nothing;
        p.flip = (right.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (up.y < 0 ? SDL_FLIP_VERTICAL : 0);
        return p;
    }

    // The number of a texture drawing stands for the values SDL draws it from: the tint's
    // bytes, and for a copy of an upright rectangle its whole-pixel source and destination,
    // so that a sprite moved or tinted by less than a pixel or a colour step counts as the
    // same drawing (it puts the same pixels on the screen). Other quads keep their corners.
    static std::uint64_t TextureHash(const Texture& texture, const Placement& p, std::uint64_t serial,
                                     Rect src, const Quad& dest, Color tint) {
        const SDL_Color c = ToSdl(tint);
        if (texture && p.kind == Placement::Upright) return Hash('U', serial, p.src, p.dest, p.flip, c);
        return Hash('T', serial, src, dest, c);
    }

    // Place for a texture drawing: an empty source is the whole texture.
    Placement PlaceTexture(const Texture& texture, Rect src, const Quad& q) const {
        const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
        if (src.width <= 0 || src.height <= 0) src = {0, 0, tw, th};
        return Place(src, tw, th, q);
    }

    // Whether a texture drawing, clipped anywhere, puts the same pixels there as unclipped.
    // SDL's software renderer places a clipped rotated copy, and textured triangles that
    // make a rectangle, by the clipped shape; a scaled copy too, which a window's frame
    // therefore draws in two steps (ScaledCopy). Very large scaled copies are left whole.
    bool ClipExact(const Texture& texture, const Placement& p) const {
        if (!texture) return true;  // the placeholder is a plain fill
        if (p.kind == Placement::Nothing) return true;
        if (p.kind != Placement::Upright) return false;
        return !software_ || (p.dest.w == p.src.w && p.dest.h == p.src.h) ||
               (twoStepScaling_ && p.dest.w <= 2 * width_ && p.dest.h <= 2 * height_);
    }

    // Whole source pixels draw through SDL's texture copy: straight when the quad is an
    // upright rectangle, the rotated copy (with a flip for a mirrored quad) when it is a
    // turned one. False when the quad is skewed or the source cuts pixels.
    bool CopyTexture(SDL_Texture* tex, std::uint64_t serial, Rect src, float tw, float th, const Quad& q,
                     SDL_Color c) {
        const Placement p = Place(src, tw, th, q);
        if (p.kind == Placement::Triangles) return false;
        if (p.kind == Placement::Nothing) return true;
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        EnsureCleared();
        if (p.kind == Placement::Upright) {
            if (twoStepScaling_ && (p.dest.w != p.src.w || p.dest.h != p.src.h) && p.dest.w <= 2 * width_ &&
                p.dest.h <= 2 * height_ && ScaledCopy(tex, serial, p, c))
                return true;
            const int failed = p.flip ? SDL_RenderCopyEx(renderer_, tex, &p.src, &p.dest, 0, nullptr,
                                                         static_cast<SDL_RendererFlip>(p.flip))
                                      : SDL_RenderCopy(renderer_, tex, &p.src, &p.dest);
            if (failed)
                RenderInternal::WarnOnce("copy",
                                         std::string("Renderer: a texture copy failed: ") + SDL_GetError());
            return true;
        }
        // Screen space for SDL is y down: the angle turns clockwise there.
        const Vector2 up = q.corners[1] - q.corners[0], right = q.corners[3] - q.corners[0];
        const float upLen = up.Magnitude(), rightLen = right.Magnitude();
        const Vector2 centre = q.corners[0] + (up + right) * 0.5f;
        const float angle = -std::atan2(right.y, right.x) * kRad2Deg;
        const bool mirrored = right.x * up.y - right.y * up.x < 0;
        const SDL_FRect d{centre.x - rightLen / 2, static_cast<float>(height_) - centre.y - upLen / 2,
                          rightLen, upLen};
        if (SDL_RenderCopyExF(renderer_, tex, &p.src, &d, angle, nullptr,
                              mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE) != 0)
            RenderInternal::WarnOnce(
                "copy-ex", std::string("Renderer: a rotated texture copy failed: ") + SDL_GetError());
        return true;
    }

    // A scaled copy on a window's frame drawn by SDL's software renderer: the picture is
    // scaled once, unblended, into a texture of its size on screen, which is then copied one
    // to one (flipped there), blended and tinted. A one-to-one copy clips exactly, so a part
    // redrawn alone is the same as that part of a whole redraw; and a still picture is not
    // scaled again every frame. (SDL takes the same two steps itself for a copy that leaves
    // the target; their translucent edges round a little differently from a direct scaled
    // copy, which the off-screen target keeps, so that screenshots stay as they were.)
    // False when the scaled texture cannot be made.
    bool ScaledCopy(SDL_Texture* tex, std::uint64_t serial, const Placement& p, SDL_Color c) {
        SDL_Texture* scaled = Scaled(tex, serial, p);
        if (!scaled) return false;
        SDL_SetTextureColorMod(scaled, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(scaled, c.a);
        const SDL_Rect all{0, 0, p.dest.w, p.dest.h};
        if (p.flip)
            SDL_RenderCopyEx(renderer_, scaled, &all, &p.dest, 0, nullptr,
                             static_cast<SDL_RendererFlip>(p.flip));
        else
            SDL_RenderCopy(renderer_, scaled, &all, &p.dest);
        return true;
    }

    // The kept scaled copy of `p.src` of a texture at `p.dest`'s size, made when missing. The
    // copies least recently used go once they hold more than a few screens of pixels.
    SDL_Texture* Scaled(SDL_Texture* tex, std::uint64_t serial, const Placement& p) {
        const ScaledKey key{serial, p.src.x, p.src.y, p.src.w, p.src.h, p.dest.w, p.dest.h};
        ++useClock_;
        for (ScaledEntry& e : scaled_)
            if (e.key == key) {
                e.lastUse = useClock_;
                return e.texture;
            }
        Uint32 format = 0;
        if (SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
        const std::int64_t pixels = static_cast<std::int64_t>(p.dest.w) * p.dest.h;
        const std::int64_t budget = 4 * static_cast<std::int64_t>(width_) * height_;
        while (!scaled_.empty() && scaledPixels_ + pixels > budget) {
            auto oldest = std::min_element(
                scaled_.begin(), scaled_.end(),
                [](const ScaledEntry& a, const ScaledEntry& b) { return a.lastUse < b.lastUse; });
            scaledPixels_ -= static_cast<std::int64_t>(oldest->key.w) * oldest->key.h;
            SDL_DestroyTexture(oldest->texture);
            scaled_.erase(oldest);
        }
        SDL_Texture* made =
            SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, p.dest.w, p.dest.h);
        if (!made) {
            RenderInternal::WarnOnce(
                "scaled", std::string("Renderer: no texture for a scaled copy: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, made);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        const SDL_Rect all{0, 0, p.dest.w, p.dest.h};
        SDL_RenderCopy(renderer_, tex, &p.src, &all);
        // Changing the target runs the queued drawing, which reads a texture's blend mode then.
        SDL_SetRenderTarget(renderer_, target);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        ApplyClip();  // a change of target drops the clip
        scaled_.push_back({key, made, useClock_});
        scaledPixels_ += pixels;
        return made;
    }

    // Two triangles over corners 0..3 sharing the 1-3 diagonal: the order SDL's software
    // renderer recognises as a rectangle, when the quad is one.
    void QuadTriangles() {
        Triangle(0, 1, 3);
        Triangle(1, 2, 3);
    }

    // FNV-1a over the bytes of the arguments, continuing from `seed`.
    template <typename... Args>
    static std::uint64_t HashFrom(std::uint64_t seed, const Args&... args) {
        auto one = [&seed](const auto& value) {
            static_assert(std::is_trivially_copyable_v<std::decay_t<decltype(value)>>);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
            for (std::size_t i = 0; i < sizeof(value); ++i) seed = (seed ^ bytes[i]) * 1099511628211ull;
        };
        (one(args), ...);
        return seed;
    }
    template <typename... Args>
    static std::uint64_t Hash(const Args&... args) {
        return HashFrom(14695981039346656037ull, args...);
    }
    static std::uint64_t Hash(std::uint64_t seed, Vector2 p) { return HashFrom(seed, p); }

    // The pixels a call drawing within `bounds` may touch (a pixel of margin for rounding),
    // within the current clip.
    SDL_Rect Cover(Rect bounds) const {
        const float h = static_cast<float>(height_);
        const int x0 = static_cast<int>(std::floor(bounds.xMin())) - 1,
                  x1 = static_cast<int>(std::ceil(bounds.xMax())) + 1;
        const int y0 = static_cast<int>(std::floor(h - bounds.yMax())) - 1,
                  y1 = static_cast<int>(std::ceil(h - bounds.yMin())) + 1;
        const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
        SDL_Rect out{0, 0, 0, 0};
        if (!SDL_IntersectRect(&r, &logicalClip_, &out)) return {0, 0, 0, 0};
        return out;
    }

    // Runs one drawing call by the mode: drawing a whole frame, at once; recording, it
    // leaves its item (`hash` its number, `clipExact` whether clipped anywhere it draws the
    // same pixels there as unclipped); in a partial redraw, once in every area it touches,
    // clipped to it (the areas do not overlap, so no pixel is drawn twice).
    // Counting, the calls are numbered as recording numbers its items, and only those from
    // `skipBefore_` up to `drawLimit_` are run.
    template <typename Hash, typename ClipExact, typename Draw>
    void Dispatch(Rect bounds, Hash&& hash, ClipExact&& clipExact, Draw&& draw) {
        if (mode_ == Mode::Draw && !counting_) return draw();
        if (mode_ == Mode::Record) {
            if (clippedOut_) return;
            const SDL_Rect cover = Cover(bounds);
            if (cover.w <= 0 || cover.h <= 0) return;
            items_->push_back({HashFrom(hash(), CurrentClipRect()), cover, !clipExact(), onSchedule_});
            return;
        }
        // Recording leaves no item for a call that touches no pixel (Cover is empty under an
        // empty clip too), so such a call takes no number.
        const SDL_Rect cover = Cover(bounds);
        if (cover.w <= 0 || cover.h <= 0) return;
        if (counting_) {
            const std::size_t number = nextNumber_++;
            if (number < skipBefore_ || number >= drawLimit_) return;
        }
        if (mode_ == Mode::Draw) return draw();
        for (const SDL_Rect& area : areas_) {
            if (!SDL_HasIntersection(&cover, &area)) continue;
            dirty_ = area;
            ApplyClip();
            draw();
        }
    }

    static Rect QuadBounds(const Quad& q) {
        float x0 = q.corners[0].x, x1 = x0, y0 = q.corners[0].y, y1 = y0;
        for (const Vector2& p : q.corners) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        return Rect::MinMax(x0, y0, x1, y1);
    }

    // An opaque fill of `area` that replaces what is there, within the current clip.
    void FillOpaque(SDL_Rect area, SDL_Color c) {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, &area);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }

    // The SDL clip: the pushed clips, and in a partial redraw its area.
    void ApplyClip() {
        clippedOut_ = false;
        logicalClip_ = {0, 0, width_, height_};
        if (!clips_.empty()) {
            const Rect& c = clips_.back();
            int x0 = static_cast<int>(std::round(c.xMin())), x1 = static_cast<int>(std::round(c.xMax()));
            int y0 = static_cast<int>(std::round(height_ - c.yMax())),
                y1 = static_cast<int>(std::round(height_ - c.yMin()));
            logicalClip_ = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        }
        if (mode_ == Mode::Record) {
            clippedOut_ = logicalClip_.w <= 0 || logicalClip_.h <= 0;
            return;
        }
        if (mode_ == Mode::Draw && clips_.empty()) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            return;
        }
        sdlClip_ = logicalClip_;
        if (mode_ == Mode::Partial && !SDL_IntersectRect(&logicalClip_, &dirty_, &sdlClip_)) sdlClip_ = {};
        clippedOut_ = sdlClip_.w <= 0 || sdlClip_.h <= 0;
        if (clippedOut_) return;
        SDL_RenderSetClipRect(renderer_, &sdlClip_);
    }

    void BeginBatch() {
        vertices_.clear();
        indices_.clear();
    }
    void Vertex(Vector2 p, SDL_Color c, float u = 0, float v = 0) {
        vertices_.push_back({{p.x, static_cast<float>(height_) - p.y}, c, {u, v}});
    }
    void Triangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    void Flush(SDL_Texture* texture = nullptr) {
        if (indices_.empty()) return;
        EnsureCleared();
        if (SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                               indices_.data(), static_cast<int>(indices_.size())) != 0)
            RenderInternal::WarnOnce("geometry",
                                     std::string("Renderer: drawing triangles failed: ") + SDL_GetError());
    }

    void FillQuad(const Quad& q, Color color) {
        if (clippedOut_) return;
        SDL_Color c = ToSdl(color);
        if (Rect r; c.a == 255 && Upright(q.corners, r)) {
            // An opaque upright rectangle is a plain rectangle fill, the same pixels as its two
            // triangles (pixel centres inside) at a fraction of their cost. Translucent ones
            // stay triangles: SDL's blended triangles are faster than its blended rectangles.
            EnsureCleared();
            SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            const SDL_Rect pixels = PixelRect(r);
            if (pixels.w > 0 && pixels.h > 0) SDL_RenderFillRect(renderer_, &pixels);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            return;
        }
        BeginBatch();
        for (const Vector2& p : q.corners) Vertex(p, c);
        QuadTriangles();
        Flush();
    }

    void FillFan(const std::vector<Vector2>& pts, Color color) {
        if (clippedOut_ || pts.size() < 3) return;
        SDL_Color c = ToSdl(color);
        BeginBatch();
        for (const Vector2& p : pts) Vertex(p, c);
        for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) Triangle(0, i, i + 1);
        Flush();
    }

    // The band between outer_ and inner_, which have the same number of points.
    void FillRing(Color color) {
        if (clippedOut_) return;
        SDL_Color c = ToSdl(color);
        BeginBatch();
        int n = static_cast<int>(outer_.size());
        for (int i = 0; i < n; ++i) {
            Vertex(outer_[i], c);
            Vertex(inner_[i], c);
        }
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            Triangle(2 * i, 2 * j, 2 * i + 1);
            Triangle(2 * j, 2 * j + 1, 2 * i + 1);
        }
        Flush();
    }

    void Segment(Vector2 a, Vector2 b, float thickness, Color color) {
        Vector2 d = (b - a).Normalized();
        Vector2 n = Vector2{-d.y, d.x} * (thickness / 2);
        Vector2 e = d * (thickness / 2);  // square caps close the polygon's corners
        FillQuad({{a - n - e, a + n - e, b + n + e, b - n + e}}, color);
    }

    static void EllipsePoints(Vector2 center, Vector2 radii, int n, std::vector<Vector2>& out) {
        out.clear();
        for (int i = 0; i < n; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
            out.push_back({center.x + radii.x * std::cos(a), center.y + radii.y * std::sin(a)});
        }
    }

    // `perCorner` is given so that an outline's outer and inner edges pair point by point.
    static void RoundedOutline(Rect r, float radius, int perCorner, std::vector<Vector2>& out) {
        out.clear();
        const Vector2 centres[4] = {{r.xMax() - radius, r.yMax() - radius},
                                    {r.xMin() + radius, r.yMax() - radius},
                                    {r.xMin() + radius, r.yMin() + radius},
                                    {r.xMax() - radius, r.yMin() + radius}};
        for (int corner = 0; corner < 4; ++corner)
            for (int i = 0; i <= perCorner; ++i) {
                float a =
                    (static_cast<float>(corner) + static_cast<float>(i) / static_cast<float>(perCorner)) *
                    kPi / 2;
                out.push_back(
                    {centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)});
            }
    }

    // Ear clipping: fills any simple polygon, convex or not.
    void FillEarClipped(std::span<const Vector2> pts, Color color) {
        if (clippedOut_) return;
        RenderInternal::Triangulate(pts, triangles_);
        FillTriangles(pts, triangles_, color);
    }

    void FillTriangles(std::span<const Vector2> pts, std::span<const int> triangles, Color color) {
        if (clippedOut_) return;
        SDL_Color c = ToSdl(color);
        BeginBatch();
        for (const Vector2& p : pts) Vertex(p, c);
        indices_.assign(triangles.begin(), triangles.end());
        Flush();
    }

    static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
    void StartCounting(std::size_t skipBefore, std::size_t drawLimit) {
        skipBefore_ = skipBefore;
        drawLimit_ = drawLimit;
        nextNumber_ = 0;
        counting_ = skipBefore > 0 || drawLimit != kAll;
    }

    SDL_Renderer* renderer_;
    int width_, height_;
    std::uint64_t generation_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vector2> outer_, inner_;
    std::vector<int> triangles_;
    std::vector<Rect> clips_;
    bool clippedOut_ = false;
    bool onSchedule_ = false;
    bool pendingClear_ = false;
    Mode mode_ = Mode::Draw;
    bool counting_ = false;
    std::size_t skipBefore_ = 0, drawLimit_ = kAll, nextNumber_ = 0;
    SDL_Texture* under_ = nullptr;             // the picture a partial redraw's areas start from
    std::vector<DrawnItem>* items_ = nullptr;  // while recording
    std::vector<SDL_Rect> areas_;              // while redrawing part of the frame
    SDL_Rect dirty_{0, 0, 0, 0};               // the one of them being drawn
    SDL_Rect logicalClip_{0, 0, 0, 0};         // the pushed clips in pixels (origin top-left)
    SDL_Rect sdlClip_{0, 0, 0, 0};             // what SDL clips to while clips or a part apply
    bool software_ = false;                    // SDL's software renderer
    bool twoStepScaling_ = false;              // scaled copies through ScaledCopy
    struct ScaledKey {
        std::uint64_t serial;
        int x, y, sw, sh, w, h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledEntry {
        ScaledKey key;
        SDL_Texture* texture;
        std::uint64_t lastUse;
    };
    std::vector<ScaledEntry> scaled_;
    std::int64_t scaledPixels_ = 0;
    std::uint64_t useClock_ = 0;
};

struct PassEntry {
    std::uint64_t token;
    int order;
    DrawPass pass;
};

struct RendererState {
    RendererDef def;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // off-screen target (headless)
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlTarget> target;
    std::uint64_t generation = 0;
    std::uint64_t worldPass = 0;
    std::int64_t frames = 0;
    bool drawRequested = false;
    bool stale = false;  // the target does not show the last frame's state
    // Window: the frame is composed on `frame`, a texture kept from one present to the next
    // (null where the renderer has no render targets: then each change redraws the window
    // whole). `shown` are the drawing calls of the picture it holds; `recorded` the calls
    // of the frame being made.
    SDL_Texture* frame = nullptr;
    std::vector<DrawnItem> shown, recorded;
    bool shownValid = false;
    bool windowBehind = false;  // the frame holds a picture not presented yet
    // What changed on the frame since it was last presented: everything, or these areas.
    bool presentWhole = true;
    std::vector<SDL_Rect> presentAreas;
    // SDL's software renderer draws on the window's own surface, which keeps its pixels:
    // a present there can copy and show only what changed.
    bool softwareWindow = false;
    // The next frame is redrawn whole and presented whatever it shows (exposed, resized,
    // a new backend).
    bool mustPresent = true;
    bool unchanged = false;
    bool changeOnSchedule = false;  // the last change was only drawing on schedule
    // Below what changes: a picture of the first calls of the frame (`under` tells how many),
    // those that have stayed the same over the last changed frames, such as a still background
    // behind breathing figures. A partial redraw starts its areas from it instead of drawing them.
    RenderInternal::UnderPicture under;
    SDL_Texture* underTexture = nullptr;
    RenderInternal::RedrawStats lastRedraw;
    std::vector<PassEntry> passes;
    std::vector<PassEntry> added;  // passes added while a frame draws join after it
    bool drawing = false;
    std::uint64_t nextPassToken = 1;
    bool passesChanged = false;
    bool resetHooked = false;
    int windowsCreated = 0;
    Renderer::NativeOverlay overlay;
};

RendererState& State() {
    static RendererState state;
    return state;
}

void InsertPass(PassEntry entry) {
    auto& passes = State().passes;
    auto at = std::upper_bound(passes.begin(), passes.end(), entry.order,
                               [](int o, const PassEntry& p) { return o < p.order; });
    passes.insert(at, std::move(entry));
}

void RunPasses() {
    auto& s = State();
    s.drawing = true;
    for (std::size_t i = 0; i < s.passes.size(); ++i) {
        if (!s.passes[i].pass) continue;
        s.passes[i].pass(*s.target);
        if (s.target->ResetClips())
            RenderInternal::WarnOnce("clip-leftover",
                                     "A draw pass left clip rectangles pushed; they were cleared");
    }
    s.drawing = false;
    if (s.passesChanged) {
        std::erase_if(s.passes, [](const PassEntry& p) { return !p.pass; });
        s.passesChanged = false;
    }
    for (auto& p : s.added) InsertPass(std::move(p));
    s.added.clear();
}

// Draws the whole frame on the target (a window's kept frame, or the off-screen surface).
void DrawFrame() {
    auto& s = State();
    if (!s.renderer) return;
    SDL_RenderSetClipRect(s.renderer, nullptr);
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    s.target->BeginFrame();
    RunPasses();
    s.target->EnsureCleared();
    if (s.overlay.draw) {
        SDL_RenderSetClipRect(s.renderer, nullptr);
        s.overlay.draw(s.renderer);
    }
}

bool SameItems(const std::vector<DrawnItem>& a, const std::vector<DrawnItem>& b) {
    return a.size() == b.size() && RenderInternal::SameFirstItems(a, b) == a.size();
}

std::int64_t Area(const SDL_Rect& r) {
    return static_cast<std::int64_t>(r.w) * r.h;
}

// Rectangles this close are redrawn as one: one pass over a little more is cheaper than two.
constexpr int kNearPixels = 8;
// At most this many areas are redrawn apart; more are joined where joining adds least.
constexpr std::size_t kMaxAreas = 6;
// A frame whose changed areas cover more than this share of the screen is redrawn whole.
constexpr double kWholeShare = 0.4;

// Adds `r` to disjoint-ish `areas`, joining it with every area it touches or nearly touches.
void AddArea(std::vector<SDL_Rect>& areas, SDL_Rect r) {
    for (bool joined = true; joined;) {
        joined = false;
        const SDL_Rect grown{r.x - kNearPixels, r.y - kNearPixels, r.w + 2 * kNearPixels,
                             r.h + 2 * kNearPixels};
        for (std::size_t i = 0; i < areas.size(); ++i)
            if (SDL_HasIntersection(&grown, &areas[i])) {
                SDL_UnionRect(&r, &areas[i], &r);
                areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
                joined = true;
                break;
            }
    }
    areas.push_back(r);
}

void JoinCheapest(std::vector<SDL_Rect>& areas) {
    while (areas.size() > kMaxAreas) {
        std::size_t bi = 0, bj = 1;
        std::int64_t best = INT64_MAX;
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                SDL_Rect u;
                SDL_UnionRect(&areas[i], &areas[j], &u);
                const std::int64_t extra = Area(u) - Area(areas[i]) - Area(areas[j]);
                if (extra < best) best = extra, bi = i, bj = j;
            }
        SDL_Rect u;
        SDL_UnionRect(&areas[bi], &areas[bj], &u);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bi));
        AddArea(areas, u);
    }
}

}  // namespace

namespace RenderInternal {

std::size_t SameFirstItems(const std::vector<DrawnItem>& a, const std::vector<DrawnItem>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i].hash == b[i].hash) ++i;
    return i;
}

std::size_t UnderPicture::Usable(const std::vector<DrawnItem>& frame) {
    if (hashes_.empty()) return 0;
    const bool begins = frame.size() >= hashes_.size() &&
                        std::equal(hashes_.begin(), hashes_.end(), frame.begin(),
                                   [](std::uint64_t h, const DrawnItem& item) { return h == item.hash; });
    if (!begins) Drop();
    return hashes_.size();
}

std::size_t UnderPicture::AfterChange(std::size_t same) {
    if (failed_) return 0;
    if (!hashes_.empty()) {
        ++used_;
        return 0;
    }
    if (same < kFewestCalls) {
        run_ = 0;
        return 0;
    }
    fewest_ = run_ == 0 ? same : std::min(fewest_, same);
    if (++run_ < needed_) return 0;
    return fewest_;
}

void UnderPicture::Drawn(const std::vector<DrawnItem>& frame, std::size_t count) {
    count = std::min(count, frame.size());
    hashes_.clear();
    for (std::size_t i = 0; i < count; ++i) hashes_.push_back(frame[i].hash);
    used_ = 0;
    run_ = 0;
}

void UnderPicture::Drop() {
    if (hashes_.empty()) return;
    // Dropped before it was drawn over as often as it took to make, a picture here does not
    // pay: the next one waits for a longer run.
    needed_ = used_ < needed_ ? std::min(needed_ * 2, kLongestRun) : kFirstRun;
    hashes_.clear();
    used_ = 0;
    run_ = 0;
}

bool ChangedAreas(const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after, int width,
                  int height, std::vector<SDL_Rect>& areas, bool* onSchedule) {
    areas.clear();
    bool scheduled = true;
    // The calls both frames make in the same order draw the same pixels; every other call's
    // pixels, where it was and where it is, must be drawn again. The common calls are found
    // as the common start, the common end, and in between each call of the new frame
    // matched to the first same call after the last match in the old one.
    std::size_t begin = 0, endBefore = before.size(), endAfter = after.size();
    while (begin < endBefore && begin < endAfter && before[begin].hash == after[begin].hash) ++begin;
    while (endBefore > begin && endAfter > begin && before[endBefore - 1].hash == after[endAfter - 1].hash)
        --endBefore, --endAfter;
    const std::int64_t wholeLimit = static_cast<std::int64_t>(kWholeShare * width * height);
    std::int64_t total = 0;
    auto add = [&](const DrawnItem& item) {
        total += Area(item.bounds);
        AddArea(areas, item.bounds);
        scheduled = scheduled && item.onSchedule;
    };
    thread_local std::vector<std::pair<std::uint64_t, std::size_t>> index;
    index.clear();
    for (std::size_t i = begin; i < endBefore; ++i) index.emplace_back(before[i].hash, i);
    std::sort(index.begin(), index.end());
    std::size_t next = begin;  // the first old call not yet passed
    for (std::size_t i = begin; i < endAfter; ++i) {
        if (total > wholeLimit * 4) return false;  // far too much to be worth joining
        auto range = std::equal_range(index.begin(), index.end(), std::pair{after[i].hash, next},
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
        auto match = std::lower_bound(range.first, range.second, std::pair{after[i].hash, next});
        if (match == range.second) {
            add(after[i]);
            continue;
        }
        for (std::size_t k = next; k < match->second; ++k) add(before[k]);
        next = match->second + 1;
    }
    for (std::size_t k = next; k < endBefore; ++k) add(before[k]);
    if (onSchedule) *onSchedule = scheduled;
    JoinCheapest(areas);
    // An area that cuts through a call drawn only whole takes the whole call in; grown areas
    // may cut others or meet each other, so until nothing grows.
    thread_local std::vector<SDL_Rect> grown;
    for (bool growing = true; growing;) {
        growing = false;
        for (const DrawnItem& item : after) {
            if (!item.wholeOnly) continue;
            for (SDL_Rect& area : areas) {
                SDL_Rect both;
                if (!SDL_IntersectRect(&item.bounds, &area, &both) || SDL_RectEquals(&both, &item.bounds))
                    continue;
                SDL_UnionRect(&area, &item.bounds, &area);
                growing = true;
            }
        }
        if (!growing) break;
        grown.swap(areas);
        areas.clear();
        for (const SDL_Rect& r : grown) AddArea(areas, r);
        JoinCheapest(areas);
        std::int64_t covered = 0;
        for (const SDL_Rect& r : areas) covered += Area(r);
        if (covered > wholeLimit) return false;
    }
    std::int64_t covered = 0;
    for (const SDL_Rect& r : areas) covered += Area(r);
    return covered <= wholeLimit;
}
}  // namespace RenderInternal

namespace {

// Draws the picture of the frame's first `count` calls, the state of the game as the last
// recording found it, on the texture below the kept frame.
bool DrawUnderPicture(std::size_t count) {
    auto& s = State();
    if (!s.underTexture) {
        Uint32 format = 0;
        int w = 0, h = 0;
        if (SDL_QueryTexture(s.frame, &format, nullptr, &w, &h) != 0) return false;
        s.underTexture = SDL_CreateTexture(s.renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!s.underTexture || SDL_SetTextureBlendMode(s.underTexture, SDL_BLENDMODE_NONE) != 0) {
            RenderInternal::WarnOnce(
                "under", std::string("Renderer: no texture for the still picture: ") + SDL_GetError());
            if (s.underTexture) SDL_DestroyTexture(s.underTexture);
            s.underTexture = nullptr;
            return false;
        }
    }
    if (SDL_SetRenderTarget(s.renderer, s.underTexture) != 0) {
        SDL_SetRenderTarget(s.renderer, s.frame);
        return false;
    }
    SDL_RenderSetClipRect(s.renderer, nullptr);
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    s.target->BeginFirstCalls(count);
    RunPasses();
    s.target->EndFirstCalls();
    SDL_SetRenderTarget(s.renderer, s.frame);
    return true;
}

// Window: brings the kept frame up to the state the game is in, redrawing only the changed
// areas where it can. False when the frame already showed it (and `whole` is not asked).
bool ComposeWindowFrame(bool whole) {
    auto& s = State();
    s.target->BeginRecord(s.recorded);
    RunPasses();
    s.target->ResetClips();
    s.target->EndRecord();
    if (!whole && s.shownValid && SameItems(s.shown, s.recorded)) return false;
    const std::size_t same = s.shownValid ? RenderInternal::SameFirstItems(s.shown, s.recorded) : 0;
    const std::size_t under = s.under.Usable(s.recorded);
    thread_local std::vector<SDL_Rect> areas;
    if (!whole && s.frame && s.shownValid &&
        RenderInternal::ChangedAreas(s.shown, s.recorded, s.def.width, s.def.height, areas,
                                     &s.changeOnSchedule)) {
        s.lastRedraw = {.whole = false, .areas = static_cast<int>(areas.size()), .pixels = 0,
                        .fromUnder = under};
        SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
        s.target->BeginPartial(areas, s.underTexture, under);
        RunPasses();
        s.target->EndPartial();
        for (const SDL_Rect& area : areas) s.lastRedraw.pixels += Area(area);
        s.presentAreas.insert(s.presentAreas.end(), areas.begin(), areas.end());
    } else {
        s.changeOnSchedule = false;  // what a whole redraw changed is not looked at
        DrawFrame();
        s.lastRedraw = {.whole = true, .areas = 1, .pixels = Area({0, 0, s.def.width, s.def.height})};
        s.presentWhole = true;
    }
    s.shown.swap(s.recorded);
    s.shownValid = true;
    if (s.frame) {
        if (const std::size_t count = s.under.AfterChange(same); count > 0) {
            if (DrawUnderPicture(count))
                s.under.Drawn(s.shown, count);
            else
                s.under.Fail();
        }
    }
    return true;
}

// Shows the kept frame in the window: on the software renderer only the areas that
// changed since the last present, else all of it.
void PresentWindow() {
    auto& s = State();
    if (s.frame) {
        SDL_SetRenderTarget(s.renderer, nullptr);
        SDL_RenderSetClipRect(s.renderer, nullptr);
        if (s.softwareWindow && !s.presentWhole) {
            for (const SDL_Rect& area : s.presentAreas) SDL_RenderCopy(s.renderer, s.frame, &area, &area);
            SDL_RenderFlush(s.renderer);
            if (!s.presentAreas.empty() &&
                SDL_UpdateWindowSurfaceRects(s.window, s.presentAreas.data(),
                                             static_cast<int>(s.presentAreas.size())) != 0)
                SDL_RenderPresent(s.renderer);
        } else {
            SDL_RenderCopy(s.renderer, s.frame, nullptr, nullptr);
            SDL_RenderPresent(s.renderer);
        }
        SDL_SetRenderTarget(s.renderer, s.frame);
    } else {
        SDL_RenderPresent(s.renderer);
    }
    s.presentWhole = false;
    s.presentAreas.clear();
    s.windowBehind = false;
}

// Before a window's frame is read back: the frame as the game stands now (drawn whole where
// the window keeps no frame of its own), presented with the next frame.
void ComposeForReading() {
    auto& s = State();
    if (ComposeWindowFrame(!s.frame)) s.windowBehind = true;
}

// Reads the target's pixels (y down) into a new ARGB surface, for a window backend.
SDL_Surface* ReadBack(const SDL_Rect* area) {
    auto& s = State();
    int w = area ? area->w : s.def.width, h = area ? area->h : s.def.height;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(s.renderer, area, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

Color SurfacePixel(SDL_Surface* surface, int x, int yDown) {
    Uint32 value = 0;
    SDL_LockSurface(surface);
    value = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                             yDown * surface->pitch + x * 4);
    SDL_UnlockSurface(surface);
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
    return Color::FromBytes(r, g, b, a);
}

// Exposed, resized or restored: what the window shows may be gone, so present again.
int WatchWindow(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && State().window &&
        event->window.windowID == SDL_GetWindowID(State().window)) {
        switch (event->window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                State().mustPresent = true;
                break;
            default:
                break;
        }
    }
    // The renderer lost what its textures held, the kept frame with them.
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        State().mustPresent = true;
        State().under.Drop();
    }
    return 0;
}

std::string DriverName(int index) {
    SDL_RendererInfo info;
    return SDL_GetRenderDriverInfo(index, &info) == 0 && info.name ? info.name : "";
}

int FindDriver(std::string_view name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i)
        if (DriverName(i) == name) return i;
    return -1;
}

int SoftwareDriver() {
    return FindDriver("software");
}

// An X11 desktop without a graphics device (no DRM node): OpenGL there is a software
// rasteriser, slower to load (the window would show only after it) and dearer per frame
// than SDL's own software renderer on the window's native framebuffer.
bool X11WithoutGraphicsDevice() {
#ifdef __linux__
    const char* video = SDL_GetCurrentVideoDriver();
    std::error_code error;
    return video && std::string_view(video) == "x11" && !std::filesystem::exists("/dev/dri", error);
#else
    return false;
#endif
}

// The renderer a window gets: the one the render-driver hint names, else the software one
// where OpenGL would be software too, else the first accelerated one in SDL's order, else
// -1 (SDL's choice).
int ChooseRenderDriver() {
    if (const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER); hint && *hint) {
        const int named = FindDriver(hint);
        if (named >= 0) return named;
    }
    if (X11WithoutGraphicsDevice() && SoftwareDriver() >= 0) return SoftwareDriver();
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED)) return i;
    }
    return -1;
}

}  // namespace

namespace RenderInternal {
Uint32 WindowFlagsForRenderDriver(std::string_view driver) {
    if (driver.starts_with("opengl")) return SDL_WINDOW_OPENGL;
    if (driver == "metal") return SDL_WINDOW_METAL;
    return 0;
}

void Triangulate(std::span<const Vector2> pts, std::vector<int>& triangles) {
    triangles.clear();
    if (pts.size() < 3) return;
    float area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vector2 &a = pts[i], &b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const float winding = area >= 0 ? 1.f : -1.f;
    thread_local std::vector<int> remaining;
    remaining.clear();
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) remaining.push_back(i);
    auto cross = [&](int a, int b, int p) {
        Vector2 ab = pts[b] - pts[a], ap = pts[p] - pts[a];
        return (ab.x * ap.y - ab.y * ap.x) * winding;
    };
    auto triangle = [&](int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); };
    std::size_t guard = remaining.size() * remaining.size();
    std::size_t i = 0;
    while (remaining.size() > 3 && guard-- > 0) {
        std::size_t n = remaining.size();
        int a = remaining[(i + n - 1) % n], b = remaining[i % n], d = remaining[(i + 1) % n];
        bool ear = cross(a, b, d) > 0;
        for (std::size_t k = 0; ear && k < n; ++k) {
            int p = remaining[k];
            if (p == a || p == b || p == d) continue;
            ear = !(cross(a, b, p) >= 0 && cross(b, d, p) >= 0 && cross(d, a, p) >= 0);
        }
        if (ear) {
            triangle(a, b, d);
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i % n));
        } else {
            ++i;
        }
    }
    if (remaining.size() == 3) triangle(remaining[0], remaining[1], remaining[2]);
}

void WarnOnce(std::string_view key, std::string_view message) {
    static std::set<std::string, std::less<>> seen;
    if (seen.contains(key)) return;
    seen.emplace(key);
    Log::Warning(message);
}
}  // namespace RenderInternal

bool Renderer::Init(const RendererDef& def) {
    Shutdown();
    auto& s = State();
    s.def = def;
    s.def.width = std::max(1, def.width);
    s.def.height = std::max(1, def.height);
    if (!RenderInternal::EnsureSdl()) return false;
    if (def.headless) {
        s.surface =
            SDL_CreateRGBSurfaceWithFormat(0, s.def.width, s.def.height, 32, SDL_PIXELFORMAT_ARGB8888);
        s.renderer = s.surface ? SDL_CreateSoftwareRenderer(s.surface) : nullptr;
    } else if (RenderInternal::EnsureVideo()) {
        // The renderer is chosen before the window is made, so that the window is made once
        // with what that renderer needs: an OpenGL renderer on a window made without the
        // OpenGL flag would destroy it and make it again (a throwaway window on screen).
        int driver = ChooseRenderDriver();
        Uint32 windowFlags =
            SDL_WINDOW_SHOWN |
            (driver >= 0 ? RenderInternal::WindowFlagsForRenderDriver(DriverName(driver)) : 0);
        auto makeWindow = [&] {
            // SDL would otherwise back a software window's surface with an OpenGL texture,
            // making the window again for it; the native framebuffer needs no OpenGL.
            if (driver >= 0 && driver == SoftwareDriver())
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            s.window = SDL_CreateWindow(s.def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        s.def.width, s.def.height, windowFlags);
            if (s.window) ++s.windowsCreated;
        };
        makeWindow();
        const Uint32 flags = def.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        if (s.window) {
            const bool software = driver >= 0 && driver == SoftwareDriver();
            s.renderer =
                SDL_CreateRenderer(s.window, driver, flags | (software ? 0 : SDL_RENDERER_ACCELERATED));
        }
        if (!s.renderer) {
            RenderInternal::WarnOnce("no-accelerated",
                                     "Renderer: no accelerated renderer; using the software one");
            driver = SoftwareDriver();
            // A window made for OpenGL where there is none: a plain one in its place.
            if (!s.window && windowFlags != SDL_WINDOW_SHOWN) {
                windowFlags = SDL_WINDOW_SHOWN;
                makeWindow();
            }
            if (s.window) s.renderer = SDL_CreateRenderer(s.window, driver, flags);
        }
        if (s.window && (SDL_GetWindowFlags(s.window) & ~windowFlags & SDL_WINDOW_OPENGL))
            RenderInternal::WarnOnce("window-remade", "Renderer: the window was made again for its renderer");
    }
    if (!s.renderer) {
        Log::Error(std::string("Renderer: could not create the ") + (def.headless ? "off-screen" : "window") +
                   " backend: " + SDL_GetError());
        Shutdown();
        return false;
    }
    ++s.generation;
    s.frames = 0;
    s.drawRequested = false;
    s.stale = false;
    s.mustPresent = true;
    s.unchanged = false;
    if (s.window) SDL_AddEventWatch(WatchWindow, nullptr);
    s.shownValid = false;
    s.windowBehind = false;
    s.presentWhole = true;
    s.presentAreas.clear();
    if (SDL_RendererInfo info; s.window && SDL_GetRendererInfo(s.renderer, &info) == 0 && info.name)
        s.softwareWindow = std::string_view(info.name) == "software";
    if (s.window && SDL_RenderTargetSupported(s.renderer)) {
        // The window's own back buffer is not kept from one present to the next; this is, so
        // that a change can redraw only the pixels it touches. It has the window's format so
        // that blending on it gives the same pixels as on the window.
        Uint32 format = SDL_GetWindowPixelFormat(s.window);
        if (format == SDL_PIXELFORMAT_UNKNOWN) format = SDL_PIXELFORMAT_ARGB8888;
        s.frame = SDL_CreateTexture(s.renderer, format, SDL_TEXTUREACCESS_TARGET, s.def.width, s.def.height);
        if (s.frame && (SDL_SetTextureBlendMode(s.frame, SDL_BLENDMODE_NONE) != 0 ||
                        SDL_SetRenderTarget(s.renderer, s.frame) != 0)) {
            SDL_DestroyTexture(s.frame);
            s.frame = nullptr;
        }
        if (!s.frame)
            RenderInternal::WarnOnce(
                "no-frame-target",
                std::string("Renderer: no kept frame; every change redraws the window: ") + SDL_GetError());
    }
    s.target =
        std::make_unique<SdlTarget>(s.renderer, s.def.width, s.def.height, s.generation, s.frame != nullptr);
    s.worldPass = AddDrawPass(RenderInternal::DrawWorld, 0);
    return true;
}

void Renderer::Shutdown() {
    auto& s = State();
    RenderInternal::DropUploads();
    s.target.reset();
    if (s.frame) SDL_DestroyTexture(s.frame);
    s.frame = nullptr;
    if (s.underTexture) SDL_DestroyTexture(s.underTexture);
    s.underTexture = nullptr;
    s.under = {};
    s.shown.clear();
    s.shownValid = false;
    if (s.renderer && s.overlay.release) s.overlay.release(s.renderer);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) {
        SDL_DelEventWatch(WatchWindow, nullptr);
        SDL_DestroyWindow(s.window);
    }
    if (s.surface) SDL_FreeSurface(s.surface);
    s.renderer = nullptr;
    s.window = nullptr;
    s.surface = nullptr;
    if (s.worldPass) RemoveDrawPass(s.worldPass);
    s.worldPass = 0;
}

bool Renderer::IsReady() {
    return State().renderer != nullptr;
}
bool Renderer::headless() {
    return State().def.headless;
}
int Renderer::width() {
    return State().def.width;
}
int Renderer::height() {
    return State().def.height;
}
std::uint64_t Renderer::generation() {
    return State().generation;
}
int Renderer::windowsCreated() {
    return State().windowsCreated;
}
std::int64_t Renderer::framesDrawn() {
    return State().frames;
}

void Renderer::RenderFrame() {
    auto& s = State();
    if (!IsReady()) return;
    if (!s.window && !s.def.drawEveryFrame && !s.drawRequested) {
        s.stale = true;
        return;
    }
    s.drawRequested = false;
    s.stale = false;
    s.unchanged = false;
    s.changeOnSchedule = false;
    if (!s.window) {
        DrawFrame();
        ++s.frames;
        return;
    }
    // A window shows the last presented picture until told otherwise: when this frame
    // would draw the same, it is neither drawn nor presented.
    const bool whole = s.mustPresent || s.overlay.draw;
    s.mustPresent = false;
    if (!ComposeWindowFrame(whole)) {
        s.unchanged = true;
        if (s.windowBehind) PresentWindow();
        return;
    }
    PresentWindow();
    ++s.frames;
}

bool Renderer::frameUnchanged() {
    return State().unchanged;
}

bool Renderer::changeOnSchedule() {
    return State().changeOnSchedule;
}

void Renderer::Invalidate() {
    State().mustPresent = true;
}

void Renderer::RequestDraw() {
    State().drawRequested = true;
}

bool Renderer::Screenshot(const std::string& path) {
    auto& s = State();
    if (!s.renderer) {
        Log::Error("Renderer::Screenshot: no renderer is running; nothing written to " + path);
        return false;
    }
    SDL_Surface* image = s.surface;
    if (image && s.stale) {
        DrawFrame();
        s.stale = false;
    }
    if (!image) {
        ComposeForReading();
        image = ReadBack(nullptr);
    }
    bool ok = image && IMG_SavePNG(image, path.c_str()) == 0;
    if (!ok) Log::Error("Renderer::Screenshot: could not write " + path + ": " + SDL_GetError());
    if (image && image != s.surface) SDL_FreeSurface(image);
    return ok;
}

Color Renderer::ReadPixel(int x, int y) {
    auto& s = State();
    if (!s.renderer || x < 0 || y < 0 || x >= s.def.width || y >= s.def.height) return Color::Clear();
    int yDown = s.def.height - 1 - y;
    if (s.surface) {
        if (s.stale) {
            DrawFrame();
            s.stale = false;
        }
        return SurfacePixel(s.surface, x, yDown);
    }
    ComposeForReading();
    SDL_Rect one{x, yDown, 1, 1};
    SDL_Surface* px = ReadBack(&one);
    if (!px) return Color::Clear();
    Color c = SurfacePixel(px, 0, 0);
    SDL_FreeSurface(px);
    return c;
}

namespace RenderInternal {
RedrawStats LastRedraw() {
    return State().lastRedraw;
}

namespace {
std::vector<std::uint32_t> SurfacePixels(SDL_Surface* image) {
    std::vector<std::uint32_t> out;
    SDL_LockSurface(image);
    out.resize(static_cast<std::size_t>(image->w) * static_cast<std::size_t>(image->h));
    for (int y = 0; y < image->h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->w),
                    static_cast<const Uint8*>(image->pixels) + y * image->pitch,
                    static_cast<std::size_t>(image->w) * 4);
    SDL_UnlockSurface(image);
    return out;
}
}  // namespace

std::vector<std::uint32_t> ReadFrame() {
    auto& s = State();
    if (!s.renderer) return {};
    if (s.surface) return SurfacePixels(s.surface);
    SDL_Surface* image = ReadBack(nullptr);
    if (!image) return {};
    std::vector<std::uint32_t> out = SurfacePixels(image);
    SDL_FreeSurface(image);
    return out;
}

std::vector<std::uint32_t> ReadWindow() {
    auto& s = State();
    if (!s.window || !s.softwareWindow) return {};
    SDL_Surface* shown = SDL_GetWindowSurface(s.window);
    SDL_Surface* argb = shown ? SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!argb) return {};
    std::vector<std::uint32_t> out = SurfacePixels(argb);
    SDL_FreeSurface(argb);
    return out;
}
}  // namespace RenderInternal

void Renderer::SetNativeOverlay(NativeOverlay overlay) {
    if (!overlay.draw) overlay = {};
    State().overlay = std::move(overlay);
    State().mustPresent = true;
}

SDL_Renderer* Renderer::nativeRenderer() {
    return State().renderer;
}

std::uint64_t AddDrawPass(DrawPass pass, int order) {
    auto& s = State();
    std::uint64_t token = s.nextPassToken++;
    PassEntry entry{token, order, std::move(pass)};
    if (s.drawing)
        s.added.push_back(std::move(entry));
    else
        InsertPass(std::move(entry));
    return token;
}

void RemoveDrawPass(std::uint64_t token) {
    auto& s = State();
    std::erase_if(s.added, [token](const PassEntry& p) { return p.token == token; });
    for (auto& p : s.passes)
        if (p.token == token) p.pass = nullptr;
    if (s.drawing)
        s.passesChanged = true;
    else
        std::erase_if(s.passes, [](const PassEntry& p) { return !p.pass; });
}

ModuleDef RenderModule() {
    return {.name = "render",
            .phases = {{FramePhase::Render, PhaseOrder::Renderer, Renderer::RenderFrame}},
            .reset = [] {
                SpriteTextures::Clear();
                TextRenderer::Clear();
                Renderer::Shutdown();
                State().overlay = {};
                State().passes.clear();
                State().added.clear();
            }};
}

}  // namespace Engine
