// The orthographic camera: its projection between world and screen, and the list of
// enabled cameras that the world pass draws with.
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"

namespace Engine {
namespace {

// Keeps the enabled cameras as non-owning pointers sorted by depth, then creation number, and
// converts points between world units and target pixels. Enabling a camera inserts it; disabling
// or destroying it takes it out, and main() and allCameras() read the result. Both conversions
// scale by pixelsPerUnit(), which depends on the target's height, so a wider target shows more
// world at the same scale.
struct CameraList {
    std::vector<Camera*> enabled;
    std::uint64_t nextCreation = 1;
};

CameraList& Cameras() {
    static CameraList list;
    return list;
}

void Remove(Camera* c) {
    std::erase(Cameras().enabled, c);
}

}  // namespace

std::uint64_t Camera::NextCreation() {
    return Cameras().nextCreation++;
}

Camera::~Camera() {
    // Erasing an absent pointer does nothing, so this is harmless after OnDisable and otherwise
    // keeps a dead pointer out of the list.
    Remove(this);
}

void Camera::VisitFields(FieldVisitor& v) {
    v.Field("orthographicSize", orthographicSize);
    v.Field("backgroundColor", backgroundColor);
    v.Field("clearBackground", clearBackground);
    v.Field("depth", depth);
}

void Camera::OnEnable() {
    auto& list = Cameras().enabled;
    // A second enable must not list the camera twice.
    if (std::find(list.begin(), list.end(), this) != list.end()) return;
    auto at = std::upper_bound(list.begin(), list.end(), this, [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->creation_ < b->creation_;
    });
    list.insert(at, this);
}

void Camera::OnDisable() {
    Remove(this);
}

float Camera::aspect() const {
    return static_cast<float>(Renderer::width()) / static_cast<float>(Renderer::height());
}

float Camera::pixelsPerUnit() const {
    // Height 600 and size 5 give 600 / 10 = 60 pixels a unit; the 0.01 floor prevents division by
    // zero.
    return static_cast<float>(Renderer::height()) / (2 * std::max(orthographicSize, 0.01f));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Transform* t = transform();
    // The position comes off before the rotation is undone; ScreenToWorldPoint reverses both steps
    // in the opposite order.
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
    for (Camera* c : Cameras().enabled) {
        if (!c->isActiveAndEnabled()) continue;
        // The list is in depth order, so the lowest creation number has to be searched for.
        if (!any || c->creation_ < any->creation_) any = c;
        if (c->gameObject()->CompareTag("MainCamera") && (!tagged || c->creation_ < tagged->creation_))
            tagged = c;
    }
    return tagged ? tagged : any;
}

const std::vector<Camera*>& Camera::allCameras() {
    return Cameras().enabled;
}

ModuleDef CameraModule() {
    // The creation counter runs on, so numbers stay unique across resets.
    return {.name = "render.camera", .reset = [] { Cameras().enabled.clear(); }};
}

}  // namespace Engine
