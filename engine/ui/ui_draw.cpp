// Drawing canvases: image quads (whole, cut for a fill, or a radial sector) and texts.
#include "engine/ui/ui_draw.h"

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/draw.h"
#include "engine/render/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Engine {
namespace {

struct DrawState {
    bool registered = false;
    bool warnedTexturedRadial = false;
    // Kept from frame to frame, so that a frame that draws what the last one drew allocates nothing.
    std::vector<Vector2> points;
    std::vector<Vector2> screenPoints;
    std::vector<Canvas*> canvases;
    std::vector<CanvasItem> items;
    // Its strings keep their storage; a new TextRequest each call would allocate for
    // every text longer than the small-string buffer.
    TextRequest request;
};

DrawState& State() {
    static DrawState state;
    return state;
}

// Local rectangle points to screen points; false when the canvas is not on screen.
bool ToScreen(const Canvas& canvas, const RectTransform& rt, std::span<const Vector2> local, Vector2* out) {
    const Matrix4x4 m = rt.localToWorldMatrix();
    for (std::size_t i = 0; i < local.size(); ++i) {
        std::optional<Vector2> p = CanvasToScreen(canvas, m.MultiplyPoint(local[i]));
        if (!p) return false;
        out[i] = *p;
    }
    return true;
}

// The point where a ray from the centre of `r` at `degrees` leaves the rectangle.
Vector2 OnEdge(Rect r, float degrees) {
    const float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
    const float hw = r.width / 2, hh = r.height / 2;
    const float tx = std::fabs(c) > 1e-6f ? hw / std::fabs(c) : 1e30f;
    const float ty = std::fabs(s) > 1e-6f ? hh / std::fabs(s) : 1e30f;
    const float t = std::min(tx, ty);
    return r.center() + Vector2{c * t, s * t};
}

void DrawRadial(RenderTarget& target, const Canvas& canvas, const Image& image, Rect r, float fill,
                Color color) {
    auto& s = State();
    if (image.sprite && !s.warnedTexturedRadial) {
        s.warnedTexturedRadial = true;
        Log::Warning(
            "UI: a radial fill of a textured image draws its colour only (no textured polygons in draw.h)");
    }
    static constexpr float kStartAngle[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = kStartAngle[std::clamp(image.fillOrigin, 0, 3)];
    const float sweep = fill * 360.f * (image.fillClockwise ? -1.f : 1.f);
    const int steps = std::max(2, static_cast<int>(std::ceil(fill * 72)));
    std::vector<Vector2>& local = s.points;
    local.clear();
    local.push_back(r.center());
    for (int i = 0; i <= steps; ++i)
        local.push_back(OnEdge(r, start + sweep * static_cast<float>(i) / steps));
    std::vector<Vector2>& screen = s.screenPoints;
    screen.resize(local.size());
    if (ToScreen(canvas, *image.rectTransform(), local, screen.data())) target.DrawPolygon(screen, color);
}

void DrawImage(RenderTarget& target, const Canvas& canvas, const Image& image, float groupAlpha) {
    Color color = image.DrawColor();
    color.a *= groupAlpha;
    RectTransform* rt = image.rectTransform();
    if (color.a <= 0 || !rt) return;
    Rect r = rt->rect();
    const Vector2 textureSize = image.sprite ? image.sprite.size() : Vector2{};
    Rect src = image.spriteRect.width > 0 && image.spriteRect.height > 0
                   ? image.spriteRect
                   : Rect{0, 0, textureSize.x, textureSize.y};
    if (image.type == ImageType::Filled) {
        const float f = Mathf::Clamp01(image.fillAmount);
        if (f <= 0) return;
        const bool fromEnd = image.fillOrigin == 1;
        switch (image.fillMethod) {
            case FillMethod::Horizontal:
                if (fromEnd) {
                    r.x += r.width * (1 - f);
                    src.x += src.width * (1 - f);
                }
                r.width *= f;
                src.width *= f;
                break;
            case FillMethod::Vertical:
                // Texture rows run from the top, so the bottom part of the picture is the end of src.
                if (fromEnd)
                    r.y += r.height * (1 - f);
                else
                    src.y += src.height * (1 - f);
                r.height *= f;
                src.height *= f;
                break;
            case FillMethod::Radial360:
                if (f < 1) return DrawRadial(target, canvas, image, r, f, color);
                break;
        }
    }
    const Vector2 local[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    Quad quad;
    if (!ToScreen(canvas, *rt, local, quad.corners)) return;
    if (image.sprite)
        target.DrawTexture(image.sprite, src, quad, color);
    else
        target.DrawPolygon(quad.corners, color);
}

void DrawText(RenderTarget& target, const Canvas& canvas, const Text& text, float groupAlpha) {
    Color color = text.DrawColor();
    const float alpha = color.a * groupAlpha;
    RectTransform* rt = text.rectTransform();
    if (alpha <= 0 || text.text.empty() || !rt) return;
    const Rect r = rt->rect();
    const Vector2 local[2] = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
    Vector2 screen[2];
    if (!ToScreen(canvas, *rt, local, screen)) return;
    // Sizes scale with the canvas so that text keeps its place in a scaled layout.
    const float scale = r.height > 0 ? std::fabs(screen[1].y - screen[0].y) / r.height : 1.f;
    TextRequest& request = State().request;
    request.text.assign(text.text);
    request.font.assign(text.font);
    request.fontSize = static_cast<float>(text.fontSize) * scale;
    request.boxSize = {std::fabs(screen[1].x - screen[0].x), std::fabs(screen[1].y - screen[0].y)};
    request.alignment = text.alignment;
    // Alpha goes in the tint, so a fade does not make a new text picture every frame.
    request.color = {color.r, color.g, color.b, 1};
    request.bestFit = text.bestFit;
    request.minSize = static_cast<float>(text.bestFitMinSize) * scale;
    request.maxSize = static_cast<float>(text.bestFitMaxSize) * scale;
    request.wrap = text.wrap;
    request.richText = text.richText;
    TextResult result = TextRenderer::Render(request);
    if (!result.texture) return;
    const Vector2 bottomLeft{std::min(screen[0].x, screen[1].x), std::min(screen[0].y, screen[1].y)};
    target.DrawText(result.texture, bottomLeft + result.offset, {1, 1, 1, alpha});
}

void DrawCanvases(RenderTarget& target) {
    auto& s = State();
    Canvas::SortedRootCanvases(s.canvases);
    for (Canvas* canvas : s.canvases) {
        canvas->ApplyLayout();
        CollectCanvasItems(*canvas, s.items);
        for (const CanvasItem& item : s.items) {
            if (item.hidden) continue;
            if (item.clipped) {
                if (item.clip.width <= 0 || item.clip.height <= 0) continue;
                target.PushClipRect(item.clip);
            }
            if (auto* image = dynamic_cast<Image*>(item.graphic))
                DrawImage(target, *canvas, *image, item.groupAlpha);
            else if (auto* text = dynamic_cast<Text*>(item.graphic))
                DrawText(target, *canvas, *text, item.groupAlpha);
            if (item.clipped) target.PopClipRect();
        }
    }
}

}  // namespace

void UiDraw::EnsureRegistered() {
    auto& s = State();
    if (s.registered) return;
    s.registered = true;
    AddDrawPass(DrawCanvases, 1000);
}

void UiDraw::Reset() {
    // The renderer's reset removes every draw pass, so the next canvas adds this one again.
    State().registered = false;
    State().warnedTexturedRadial = false;
}

}  // namespace Engine
