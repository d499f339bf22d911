// The tween pool and its frame update: timing, loops, callbacks, sequences and the controls
// of tween.h. Records live in a deque so that references stay valid while callbacks create
// tweens; a killed record is only recycled between updates, so a callback may kill its own
// tween (or any other) while it runs.
#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/owner_index.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/tween/tween_system.h"

namespace Engine {
namespace {

// Stands for "no record": an item without a child is a callback, and a record without a parent is
// a top-level tween.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Frame deltas are floats summed in double; this keeps "exactly the duration" on its frame.
constexpr double kEpsilon = 1e-5;

enum class Kind : std::uint8_t { Tweener, Sequence };

// One entry on a sequence's timeline. `child` decides what it is: with kNone the item is a call
// and `callback` is set, otherwise it points at a nested tween in the pool and `callback` stays
// null.
struct SequenceItem {
    double time = 0;
    std::uint32_t child = kNone;
    // Shared so that a call survives the item list growing while it runs.
    std::shared_ptr<std::function<void()>> callback;
};

// One slot of the pool, used for tweeners, sequences and delayed calls alike. Free resets a slot
// by assigning Record{}, so the initialisers here are also the state in which a reused slot
// starts.
struct Record {
    // Goes up each time the slot is freed, so a handle to an earlier tween in this slot no longer
    // matches. Free skips 0 when the counter wraps, so no record has generation 0.
    std::uint32_t generation = 1;
    bool inUse = false;
    // A killed record stays inUse until it is freed. In between, code that is still running may
    // hold a reference to it, but Alive and Find already treat it as gone.
    bool killed = false;
    bool playing = true;
    // `started` means the delay is over and OnStart is due or done; rewinding clears it. `begun`
    // means the start value has been read; rewinding keeps it, so a restarted tween does not read
    // a new start value from wherever the target now is.
    bool started = false;
    bool begun = false;
    bool completed = false;
    bool speedBased = false;
    bool relative = false;
    bool from = false;
    bool snapping = false;
    bool independent = false;
    bool autoKill = true;
    bool hasIntId = false;
    bool hasStringId = false;
    Kind kind = Kind::Tweener;
    LoopType loopType = LoopType::Restart;
    Ease::Type ease = Ease::OutQuad;
    // Either -1 for endless or at least 1; SetLoops keeps it so.
    int loops = 1;
    int completedLoops = 0;
    // Last waypoint reported through onWaypoint, or -1 when none has been.
    int waypoint = -1;
    int intId = 0;
    float overshoot = Ease::kDefaultOvershoot;
    float amplitude = Ease::kDefaultAmplitude;
    float period = 0;
    float delay = 0;
    float duration = 0;  // seconds of one loop; the speed until start when speed-based
    double time = 0;     // since the start, delay included
    // Index of the sequence that owns this tween. A record with a parent is not advanced by
    // UpdateAll, matched by selections or accepted by Control; its sequence drives it.
    std::uint32_t parent = kNone;
    std::string stringId;
    // Compared by address in selections and not dereferenced here. `watched` is the handle that
    // ties the tween to an object's life.
    const void* target = nullptr;
    Handle<Object> watched;
    Handle<Object> link;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
    std::function<void(int)> onWaypoint;
    // Null for sequences and for delayed calls, which have no value to animate.
    std::unique_ptr<TweenCore> core;
    // Sequences.
    std::vector<SequenceItem> items;
    // Length of one loop. It can reach past the end of the last item, because AppendInterval
    // extends it without adding one.
    double sequenceDuration = 0;
    // Start time of the tween added last, which is where Join puts the next one. Callbacks do not
    // move it.
    double lastInsert = 0;
    // The loop the timeline is currently in. It can lag behind the loop asked for, and
    // DriveSequence then plays the loops in between.
    int sequenceLoop = 0;
    double sequencePosition = -1;  // -1: before the start, so callbacks at 0 fire
};

// A record as the owner index files it.
struct RecordKey {
    std::uint32_t index;
    std::uint32_t generation;
    constexpr bool operator==(const RecordKey&) const = default;
};

struct State {
    std::deque<Record> pool;
    // Records by watched target and by link, so a destroyed owner finds its tweens at once.
    OwnerIndex<RecordKey> byOwner;
    // Indices of freed slots; the one freed last is reused first.
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> active;  // creation order; nested tweens leave it at the next cleanup
    Ease::Type defaultEase = Ease::OutQuad;
    bool needsCleanup = false;  // a record was killed or nested since the last cleanup
};

State& S() {
    static State state;
    return state;
}

// Does no bounds check, so the index must come from a live handle, `active` or an item list. The
// reference stays valid while the pool grows, but not across ResetState.
Record& At(std::uint32_t index) {
    return S().pool[index];
}

// Drops all records at once without firing OnKill. The owner index has to be cleared too, as its
// keys point into the pool that was just emptied.
void ResetState() {
    auto& s = S();
    s.pool.clear();
    s.freeSlots.clear();
    s.active.clear();
    s.needsCleanup = false;
    s.defaultEase = Ease::OutQuad;
    s.byOwner.Clear();
}

// The bounds test comes first because a handle can outlive a ResetState that emptied the pool. The
// generation test rejects recycled slots: a handle to slot 3, generation 1 fails once Free has
// moved that slot to generation 2.
bool Alive(std::uint32_t index, std::uint32_t generation) {
    const auto& pool = S().pool;
    if (index >= pool.size()) return false;
    const Record& r = pool[index];
    return r.inUse && r.generation == generation && !r.killed;
}

Record* Find(const TweenHandle& h) {
    return Alive(h.index(), h.generation()) ? &At(h.index()) : nullptr;
}

// Both branches yield a record in its default state, since Free has already reset a reused slot. A
// sequence starts with a linear ease so that its timeline runs at an even pace; the default ease
// applies to tweeners.
std::uint32_t Allocate(Kind kind) {
    auto& s = S();
    std::uint32_t index;
    if (!s.freeSlots.empty()) {
        index = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(s.pool.size());
        s.pool.emplace_back();
    }
    Record& r = At(index);
    r.inUse = true;
    r.kind = kind;
    r.ease = kind == Kind::Sequence ? Ease::Linear : s.defaultEase;
    s.active.push_back(index);
    return index;
}

// Frees the nested tweens along with their sequence, as nothing else would recycle them. The owner
// index is updated before the generation changes, because its keys contain the old one.
void Free(std::uint32_t index) {
    Record& r = At(index);
    for (const SequenceItem& item : r.items)
        if (item.child != kNone) Free(item.child);
    S().byOwner.Remove(r.watched.Id(), {index, r.generation});
    S().byOwner.Remove(r.link.Id(), {index, r.generation});
    std::uint32_t generation = r.generation + 1;
    if (generation == 0) generation = 1;
    // Destroys the callbacks and the core and sets the generation back to 1, which is why the new
    // generation is computed before and written after.
    r = Record{};
    r.generation = generation;
    S().freeSlots.push_back(index);
}

// Recycles killed records and drops nested ones from the top-level list, keeping the order.
void Cleanup() {
    if (!S().needsCleanup) return;
    // Compacts `active` in place: `kept` never runs ahead of `i`, so entries that stay are moved
    // forward without losing any that are still to be read.
    S().needsCleanup = false;
    auto& active = S().active;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
        const std::uint32_t index = active[i];
        Record& r = At(index);
        // A child freed with its sequence earlier in this loop is no longer inUse. A nested record
        // just leaves the list and keeps its slot, even when killed, because its sequence's items
        // still refer to that index.
        if (!r.inUse || r.parent != kNone) continue;
        if (r.killed) {
            Free(index);
            continue;
        }
        active[kept++] = index;
    }
    active.resize(kept);
}

std::string Describe(const Record& r) {
    std::string text = "Tween";
    if (r.hasIntId) text += " id " + std::to_string(r.intId);
    if (r.hasStringId) text += " id '" + r.stringId + "'";
    if (const Object* o = r.watched.Get()) text += " on '" + o->name() + "'";
    return text;
}

void LogCallbackError(std::uint32_t index, const char* callback, const char* what) {
    Log::Exception(Describe(At(index)) + ": " + callback + " threw: " + what);
}

// Calls one callback slot. The function is moved out while it runs, so that it may replace
// itself or kill its tween; it goes back unless a new one was set. Returns whether the tween
// is still alive.
template <class... Args>
bool Fire(std::uint32_t index, std::uint32_t generation, std::function<void(Args...)> Record::*slot,
          const char* name, Args... args) {
    Record& r = At(index);
    if (r.*slot) {
        // While the callback runs its slot is empty, so a control that fires the same callback
        // again from inside, such as Complete called in OnUpdate, does not re-enter it.
        std::function<void(Args...)> callback = std::move(r.*slot);
        // A moved-from std::function has an unspecified state; it must be empty for the test below
        // to tell whether a new callback was set.
        r.*slot = nullptr;
        try {
            callback(args...);
        } catch (const std::exception& e) {
            LogCallbackError(index, name, e.what());
        } catch (...) {
            LogCallbackError(index, name, "unknown exception");
        }
        // The slot may hold another tween by now, or none, so the old callback is put back only if
        // record and generation still match.
        if (r.inUse && r.generation == generation && !(r.*slot)) r.*slot = std::move(callback);
    }
    return Alive(index, generation);
}

// Marks the record and its nested tweens without firing anything. The slots stay untouched until
// Cleanup, so callers further up the stack can go on using their references.
void MarkKilled(std::uint32_t index) {
    Record& r = At(index);
    r.killed = true;
    S().needsCleanup = true;
    for (const SequenceItem& item : r.items)
        if (item.child != kNone) MarkKilled(item.child);
}

// Marks before firing, so that OnKill already sees an inactive tween and a second Kill from inside
// it finds nothing. This also keeps OnKill to one call. Nested tweens are marked silently; their
// own OnKill does not run.
void KillRecord(std::uint32_t index) {
    const std::uint32_t generation = At(index).generation;
    if (!Alive(index, generation)) return;
    MarkKilled(index);
    Fire(index, generation, &Record::onKill, "OnKill");
}

bool IsFinite(const Record& r) {
    return r.loops >= 0;
}
// Seconds of one loop, without the delay. A sequence's length is computed from its items, a
// tweener's was given to it.
double LoopDuration(const Record& r) {
    return r.kind == Kind::Sequence ? r.sequenceDuration : r.duration;
}
// The length of a tween inside a sequence: delay and every loop.
double TotalInSequence(const Record& r) {
    // With a delay of 0.5, a duration of 2 and 3 loops this is 6.5 seconds. The max counts an
    // endless tween (-1) as one loop rather than giving a negative length.
    return r.delay + LoopDuration(r) * std::max(1, r.loops);
}

// Reads the start value, once in the life of a tween. Returns false if that failed and the tween
// was killed, in which case the caller must stop.
bool BeginRecord(std::uint32_t index) {
    Record& r = At(index);
    r.begun = true;
    if (!r.core) return true;
    try {
        const float distance = r.core->Begin(r.relative, r.from);
        // Turns the speed into seconds: a distance of 10 at speed 4 takes 2.5 s. A speed of 0
        // gives no duration, so the tween ends on its first step. Running this twice would divide
        // by the seconds instead, which `begun` prevents.
        if (r.speedBased) r.duration = r.duration > 0 ? distance / r.duration : 0.f;
    } catch (const std::exception& e) {
        LogCallbackError(index, "reading the start value", e.what());
        KillRecord(index);
        return false;
    }
    return true;
}

// Declared ahead because the calls are circular: Goto drives a sequence, DriveSequence drives its
// items, and those call Goto on each child.
bool Goto(std::uint32_t index, double time);
bool DriveSequence(std::uint32_t index, int loop, double within);

// Sets a tweener's value for a fraction of one loop.
bool ApplyAt(std::uint32_t index, int loop, double fraction) {
    Record& r = At(index);
    const std::uint32_t generation = r.generation;
    if (!r.core) return true;
    // In a yoyo the odd loops run back: loop 1 at fraction 0.25 is shown at progress 0.75. The
    // ease is applied after this turn, so the way back retraces the curve of the way out.
    const bool backward = r.loopType == LoopType::Yoyo && loop % 2 == 1;
    const float progress = static_cast<float>(backward ? 1 - fraction : fraction);
    const float eased = Ease::Evaluate(r.ease, progress, r.overshoot, r.amplitude, r.period);
    // In loop 2 of an incremental tween the core is told to add two increments; the other loop
    // types pass 0.
    const int increments = r.loopType == LoopType::Incremental ? loop : 0;
    int waypoint;
    try {
        waypoint = r.core->Apply(eased, increments, r.snapping);
    } catch (const std::exception& e) {
        LogCallbackError(index, "setting the value", e.what());
        KillRecord(index);
        return false;
    }
    // A negative result means there is no waypoint to report.
    if (waypoint < 0 || waypoint == r.waypoint) return true;
    // Forwards every point passed is reported, so that a fast frame skips none.
    const int first = waypoint > r.waypoint && r.waypoint >= 0 ? r.waypoint + 1 : waypoint;
    for (int w = first; w <= waypoint; ++w) {
        r.waypoint = w;
        if (!Fire(index, generation, &Record::onWaypoint, "OnWaypointChange", w)) return false;
    }
    return true;
}

// Back to the start values and state without callbacks (Rewind, Restart, restart loops).
void RewindRecord(std::uint32_t index) {
    Record& r = At(index);
    if (r.begun) {
        if (r.kind == Kind::Sequence) {
            // Children are rewound last to first. When several animate the same value, the
            // earliest one writes last, so its start value is the one left. Children that have not
            // started have changed nothing yet.
            for (std::size_t i = r.items.size(); i-- > 0;)
                if (std::uint32_t child = r.items[i].child; child != kNone && At(child).started)
                    RewindRecord(child);
        } else if (!ApplyAt(index, 0, 0)) {
            return;
        }
    }
    // The time includes the delay, so a rewound tween waits through its delay again. `begun` is
    // left set on purpose.
    r.time = 0;
    r.started = false;
    r.completed = false;
    r.completedLoops = 0;
    r.waypoint = -1;
    r.sequenceLoop = 0;
    r.sequencePosition = -1;
}

// `completed` is set before the callback, so that a Complete called from OnComplete finds nothing
// left to do. A nested tween is neither killed nor stopped here: its sequence may loop or play
// back and need it again. Without autoKill the tween remains, stopped, and can be restarted.
bool Finish(std::uint32_t index, std::uint32_t generation) {
    Record& r = At(index);
    r.completed = true;
    if (!Fire(index, generation, &Record::onComplete, "OnComplete")) return false;
    if (r.parent != kNone) return true;
    if (r.autoKill) {
        KillRecord(index);
        return false;
    }
    r.playing = false;
    return true;
}

// A tween of no duration completes one loop per call (so per update at the top level).
bool GotoZeroDuration(std::uint32_t index, std::uint32_t generation) {
    Record& r = At(index);
    if (r.completed) return true;
    int done = r.completedLoops + 1;
    // With 3 loops a top-level tween gets to 1, 2 and 3 in three updates. A nested one goes to 3
    // in a single call, because DriveItems does not drive a started child again at an unchanged
    // time. An endless tween adds one loop per call.
    if (IsFinite(r)) done = std::min(r.parent != kNone ? r.loops : done, r.loops);
    const int loop = done - 1;
    // A tweener goes straight to the end of the loop, fraction 1, as there is no time in which to
    // show anything in between.
    const bool applied = r.kind == Kind::Sequence ? DriveSequence(index, loop, 0) : ApplyAt(index, loop, 1);
    if (!applied || !Fire(index, generation, &Record::onUpdate, "OnUpdate")) return false;
    while (r.completedLoops < done) {
        ++r.completedLoops;
        if (!Fire(index, generation, &Record::onStepComplete, "OnStepComplete")) return false;
    }
    if (IsFinite(r) && r.completedLoops >= r.loops) return Finish(index, generation);
    return true;
}

// Moves a tween to `time` seconds from its start (delay included), in either direction,
// firing the callbacks it passes. Returns whether it is still alive.
bool Goto(std::uint32_t index, double time) {
    Record& r = At(index);
    const std::uint32_t generation = r.generation;
    const double previous = r.time;
    // Stored even during the delay, since UpdateAll adds the next delta to it.
    r.time = time;
    if (time + kEpsilon < r.delay) {
        // Played backwards into its delay (inside a yoyo sequence): show the start values.
        if (r.started && r.begun && previous + kEpsilon >= r.delay) {
            if (r.kind == Kind::Sequence) return DriveSequence(index, 0, 0);
            return ApplyAt(index, 0, 0);
        }
        return true;
    }
    if (!r.started) {
        r.started = true;
        // From may have read the start value earlier, and a restarted tween has it too, so `begun`
        // is tested separately. OnStart fires once the start value is known and before this step
        // sets a value.
        if (!r.begun && !BeginRecord(index)) return false;
        if (!Fire(index, generation, &Record::onStart, "OnStart")) return false;
    }
    // Must be read after BeginRecord, which replaces the speed of a speed-based tween with
    // seconds.
    const double duration = LoopDuration(r);
    if (duration <= kEpsilon) return GotoZeroDuration(index, generation);

    const double local = std::max(0.0, time - r.delay);
    const bool finite = IsFinite(r);
    // With duration 2, 3 loops and no delay, time 4 is loop 2 at 0 s with 2 loops done. At time 6
    // the tween is at its end: still loop 2, now at 2 s with 3 done. Without this case it would
    // show the start of a fourth loop.
    const bool atEnd = finite && local + kEpsilon >= duration * r.loops;
    const int loop = atEnd ? r.loops - 1 : static_cast<int>(local / duration);
    // The clamp removes small rounding errors that could put the position just outside the loop.
    const double within = atEnd ? duration : std::clamp(local - loop * duration, 0.0, duration);
    const int done = atEnd ? r.loops : loop;

    const bool applied = r.kind == Kind::Sequence ? DriveSequence(index, loop, within)
                                                  : ApplyAt(index, loop, within / duration);
    if (!applied || !Fire(index, generation, &Record::onUpdate, "OnUpdate")) return false;
    // Moved back by a sequence: the loops undone are counted again on the way forward, and
    // clearing `completed` lets OnComplete fire again.
    if (done < r.completedLoops) {
        r.completedLoops = done;
        r.completed = false;
    }
    // OnUpdate fires once per step, but each loop finished gets its own OnStepComplete, so a long
    // frame that passes three loops reports three.
    while (r.completedLoops < done) {
        ++r.completedLoops;
        if (!Fire(index, generation, &Record::onStepComplete, "OnStepComplete")) return false;
    }
    // A tween that is already completed does not fire OnComplete again when it is moved to its end
    // once more.
    if (atEnd && !r.completed) return Finish(index, generation);
    return true;
}

// Moves the tweens and callbacks of a sequence from one position on its timeline to another.
bool DriveItems(std::uint32_t index, double from, double to) {
    Record& r = At(index);
    const std::uint32_t generation = r.generation;
    const bool forward = to >= from;
    // Forwards in order, backwards in reverse; the list may grow while callbacks run.
    const std::size_t count = r.items.size();
    for (std::size_t n = 0; n < (forward ? r.items.size() : count); ++n) {
        // A copy, because a callback that adds an item may reallocate the vector and leave a
        // reference dangling.
        const SequenceItem item = r.items[forward ? n : count - 1 - n];
        if (item.child == kNone) {
            // Shifted by the tolerance so that a frame ending on the call's time fires it.
            const double at = forward ? item.time - kEpsilon : item.time + kEpsilon;
            // One end of the range is open, so neighbouring frames do not both fire a call. A call
            // at 1.0 is tested as 0.99999: the frame from 0.9 to 1.0 fires it, the next from 1.0
            // to 1.1 does not.
            const bool passed = forward ? at > from && at <= to : at >= to && at < from;
            if (!passed || !*item.callback) continue;
            try {
                (*item.callback)();
            } catch (const std::exception& e) {
                LogCallbackError(index, "sequence callback", e.what());
            } catch (...) {
                LogCallbackError(index, "sequence callback", "unknown exception");
            }
        } else {
            Record& child = At(item.child);
            // A child that was killed, for instance because setting its value threw, is passed
            // over while the rest of the sequence plays on.
            if (child.killed) continue;
            // Forwards, a child whose start has not been reached is left alone. Backwards, one
            // that never started has nothing to undo.
            if (forward ? to + kEpsilon < item.time : !child.started) continue;
            // A child at 2 s with a length of 1.5 s gets time 1.5 when the sequence is at 5 s. It
            // is thus taken right to its end, even if one frame jumps over it entirely.
            const double childTime = std::clamp(to - item.time, 0.0, TotalInSequence(child));
            // The clamp gives exactly the same number for a child that is over, so comparing for
            // equality works and spares it further OnUpdate calls. A child not yet started passes,
            // as its time is 0 before it has shown anything.
            if (child.started && childTime == child.time) continue;
            // The result is ignored, since the end of a child does not end the sequence. The test
            // below is for the sequence itself, which a callback may have killed.
            Goto(item.child, childTime);
        }
        if (!Alive(index, generation)) return false;
    }
    return true;
}

// Brings the timeline to `within` seconds of the given loop. Loops in between are played through
// to their ends rather than skipped: from loop 0 to loop 2 it finishes 0 and 1 first, so their
// calls and child callbacks still fire.
bool DriveSequence(std::uint32_t index, int loop, double within) {
    Record& r = At(index);
    const std::uint32_t generation = r.generation;
    const double duration = r.sequenceDuration;
    if (loop < r.sequenceLoop) r.sequenceLoop = loop;
    for (;;) {
        const bool last = r.sequenceLoop >= loop;
        const bool backward = r.loopType == LoopType::Yoyo && r.sequenceLoop % 2 == 1;
        // Loops being caught up run to their full length. A sequence of no length also counts as
        // complete, which avoids dividing by zero.
        const double fraction = last && duration > 0 ? within / duration : 1.0;
        const float progress = static_cast<float>(backward ? 1 - fraction : fraction);
        const double eased = Ease::Evaluate(r.ease, progress, r.overshoot, r.amplitude, r.period);
        // An ease may overshoot 0 or 1, but the timeline has nothing outside its ends. In the
        // second loop of a linear yoyo 4 s long, 1 s into the loop is position 3.
        const double position = std::clamp(eased * duration, 0.0, duration);
        if (!DriveItems(index, r.sequencePosition, position)) return false;
        r.sequencePosition = position;
        if (last) return Alive(index, generation);
        ++r.sequenceLoop;
        // A restarting loop puts the children back, last to first as in RewindRecord, and the
        // position before 0. A yoyo keeps its position, because the next loop runs back from
        // there.
        if (r.loopType != LoopType::Yoyo) {
            for (std::size_t i = r.items.size(); i-- > 0;)
                if (std::uint32_t child = r.items[i].child; child != kNone && At(child).started)
                    RewindRecord(child);
            r.sequencePosition = -1;
        }
    }
}

void CompleteRecord(std::uint32_t index) {
    Record& r = At(index);
    const std::uint32_t generation = r.generation;
    if (!IsFinite(r)) {
        // An endless tween has no completion: it shows its end value and goes.
        if (!r.begun && !BeginRecord(index)) return;
        // A yoyo is shown as in loop 0, since in an odd loop the end of the loop would be the
        // start value.
        const bool shown = r.kind == Kind::Sequence
                               ? DriveSequence(index, r.sequenceLoop, r.sequenceDuration)
                               : ApplyAt(index, r.loopType == LoopType::Yoyo ? 0 : r.completedLoops, 1);
        if (shown) KillRecord(index);
        return;
    }
    // A zero-duration tween advances one loop per step; finite loops bound this.
    while (Alive(index, generation) && !r.completed)
        if (!Goto(index, r.delay + LoopDuration(r) * r.loops)) return;
}

// A watched object that is destroyed or on its way out (destruction waits for the frame's end).
bool Gone(const Handle<Object>& h) {
    // Generation 0 means that no owner was set, which must not count as an owner that is gone.
    if (!h.Id().generation) return false;
    const Object* o = h.Get();
    return !o || o->IsDestroying();
}

void UpdateAll() {
    // Takes out tweens killed or nested since the last update before the list is counted. Cleanup
    // must not run inside the loop below, as it would move entries and recycle slots still in use.
    Cleanup();
    auto& s = S();
    const double scaled = Time::deltaTime();
    const double unscaled = Time::unscaledDeltaTime();
    // Tweens created during this update wait for the next one.
    const std::size_t count = s.active.size();
    // Goes by index because callbacks may append to `active` and reallocate it.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t index = s.active[i];
        Record& r = At(index);
        // Checked for each tween in turn, as an earlier one's callback may have killed this one or
        // added it to a sequence during this same update.
        if (!r.inUse || r.killed || r.parent != kNone) continue;
        if (!r.playing || r.completed) continue;
        const double delta = r.independent ? unscaled : scaled;
        // With time standing still a running tween has nothing to do. One that has not started
        // still goes on, so it can start and show its first value, and a tween of no duration goes
        // on because its steps do not depend on time.
        if (delta <= 0 && r.started && LoopDuration(r) > kEpsilon) continue;
        Goto(index, r.time + delta);
    }
    Cleanup();
}

