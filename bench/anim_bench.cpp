// Animation cost: 20 skeletons of 15 bones playing a looping animation that keys every
// bone, plus 500 particles (five systems of 100), on the off-screen backend at 1280x720.
// The logic (posing and simulating) and the drawing are measured apart, then as a whole
// frame of the loop; allocs_per_frame counts operator new calls (bench/alloc_counter.cpp)
// per frame in steady state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/alloc_counter.h"
#include "engine/anim/particles.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace {

using namespace Engine;

// The test rig's sprites serve as the parts.
const std::string kAssets =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "engine/anim/tests/data").string();

// A chain of 15 bones, each with a slot, and an animation keying rotation, position and
// scale of every bone with eased and linear keys.
std::string FifteenBoneRig() {
    std::string bones, slots, attachments, timelines;
    for (int i = 0; i < 15; ++i) {
        std::string n = "b" + std::to_string(i);
        bones += std::string(i ? "," : "") + R"({"name": ")" + n + "\"" +
                 (i ? R"(, "parent": "b)" + std::to_string(i - 1) + "\"" : "") + R"(, "position": [0, 0.2]})";
        slots += std::string(i ? "," : "") + R"({"name": ")" + n + R"(", "bone": ")" + n +
                 R"(", "attachment": "part"})";
        attachments += std::string(i ? "," : "") + R"({"slot": ")" + n + R"(", "name": "part", "sprite": ")" +
                       (i % 2 ? "Sprites/Arm" : "Sprites/Body") + "\"}";
        timelines +=
            std::string(i ? "," : "") + R"({"bone": ")" + n +
            R"(", "property": "rotation", "keys": [{"time": 0, "value": -10, "curve": "InOutSine"},
                         {"time": 0.5, "value": 10}, {"time": 1, "value": -10}]},
                     {"bone": ")" +
            n +
            R"(", "property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [0.1, 0]}]},
                     {"bone": ")" +
            n +
            R"(", "property": "scale", "keys": [{"time": 0, "value": [1, 1]}, {"time": 1, "value": [1.2, 1]}]})";
    }
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots +
           R"(], "skins": [{"name": "default", "attachments": [)" + attachments +
           R"(]}], "animations": [{"name": "sway", "duration": 1, "timelines": [)" + timelines + "]}]}";
}

void BuildScene() {
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 5;
    auto rig = SkeletonData::Parse(FifteenBoneRig(), "bench rig");
    for (int i = 0; i < 20; ++i) {
        GameObject* o = GameObject::Create("Kid");
        o->transform()->SetPosition({static_cast<float>(i % 10) * 1.6f - 8, i < 10 ? -4.f : 0.5f, 0});
        auto* s = o->AddComponent<SkeletonAnimation>();
        s->SetSkeletonData(rig);
        s->SetAnimation(0, "sway", true);
        s->sortingOrder = i;
    }
    for (int i = 0; i < 5; ++i) {
        GameObject* o = GameObject::Create("Sparks");
        o->SetActive(false);
        o->transform()->SetPosition({static_cast<float>(i) * 3 - 6, 3, 0});
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->maxParticles = 100;
        ps->rateOverTime = 200;  // the pool stays full: 100 alive, the rest refused
        ps->startLifetime = {1, 2};
        ps->startSpeed = {0.5f, 1.5f};
        ps->gravity = {0, -1};
        ps->shape = ParticleShape::Circle;
        ps->radius = 0.3f;
        ps->colorOverLifetime = {Color::White(), Color{1, 1, 1, 0}};
        ps->sizeOverLifetime = {1, 2};
        ps->SetSprite("Sprites/Spark");
        o->SetActive(true);
    }
}

template <class Frame>
void Measure(benchmark::State& state, Frame frame) {
    Log::SetEchoToStderr(false);
    Testing::Harness harness;
    SceneManager::SetAssetsRoot(kAssets);
    if (!Renderer::Init({.headless = true, .width = 1280, .height = 720})) {
        state.SkipWithError("the off-screen renderer did not start");
        return;
    }
    BuildScene();
    harness.StepFrames(180);  // the pools fill and the buffers grow
    int alive = 0;
    ParticleSystem::ForEachEnabled([&](ParticleSystem& ps) { alive += ps.particleCount(); });
    std::int64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        frame(harness);
        allocations += Bench::StopCountingAllocations();
        ++frames;
    }
    state.counters["particles"] = alive;
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(frames, 1)));
}

// Posing the skeletons and simulating the particles for one 60 Hz frame.
void BM_AnimLogic20SkeletonsAnd500Particles(benchmark::State& state) {
    Measure(state, [](Testing::Harness&) {
        SkeletonAnimation::ForEachEnabled([](SkeletonAnimation& s) { s.Advance(1.f / 60); });
        ParticleSystem::ForEachEnabled([](ParticleSystem& ps) { ps.Simulate(1.f / 60); });
    });
}
BENCHMARK(BM_AnimLogic20SkeletonsAnd500Particles)->Unit(benchmark::kMicrosecond);

// Drawing them: 300 skeleton parts and 500 particles.
void BM_AnimDraw20SkeletonsAnd500Particles(benchmark::State& state) {
    Measure(state, [](Testing::Harness&) { Renderer::RenderFrame(); });
}
BENCHMARK(BM_AnimDraw20SkeletonsAnd500Particles)->Unit(benchmark::kMillisecond);

// A whole frame of the loop.
void BM_AnimFrame20SkeletonsAnd500Particles(benchmark::State& state) {
    Measure(state, [](Testing::Harness& harness) { harness.StepFrames(1); });
}
BENCHMARK(BM_AnimFrame20SkeletonsAnd500Particles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
