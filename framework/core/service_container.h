// The persistent service object "ServiceContainer" that hosts the framework's agents,
// its service canvas "ServiceCanvas" (a screen overlay drawn above everything, sorting
// order 32766) for the framework's full-screen windows, and AgentObject<T>, the base of every agent: the
// first instance registers itself, later ones remove themselves. Main thread only.
//
// Ownership: the container is a root object kept across scene loads and never destroyed;
// agents are components owned by it (or by the service canvas). Statics hold handles only.
#pragma once

#include <string_view>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenedata.h"

namespace Kormo {

class ServiceContainer {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // The container object, created on first use and marked to survive scene loads.
    static Engine::GameObject* container();
    // The service canvas's root, created on first use (with the container) under the container.
    static Engine::RectTransform* canvas();
    static constexpr int kCanvasSortingOrder = 32766;
    // Adds a new T to the container.
    template <class T>
    static T* AddComponent() {
        return container()->AddComponent<T>();
    }
    // Adds a new T to the service canvas's object.
    template <class T>
    static T* AddComponentUI() {
        return canvas()->gameObject()->AddComponent<T>();
    }
    // A copy of the template under the container (local placement); null when it fails.
    static Engine::GameObject* Instantiate(const Engine::Template& original);
    // A copy under the service canvas with the template's anchored position; with
    // add_beginning it becomes the canvas's first child (drawn below its siblings).
    static Engine::GameObject* InstantiateUI(const Engine::Template& original, bool add_beginning = false);
    // Loads the template at `prefab_path` and creates it under the container (or, with
    // ui, under the canvas). A missing template logs the warning
    // type's name + ": Prefab not found to path " + path and gives null.
    static Engine::GameObject* InstantiatePrefab(const std::type_info& type, std::string_view prefab_path,
                                                 bool ui, bool add_beginning);
    // For CheckAgent and CheckUIAgent: a copy of a template that made no agent (the
    // template lacks the component) is destroyed and counts as a missing template, with
    // the same warning. True when the copy made the agent.
    static bool KeepAgentCopy(const std::type_info& type, std::string_view prefab_path,
                              Engine::GameObject* made, bool agent_registered);
    // True for the container object itself (which is never destroyed).
    static bool IsContainer(const Engine::Object* object);
    // Destroys an object or component after `delay` seconds of scaled time; the container
    // object itself is refused with the error "It is impossible to destroy a service container!".
    static void Destroy(Engine::Object* object, float delay = 0.f);

private:
    static inline Engine::Handle<Engine::GameObject> container_;
    static inline Engine::Handle<Engine::RectTransform> canvas_;
};

template <class T>
class AgentObject : public Engine::Component {
public:
    // The registered agent, or null.
    static T* Instance() { return agent_.Get(); }
    // Adds a T to the container when none is registered.
    static void CheckAgent() {
        if (!Instance()) ServiceContainer::AddComponent<T>();
    }
    // True when an agent is registered, else after creating it from the template at
    // `prefab_path` under the container; false (warning logged) when the template is
    // missing or makes no T.
    static bool CheckAgent(std::string_view prefab_path) {
        if (Instance()) return true;
        Engine::GameObject* made = ServiceContainer::InstantiatePrefab(typeid(T), prefab_path, false, false);
        return ServiceContainer::KeepAgentCopy(typeid(T), prefab_path, made, Instance() != nullptr);
    }
    // The same under the service canvas; add_beginning puts it below the other windows.
    static bool CheckUIAgent(std::string_view prefab_path, bool add_beginning = false) {
        if (Instance()) return true;
        Engine::GameObject* made =
            ServiceContainer::InstantiatePrefab(typeid(T), prefab_path, true, add_beginning);
        return ServiceContainer::KeepAgentCopy(typeid(T), prefab_path, made, Instance() != nullptr);
    }
    // See ServiceContainer::Destroy: the container object itself is refused.
    static void Destroy(Engine::Object* object, float delay = 0.f) {
        ServiceContainer::Destroy(object, delay);
    }

    // Registration happens here, so agents put their own set-up in OnAgentAwake.
    void Awake() final {
        if (T* registered = Instance(); registered && registered != this) {
            Engine::Object::Destroy(this);
            return;
        }
        // No reset needed: Runtime::Reset destroys the agent, and a handle to a destroyed
        // object reads as null (generations are never reused).
        agent_ = static_cast<T*>(this);
        OnAgentAwake();
    }
    void OnDestroy() final {
        if (agent_.Id() != Id()) return;
        OnAgentDestroy();
        agent_.Reset();
    }

protected:
    AgentObject() = default;
    // Called on the registered agent only (never on a duplicate).
    virtual void OnAgentAwake() {}
    virtual void OnAgentDestroy() {}

private:
    static inline Engine::Handle<T> agent_;
};

}  // namespace Kormo
