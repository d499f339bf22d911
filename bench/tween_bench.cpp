// The per-frame cost of 10,000 running tweens of mixed kinds (moves, rotations, scales,
// paths, punches, shakes, jumps, value tweens and looping sequences), beside the same scene
// with no tweens, so that the difference is the tween update. The counter allocs_per_frame
// reports the heap allocations (operator new, replaced by
// bench/alloc_counter.cpp) made per
// frame in that steady state; the target is zero.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/modules.h"
#include "engine/tween/tween.h"

namespace {

using namespace Engine;

constexpr int kTweens = 10000;
constexpr double kFrame = 1.0 / 60.0;

// One endless tween of the kind picked by `i`; sequences count as one tween each.
void AddTween(Transform* t, int i, float& sink) {
    const float d = 0.5f + 0.01f * static_cast<float>(i % 50);
    switch (i % 10) {
        case 0:
            Tween::Move(t, {3, 1, 0}, d).SetLoops(-1, LoopType::Yoyo);
            break;
        case 1:
            Tween::LocalRotate(t, {0, 0, 360}, d).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
            break;
        case 2:
            Tween::Scale(t, 1.5f, d).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo);
            break;
        case 3:
            Tween::Path(t, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, d, PathType::CatmullRom)
                .SetLoops(-1, LoopType::Yoyo);
            break;
        case 4:
            Tween::PunchScale(t, {0.2f, 0.2f, 0}, d).SetLoops(-1);
            break;
        case 5:
            Tween::ShakePosition(t, d, {0.1f, 0.1f, 0}).SetLoops(-1);
            break;
        case 6:
            Tween::Jump(t, {2, 0, 0}, 1, 2, d).SetLoops(-1, LoopType::Yoyo);
            break;
        case 7:
            Tween::Float(0, 1, d, [&sink](float v) { sink += v; }).SetEase(Ease::InOutElastic).SetLoops(-1);
            break;
        case 8:
            Tween::AnchorPos(t->gameObject()->EnsureRectTransform(), {10, 5}, d).SetLoops(-1, LoopType::Yoyo);
            break;
        default: {
            auto s = Tween::Sequence();
            s.Append(Tween::MoveX(t, 2, d)).Join(Tween::ScaleY(t, 2, d)).AppendCallback([&sink] {
                sink += 1;
            });
            s.SetLoops(-1, LoopType::Yoyo);
        }
    }
}

// Sets up the scene (with or without tweens), warms it up, then times frames.
void RunScene(benchmark::State& state, bool withTweens) {
    Log::SetEchoToStderr(false);
    Runtime::InstallModules(EngineModules());
    Runtime::Reset();
    Runtime::SetClock(std::make_unique<TestClock>(kFrame));
    float sink = 0;
    std::vector<Transform*> transforms;
    transforms.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) transforms.push_back(GameObject::Create("Tweened")->transform());
    if (withTweens)
        for (int i = 0; i < kTweens; ++i) AddTween(transforms[i], i, sink);
    // Past the first loops, so every start value is read and every record is in use.
    for (int i = 0; i < 120; ++i) Runtime::RunFrame(kFrame);

    std::int64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        Runtime::RunFrame(kFrame);
        allocations += Bench::StopCountingAllocations();
        ++frames;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
    state.counters["active_tweens"] = Tween::ActiveCount();
    Runtime::Reset();
}

void BM_FrameWith10000Tweens(benchmark::State& state) {
    RunScene(state, true);
}
void BM_FrameWithoutTweens(benchmark::State& state) {
    RunScene(state, false);
}

BENCHMARK(BM_FrameWith10000Tweens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
