// Callbacks with identity, for events that must find and remove a callback again
// (safe events, one-time next-frame calls, fade receivers).
//
// Two delegates are equal when they call the same free function, the same member
// function on the same object, or were made with the same token. A delegate made
// from a plain lambda gets a fresh token, so only its copies equal it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

namespace detail {
inline std::uint64_t NextDelegateToken() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    using Signature = R(Args...);

    Delegate() = default;
    Delegate(std::nullptr_t) {}  // NOLINT: lets events compare and reset with nullptr

    // A free function; its address is its identity.
    Delegate(R (*function)(Args...)) : call_(function), kind_(Kind::Function) {  // NOLINT
        StoreBytes(function);
    }

    // A member function of a target object; (target, member) is the identity. An engine
    // object (a component) is held by a weak handle: once it is destroyed, calling the
    // delegate does nothing (and returns a default value).
    template <class T>
    Delegate(T* target, R (T::*method)(Args...)) : kind_(Kind::Member), target_(target) {
        if constexpr (std::is_base_of_v<Object, T>) {
            call_ = [handle = Handle<T>(target), method](Args... args) -> R {
                if (T* live = handle.Get()) return (live->*method)(std::forward<Args>(args)...);
                if constexpr (!std::is_void_v<R>) return R{};
            };
            // The object's id joins the identity, so a new object at a freed one's address
            // never equals a delegate of the old one.
            const ObjectId id = target ? target->Id() : ObjectId{};
            token_ = (std::uint64_t{id.index} << 32) | id.generation;
        } else {
            call_ = [target, method](Args... args) -> R {
                return (target->*method)(std::forward<Args>(args)...);
            };
        }
        StoreBytes(method);
    }

    // Any callable; identity is a fresh token shared by the copies of this delegate.
    template <class F>
    requires(std::is_invocable_r_v<R, F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate> &&
             !std::is_pointer_v<std::decay_t<F>> && !std::is_function_v<std::remove_reference_t<F>>)
        Delegate(F&& callable)  // NOLINT
        : call_(std::forward<F>(callable)), kind_(Kind::Token), token_(detail::NextDelegateToken()) {}

    // Any callable with an explicit identity: two delegates with the same token are equal.
    template <class F>
    static Delegate WithToken(std::uint64_t token, F&& callable) {
        Delegate d;
        d.call_ = std::forward<F>(callable);
        d.kind_ = Kind::Token;
        d.token_ = token;
        return d;
    }
    // A token nobody else has, for WithToken.
    static std::uint64_t NewToken() { return detail::NextDelegateToken(); }

    R operator()(Args... args) const { return call_(std::forward<Args>(args)...); }
    explicit operator bool() const { return static_cast<bool>(call_); }
    // The object a member delegate calls, or null.
    const void* Target() const { return target_; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.kind_ != b.kind_) return false;
        switch (a.kind_) {
            case Kind::Empty:
                return true;
            case Kind::Function:
                return a.bytes_ == b.bytes_;
            case Kind::Member:
                return a.target_ == b.target_ && a.token_ == b.token_ && a.bytes_ == b.bytes_;
            case Kind::Token:
                return a.token_ == b.token_;
        }
        return false;
    }
    friend bool operator==(const Delegate& a, std::nullptr_t) { return !a; }

private:
    enum class Kind : std::uint8_t { Empty, Function, Member, Token };

    template <class P>
    void StoreBytes(P pointer) {
        static_assert(sizeof(P) <= sizeof(bytes_), "member pointer larger than expected");
        std::memcpy(bytes_.data(), &pointer, sizeof(P));
    }

    std::function<R(Args...)> call_;
    Kind kind_ = Kind::Empty;
    const void* target_ = nullptr;
    std::uint64_t token_ = 0;
    std::array<unsigned char, 32> bytes_{};
};

using Action = Delegate<void()>;

}  // namespace Engine

namespace Engine {

// A plain multicast event over delegates: Add ignores a delegate already present,
// Remove finds it by identity. Invoke calls a snapshot, so callbacks may add or
// remove others; an exception from one callback is logged and the rest still run.
template <class Signature>
class Event;

void LogEventException(const char* what);

template <class... Args>
class Event<void(Args...)> {
public:
    using Callback = Delegate<void(Args...)>;
    void Add(Callback callback) {
        for (const auto& c : callbacks_)
            if (c == callback) return;
        callbacks_.push_back(std::move(callback));
    }
    void Remove(const Callback& callback) { std::erase(callbacks_, callback); }
    void Clear() { callbacks_.clear(); }
    bool Empty() const { return callbacks_.empty(); }
    std::size_t Count() const { return callbacks_.size(); }
    void Invoke(Args... args) const {
        auto snapshot = callbacks_;
        for (const auto& c : snapshot) {
            try {
                c(args...);
            } catch (const std::exception& e) {
                LogEventException(e.what());
            } catch (...) {
                LogEventException("unknown exception");
            }
        }
    }

private:
    std::vector<Callback> callbacks_;
};

}  // namespace Engine
