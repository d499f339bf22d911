// The quit dialog behind quit_menu.h.
#include "framework/ui/quit_menu.h"

#include "engine/core/fields.h"
#include "engine/core/runtime.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/key_listener.h"

namespace Kormo {

// Makes the Escape key toggle one warning panel, tracked through the handle panel_. Enabling the
// component registers OnKey and disabling it removes an equal callback; OnKey leads to
// ShowQuitDialogue, which hides a live panel or builds a new one whose accept button runs
// QuitApplication.
void QuitApplication() {
    Engine::Runtime::RequestQuit();
}

void QuitMenu::VisitFields(Engine::FieldVisitor& v) {
    v.Field("localizationKey", localizationKey);
    v.Field("defaultMessage", defaultMessage);
}

void QuitMenu::OnEnable() {
    KeyListener::AddKey(Engine::KeyCode::Escape, KeyListener::KeyCallback(this, &QuitMenu::OnKey));
}

void QuitMenu::OnDisable() {
    KeyListener::OnKeyPressed() -= KeyListener::KeyCallback(this, &QuitMenu::OnKey);
}

void QuitMenu::OnKey(Engine::KeyCode key) {
    if (key == Engine::KeyCode::Escape) ShowQuitDialogue();
}

void QuitMenu::ShowQuitDialogue() {
    // A hidden panel keeps resolving through the handle until it is destroyed, so a press during
    // that time hides it again instead of opening a second.
    if (WarningPanel* open = panel_.Get()) {
        open->HideMessage();
        return;
    }
    const std::string message = LocalizationManager::GetString(localizationKey, defaultMessage);
    WarningPanel* shown = WarningPanel::Show(message, false, true)
                              ->OnAccept(Engine::Action(&QuitApplication), false)
                              ->OnCancel(nullptr, true)
                              ->OnFadeClick(nullptr, true);
    panel_ = shown;
}

void QuitMenu::HideDialogue() {
    if (WarningPanel* open = panel_.Get()) open->HideMessage();
    panel_.Reset();
}

}  // namespace Kormo