// Kills, silently, the top-level tweens that watch or are linked to a destroyed object;
// nested tweens go with their sequence.
void Destroyed(Object& object) {
    // An owner that is both target and link can yield the same key twice; the second time the
    // tween is no longer alive and is skipped.
    for (const RecordKey key : S().byOwner.Take(object.Id()))
        if (Alive(key.index, key.generation) && At(key.index).parent == kNone) MarkKilled(key.index);
}

// Files a record under a new watched target or link in place of the old one. A record is
// filed once per slot, so a target that is also the link is filed twice and taken out twice.
void Refile(std::uint32_t index, Record& r, Handle<Object>& slot, Handle<Object> owner) {
    // Has to run before `slot` changes, as the old owner's id is needed to find the entry. Slot
    // and index must be changed together, because Free removes the record by the ids in its slots.
    S().byOwner.Remove(slot.Id(), {index, r.generation});
    slot = owner;
    S().byOwner.Add(owner.Id(), {index, r.generation});
    // An owner already on its way out has had its notification: the tween dies unrun now.
    if (Gone(owner) && r.parent == kNone) MarkKilled(index);
}

// Runs `f` on the live record of a top-level tween; nested tweens answer through their sequence.
template <class F>
void Control(const TweenHandle& h, const char* what, F&& f) {
    // A handle to a tween that is over is ignored silently, so callers may keep handles without
    // checking them first.
    Record* r = Find(h);
    if (!r) return;
    if (r->parent != kNone) {
        Log::Warning(Describe(*r) + ": " + what + " ignored, the tween is nested in a sequence");
        return;
    }
    f(h.index(), *r);
}

