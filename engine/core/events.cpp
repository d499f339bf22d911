// Persistent event lists behind events.h.
#include "engine/core/events.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/typeregistry.h"

namespace Engine {

// Binds named operations to target objects and calls them later. AddPersistent checks the name and
// argument kind against TypeRegistry, then stores a handle and the name; Invoke looks the
// operation up again and repeats the kind check before calling it, and runs the listeners last.
// Both compare kinds through this cast, which works only while ArgumentKind lists its values in
// the order of EventArgument's alternatives: an int is alternative 2, and ArgumentKind::Int is 2.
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
    // An event of kind Float accepts a float operation bound with no argument, since each Invoke
    // can supply the float. Kind None is excluded, so a plain operation without argument is never
    // taken for a dynamic one.
    const bool dynamic = dynamicKind_ != ArgumentKind::None && op->argument == dynamicKind_ &&
                         KindOf(argument) == ArgumentKind::None;
    // Kinds must match exactly, with no conversion: an int argument for a float operation is
    // refused.
    if (op->argument != KindOf(argument) && !dynamic) {
        error = "operation '" + std::string(operation) + "' takes " + ArgumentKindName(op->argument) +
                ", not " + ArgumentKindName(KindOf(argument));
        return false;
    }
    entries_.push_back({Handle<Object>(target), std::string(operation), std::move(argument)});
    return true;
}

void PersistentEvent::Invoke() const {
    Invoke(EventArgument{});
}

void PersistentEvent::Invoke(const EventArgument& dynamicArgument) const {
    // The overload without arguments passes an empty value, so this is false there, as it is for a
    // value of the wrong kind.
    const bool passDynamic = dynamicKind_ != ArgumentKind::None && KindOf(dynamicArgument) == dynamicKind_;
    // A snapshot, so that an operation may change this list while it runs.
    const std::vector<Entry> entries = entries_;
    for (const Entry& entry : entries) {
        Object* target = entry.target.Get();
        // The target was destroyed since binding; its entry stays in the list and is skipped
        // without a log message.
        if (!target) continue;
        const TypeRegistry::Operation* op = TypeRegistry::FindOperation(*target, entry.operation);
        const bool dynamic = op && KindOf(entry.argument) == ArgumentKind::None &&
                             op->argument == dynamicKind_ && dynamicKind_ != ArgumentKind::None;
        if (!op || (op->argument != KindOf(entry.argument) && !dynamic)) {
            Log::Error("Event operation '" + entry.operation + "' is no longer registered for " +
                       TargetName(*target));
            continue;
        }
        // Invoked without its argument, a dynamic entry is skipped rather than called with none.
        if (dynamic && !passDynamic) continue;
        // Caught per entry, so one failing operation stops neither the later entries nor the
        // listeners.
        try {
            op->call(*target, dynamic ? dynamicArgument : entry.argument);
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
