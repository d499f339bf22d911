// The framework's event: an ordered list of delegates without duplicates that survives
// faulty subscribers. A subscriber that throws while invoked is logged (prefix
// "SafeEvent") and dropped; the others still run. Main thread only.
//
// Only Engine::Delegate types are accepted: SafeEvent<int> fails to compile with
// "Supported Delegate types only.". The event is a value, never null: the forms
// `event += call` and `event -= call` take the place of `field = field + call`.
#pragma once

#include <cstddef>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "framework/core/debug.h"

namespace Kormo {

template <class T>
class SafeEvent {
    static_assert(sizeof(T) == 0, "Supported Delegate types only.");
};

template <class... Args>
class SafeEvent<Engine::Delegate<void(Args...)>> {
public:
    using Callback = Engine::Delegate<void(Args...)>;

    SafeEvent() : list_(std::make_shared<List>()) {}
    // An event holding `call` (nothing when `call` is empty).
    SafeEvent(Callback call) : SafeEvent() {
        *this += std::move(call);
    }  // NOLINT: conversion from a callback
    SafeEvent(const SafeEvent&) = delete;
    SafeEvent& operator=(const SafeEvent&) = delete;

    // Appends `call` unless it is empty or already subscribed.
    SafeEvent& operator+=(Callback call) {
        if (!call || Find(*list_, call) != list_->nodes.end()) return *this;
        list_->nodes.push_back({std::move(call), false});
        return *this;
    }
    // Removes `call` if subscribed; during an invoke it is only marked, so the walk
    // neither skips nor repeats anyone, and is dropped when the walk ends.
    SafeEvent& operator-=(const Callback& call) {
        auto it = Find(*list_, call);
        if (it != list_->nodes.end()) Drop(*list_, it);
        return *this;
    }

    // Calls the subscribers in order. One added during the walk is called in it unless
    // it was added while the last one ran; one removed before its turn is not called.
    void Invoke(Args... args) {
        std::shared_ptr<List> list = list_;
        ++list->walkers;
        for (auto it = list->nodes.begin(); it != list->nodes.end();) {
            auto next = std::next(it);
            if (!it->removed) {
                try {
                    it->call(args...);
                } catch (const std::exception& e) {
                    Utils::LogException(e, "SafeEvent");
                    Drop(*list, it);
                } catch (...) {
                    Engine::Log::Exception(
                        "SafeEvent remove with TargetInvocationException: unknown exception");
                    Drop(*list, it);
                }
            }
            it = next;
        }
        EndWalk(*list);
    }

    // Calls the current subscribers once and leaves them unsubscribed; subscriptions
    // made during the call go into a fresh list and stay for the next time.
    void InvokeAndClear(Args... args) {
        if (Count() == 0) return;
        std::shared_ptr<List> old = std::exchange(list_, std::make_shared<List>());
        ++old->walkers;
        for (auto& node : old->nodes) {
            if (node.removed) continue;
            try {
                node.call(args...);
            } catch (const std::exception& e) {
                Utils::LogException(e, "SafeEvent");
            } catch (...) {
                Engine::Log::Exception("SafeEvent TargetInvocationException: unknown exception");
            }
        }
        for (auto& node : old->nodes) node.removed = true;
        EndWalk(*old);
    }

    void Clear() {
        for (auto it = list_->nodes.begin(); it != list_->nodes.end();) {
            auto next = std::next(it);
            Drop(*list_, it);
            it = next;
        }
    }

    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& node : list_->nodes) n += node.removed ? 0 : 1;
        return n;
    }
    std::list<Callback> CopyToList() const {
        std::list<Callback> out;
        for (const auto& node : list_->nodes)
            if (!node.removed) out.push_back(node.call);
        return out;
    }
    std::vector<Callback> GetInvocationList() const {
        std::vector<Callback> out;
        for (const auto& node : list_->nodes)
            if (!node.removed) out.push_back(node.call);
        return out;
    }

    // True when there is at least one subscriber.
    explicit operator bool() const { return Count() > 0; }

private:
    struct Node {
        Callback call;
        bool removed;
    };
    // Shared so that a walk keeps its list even when InvokeAndClear installs a new one.
    struct List {
        std::list<Node> nodes;
        int walkers = 0;
    };
    using Iterator = typename std::list<Node>::iterator;

    static Iterator Find(List& list, const Callback& call) {
        for (auto it = list.nodes.begin(); it != list.nodes.end(); ++it)
            if (!it->removed && it->call == call) return it;
        return list.nodes.end();
    }
    static void Drop(List& list, Iterator it) {
        if (list.walkers > 0)
            it->removed = true;
        else
            list.nodes.erase(it);
    }
    static void EndWalk(List& list) {
        if (--list.walkers == 0) list.nodes.remove_if([](const Node& n) { return n.removed; });
    }

    std::shared_ptr<List> list_;
};

}  // namespace Kormo