void PauseRecord(std::uint32_t, Record& r) {
    r.playing = false;
}
// A completed tween that was kept cannot be resumed; it has to be rewound or restarted first.
void PlayRecord(std::uint32_t, Record& r) {
    if (!r.completed) r.playing = true;
}
void RestartRecord(std::uint32_t index, Record& r) {
    RewindRecord(index);
    r.playing = true;
}
void RewindAndPause(std::uint32_t index, Record& r) {
    RewindRecord(index);
    r.playing = false;
}
// Completing usually kills the tween already, by autoKill or because it is endless. The test
// catches what is left, so a tween with autoKill off is killed here too.
void CompleteAndKill(std::uint32_t index, bool complete) {
    const std::uint32_t generation = At(index).generation;
    if (complete) CompleteRecord(index);
    if (Alive(index, generation)) KillRecord(index);
}

}  // namespace

// ---- TweenHandle ----

bool TweenHandle::IsActive() const {
    return Find(*this) != nullptr;
}

// True during the delay as well. For a nested tween this is its own flag and does not tell whether
// its sequence is paused.
bool TweenHandle::IsPlaying() const {
    const Record* r = Find(*this);
    return r && r->playing && !r->completed;
}

// Leaves out the delay. With delay 0.5, duration 2 and one loop done, a time of 3.5 gives 3
// seconds with loops and 1 within the current loop.
float TweenHandle::Elapsed(bool includeLoops) const {
    const Record* r = Find(*this);
    if (!r) return 0;
    const double local = std::max(0.0, r->time - r->delay);
    const double duration = LoopDuration(*r);
    if (includeLoops) return static_cast<float>(IsFinite(*r) ? std::min(local, duration * r->loops) : local);
    return static_cast<float>(std::clamp(local - duration * r->completedLoops, 0.0, duration));
}

