// Off-screen rendering cost: a frame of 500 sprites at 1280x720 on the software backend,
// and the heap allocations such a frame makes when nothing changes. The counter
// allocs_per_frame counts operator new calls (replaced by bench/alloc_counter.cpp) per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/testing/harness.h"

namespace {

using namespace Engine;

// 500 sprites of four textures on three layers, spread over the view.
void BuildScene() {
    SortingLayers::Set({"Background", "Default", "Foreground"});
    GameObject* cam = GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->orthographicSize = 5;
    std::vector<Sprite> sprites;
    for (int k = 0; k < 4; ++k) {
        std::vector<std::uint8_t> px(64 * 64 * 4, static_cast<std::uint8_t>(60 * k + 40));
        sprites.push_back(Sprite::FromTexture(Texture::FromPixels(64, 64, px), {0.5f, 0.5f}, 64));
    }
    const char* layers[] = {"Background", "Default", "Foreground"};
    for (int i = 0; i < 500; ++i) {
        GameObject* o = GameObject::Create("Sprite");
        o->transform()->SetPosition(
            {static_cast<float>(i % 25) * 0.7f - 8.5f, static_cast<float>(i / 25) * 0.5f - 4.8f, 0});
        o->transform()->SetLocalEulerAngles({0, 0, static_cast<float>(i * 7 % 360)});
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->SetSprite(sprites[static_cast<std::size_t>(i) % sprites.size()]);
        sr->SetSortingLayerName(layers[i % 3]);
        sr->sortingOrder = i % 5;
        sr->color = {1, 1, 1, i % 4 == 0 ? 0.5f : 1.f};
    }
}

void BM_Frame500Sprites(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    Testing::Harness harness;
    if (!Renderer::Init({.headless = true, .width = 1280, .height = 720})) {
        state.SkipWithError("the off-screen renderer did not start");
        return;
    }
    BuildScene();
    harness.StepFrames(3);  // buffers grow and textures reach the backend
    std::int64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        Renderer::RenderFrame();
        allocations += Bench::StopCountingAllocations();
        ++frames;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(frames, 1)));
}
BENCHMARK(BM_Frame500Sprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
