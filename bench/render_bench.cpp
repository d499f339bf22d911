// Off-screen rendering cost: a frame of 500 sprites and 100 UI elements (images and
// texts on an overlay canvas) at 1280x720 on the software backend, drawn alone and as a
// whole idle frame of the loop, and the heap allocations such a frame makes when nothing
// changes. The counter allocs_per_frame counts operator new calls (replaced by
// bench/alloc_counter.cpp) per frame.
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
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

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

// 100 UI elements on an overlay canvas: 60 tinted images and 40 short texts.
void BuildInterface() {
    Canvas* canvas = Canvas::CreateRoot("Canvas");
    for (int i = 0; i < 100; ++i) {
        GameObject* o = GameObject::Create(i < 60 ? "Image" : "Text", canvas->transform());
        RectTransform* rt = o->rectTransform();
        rt->sizeDelta = {110, 50};
        rt->anchoredPosition = {static_cast<float>(i % 10) * 120.f - 540.f,
                                static_cast<float>(i / 10) * 60.f - 270.f};
        if (i < 60) {
            o->AddComponent<Image>()->color = {0.2f + 0.01f * static_cast<float>(i), 0.6f, 0.9f, 0.8f};
        } else {
            auto* text = o->AddComponent<Text>();
            text->text = "Label " + std::to_string(i);
            text->fontSize = 18;
        }
    }
}

// Builds the scene and interface on a clean engine, then counts what each `frame` costs.
template <class Frame>
void MeasureFrames(benchmark::State& state, bool withEventSystem, Frame frame) {
    Log::SetEchoToStderr(false);
    Testing::Harness harness;
    if (!Renderer::Init({.headless = true, .width = 1280, .height = 720})) {
        state.SkipWithError("the off-screen renderer did not start");
        return;
    }
    BuildScene();
    BuildInterface();
    if (withEventSystem) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    harness.StepFrames(3);  // buffers grow and textures reach the backend
    std::int64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        Bench::StartCountingAllocations();
        frame(harness);
        allocations += Bench::StopCountingAllocations();
        ++frames;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(frames, 1)));
}

void BM_Frame500SpritesAnd100UiElements(benchmark::State& state) {
    MeasureFrames(state, false, [](Testing::Harness&) { Renderer::RenderFrame(); });
}
BENCHMARK(BM_Frame500SpritesAnd100UiElements)->Unit(benchmark::kMillisecond);

// A whole frame of the loop (input, event dispatch, updates, drawing) with nobody touching
// the screen, the state a game's interface spends most of its time in.
void BM_IdleFrameWithInterface(benchmark::State& state) {
    MeasureFrames(state, true, [](Testing::Harness& harness) { harness.StepFrames(1); });
}
BENCHMARK(BM_IdleFrameWithInterface)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
