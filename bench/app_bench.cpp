// The whole game at rest: the start-up hooks run, the boot fades from InitScene into
// MainMenu, then idle frames of the running game are timed on the off-screen backend.
// The counter allocs_per_frame counts heap allocations per idle frame (target zero).
// The logic-only variant is the headless run as the program makes it (frames not drawn
// unless asked for), and x_real_time says how many seconds of game time (60 frames a
// second) pass per second of the run.
// The window variant runs the main menu in a window on SDL's dummy video driver (SDL's
// software renderer on the window's surface, partial redraws over the kept frame): its
// counters say how many frames a second of game time change the picture while the kids
// rest (changed_per_s) and what a changed and an unchanged frame cost (changed_ms,
// unchanged_ms); a window left alone runs little more than those changed frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "app/registry.h"
#include "app/startup.h"
#include "bench/alloc_counter.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace {

// Boots the game on `def`'s renderer until the main menu is up and at rest; false (with the
// benchmark's error set) when it does not get there.
bool BootToMainMenu(benchmark::State& state, Engine::Testing::Harness& harness,
                    const Engine::RendererDef& def) {
    Engine::Log::SetEchoToStderr(false);
    harness.UseAssets(PROFESSIONS_ASSETS_DIR);
    // The rigs, sounds and voices made by the build, as the program finds them.
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    Professions::RegisterComponentTypes();
    Engine::SceneManager::SetContentLoader(Engine::SceneFile::LoadInto);
    if (!Engine::Renderer::Init(def)) {
        state.SkipWithError("the renderer did not start");
        return false;
    }
    const Kormo::StartupHooks hooks = Professions::MakeStartupHooks();
    hooks.Run(Kormo::StartupPhase::BeforeFirstScene);
    harness.LoadScene("InitScene");
    hooks.Run(Kormo::StartupPhase::AfterFirstScene);
    harness.StepFrames(240);  // the boot fade is over and every buffer has grown
    if (Engine::SceneManager::GetActiveScene().name() != "MainMenu") {
        state.SkipWithError("the boot did not reach MainMenu");
        return false;
    }
    return true;
}

void IdleMainMenu(benchmark::State& state, bool draw) {
    Engine::Testing::Harness harness;
    if (!BootToMainMenu(state, harness,
                        {.headless = true, .width = 1280, .height = 720, .drawEveryFrame = draw}))
        return;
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

void BM_WindowFrameInMainMenu(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // a window without a display
    Engine::Testing::Harness harness;
    if (!BootToMainMenu(state, harness, {.headless = false, .width = 1280, .height = 720, .vsync = false}))
        return;
    using Clock = std::chrono::steady_clock;
    std::int64_t frames = 0, changed = 0;
    double changedSeconds = 0, unchangedSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        harness.StepFrames(1);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ++frames;
        if (Engine::Renderer::frameUnchanged()) {
            unchangedSeconds += seconds;
        } else {
            changedSeconds += seconds;
            ++changed;
        }
    }
    const double unchanged = static_cast<double>(frames - changed);
    state.counters["changed_per_s"] =
        benchmark::Counter(static_cast<double>(changed) * 60.0 / static_cast<double>(frames ? frames : 1));
    state.counters["changed_ms"] =
        benchmark::Counter(changed ? 1000 * changedSeconds / static_cast<double>(changed) : 0);
    state.counters["unchanged_ms"] =
        benchmark::Counter(unchanged > 0 ? 1000 * unchangedSeconds / unchanged : 0);
}
// Nine seconds of game time: the kids' resting loops (3 s and 4.5 s) repeat every 9 s.
BENCHMARK(BM_WindowFrameInMainMenu)->Unit(benchmark::kMillisecond)->Iterations(540);

}  // namespace

BENCHMARK_MAIN();
