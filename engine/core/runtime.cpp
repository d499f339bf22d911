// The frame loop (its order is written down in runtime.h) and application events.
#include "engine/core/runtime.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace Engine {
namespace {

// One step of a phase: a module's step, or a handler a test added.
struct PhaseEntry {
    FramePhase phase;
    // Lower runs first. Among module steps, an order can be held only once per phase.
    int order;
    bool fromTest;
    std::string_view module;
    // Null for a test handler, which is how RunPhase knows to call handler instead.
    void (*run)();
    std::uint64_t token;
    // Shared so that a test handler removed while it runs stays alive until it returns.
    std::shared_ptr<const Runtime::Handler> handler;
};

struct LoopState {
    std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
    std::vector<ModuleDef> modules;
    // Module steps by phase and order, test handlers after the module steps of their order.
    std::vector<PhaseEntry> steps;
    // Starts at 1, since module steps carry token 0.
    std::uint64_t nextToken = 1;
};

LoopState& State() {
    static LoopState state;
    return state;
}

// The phase is not compared: all phases share one list sorted by order, and RunPhase picks out its
// own entries.
bool RunsBefore(const PhaseEntry& a, const PhaseEntry& b) {
    if (a.order != b.order) return a.order < b.order;
    return !a.fromTest && b.fromTest;
}

void Insert(PhaseEntry entry) {
    auto& steps = State().steps;
    // upper_bound places an entry after its equals, so test handlers of one order run as they were
    // added: a module step at 10, then A, then B. The entry is still whole during the search, as
    // std::move only casts and insert does the moving.
    steps.insert(std::upper_bound(steps.begin(), steps.end(), entry, RunsBefore), std::move(entry));
}

void RunPhase(FramePhase phase) {
    // Index walk: a test handler may add or remove handlers while the phase runs.
    auto& steps = State().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].phase != phase) continue;
        // Caught per step, so one that throws does not keep the rest of the phase from running.
        try {
            if (steps[i].run) {
                steps[i].run();
            } else {
                std::shared_ptr<const Runtime::Handler> handler = steps[i].handler;
                (*handler)();
            }
        } catch (const std::exception& e) {
            Log::Exception(std::string("Frame phase handler: ") + e.what());
        }
    }
}

// Calls fn on each component found that is still alive, active and enabled when its turn comes, so
// one disabled by an earlier callback is skipped.
template <class F>
void ForEachActiveComponent(F&& fn) {
    // Snapshot by handle: a callback may destroy objects or add components.
    std::vector<Handle<Component>> targets;
    for (Transform* t : GameObject::FindObjectsOfType<Transform>())
        for (const auto& c : t->gameObject()->components()) targets.emplace_back(c.get());
    for (auto& h : targets)
        if (Component* c = h.Get(); c && c->isActiveAndEnabled())
            World::Guarded(*c, "application event", [&] { fn(*c); });
}

}  // namespace

// Must not be null, as GetClock and RunFrame dereference it unchecked. The old clock is destroyed,
// which ends references taken from GetClock.
void Runtime::SetClock(std::unique_ptr<Clock> clock) {
    State().clock = std::move(clock);
}
Clock& Runtime::GetClock() {
    return *State().clock;
}

// Asks the clock on every call, so it can advance within a frame, unlike the values RunFrame
// stores.
double Time::realtimeSinceStartup() {
    return Runtime::GetClock().Now();
}

