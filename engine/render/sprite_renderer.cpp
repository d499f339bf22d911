// Sprite renderers, sorting groups, world masks, the sorting layer list and the world
// pass that draws them through every enabled camera. The pass reuses its buffers, so a
// frame allocates nothing once they have grown.
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_shape.h"
#include "engine/render/texture_impl.h"

namespace Engine {
namespace {

// The sorting layer table: a name's position is its rank, back to front. `loaded` records that the
// asset was looked for, whether or not it was found.
struct LayerList {
    std::vector<std::string> names;
    bool loaded = false;
    // Starts at 1 and only grows, so the 0 in a fresh or renamed SortingLayerRef never matches and
    // forces a lookup.
    std::uint64_t version = 1;
};

LayerList& LayerStore() {
    static LayerList layers;
    return layers;
}

// Drops the names without reading the file; the next Layers() call does that. The version must
// move here because loading does not bump it, and refs would otherwise keep indices from the old
// list.
void ResetLayers() {
    auto& layers = LayerStore();
    layers.names.clear();
    layers.loaded = false;
    ++layers.version;
}

LayerList& Layers() {
    auto& layers = LayerStore();
    if (!layers.loaded) {
        // Set before reading, so a missing or malformed file is tried once per reset and not on
        // every lookup.
        layers.loaded = true;
        std::string file = SceneManager::AssetsRoot() + "/Resources/SortingLayers.json";
        std::ifstream in(file);
        if (in) {
            // With exceptions off, bad JSON gives a discarded value that fails is_object(),
            // leaving the list empty for the error below. Entries that are not strings are
            // skipped.
            auto j = nlohmann::json::parse(in, nullptr, false);
            if (j.is_object() && j["layers"].is_array())
                for (const auto& n : j["layers"])
                    if (n.is_string()) layers.names.push_back(n.get<std::string>());
            if (layers.names.empty())
                Log::Error("SortingLayers: " + file + " has no \"layers\" list of names");
        }
        // "Default" must be in the list, since IndexOf falls back on it. ["Back", "Front"] becomes
        // Default 0, Back 1, Front 2, while ["Back", "Default"] is kept, with Default at 1.
        if (std::find(layers.names.begin(), layers.names.end(), "Default") == layers.names.end())
            layers.names.insert(layers.names.begin(), "Default");
    }
    return layers;
}

// Shared by renderers and groups, so that the two order stably against each other.
std::uint64_t NextCreation() {
    static std::uint64_t next = 1;
    return next++;
}

// One sprite in draw order: its outermost group's place first, then its own.
struct DrawItem {
    int groupLayer, groupOrder;
    std::uint64_t groupCreation;
    int layer, order;
    std::uint64_t creation;
    // One of the two: a sprite renderer, or another module's drawable.
    SpriteRenderer* renderer;
    // Points into OtherItems(), so it holds only until that buffer is next cleared or grown.
    const WorldDrawItem* other;
};

// Compares the group's place before the sprite's own. In one layer, a group at order 5 holding
// sprites of order -10 and 10 draws both before a loose sprite of order 6. groupCreation keeps two
// groups of equal layer and order from interleaving their sprites.
bool operator<(const DrawItem& a, const DrawItem& b) {
    if (a.groupLayer != b.groupLayer) return a.groupLayer < b.groupLayer;
    if (a.groupOrder != b.groupOrder) return a.groupOrder < b.groupOrder;
    if (a.groupCreation != b.groupCreation) return a.groupCreation < b.groupCreation;
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.creation < b.creation;
}

std::vector<DrawItem>& Items() {
    static std::vector<DrawItem> items;
    return items;
}

std::vector<WorldDrawItem>& OtherItems() {
    static std::vector<WorldDrawItem> items;
    return items;
}

std::vector<WorldDrawSource>& Sources() {
    static std::vector<WorldDrawSource> sources;
    return sources;
}

// Walks to the root and overwrites `found` on the way, so the last enabled group met, the
// outermost, wins. Disabled groups are passed over, and null means the item stands alone.
SortingGroup* OutermostGroup(const Transform* t) {
    SortingGroup* found = nullptr;
    if (!SortingGroup::AnyEnabled()) return found;
    for (; t; t = t->parent())
        if (auto* g = t->GetComponent<SortingGroup>(); g && g->isActiveAndEnabled()) found = g;
    return found;
}

// The screen rectangle every enabled mask above `t` leaves visible; false when none.
bool MaskClip(const Transform* t, const Camera& camera, Rect& clip) {
    bool any = false;
    // Spares the parent walk for every sprite when no mask is enabled. `clip` is written only when
    // the result is true.
    if (!WorldRectMask::AnyEnabled()) return any;
    for (; t; t = t->parent()) {
        auto* m = t->GetComponent<WorldRectMask>();
        if (!m || !m->isActiveAndEnabled()) continue;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks the x side and bit 1 the y side: size (2, 1) without offset gives
            // (-1, -0.5), (1, -0.5), (-1, 0.5) and (1, 0.5).
            Vector2 local{m->offset.x + m->size.x * ((i & 1) ? 0.5f : -0.5f),
                          m->offset.y + m->size.y * ((i & 2) ? 0.5f : -0.5f)};
            // All four corners are projected because the mask may be rotated; the clip is their
            // bounding box, which is then larger than the mask itself.
            Vector3 s = camera.WorldToScreenPoint(t->TransformPoint(local));
            x0 = std::min(x0, s.x);
            y0 = std::min(y0, s.y);
            x1 = std::max(x1, s.x);
            y1 = std::max(y1, s.y);
        }
        Rect r = Rect::MinMax(x0, y0, x1, y1);
        if (any) {
            float a0 = std::max(r.xMin(), clip.xMin()), b0 = std::max(r.yMin(), clip.yMin());
            float a1 = std::min(r.xMax(), clip.xMax()), b1 = std::min(r.yMax(), clip.yMax());
            // Masks that don't overlap must give an empty rectangle, not an inverted one: x ranges
            // 0..10 and 20..30 give a0 = 20 and a1 = 10, which becomes 20..20.
            r = Rect::MinMax(a0, b0, std::max(a0, a1), std::max(b0, b1));
        }
        clip = r;
        any = true;
    }
    return any;
}

void DrawSprite(RenderTarget& target, const Camera& camera, const SpriteRenderer& sr) {
    DrawSpriteAt(target, camera, sr.sprite(), sr.transform()->localToWorldMatrix(), sr.color, sr.transform(),
                 sr.flipX, sr.flipY);
}

}  // namespace

