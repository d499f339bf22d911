// The registry of component types by name (what scene data's "type" names) and of the
// operations each type offers to persistent events.
//
// A component declares its name once with ENGINE_COMPONENT (engine/core/object.h); each
// module has one Register<Module>Types() that registers its types and their operations, and
// the program calls every module's function once, from the list in app/registry.cpp:
//
//     class Player : public Engine::Component {     // game/minigames/taxi/player.h
//         ENGINE_COMPONENT(Player)
//         void Honk();
//     };
//     void RegisterTaxiTypes() {                     // game/minigames/taxi/taxi_types.cpp
//         Engine::TypeRegistry::Register<Player>();
//         Engine::TypeRegistry::RegisterOperation<Player>("Honk", &Player::Honk);
//     }
//
// A name registered twice is refused and logged with both types and both registering
// functions, and Refusals() keeps the message so that start-up fails on it. The registry is
// program configuration, so Runtime::Reset() leaves it alone; tests that register their own
// types call TypeRegistry::Reset().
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

namespace Engine {

// Where a registration was made, for the message of a clash. The compilers' builtins fill it
// at the call site; std::source_location is missing from clang 14 over GCC 12's library.
struct SourcePlace {
    const char* file = "";
    unsigned line = 0;
    const char* function = "";
    static constexpr SourcePlace Current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE(),
                                         const char* function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
};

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
        // Where it was registered, for the message of a refused second registration.
        std::string registeredAt;
    };

    // Registers a default-constructible component under the name it declared with
    // ENGINE_COMPONENT. A name that is already registered is refused: the error names both
    // types and both registrations (`where`, the calling function) and is kept in Refusals().
    template <class T>
    static bool Register(SourcePlace where = SourcePlace::Current()) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        static_assert(std::is_same_v<typename T::ComponentSelf, T>,
                      "a registered component declares its own name with ENGINE_COMPONENT");
        return Add(
            T::StaticTypeName(), typeid(T), [] { return std::unique_ptr<Component>(std::make_unique<T>()); },
            where);
    }

    // A new component of the named type, or null when the name is not registered.
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool IsRegistered(std::string_view name);
    // The name the component's exact type is registered under; empty when it is not.
    static std::string_view NameOf(const Component& component);

    // Registers an operation for persistent events: a member of T (a component or
    // GameObject) returning void and taking nothing, bool, int, float, a string or a
    // GameObject*. Pick one of several overloads with static_cast.
    // An operation name registered twice for the same type is refused like a type name.
    template <class T>
    static bool RegisterOperation(std::string_view name, void (T::*method)(),
                                  SourcePlace where = SourcePlace::Current()) {
        return AddOperation<T>(
            name, ArgumentKind::None,
            [method](Object& target, const EventArgument&) { (static_cast<T&>(target).*method)(); }, where);
    }
    template <class T, class A>
    static bool RegisterOperation(std::string_view name, void (T::*method)(A),
                                  SourcePlace where = SourcePlace::Current()) {
        using Arg = std::remove_cvref_t<A>;
        if constexpr (std::is_same_v<Arg, bool>) {
            return AddOperation<T>(
                name, ArgumentKind::Bool,
                [method](Object& t, const EventArgument& a) {
                    (static_cast<T&>(t).*method)(std::get<bool>(a));
                },
                where);
        } else if constexpr (std::is_same_v<Arg, int>) {
            return AddOperation<T>(
                name, ArgumentKind::Int,
                [method](Object& t, const EventArgument& a) {
                    (static_cast<T&>(t).*method)(std::get<int>(a));
                },
                where);
        } else if constexpr (std::is_same_v<Arg, float>) {
            return AddOperation<T>(
                name, ArgumentKind::Float,
                [method](Object& t, const EventArgument& a) {
                    (static_cast<T&>(t).*method)(std::get<float>(a));
                },
                where);
        } else if constexpr (std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>) {
            return AddOperation<T>(
                name, ArgumentKind::String,
                [method](Object& t, const EventArgument& a) {
                    (static_cast<T&>(t).*method)(std::get<std::string>(a));
                },
                where);
        } else if constexpr (std::is_same_v<Arg, GameObject*>) {
            return AddOperation<T>(
                name, ArgumentKind::Object,
                [method](Object& t, const EventArgument& a) {
                    (static_cast<T&>(t).*method)(std::get<Handle<GameObject>>(a).Get());
                },
                where);
        } else {
            static_assert(sizeof(A) == 0,
                          "operations take nothing, bool, int, float, a string or GameObject*");
        }
    }

    // The operation `name` for this target: one registered for its exact type first, else
    // one of a base type. Null when there is none. Valid until the next registration.
    static const Operation* FindOperation(const Object& target, std::string_view name);

    // Every registered type name, in the order of registration.
    static std::vector<std::string> Names();
    // The messages of the registrations refused since the last Reset(), in order; start-up
    // fails when there is any.
    static const std::vector<std::string>& Refusals();

    // Forgets every type, operation and refusal (tests).
    static void Reset();

private:
    static bool Add(std::string_view name, std::type_index type, Factory factory, SourcePlace where);
    static bool AddOperation(Operation operation, SourcePlace where);

    template <class T>
    static bool AddOperation(std::string_view name, ArgumentKind kind,
                             std::function<void(Object&, const EventArgument&)> call, SourcePlace where) {
        static_assert(std::is_base_of_v<Object, T>);
        Operation op;
        op.name = std::string(name);
        op.type = typeid(T);
        op.argument = kind;
        op.accepts = [](const Object& target) { return dynamic_cast<const T*>(&target) != nullptr; };
        op.call = std::move(call);
        return AddOperation(std::move(op), where);
    }
};

// Registers the core's own types (Transform, RectTransform) and GameObject's operation
// "SetActive".
void RegisterCoreTypes();

}  // namespace Engine
