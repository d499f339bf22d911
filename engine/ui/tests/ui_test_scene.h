// A small interface scene for the UI tests: a clean engine, an 800 x 600 screen, an
// overlay canvas and an event system, and helpers to place rectangles and tap them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace Engine::UiTest {

// Writes down every pointer event it gets, in order.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    std::vector<std::string> events;
    std::vector<Vector2> dragPositions;
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
    void OnDrag(PointerEventData& d) override {
        events.push_back("drag");
        dragPositions.push_back(d.position);
    }
    void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
};

class UiScene : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetScreenSize(800, 600);
        canvas = Canvas::CreateRoot("Canvas");
        canvasObject = canvas->gameObject();
        eventSystem = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    void TearDown() override { Platform::Reset(); }

    // A rectangle with its bottom-left corner at (x, y) of the parent's rectangle.
    static GameObject* Place(std::string_view name, Transform* parent, Rect r) {
        GameObject* o = GameObject::Create(name, parent);
        RectTransform* rt = o->EnsureRectTransform();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = {r.width, r.height};
        return o;
    }
    GameObject* PlaceImage(std::string_view name, Rect r, Transform* parent = nullptr) {
        GameObject* o = Place(name, parent ? parent : canvasObject->transform(), r);
        o->AddComponent<Image>();
        return o;
    }
    Button* PlaceButton(std::string_view name, Rect r, Transform* parent = nullptr) {
        return PlaceImage(name, r, parent)->AddComponent<Button>();
    }

    void Tap(Vector2 p) {
        Input::SimulatePointerDown(p);
        harness.StepFrames(1);
        Input::SimulatePointerUp(p);
        harness.StepFrames(1);
    }

    Testing::Harness harness;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* eventSystem = nullptr;
};

// Places a rectangle in its parent as a table of cases gives it, then lays the canvas out.
inline void PlaceRect(Canvas& canvas, RectTransform& rt, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                      Vector2 anchoredPosition, Vector2 sizeDelta) {
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = anchoredPosition;
    rt.sizeDelta = sizeDelta;
    canvas.ApplyLayout();
}

// Counts the clicks of a button.
inline std::shared_ptr<int> CountClicks(Button* button) {
    auto count = std::make_shared<int>(0);
    button->onClick.AddListener([count] { ++*count; });
    return count;
}

}  // namespace Engine::UiTest