void DrawSpriteAt(RenderTarget& target, const Camera& camera, const Sprite& sprite, const Matrix4x4& m,
                  Color tint, const Transform* maskFrom, bool flipX, bool flipY) {
    Vector2 size = sprite.worldSize();
    Vector2 pivot = sprite.pivot();
    // Corners as fractions of the size, measured from the pivot: bottom-left, top-left, top-right,
    // bottom-right. A 128 x 64 picture at 100 pixels per unit with a centred pivot spans x from
    // -0.64 to 0.64 and y from -0.32 to 0.32.
    const float xs[4] = {-pivot.x, -pivot.x, 1 - pivot.x, 1 - pivot.x};
    const float ys[4] = {-pivot.y, 1 - pivot.y, 1 - pivot.y, -pivot.y};
    Quad q;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 4; ++i) {
        // The sign flips after the pivot is subtracted, so the mirror is about the pivot: with
        // pivot x at 0, flipX moves the picture to the other side of the object.
        Vector3 local{xs[i] * size.x * (flipX ? -1.f : 1.f), ys[i] * size.y * (flipY ? -1.f : 1.f), 0};
        Vector3 s = camera.WorldToScreenPoint(m.MultiplyPoint(local));
        q.corners[i] = {s.x, s.y};
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    // Tests the bounding box of the projected corners, before the mask walk, so off-screen sprites
    // skip that too. It also returns before any clip is pushed, keeping push and pop paired.
    if (x1 < 0 || y1 < 0 || x0 > static_cast<float>(target.width()) ||
        y0 > static_cast<float>(target.height()))
        return;
    Rect clip;
    bool masked = maskFrom && MaskClip(maskFrom, camera, clip);
    if (masked) target.PushClipRect(clip);
    target.DrawTexture(sprite.texture(), sprite.rect(), q, tint);
    if (masked) target.PopClipRect();
}

