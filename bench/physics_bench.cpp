// The fixed-step cost of 2D physics: 200 dynamic circles bouncing in a walled box and 50
// kinematic box triggers circling through them (moved with MovePosition every step), so that
// the step, the transform synchronisation, the trigger pass and the contact reports all work.
// The counter allocs_per_step reports the heap allocations (operator new, replaced by
// bench/alloc_counter.cpp) made per step in steady state; the target is zero. Box2D's own
// block and stack allocators take their memory with malloc, which this counter does not see.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/modules.h"
#include "engine/physics/physics2d.h"

namespace {

using namespace Engine;

constexpr int kBodies = 200;
constexpr int kTriggers = 50;
constexpr float kStep = 0.02f;
constexpr float kHalf = 12;

struct Circler {
    Rigidbody2D* body;
    Vector2 center;
    float radius, speed, phase;
};

void Wall(Vector2 a, Vector2 b) {
    GameObject* o = GameObject::Create("Wall");
    auto* edge = o->AddComponent<EdgeCollider2D>();
    edge->points = {a, b};
    edge->bounciness = 1;
    edge->friction = 0;
}

void BM_FixedStep200BodiesAnd50Triggers(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    Runtime::InstallModules(EngineModules());
    Runtime::Reset();
    Physics2D::SetGravity({0, 0});
    Wall({-kHalf, -kHalf}, {kHalf, -kHalf});
    Wall({kHalf, -kHalf}, {kHalf, kHalf});
    Wall({kHalf, kHalf}, {-kHalf, kHalf});
    Wall({-kHalf, kHalf}, {-kHalf, -kHalf});
    for (int i = 0; i < kBodies; ++i) {
        GameObject* o = GameObject::Create("Ball");
        const float x = -10.f + static_cast<float>(i % 20), y = -10.f + static_cast<float>(i / 20) * 2;
        o->transform()->SetPosition({x, y});
        auto* c = o->AddComponent<CircleCollider2D>();
        c->radius = 0.3f;
        c->bounciness = 1;
        c->friction = 0;
        auto* rb = o->AddComponent<Rigidbody2D>();
        rb->drag = 0;
        rb->SetVelocity({std::cos(static_cast<float>(i)) * 4, std::sin(static_cast<float>(i)) * 4});
    }
    std::vector<Circler> circlers;
    for (int i = 0; i < kTriggers; ++i) {
        GameObject* o = GameObject::Create("Gate");
        o->AddComponent<BoxCollider2D>()->isTrigger = true;
        auto* rb = o->AddComponent<Rigidbody2D>();
        rb->bodyType = RigidbodyType2D::Kinematic;
        circlers.push_back({rb,
                            {-8.f + static_cast<float>(i % 10) * 1.8f, -8.f + static_cast<float>(i / 10) * 4},
                            2.f,
                            1.f + 0.02f * static_cast<float>(i),
                            static_cast<float>(i)});
    }
    float t = 0;
    auto step = [&] {
        t += kStep;
        for (const Circler& c : circlers)
            c.body->MovePosition(c.center +
                                 Vector2{std::cos(t * c.speed + c.phase), std::sin(t * c.speed + c.phase)} *
                                     c.radius);
        Physics2D::Simulate(kStep);
    };
    // Past the start, so contacts, pairs and report lists have reached their working sizes.
    for (int i = 0; i < 500; ++i) step();

    std::int64_t allocations = 0, steps = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        step();
        allocations += Bench::StopCountingAllocations();
        ++steps;
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0);
    Runtime::Reset();
}

BENCHMARK(BM_FixedStep200BodiesAnd50Triggers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
