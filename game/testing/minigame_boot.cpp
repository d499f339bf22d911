#include "game/testing/minigame_boot.h"

#include <utility>

#include "engine/core/object.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace Game::Testing {

Kormo::Testing::TestBootDef MiniGameBoot(std::function<void()> registerTypes) {
    return {.buildList = {{"InitScene", "Scenes/InitScene.json"}, {"SchoolRoom", "Scenes/InitScene.json"}},
            .afterFirstScene = false,
            .registerTypes = std::move(registerTypes)};
}

bool OpenScreen(int width, int height) {
    Engine::Platform::SetScreenSize(width, height);
    Engine::RendererDef r;
    r.width = width;
    r.height = height;
    return Engine::Renderer::Init(r);
}

Engine::Camera* MakeMainCamera(float orthographicSize) {
    auto* cam = Engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Engine::Camera>();
    camera->orthographicSize = orthographicSize;
    return camera;
}

}  // namespace Game::Testing
