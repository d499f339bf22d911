// The routine scheduler behind routine.h: one list of running routines, stepped by the
// frame loop's AfterFixedUpdate, Routines and EndOfFrame phases.
//
// Every pass walks the list by index and never erases from it: routines started during a
// pass are appended (and their frame guards keep them from running twice in one frame),
// ended routines stay in place, marked, until the outermost pass compacts the list. So a
// stop from anywhere (the routine itself, another routine's step, a destructor run while a
// frame is torn down) can neither skip a routine nor free one that is still on the stack.
// A coroutine frame is destroyed at once when its routine stops, unless that routine is
// inside its own step; then the step finishes first and the frame goes right after.
#include "engine/routine/routine.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/owner_index.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace Engine {

// ---------------------------------------------------------------- yields and enumerators

YieldInstruction::YieldInstruction(std::shared_ptr<CustomYieldInstruction> wait) {
    if (!wait) return;
    kind_ = Kind::Custom;
    custom_ = wait.get();
    keep_ = std::move(wait);
}

YieldInstruction::YieldInstruction(Routine&& nested)
    : kind_(Kind::Nested), nested_(std::make_shared<Routine>(std::move(nested))) {}

YieldInstruction::YieldInstruction(std::unique_ptr<IEnumerator> nested)
    : YieldInstruction(std::shared_ptr<IEnumerator>(std::move(nested))) {}

YieldInstruction::YieldInstruction(std::shared_ptr<IEnumerator> nested) {
    if (!nested) return;
    kind_ = Kind::Nested;
    nested_ = std::move(nested);
}

YieldInstruction::YieldInstruction(std::shared_ptr<AsyncOperation> operation) {
    if (!operation) return;
    kind_ = Kind::AsyncOperation;
    async_ = operation.get();
    keep_ = std::move(operation);
}

void IEnumerator::Reset() {
    Log::Warning("This routine cannot start over: Reset is not supported");
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::MoveNext() {
    if (Done()) return false;
    promise_type& promise = handle_.promise();
    // Let go of the previous wait before running on, so what it held dies with the wait.
    promise.current = {};
    handle_.resume();
    if (promise.error) std::rethrow_exception(std::exchange(promise.error, nullptr));
    return !handle_.done();
}

YieldInstruction Routine::Current() const {
    return handle_ ? handle_.promise().current : YieldInstruction();
}

// ---------------------------------------------------------------- scheduler

class RoutineScheduler {
public:
    static Coroutine Start(Component& host, std::shared_ptr<IEnumerator> enumerator, Object* owner);
    static void Stop(Coroutine routine);
    static void StopAll(const Component& host);
    static void StopEnumerator(const Component& host, const IEnumerator* enumerator);
    static bool IsRunning(Coroutine routine);
    static std::size_t RunningCount();
    static void ResetAll();
    // Unscaled seconds until a routine is due: seconds waits tell their time, a routine that
    // waits on another waits with it, every other wait is polled each frame.
    static double SecondsUntilDue();
    // Ends, without another step, the routines hosted on or owned by `object`.
    static void Destroyed(Object& object);

private:
    friend ModuleDef RoutineModule();
    enum class Pass { FixedUpdate, Routines, EndOfFrame };
    enum class Wait : std::uint8_t {
        None,
        NextFrame,
        Seconds,
        SecondsRealtime,
        EndOfFrame,
        FixedUpdate,
        Custom,
        AsyncOperation,
        Coroutine,
        Nested
    };

    struct Task {
        std::shared_ptr<IEnumerator> enumerator;
        Handle<Component> host;
        Handle<Object> owner;             // null unless the routine was started with one
        std::uint32_t deactivations = 0;  // of the host's object when the routine started
        Coroutine self;
        bool running = false;  // inside its own step: its frame must not be destroyed now
        bool ended = false;

        Wait wait = Wait::None;
        std::int64_t frame = 0;      // frame of the yield (waits checked in later frames)
        std::uint64_t passMark = 0;  // end-of-frame or fixed pass count at the yield
        float due = 0;               // time that a seconds wait waits for
        Coroutine target;            // the routine waited on (nested or by handle)
        CustomYieldInstruction* custom = nullptr;
        AsyncOperation* async = nullptr;
        std::shared_ptr<void> keep;
    };

    struct Slot {
        Task* task = nullptr;
        std::uint64_t serial = 0;
    };

    static Task& Create(const Handle<Component>& host, const Handle<Object>& owner,
                        std::uint32_t deactivations, std::shared_ptr<IEnumerator> enumerator);
    static Task* Find(Coroutine routine);
    static void Step(Task& task);
    static bool Accept(Task& task, const YieldInstruction& instruction);
    static bool Due(const Task& task, Pass pass);
    static bool HostValid(const Task& task);
    static void End(Task& task);
    static void Finish(Task& task);
    static void WakeWaiters(Coroutine ended);
    static void Resume(Task& task);
    static void RunPass(Pass pass);
    static void ClearWait(Task& task);
    static void LogException(const Task& task, const char* what);
    static bool WaitsOnRoutine(const Task& task) {
        return task.wait == Wait::Coroutine || task.wait == Wait::Nested;
    }

    static inline std::vector<std::unique_ptr<Task>> tasks_;
    static inline std::vector<Slot> slots_;
    static inline std::vector<std::uint32_t> freeSlots_;
    // Never reset, so that a handle kept across Runtime::Reset cannot name a new routine.
    static inline std::uint64_t nextSerial_ = 1;
    // Live routines by host and by owner, for Destroyed.
    static inline OwnerIndex<Coroutine> byObject_;
    static inline int depth_ = 0;
    static inline bool wakePending_ = false;
    static inline bool needsCompact_ = false;
    static inline std::uint64_t fixedPasses_ = 0;
    static inline std::uint64_t endOfFramePasses_ = 0;
};

void RoutineScheduler::ResetAll() {
    // Tearing a frame down may start or stop routines; the index walk ends those too.
    for (std::size_t i = 0; i < tasks_.size(); ++i) End(*tasks_[i]);
    if (depth_ == 0) tasks_.clear();
    slots_.clear();
    freeSlots_.clear();
    wakePending_ = false;
    needsCompact_ = depth_ != 0;
    fixedPasses_ = endOfFramePasses_ = 0;
    byObject_.Clear();
}

void RoutineScheduler::Destroyed(Object& object) {
    for (Coroutine routine : byObject_.Take(object.Id()))
        if (Task* task = Find(routine)) End(*task);
}

Coroutine RoutineScheduler::Start(Component& host, std::shared_ptr<IEnumerator> enumerator, Object* owner) {
    GameObject* object = host.gameObject();
    if (!object || !object->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the the game object '" +
                   (object ? object->name() : std::string()) + "' is inactive!");
        return {};
    }
    if (!enumerator) {
        Log::Error("Coroutine couldn't be started on '" + object->name() + "' because the routine is empty");
        return {};
    }
    Task& task = Create(Handle<Component>(&host), Handle<Object>(owner), object->deactivationCount(),
                        std::move(enumerator));
    Coroutine handle = task.self;
    Step(task);
    return handle;
}

