// The field declaration of a component: one visitor over its members serves loading
// scene data, copying templates and anything else that walks fields by name.
//
// A component lists its fields once:
//     void VisitFields(FieldVisitor& v) override {
//         v.Field("speed", speed);                 // bool, int, float, string, vectors, Color, Rect
//         v.Field("mode", mode, kModeValues);      // an enum, by the names of its values
//         v.Field("target", target);               // Handle<GameObject> or Handle<SomeComponent>
//         v.Field("waypoints", waypoints);         // std::vector of any of the above
//         v.Field("aspects", aspects);             // std::vector of records (below)
//         v.Field("onClick", onClick);             // a PersistentEvent
//     }
// with   constexpr EnumValue kModeValues[] = {{"Walk", 0}, {"Run", 1}};
// An enum whose values are documented numbers (a scene value) may take the number too:
//     v.Field("scene", scene, kSceneValues, EnumNumbers::Accepted);
// A record is a plain struct with its own field declaration, written as an object:
//     struct Aspect { int x = 0; float type = 0;
//                     void VisitFields(FieldVisitor& v) { v.Field("x", x); v.Field("type", type); } };
// A visitor may read or write each value, so a field kept behind a setter is copied to a
// local, visited and set back. A declaration visits its fields in one order, deciding any
// condition only on fields it has already visited: a copy replays the original's values
// into the new component in that order.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

class PersistentEvent;
class FieldVisitor;

// One value of an enumeration as scene data names it.
struct EnumValue {
    std::string_view name;
    int value;
};

// Whether scene data may give an enum value as its number besides its name.
enum class EnumNumbers { Refused, Accepted };

namespace detail {
template <class T>
concept HasStaticTypeName = requires {
    { T::StaticTypeName() } -> std::convertible_to<std::string_view>;
};

template <class T>
constexpr std::string_view ReferenceTypeName() {
    if constexpr (HasStaticTypeName<T>)
        return T::StaticTypeName();
    else if constexpr (std::is_same_v<T, GameObject>)
        return "GameObject";
    else if constexpr (std::is_same_v<T, RectTransform>)
        return "RectTransform";
    else if constexpr (std::is_same_v<T, Transform>)
        return "Transform";
    else
        return "Component";
}
}  // namespace detail

// One Handle<T> field without its type: visitors read it and point it at an object.
struct ReferenceAccess {
    void* handle = nullptr;
    Object* (*get)(const void* handle) = nullptr;
    // Points the handle at `object` (null clears it). A game object given to a component
    // field stands for its first component of that type, a component given to a game object
    // field for its object. False when the type does not fit.
    bool (*set)(void* handle, Object* object) = nullptr;
    std::string_view typeName;
};

// One std::vector<Handle<T>> field without its type.
struct ReferenceListAccess {
    void* list = nullptr;
    std::size_t (*size)(const void* list) = nullptr;
    void (*resize)(void* list, std::size_t size) = nullptr;
    ReferenceAccess (*at)(void* list, std::size_t index) = nullptr;
    std::string_view typeName;
};

// One std::vector<R> of records without its type.
struct RecordListAccess {
    void* list = nullptr;
    std::size_t (*size)(const void* list) = nullptr;
    // Resizes to `size`, every record back to its default.
    void (*reset)(void* list, std::size_t size) = nullptr;
    void (*visit)(void* list, std::size_t index, FieldVisitor& visitor) = nullptr;
};

template <class R>
concept FieldRecord = std::is_default_constructible_v<R> && requires(R& r, FieldVisitor& v) {
    r.VisitFields(v);
};

template <class T>
ReferenceAccess MakeReferenceAccess(Handle<T>& handle) {
    static_assert(std::is_base_of_v<Object, T>);
    ReferenceAccess access;
    access.handle = &handle;
    access.get = [](const void* h) -> Object* { return static_cast<const Handle<T>*>(h)->Get(); };
    access.set = [](void* h, Object* object) {
        auto& target = *static_cast<Handle<T>*>(h);
        if (!object) {
            target.Reset();
            return true;
        }
        if (T* exact = dynamic_cast<T*>(object)) {
            target = Handle<T>(exact);
            return true;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            if (auto* component = dynamic_cast<Component*>(object); component && component->gameObject()) {
                target = Handle<T>(component->gameObject());
                return true;
            }
        } else if constexpr (std::is_base_of_v<Component, T>) {
            if (auto* owner = dynamic_cast<GameObject*>(object)) {
                if (T* found = owner->GetComponent<T>()) {
                    target = Handle<T>(found);
                    return true;
                }
            }
        }
        return false;
    };
    access.typeName = detail::ReferenceTypeName<T>();
    return access;
}

