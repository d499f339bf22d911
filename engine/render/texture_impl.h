// Internal to engine/render: what a Texture holds, and the SDL set-up shared by the
// render files. Other modules use draw.h and never see SDL.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/draw.h"

namespace Engine {

struct Texture::Impl {
    // RGBA32 pixels kept in memory, so the backend copy can be made again on a new backend.
    SDL_Surface* pixels = nullptr;
    // The copy on the backend that made it (generation), null until first drawn.
    SDL_Texture* uploaded = nullptr;
    std::uint64_t uploadedGeneration = 0;
    // A backend that failed to take this image is not asked again every frame.
    std::uint64_t failedGeneration = 0;
    std::string debugName;
    ~Impl();
};

namespace RenderInternal {

// Starts SDL_ttf and SDL_image once per process; false (logged) when they fail. Needs no display.
bool EnsureSdl();
// Starts SDL's video subsystem once per process (for a window); false (logged) when it fails.
bool EnsureVideo();
// A texture that takes ownership of an RGBA32 surface (null: an empty handle).
Texture AdoptSurface(SDL_Surface* rgba, std::string_view debugName);
// The backend copy of a texture on `renderer`, made when missing; null when it fails.
SDL_Texture* Upload(Texture::Impl& impl, SDL_Renderer* renderer, std::uint64_t generation);
// Destroys every backend copy (the backend is going away).
void DropUploads();
// The world pass: every enabled camera draws the sprites it sees (sprite_renderer.cpp).
void DrawWorld(RenderTarget& target);
// The window flags a window needs for SDL's render driver of this name ("opengl",
// "opengles2", "software", ...): made without them, the renderer would make the window again.
Uint32 WindowFlagsForRenderDriver(std::string_view driver);
// Logs a warning the first time `key` is seen in this process (what the platform cannot do).
void WarnOnce(std::string_view key, std::string_view message);

}  // namespace RenderInternal
}  // namespace Engine
