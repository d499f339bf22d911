// Switching the live virtual camera by priority: the current camera sits one above the
// default priority, the others at it.
#pragma once

#include "engine/core/object.h"
#include "engine/render/virtual_camera.h"

namespace Game {

class CameraSwitcher : public Engine::Component {
public:
    ENGINE_COMPONENT(CameraSwitcher)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    // Makes `target` the live camera (the brain blends to it) and lowers the current one.
    void SwitchCamera(Engine::VirtualCamera* target);

    int defaultPriority = 10;
    Engine::Handle<Engine::VirtualCamera> currentCamera;
};

}  // namespace Game
