// Virtual cameras: placements that the real camera takes on by priority, with a blend.
//
// The live virtual camera is the active, enabled one of the highest priority; among equal
// priorities the one enabled most recently. Every frame, just before the render step, the
// brain moves the real camera (Camera::main) to the live camera: to the position of its
// follow target (its own position when it has none; the real camera keeps its z) and its
// orthographic size. When the live camera changes, the real camera blends from where it is
// to the new live camera over the blend time on the blend curve, in scaled time; a blend
// time of 0 cuts. The first live camera (after none was) is a cut; the destruction of the
// live camera blends to the next like any other change.
#pragma once

#include "engine/core/enabled_list.h"
#include "engine/tween/ease.h"

namespace Engine {

class VirtualCamera : public EnabledKind<VirtualCamera> {
public:
    ENGINE_COMPONENT(VirtualCamera)
    void VisitFields(FieldVisitor& visitor) override;

    int priority = 10;
    // The transform whose position the camera takes; none: this object's own.
    Handle<Transform> follow;
    // Half the height of the view in world units.
    float orthographicSize = 5;

    // The position the real camera takes while this one is live (z not used).
    Vector3 TargetPosition() const;
};

struct CameraBlendDef {
    // Seconds of scaled time; 0 cuts.
    float time = 2;
    Ease::Type curve = Ease::InOutCubic;
};

class CameraBrain {
public:
    // The live virtual camera now (null when none is enabled).
    static VirtualCamera* Live();
    // The blend used for every later change of the live camera.
    static void SetDefaultBlend(CameraBlendDef blend);
    static CameraBlendDef DefaultBlend();
    // True while a blend between two virtual cameras runs.
    static bool IsBlending();
    // Moves the real camera now (the render step calls it every frame).
    static void Step();
};

// The brain's step before the renderer, and its reset.
struct ModuleDef;
ModuleDef VirtualCameraModule();

}  // namespace Engine
