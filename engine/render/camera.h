// The orthographic camera that draws the world's sprites.
//
// Screen points are in pixels of the render target with the origin at the BOTTOM-LEFT
// and y up (as draw.h); z of a screen point is the distance in front of the camera in
// world units. The camera looks along +z from its position; only its x, y
// position and its rotation about z matter for the picture.
#pragma once

#include <vector>

#include "engine/core/enabled_list.h"

namespace Engine {

class Camera : public EnabledKind<Camera> {
public:
    ENGINE_COMPONENT(Camera)
    void VisitFields(FieldVisitor& visitor) override;

    // Half the height of the view in world units (at least 0.01).
    float orthographicSize = 5;
    // What the view is cleared to before this camera draws (when clearBackground).
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    bool clearBackground = true;
    // Cameras draw in increasing depth; equal depths in the order they were created.
    float depth = -1;

    // Width / height of the render target.
    float aspect() const;
    // Pixels of the target for one world unit.
    float pixelsPerUnit() const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    // The first enabled camera tagged "MainCamera", else the first enabled camera; null
    // when there is none.
    static Camera* main();
    // Active, enabled cameras in drawing order; the storage is reused, so the list holds
    // until the next call.
    static const std::vector<Camera*>& allCameras();

    std::uint64_t creationOrder() const { return creation_; }

private:
    std::uint64_t creation_ = NextCreation();
    static std::uint64_t NextCreation();
};

// The cameras' reset (the enabled list).
struct ModuleDef;

}  // namespace Engine
