// The component type and operation registry behind typeregistry.h.
#include "engine/core/typeregistry.h"

#include <algorithm>

namespace Engine {

namespace {

struct TypeEntry {
    std::string name;
    std::type_index type;
    TypeRegistry::Factory factory;
};

struct RegistryState {
    std::vector<TypeEntry> types;
    std::vector<TypeRegistry::Operation> operations;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

}  // namespace

void TypeRegistry::Add(std::string name, std::type_index type, Factory factory) {
    auto& types = State().types;
    auto it = std::find_if(types.begin(), types.end(), [&](const TypeEntry& e) { return e.name == name; });
    if (it != types.end())
        *it = {std::move(name), type, std::move(factory)};
    else
        types.push_back({std::move(name), type, std::move(factory)});
}

std::unique_ptr<Component> TypeRegistry::Create(std::string_view name) {
    for (const auto& e : State().types)
        if (e.name == name) return e.factory();
    return nullptr;
}

bool TypeRegistry::IsRegistered(std::string_view name) {
    const auto& types = State().types;
    return std::any_of(types.begin(), types.end(), [&](const TypeEntry& e) { return e.name == name; });
}

std::string_view TypeRegistry::NameOf(const Component& component) {
    const std::type_index type = typeid(component);
    for (const auto& e : State().types)
        if (e.type == type) return e.name;
    return {};
}

void TypeRegistry::AddOperation(Operation operation) {
    auto& ops = State().operations;
    auto it = std::find_if(ops.begin(), ops.end(), [&](const Operation& o) {
        return o.type == operation.type && o.name == operation.name;
    });
    if (it != ops.end())
        *it = std::move(operation);
    else
        ops.push_back(std::move(operation));
}

const TypeRegistry::Operation* TypeRegistry::FindOperation(const Object& target, std::string_view name) {
    const std::type_index type = typeid(target);
    const Operation* inherited = nullptr;
    for (const auto& op : State().operations) {
        if (op.name != name) continue;
        if (op.type == type) return &op;
        if (!inherited && op.accepts(target)) inherited = &op;
    }
    return inherited;
}

void TypeRegistry::Reset() {
    State() = {};
}

void RegisterEngineTypes() {
    TypeRegistry::Register<Transform>("Transform");
    TypeRegistry::Register<RectTransform>("RectTransform");
    TypeRegistry::RegisterOperation<GameObject>("SetActive", &GameObject::SetActive);
}

}  // namespace Engine
