// Tween shortcuts for the colour, alpha and fill of render and UI components and for a
// camera's size: thin wrappers over the generic getter/setter tween.
#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Engine {
namespace {

// A tween of one member reached through a weak handle, so a destroyed target is never touched.
template <class T, class V, class Read, class Write>
TweenHandle MemberTween(T* target, V end, float duration, Read read, Write write) {
    // Both lambdas hold a copy of this handle and not the raw pointer; once the target is gone the
    // getter gives a default V.
    Handle<T> h(target);
    return Tween::To([h, read]() -> V { return h ? read(*h) : V{}; },
                     [h, write](V value) {
                         // Looked up at every write, since the target can be destroyed between two
                         // updates.
                         if (T* t = h.Get()) write(*t, value);
                     },
                     end, duration)
        .SetTarget(target);
}

}  // namespace

// The whole colour is written, alpha included, so a Fade running on the same sprite competes with
// this tween for the alpha.
TweenHandle Tween::ToColor(SpriteRenderer* sprite, Color end, float duration) {
    return MemberTween(
        sprite, end, duration, [](SpriteRenderer& s) { return s.color; },
        [](SpriteRenderer& s, Color c) { s.color = c; });
}

TweenHandle Tween::ToColor(Graphic* graphic, Color end, float duration) {
    return MemberTween(
        graphic, end, duration, [](Graphic& g) { return g.color; }, [](Graphic& g, Color c) { g.color = c; });
}

// Only alpha is written, so changes other code makes to red, green and blue during the fade
// survive.
TweenHandle Tween::Fade(SpriteRenderer* sprite, float alpha, float duration) {
    return MemberTween(
        sprite, alpha, duration, [](SpriteRenderer& s) { return s.color.a; },
        [](SpriteRenderer& s, float a) { s.color.a = a; });
}

TweenHandle Tween::Fade(Graphic* graphic, float alpha, float duration) {
    return MemberTween(
        graphic, alpha, duration, [](Graphic& g) { return g.color.a; },
        [](Graphic& g, float a) { g.color.a = a; });
}

TweenHandle Tween::Fade(CanvasGroup* group, float alpha, float duration) {
    return MemberTween(
        group, alpha, duration, [](CanvasGroup& g) { return g.alpha; },
        [](CanvasGroup& g, float a) { g.alpha = a; });
}

// The clamp is on the written value, not on `end`: an easing that overshoots to 1.1 stores 1, and
// a linear tween from 0 to 2 is already full halfway through.
TweenHandle Tween::FillAmount(Image* image, float end, float duration) {
    return MemberTween(
        image, end, duration, [](Image& i) { return i.fillAmount; },
        [](Image& i, float f) { i.fillAmount = std::clamp(f, 0.f, 1.f); });
}

// The size is written unclamped, so an overshooting easing takes it past `end` for a while.
TweenHandle Tween::OrthoSize(Camera* camera, float end, float duration) {
    return MemberTween(
        camera, end, duration, [](Camera& c) { return c.orthographicSize; },
        [](Camera& c, float size) { c.orthographicSize = size; });
}

}  // namespace Engine
