// The renderer service and its SDL backend: a window renderer or a software renderer on
// an off-screen surface, both drawing through the RenderTarget of draw.h.
#include "engine/render/renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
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

class SdlTarget final : public RenderTarget {
public:
    SdlTarget(SDL_Renderer* renderer, int width, int height, std::uint64_t generation)
        : renderer_(renderer), width_(width), height_(height), generation_(generation) {
        vertices_.reserve(256);
        indices_.reserve(512);
        outer_.reserve(128);
        inner_.reserve(128);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    SDL_Renderer* renderer() const { return renderer_; }

    void DrawTexture(const Texture& texture, Rect src, const Quad& dest, Color tint) override {
        if (hashing_) return Mix('T', texture.impl(), src, dest, tint);
        if (clippedOut_ || Invisible(tint)) return;
        SDL_Texture* tex =
            texture.impl() ? RenderInternal::Upload(*texture.impl(), renderer_, generation_) : nullptr;
        if (!tex) {
            FillQuad(dest, kPlaceholder * Color{1, 1, 1, tint.a});
            return;
        }
        float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
        if (src.width <= 0 || src.height <= 0) src = {0, 0, tw, th};
        SDL_Color c = ToSdl(tint);
        if (CopyTexture(tex, src, tw, th, dest, c)) return;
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
        if (hashing_) return Mix('C', color);
        if (clippedOut_ || Invisible(color)) return;
        const Rect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
        if (color.a < 1) {
            FillQuad(Quad::FromRect(whole), color);
            return;
        }
        SDL_Color c = ToSdl(color);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        if (clips_.empty()) {
            // SDL clears the whole target: what was to be cleared before is covered too.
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
        if (hashing_) return Mix('R', r, color, thickness);
        if (Invisible(color)) return;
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
        if (hashing_) return Mix('O', r, radius, color, thickness);
        if (Invisible(color)) return;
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
        if (hashing_) return Mix('E', center, radii, color, thickness);
        if (Invisible(color)) return;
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
        if (hashing_) {
            for (const Vector2& p : points) Mix(p);
            return Mix('P', points.size(), color, thickness);
        }
        if (Invisible(color)) return;
        if (points.size() < 3) {
            RenderInternal::WarnOnce("polygon<3",
                                     "DrawPolygon: a polygon needs at least 3 points; not drawn");
            return;
        }
        if (thickness > 0) {
            for (std::size_t i = 0; i < points.size(); ++i)
                Segment(points[i], points[(i + 1) % points.size()], thickness, color);
            return;
        }
        if (Rect r; points.size() == 4 && Upright(points.data(), r))
            return FillQuad(Quad::FromRect(r), color);
        FillEarClipped(points, color);
    }

    void PushClipRect(Rect rect) override {
        Rect current = CurrentClipRect();
        float x0 = std::max(current.xMin(), rect.xMin()), y0 = std::max(current.yMin(), rect.yMin());
        float x1 = std::min(current.xMax(), rect.xMax()), y1 = std::min(current.yMax(), rect.yMax());
        clips_.push_back(Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1)));
        if (hashing_) Mix('[', clips_.back());
        ApplyClip();
    }

    void PopClipRect() override {
        if (clips_.empty()) {
            RenderInternal::WarnOnce("clip-underflow",
                                     "PopClipRect without a matching PushClipRect; ignored");
            return;
        }
        clips_.pop_back();
        if (hashing_) Mix(']');
        ApplyClip();
    }

