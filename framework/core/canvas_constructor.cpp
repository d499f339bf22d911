// The canvas builder behind canvas_constructor.h. Hit testing needs no component of its
// own here: the engine's event dispatcher tests every active canvas.
#include "framework/core/canvas_constructor.h"

#include "engine/ui/event_system.h"

namespace Kormo {

CanvasConstructor::CanvasConstructor(std::string_view nameObj, Engine::RectTransform* canvasRect) {
    baseObject = Engine::GameObject::Create(nameObj, canvasRect);
    baseTran = baseObject->EnsureRectTransform();
    baseTran->sizeDelta = {0, 0};
    baseTran->anchorMin = {0, 0};
    baseTran->anchorMax = {1, 1};
}

void CanvasConstructor::CreateEventSystemIfNotExist() {
    if (Engine::GameObject::FindObjectOfType<Engine::EventSystem>(true)) return;
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
}

Engine::Canvas* CanvasConstructor::CreateCanvas(std::string_view nameObj, Engine::RenderMode mode,
                                                Engine::RectTransform*& rect) {
    Engine::GameObject* object = Engine::GameObject::Create(nameObj);
    rect = object->EnsureRectTransform();
    auto* canvas = object->AddComponent<Engine::Canvas>();
    canvas->renderMode = mode;
    auto* scaler = object->AddComponent<Engine::CanvasScaler>();
    scaler->uiScaleMode = Engine::ScaleMode::ScaleWithScreenSize;
    scaler->screenMatchMode = Engine::ScreenMatchMode::Expand;
    CreateEventSystemIfNotExist();
    return canvas;
}

Engine::RectTransform* CanvasConstructor::CreateSimpleCanvas() {
    Engine::RectTransform* rect = nullptr;
    Engine::Canvas* canvas = CreateCanvas("SimpleCanvas", Engine::RenderMode::ScreenSpaceOverlay, rect);
    canvas->sortingOrder = -500;
    canvas->gameObject()->GetComponent<Engine::CanvasScaler>()->referenceResolution = {700, 700};
    return rect;
}

}  // namespace Kormo
