// Canvases: the roots the user interface is laid out, drawn and hit-tested in.
//
// A screen-space canvas (overlay or camera) lays its root RectTransform over the whole
// screen: size = screen size / scale factor, scaled back up by the scale factor, so that
// its children's world coordinates are screen pixels (origin bottom-left, y up). A
// world-space canvas keeps its own placement and reaches the screen through the world
// projection (the main camera, once the app wires it).
//
// Draw order: canvases by sorting order (lower first), equal orders in hierarchy order;
// inside a canvas, hierarchy order (a later sibling is on top). Hit tests go the other way.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/enabled_list.h"

namespace Engine {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public EnabledKind<Canvas> {
    ENGINE_COMPONENT(Canvas)
    void VisitFields(FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    // The camera (a render Camera component) events on this canvas report as pressEventCamera.
    Handle<Component> worldCamera;

    // From a CanvasScaler on the same object, else 1. Only root screen-space canvases scale.
    float scaleFactor() const;
    // A canvas under another canvas is part of that one (drawn and hit-tested with it).
    bool isRootCanvas() const;
    // Lays a root screen-space canvas over the screen, then runs the layout groups and
    // fitters in it (layout.h); the draw pass and the event system call it before they use
    // the canvas, so a resize or a new child takes effect in the same frame. A screen-space
    // canvas object without a RectTransform is left alone (with an error logged once).
    void ApplyLayout();

    // A new root object with a RectTransform and a Canvas, in the active scene. Use it
    // rather than EnsureRectTransform on a live root, which frees a Transform the frame
    // loop may still hold.
    static Canvas* CreateRoot(std::string_view name);

    // Active, enabled root canvases, in draw order (bottom first).
    static std::vector<Canvas*> SortedRootCanvases();
    // The same into `out`, whose storage is kept, so that a caller that keeps `out` from
    // frame to frame does not allocate.
    static void SortedRootCanvases(std::vector<Canvas*>& out);

private:
    bool warnedNoRect_ = false;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

// Scales a canvas from a reference resolution to the screen.
class CanvasScaler : public Component {
    ENGINE_COMPONENT(CanvasScaler)
    void VisitFields(FieldVisitor& visitor) override;

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    // ConstantPixelSize: the factor as given.
    float constantScaleFactor = 1;
    Vector2 referenceResolution = {800, 600};
    // Expand: min(screenW/refW, screenH/refH), the whole reference layout stays visible.
    // Shrink: the max of the two. MatchWidthOrHeight: blends width (0) to height (1) logarithmically.
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0;

    // The factor for a screen of this size in pixels; 1 for a degenerate reference or screen.
    float ScaleFactorFor(Vector2 screenSize) const;
};

// Fades and locks a part of the interface: alpha multiplies every graphic below it,
// interactable false locks every control below it, blocksRaycasts false lets pointers
// pass through the graphics below it.
class CanvasGroup : public EnabledKind<CanvasGroup> {
    ENGINE_COMPONENT(CanvasGroup)
    void VisitFields(FieldVisitor& visitor) override;

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Stops the walk: groups above this one do not apply to its children.
    bool ignoreParentGroups = false;
};

// Clips what its object's children draw to the screen box of its rectangle (the axis-aligned
// box around its corners), and keeps pointers outside that box from reaching them. Masks
// nest: a child inside two masks is clipped to both. The object's own graphic is drawn
// unclipped by this mask (hidden when showMaskGraphic is off, yet still hit).
class Mask : public EnabledKind<Mask> {
    ENGINE_COMPONENT(Mask)
    void VisitFields(FieldVisitor& visitor) override;

    bool showMaskGraphic = true;
};

// What the groups from an object up to its canvas add up to.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState ResolveGroups(const GameObject& object);

// How world-space canvases, world taps and world objects reach the screen. The default
// goes through Camera::main(); a function answers nullopt (and world-space canvases are
// neither drawn nor hit) when there is no camera. Tests may set their own.
struct WorldProjection {
    std::function<std::optional<Vector2>(Vector3 world)> worldToScreen;
    // The world point on the z = 0 plane under a screen point.
    std::function<std::optional<Vector3>(Vector2 screen)> screenToWorld;
    // The camera reported as pressEventCamera for world-space hits.
    std::function<Component*()> camera;
};
// An empty projection restores the main-camera default (Runtime::Reset does too).
void SetWorldProjection(WorldProjection projection);
const WorldProjection& GetWorldProjection();

// A graphic to draw or hit-test, as the canvas walk found it.
struct CanvasItem {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    // Canvas groups' alpha product from the graphic up.
    float groupAlpha = 1;
    bool blocksRaycasts = true;
    // Inside a Mask: only the part within `clip` (screen pixels) is drawn and hit.
    bool clipped = false;
    Rect clip;
    // The graphic of a mask whose showMaskGraphic is off: hit, not drawn.
    bool hidden = false;
};
// Every active, enabled graphic of a root canvas in draw order (bottom first).
std::vector<CanvasItem> CollectCanvasItems(Canvas& canvas);
// The same into `out` (replacing what it held), keeping its storage.
void CollectCanvasItems(Canvas& canvas, std::vector<CanvasItem>& out);

// The screen position of a point in a canvas's world space (screen canvases: the same
// point; world canvases: through the world projection, nullopt without one).
std::optional<Vector2> CanvasToScreen(const Canvas& canvas, Vector3 canvasWorld);
// The inverse, for hit tests.
std::optional<Vector3> ScreenToCanvas(const Canvas& canvas, Vector2 screen);

// The canvases' reset: the enabled list, the world projection and the UI draw pass.
struct ModuleDef;
ModuleDef CanvasModule();

}  // namespace Engine
