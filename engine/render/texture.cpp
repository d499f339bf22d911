// Textures: images kept in memory as RGBA pixels, copied to the active backend on first use.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <cstring>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/render/texture_impl.h"

namespace Engine {
namespace {

// Impls with a live backend copy, so that a backend shutdown can destroy all of them.
std::unordered_set<Texture::Impl*>& Uploaded() {
    static std::unordered_set<Texture::Impl*> set;
    return set;
}

}  // namespace

// Leaving the set here matters: DropUploads would otherwise follow a pointer to a destroyed Impl.
Texture::Impl::~Impl() {
    if (uploaded) {
        SDL_DestroyTexture(uploaded);
        Uploaded().erase(this);
    }
    if (pixels) SDL_FreeSurface(pixels);
}

Texture Texture::FromPixels(int width, int height, std::span<const std::uint8_t> rgba,
                            std::string_view debugName) {
    if (width <= 0 || height <= 0) return {};
    // The cast comes first so that the product is computed in size_t and not in int. A longer span
    // is accepted and its tail ignored.
    if (rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        Log::Error("Texture::FromPixels: fewer pixels than width * height for '" + std::string(debugName) +
                   "'");
        return {};
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    // Copied row by row because SDL may pad its rows, making the pitch larger than width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, rgba.data() + y * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return RenderInternal::AdoptSurface(s, debugName);
}

int Texture::width() const {
    return impl_ && impl_->pixels ? impl_->pixels->w : 0;
}
int Texture::height() const {
    return impl_ && impl_->pixels ? impl_->pixels->h : 0;
}

Color Texture::PixelAt(int x, int y) const {
    if (!impl_ || !impl_->pixels || x < 0 || y < 0 || x >= width() || y >= height()) return Color::Clear();
    const auto* p =
        static_cast<const std::uint8_t*>(impl_->pixels->pixels) + y * impl_->pixels->pitch + x * 4;
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

namespace RenderInternal {

bool EnsureSdl() {
    // The static keeps the first outcome for the whole process, so a failed start is logged once
    // and not tried again.
    static const bool ok = [] {
        if (TTF_Init() != 0) {
            Log::Error(std::string("Renderer: SDL_ttf could not start: ") + TTF_GetError());
            return false;
        }
        IMG_Init(IMG_INIT_PNG);
        return true;
    }();
    return ok;
}

bool EnsureVideo() {
    static const bool ok = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("Renderer: SDL video could not start: ") + SDL_GetError());
            return false;
        }
        return true;
    }();
    return ok;
}

Texture AdoptSurface(SDL_Surface* rgba, std::string_view debugName) {
    if (!rgba) return {};
    auto impl = std::make_shared<Texture::Impl>();
    static std::uint64_t serials = 0;
    // Serials start at 1, so an adopted image never has the default of 0.
    impl->serial = ++serials;
    // From here ~Impl frees the surface; the caller must not.
    impl->pixels = rgba;
    impl->debugName = debugName;
    return Texture(std::move(impl));
}

SDL_Texture* Upload(Texture::Impl& impl, SDL_Renderer* renderer, std::uint64_t generation) {
    if (impl.uploaded && impl.uploadedGeneration == generation) return impl.uploaded;
    // A copy from another generation is destroyed and taken out of the set before a new one is
    // made.
    if (impl.uploaded) {
        SDL_DestroyTexture(impl.uploaded);
        impl.uploaded = nullptr;
        Uploaded().erase(&impl);
    }
    // After a failure the same generation gets null without another log line; a new generation
    // tries again.
    if (!impl.pixels || impl.failedGeneration == generation) return nullptr;
    impl.uploaded = SDL_CreateTextureFromSurface(renderer, impl.pixels);
    if (!impl.uploaded) {
        Log::Error("Renderer: texture '" + impl.debugName + "' could not be made: " + SDL_GetError());
        impl.failedGeneration = generation;
        return nullptr;
    }
    SDL_SetTextureBlendMode(impl.uploaded, SDL_BLENDMODE_BLEND);
    impl.uploadedGeneration = generation;
    Uploaded().insert(&impl);
    return impl.uploaded;
}

// Must run while the renderer still exists, since SDL destroys a renderer's textures along with
// it. The pixels stay in memory, so Upload can make the copies again.
void DropUploads() {
    for (Texture::Impl* impl : Uploaded()) {
        SDL_DestroyTexture(impl->uploaded);
        // Cleared so that ~Impl does not destroy the texture a second time. The set is emptied
        // only after the loop, as erasing inside it would upset the iteration.
        impl->uploaded = nullptr;
    }
    Uploaded().clear();
}

}  // namespace RenderInternal
}  // namespace Engine