template <class T>
ReferenceListAccess MakeReferenceListAccess(std::vector<Handle<T>>& list) {
    ReferenceListAccess access;
    access.list = &list;
    access.size = [](const void* l) { return static_cast<const std::vector<Handle<T>>*>(l)->size(); };
    access.resize = [](void* l, std::size_t n) { static_cast<std::vector<Handle<T>>*>(l)->resize(n); };
    access.at = [](void* l, std::size_t i) {
        return MakeReferenceAccess((*static_cast<std::vector<Handle<T>>*>(l))[i]);
    };
    access.typeName = detail::ReferenceTypeName<T>();
    return access;
}

template <FieldRecord R>
RecordListAccess MakeRecordListAccess(std::vector<R>& list) {
    RecordListAccess access;
    access.list = &list;
    access.size = [](const void* l) { return static_cast<const std::vector<R>*>(l)->size(); };
    access.reset = [](void* l, std::size_t n) {
        auto& records = *static_cast<std::vector<R>*>(l);
        records.clear();
        records.resize(n);
    };
    access.visit = [](void* l, std::size_t i, FieldVisitor& v) {
        (*static_cast<std::vector<R>*>(l))[i].VisitFields(v);
    };
    return access;
}

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Field(std::string_view name, bool& value) = 0;
    virtual void Field(std::string_view name, int& value) = 0;
    virtual void Field(std::string_view name, float& value) = 0;
    virtual void Field(std::string_view name, std::string& value) = 0;
    virtual void Field(std::string_view name, Vector2& value) = 0;
    virtual void Field(std::string_view name, Vector3& value) = 0;
    virtual void Field(std::string_view name, Color& value) = 0;
    virtual void Field(std::string_view name, Rect& value) = 0;

    virtual void Field(std::string_view name, std::vector<bool>& values) = 0;
    virtual void Field(std::string_view name, std::vector<int>& values) = 0;
    virtual void Field(std::string_view name, std::vector<float>& values) = 0;
    virtual void Field(std::string_view name, std::vector<std::string>& values) = 0;
    virtual void Field(std::string_view name, std::vector<Vector2>& values) = 0;
    virtual void Field(std::string_view name, std::vector<Vector3>& values) = 0;
    virtual void Field(std::string_view name, std::vector<Color>& values) = 0;
    virtual void Field(std::string_view name, std::vector<Rect>& values) = 0;

    virtual void Field(std::string_view name, PersistentEvent& event) = 0;

    // An enum stored by the names of its values; `value` is one of the values' numbers.
    virtual void EnumField(std::string_view name, int& value, std::span<const EnumValue> values,
                           EnumNumbers numbers) = 0;
    virtual void Reference(std::string_view name, const ReferenceAccess& reference) = 0;
    virtual void ReferenceList(std::string_view name, const ReferenceListAccess& references) = 0;
    virtual void RecordList(std::string_view name, const RecordListAccess& records) = 0;

    // An enum stored by name; with EnumNumbers::Accepted its number is read too.
    template <class E>
    requires std::is_enum_v<E>
    void Field(std::string_view name, E& value, std::span<const EnumValue> values,
               EnumNumbers numbers = EnumNumbers::Refused) {
        int number = static_cast<int>(value);
        EnumField(name, number, values, numbers);
        value = static_cast<E>(number);
    }
    template <FieldRecord R>
    void Field(std::string_view name, std::vector<R>& records) {
        RecordList(name, MakeRecordListAccess(records));
    }
    template <class T>
    void Field(std::string_view name, Handle<T>& handle) {
        Reference(name, MakeReferenceAccess(handle));
    }
    template <class T>
    void Field(std::string_view name, std::vector<Handle<T>>& handles) {
        ReferenceList(name, MakeReferenceListAccess(handles));
    }
};

}  // namespace Engine
