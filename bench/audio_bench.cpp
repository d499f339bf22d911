// The cost of mixing 32 sources at once on the loopback device: 30 decoded looping tones at
// mixed pitches (so most are resampled) and 2 long clips streamed from their files. Each
// iteration runs one frame of 1/60 s, which renders that much sound. realtime_ratio is the
// process CPU time per second of rendered sound (0.01 means 1% of one core); allocs_per_frame
// counts the heap allocations per frame while they play (operator new, replaced by
// bench/alloc_counter.cpp); the target is zero.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/modules.h"
#include "engine/testing/tones.h"

namespace {

using namespace Engine;

constexpr int kSources = 32;
constexpr int kStreamed = 2;
constexpr double kFrame = 1.0 / 60.0;

void BM_Mix32Sources(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    Runtime::InstallModules(EngineModules());
    Runtime::Reset();
    Runtime::SetClock(std::make_unique<TestClock>(kFrame));
    AudioDevice::Open({});
    const auto folder = std::filesystem::temp_directory_path() / "professions-audio-bench";
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < kSources - kStreamed; ++i)
        clips.push_back(Testing::MakeTone({.hertz = 220.f + 20.f * static_cast<float>(i),
                                           .seconds = 0.5f + 0.05f * static_cast<float>(i),
                                           .amplitude = 0.02f}));
    for (int i = 0; i < kStreamed; ++i)
        clips.push_back(AudioClip::Load(Testing::WriteToneFile(
            folder,
            {.name = "Music" + std::to_string(i), .seconds = 12.f, .amplitude = 0.02f, .frequency = 44100})));
    for (int i = 0; i < kSources; ++i) {
        auto* source = GameObject::Create("Source")->AddComponent<AudioSource>();
        source->SetClip(clips[static_cast<std::size_t>(i)]);
        source->SetLoop(true);
        source->SetPitch(i % 3 == 0 ? 1.f : 0.75f + 0.05f * static_cast<float>(i % 10));
        source->Play();
    }
    for (int i = 0; i < 120; ++i) Runtime::RunFrame(kFrame);

    std::int64_t allocations = 0;
    std::int64_t frames = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        Runtime::RunFrame(kFrame);
        allocations += Bench::StopCountingAllocations();
        ++frames;
    }
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double rendered = static_cast<double>(frames) * kFrame;
    state.counters["realtime_ratio"] = benchmark::Counter(rendered > 0 ? cpu / rendered : 0.0);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
    Runtime::Reset();
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_Mix32Sources)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
