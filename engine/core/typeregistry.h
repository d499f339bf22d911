// The registry of component types by name (what scene data's "type" names) and of the
// operations each type offers to persistent events.
//
// Registration is explicit: RegisterEngineTypes() for the engine's own, and the game's
// list in app/. The registry is program configuration, so Runtime::Reset() leaves it
// alone; tests that register their own types call TypeRegistry::Reset().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/object.h"

// Inside a component class: declares its registered name once (StaticTypeName() and the
// TypeName() override). Leaves the access public.
#define ENGINE_COMPONENT(Type)                           \
public:                                                  \
    static constexpr std::string_view StaticTypeName() { \
        return #Type;                                    \
    }                                                    \
    std::string_view TypeName() const override {         \
        return StaticTypeName();                         \
    }

namespace Engine {

class TypeRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    // One operation a persistent event can call on a target of `type` (or derived from it).
    struct Operation {
        std::string name;
        std::type_index type = typeid(void);
        ArgumentKind argument = ArgumentKind::None;
        bool (*accepts)(const Object& target) = nullptr;
        std::function<void(Object& target, const EventArgument& argument)> call;
    };

    // Registers a default-constructible component under `name`; registering a name again
    // replaces it.
    template <class T>
    static void Register(std::string_view name) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        Add(std::string(name), typeid(T), [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }
    // Registers a component under the name it declared with ENGINE_COMPONENT.
    template <class T>
    static void Register() {
        Register<T>(T::StaticTypeName());
    }

    // A new component of the named type, or null when the name is not registered.
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool IsRegistered(std::string_view name);
    // The name the component's exact type is registered under; empty when it is not.
    static std::string_view NameOf(const Component& component);

    // Registers an operation for persistent events: a member of T (a component or
    // GameObject) returning void and taking nothing, bool, int, float, a string or a
    // GameObject*. Pick one of several overloads with static_cast.
    template <class T>
    static void RegisterOperation(std::string_view name, void (T::*method)()) {
        AddOperation<T>(name, ArgumentKind::None, [method](Object& target, const EventArgument&) {
            (static_cast<T&>(target).*method)();
        });
    }
    template <class T, class A>
    static void RegisterOperation(std::string_view name, void (T::*method)(A)) {
        using Arg = std::remove_cvref_t<A>;
        if constexpr (std::is_same_v<Arg, bool>) {
            AddOperation<T>(name, ArgumentKind::Bool, [method](Object& t, const EventArgument& a) {
                (static_cast<T&>(t).*method)(std::get<bool>(a));
            });
        } else if constexpr (std::is_same_v<Arg, int>) {
            AddOperation<T>(name, ArgumentKind::Int, [method](Object& t, const EventArgument& a) {
                (static_cast<T&>(t).*method)(std::get<int>(a));
            });
        } else if constexpr (std::is_same_v<Arg, float>) {
            AddOperation<T>(name, ArgumentKind::Float, [method](Object& t, const EventArgument& a) {
                (static_cast<T&>(t).*method)(std::get<float>(a));
            });
        } else if constexpr (std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>) {
            AddOperation<T>(name, ArgumentKind::String, [method](Object& t, const EventArgument& a) {
                (static_cast<T&>(t).*method)(std::get<std::string>(a));
            });
        } else if constexpr (std::is_same_v<Arg, GameObject*>) {
            AddOperation<T>(name, ArgumentKind::Object, [method](Object& t, const EventArgument& a) {
                (static_cast<T&>(t).*method)(std::get<Handle<GameObject>>(a).Get());
            });
        } else {
            static_assert(sizeof(A) == 0,
                          "operations take nothing, bool, int, float, a string or GameObject*");
        }
    }

    // The operation `name` for this target: one registered for its exact type first, else
    // one of a base type. Null when there is none. Valid until the next registration.
    static const Operation* FindOperation(const Object& target, std::string_view name);

    // Forgets every type and operation (tests).
    static void Reset();

private:
    static void Add(std::string name, std::type_index type, Factory factory);
    static void AddOperation(Operation operation);

    template <class T>
    static void AddOperation(std::string_view name, ArgumentKind kind,
                             std::function<void(Object&, const EventArgument&)> call) {
        static_assert(std::is_base_of_v<Object, T>);
        Operation op;
        op.name = std::string(name);
        op.type = typeid(T);
        op.argument = kind;
        op.accepts = [](const Object& target) { return dynamic_cast<const T*>(&target) != nullptr; };
        op.call = std::move(call);
        AddOperation(std::move(op));
    }
};

// Registers the core's own types ("Transform", "RectTransform") and GameObject's
// operations ("SetActive"). Safe to call again.
void RegisterEngineTypes();

}  // namespace Engine