float TweenHandle::Duration(bool includeLoops) const {
    const Record* r = Find(*this);
    if (!r) return 0;
    const double duration = LoopDuration(*r);
    if (!includeLoops) return static_cast<float>(duration);
    return IsFinite(*r) ? static_cast<float>(duration * r->loops) : std::numeric_limits<float>::infinity();
}

int TweenHandle::CompletedLoops() const {
    const Record* r = Find(*this);
    return r ? r->completedLoops : 0;
}

void TweenHandle::Pause() const {
    Control(*this, "Pause", PauseRecord);
}
void TweenHandle::Play() const {
    Control(*this, "Play", PlayRecord);
}
void TweenHandle::Restart() const {
    Control(*this, "Restart", RestartRecord);
}
void TweenHandle::Rewind() const {
    Control(*this, "Rewind", RewindAndPause);
}
void TweenHandle::Complete() const {
    Control(*this, "Complete", [](std::uint32_t index, Record&) { CompleteAndKill(index, true); });
}
void TweenHandle::Kill(bool complete) const {
    Control(*this, "Kill", [complete](std::uint32_t index, Record&) { CompleteAndKill(index, complete); });
}

namespace {
// Applies a setting and returns the handle for chaining. A handle that is no longer active is
// returned unchanged. Unlike Control it also accepts nested tweens.
template <class F>
TweenHandle Configure(const TweenHandle& h, F&& f) {
    if (Record* r = Find(h)) f(*r);
    return h;
}
}  // namespace

