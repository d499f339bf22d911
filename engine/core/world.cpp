// Lifecycle calls of components, the update lists and deferred destruction.
#include "engine/core/world.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/enabled_list.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace Engine {

// Takes components from Awake to their destruction. Activate wakes a component and queues it for
// Start and the update list, which RunStarts and the three update passes then walk. QueueDestroy
// marks a hierarchy and records its id; ProcessDestroys later resolves the id and calls
// DestroyNow, which makes the last callbacks, purges the lists and only then frees the memory. The
// lists hold raw component pointers, so a component must leave them before it is freed. Lifecycle
// callbacks run inside Guarded, so an exception is logged and the pass goes on.
void World::LogCallbackException(Component& component, const char* method, const char* what) {
    std::string object = component.gameObject() ? component.gameObject()->name() : std::string("?");
    Log::Exception(std::string(component.TypeName()) + "." + method + " on '" + object + "': " + what);
}

void World::Activate(Component& c) {
    if (c.pendingDelete_) return;
    if (!c.awoken_) {
        // Set before the call, so an Awake that leads back here does not run twice.
        c.awoken_ = true;
        Guarded(c, "Awake", [&] { c.Awake(); });
    }
    // Checked after Awake, which may have disabled the component, deactivated its object or
    // already enabled it through a nested call.
    if (!c.enabled_ || c.enableCalled_ || !c.gameObject_->activeInHierarchy() || c.pendingDelete_) return;
    // Set before OnEnable, so a Deactivate made inside that callback passes its check and pairs it
    // with an OnDisable.
    c.enableCalled_ = true;
    Register(c);
    EnabledComponents::Enter(c);
    Guarded(c, "OnEnable", [&] { c.OnEnable(); });
}

// The component keeps its place in the update list and the start queue. The passes skip it while
// isActiveAndEnabled() is false, and the flags tested in Register keep a later Activate from
// listing it twice.
void World::Deactivate(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    EnabledComponents::Leave(c);
    Guarded(c, "OnDisable", [&] { c.OnDisable(); });
}

void World::Register(Component& c) {
    if (!c.started_ && !c.inStartQueue_) {
        c.inStartQueue_ = true;
        startQueue_.push_back(&c);
    }
    if (!c.inUpdateList_) {
        c.inUpdateList_ = true;
        // New entries wait here because inserting into updateList_ during a pass would shift the
        // entries under its index.
        pendingAdds_.push_back({&c, c.ExecutionOrder(), nextSequence_++});
    }
}

void World::MergePending() {
    if (pendingAdds_.empty()) return;
    for (const Entry& e : pendingAdds_) {
        // upper_bound puts an entry behind those of equal order, so ties keep the order of
        // registration: a new 0 added to 0, 0, 5 lands just before the 5.
        auto at = std::upper_bound(updateList_.begin(), updateList_.end(), e,
                                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
        updateList_.insert(at, e);
    }
    pendingAdds_.clear();
}

void World::RunStarts() {
    // Components enabled inside a Start call are started in the same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // Cleared before the check: a component found inactive leaves the queue without its Start,
        // and the next Activate can queue it again.
        c->inStartQueue_ = false;
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        Guarded(*c, "Start", [&] { c->Start(); });
    }
    startQueue_.clear();
}

void World::RunUpdates() {
    MergePending();
    for (std::size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i].component;
        // The list also holds components that are disabled, marked for destruction or not yet
        // started, so they are filtered at each pass. A set kHollowUpdate bit skips the call too.
        if (!(c->hollow_ & Component::kHollowUpdate) && c->started_ && !c->destroying_ && c->isActiveAndEnabled())
            Guarded(*c, "Update", [&] { c->Update(); });
    }
}

void World::RunFixedUpdates() {
    MergePending();
    for (std::size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i].component;
        if (!(c->hollow_ & Component::kHollowFixedUpdate) && c->started_ && !c->destroying_ && c->isActiveAndEnabled())
            Guarded(*c, "FixedUpdate", [&] { c->FixedUpdate(); });
    }
}

void World::RunLateUpdates() {
    MergePending();
    for (std::size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i].component;
        if (!(c->hollow_ & Component::kHollowLateUpdate) && c->started_ && !c->destroying_ && c->isActiveAndEnabled())
            Guarded(*c, "LateUpdate", [&] { c->LateUpdate(); });
    }
}

namespace {

// Marks a hierarchy, collecting what was not marked before: components, then game objects.
void Mark(Object& object, std::vector<Object*>& components, std::vector<Object*>& objects) {
    auto* go = dynamic_cast<GameObject*>(&object);
    // A child destroyed before its parent is walked again but not collected again, so modules are
    // notified of it once.
    if (!object.IsDestroying()) (go ? objects : components).push_back(&object);
    World::SetDestroying(object);
    if (go) {
        for (auto& c : go->components())
            if (!c->IsDestroying()) {
                components.push_back(c.get());
                World::SetDestroying(*c);
            }
        Transform* t = go->transform();
        for (int i = 0; i < t->childCount(); ++i) Mark(*t->GetChild(i)->gameObject(), components, objects);
    }
}

}  // namespace

