// Dear ImGui over the engine: the context, the SDL_Renderer backend on whatever renderer
// runs (a window or the off-screen surface), the SDL platform backend in a window, and the
// renderer's overlay seam through which the frame is drawn over everything.
#include "engine/ui/immediate_gui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace Engine {
namespace {

struct Entry {
    std::uint64_t token;
    bool owned;
    Handle<Object> owner;
    ImmediateGui::DrawFn draw;
};

struct GuiState {
    std::vector<Entry> entries;
    std::uint64_t nextToken = 1;
    ImGuiContext* context = nullptr;
    // The renderer the backends were set up on, and whether its window has the platform one.
    SDL_Renderer* backendRenderer = nullptr;
    bool platformBackend = false;
    bool frameReady = false;
    bool overlaySet = false;
    std::int64_t frames = 0;
};

GuiState& State() {
    static GuiState state;
    return state;
}

// Only what the platform backend reads, and only from the main thread's pump.
int WatchEvents(void*, SDL_Event* event) {
    auto& s = State();
    if (!s.platformBackend || !s.context) return 0;
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEWHEEL:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_WINDOWEVENT:
            ImGui::SetCurrentContext(s.context);
            ImGui_ImplSDL2_ProcessEvent(event);
            break;
        default:
            break;
    }
    return 0;
}

void ReleaseBackends() {
    auto& s = State();
    if (!s.backendRenderer) return;
    ImGui::SetCurrentContext(s.context);
    if (s.platformBackend) {
        SDL_DelEventWatch(WatchEvents, nullptr);
        ImGui_ImplSDL2_Shutdown();
        s.platformBackend = false;
    }
    ImGui_ImplSDLRenderer_Shutdown();
    s.backendRenderer = nullptr;
    s.frameReady = false;
}

void DrawOverlay(SDL_Renderer* renderer) {
    auto& s = State();
    if (!s.context || !s.frameReady || renderer != s.backendRenderer) return;
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

void EnsureContext() {
    auto& s = State();
    if (s.context) return;
    s.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The default font at twice its design size, so that tools scaling it up stay sharp.
    ImFontConfig font;
    font.SizePixels = 26;
    io.Fonts->AddFontDefault(&font);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

// Follows the running renderer: the backends move to a new one, and the overlay seam is set.
void FollowRenderer() {
    auto& s = State();
    SDL_Renderer* renderer = Renderer::nativeRenderer();
    if (renderer != s.backendRenderer) {
        ReleaseBackends();
        if (renderer) {
            ImGui_ImplSDLRenderer_Init(renderer);
            if (SDL_Window* window = SDL_RenderGetWindow(renderer)) {
                ImGui_ImplSDL2_InitForSDLRenderer(window);
                SDL_AddEventWatch(WatchEvents, nullptr);
                s.platformBackend = true;
            }
            s.backendRenderer = renderer;
        }
    }
    if (renderer && !s.overlaySet) {
        Renderer::SetNativeOverlay({DrawOverlay, [](SDL_Renderer* r) {
                                        if (r == State().backendRenderer) ReleaseBackends();
                                    }});
        s.overlaySet = true;
    }
}

void StopOverlay() {
    auto& s = State();
    s.frameReady = false;
    if (s.overlaySet) {
        Renderer::SetNativeOverlay({});
        s.overlaySet = false;
    }
}

void FeedPointer() {
    ImGuiIO& io = ImGui::GetIO();
    const float w = static_cast<float>(std::max(1, Platform::ScreenWidth()));
    const float h = static_cast<float>(std::max(1, Platform::ScreenHeight()));
    io.DisplaySize = {w, h};
    const float dt = Time::unscaledDeltaTime();
    io.DeltaTime = dt > 0 ? dt : 1.f / 60.f;
    const Vector3 p = Input::mousePosition();
    // The engine counts rows up from the bottom, ImGui down from the top.
    io.MousePos = {p.x, h - 1 - p.y};
    for (int b = 0; b < 3; ++b)
        // A press and release within one frame still reads as held for that frame.
        io.MouseDown[b] = Input::GetMouseButton(b) || Input::GetMouseButtonDown(b);
    const Vector2 wheel = Input::mouseScrollDelta();
    io.MouseWheel = wheel.y;
    io.MouseWheelH = wheel.x;
}

}  // namespace

std::uint64_t ImmediateGui::Add(Object* owner, DrawFn draw) {
    auto& s = State();
    const std::uint64_t token = s.nextToken++;
    if (draw) s.entries.push_back({token, owner != nullptr, Handle<Object>(owner), std::move(draw)});
    return token;
}

void ImmediateGui::Remove(std::uint64_t token) {
    auto& s = State();
    for (auto& e : s.entries)
        if (e.token == token) e.draw = nullptr;
}

int ImmediateGui::count() {
    int n = 0;
    for (const auto& e : State().entries)
        if (e.draw && (!e.owned || e.owner)) ++n;
    return n;
}

std::int64_t ImmediateGui::framesBuilt() {
    return State().frames;
}

void ImmediateGui::BuildFrame() {
    auto& s = State();
    std::erase_if(s.entries, [](const Entry& e) { return !e.draw || (e.owned && !e.owner); });
    if (s.entries.empty()) {
        StopOverlay();
        return;
    }
    EnsureContext();
    ImGui::SetCurrentContext(s.context);
    FollowRenderer();
    if (s.backendRenderer) ImGui_ImplSDLRenderer_NewFrame();
    if (s.platformBackend) ImGui_ImplSDL2_NewFrame();
    FeedPointer();
    ImGui::NewFrame();
    // By index: a function may add another, which then runs from the next frame on.
    const std::size_t n = s.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!s.entries[i].draw || (s.entries[i].owned && !s.entries[i].owner)) continue;
        const DrawFn draw = s.entries[i].draw;
        bool failed = true;
        try {
            draw();
            failed = false;
        } catch (const std::exception& e) {
            Log::Exception(std::string("ImmediateGui: ") + e.what());
        } catch (...) {
            Log::Exception("ImmediateGui: unknown exception");
        }
        // A tool that threw between a Begin and its End (or a push and its pop) would leave
        // the frame unbalanced, which the library treats as a fatal misuse: close what it left.
        if (failed) ImGui::ErrorCheckEndFrameRecover(nullptr);
    }
    ImGui::Render();
    s.frameReady = true;
    ++s.frames;
}

ModuleDef ImmediateGuiModule() {
    return {.name = "ui.immediate_gui",
            .phases = {{FramePhase::Render, PhaseOrder::ImmediateGui, ImmediateGui::BuildFrame}},
            .reset = [] {
                auto& s = State();
                StopOverlay();
                ReleaseBackends();
                if (s.context) ImGui::DestroyContext(s.context);
                s.context = nullptr;
                s.entries.clear();
                s.frames = 0;
            }};
}

}  // namespace Engine
