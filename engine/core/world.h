// Internal bookkeeping of the live components: lifecycle calls, the update lists
// and the destruction queue. Only the core's own files use it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

class World {
public:
    // Awake (once) and OnEnable for a component whose object is active.
    static void Activate(Component& component);
    // OnDisable for a component that had OnEnable.
    static void Deactivate(Component& component);

    static void QueueDestroy(Object& object, float delay);
    // Drops a component from every list before it is freed without callbacks.
    static void Forget(Component& component);
    // Destroys at once: OnDisable and OnDestroy for the hierarchy, then frees it.
    static void DestroyNow(Object& object);

    static void RunStarts();
    static void RunUpdates();
    static void RunFixedUpdates();
    static void RunLateUpdates();
    static void ProcessDestroys();
    // Unscaled seconds until the core's own frame work is due: 0 while components wait for
    // Start, the time to the next delayed destroy, infinity when there is none.
    static double SecondsUntilDue();

    // Calls a lifecycle method, logging an exception with its component and object.
    template <class F>
    static void Guarded(Component& component, const char* method, F&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            LogCallbackException(component, method, e.what());
        } catch (...) {
            LogCallbackException(component, method, "unknown exception");
        }
    }
    static void LogCallbackException(Component& component, const char* method, const char* what);

    static void Reset();
    static void SetDestroying(Object& object) { object.destroying_ = true; }

private:
    struct Entry {
        Component* component;
        int order;
        std::uint64_t sequence;
    };
    struct DelayedDestroy {
        ObjectId id;
        double due;
    };
    static void Register(Component& component);
    static void MergePending();
    static void Compact();
    static void MarkDestroying(Object& object);

    static inline std::vector<Entry> updateList_;
    static inline std::vector<Entry> pendingAdds_;
    static inline std::vector<Component*> startQueue_;
    static inline std::vector<ObjectId> destroyQueue_;
    static inline std::vector<DelayedDestroy> delayedDestroys_;
    static inline std::uint64_t nextSequence_ = 0;
    static inline bool needsCompact_ = false;
};

}  // namespace Engine
