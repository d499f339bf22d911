// The service container behind service_container.h.
#include "framework/core/service_container.h"

#include "framework/core/debug.h"
#include "framework/ui/canvas_constructor.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

void ServiceContainer::RegisterReset() {
    static const bool registered = [] {
        Engine::Runtime::AddResetHandler([] {
            container_.Reset();
            canvas_.Reset();
        });
        return true;
    }();
    (void)registered;
}

Engine::GameObject* ServiceContainer::container() {
    if (Engine::GameObject* existing = container_.Get()) return existing;
    RegisterReset();
    Engine::GameObject* created = Engine::GameObject::Create("ServiceContainer");
    Engine::GameObject::DontDestroyOnLoad(created);
    container_ = created;
    return created;
}

Engine::RectTransform* ServiceContainer::canvas() {
    if (Engine::RectTransform* existing = canvas_.Get()) return existing;
    Engine::GameObject* parent = container();
    Engine::RectTransform* rect = nullptr;
    Engine::Canvas* created =
        CanvasConstructor::CreateCanvas("ServiceCanvas", Engine::RenderMode::ScreenSpaceOverlay, rect);
    created->sortingOrder = kCanvasSortingOrder;
    rect->SetParent(parent->transform(), false);
    canvas_ = rect;
    return rect;
}

bool ServiceContainer::IsContainer(const Engine::Object* object) {
    return object && container_.Get() == object;
}

void ServiceContainer::Destroy(Engine::Object* object, float delay) {
    if (IsContainer(object)) {
        KormoDebugExtensions::Error(KormoDebug::Game, "It is impossible to destroy a service container!");
        return;
    }
    Engine::Object::Destroy(object, delay);
}

}  // namespace Kormo
