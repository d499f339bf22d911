// The quit dialog on the back key: a warning panel asking whether to quit. Accepting ends
// the program (the main loop stops and the preferences are saved on the way out; on Android
// the activity is left); cancel or a tap on the backdrop closes it; the back key while it is
// still there closes it too. One per scene, placed by the scene data. Main thread only.
#pragma once

#include <string>

#include "engine/core/typeregistry.h"
#include "engine/input/input.h"
#include "framework/ui/warning_panel.h"

namespace Kormo {

class QuitMenu : public Engine::Component {
    ENGINE_COMPONENT(QuitMenu)

public:
    // Text key of the question.
    std::string localizationKey = "quit_dialogue";
    // The question when the key has no text.
    std::string defaultMessage = "Do you want to quit ?";

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    // Opens the dialog, or closes the one of an earlier call while it still exists
    // (a closed panel lasts 0.5 s of real time).
    void ShowQuitDialogue();
    // Closes the open dialog and forgets it.
    void HideDialogue();

    // The open (or still closing) dialog, or null.
    WarningPanel* panel() const { return panel_.Get(); }

private:
    void OnKey(Engine::KeyCode key);

    Engine::Handle<WarningPanel> panel_;
};

// Ends the program: the frame loop stops, the application's quit is sent and the
// preferences are saved, and the process exits with 0.
void QuitApplication();

}  // namespace Kormo
