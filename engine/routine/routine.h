// Resumable routines: an enumerator interface that the scheduler steps once per frame,
// C++20 coroutines as the convenient way to write one, the waits a step may yield, and
// the calls that start and stop routines on a host component.
//
//   Routine Blink(SpriteRenderer& r) {
//       for (;;) {
//           r.SetVisible(!r.visible());
//           co_yield WaitForSeconds(0.5f);
//       }
//   }
//   StartCoroutine(*this, Blink(*renderer));
//
// When steps run (see engine/core/runtime.h for the frame order):
// - The first step runs at once, inside StartCoroutine, before it returns.
// - Next frame, scaled and unscaled seconds, WaitUntil, WaitWhile, custom waits and
//   asynchronous operations are checked in the Routines phase of later frames (never the
//   frame of the yield), so a condition that already holds still costs one frame.
// - WaitForEndOfFrame resumes in the EndOfFrame phase of the same frame (of the next one
//   when yielded during the EndOfFrame phase); WaitForFixedUpdate resumes after the next
//   fixed step, in whichever frame has one.
// - A nested routine runs its first step at once; the outer routine resumes in the very
//   step in which the inner one ends (same frame, no frame lost), also when it ends by an
//   exception. Waiting on a Coroutine handle is the same, except that a handle whose
//   routine was stopped from outside releases its waiters at the scheduler's next pass.
//
// A routine stops, and its coroutine frame is destroyed (running destructors), when it is
// stopped, when its host component is destroyed (or is being destroyed) or when the host's
// object leaves the active hierarchy. Disabling the host component alone does not stop it.
// The check runs at every scheduler pass; RoutineHost hosts also stop at once in OnDisable /
// OnDestroy, which matters when a routine's locals touch the host in their destructors.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace Engine {

class IEnumerator;
class Routine;
class RoutineScheduler;

// Waits for this many seconds of scaled time (stands still at time scale 0).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};

// Waits for this many seconds of unscaled time (Time::unscaledTime; goes on at time scale 0).
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};

// Resumes in the EndOfFrame phase, after rendering.
struct WaitForEndOfFrame {};

// Resumes in the AfterFixedUpdate phase of the next fixed step.
struct WaitForFixedUpdate {};

// A wait of your own: polled once per frame in the Routines phase until keepWaiting() is
// false. An exception from keepWaiting() ends the routine that waits.
class CustomYieldInstruction {
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool keepWaiting() = 0;
};

// Waits until the predicate returns true.
class WaitUntil final : public CustomYieldInstruction {
public:
    explicit WaitUntil(std::function<bool()> predicate) : predicate_(std::move(predicate)) {}
    bool keepWaiting() override { return !predicate_(); }

private:
    std::function<bool()> predicate_;
};

// Waits while the predicate returns true.
class WaitWhile final : public CustomYieldInstruction {
public:
    explicit WaitWhile(std::function<bool()> predicate) : predicate_(std::move(predicate)) {}
    bool keepWaiting() override { return predicate_(); }

private:
    std::function<bool()> predicate_;
};

// A small value naming a started routine. Safe to keep and query after the routine ended;
// the default value is the null handle (what a failed start returns).
class Coroutine {
public:
    Coroutine() = default;
    // True until the routine has ended or was stopped.
    bool IsRunning() const;
    explicit operator bool() const { return serial_ != 0; }
    friend bool operator==(const Coroutine&, const Coroutine&) = default;

private:
    friend class RoutineScheduler;
    Coroutine(std::uint32_t slot, std::uint64_t serial) : slot_(slot), serial_(serial) {}
    std::uint32_t slot_ = 0;
    std::uint64_t serial_ = 0;
};

// What a step waits for before the next one. Cheap to copy: the heavy kinds are shared.
class YieldInstruction {
public:
    enum class Kind : std::uint8_t {
        NextFrame,
        Seconds,
        SecondsRealtime,
        EndOfFrame,
        FixedUpdate,
        Custom,
        Nested,
        Coroutine,
        AsyncOperation
    };

