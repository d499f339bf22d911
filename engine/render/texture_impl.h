// Internal to engine/render: what a Texture holds, and the SDL set-up shared by the
// render files. Other modules use draw.h and never see SDL.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // Unique in the process: a frame compared with an earlier one tells a new image from a
    // freed one whose memory it reuses.
    std::uint64_t serial = 0;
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
// Cuts a simple polygon (convex or not, either winding) into triangles by ear clipping:
// `triangles` gets triples of indices into `pts`.
void Triangulate(std::span<const Vector2> pts, std::vector<int>& triangles);
// Logs a warning the first time `key` is seen in this process (what the platform cannot do).
void WarnOnce(std::string_view key, std::string_view message);

// One drawing call of a recorded frame: a number that stands for what it draws (its
// arguments and clip), and the pixels (origin top-left) it may touch.
struct DrawnItem {
    std::uint64_t hash;
    SDL_Rect bounds;
    // It must be drawn whole or not at all: an area that cuts through it takes it in.
    bool wholeOnly = false;
    // Drawn while RenderTarget::SetOnSchedule was on.
    bool onSchedule = false;
};
// The areas (pixels, origin top-left) a frame drawing `after` must redraw over a picture of
// `before`: where each call not common to both was or is, grown over every call of `after`
// that must be drawn whole. Nearby areas are joined, at most a few are left. False when they cover so much of
// the screen that a whole redraw is cheaper. `onSchedule`, when given, tells whether every call
// not common to both was drawn on schedule (DrawnItem::onSchedule).
bool ChangedAreas(const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after, int width,
                  int height, std::vector<SDL_Rect>& areas, bool* onSchedule = nullptr);

// How many first items `a` and `b` have the same.
std::size_t SameFirstItems(const std::vector<DrawnItem>& a, const std::vector<DrawnItem>& b);

// When a window keeps a picture of the first calls of its frame, those below what changes
// from one frame to the next, and how many calls it holds. The picture is drawn once the
// first calls have stayed the same over a few changed frames running (more each time a
// picture is dropped soon after it was drawn, so a changing background does not draw one
// every few frames), with the fewest of them seen the same over that run.
class UnderPicture {
public:
    // The number of calls the picture holds when `frame` begins with them; otherwise 0, and
    // the picture is dropped.
    std::size_t Usable(const std::vector<DrawnItem>& frame);
    // After a changed frame whose first `same` calls were as in the frame before: how many of
    // its first calls to draw a picture of now, or 0.
    std::size_t AfterChange(std::size_t same);
    // The picture of the first `count` calls of `frame` was drawn.
    void Drawn(const std::vector<DrawnItem>& frame, std::size_t count);
    // No picture could be drawn; none is asked for again.
    void Fail() { failed_ = true; }
    // The picture is gone (its pixels lost, or its calls no longer drawn).
    void Drop();
    std::size_t count() const { return hashes_.size(); }

    static constexpr std::size_t kFewestCalls = 2;  // fewer are cheaper drawn than copied
    static constexpr int kFirstRun = 3, kLongestRun = 96;

private:
    std::vector<std::uint64_t> hashes_;
    int used_ = 0;           // changed frames drawn over the picture
    int needed_ = kFirstRun;  // changed frames the first calls must stay the same for
    int run_ = 0;            // changed frames they have
    std::size_t fewest_ = 0;  // the fewest first calls the same over that run
    bool failed_ = false;
};

// What a window's last composed frame redrew: the whole frame, or `areas` rectangles of
// `pixels` pixels in all, starting from a picture of the first `fromUnder` calls.
struct RedrawStats {
    bool whole = true;
    int areas = 0;
    std::int64_t pixels = 0;
    std::size_t fromUnder = 0;
};
RedrawStats LastRedraw();
// The pixels of the last frame as ARGB8888 (rows top to bottom), without drawing anything;
// empty without a backend.
std::vector<std::uint32_t> ReadFrame();
// The pixels a software-rendered window shows (its own surface) as ARGB8888; empty for
// other renderers and off-screen.
std::vector<std::uint32_t> ReadWindow();

}  // namespace RenderInternal
}  // namespace Engine
