// The component type and operation registry behind typeregistry.h.
#include "engine/core/typeregistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"

namespace Engine {

namespace {

// Keeps component types and their operations in two flat lists inside one process-wide state,
// searched from front to back. Add and AddOperation look for a clash before they append. A clash
// goes through Refuse, which logs it, keeps the message and returns false, so the first
// registration stays in force. Create leads from a name to a factory, and FindOperation picks a
// callable by the target's dynamic type.
struct TypeEntry {
    std::string name;
    std::type_index type;
    TypeRegistry::Factory factory;
    std::string registeredAt;
};

struct RegistryState {
    std::vector<TypeEntry> types;
    std::vector<TypeRegistry::Operation> operations;
    std::vector<std::string> refusals;
};

// The static is built on first use, so a registration made while other files' statics are being
// initialised still finds the lists ready.
RegistryState& State() {
    static RegistryState state;
    return state;
}

// The C++ name of a type as written in the code ("Game::Taxi::Player").
std::string ReadableName(std::type_index type) {
    int status = 0;
    // The result comes from malloc and must go to free. On failure it is null, the raw name is
    // used and the free does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

// "RegisterTaxiTypes at taxi_types.cpp:12": the registering function
// tells which module it is; the file's own name and line find the call.
std::string Describe(SourcePlace where) {
    std::string_view file = where.file;
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    return std::string(where.function) + " at " + std::string(file) + ":" + std::to_string(where.line);
}

bool Refuse(std::string message) {
    Log::Error(message);
    // Moves the message away, so logging has to come first.
    State().refusals.push_back(std::move(message));
    return false;
}

}  // namespace

bool TypeRegistry::Add(std::string_view name, std::type_index type, Factory factory, SourcePlace where) {
    auto& types = State().types;
    // Names alone are compared, so two classes called Player in different namespaces clash, as
    // does one type registered twice.
    auto it = std::find_if(types.begin(), types.end(), [&](const TypeEntry& e) { return e.name == name; });
    if (it != types.end())
        return Refuse("Component type name \"" + std::string(name) + "\" registered twice: first " +
                      ReadableName(it->type) + " by " + it->registeredAt + ", then " + ReadableName(type) +
                      " by " + Describe(where) +
                      "; the second registration is refused. Every registered "
                      "component needs a name of its own.");
    types.push_back({std::string(name), type, std::move(factory), Describe(where)});
    return true;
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
    // The dynamic type: a component of an unregistered subclass is not found under its base's
    // name.
    const std::type_index type = typeid(component);
    // The returned view points into the entry's string, so it can break when another type is
    // added.
    for (const auto& e : State().types)
        if (e.type == type) return e.name;
    return {};
}

bool TypeRegistry::AddOperation(Operation operation, SourcePlace where) {
    auto& ops = State().operations;
    // The key is type and name together, so a base and a derived class may each have an operation
    // of the same name.
    auto it = std::find_if(ops.begin(), ops.end(), [&](const Operation& o) {
        return o.type == operation.type && o.name == operation.name;
    });
    if (it != ops.end())
        return Refuse("Operation \"" + operation.name + "\" of " + ReadableName(operation.type) +
                      " registered twice: first by " + it->registeredAt + ", then by " + Describe(where) +
                      "; the second registration is refused.");
    operation.registeredAt = Describe(where);
    ops.push_back(std::move(operation));
    return true;
}

const TypeRegistry::Operation* TypeRegistry::FindOperation(const Object& target, std::string_view name) {
    const std::type_index type = typeid(target);
    const Operation* inherited = nullptr;
    // An exact match ends the search, while a base match is only remembered because an exact one
    // may follow. Between two matching bases the earlier registration wins.
    for (const auto& op : State().operations) {
        if (op.name != name) continue;
        if (op.type == type) return &op;
        if (!inherited && op.accepts(target)) inherited = &op;
    }
    return inherited;
}

std::vector<std::string> TypeRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& e : State().types) names.push_back(e.name);
    return names;
}

const std::vector<std::string>& TypeRegistry::Refusals() {
    return State().refusals;
}

void TypeRegistry::Reset() {
    // Ends pointers from FindOperation and views from NameOf.
    State() = {};
}

// A second call without a Reset() between changes no entry but adds three refusals: two types and
// one operation.
void RegisterCoreTypes() {
    TypeRegistry::Register<Transform>();
    TypeRegistry::Register<RectTransform>();
    TypeRegistry::RegisterOperation<GameObject>("SetActive", &GameObject::SetActive);
}

}  // namespace Engine
