// Registration of the framework interface's component types.
#include "framework/ui/ui_types.h"

#include "engine/core/typeregistry.h"
#include "framework/scenes/service_fade.h"
#include "framework/ui/canvas_blocker.h"
#include "framework/ui/dialogue_linker.h"
#include "framework/ui/dialogue_panel.h"
#include "framework/ui/linker.h"
#include "framework/ui/loading_indicators.h"
#include "framework/ui/quit_menu.h"
#include "framework/ui/service_message.h"
#include "framework/ui/warning_panel.h"

namespace Kormo {

// Call it after the engine's own core, interface and animation types, as the tests' WindowTypes
// does before it checks that the registry refused nothing. A new component type that a template or
// scene names needs its line here.
void RegisterUiTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<ServiceFade>();
    TypeRegistry::Register<ServiceMessage>();
    TypeRegistry::Register<WarningPanel>();
    TypeRegistry::Register<ServiceImageSprite>();
    TypeRegistry::Register<SceneManagement::LoadingIndicator>();
    TypeRegistry::Register<SceneManagement::LoadingPercent>();
    TypeRegistry::Register<SceneManagement::LoadingProgressRect>();
    // The Linker types share their short names with the windows registered above, so the qualifier
    // decides which class is meant; dropping it would register the window a second time and leave
    // the linker out.
    TypeRegistry::Register<Linker::ServiceFade>();
    TypeRegistry::Register<Linker::ServiceMessage>();
    TypeRegistry::Register<Linker::WarningPanel>();
    TypeRegistry::Register<DialoguePanel>();
    TypeRegistry::Register<PausePanel>();
    TypeRegistry::Register<SettingsPanel>();
    TypeRegistry::Register<QuitMenu>();
    TypeRegistry::Register<CanvasBlocker>();
    TypeRegistry::Register<Linker::DialoguePanel>();
    TypeRegistry::Register<Linker::PausePanel>();
    TypeRegistry::Register<Linker::SettingsPanel>();
    TypeRegistry::Register<Linker::QuitMenu>();
    TypeRegistry::Register<Linker::CanvasBlocker>();
    // The dialogs' operations for the buttons of the scene data.
    TypeRegistry::RegisterOperation<DialoguePanel>("TogglePannel", &DialoguePanel::TogglePannel);
    // The string is what scene data refers to, so its spelling must stay as it is in the data even
    // if the method is renamed.
    TypeRegistry::RegisterOperation<DialoguePanel>("OpenSettingsPannel", &DialoguePanel::OpenSettingsPannel);
    TypeRegistry::RegisterOperation<PausePanel>("IgnoreApplicationPause",
                                                &PausePanel::IgnoreApplicationPause);
    // Both quit menu operations are bound to QuitMenu itself, not to the linker of the same name.
    TypeRegistry::RegisterOperation<QuitMenu>("ShowQuitDialogue", &QuitMenu::ShowQuitDialogue);
    TypeRegistry::RegisterOperation<QuitMenu>("HideDialogue", &QuitMenu::HideDialogue);
}

}  // namespace Kormo
