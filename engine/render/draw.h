// The shared drawing API: the one low-level interface through which the world's sprites
// (engine/render) and the user interface (engine/ui) put pixels on the screen.
//
// Coordinates: screen pixels with the origin at the BOTTOM-LEFT of the target and y up,
// the same screen space as Camera::WorldToScreenPoint and pointer positions. A pixel
// centre is at (x + 0.5, y + 0.5). Source rectangles are in texture pixels with the
// origin at the image's TOP-LEFT (rows as stored in the file).
//
// A quad is four corners in the order bottom-left, top-left, top-right, bottom-right
// (the order of RectTransform::GetWorldCorners), so rotation, scale and mirroring are
// done by the caller placing the corners. Colours are straight (not premultiplied)
// alpha; a tint multiplies the texture's colour and alpha. Everything is alpha blended;
// what is fully transparent is not drawn at all.
//
// Drawing happens only inside a draw pass (AddDrawPass); passes run in the renderer's
// frame, in `order`, after the target was cleared. None of these calls allocate on the
// heap once their internal buffers have grown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/math.h"

namespace Engine {

// A shared handle to an image. The pixels stay in memory; the backend's copy is made
// lazily the first time the texture is drawn, and again after the backend is replaced.
// Copies share one image; an empty handle draws a visible placeholder.
class Texture {
public:
    struct Impl;

    Texture() = default;
    // An image from RGBA pixels (4 bytes a pixel, rows top to bottom, no padding).
    // Returns an empty handle when width or height is not positive.
    static Texture FromPixels(int width, int height, std::span<const std::uint8_t> rgba,
                              std::string_view debugName = {});

    int width() const;
    int height() const;
    Vector2 size() const { return {static_cast<float>(width()), static_cast<float>(height())}; }
    explicit operator bool() const { return impl_ != nullptr; }
    // Same image (not equal pixels).
    friend bool operator==(const Texture& a, const Texture& b) { return a.impl_ == b.impl_; }
    // The colour of one pixel (x right, y down from the top-left); clear when outside.
    Color PixelAt(int x, int y) const;

    Impl* impl() const { return impl_.get(); }
    explicit Texture(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<Impl> impl_;
};

// Four corners of a quad on screen: bottom-left, top-left, top-right, bottom-right.
struct Quad {
    Vector2 corners[4];
    // An axis-aligned rectangle (x, y is its bottom-left corner).
    static constexpr Quad FromRect(Rect r) {
        return {{{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}}};
    }
};

// The surface being drawn this frame. Obtained only as the argument of a draw pass.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;

    // Size of the target in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Draws the `src` part of a texture (texture pixels, origin top-left; an empty rect
    // means the whole texture) onto a quad, multiplied by `tint`. An empty texture draws
    // a magenta placeholder so that a missing picture is seen, not silently skipped.
    virtual void DrawTexture(const Texture& texture, Rect src, const Quad& dest,
                             Color tint = Color::White()) = 0;
    // Draws a prepared text texture (TextRenderer::Render) with its bottom-left corner at
    // `bottomLeft`, one texture pixel a screen pixel. Text textures carry their colours;
    // `tint` usually only carries the alpha.
    virtual void DrawText(const Texture& text, Vector2 bottomLeft, Color tint = Color::White()) = 0;

    // Fills the whole target (within the current clip) with `color`. An opaque colour
    // replaces what is there, as one clear; a translucent one blends like DrawRect.
    virtual void Clear(Color color) = 0;

    // Shapes. `thickness` is the outline width in pixels, inside the shape's edge;
    // thickness <= 0 fills. `radius` of a rounded rectangle is clamped to half the
    // shorter side.
    virtual void DrawRect(Rect rect, Color color, float thickness = 0) = 0;
    virtual void DrawRoundedRect(Rect rect, float radius, Color color, float thickness = 0) = 0;
    virtual void DrawCircle(Vector2 center, float radius, Color color, float thickness = 0) = 0;
    virtual void DrawEllipse(Vector2 center, Vector2 radii, Color color, float thickness = 0) = 0;
    // A simple polygon (convex or not, not self-intersecting) of at least 3 points; the
    // outline is drawn centred on the edges.
    virtual void DrawPolygon(std::span<const Vector2> points, Color color, float thickness = 0) = 0;
    // A filled polygon already cut into triangles: `triangles` holds triples of indices into
    // `points` (a shape that keeps its cut is not cut again every frame). Indices outside
    // `points` draw nothing (a warning is logged once).
    virtual void DrawTriangles(std::span<const Vector2> points, std::span<const int> triangles,
                               Color color) = 0;

    // Rectangular clipping (masks): drawing is limited to the intersection of every
    // pushed rectangle. Pops must match pushes within one draw pass; the renderer clears
    // what a pass leaves pushed and logs an error.
    virtual void PushClipRect(Rect rect) = 0;
    virtual void PopClipRect() = 0;
    // The current clip (the whole target when nothing is pushed).
    virtual Rect CurrentClipRect() const = 0;

    // What is drawn while this is on changes only on its module's due instants
    // (Runtime::SecondsUntilDue), such as a still skeleton's pose: a window whose frame
    // changed only by such drawing waits for the next due work instead of looking again a
    // display frame later. Targets that keep no record of their drawing ignore it.
    virtual void SetOnSchedule(bool) {}
};

using DrawPass = std::function<void(RenderTarget&)>;

// Registers a pass drawn every frame in `order` (lower first). The world's cameras and
// sprites draw in order 0; the user interface should use 1000 and above. Returns a token
// for RemoveDrawPass. Runtime::Reset removes every pass: register again after it.
std::uint64_t AddDrawPass(DrawPass pass, int order = 1000);
void RemoveDrawPass(std::uint64_t token);

}  // namespace Engine
