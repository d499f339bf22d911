// Pending calls by name, kept sorted by due time; a destroyed owner's calls are found
// through the owner index. The list keeps its storage, so a frame with nothing due, or
// one running calls, allocates nothing.
#include "engine/anim/invoke.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/owner_index.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"

namespace Engine {
namespace {

// A request waiting in the list. It holds the owner's id instead of a pointer, since the component
// may be gone by the time the call falls due; Step resolves the id again. The name is a copy, so
// it outlives the view passed to Invoke.
struct PendingCall {
    std::uint64_t id;
    ObjectId owner;
    std::string operation;
    double due;
};

struct InvokeState {
    std::vector<PendingCall> calls;  // by due time, then by id
    // Holds the ids of the calls above by owner. Code that adds or removes a call must keep both
    // in step.
    OwnerIndex<std::uint64_t> byOwner;
    std::uint64_t nextId = 1;
    double now = 0;  // scaled seconds this list has advanced
};

InvokeState& S() {
    static InvokeState state;
    return state;
}

bool Matches(const PendingCall& c, ObjectId owner, std::string_view operation) {
    return c.owner == owner && (operation.empty() || c.operation == operation);
}

}  // namespace

bool Invoke(Component& component, std::string_view operation, float seconds) {
    const TypeRegistry::Operation* op = TypeRegistry::FindOperation(component, operation);
    if (!op || op->argument != ArgumentKind::None) {
        Log::Warning("Invoke: " + std::string(component.TypeName()) + " has no operation '" +
                     std::string(operation) + "' taking no argument");
        return false;
    }
    if (component.IsDestroying()) return false;
    auto& s = S();
    // Due times are absolute on the list's own clock: with now at 10, a delay of 0.5 is due at
    // 10.5, and a delay of -2 at 10.
    PendingCall call{s.nextId++, component.Id(), std::string(operation), s.now + std::max(0.f, seconds)};
    // The upper bound places a new call behind those with the same due time: a call due at 2 goes
    // into 1, 2, 2, 3 just before the 3. This keeps equal times in the order they were made.
    auto at = std::upper_bound(s.calls.begin(), s.calls.end(), call.due,
                               [](double due, const PendingCall& c) { return due < c.due; });
    s.byOwner.Add(call.owner, call.id);
    s.calls.insert(at, std::move(call));
    return true;
}

void CancelInvoke(Component& component, std::string_view operation) {
    auto& s = S();
    // Erasing keeps the remaining calls in order, so the list needs no new sort.
    std::erase_if(s.calls, [&](const PendingCall& c) {
        if (!Matches(c, component.Id(), operation)) return false;
        s.byOwner.Remove(c.owner, c.id);
        return true;
    });
}

// Step takes a call off the list before running it, so an operation asking about itself gets false
// unless another such call is pending.
bool IsInvoking(const Component& component, std::string_view operation) {
    const auto& calls = S().calls;
    return std::any_of(calls.begin(), calls.end(),
                       [&](const PendingCall& c) { return Matches(c, component.Id(), operation); });
}

namespace InvokeInternal {

double SecondsUntilDue() {
    const auto& s = S();
    if (s.calls.empty()) return std::numeric_limits<double>::infinity();
    // The front call is the earliest, so no search is needed. The difference is in scaled seconds
    // and is converted for the caller.
    return UnscaledSecondsFor(s.calls.front().due - s.now);
}

void Step() {
    auto& s = S();
    s.now += Time::deltaTime();
    // One due call at a time from the front: a call may schedule or cancel others.
    while (!s.calls.empty() && s.calls.front().due <= s.now) {
        // The call is moved out and erased before it runs, because the operation may insert or
        // erase entries, which would invalidate a reference into the vector.
        PendingCall call = std::move(s.calls.front());
        s.calls.erase(s.calls.begin());
        s.byOwner.Remove(call.owner, call.id);
        Object* target = ResolveObject(call.owner);
        if (!target || target->IsDestroying()) continue;
        const TypeRegistry::Operation* op = TypeRegistry::FindOperation(*target, call.operation);
        if (!op) continue;
        // A standard exception is logged here, so the remaining due calls still run.
        try {
            op->call(*target, EventArgument{});
        } catch (const std::exception& e) {
            Log::Exception("Invoke " + call.operation + ": " + e.what());
        }
    }
}

void Reset() {
    auto& s = S();
    // The id counter is left running, so ids from before a reset are not given out again.
    s.calls.clear();
    s.byOwner.Clear();
    s.now = 0;
}

void Destroyed(Object& object) {
    auto& s = S();
    std::vector<std::uint64_t> ids = s.byOwner.Take(object.Id());
    // An object with no pending calls skips the scan of the whole list.
    if (ids.empty()) return;
    std::erase_if(s.calls,
                  [&](const PendingCall& c) { return std::find(ids.begin(), ids.end(), c.id) != ids.end(); });
}

}  // namespace InvokeInternal

}  // namespace Engine
