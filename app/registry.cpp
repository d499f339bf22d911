// Every component type that shipped scenes and templates may name, in one list, so that
// scene data never depends on which code happened to run first.
#include "app/registry.h"

#include "engine/core/typeregistry.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/core/pause_manager.h"
#include "framework/localization/language_checker.h"
#include "framework/ui/service_window_types.h"
#include "framework/utility/utility_types.h"

namespace Professions {

void RegisterComponentTypes() {
    using Engine::TypeRegistry;
    Engine::RegisterEngineTypes();

    TypeRegistry::Register<Engine::Camera>("Camera");
    TypeRegistry::Register<Engine::SpriteRenderer>("SpriteRenderer");
    TypeRegistry::Register<Engine::SortingGroup>("SortingGroup");
    TypeRegistry::Register<Engine::WorldRectMask>("WorldRectMask");

    TypeRegistry::Register<Engine::Canvas>("Canvas");
    TypeRegistry::Register<Engine::CanvasScaler>("CanvasScaler");
    TypeRegistry::Register<Engine::CanvasGroup>("CanvasGroup");
    TypeRegistry::Register<Engine::Image>("Image");
    TypeRegistry::Register<Engine::Text>("Text");
    TypeRegistry::Register<Engine::Button>("Button");
    TypeRegistry::Register<Engine::Toggle>("Toggle");
    TypeRegistry::Register<Engine::ToggleGroup>("ToggleGroup");
    TypeRegistry::Register<Engine::Slider>("Slider");
    TypeRegistry::Register<Engine::EventSystem>("EventSystem");

    TypeRegistry::Register<Kormo::PauseButton>("PauseButton");
    TypeRegistry::Register<Kormo::PauseToggleButton>("PauseToggleButton");
    TypeRegistry::Register<LanguageChecker>();
    Kormo::RegisterServiceWindowTypes();
    Kormo::RegisterUtilityTypes();
}

}  // namespace Professions