    Rect CurrentClipRect() const override {
        return clips_.empty() ? Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}
                              : clips_.back();
    }

    // In fingerprint mode the drawing calls only fold their arguments into one number: two
    // frames with the same fingerprint draw the same picture (textures never change their
    // pixels; a changed text is a new texture).
    void BeginFingerprint() {
        hashing_ = true;
        hash_ = 14695981039346656037ull;
    }
    std::uint64_t EndFingerprint() {
        hashing_ = false;
        return hash_;
    }

    // The frame starts black; the clear waits for the first drawing, so that a camera that
    // clears with its own opaque colour makes the frame's only clear.
    void BeginFrame() { pendingClear_ = true; }
    void EnsureCleared() {
        if (!pendingClear_) return;
        pendingClear_ = false;
        SDL_Rect clip;
        const bool clipped = SDL_RenderIsClipEnabled(renderer_);
        if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    }

    // What a pass left pushed is cleared so the next pass starts unclipped.
    bool ResetClips() {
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

    // Whole source pixels draw through SDL's texture copy: straight when the quad is an
    // upright rectangle, the rotated copy (with a flip for a mirrored quad) when it is a
    // turned one. False when the quad is skewed or the source cuts pixels.
    bool CopyTexture(SDL_Texture* tex, Rect src, float tw, float th, const Quad& q, SDL_Color c) {
        auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
        if (!whole(src.x) || !whole(src.y) || !whole(src.width) || !whole(src.height) || src.xMin() < 0 ||
            src.yMin() < 0 || src.xMax() > tw + 1e-3f || src.yMax() > th + 1e-3f)
            return false;
        const SDL_Rect s{static_cast<int>(std::round(src.x)), static_cast<int>(std::round(src.y)),
                         static_cast<int>(std::round(src.width)), static_cast<int>(std::round(src.height))};
        const Vector2 up = q.corners[1] - q.corners[0], right = q.corners[3] - q.corners[0];
        const float upLen = up.Magnitude(), rightLen = right.Magnitude();
        if (upLen <= 0 || rightLen <= 0) return true;  // nothing to cover
        const float eps = 1e-3f;
        if (std::fabs(up.x * right.x + up.y * right.y) > eps * upLen * rightLen) return false;
        const Vector2 far = q.corners[0] + up + right - q.corners[2];
        if (std::fabs(far.x) > eps * rightLen || std::fabs(far.y) > eps * upLen) return false;
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        EnsureCleared();
        const bool upright = std::fabs(up.x) <= eps * upLen && std::fabs(right.y) <= eps * rightLen;
        if (upright) {
            const float x0 = std::min(q.corners[0].x, q.corners[3].x),
                        x1 = std::max(q.corners[0].x, q.corners[3].x);
            const float y0 = std::min(q.corners[0].y, q.corners[1].y),
                        y1 = std::max(q.corners[0].y, q.corners[1].y);
            const SDL_Rect d = PixelRect(Rect::MinMax(x0, y0, x1, y1));
            if (d.w <= 0 || d.h <= 0) return true;
            const int flip = (right.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (up.y < 0 ? SDL_FLIP_VERTICAL : 0);
            const int failed = flip ? SDL_RenderCopyEx(renderer_, tex, &s, &d, 0, nullptr,
                                                       static_cast<SDL_RendererFlip>(flip))
                                    : SDL_RenderCopy(renderer_, tex, &s, &d);
            if (failed)
                RenderInternal::WarnOnce("copy",
                                         std::string("Renderer: a texture copy failed: ") + SDL_GetError());
            return true;
        }
        // Screen space for SDL is y down: the angle turns clockwise there.
        const Vector2 centre = q.corners[0] + (up + right) * 0.5f;
        const float angle = -std::atan2(right.y, right.x) * kRad2Deg;
        const bool mirrored = right.x * up.y - right.y * up.x < 0;
        const SDL_FRect d{centre.x - rightLen / 2, static_cast<float>(height_) - centre.y - upLen / 2,
                          rightLen, upLen};
        if (SDL_RenderCopyExF(renderer_, tex, &s, &d, angle, nullptr,
                              mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE) != 0)
            RenderInternal::WarnOnce(
                "copy-ex", std::string("Renderer: a rotated texture copy failed: ") + SDL_GetError());
        return true;
    }

    // Two triangles over corners 0..3 sharing the 1-3 diagonal: the order SDL's software
    // renderer recognises as a rectangle, when the quad is one.
    void QuadTriangles() {
        Triangle(0, 1, 3);
        Triangle(1, 2, 3);
    }

    template <typename... Args>
    void Mix(const Args&... args) {
        auto one = [this](const auto& value) {
            static_assert(std::is_trivially_copyable_v<std::decay_t<decltype(value)>>);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
            for (std::size_t i = 0; i < sizeof(value); ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
        };
        (one(args), ...);
    }

    void ApplyClip() {
        clippedOut_ = false;
        if (hashing_) return;
        if (clips_.empty()) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            return;
        }
        const Rect& c = clips_.back();
        int x0 = static_cast<int>(std::round(c.xMin())), x1 = static_cast<int>(std::round(c.xMax()));
        int y0 = static_cast<int>(std::round(height_ - c.yMax())),
            y1 = static_cast<int>(std::round(height_ - c.yMin()));
        clippedOut_ = x1 <= x0 || y1 <= y0;
        if (clippedOut_) return;
        SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderSetClipRect(renderer_, &r);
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
        SDL_Color c = ToSdl(color);
        BeginBatch();
        for (const Vector2& p : pts) Vertex(p, c);
        float area = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Vector2 &a = pts[i], &b = pts[(i + 1) % pts.size()];
            area += a.x * b.y - b.x * a.y;
        }
        const float winding = area >= 0 ? 1.f : -1.f;
        remaining_.clear();
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) remaining_.push_back(i);
        auto cross = [&](int a, int b, int p) {
            Vector2 ab = pts[b] - pts[a], ap = pts[p] - pts[a];
            return (ab.x * ap.y - ab.y * ap.x) * winding;
        };
        std::size_t guard = remaining_.size() * remaining_.size();
        std::size_t i = 0;
        while (remaining_.size() > 3 && guard-- > 0) {
            std::size_t n = remaining_.size();
            int a = remaining_[(i + n - 1) % n], b = remaining_[i % n], d = remaining_[(i + 1) % n];
            bool ear = cross(a, b, d) > 0;
            for (std::size_t k = 0; ear && k < n; ++k) {
                int p = remaining_[k];
                if (p == a || p == b || p == d) continue;
                ear = !(cross(a, b, p) >= 0 && cross(b, d, p) >= 0 && cross(d, a, p) >= 0);
            }
            if (ear) {
                Triangle(a, b, d);
                remaining_.erase(remaining_.begin() + static_cast<std::ptrdiff_t>(i % n));
            } else {
                ++i;
            }
        }
        if (remaining_.size() == 3) Triangle(remaining_[0], remaining_[1], remaining_[2]);
        Flush();
    }

    SDL_Renderer* renderer_;
    int width_, height_;
    std::uint64_t generation_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vector2> outer_, inner_;
    std::vector<int> remaining_;
    std::vector<Rect> clips_;
    bool clippedOut_ = false;
    bool pendingClear_ = false;
    bool hashing_ = false;
    std::uint64_t hash_ = 0;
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
    // Window: the fingerprint of the picture last presented, and whether it must be
    // presented again whatever it shows (exposed, resized, a new backend).
    std::uint64_t presented = 0;
    bool mustPresent = true;
    bool unchanged = false;
    std::vector<PassEntry> passes;
    std::vector<PassEntry> added;  // passes added while a frame draws join after it
    bool drawing = false;
    std::uint64_t nextPassToken = 1;
    bool passesChanged = false;
    bool resetHooked = false;
    int windowsCreated = 0;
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