TweenHandle TweenHandle::SetEase(Ease::Type ease) const {
    return Configure(*this, [&](Record& r) { r.ease = ease; });
}
TweenHandle TweenHandle::SetEase(Ease::Type ease, float overshoot) const {
    return Configure(*this, [&](Record& r) {
        r.ease = ease;
        r.overshoot = overshoot;
    });
}
TweenHandle TweenHandle::SetEase(Ease::Type ease, float amplitude, float period) const {
    return Configure(*this, [&](Record& r) {
        r.ease = ease;
        r.amplitude = amplitude;
        r.period = period;
    });
}
TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
    return Configure(*this, [&](Record& r) {
        if (r.parent != kNone && loops < 0) {
            Log::Warning(Describe(r) + ": endless loops inside a sequence play once");
            loops = 1;
        }
        // DriveSequence has no increments to pass on, so the type is changed to the one it really
        // plays.
        if (r.kind == Kind::Sequence && type == LoopType::Incremental) {
            Log::Warning(Describe(r) + ": a sequence cannot loop incrementally; it restarts instead");
            type = LoopType::Restart;
        }
        // Both 0 and 1 mean one loop, and any negative count is stored as -1.
        r.loops = loops < 0 ? -1 : std::max(1, loops);
        r.loopType = type;
    });
}
TweenHandle TweenHandle::SetDelay(float seconds) const {
    return Configure(*this, [&](Record& r) { r.delay = std::max(0.f, seconds); });
}
TweenHandle TweenHandle::SetSpeedBased(bool speedBased) const {
    return Configure(*this, [&](Record& r) {
        // Refused after the start value has been read, because BeginRecord has already settled the
        // duration, and for nested tweens, whose length their sequence has already measured.
        if (r.begun || r.kind == Kind::Sequence || r.parent != kNone) {
            Log::Warning(Describe(r) + ": SetSpeedBased ignored (already started, a sequence or nested)");
            return;
        }
        r.speedBased = speedBased;
    });
}
TweenHandle TweenHandle::SetRelative(bool relative) const {
    // Read in BeginRecord and nowhere else, so it has to be set before the tween begins, and
    // before From, which begins it at once.
    return Configure(*this, [&](Record& r) { r.relative = relative; });
}
TweenHandle TweenHandle::From() const {
    const std::uint32_t index = index_;
    return Configure(*this, [&](Record& r) {
        if (r.begun || !r.core) {
            Log::Warning(Describe(r) + ": From ignored (already started, or nothing to animate)");
            return;
        }
        // Reads the values and shows the starting one immediately rather than on the first update,
        // so the target does not appear at its old value during a delay. If reading fails the
        // tween has been killed and nothing is applied.
        r.from = true;
        if (BeginRecord(index)) ApplyAt(index, 0, 0);
    });
}
TweenHandle TweenHandle::SetSnapping(bool snapping) const {
    return Configure(*this, [&](Record& r) { r.snapping = snapping; });
}
TweenHandle TweenHandle::SetUpdate(bool isIndependentUpdate) const {
    // Has no effect on a nested tween, which gets its time from its sequence.
    return Configure(*this, [&](Record& r) { r.independent = isIndependentUpdate; });
}
TweenHandle TweenHandle::SetAutoKill(bool autoKill) const {
    return Configure(*this, [&](Record& r) { r.autoKill = autoKill; });
}
TweenHandle TweenHandle::SetId(int id) const {
    // The number and the string are kept apart, so a tween can have both and be found by either.
    return Configure(*this, [&](Record& r) {
        r.hasIntId = true;
        r.intId = id;
    });
}
TweenHandle TweenHandle::SetId(std::string_view id) const {
    return Configure(*this, [&](Record& r) {
        r.hasStringId = true;
        r.stringId = id;
    });
}
TweenHandle TweenHandle::SetTargetImpl(const void* target, Handle<Object> watched) const {
    return Configure(*this, [&](Record& r) {
        r.target = target;
        Refile(index(), r, r.watched, watched);
    });
}
TweenHandle TweenHandle::SetLink(Handle<Object> owner) const {
    return Configure(*this, [&](Record& r) { Refile(index(), r, r.link, owner); });
}
// Each event holds one callback, and setting it replaces the previous one. If this is done while
// that callback runs, Fire keeps the new one.
TweenHandle TweenHandle::OnStart(std::function<void()> callback) const {
    return Configure(*this, [&](Record& r) { r.onStart = std::move(callback); });
}
TweenHandle TweenHandle::OnUpdate(std::function<void()> callback) const {
    return Configure(*this, [&](Record& r) { r.onUpdate = std::move(callback); });
}
TweenHandle TweenHandle::OnStepComplete(std::function<void()> callback) const {
    return Configure(*this, [&](Record& r) { r.onStepComplete = std::move(callback); });
}
TweenHandle TweenHandle::OnWaypointChange(std::function<void(int)> callback) const {
    return Configure(*this, [&](Record& r) { r.onWaypoint = std::move(callback); });
}
TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
    return Configure(*this, [&](Record& r) { r.onComplete = std::move(callback); });
}
TweenHandle TweenHandle::OnKill(std::function<void()> callback) const {
    return Configure(*this, [&](Record& r) { r.onKill = std::move(callback); });
}

