// Persistent event lists behind events.h.
#include "engine/core/events.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/typeregistry.h"

namespace Engine {

ArgumentKind KindOf(const EventArgument& argument) {
    return static_cast<ArgumentKind>(argument.index());
}

const char* ArgumentKindName(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::None:
            return "none";
        case ArgumentKind::Bool:
            return "bool";
        case ArgumentKind::Int:
            return "int";
        case ArgumentKind::Float:
            return "float";
        case ArgumentKind::String:
            return "string";
        case ArgumentKind::Object:
            return "object";
    }
    return "?";
}

namespace {
std::string TargetName(const Object& target) {
    if (auto* c = dynamic_cast<const Component*>(&target))
        return std::string(c->TypeName()) + " on '" + (c->gameObject() ? c->gameObject()->name() : "") + "'";
    return "'" + target.name() + "'";
}
}  // namespace

bool PersistentEvent::AddPersistent(Object* target, std::string_view operation, EventArgument argument,
                                    std::string& error) {
    if (!target) {
        error = "the event entry has no target";
        return false;
    }
    const TypeRegistry::Operation* op = TypeRegistry::FindOperation(*target, operation);
    if (!op) {
        error = "unknown operation '" + std::string(operation) + "' on " + TargetName(*target);
        return false;
    }
    if (op->argument != KindOf(argument)) {
        error = "operation '" + std::string(operation) + "' takes " + ArgumentKindName(op->argument) +
                ", not " + ArgumentKindName(KindOf(argument));
        return false;
    }
    entries_.push_back({Handle<Object>(target), std::string(operation), std::move(argument)});
    return true;
}

void PersistentEvent::Invoke() const {
    // A snapshot, so that an operation may change this list while it runs.
    const std::vector<Entry> entries = entries_;
    for (const Entry& entry : entries) {
        Object* target = entry.target.Get();
        if (!target) continue;
        const TypeRegistry::Operation* op = TypeRegistry::FindOperation(*target, entry.operation);
        if (!op || op->argument != KindOf(entry.argument)) {
            Log::Error("Event operation '" + entry.operation + "' is no longer registered for " +
                       TargetName(*target));
            continue;
        }
        try {
            op->call(*target, entry.argument);
        } catch (const std::exception& e) {
            Log::Exception("Event operation '" + entry.operation + "' on " + TargetName(*target) + ": " +
                           e.what());
        } catch (...) {
            Log::Exception("Event operation '" + entry.operation + "' on " + TargetName(*target) +
                           ": unknown exception");
        }
    }
    listeners_.Invoke();
}

}  // namespace Engine
