// The camera adjustment of camera_aspect.h.
#include "game/shell/camera_aspect.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"

// Fits a scene's cameras and listed objects to the screen shape in a single pass in Awake. The
// aspect code picks the branch: near 16:9 only the camera sizes change, near 4:3 the listed
// objects are moved and scaled as well, and other shapes leave everything as it was set up.
void Resize::VisitFields(Engine::FieldVisitor& v) {
    v.Field("yOffset", yOffset);
    v.Field("xOffset", xOffset);
    v.Field("scale", scale);
}

void CameraAspectBehaviour::VisitFields(Engine::FieldVisitor& v) {
    v.Field("toResize", toResize);
    v.Field("cameraZoom16_9", cameraZoom16_9);
    v.Field("cameraZoom4_3", cameraZoom4_3);
    v.Field("camToResize", camToResize);
    v.Field("virtualCameras", virtualCameras);
}

void CameraAspectBehaviour::SetSize(Engine::Camera& camera, float size) const {
    camera.orthographicSize = size;
    for (const auto& handle : virtualCameras)
        if (Engine::VirtualCamera* virtualCamera = handle.Get()) virtualCamera->orthographicSize = size;
}

int CameraAspectBehaviour::AspectCode() const {
    const Engine::Camera* camera = camToResize.Get();
    return camera ? static_cast<int>(camera->aspect() * 100) : 0;
}

bool CameraAspectBehaviour::AspectCheck() const {
    const int c = AspectCode();
    // This band is wider than the one in Awake: a 1280x800 screen has code 160 and passes here,
    // while Awake makes no change for it.
    return c >= 156 && c <= 189;
}

void CameraAspectBehaviour::Awake() {
    Engine::Camera* camera = camToResize.Get();
    if (!camera) {
        Engine::Log::Warning("CameraAspectBehaviour on '" + gameObject()->name() + "': no camera to adjust");
        return;
    }
    const int c = AspectCode();
    // 1920x1080 gives 1.777 and code 177, so this branch; 1024x768 gives 1.333 and code 133, so
    // the next one.
    if (c >= 171 && c <= 179) {
        SetSize(*camera, cameraZoom16_9);
    } else if (c >= 130 && c <= 140) {
        // The offsets are added to the current position, so running this twice would move the
        // objects twice.
        for (const auto& handle : toResize)
            if (Resize* r = handle.Get())
                r->transform()->SetLocalPosition(r->transform()->localPosition() +
                                                 Engine::Vector3{r->xOffset, r->yOffset, 0});
        // The z scale is 0 on purpose: these are flat 2D objects.
        for (const auto& handle : toResize)
            if (Resize* r = handle.Get(); r && r->scale != 0)
                r->transform()->SetLocalScale({r->scale, r->scale, 0});
        SetSize(*camera, cameraZoom4_3);
    }
}
