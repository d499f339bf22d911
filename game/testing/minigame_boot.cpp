#include "game/testing/minigame_boot.h"

#include <string>
#include <utility>

#include "audio/facade/audio_toggle.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/tone_storage.h"
#include "game/scenes/player.h"
#include "game/scenes/scenes_types.h"
#include "game/shell/shell_ui_types.h"
#include "game/toolkit/motion_types.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/toolkit_types.h"
#include "game/tutorials/tutorials_types.h"

namespace Game::Testing {

void RegisterSharedGameTypes() {
    RegisterToolkitTypes();
    RegisterMotionTypes();
    RegisterSoundTypes();
    Tutorials::RegisterTutorialTypes();
    RegisterScenesTypes();
    RegisterShellUITypes();
}

std::shared_ptr<const Engine::SkeletonData> ClipRig(std::initializer_list<const char*> clips, float seconds,
                                                    const std::string& name) {
    std::string animations;
    for (const char* clip : clips)
        animations += std::string(animations.empty() ? "" : ",") + R"({"name": ")" + clip +
                      R"(", "duration": )" + std::to_string(seconds) + "}";
    return Engine::SkeletonData::Parse(R"({"bones": [{"name": "root"}], "animations": [)" + animations + "]}",
                                       name);
}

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

Engine::GameObject* SceneGameTest::Find(const std::string& path) {
    Engine::GameObject* o = harness().Find(path);
    EXPECT_NE(o, nullptr) << "no object '" << path << "' in the scene";
    return o;
}

void SceneGameTest::SetUp() {
    ASSERT_FALSE(def_.scenes.empty()) << "a scene game test names its scene";
    Kormo::Testing::TestBootDef def;
    def.buildList = {{"InitScene", ""}, {"MainMenu", ""}, {"SchoolRoom", ""}};
    for (const Engine::BuildEntry& scene : def_.scenes) def.buildList.push_back(scene);
    def.registerTypes = [own = def_.registerTypes] {
        Kormo::Audio::RegisterAudioTypes();
        RegisterSharedGameTypes();
        if (own) own();
    };
    boot = std::make_unique<Kormo::Testing::TestBoot>(def);
    ASSERT_TRUE(boot->booted());
    harness().StepFrames(1);
    boot->FinishTransition();
    if (def_.beforeLoad) def_.beforeLoad();
    Engine::Random::InitState(def_.seed);
    const std::string& scene = def_.scenes.front().name;
    Kormo::SceneManagement::SceneLoaderBase::SwitchToScene(scene, 0.02f);
    boot->FinishTransition();
    ASSERT_EQ(Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName(), scene) << harness().LogText();
}

void SceneGameTest::TearDown() {
    Engine::Time::SetTimeScale(1);
    boot.reset();
}

}  // namespace Game::Testing
