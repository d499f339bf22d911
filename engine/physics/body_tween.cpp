// The body tweens behind body_tween.h, on the tween library's generic getter and setter.
#include "engine/physics/body_tween.h"

namespace Engine {

// Tweens a body's position or rotation through its move calls. The lambdas hold a Handle, not the
// reference, and test it on every call: once it is empty, reads give zero and writes are skipped.
TweenHandle MoveBody(Rigidbody2D& body, Vector2 end, float duration) {
    Handle<Rigidbody2D> h(&body);
    return Tween::To([h] { return h ? h->position() : Vector2{}; },
                     [h](Vector2 p) {
                         if (h) h->MovePosition(p);
                     },
                     end, duration)
        .SetTarget(&body);
}

TweenHandle RotateBody(Rigidbody2D& body, float degrees, float duration) {
    Handle<Rigidbody2D> h(&body);
    // The current rotation is read through the getter; degrees is the end value, not an amount to
    // add.
    return Tween::To([h] { return h ? h->rotation() : 0.f; },
                     [h](float a) {
                         if (h) h->MoveRotation(a);
                     },
                     degrees, duration)
        .SetTarget(&body);
}

}  // namespace Engine