RoutineScheduler::Task& RoutineScheduler::Create(const Handle<Component>& host, const Handle<Object>& owner,
                                                 std::uint32_t deactivations,
                                                 std::shared_ptr<IEnumerator> enumerator) {
    auto owned = std::make_unique<Task>();
    Task& task = *owned;
    task.enumerator = std::move(enumerator);
    task.host = host;
    task.owner = owner;
    task.deactivations = deactivations;
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot] = {&task, nextSerial_++};
    task.self = Coroutine(slot, slots_[slot].serial);
    byObject_.Add(host.Id(), task.self);
    if (owner.Id() != host.Id()) byObject_.Add(owner.Id(), task.self);
    tasks_.push_back(std::move(owned));
    return task;
}

RoutineScheduler::Task* RoutineScheduler::Find(Coroutine routine) {
    if (routine.serial_ == 0 || routine.slot_ >= slots_.size()) return nullptr;
    const Slot& slot = slots_[routine.slot_];
    return slot.serial == routine.serial_ ? slot.task : nullptr;
}

bool RoutineScheduler::IsRunning(Coroutine routine) {
    return Find(routine) != nullptr;
}

std::size_t RoutineScheduler::RunningCount() {
    return slots_.size() - freeSlots_.size();
}

void RoutineScheduler::Stop(Coroutine routine) {
    if (Task* task = Find(routine)) End(*task);
}

void RoutineScheduler::StopAll(const Component& host) {
    const ObjectId id = host.Id();
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& task = *tasks_[i];
        if (!task.ended && task.host.Id() == id) End(task);
    }
}

void RoutineScheduler::StopEnumerator(const Component& host, const IEnumerator* enumerator) {
    if (!enumerator) return;
    const ObjectId id = host.Id();
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& task = *tasks_[i];
        if (!task.ended && task.host.Id() == id && task.enumerator.get() == enumerator) End(task);
    }
}

bool RoutineScheduler::HostValid(const Task& task) {
    const Component* host = task.host.Get();
    if (!host || host->IsDestroying()) return false;
    if (task.owner.Id().generation) {
        const Object* owner = task.owner.Get();
        if (!owner || owner->IsDestroying()) return false;
    }
    const GameObject* object = host->gameObject();
    return object && object->deactivationCount() == task.deactivations;
}

