// The camera brain: picks the live virtual camera and moves the real camera to it.
#include "engine/render/virtual_camera.h"

#include <algorithm>
#include <limits>

#include "engine/core/fields.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"

namespace Engine {

namespace {

// Picks the enabled virtual camera of highest priority once per Render phase and writes its
// position and size to the main camera. Step compares that pick with the handle kept in one shared
// state: a change records the real camera's placement and the blend settings, and later frames
// advance the elapsed time. The target is read anew each frame, so a blend also closes in on a
// moving one.
struct BrainState {
    CameraBlendDef blend;
    Handle<VirtualCamera> live;
    // Some camera was live last frame (the handle reads null once that camera is destroyed,
    // and the change to the next one still blends).
    bool hadLive = false;
    bool blending = false;
    float elapsed = 0;
    // Copied from `blend` at each change, so SetDefaultBlend never alters a blend already under
    // way.
    CameraBlendDef running;
    Vector3 fromPosition;
    float fromSize = 5;
};

BrainState& State() {
    static BrainState state;
    return state;
}

void ResetBrain() {
    // Also puts the default blend back to 2 seconds of InOutCubic.
    State() = BrainState{};
}

}  // namespace

void VirtualCamera::VisitFields(FieldVisitor& v) {
    v.Field("priority", priority);
    v.Field("follow", follow);
    v.Field("orthographicSize", orthographicSize);
}

Vector3 VirtualCamera::TargetPosition() const {
    Transform* t = follow ? follow.Get() : transform();
    return t->position();
}

VirtualCamera* CameraBrain::Live() {
    VirtualCamera* best = nullptr;
    // Oldest first, so that `>=` leaves the most recently enabled of equal priorities.
    VirtualCamera::ForEachEnabled([&](VirtualCamera& c) {
        if (!best || c.priority >= best->priority) best = &c;
    });
    return best;
}

void CameraBrain::SetDefaultBlend(CameraBlendDef blend) {
    State().blend = blend;
}

CameraBlendDef CameraBrain::DefaultBlend() {
    return State().blend;
}

bool CameraBrain::IsBlending() {
    return State().blending;
}

void CameraBrain::Step() {
    BrainState& s = State();
    VirtualCamera* live = Live();
    Camera* camera = Camera::main();
    if (!live || !camera) {
        s.live = live;
        s.hadLive = false;
        s.blending = false;
        return;
    }
    Transform* ct = camera->transform();
    if (live != s.live.Get()) {
        const bool first = !s.hadLive;
        s.live = live;
        s.hadLive = true;
        s.running = s.blend;
        // A time of 0 must not start a blend, as the progress below divides by it.
        s.blending = !first && s.running.time > 0;
        s.elapsed = 0;
        // Taken from the real camera, so a change during a blend carries on from the point
        // reached.
        s.fromPosition = ct->position();
        s.fromSize = camera->orthographicSize;
    } else if (s.blending) {
        s.elapsed += Time::deltaTime();
    }
    Vector3 to = live->TargetPosition();
    to.z = ct->position().z;
    float size = live->orthographicSize;
    if (s.blending) {
        if (s.elapsed >= s.running.time) {
            s.blending = false;
        } else {
            // With time 2 and elapsed 0.5, progress is 0.25 and InOutCubic gives 0.0625: size 5
            // going to 9 becomes 5.25.
            const float e = Ease::Evaluate(s.running.curve, s.elapsed / s.running.time);
            to = Vector3::Lerp(s.fromPosition, to, e);
            to.z = ct->position().z;
            size = Mathf::LerpUnclamped(s.fromSize, size, e);
        }
    }
    ct->SetPosition(to);
    camera->orthographicSize = size;
}

ModuleDef VirtualCameraModule() {
    return {.name = "render.virtual_camera",
            .phases = {{FramePhase::Render, PhaseOrder::VirtualCameras, [] { CameraBrain::Step(); }}},
            .reset = ResetBrain,
            .secondsUntilDue = [] {
                // Zero asks for a frame at once while a blend runs.
                return CameraBrain::IsBlending() ? 0.0 : std::numeric_limits<double>::infinity();
            }};
}

}  // namespace Engine
