// Tween shortcuts for the colour and alpha of sprite renderers and for a camera's size:
// thin wrappers over the generic getter/setter tween.
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/member_tween.h"
#include "engine/tween/tween.h"

namespace Engine {

TweenHandle Tween::ToColor(SpriteRenderer* sprite, Color end, float duration) {
    return MemberTween(
        sprite, end, duration, [](SpriteRenderer& s) { return s.color; },
        [](SpriteRenderer& s, Color c) { s.color = c; });
}

TweenHandle Tween::Fade(SpriteRenderer* sprite, float alpha, float duration) {
    return MemberTween(
        sprite, alpha, duration, [](SpriteRenderer& s) { return s.color.a; },
        [](SpriteRenderer& s, float a) { s.color.a = a; });
}

TweenHandle Tween::OrthoSize(Camera* camera, float end, float duration) {
    return MemberTween(
        camera, end, duration, [](Camera& c) { return c.orthographicSize; },
        [](Camera& c, float size) { c.orthographicSize = size; });
}

}  // namespace Engine
