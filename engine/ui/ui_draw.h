// The user interface's draw pass: every root canvas in draw order, its images and texts
// in hierarchy order, through draw.h (pass order 1000, above the world's sprites).
#pragma once

namespace Engine {

class UiDraw {
public:
    // Registers the pass once (and again after Runtime::Reset); enabling a Canvas does it.
    static void EnsureRegistered();
    // Forgets the pass (the canvas module's reset, after the renderer's dropped every pass).
    static void Reset();
};

}  // namespace Engine
