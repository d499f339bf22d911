// Components that put sprites into the world, and how they are ordered and clipped.
//
// Draw order (back to front): sorting layer index (SortingLayers), then order in layer,
// then creation order. A SortingGroup makes its subtree one unit in that order, at the
// group's layer and order; inside it the same rules apply (nested groups join the outermost).
// A WorldRectMask clips the sprites under it (its own object and descendants) to its
// rectangle, as an axis-aligned rectangle on the screen.
#pragma once

#include <string>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/render/sprite.h"

namespace Engine {

// The project's sorting layers, back to front, from <assets>/Resources/SortingLayers.json
// ({"layers": ["Default", ...]}); just "Default" when the file is missing.
class SortingLayers {
public:
    static const std::vector<std::string>& Names();
    // Index of a layer; an unknown name logs a warning once and counts as "Default" (0).
    static int IndexOf(std::string_view name);
    // Replaces the list (tests, or a project set up in code).
    static void Set(std::vector<std::string> names);
    // Changes whenever the list changes, so callers can keep resolved indices.
    static std::uint64_t version();
};

// A sorting layer chosen by name (scene data's "sortingLayer"), with its index kept until the
// layer table changes, so drawing never looks a name up. What sprites, groups, shapes,
// skeletons and particles sort by.
class SortingLayerRef {
public:
    const std::string& name() const { return name_; }
    void SetName(std::string_view name);
    int index() const;
    // Reads and writes the name as the scene-data field `field`.
    void Visit(FieldVisitor& visitor, std::string_view field = "sortingLayer");

private:
    std::string name_ = "Default";
    mutable int index_ = 0;
    mutable std::uint64_t version_ = 0;  // of the layer table when index_ was found; 0: never
};

class SpriteRenderer : public EnabledKind<SpriteRenderer> {
public:
    SpriteRenderer();
    ENGINE_COMPONENT(SpriteRenderer)
    void VisitFields(FieldVisitor& visitor) override;

    const Sprite& sprite() const { return sprite_; }
    void SetSprite(Sprite sprite);
    // Loads a sprite by asset path (Sprite::Load).
    void SetSprite(std::string_view path) { SetSprite(Sprite::Load(path)); }

    // Multiplies the picture; alpha makes it see-through.
    Color color = Color::White();
    // Mirror about the pivot.
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;
    const std::string& sortingLayerName() const { return layer_.name(); }
    void SetSortingLayerName(std::string_view name) { layer_.SetName(name); }
    int sortingLayerIndex() const { return layer_.index(); }

    std::uint64_t creationOrder() const { return creation_; }

private:
    Sprite sprite_;
    std::string spritePath_;
    SortingLayerRef layer_;
    std::uint64_t creation_;
};

class SortingGroup : public EnabledKind<SortingGroup> {
public:
    SortingGroup();
    ENGINE_COMPONENT(SortingGroup)
    void VisitFields(FieldVisitor& visitor) override;

    int sortingOrder = 0;
    const std::string& sortingLayerName() const { return layer_.name(); }
    void SetSortingLayerName(std::string_view name) { layer_.SetName(name); }
    int sortingLayerIndex() const { return layer_.index(); }
    // Shares one counter with SpriteRenderer, so groups and loose sprites order stably.
    std::uint64_t creationOrder() const { return creation_; }

private:
    SortingLayerRef layer_;
    std::uint64_t creation_;
};

class WorldRectMask : public EnabledKind<WorldRectMask> {
    ENGINE_COMPONENT(WorldRectMask)
    void VisitFields(FieldVisitor& visitor) override;

    // The rectangle in the object's local units, centred on the object plus offset.
    Vector2 size{1, 1};
    Vector2 offset;
};

// Something drawn in the world pass besides sprite renderers (skeletons, particle systems),
// ordered exactly as a sprite renderer of the same layer, order and creation; a sorting
// group above `component` applies as it does to sprites. `draw` draws it through one camera.
class Camera;
struct WorldDrawItem {
    const Component* component = nullptr;
    int layer = 0;
    int order = 0;
    std::uint64_t creation = 0;
    void (*draw)(const Component& component, RenderTarget& target, const Camera& camera) = nullptr;
};
// A module's collector of its drawables, called once per world pass; it appends to `out`.
using WorldDrawSource = void (*)(std::vector<WorldDrawItem>& out);
// Adds a source to the world pass; adding one again does nothing. Program configuration:
// Runtime::Reset keeps the sources.
void AddWorldDrawSource(WorldDrawSource source);
// The creation counter that sprite renderers and sorting groups share, for other drawables.
std::uint64_t NextSortingCreation();
// Draws `sprite` placed by `localToWorld` through `camera`, tinted, clipped by the masks above
// `maskFrom` (may be null), and skipped when off screen.
void DrawSpriteAt(RenderTarget& target, const Camera& camera, const Sprite& sprite,
                  const Matrix4x4& localToWorld, Color tint, const Transform* maskFrom, bool flipX = false,
                  bool flipY = false);

// The sprite renderers' reset: the enabled list and the sorting layers, read again on next use.
struct ModuleDef;
ModuleDef SpriteRendererModule();

}  // namespace Engine
