// The frame loop (its order is written down in runtime.h) and application events.
#include "engine/core/runtime.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace Engine {
namespace {

struct PhaseHandler {
    std::uint64_t token;
    FramePhase phase;
    int order;
    // Shared so that a handler removed while it runs stays alive until it returns.
    std::shared_ptr<const Runtime::Handler> handler;
};

struct LoopState {
    std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
    std::vector<PhaseHandler> handlers;
    std::vector<Runtime::Handler> resetHandlers;
    std::uint64_t nextToken = 1;
};

LoopState& State() {
    static LoopState state;
    return state;
}

void RunPhase(FramePhase phase) {
    // Index walk: a handler may add or remove handlers while the phase runs.
    auto& handlers = State().handlers;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i].phase != phase) continue;
        std::shared_ptr<const Runtime::Handler> handler = handlers[i].handler;
        try {
            (*handler)();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Frame phase handler: ") + e.what());
        }
    }
}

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

void Runtime::SetClock(std::unique_ptr<Clock> clock) {
    State().clock = std::move(clock);
}
Clock& Runtime::GetClock() {
    return *State().clock;
}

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
    if (rawDelta < 0) rawDelta = 0;
    Time::lastFrameDuration_ = static_cast<float>(rawDelta);
    float unscaled = std::min(static_cast<float>(rawDelta), Time::maximumDeltaTime_);
    ++Time::frameCount_;
    Time::unscaledDeltaTime_ = unscaled;
    Time::unscaledTime_ += unscaled;
    Time::deltaTime_ = unscaled * Time::timeScale_;

    RunPhase(FramePhase::Input);

    World::RunStarts();
    const double frameEnd = Time::time_ + Time::deltaTime_;
    const float frameDelta = Time::deltaTime_;
    // A small tolerance so that a frame of exactly one step does not lose it to rounding.
    while (Time::fixedTime_ + Time::fixedDeltaTime_ <= frameEnd + 1e-7) {
        Time::fixedTime_ += Time::fixedDeltaTime_;
        Time::inFixedStep_ = true;
        Time::time_ = Time::fixedTime_;
        Time::deltaTime_ = Time::fixedDeltaTime_;
        RunPhase(FramePhase::FixedStep);
        World::RunFixedUpdates();
        RunPhase(FramePhase::AfterFixedUpdate);
        Time::inFixedStep_ = false;
    }
    Time::time_ = frameEnd;
    Time::deltaTime_ = frameDelta;

    World::RunStarts();
    World::RunUpdates();
    RunPhase(FramePhase::Routines);
    RunPhase(FramePhase::Tweens);
    World::RunLateUpdates();
    SceneManager::ProcessLoads();
    RunPhase(FramePhase::Render);
    RunPhase(FramePhase::EndOfFrame);
    World::ProcessDestroys();
}

std::uint64_t Runtime::AddPhaseHandler(FramePhase phase, Handler handler, int order) {
    auto& s = State();
    std::uint64_t token = s.nextToken++;
    PhaseHandler entry{token, phase, order, std::make_shared<const Handler>(std::move(handler))};
    auto at =
        std::upper_bound(s.handlers.begin(), s.handlers.end(), entry,
                         [](const PhaseHandler& a, const PhaseHandler& b) { return a.order < b.order; });
    s.handlers.insert(at, std::move(entry));
    return token;
}

void Runtime::RemovePhaseHandler(std::uint64_t token) {
    std::erase_if(State().handlers, [token](const PhaseHandler& h) { return h.token == token; });
}

void Runtime::AddResetHandler(Handler handler) {
    State().resetHandlers.push_back(std::move(handler));
}

void Runtime::AddDestroyListener(std::function<void(Component&)> listener) {
    World::destroyListeners.push_back(std::move(listener));
}

void Runtime::Reset() {
    SceneManager::Reset();
    World::Reset();
    auto& s = State();
    for (auto it = s.resetHandlers.rbegin(); it != s.resetHandlers.rend(); ++it) (*it)();
    s.handlers.clear();
    Time::Reset();
    s.clock = std::make_unique<RealClock>();
    quitting_ = false;
    quitRequested_ = false;
}

void Runtime::SendApplicationPause(bool paused) {
    ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Runtime::SendApplicationFocus(bool focused) {
    ForEachActiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Runtime::SendApplicationQuit() {
    if (quitting_) return;
    quitting_ = true;
    ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); });
}

}  // namespace Engine