void Time::Reset() {
    time_ = unscaledTime_ = fixedTime_ = 0;
    deltaTime_ = unscaledDeltaTime_ = 0;
    timeScale_ = 1;
    fixedDeltaTime_ = 0.02f;
    maximumDeltaTime_ = 1.f / 3.f;
    lastFrameDuration_ = 0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

void Runtime::RunFrame() {
    RunFrame(State().clock->NextFrameDelta());
}

void Runtime::RunFrame(double rawDelta) {
    // A clock that steps back must not make game time run backwards.
    if (rawDelta < 0) rawDelta = 0;
    Time::lastFrameDuration_ = static_cast<float>(rawDelta);
    // After a 2 second stall the game advances by only 1/3 second at the default maximum, which
    // bounds the fixed steps to catch up on. lastFrameDuration_ keeps the full 2 seconds.
    float unscaled = std::min(static_cast<float>(rawDelta), Time::maximumDeltaTime_);
    ++Time::frameCount_;
    Time::unscaledDeltaTime_ = unscaled;
    Time::unscaledTime_ += unscaled;
    // With a time scale of 0 this is 0: updates still run, but game time stands still.
    Time::deltaTime_ = unscaled * Time::timeScale_;

    RunPhase(FramePhase::Input);

    World::RunStarts();
    // Saved now, because the fixed steps overwrite time_ and deltaTime_.
    const double frameEnd = Time::time_ + Time::deltaTime_;
    const float frameDelta = Time::deltaTime_;
    // A small tolerance so that a frame of exactly one step does not lose it to rounding.
    while (Time::fixedTime_ + Time::fixedDeltaTime_ <= frameEnd + 1e-7) {
        // With 0.02 steps from 0, a frame of 0.05 runs steps at 0.02 and 0.04; the remaining 0.01
        // carries over, so the next 0.05 frame runs three, at 0.06, 0.08 and 0.10.
        Time::fixedTime_ += Time::fixedDeltaTime_;
        Time::inFixedStep_ = true;
        // Code inside a step sees the step's own time and delta, not the frame's.
        Time::time_ = Time::fixedTime_;
        Time::deltaTime_ = Time::fixedDeltaTime_;
        RunPhase(FramePhase::FixedStep);
        World::RunFixedUpdates();
        RunPhase(FramePhase::AfterFixedUpdate);
        Time::inFixedStep_ = false;
    }
    Time::time_ = frameEnd;
    Time::deltaTime_ = frameDelta;

    // Run again for whatever the fixed steps added, before the updates.
    World::RunStarts();
    World::RunUpdates();
    RunPhase(FramePhase::Routines);
    RunPhase(FramePhase::Tweens);
    World::RunLateUpdates();
    SceneManager::ProcessLoads();
    RunPhase(FramePhase::Render);
    RunPhase(FramePhase::EndOfFrame);
    // Last, so objects marked for destruction during the frame stay until every phase has run.
    World::ProcessDestroys();
}

void Runtime::InstallModules(std::span<const ModuleDef> modules) {
    auto& s = State();
    for (const ModuleDef& module : modules) {
        // Installing the same name twice keeps the first definition and adds no steps.
        const bool known =
            std::ranges::any_of(s.modules, [&](const ModuleDef& m) { return m.name == module.name; });
        if (known) continue;
        s.modules.push_back(module);
        for (const PhaseStep& step : module.phases) {
            // Test handlers do not hold an order. A module that loses a clash stays installed,
            // with its other steps and callbacks.
            const auto taken = std::ranges::find_if(s.steps, [&](const PhaseEntry& e) {
                return !e.fromTest && e.phase == step.phase && e.order == step.order;
            });
            if (taken != s.steps.end()) {
                Log::Error("Runtime: module '" + std::string(module.name) + "' takes order " +
                           std::to_string(step.order) + " of a frame phase that '" +
                           std::string(taken->module) + "' holds; its step is not run");
                continue;
            }
            Insert({step.phase, step.order, false, s.modules.back().name, step.run, 0, nullptr});
        }
    }
}

// Names come in running order; a module with two steps in the phase appears twice.
std::vector<std::string_view> Runtime::PhaseModules(FramePhase phase) {
    std::vector<std::string_view> names;
    for (const PhaseEntry& e : State().steps)
        if (e.phase == phase && !e.fromTest) names.push_back(e.module);
    return names;
}

std::uint64_t Runtime::AddTestPhaseHandler(FramePhase phase, Handler handler, int order) {
    auto& s = State();
    // Reset does not rewind the counter, so an old token cannot remove a newer handler.
    const std::uint64_t token = s.nextToken++;
    Insert({phase, order, true, "test", nullptr, token, std::make_shared<const Handler>(std::move(handler))});
    return token;
}

// An unknown or already removed token changes nothing.
void Runtime::RemoveTestPhaseHandler(std::uint64_t token) {
    std::erase_if(State().steps, [token](const PhaseEntry& e) { return e.fromTest && e.token == token; });
}

// At scale 0.5, 3 scaled seconds take 6 real ones. At scale 0 a future time is never reached,
// hence infinity, but work already due still gives 0.
double UnscaledSecondsFor(double scaledSeconds) {
    if (scaledSeconds <= 0) return 0;
    const double scale = Time::timeScale();
    return scale > 0 ? scaledSeconds / scale : std::numeric_limits<double>::infinity();
}

namespace {

// The soonest due time and the module it belongs to ("core" for the core's own work).
std::pair<double, std::string_view> Soonest() {
    double soonest = std::numeric_limits<double>::infinity();
    std::string_view who;
    auto consider = [&](double seconds, std::string_view name) {
        // Strictly sooner wins, so a tie keeps the earlier name. Written as a negation so that NaN
        // is dropped too.
        if (!(seconds < soonest)) return;
        soonest = std::max(0.0, seconds);
        who = name;
    };
    consider(World::SecondsUntilDue(), "core");
    if (SceneManager::loadsPending()) consider(0, "core");
    for (const ModuleDef& module : State().modules) {
        // Nothing can be sooner than now, so the remaining modules are not asked.
        if (soonest <= 0) break;
        if (!module.secondsUntilDue) continue;
        try {
            consider(module.secondsUntilDue(), module.name);
        } catch (const std::exception& e) {
            Log::Exception("Module " + std::string(module.name) + " telling its next due time: " + e.what());
            // A module that cannot tell counts as due now, so its work is not slept through.
            consider(0, module.name);
        }
    }
    return {soonest, who};
}

}  // namespace

double Runtime::SecondsUntilDue() {
    return Soonest().first;
}

// Repeats the whole search, asking the modules again, rather than reusing a SecondsUntilDue
// result.
std::string_view Runtime::SoonestDueModule() {
    return Soonest().second;
}

void Runtime::NotifyDestroyed(Object& object) {
    for (const ModuleDef& module : State().modules) {
        if (!module.destroyed) continue;
        // Caught per module, so the others still hear of the object.
        try {
            module.destroyed(object);
        } catch (const std::exception& e) {
            Log::Exception("Module " + std::string(module.name) + " on a destroyed object: " + e.what());
        }
    }
}

void Runtime::Reset() {
    SceneManager::Reset();
    World::Reset();
    auto& s = State();
    // In reverse, so a module is reset before those installed ahead of it. Modules and their steps
    // stay installed.
    for (auto it = s.modules.rbegin(); it != s.modules.rend(); ++it)
        if (it->reset) it->reset();
    std::erase_if(s.steps, [](const PhaseEntry& e) { return e.fromTest; });
    Time::Reset();
    s.clock = std::make_unique<RealClock>();
    quitting_ = false;
    quitRequested_ = false;
}

ModuleDef CoreModule() {
    return {.name = "core", .reset = [] {
                Resources::Reset();
                SceneManager::SetBuildList({});
                SceneManager::SetContentLoader(nullptr);
                PlayerPrefs::Reset();
                Random::Reset();
                // Last, so captured messages from the resets above are dropped as well.
                Log::ClearCaptured();
            }};
}

void Runtime::SendApplicationPause(bool paused) {
    ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Runtime::SendApplicationFocus(bool focused) {
    ForEachActiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Runtime::SendApplicationQuit() {
    if (quitting_) return;
    // Set before the callbacks, so one that calls this again returns at once; Reset clears it.
    quitting_ = true;
    ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); });
}

}  // namespace Engine
