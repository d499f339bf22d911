// The per-frame cost of a scene of 1,000 objects, each with a component that does a little
// work in Update and (in the second benchmark) a routine that runs forever, yielding the
// next frame or short waits. The counter allocs_per_frame reports the heap allocations
// (operator new, replaced by bench/alloc_counter.cpp) made per frame in that steady state;
// the target is zero.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/modules.h"
#include "engine/routine/routine.h"

namespace {

using namespace Engine;

constexpr int kObjects = 1000;
constexpr double kFrame = 1.0 / 60.0;

// Drifts and turns a little every frame.
struct Drifter : Component {
    Vector3 velocity{0.5f, -0.25f, 0};
    ENGINE_COMPONENT(Drifter)
    void Update() override {
        Transform* t = transform();
        t->SetLocalPosition(t->localPosition() + velocity * Time::deltaTime());
        t->Rotate({0, 0, 45.f * Time::deltaTime()});
    }
};

// Pulses the scale forever: half of them every frame, the others every 0.05 s.
Routine Pulse(Transform& transform, bool everyFrame) {
    float phase = 0;
    for (;;) {
        phase += 0.1f;
        const float s = 1.f + 0.05f * std::sin(phase);
        transform.SetLocalScale({s, s, 1});
        if (everyFrame)
            co_yield nullptr;
        else
            co_yield WaitForSeconds(0.05f);
    }
}

void BuildScene(bool withRoutines) {
    Runtime::InstallModules(EngineModules());
    Runtime::Reset();
    Log::SetEchoToStderr(false);
    for (int i = 0; i < kObjects; ++i) {
        GameObject* object = GameObject::Create("Mover");
        auto* drifter = object->AddComponent<Drifter>();
        if (withRoutines) StartCoroutine(*drifter, Pulse(*object->transform(), i % 2 == 0));
    }
    // Warm up: Start runs, lists reach their size, every wait kind has come round.
    for (int i = 0; i < 30; ++i) Runtime::RunFrame(kFrame);
}

void RunFrames(benchmark::State& state, bool withRoutines) {
    Bench::StartCountingAllocations();
    BuildScene(withRoutines);
    // Shows that the counter sees the engine's allocations at all.
    state.counters["allocs_building"] = static_cast<double>(Bench::StopCountingAllocations());
    std::int64_t allocations = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        Runtime::RunFrame(kFrame);
        allocations += Bench::StopCountingAllocations();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = kObjects;
    state.counters["routines"] = static_cast<double>(RunningCoroutineCount());
    Runtime::Reset();
    Log::SetEchoToStderr(true);
}

void BM_FrameUpdatesOnly(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_FrameUpdatesAndRoutines(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(BM_FrameUpdatesOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameUpdatesAndRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
