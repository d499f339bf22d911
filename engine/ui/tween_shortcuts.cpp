// Tween shortcuts for the colour, alpha and fill of UI graphics and canvas groups: thin
// wrappers over the generic getter/setter tween.
#include <algorithm>

#include "engine/tween/member_tween.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Engine {

TweenHandle Tween::ToColor(Graphic* graphic, Color end, float duration) {
    return MemberTween(
        graphic, end, duration, [](Graphic& g) { return g.color; }, [](Graphic& g, Color c) { g.color = c; });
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

TweenHandle Tween::FillAmount(Image* image, float end, float duration) {
    return MemberTween(
        image, end, duration, [](Image& i) { return i.fillAmount; },
        [](Image& i, float f) { i.fillAmount = std::clamp(f, 0.f, 1.f); });
}

}  // namespace Engine
