// Persistent event lists: the bindings a scene or template stores for a button's click,
// a trigger's enter or a timeline signal. Each entry names a target (a component or a
// game object), one of the operations its type registered with
// TypeRegistry::RegisterOperation, and an optional fixed argument. Runtime listeners
// can be added beside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/object.h"

namespace Engine {

// The fixed argument of an entry: none, bool, int, float, string or an object.
using EventArgument = std::variant<std::monostate, bool, int, float, std::string, Handle<GameObject>>;

enum class ArgumentKind { None, Bool, Int, Float, String, Object };

ArgumentKind KindOf(const EventArgument& argument);
// "none", "bool", "int", "float", "string" or "object", for messages.
const char* ArgumentKindName(ArgumentKind kind);

class PersistentEvent {
public:
    struct Entry {
        Handle<Object> target;
        std::string operation;
        EventArgument argument;
    };

    PersistentEvent() = default;
    // An event whose calls carry an argument of this kind: an entry bound without a fixed
    // argument to an operation taking that kind receives the argument of each Invoke.
    explicit PersistentEvent(ArgumentKind dynamicKind) : dynamicKind_(dynamicKind) {}

    // Binds an operation of the target's type. False, with `error` set, when the target is
    // null, its type has no such operation, or the argument kind is not the one it takes
    // (no argument is also accepted for the dynamic kind).
    bool AddPersistent(Object* target, std::string_view operation, EventArgument argument,
                       std::string& error);
    const std::vector<Entry>& persistentEntries() const { return entries_; }
    void ClearPersistent() { entries_.clear(); }

    // Runtime listeners, called after the persistent entries; identity as in Delegate.
    void AddListener(Action listener) { listeners_.Add(std::move(listener)); }
    void RemoveListener(const Action& listener) { listeners_.Remove(listener); }
    void RemoveAllListeners() { listeners_.Clear(); }
    std::size_t listenerCount() const { return listeners_.Count(); }

    // Calls every bound operation whose target is still alive, in order, then every
    // listener. An exception from one is logged and the rest still run.
    void Invoke() const;
    // The same, passing `dynamicArgument` to the entries bound without a fixed argument to
    // an operation of the dynamic kind.
    void Invoke(const EventArgument& dynamicArgument) const;
    ArgumentKind dynamicKind() const { return dynamicKind_; }

private:
    ArgumentKind dynamicKind_ = ArgumentKind::None;
    std::vector<Entry> entries_;
    Event<void()> listeners_;
};

}  // namespace Engine