    // Next frame.
    YieldInstruction() = default;
    YieldInstruction(std::nullptr_t) {}  // NOLINT: `co_yield nullptr` waits one frame
    YieldInstruction(WaitForSeconds w) : kind_(Kind::Seconds), seconds_(w.seconds) {}  // NOLINT
    YieldInstruction(WaitForSecondsRealtime w)
        : kind_(Kind::SecondsRealtime), seconds_(w.seconds) {}          // NOLINT
    YieldInstruction(WaitForEndOfFrame) : kind_(Kind::EndOfFrame) {}    // NOLINT
    YieldInstruction(WaitForFixedUpdate) : kind_(Kind::FixedUpdate) {}  // NOLINT
    // A custom wait shared with the caller; null waits one frame.
    YieldInstruction(std::shared_ptr<CustomYieldInstruction> wait);  // NOLINT
    // A custom wait: an lvalue is waited on in place and must outlive the wait (a local of
    // the routine does); a temporary (`co_yield WaitUntil(...)`) is moved into the routine.
    template <class T>
    requires std::is_base_of_v<CustomYieldInstruction, std::remove_cvref_t<T>> YieldInstruction(T&& wait)
        : kind_(Kind::Custom) {  // NOLINT
        if constexpr (std::is_lvalue_reference_v<T>) {
            custom_ = &wait;
        } else {
            auto owned = std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(wait));
            custom_ = owned.get();
            keep_ = std::move(owned);
        }
    }
    // A nested routine, run on the same host until it ends; null waits one frame.
    YieldInstruction(Routine&& nested);                     // NOLINT
    YieldInstruction(std::unique_ptr<IEnumerator> nested);  // NOLINT
    YieldInstruction(std::shared_ptr<IEnumerator> nested);  // NOLINT
    // A started routine: waits until it has ended (at once when it already has).
    YieldInstruction(Coroutine running) : kind_(Kind::Coroutine), coroutine_(running) {}  // NOLINT
    // Waits until the operation isDone(); null waits one frame.
    YieldInstruction(std::shared_ptr<AsyncOperation> operation);  // NOLINT

    Kind kind() const { return kind_; }
    float seconds() const { return seconds_; }
    CustomYieldInstruction* custom() const { return custom_; }
    Coroutine coroutine() const { return coroutine_; }
    AsyncOperation* asyncOperation() const { return async_; }
    const std::shared_ptr<IEnumerator>& nested() const { return nested_; }
    // Keeps a shared custom wait or operation alive while it is waited on.
    const std::shared_ptr<void>& keepAlive() const { return keep_; }

private:
    Kind kind_ = Kind::NextFrame;
    float seconds_ = 0;
    Coroutine coroutine_;
    CustomYieldInstruction* custom_ = nullptr;
    AsyncOperation* async_ = nullptr;
    std::shared_ptr<IEnumerator> nested_;
    std::shared_ptr<void> keep_;
};

// A routine written by hand: MoveNext runs one step and returns false once it has ended;
// Current is what that step yielded.
class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual YieldInstruction Current() const = 0;
    // Starting over is optional; the default logs a warning and does nothing.
    virtual void Reset();
};

// The return type of a coroutine that is a routine. Move-only; owns the coroutine frame.
// The body does not run until the first MoveNext (StartCoroutine does that at once).
class Routine final : public IEnumerator {
public:
    struct promise_type {
        YieldInstruction current;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(YieldInstruction instruction) {
            current = std::move(instruction);
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine() override;

    // Runs to the next yield; rethrows what escaped the body. False once the body has ended.
    bool MoveNext() override;
    YieldInstruction Current() const override;
    // True once the body has returned or thrown (or for an empty Routine).
    bool Done() const { return !handle_ || handle_.done(); }

private:
    explicit Routine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// Starts a routine on a host component: runs its first step now and the rest from the
// frame loop. Fails with a logged error and returns a null handle when the host's object
// is inactive in the hierarchy (or the routine is empty). The routine also ends, without
// running another step, when its optional `owner` (another object whose work it does) is
// destroyed or on its way out.
Coroutine StartCoroutine(Component& host, Routine routine, Object* owner = nullptr);
Coroutine StartCoroutine(Component& host, std::unique_ptr<IEnumerator> routine, Object* owner = nullptr);
// Stops a routine (and the routine it runs nested); does nothing for an ended or null one.
// Safe from anywhere, the routine itself included: a routine that stops itself runs on to
// its next yield and then ends.
void StopCoroutine(Coroutine routine);
// Stops the routines started on this host with this very enumerator (the object passed to
// StartCoroutine); nothing for a null or unknown one.
void StopCoroutine(Component& host, const IEnumerator* routine);
// Stops every routine started on this host.
void StopAllCoroutines(Component& host);
// Routines that have not ended, on every host.
std::size_t RunningCoroutineCount();

// The routine scheduler's place in the frame (after the fixed step, the routines phase, the
// end of the frame), its reset, and the end of the routines of a destroyed host or owner.
struct ModuleDef;
ModuleDef RoutineModule();

// A component base for hosts: member forms of the calls above, and routines stop at once
// when this component is disabled by its object leaving the hierarchy, or is destroyed.
// A subclass that overrides OnDisable or OnDestroy calls the base version.
class RoutineHost : public Component {
public:
    Coroutine StartCoroutine(Routine routine) { return Engine::StartCoroutine(*this, std::move(routine)); }
    Coroutine StartCoroutine(std::unique_ptr<IEnumerator> routine) {
        return Engine::StartCoroutine(*this, std::move(routine));
    }
    void StopCoroutine(Coroutine routine) { Engine::StopCoroutine(routine); }
    void StopAllCoroutines() { Engine::StopAllCoroutines(*this); }

    ENGINE_COMPONENT(RoutineHost)
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Engine
