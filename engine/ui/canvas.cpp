// Canvas layout, scaling, canvas groups and the walk that lists what a canvas draws.
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_draw.h"

namespace Engine {
namespace {

WorldProjection MainCameraProjection() {
    WorldProjection p;
    p.worldToScreen = [](Vector3 world) -> std::optional<Vector2> {
        if (Camera* c = Camera::main()) return Vector2(c->WorldToScreenPoint(world));
        return std::nullopt;
    };
    p.screenToWorld = [](Vector2 screen) -> std::optional<Vector3> {
        Camera* c = Camera::main();
        if (!c) return std::nullopt;
        // The distance from the camera to the z = 0 plane it looks at.
        Vector3 w = c->ScreenToWorldPoint({screen.x, screen.y, -c->transform()->position().z});
        return Vector3{w.x, w.y, 0};
    };
    p.camera = []() -> Component* { return Camera::main(); };
    return p;
}

struct ProjectionState {
    WorldProjection projection = MainCameraProjection();
};

ProjectionState& Projection() {
    static ProjectionState state;
    return state;
}

bool IsScreenSpace(const Canvas& canvas) {
    return canvas.renderMode != RenderMode::WorldSpace;
}

// Where an object's scene comes in a walk of the scenes: loaded scenes in order, then the
// persistent one.
int SceneRank(const GameObject& object) {
    const SceneData* scene = object.scene();
    if (!scene) return -1;
    if (scene->persistent) return SceneManager::sceneCount();
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        if (SceneManager::GetSceneAt(i).data() == scene) return i;
    return -1;
}

int Depth(const Transform* t) {
    int depth = 0;
    for (t = t->parent(); t; t = t->parent()) ++depth;
    return depth;
}

int ComponentIndex(const Component& c) {
    const auto& all = c.gameObject()->components();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &c) return static_cast<int>(i);
    return 0;
}

// Whether `a` comes before `b` in a depth-first walk of the same scene (parents before
// children, siblings in order), the order a scene walk finds canvases in.
bool BeforeInScene(const Canvas& a, const Canvas& b) {
    if (a.gameObject() == b.gameObject()) return ComponentIndex(a) < ComponentIndex(b);
    const Transform *ta = a.transform(), *tb = b.transform();
    const int da = Depth(ta), db = Depth(tb);
    for (int d = da; d > db; --d) ta = ta->parent();
    for (int d = db; d > da; --d) tb = tb->parent();
    if (ta == tb) return da < db;
    while (ta->parent() != tb->parent()) {
        ta = ta->parent();
        tb = tb->parent();
    }
    return ta->GetSiblingIndex() < tb->GetSiblingIndex();
}

struct ClipState {
    bool clipped = false;
    Rect clip;
};

// The screen box of a mask's rectangle; nullopt when the canvas is not on screen.
std::optional<Rect> MaskScreenBox(const Canvas& canvas, const RectTransform& rt) {
    Vector3 corners[4];
    rt.GetWorldCorners(corners);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        std::optional<Vector2> p = CanvasToScreen(canvas, corners[i]);
        if (!p) return std::nullopt;
        x0 = i == 0 ? p->x : std::min(x0, p->x);
        y0 = i == 0 ? p->y : std::min(y0, p->y);
        x1 = i == 0 ? p->x : std::max(x1, p->x);
        y1 = i == 0 ? p->y : std::max(y1, p->y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

void Collect(GameObject& object, Canvas& canvas, GroupState state, ClipState clip,
             std::vector<CanvasItem>& out) {
    if (!object.activeInHierarchy() || object.IsDestroying()) return;
    // components() rather than GetComponents, which builds a vector per call; on an active
    // object isActiveAndEnabled skips disabled components and those being removed.
    // Where no group or mask is enabled anywhere, no object is searched for one.
    if (CanvasGroup::AnyEnabled()) {
        for (const auto& c : object.components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || !g->isActiveAndEnabled()) continue;
            if (g->ignoreParentGroups) state = {};
            state.alpha *= Mathf::Clamp01(g->alpha);
            state.interactable = state.interactable && g->interactable;
            state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
        }
    }
    const Mask* mask = nullptr;
    if (Mask::AnyEnabled()) {
        for (const auto& c : object.components())
            if (auto* m = dynamic_cast<Mask*>(c.get()); m && m->isActiveAndEnabled()) mask = m;
    }
    for (const auto& c : object.components())
        if (auto* graphic = dynamic_cast<Graphic*>(c.get()); graphic && graphic->isActiveAndEnabled())
            out.push_back({graphic, &canvas, state.alpha, state.blocksRaycasts, clip.clipped, clip.clip,
                           mask && !mask->showMaskGraphic});
    Transform* t = object.transform();
    if (mask) {
        auto* rt = dynamic_cast<RectTransform*>(t);
        std::optional<Rect> box = rt ? MaskScreenBox(canvas, *rt) : std::nullopt;
        // A mask off screen (a world canvas without a camera) shows nothing of its children.
        const Rect r = box.value_or(Rect{});
        clip.clip = clip.clipped ? Intersect(clip.clip, r) : r;
        clip.clipped = true;
    }
    for (int i = 0; i < t->childCount(); ++i)
        Collect(*t->GetChild(i)->gameObject(), canvas, state, clip, out);
}

}  // namespace

namespace {
constexpr EnumValue kRenderModes[] = {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}};
constexpr EnumValue kScaleModes[] = {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}};
constexpr EnumValue kScreenMatchModes[] = {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}};
}  // namespace