void RoutineScheduler::ClearWait(Task& task) {
    task.wait = Wait::None;
    task.target = {};
    task.custom = nullptr;
    task.async = nullptr;
    task.keep.reset();
}

void RoutineScheduler::LogException(const Task& task, const char* what) {
    const Component* host = task.host.Get();
    std::string type = host ? std::string(host->TypeName()) : std::string("Component");
    std::string object = host && host->gameObject() ? host->gameObject()->name() : std::string("?");
    Log::Exception("Coroutine of " + type + " on '" + object + "': " + what);
}

void RoutineScheduler::Step(Task& task) {
    ++depth_;
    for (;;) {
        ClearWait(task);
        task.running = true;
        bool more = false;
        try {
            more = task.enumerator->MoveNext();
        } catch (const std::exception& e) {
            LogException(task, e.what());
        } catch (...) {
            LogException(task, "unknown exception");
        }
        task.running = false;
        if (task.ended) {
            // Stopped during its own step: the frame can go now that the step is over.
            task.enumerator.reset();
            break;
        }
        if (!more) {
            Finish(task);
            break;
        }
        if (!HostValid(task)) {
            End(task);
            break;
        }
        // Accept runs a nested routine's first step; that step may stop this routine.
        task.running = true;
        bool waits = Accept(task, task.enumerator->Current());
        task.running = false;
        if (task.ended) {
            task.enumerator.reset();
            break;
        }
        if (waits) break;
    }
    --depth_;
}

bool RoutineScheduler::Accept(Task& task, const YieldInstruction& instruction) {
    using Kind = YieldInstruction::Kind;
    task.frame = Time::frameCount();
    switch (instruction.kind()) {
        case Kind::NextFrame:
            task.wait = Wait::NextFrame;
            return true;
        case Kind::Seconds:
            task.wait = Wait::Seconds;
            task.due = Time::time() + instruction.seconds();
            return true;
        case Kind::SecondsRealtime:
            task.wait = Wait::SecondsRealtime;
            task.due = Time::unscaledTime() + instruction.seconds();
            return true;
        case Kind::EndOfFrame:
            task.wait = Wait::EndOfFrame;
            task.passMark = endOfFramePasses_;
            return true;
        case Kind::FixedUpdate:
            task.wait = Wait::FixedUpdate;
            task.passMark = fixedPasses_;
            return true;
        case Kind::Custom:
            task.wait = Wait::Custom;
            task.custom = instruction.custom();
            task.keep = instruction.keepAlive();
            return true;
        case Kind::AsyncOperation:
            task.wait = Wait::AsyncOperation;
            task.async = instruction.asyncOperation();
            task.keep = instruction.keepAlive();
            return true;
        case Kind::Coroutine:
            if (instruction.coroutine() == task.self) {
                Log::Error("A coroutine cannot wait for itself; it waits one frame instead");
                task.wait = Wait::NextFrame;
                return true;
            }
            if (!IsRunning(instruction.coroutine())) return false;
            task.wait = Wait::Coroutine;
            task.target = instruction.coroutine();
            return true;
        case Kind::Nested: {
            // The child is made (and waited on) before its first step, so that a stop of
            // this routine from inside that step takes the child along.
            Task& child = Create(task.host, task.owner, task.deactivations, instruction.nested());
            task.wait = Wait::Nested;
            task.target = child.self;
            Step(child);
            return IsRunning(task.target);
        }
    }
    task.wait = Wait::NextFrame;
    return true;
}

bool RoutineScheduler::Due(const Task& task, Pass pass) {
    switch (task.wait) {
        case Wait::None:
            return false;
        case Wait::Coroutine:
        case Wait::Nested:
            return !IsRunning(task.target);
        case Wait::FixedUpdate:
            return pass == Pass::FixedUpdate && fixedPasses_ > task.passMark;
        case Wait::EndOfFrame:
            return pass == Pass::EndOfFrame && endOfFramePasses_ > task.passMark;
        default:
            break;
    }
    if (pass != Pass::Routines || Time::frameCount() <= task.frame) return false;
    switch (task.wait) {
        case Wait::NextFrame:
            return true;
        case Wait::Seconds:
            return Time::time() >= task.due;
        case Wait::SecondsRealtime:
            return Time::unscaledTime() >= task.due;
        case Wait::Custom:
            return !task.custom->keepWaiting();
        case Wait::AsyncOperation:
            return task.async->isDone();
        default:
            return false;
    }
}

void RoutineScheduler::End(Task& task) {
    if (task.ended) return;
    task.ended = true;
    needsCompact_ = true;
    wakePending_ = true;
    Slot& slot = slots_[task.self.slot_];
    slot = {};
    freeSlots_.push_back(task.self.slot_);
    byObject_.Remove(task.host.Id(), task.self);
    byObject_.Remove(task.owner.Id(), task.self);
    if (task.wait == Wait::Nested)
        if (Task* child = Find(task.target)) End(*child);
    // reset() empties the pointer before the destructors run, and those may look at this
    // task again (stop it, wait on it): they find it ended and empty.
    ClearWait(task);
    if (!task.running) task.enumerator.reset();
}

