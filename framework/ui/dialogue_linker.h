// Kormo::Linker: the names that scene data made for earlier versions carries for the
// dialogs, the quit dialog and the canvas blocker. Each is its base under another
// registered name and adds nothing; the older settings panel is a plain dialog. Obsolete:
// new scene data names DialoguePanel, PausePanel, QuitMenu and CanvasBlocker.
#pragma once

#include "framework/ui/canvas_blocker.h"
#include "framework/ui/dialogue_panel.h"
#include "framework/ui/quit_menu.h"

namespace Kormo::Linker {

class DialoguePanel final : public Kormo::DialoguePanel {
    ENGINE_COMPONENT_NAMED(DialoguePanel, "Linker.DialoguePanel")
};

class PausePanel final : public Kormo::PausePanel {
    ENGINE_COMPONENT_NAMED(PausePanel, "Linker.PausePanel")
};

class SettingsPanel final : public Kormo::DialoguePanel {
    ENGINE_COMPONENT_NAMED(SettingsPanel, "Linker.SettingsPanel")
};

class QuitMenu final : public Kormo::QuitMenu {
    ENGINE_COMPONENT_NAMED(QuitMenu, "Linker.QuitMenu")
};

class CanvasBlocker final : public Kormo::CanvasBlocker {
    ENGINE_COMPONENT_NAMED(CanvasBlocker, "Linker.CanvasBlocker")
};

}  // namespace Kormo::Linker
