// The orthographic camera: its projection between world and screen, and the enabled
// cameras in the order the world pass draws with them.
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/render/renderer.h"

namespace Engine {

std::uint64_t Camera::NextCreation() {
    static std::uint64_t next = 1;
    return next++;
}

void Camera::VisitFields(FieldVisitor& v) {
    v.Field("orthographicSize", orthographicSize);
    v.Field("backgroundColor", backgroundColor);
    v.Field("clearBackground", clearBackground);
    v.Field("depth", depth);
}

float Camera::aspect() const {
    return static_cast<float>(Renderer::width()) / static_cast<float>(Renderer::height());
}

float Camera::pixelsPerUnit() const {
    return static_cast<float>(Renderer::height()) / (2 * std::max(orthographicSize, 0.01f));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Transform* t = transform();
    Vector3 local = t->rotation().Inverse() * (world - t->position());
    float ppu = pixelsPerUnit();
    return {local.x * ppu + static_cast<float>(Renderer::width()) / 2,
            local.y * ppu + static_cast<float>(Renderer::height()) / 2, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Transform* t = transform();
    float ppu = pixelsPerUnit();
    Vector3 local{(screen.x - static_cast<float>(Renderer::width()) / 2) / ppu,
                  (screen.y - static_cast<float>(Renderer::height()) / 2) / ppu, screen.z};
    return t->position() + t->rotation() * local;
}

Camera* Camera::main() {
    Camera *tagged = nullptr, *any = nullptr;
    ForEachEnabled([&](Camera& c) {
        if (!any || c.creation_ < any->creation_) any = &c;
        if (c.gameObject()->CompareTag("MainCamera") && (!tagged || c.creation_ < tagged->creation_))
            tagged = &c;
    });
    return tagged ? tagged : any;
}

const std::vector<Camera*>& Camera::allCameras() {
    static std::vector<Camera*> sorted;
    CopyEnabled(sorted);
    // Creation orders differ, so the order is total and std::sort needs no stable buffer.
    std::sort(sorted.begin(), sorted.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->creation_ < b->creation_;
    });
    return sorted;
}

}  // namespace Engine
