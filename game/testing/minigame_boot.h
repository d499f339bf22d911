// The common ground of the mini-games' tests: a boot that stops before the first scene with the
// school room in the build list (every game returns there), a 1280 x 720 screen with its
// renderer, and the main camera the games' scenes carry.
#pragma once

#include <functional>

#include "engine/render/camera.h"
#include "framework/testing/test_boot.h"

namespace Game::Testing {

// The boot scene and "SchoolRoom" (both the empty boot scene), only the hooks before the first
// scene, and the game's own component types.
Kormo::Testing::TestBootDef MiniGameBoot(std::function<void()> registerTypes);

// The platform's screen and the renderer at `width` x `height`; false when the renderer fails.
bool OpenScreen(int width = 1280, int height = 720);

// A "Main Camera" object, tagged so, at z -10 with an orthographic camera of `size`.
Engine::Camera* MakeMainCamera(float orthographicSize = 5);

}  // namespace Game::Testing