void RoutineScheduler::Finish(Task& task) {
    Coroutine self = task.self;
    End(task);
    WakeWaiters(self);
}

void RoutineScheduler::Resume(Task& task) {
    if (HostValid(task))
        Step(task);
    else
        End(task);
}

void RoutineScheduler::WakeWaiters(Coroutine ended) {
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& waiter = *tasks_[i];
        if (!waiter.ended && !waiter.running && WaitsOnRoutine(waiter) && waiter.target == ended)
            Resume(waiter);
    }
}

void RoutineScheduler::RunPass(Pass pass) {
    if (pass == Pass::FixedUpdate) ++fixedPasses_;
    if (pass == Pass::EndOfFrame) ++endOfFramePasses_;
    ++depth_;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& task = *tasks_[i];
        if (task.ended || task.running) continue;
        if (!HostValid(task)) {
            End(task);
            continue;
        }
        bool due = false;
        try {
            due = Due(task, pass);
        } catch (const std::exception& e) {
            LogException(task, e.what());
            Finish(task);
            continue;
        } catch (...) {
            LogException(task, "unknown exception");
            Finish(task);
            continue;
        }
        if (due) Step(task);
    }
    // Routines stopped from outside release their waiters here, whatever their place in the list.
    while (wakePending_) {
        wakePending_ = false;
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            Task& waiter = *tasks_[i];
            if (!waiter.ended && !waiter.running && WaitsOnRoutine(waiter) && !IsRunning(waiter.target))
                Resume(waiter);
        }
    }
    --depth_;
    if (depth_ == 0 && needsCompact_) {
        std::erase_if(tasks_, [](const std::unique_ptr<Task>& t) { return t->ended; });
        needsCompact_ = false;
    }
}

// ---------------------------------------------------------------- public calls

bool Coroutine::IsRunning() const {
    return RoutineScheduler::IsRunning(*this);
}

Coroutine StartCoroutine(Component& host, Routine routine, Object* owner) {
    return RoutineScheduler::Start(host, std::make_shared<Routine>(std::move(routine)), owner);
}

Coroutine StartCoroutine(Component& host, std::unique_ptr<IEnumerator> routine, Object* owner) {
    return RoutineScheduler::Start(host, std::shared_ptr<IEnumerator>(std::move(routine)), owner);
}

void StopCoroutine(Coroutine routine) {
    RoutineScheduler::Stop(routine);
}

void StopCoroutine(Component& host, const IEnumerator* routine) {
    RoutineScheduler::StopEnumerator(host, routine);
}

void StopAllCoroutines(Component& host) {
    RoutineScheduler::StopAll(host);
}

double RoutineScheduler::SecondsUntilDue() {
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& t : tasks_) {
        const Task& task = *t;
        if (task.ended) continue;
        double wait = 0;
        switch (task.wait) {
            case Wait::Seconds:
                wait = UnscaledSecondsFor(task.due - Time::time());
                break;
            case Wait::SecondsRealtime:
                wait = task.due - Time::unscaledTime();
                break;
            case Wait::Coroutine:
            case Wait::Nested:
                continue;
            default:
                return 0;
        }
        if (wait <= 0) return 0;
        soonest = std::min(soonest, wait);
    }
    return soonest;
}

std::size_t RunningCoroutineCount() {
    return RoutineScheduler::RunningCount();
}

ModuleDef RoutineModule() {
    using S = RoutineScheduler;
    return {.name = "routines",
            .phases = {{FramePhase::AfterFixedUpdate, PhaseOrder::RoutinesAfterFixedUpdate,
                        [] { S::RunPass(S::Pass::FixedUpdate); }},
                       {FramePhase::Routines, PhaseOrder::Routines, [] { S::RunPass(S::Pass::Routines); }},
                       {FramePhase::EndOfFrame, PhaseOrder::RoutinesEndOfFrame,
                        [] { S::RunPass(S::Pass::EndOfFrame); }}},
            .reset = [] { S::ResetAll(); },
            // As soon as the host's end is decided, so locals that touch it in their destructors
            // find it whole.
            .destroyed = [](Object& object) { S::Destroyed(object); },
            .secondsUntilDue = [] { return S::SecondsUntilDue(); }};
}

void RoutineHost::OnDisable() {
    // Only leaving the hierarchy stops routines; disabling the component alone does not.
    if (IsDestroying() || !gameObject()->activeInHierarchy()) StopAllCoroutines();
}

void RoutineHost::OnDestroy() {
    StopAllCoroutines();
}

}  // namespace Engine
