// The list behind shell_ui_types.h.
#include "game/shell/shell_ui_types.h"

#include "engine/core/typeregistry.h"
#include "game/shell/camera_aspect.h"
#include "game/shell/counter_ui.h"
#include "game/shell/cutscene_handler.h"
#include "game/shell/main_menu_character.h"
#include "game/shell/progress_indicator.h"

namespace Game {

// Enters the shell's components in the engine's type registry, along with the operations that can
// be reached on them by name. Each type is registered ahead of its own operations.
void RegisterShellUITypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<ProgressIndicator>();
    // Show itself is overloaded and returns a float; the wrapper takes nothing and returns
    // nothing, so its address is unambiguous.
    TypeRegistry::RegisterOperation<ProgressIndicator>("ShowIndicator", &ProgressIndicator::ShowIndicator);
    TypeRegistry::RegisterOperation<ProgressIndicator>("Hide", &ProgressIndicator::Hide);
    // The cast picks the overload without arguments, which ticks the next item. A plain
    // &ProgressIndicator::Complete could also mean the one that takes an index.
    TypeRegistry::RegisterOperation<ProgressIndicator>(
        "Complete", static_cast<void (ProgressIndicator::*)()>(&ProgressIndicator::Complete));
    TypeRegistry::RegisterOperation<ProgressIndicator>("PlayShowSound", &ProgressIndicator::PlayShowSound);
    TypeRegistry::RegisterOperation<ProgressIndicator>("PlayHideSound", &ProgressIndicator::PlayHideSound);
    TypeRegistry::RegisterOperation<ProgressIndicator>("PlayShowItemSound",
                                                       &ProgressIndicator::PlayShowItemSound);
    TypeRegistry::RegisterOperation<ProgressIndicator>("KillMoveTween", &ProgressIndicator::KillMoveTween);
    TypeRegistry::RegisterOperation<ProgressIndicator>("Enable", &ProgressIndicator::Enable);
    TypeRegistry::RegisterOperation<ProgressIndicator>("Disable", &ProgressIndicator::Disable);
    TypeRegistry::Register<CutsceneHandler>();
    // Skip has no entry: the handler attaches it to the button itself in OnEnable.
    TypeRegistry::RegisterOperation<CutsceneHandler>("Show", &CutsceneHandler::Show);
    TypeRegistry::RegisterOperation<CutsceneHandler>("Hide", &CutsceneHandler::Hide);
    TypeRegistry::Register<CounterUI>();
    // The only operation in this list that takes an argument, the number to show.
    TypeRegistry::RegisterOperation<CounterUI>("UpdateValue", &CounterUI::UpdateValue);
    TypeRegistry::Register<MainMenu::CharacterAnimationController>();
    TypeRegistry::RegisterOperation<MainMenu::CharacterAnimationController>(
        "Joy", &MainMenu::CharacterAnimationController::Joy);
    TypeRegistry::RegisterOperation<MainMenu::CharacterAnimationController>(
        "Idle", &MainMenu::CharacterAnimationController::Idle);
    TypeRegistry::Register<MainMenu::Character>();
    // These last types have no operations: Resize only holds data, and CameraAspectBehaviour does
    // its work in Awake.
    TypeRegistry::Register<Resize>();
    TypeRegistry::Register<CameraAspectBehaviour>();
}

}  // namespace Game
