#include "game/testing/minigame_boot.h"

#include <utility>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "framework/testing/tone_storage.h"
#include "game/scenes/player.h"

namespace Game::Testing {

Kormo::Testing::TestBootDef MiniGameBoot(std::function<void()> registerTypes, double step,
                                         std::vector<Engine::BuildEntry> moreScenes) {
    Kormo::Testing::TestBootDef def{
        .step = step,
        .buildList = {{"InitScene", "Scenes/InitScene.json"}, {"SchoolRoom", "Scenes/InitScene.json"}},
        .afterFirstScene = false,
        .registerTypes = std::move(registerTypes)};
    for (auto& scene : moreScenes) def.buildList.push_back(std::move(scene));
    return def;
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

MiniGameTest::MiniGameTest(MiniGameDef def)
    : boot(MiniGameBoot(def.registerTypes, def.step, def.moreScenes)), def_(std::move(def)) {}

void MiniGameTest::SetUp() {
    ASSERT_TRUE(boot.booted());
    if (!def_.tones.empty()) {
        ASSERT_TRUE(Kormo::Testing::InstallTones(def_.tones));
    }
    ASSERT_TRUE(OpenScreen());
    Engine::Random::InitState(def_.seed);
}

void MiniGameTest::TearDown() {
    PlayerCharacter::ResetID();
    Engine::Platform::Reset();
}

}  // namespace Game::Testing