void Canvas::VisitFields(FieldVisitor& v) {
    v.Field("renderMode", renderMode, kRenderModes);
    v.Field("sortingOrder", sortingOrder);
}

void Canvas::OnEnable() {
    UiDraw::EnsureRegistered();
}

void Canvas::Awake() {
    if (!isRootCanvas() || !IsScreenSpace(*this)) return;
    ApplyLayout();
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas() || !IsScreenSpace(*this)) return 1;
    auto* scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1;
    return scaler->ScaleFactorFor(
        {static_cast<float>(Platform::ScreenWidth()), static_cast<float>(Platform::ScreenHeight())});
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

void Canvas::ApplyLayout() {
    if (!isRootCanvas()) return;
    if (IsScreenSpace(*this)) {
        RectTransform* rt = gameObject()->rectTransform();
        if (!rt) {
            if (!warnedNoRect_)
                Log::Error("Canvas '" + gameObject()->name() +
                           "' has no RectTransform; make it with Canvas::CreateRoot");
            warnedNoRect_ = true;
            return;
        }
        const float s = scaleFactor();
        const Vector2 screen{static_cast<float>(Platform::ScreenWidth()),
                             static_cast<float>(Platform::ScreenHeight())};
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        // The parent rectangle of a root is empty at the origin, so the anchored position is
        // the screen centre and the size is the whole screen in canvas units.
        rt->anchoredPosition = screen / 2;
        rt->sizeDelta = screen / s;
        rt->SetLocalScale({s, s, 1});
        rt->SetLocalEulerAngles({0, 0, 0});
    }
    ApplyLayouts(*transform());
}

Canvas* Canvas::CreateRoot(std::string_view name) {
    // Built under an inactive holder, the plain transform is swapped before the frame loop
    // ever sees it.
    GameObject* holder = GameObject::Create("CanvasHolder");
    holder->SetActive(false);
    GameObject* object = GameObject::Create(name, holder->transform());
    object->EnsureRectTransform();
    object->transform()->SetParent(nullptr, false);
    Object::DestroyImmediate(holder);
    return object->AddComponent<Canvas>();
}

std::vector<Canvas*> Canvas::SortedRootCanvases() {
    std::vector<Canvas*> out;
    SortedRootCanvases(out);
    return out;
}