// ---- Sequence ----

namespace {
// Resolves the handle for the building methods. A handle to something other than a sequence is
// refused with the same message as an inactive one.
Record* SequenceRecord(const TweenHandle& h, const char* what) {
    Record* r = Find(h);
    if (!r || r->kind != Kind::Sequence) {
        Log::Error(std::string("Sequence ") + what + ": the sequence is not active");
        return nullptr;
    }
    return r;
}

// Puts an item on the timeline and extends it if needed: a child of 1.5 s at 2 s lengthens a 3 s
// sequence to 3.5 s, while one ending sooner changes nothing. The child is measured now, so its
// delay, duration and loops should be set before it is added. Items stay in the order of adding,
// not of time.
void AddItem(Record& sequence, double time, std::uint32_t child, std::function<void()> callback) {
    SequenceItem item;
    item.time = std::max(0.0, time);
    item.child = child;
    double end = item.time;
    if (child != kNone) {
        end += TotalInSequence(At(child));
        sequence.lastInsert = item.time;
    } else {
        item.callback = std::make_shared<std::function<void()>>(std::move(callback));
    }
    sequence.items.push_back(std::move(item));
    sequence.sequenceDuration = std::max(sequence.sequenceDuration, end);
}

void AddTween(const TweenHandle& sequence, TweenHandle tween, const char* what, double time, bool atEnd) {
    Record* s = SequenceRecord(sequence, what);
    if (!s) return;
    Record* c = Find(tween);
    // The test on `time` catches a tween that is still in its delay: it has not started but has
    // already been advanced.
    if (!c || c == s || c->parent != kNone || c->started || c->time > 0) {
        Log::Error(Describe(*s) + ": " + what +
                   " needs a fresh active tween (not started, not nested, not the sequence itself)");
        return;
    }
    if (c->speedBased) {
        Log::Warning(Describe(*c) + ": speed-based tweens cannot nest; its speed is read as seconds");
        c->speedBased = false;
    }
    if (c->loops < 0) {
        Log::Warning(Describe(*c) + ": endless loops inside a sequence play once");
        c->loops = 1;
    }
    c->parent = sequence.index();
    // Makes the next Cleanup take the child out of `active`; until then its parent index keeps it
    // from being run on its own.
    S().needsCleanup = true;
    // The tween may have been paused before it was added; from here on its sequence decides when
    // it moves.
    c->playing = true;
    AddItem(*s, atEnd ? s->sequenceDuration : time, tween.index(), nullptr);
}
}  // namespace