void AddWorldDrawSource(WorldDrawSource source) {
    auto& sources = Sources();
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

std::uint64_t NextSortingCreation() {
    return NextCreation();
}

const std::vector<std::string>& SortingLayers::Names() {
    return Layers().names;
}

// A linear search that returns the first match if a name is repeated. The warning key contains the
// name, so each unknown name is reported separately.
int SortingLayers::IndexOf(std::string_view name) {
    const auto& names = Layers().names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    RenderInternal::WarnOnce(
        "layer:" + std::string(name),
        "Sorting layer '" + std::string(name) + "' is not in SortingLayers.json; using Default");
    // Always found, because both loading and Set insert "Default" when it is absent. Its real
    // position is returned, which need not be 0.
    auto it = std::find(names.begin(), names.end(), "Default");
    return static_cast<int>(it - names.begin());
}

void SortingLayers::Set(std::vector<std::string> names) {
    // Going through Layers() marks the table as loaded, so a later lookup cannot append the file's
    // names to the list given here.
    auto& layers = Layers();
    layers.names = std::move(names);
    if (std::find(layers.names.begin(), layers.names.end(), "Default") == layers.names.end())
        layers.names.insert(layers.names.begin(), "Default");
    ++layers.version;
}

std::uint64_t SortingLayers::version() {
    return Layers().version;
}

void SortingLayerRef::SetName(std::string_view name) {
    name_ = name;
    version_ = 0;
}

// Resolves the name only when the table's version differs from the one remembered; otherwise a
// draw costs one comparison. The cache is mutable so that const getters can refresh it.
int SortingLayerRef::index() const {
    const std::uint64_t current = Layers().version;
    if (version_ != current) {
        index_ = SortingLayers::IndexOf(name_);
        version_ = current;
    }
    return index_;
}

void SortingLayerRef::Visit(FieldVisitor& v, std::string_view field) {
    // The visitor works on a copy, and SetName runs only on a real change, so visiting without an
    // edit keeps the resolved index.
    std::string layer = name_;
    v.Field(field, layer);
    if (layer != name_) SetName(layer);
}

SpriteRenderer::SpriteRenderer() : creation_(NextCreation()) {}

void SpriteRenderer::VisitFields(FieldVisitor& v) {
    std::string path = spritePath_;
    v.Field("sprite", path);
    // Loads only when the visitor changed the path; otherwise the current sprite stays, even one
    // set from code.
    if (path != spritePath_) SetSprite(path);
    v.Field("color", color);
    v.Field("flipX", flipX);
    v.Field("flipY", flipY);
    layer_.Visit(v);
    v.Field("sortingOrder", sortingOrder);
}

void SpriteRenderer::SetSprite(Sprite sprite) {
    sprite_ = std::move(sprite);
    // Read from the member, since the argument has been moved from.
    spritePath_ = sprite_.path();
}

SortingGroup::SortingGroup() : creation_(NextCreation()) {}

void SortingGroup::VisitFields(FieldVisitor& v) {
    layer_.Visit(v);
    v.Field("sortingOrder", sortingOrder);
}

void WorldRectMask::VisitFields(FieldVisitor& v) {
    v.Field("size", size);
    v.Field("offset", offset);
}

namespace {

// An item at its outermost sorting group's place, or at its own when it has none.
DrawItem Grouped(DrawItem item, const Transform* t) {
    // With a group, the item's own layer, order and creation remain as the inner keys and rank it
    // only within that group.
    if (SortingGroup* g = OutermostGroup(t)) {
        item.groupLayer = g->sortingLayerIndex();
        item.groupOrder = g->sortingOrder;
        item.groupCreation = g->creationOrder();
    } else {
        // A loose item repeats its own numbers as the outer keys, so it compares with groups by
        // the same rules.
        item.groupLayer = item.layer;
        item.groupOrder = item.order;
        item.groupCreation = item.creation;
    }
    return item;
}

}  // namespace

namespace RenderInternal {

// Gathers and sorts once per pass, since the order does not depend on the camera, then draws the
// whole list through each camera in turn.
void DrawWorld(RenderTarget& target) {
    const std::vector<Camera*>& cameras = Camera::allCameras();
    auto& items = Items();
    items.clear();
    SpriteRenderer::ForEachEnabled([&](SpriteRenderer& r) {
        SpriteRenderer* sr = &r;
        // Renderers with no sprite or no alpha are dropped before the sort, so they don't count
        // towards the no-camera warning either.
        if (!sr->sprite() || sr->color.a <= 0) return;
        items.push_back(
            Grouped({0, 0, 0, sr->sortingLayerIndex(), sr->sortingOrder, sr->creationOrder(), sr, nullptr},
                    sr->transform()));
    });
    // Other modules' drawables are all gathered first, so the pointers into them stay valid.
    auto& others = OtherItems();
    others.clear();
    for (WorldDrawSource source : Sources()) source(others);
    for (const WorldDrawItem& o : others)
        items.push_back(
            Grouped({0, 0, 0, o.layer, o.order, o.creation, nullptr, &o}, o.component->transform()));
    // std::sort is not stable; the creation numbers are what keep items of equal layer and order
    // from swapping between frames.
    std::sort(items.begin(), items.end());
    for (Camera* camera : cameras) {
        if (camera->clearBackground) target.Clear(camera->backgroundColor);
        for (const DrawItem& item : items) {
            if (item.renderer)
                DrawSprite(target, *camera, *item.renderer);
            else
                item.other->draw(*item.other->component, target, *camera);
        }
    }
    if (cameras.empty() && !items.empty())
        WarnOnce("no-camera",
                 "Renderer: sprites are enabled but no camera is; nothing of the world is drawn");
}

}  // namespace RenderInternal

// The enabled renderers are the core's list; what is left to reset is the layer table.
ModuleDef SpriteRendererModule() {
    // Registering again is harmless, as AddWorldDrawSource ignores a source it already has.
    AddWorldDrawSource(&SpriteShapeController::CollectDrawables);
    return {.name = "render.sprite_renderer", .reset = ResetLayers};
}

}  // namespace Engine
