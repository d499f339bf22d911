// The test boot behind test_boot.h, in the order of the application's Run().
#include "framework/testing/test_boot.h"

#include <stdexcept>

#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/platform.h"
#include "framework/core/service_container.h"
#include "framework/scenes/scene_loader.h"
#include "framework/startup/framework_startup.h"
#include "framework/startup/framework_types.h"

namespace Kormo::Testing {

TestBoot::TestBoot(TestBootDef def) : harness_(def.step) {
    using Engine::SceneManager;
    Engine::PlayerPrefs::SetFilePath((Engine::Platform::DataPath() / Engine::PlayerPrefs::FileName).string());
    const std::string assets = def.assetsRoot.empty() ? std::string(PROFESSIONS_ASSETS_DIR) : def.assetsRoot;
    SceneManager::SetAssetsRoot(assets);
    // The content the build makes (rigs, sounds, voices) is part of what the game ships.
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    // The program refuses to start on a clash; a test boot fails the test the same way.
    if (!RegisterTypeModules(FrameworkTypeModules()))
        throw std::logic_error("component types clash: " + Engine::TypeRegistry::Refusals().front());
    if (def.registerTypes) def.registerTypes();
    SceneManager::SetContentLoader(Engine::SceneFile::LoadInto);
    if (def.buildList.empty())
        SceneManager::LoadBuildList(assets + "/build.json");
    else
        SceneManager::SetBuildList(def.buildList);
    ServiceContainer::canvas();

    StartupHooks hooks = FrameworkStartupHooks();
    if (def.addHooks) def.addHooks(hooks);
    hooks.Run(StartupPhase::BeforeFirstScene);
    const std::string first = !def.firstScene.empty()             ? def.firstScene
                              : SceneManager::BuildList().empty() ? std::string()
                                                                  : SceneManager::BuildList().front().name;
    booted_ = !first.empty() && SceneManager::LoadScene(first).IsValid();
    if (booted_ && def.afterFirstScene) hooks.Run(StartupPhase::AfterFirstScene);
}

int TestBoot::FinishTransition(int frames) {
    int i = 0;
    for (; i < frames && SceneManagement::SceneLoaderBase::IsLoadingLevel(); ++i) harness_.StepFrames(1);
    return i;
}

}  // namespace Kormo::Testing