void DrawFrame(bool present) {
    auto& s = State();
    if (!s.renderer) return;
    SDL_RenderSetClipRect(s.renderer, nullptr);
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    s.target->BeginFrame();
    RunPasses();
    s.target->EnsureCleared();
    if (present && s.window) SDL_RenderPresent(s.renderer);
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
    s.target = std::make_unique<SdlTarget>(s.renderer, s.def.width, s.def.height, s.generation);
    s.worldPass = AddDrawPass(RenderInternal::DrawWorld, 0);
    return true;
}

void Renderer::Shutdown() {
    auto& s = State();
    RenderInternal::DropUploads();
    s.target.reset();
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
    if (s.window) {
        // A window shows the last presented picture until told otherwise: when this frame
        // would draw the same, it is neither drawn nor presented.
        s.target->BeginFingerprint();
        RunPasses();
        s.target->ResetClips();
        const std::uint64_t fingerprint = s.target->EndFingerprint();
        if (fingerprint == s.presented && !s.mustPresent) {
            s.unchanged = true;
            return;
        }
        s.presented = fingerprint;
        s.mustPresent = false;
    }
    DrawFrame(true);
    ++s.frames;
}

bool Renderer::frameUnchanged() {
    return State().unchanged;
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
        DrawFrame(false);
        s.stale = false;
    }
    if (!image) {
        DrawFrame(false);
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
            DrawFrame(false);
            s.stale = false;
        }
        return SurfacePixel(s.surface, x, yDown);
    }
    DrawFrame(false);
    SDL_Rect one{x, yDown, 1, 1};
    SDL_Surface* px = ReadBack(&one);
    if (!px) return Color::Clear();
    Color c = SurfacePixel(px, 0, 0);
    SDL_FreeSurface(px);
    return c;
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
                State().passes.clear();
                State().added.clear();
            }};
}

}  // namespace Engine