Sequence& Sequence::Append(TweenHandle tween) {
    AddTween(*this, tween, "Append", 0, true);
    return *this;
}
Sequence& Sequence::Join(TweenHandle tween) {
    // In a sequence without tweens lastInsert is 0, so the first one joined starts at the
    // beginning.
    if (Record* s = SequenceRecord(*this, "Join")) AddTween(*this, tween, "Join", s->lastInsert, false);
    return *this;
}
Sequence& Sequence::Insert(float atSeconds, TweenHandle tween) {
    AddTween(*this, tween, "Insert", atSeconds, false);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // The pause is just extra length, with no item. The next Append starts after it, and at the
    // end of a sequence it delays completion.
    if (Record* s = SequenceRecord(*this, "AppendInterval")) s->sequenceDuration += std::max(0.f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    Record* s = SequenceRecord(*this, "PrependInterval");
    if (!s || seconds <= 0) return *this;
    // Shifting the items of a running sequence would move them relative to the position already
    // played.
    if (s->started) {
        Log::Warning(Describe(*s) + ": PrependInterval ignored, the sequence has started");
        return *this;
    }
    // With 1 s in front, items at 0 and 2 move to 1 and 3 and a length of 4 becomes 5. lastInsert
    // moves along so that Join still lines up with the last tween.
    for (SequenceItem& item : s->items) item.time += seconds;
    s->sequenceDuration += seconds;
    s->lastInsert += seconds;
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (Record* s = SequenceRecord(*this, "AppendCallback"))
        AddItem(*s, s->sequenceDuration, kNone, std::move(callback));
    return *this;
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (Record* s = SequenceRecord(*this, "InsertCallback"))
        AddItem(*s, atSeconds, kNone, std::move(callback));
    return *this;
}

// ---- Selections ----

template <class F>
void TweenSelection::ForEach(F&& f) const {
    // Nested tweens are passed over, and each match is handed on as a handle, so a control checks
    // again that the tween is still alive. No Cleanup happens in this loop, so the indices stay in
    // place.
    auto& active = S().active;
    // Controls fire callbacks that may add tweens; those are not part of this selection.
    const std::size_t count = active.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t index = active[i];
        const Record& r = At(index);
        if (!r.inUse || r.killed || r.parent != kNone) continue;
        bool match = false;
        switch (by_) {
            case By::IntId:
                match = r.hasIntId && r.intId == intId_;
                break;
            case By::StringId:
                match = r.hasStringId && r.stringId == stringId_;
                break;
            case By::Target:
                // Without the Gone test a tween left from a destroyed object could match a new
                // object at the same address. When no watched object was set, the address alone
                // decides.
                match = r.target == target_ && !Gone(r.watched);
                break;
        }
        if (match) f(TweenSystem::MakeHandle(index, r.generation));
    }
}

int TweenSelection::Count() const {
    int n = 0;
    ForEach([&](const TweenHandle&) { ++n; });
    return n;
}
void TweenSelection::Pause() const {
    ForEach([](const TweenHandle& h) { h.Pause(); });
}
void TweenSelection::Play() const {
    ForEach([](const TweenHandle& h) { h.Play(); });
}
void TweenSelection::Restart() const {
    ForEach([](const TweenHandle& h) { h.Restart(); });
}
void TweenSelection::Rewind() const {
    ForEach([](const TweenHandle& h) { h.Rewind(); });
}
void TweenSelection::Complete() const {
    ForEach([](const TweenHandle& h) { h.Complete(); });
}
void TweenSelection::Kill(bool complete) const {
    ForEach([complete](const TweenHandle& h) { h.Kill(complete); });
}

// ---- Tween ----

TweenSelection Tween::ById(int id) {
    // A selection stores just the criterion. The tweens are looked up anew on each call, so one
    // made earlier also finds tweens created since.
    TweenSelection s;
    s.by_ = TweenSelection::By::IntId;
    s.intId_ = id;
    return s;
}
TweenSelection Tween::ById(std::string_view id) {
    TweenSelection s;
    s.by_ = TweenSelection::By::StringId;
    s.stringId_ = id;
    return s;
}
TweenSelection Tween::ByTarget(const void* target) {
    TweenSelection s;
    s.by_ = TweenSelection::By::Target;
    s.target_ = target;
    return s;
}

