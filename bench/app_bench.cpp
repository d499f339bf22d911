// The whole game at rest: the start-up hooks run, the boot fades from InitScene into
// MainMenu, then idle frames of the running game are timed on the off-screen backend.
// The counter allocs_per_frame counts heap allocations per idle frame (target zero).
// The logic-only variant is the headless run as the program makes it (frames not drawn
// unless asked for), and x_real_time says how many seconds of game time (60 frames a
// second) pass per second of the run.
#include <benchmark/benchmark.h>

#include "app/registry.h"
#include "app/startup.h"
#include "bench/alloc_counter.h"
#include "engine/core/scenedata.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace {

void IdleMainMenu(benchmark::State& state, bool draw) {
    Engine::Log::SetEchoToStderr(false);
    Engine::Testing::Harness harness;
    harness.UseAssets(PROFESSIONS_ASSETS_DIR);
    Professions::RegisterComponentTypes();
    Engine::SceneManager::SetContentLoader(Engine::SceneFile::LoadInto);
    if (!Engine::Renderer::Init({.headless = true, .width = 1280, .height = 720, .drawEveryFrame = draw})) {
        state.SkipWithError("the off-screen renderer did not start");
        return;
    }
    const Kormo::StartupHooks hooks = Professions::MakeStartupHooks();
    hooks.Run(Kormo::StartupPhase::BeforeFirstScene);
    harness.LoadScene("InitScene");
    hooks.Run(Kormo::StartupPhase::AfterFirstScene);
    harness.StepFrames(240);  // the boot fade is over and every buffer has grown
    if (Engine::SceneManager::GetActiveScene().name() != "MainMenu") {
        state.SkipWithError("the boot did not reach MainMenu");
        return;
    }
    std::int64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        harness.StepFrames(1);
        allocations += Bench::StopCountingAllocations();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1));
    if (!draw)
        state.counters["x_real_time"] =
            benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}

void BM_IdleFrameInMainMenu(benchmark::State& state) {
    IdleMainMenu(state, true);
}
BENCHMARK(BM_IdleFrameInMainMenu)->Unit(benchmark::kMillisecond);

void BM_IdleLogicFrameInMainMenu(benchmark::State& state) {
    IdleMainMenu(state, false);
}
BENCHMARK(BM_IdleLogicFrameInMainMenu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
