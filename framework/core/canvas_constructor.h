// Builds user-interface canvases from code, without object templates, and is the base
// of code-built windows: an instance is a full-screen child object of a canvas on which
// a subclass builds its content. Main thread only.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace Kormo {

class CanvasConstructor {
public:
    // The window root: a new object `nameObj` under `canvasRect`, stretched over it
    // (anchors (0,0)-(1,1), size delta 0). The object belongs to the canvas's hierarchy.
    CanvasConstructor(std::string_view nameObj, Engine::RectTransform* canvasRect);
    virtual ~CanvasConstructor() = default;

    // Makes an object "EventSystem" with the pointer-event dispatcher when none exists.
    static void CreateEventSystemIfNotExist();
    // A new root object `nameObj` with a rectangle, a canvas in `mode` and a canvas scaler
    // that scales with the screen size (expand); makes sure the dispatcher exists.
    // Returns the canvas and hands out its rectangle.
    static Engine::Canvas* CreateCanvas(std::string_view nameObj, Engine::RenderMode mode,
                                        Engine::RectTransform*& rect);
    // CreateCanvas("SimpleCanvas", overlay) with sorting order -500 and reference resolution
    // 700 x 700; returns its rectangle.
    static Engine::RectTransform* CreateSimpleCanvas();

protected:
    Engine::GameObject* baseObject = nullptr;
    Engine::RectTransform* baseTran = nullptr;
};

}  // namespace Kormo