// Returns just the tweens paused by this call, so that passing the result to Play leaves alone
// those that were paused before.
std::vector<TweenHandle> Tween::PauseAll() {
    std::vector<TweenHandle> paused;
    for (std::uint32_t index : S().active) {
        Record& r = At(index);
        if (!r.inUse || r.killed || r.parent != kNone || !r.playing || r.completed) continue;
        r.playing = false;
        paused.push_back(TweenSystem::MakeHandle(index, r.generation));
    }
    return paused;
}

std::vector<TweenHandle> Tween::PausedTweens() {
    std::vector<TweenHandle> paused;
    for (std::uint32_t index : S().active) {
        const Record& r = At(index);
        // Finished tweens kept with autoKill off are included, as Finish clears their `playing`
        // flag.
        if (r.inUse && !r.killed && r.parent == kNone && !r.playing)
            paused.push_back(TweenSystem::MakeHandle(index, r.generation));
    }
    return paused;
}

void Tween::Play(std::span<const TweenHandle> tweens) {
    for (const TweenHandle& h : tweens) h.Play();
}

void Tween::KillAll(bool complete) {
    auto& active = S().active;
    // Tweens created by the callbacks fired here lie beyond `count` and survive. Nested tweens are
    // skipped, as they go with their sequence.
    const std::size_t count = active.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t index = active[i];
        const Record& r = At(index);
        if (r.inUse && !r.killed && r.parent == kNone) CompleteAndKill(index, complete);
    }
}

// Goes through the pool rather than `active`, so nested and paused tweens count as well; a
// selection's Count leaves nested ones out.
int Tween::ActiveCount() {
    int n = 0;
    for (const Record& r : S().pool) n += r.inUse && !r.killed;
    return n;
}

void Tween::SetDefaultEase(Ease::Type ease) {
    // Copied into a tweener when it is created, so existing tweens keep their ease.
    S().defaultEase = ease;
}
Ease::Type Tween::DefaultEase() {
    return S().defaultEase;
}

Engine::Sequence Tween::Sequence() {
    return TweenSystem::CreateSequence();
}

TweenHandle Tween::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale,
                               Object* owner) {
    TweenHandle call = TweenSystem::CreateDelayedCall(delay, std::move(callback), ignoreTimeScale);
    // Linking the call to its owner means that it is dropped without running if the owner is
    // destroyed first.
    return owner ? call.SetLink(owner) : call;
}

namespace {
// A playing tween needs every frame once its delay is over; a delayed call (a tween that is
// all delay) needs the frame where its delay ends.
double TweensDue() {
    double soonest = std::numeric_limits<double>::infinity();
    for (const std::uint32_t index : S().active) {
        const Record& r = At(index);
        if (!r.inUse || r.killed || r.parent != kNone || !r.playing || r.completed) continue;
        const double left = std::max(0.0, r.delay - r.time);
        const double wait = r.independent ? left : UnscaledSecondsFor(left);
        // Nothing can be due sooner than now, so the search ends here.
        if (wait <= 0) return 0;
        soonest = std::min(soonest, wait);
    }
    return soonest;
}
}  // namespace

ModuleDef TweenModule() {
    return {.name = "tweens",
            .phases = {{FramePhase::Tweens, PhaseOrder::Tweens, UpdateAll}},
            .reset = ResetState,
            .destroyed = Destroyed,
            .secondsUntilDue = TweensDue};
}

TweenHandle Tween::Float(float from, float to, float duration, std::function<void(float)> onValue) {
    // The getter returns the fixed `from`, so the start does not depend on any outside state.
    return TweenSystem::CreateTweener(
        std::make_unique<ValueCore<float>>([from] { return from; }, std::move(onValue), to), duration);
}

namespace {
template <class T>
TweenHandle ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    return TweenSystem::CreateTweener(
        std::make_unique<ValueCore<T>>(std::move(getter), std::move(setter), end), duration);
}
}  // namespace

TweenHandle Tween::ToValue(std::function<float()> getter, std::function<void(float)> setter, float end,
                           float duration) {
    return ValueTween(std::move(getter), std::move(setter), end, duration);
}
TweenHandle Tween::ToValue(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end,
                           float duration) {
    return ValueTween(std::move(getter), std::move(setter), end, duration);
}
TweenHandle Tween::ToValue(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
                           float duration) {
    return ValueTween(std::move(getter), std::move(setter), end, duration);
}
TweenHandle Tween::ToValue(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                           float duration) {
    return ValueTween(std::move(getter), std::move(setter), end, duration);
}

// ---- TweenSystem ----

TweenHandle TweenSystem::CreateTweener(std::unique_ptr<TweenCore> core, float duration) {
    const std::uint32_t index = Allocate(Kind::Tweener);
    Record& r = At(index);
    r.core = std::move(core);
    // A negative duration becomes 0, which completes one loop per update. For a tween later made
    // speed-based this number is the speed.
    r.duration = std::max(0.f, duration);
    return MakeHandle(index, r.generation);
}

Sequence TweenSystem::CreateSequence() {
    const std::uint32_t index = Allocate(Kind::Sequence);
    return MakeSequence(index, At(index).generation);
}

// A tween with a delay, no core and no duration. When the delay is over Goto hands it to
// GotoZeroDuration, which finishes its single loop at once; the callback runs as OnComplete and
// autoKill then removes the tween.
TweenHandle TweenSystem::CreateDelayedCall(float delay, std::function<void()> callback,
                                           bool ignoreTimeScale) {
    const std::uint32_t index = Allocate(Kind::Tweener);
    Record& r = At(index);
    r.delay = std::max(0.f, delay);
    r.independent = ignoreTimeScale;
    r.onComplete = std::move(callback);
    return MakeHandle(index, r.generation);
}

}  // namespace Engine
