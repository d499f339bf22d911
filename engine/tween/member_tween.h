// A tween of one member of a component reached through a weak handle, so that a destroyed
// target is never touched: the building block of the colour, alpha, fill and camera-size
// shortcuts, which live beside the components they animate.
#pragma once

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Engine {

template <class T, class V, class Read, class Write>
TweenHandle MemberTween(T* target, V end, float duration, Read read, Write write) {
    Handle<T> h(target);
    return Tween::To([h, read]() -> V { return h ? read(*h) : V{}; },
                     [h, write](V value) {
                         if (T* t = h.Get()) write(*t, value);
                     },
                     end, duration)
        .SetTarget(target);
}

}  // namespace Engine
