// The camera adjustment for 4:3 and 16:9 screens, made once when the scene starts: the
// camera's size for either shape, and for 4:3 the moves and scales of the listed objects.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"

// Scene data names these two without a namespace.

// What one object does on a 4:3 screen: moves by the offsets, and takes the local scale
// (scale, scale, 0) unless scale is 0.
class Resize : public Engine::Component {
    ENGINE_COMPONENT(Resize)
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    float yOffset = 0;
    float xOffset = 0;
    // 0 keeps the scale.
    float scale = 0;
};

class CameraAspectBehaviour : public Engine::Component {
    ENGINE_COMPONENT(CameraAspectBehaviour)
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Adjusts once, as the scene's objects are created.
    void Awake() override;

    // The camera's aspect (width / height) times 100, truncated toward zero; 0 without a
    // camera.
    int AspectCode() const;
    // True for screens close to 16:9 (156 to 189).
    bool AspectCheck() const;

    std::vector<Engine::Handle<Resize>> toResize;
    float cameraZoom16_9 = 5;
    float cameraZoom4_3 = 5;
    Engine::Handle<Engine::Camera> camToResize;
    // Virtual cameras that drive the camera in this scene: they get the same size as the
    // camera, since their lens, not the camera's own size, decides what is shown.
    std::vector<Engine::Handle<Engine::VirtualCamera>> virtualCameras;

private:
    void SetSize(Engine::Camera& camera, float size) const;
};
