// The test boot behind test_boot.h, in the order of the application's Run().
#include "framework/testing/test_boot.h"

#include "engine/core/prefs.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "framework/core/pause_manager.h"
#include "framework/core/service_container.h"
#include "framework/localization/language_checker.h"
#include "framework/scenes/scene_loader.h"
#include "framework/startup/framework_startup.h"
#include "framework/ui/service_window_types.h"

namespace Kormo::Testing {

void RegisterFrameworkTypesForTests() {
    using Engine::TypeRegistry;
    Engine::RegisterEngineTypes();
    // The same engine types as the application's registry; the service windows add the
    // interface types their templates use.
    TypeRegistry::Register<Engine::Camera>("Camera");
    TypeRegistry::Register<Engine::SpriteRenderer>("SpriteRenderer");
    TypeRegistry::Register<Engine::SortingGroup>("SortingGroup");
    TypeRegistry::Register<Engine::WorldRectMask>("WorldRectMask");
    TypeRegistry::Register<Engine::Canvas>("Canvas");
    TypeRegistry::Register<Engine::CanvasScaler>("CanvasScaler");
    TypeRegistry::Register<Engine::ToggleGroup>("ToggleGroup");
    TypeRegistry::Register<Engine::Slider>("Slider");
    TypeRegistry::Register<Engine::EventSystem>("EventSystem");
    TypeRegistry::Register<PauseButton>("PauseButton");
    TypeRegistry::Register<PauseToggleButton>("PauseToggleButton");
    TypeRegistry::Register<LanguageChecker>();
    RegisterServiceWindowTypes();
}

TestBoot::TestBoot(TestBootDef def) : harness_(def.step) {
    using Engine::SceneManager;
    Engine::PlayerPrefs::SetFilePath((Engine::Platform::DataPath() / Engine::PlayerPrefs::FileName).string());
    const std::string assets = def.assetsRoot.empty() ? std::string(PROFESSIONS_ASSETS_DIR) : def.assetsRoot;
    SceneManager::SetAssetsRoot(assets);
    RegisterFrameworkTypesForTests();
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
