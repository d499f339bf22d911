// The service container behind service_container.h.
#include "framework/core/service_container.h"

#include <string>

#include "engine/core/resources.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/debug.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Creates the persistent container object and its overlay canvas on first request and keeps only
// handles to them. Templates are copied under one or the other, and the agent checks in the header
// use the prefab methods here to load a template and confirm that its copy registered an agent.
// The reset clears the handles, so the next request builds new objects.
Engine::ModuleDef ServiceContainer::Module() {
    return {.name = "core.service_container", .reset = [] {
                container_.Reset();
                canvas_.Reset();
            }};
}

Engine::GameObject* ServiceContainer::container() {
    if (Engine::GameObject* existing = container_.Get()) return existing;
    Engine::GameObject* created = Engine::GameObject::Create("ServiceContainer");
    Engine::GameObject::DontDestroyOnLoad(created);
    container_ = created;
    return created;
}

Engine::RectTransform* ServiceContainer::canvas() {
    if (Engine::RectTransform* existing = canvas_.Get()) return existing;
    // Fetched first so that the canvas has a parent to attach to; this creates the container if
    // needed.
    Engine::GameObject* parent = container();
    Engine::RectTransform* rect = nullptr;
    Engine::Canvas* created =
        CanvasConstructor::CreateCanvas("ServiceCanvas", Engine::RenderMode::ScreenSpaceOverlay, rect);
    created->sortingOrder = kCanvasSortingOrder;
    rect->SetParent(parent->transform(), false);
    // Stored only once the canvas is sorted and parented, so later calls get a finished one.
    canvas_ = rect;
    return rect;
}

Engine::GameObject* ServiceContainer::Instantiate(const Engine::Template& original) {
    return Engine::Instantiate(original, container()->transform());
}

Engine::GameObject* ServiceContainer::InstantiateUI(const Engine::Template& original, bool add_beginning) {
    Engine::RectTransform* parent = canvas();
    Engine::GameObject* copy = Engine::Instantiate(original, parent);
    if (!copy) return nullptr;
    // The anchored position is a stored field here, so the copy has the template's already.
    if (add_beginning) copy->transform()->SetAsFirstSibling();
    return copy;
}

Engine::GameObject* ServiceContainer::InstantiatePrefab(const std::type_info& type,
                                                        std::string_view prefab_path, bool ui,
                                                        bool add_beginning) {
    // Existence is tested before loading, so an absent path and a load that yields null both end
    // in the single warning below.
    std::shared_ptr<const Engine::Template> original =
        Engine::Resources::Exists(prefab_path) ? Engine::Resources::Load<Engine::Template>(prefab_path)
                                               : nullptr;
    if (!original) {
        KormoDebugExtensions::Warning(
            KormoDebug::Game,
            Utils::TypeName(type) + ": Prefab not found to path " + std::string(prefab_path));
        return nullptr;
    }
    return ui ? InstantiateUI(*original, add_beginning) : Instantiate(*original);
}

bool ServiceContainer::KeepAgentCopy(const std::type_info& type, std::string_view prefab_path,
                                     Engine::GameObject* made, bool agent_registered) {
    // No copy was made, so there is nothing to destroy; a missing template has already been logged
    // by InstantiatePrefab.
    if (!made) return false;
    if (agent_registered) return true;
    // Without an agent the copy would stay behind as a stray object, and each further check would
    // add another.
    Engine::Object::Destroy(made);
    KormoDebugExtensions::Warning(
        KormoDebug::Game, Utils::TypeName(type) + ": Prefab not found to path " + std::string(prefab_path));
    return false;
}

bool ServiceContainer::IsContainer(const Engine::Object* object) {
    // The null test matters: before the container exists its handle is null too, and a null object
    // would otherwise compare equal. The handle is read directly because container() would create
    // the object just to answer the question.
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