void World::MarkDestroying(Object& object) {
    std::vector<Object*> components, objects;
    Mark(object, components, objects);
    // Once, when the end is decided: modules drop the deferred work these own (tweens,
    // routines, delayed calls) at once, while everything is still whole.
    for (Object* o : components) Runtime::NotifyDestroyed(*o);
    for (Object* o : objects) Runtime::NotifyDestroyed(*o);
}

void World::QueueDestroy(Object& object, float delay) {
    if (object.destroying_) return;
    if (dynamic_cast<Transform*>(&object)) {
        Log::Error("Destroying the transform of '" + static_cast<Component&>(object).gameObject()->name() +
                   "' is not allowed; destroy its object instead");
        return;
    }
    // The object stays unmarked and keeps running until it is due: at time 10 a delay of 2.5 gives
    // 12.5. A plain destroy can still go ahead in the meantime.
    if (delay > 0) {
        delayedDestroys_.push_back({object.Id(), Time::time_ + delay});
        return;
    }
    MarkDestroying(object);
    // The id is kept instead of a pointer, since the object may already be freed when its turn
    // comes, for instance by a DestroyNow on its parent.
    destroyQueue_.push_back(object.Id());
}

void World::Forget(Component& c) {
    c.pendingDelete_ = true;
    needsCompact_ = true;
    Compact();
}

void World::Compact() {
    if (!needsCompact_) return;
    // Reads through the raw pointer, so this must run while the dying components are still
    // allocated.
    auto dead = [](const Entry& e) { return e.component->pendingDelete_; };
    std::erase_if(updateList_, dead);
    std::erase_if(pendingAdds_, dead);
    // Nulled, not erased: RunStarts may be walking the queue by index, and an erase would make it
    // skip a waiting component.
    for (Component*& c : startQueue_)
        if (c && c->pendingDelete_) c = nullptr;
    needsCompact_ = false;
}

namespace {

// OnDisable for every enabled component, then OnDestroy for every woken one, children first.
void FinalCalls(GameObject& object) {
    // Only OnDisable is sent from here. DestroyNow calls OnDestroy itself once this has returned
    // for the whole hierarchy.
    Transform* t = object.transform();
    for (int i = t->childCount() - 1; i >= 0; --i) FinalCalls(*t->GetChild(i)->gameObject());
    for (const auto& c : object.components()) World::Deactivate(*c);
}

}  // namespace

void World::DestroyNow(Object& object) {
    auto* go = dynamic_cast<GameObject*>(&object);
    std::vector<Component*> dying;
    if (go) {
        // A queued object is marked already, so this picks up only what joined its hierarchy
        // since. On a direct call it marks everything.
        MarkDestroying(*go);
        FinalCalls(*go);
        go->ForEachInHierarchy([&](GameObject& o) {
            for (auto& c : o.components_) dying.push_back(c.get());
        });
    } else {
        auto& c = static_cast<Component&>(object);
        MarkDestroying(c);
        Deactivate(c);
        dying.push_back(&c);
    }
    for (Component* c : dying) {
        if (c->awoken_ && !c->pendingDelete_) Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
        c->pendingDelete_ = true;
    }
    needsCompact_ = true;
    Compact();

    if (go) {
        // A root object is owned by its scene, any other by its parent.
        auto& list = go->parent_ ? go->parent_->children_ : go->scene_->roots;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == go; });
        if (it != list.end()) {
            // Moving the owner out first means the list is already in order when the destructor
            // runs at the end of this block.
            std::unique_ptr<GameObject> owned = std::move(*it);
            list.erase(it);
        }
    } else {
        auto& c = static_cast<Component&>(object);
        auto& list = c.gameObject_->components_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == &c; });
        if (it != list.end()) {
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
        }
    }
}

void World::ProcessDestroys() {
    if (!delayedDestroys_.empty()) {
        double now = Time::time_;
        std::vector<ObjectId> due;
        // Due ids are gathered first and queued after the erase, because QueueDestroy notifies
        // modules, and a change to delayedDestroys_ from there would disturb the running erase.
        std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
            if (d.due > now) return false;
            due.push_back(d.id);
            return true;
        });
        for (ObjectId id : due)
            if (Object* o = ResolveObject(id)) QueueDestroy(*o, 0);
    }
    // OnDestroy callbacks may destroy more; those go in this same pass.
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        if (Object* o = ResolveObject(destroyQueue_[i])) DestroyNow(*o);
    }
    destroyQueue_.clear();
}

double World::SecondsUntilDue() {
    if (!startQueue_.empty() || !destroyQueue_.empty()) return 0;
    double soonest = std::numeric_limits<double>::infinity();
    // With destroys due at 12.5 and 11 and the time at 10, this gives 1. These are game seconds,
    // hence the conversion below.
    for (const DelayedDestroy& d : delayedDestroys_) soonest = std::min(soonest, d.due - Time::time_);
    return UnscaledSecondsFor(soonest);
}

// Drops the bookkeeping without callbacks or frees. Component flags such as inUpdateList_ stay
// set, so a component that outlived this would not be listed again.
void World::Reset() {
    updateList_.clear();
    pendingAdds_.clear();
    startQueue_.clear();
    destroyQueue_.clear();
    delayedDestroys_.clear();
    nextSequence_ = 0;
    needsCompact_ = false;
    EnabledComponents::ClearAll();
}

}  // namespace Engine