void Canvas::SortedRootCanvases(std::vector<Canvas*>& out) {
    // The enabled list, so that finding the roots each frame neither walks the scenes nor
    // allocates.
    out.clear();
    ForEachEnabled([&](Canvas& c) {
        if (!c.IsDestroying() && c.isRootCanvas()) out.push_back(&c);
    });
    // Sorting order, then hierarchy order: a total order, so std::sort gives what a stable
    // sort of a hierarchy walk gave, without the buffer std::stable_sort allocates.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        const int sa = SceneRank(*a->gameObject()), sb = SceneRank(*b->gameObject());
        if (sa != sb) return sa < sb;
        return BeforeInScene(*a, *b);
    });
}

void CanvasScaler::VisitFields(FieldVisitor& v) {
    v.Field("uiScaleMode", uiScaleMode, kScaleModes);
    v.Field("scaleFactor", constantScaleFactor);
    v.Field("referenceResolution", referenceResolution);
    v.Field("screenMatchMode", screenMatchMode, kScreenMatchModes);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
}

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize)
        return constantScaleFactor > 0 ? constantScaleFactor : 1.f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    const float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(sx, sy);
        case ScreenMatchMode::Shrink:
            return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight:
            // In log space, so that doubling one side and halving the other cancel out.
            return std::exp2(Mathf::Lerp(std::log2(sx), std::log2(sy), matchWidthOrHeight));
    }
    return 1;
}

void Mask::VisitFields(FieldVisitor& v) {
    v.Field("showMaskGraphic", showMaskGraphic);
}

void CanvasGroup::VisitFields(FieldVisitor& v) {
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
    v.Field("ignoreParentGroups", ignoreParentGroups);
}

GroupState ResolveGroups(const GameObject& object) {
    GroupState state;
    if (!CanvasGroup::AnyEnabled()) return state;
    for (Transform* t = object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject()->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || !g->isActiveAndEnabled()) continue;
            state.alpha *= Mathf::Clamp01(g->alpha);
            state.interactable = state.interactable && g->interactable;
            state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return state;
}

void SetWorldProjection(WorldProjection projection) {
    auto& s = Projection();
    const bool empty = !projection.worldToScreen && !projection.screenToWorld && !projection.camera;
    s.projection = empty ? MainCameraProjection() : std::move(projection);
}

const WorldProjection& GetWorldProjection() {
    return Projection().projection;
}

std::vector<CanvasItem> CollectCanvasItems(Canvas& canvas) {
    std::vector<CanvasItem> out;
    CollectCanvasItems(canvas, out);
    return out;
}

void CollectCanvasItems(Canvas& canvas, std::vector<CanvasItem>& out) {
    out.clear();
    // Groups above the canvas count too, as they do for the canvas's own controls.
    GroupState above;
    if (Transform* p = canvas.transform()->parent()) above = ResolveGroups(*p->gameObject());
    Collect(*canvas.gameObject(), canvas, above, {}, out);
}

std::optional<Vector2> CanvasToScreen(const Canvas& canvas, Vector3 p) {
    if (IsScreenSpace(canvas)) return Vector2{p.x, p.y};
    const auto& proj = GetWorldProjection();
    return proj.worldToScreen ? proj.worldToScreen(p) : std::nullopt;
}

std::optional<Vector3> ScreenToCanvas(const Canvas& canvas, Vector2 screen) {
    if (IsScreenSpace(canvas)) return Vector3{screen.x, screen.y, 0};
    const auto& proj = GetWorldProjection();
    return proj.screenToWorld ? proj.screenToWorld(screen) : std::nullopt;
}

ModuleDef CanvasModule() {
    return {.name = "ui.canvas", .reset = [] {
                Projection().projection = MainCameraProjection();
                UiDraw::Reset();
            }};
}

}  // namespace Engine
