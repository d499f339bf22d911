// The camera switcher.
#include "game/toolkit/camera_switcher.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"

namespace Game {

void CameraSwitcher::VisitFields(Engine::FieldVisitor& v) {
    v.Field("defaultPriority", defaultPriority);
    v.Field("currentCamera", currentCamera);
}

void CameraSwitcher::Start() {
    if (currentCamera) currentCamera->priority = defaultPriority + 1;
}

void CameraSwitcher::SwitchCamera(Engine::VirtualCamera* target) {
    if (!target) {
        Engine::Log::Warning("CameraSwitcher: no camera to switch to; the current one stays live");
        return;
    }
    target->priority = defaultPriority + 1;
    if (currentCamera && currentCamera.Get() != target) currentCamera->priority = defaultPriority;
    currentCamera = target;
}

}  // namespace Game
