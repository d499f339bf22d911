// Cutscenes that can be run, skipped and given further completion actions, and the skip
// overlay that shows while one runs.
#pragma once

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/ui/controls.h"

namespace Game {

// Implemented by scene components; the handler holds the component by a weak handle.
class ICutscene {
public:
    virtual ~ICutscene() = default;
    virtual void Run(Engine::Action onComplete) = 0;
    // Ends the cutscene at once; it then completes.
    virtual void Skip() = 0;
    // Adds an action run when the cutscene completes.
    virtual void OnComplete(Engine::Action action) = 0;
};

// The skip overlay: its object shows while a cutscene runs, and its button skips it.
class CutsceneHandler : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CutsceneHandler, "Game.CutsceneHandler")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    // Makes `cutscene` the current one, hides the overlay when it completes, and shows the
    // overlay now. A cutscene that is not a scene component is refused (logged).
    void Handle(ICutscene& cutscene);
    // Skips the current cutscene and forgets it; with none, the press is ignored.
    void Skip();
    void Show();
    void Hide();

    // The current cutscene, or null (also once its component is destroyed).
    ICutscene* current() const;

    Engine::Handle<Engine::Button> skipButton;

private:
    Engine::Handle<Engine::Component> current_;
};

}  // namespace Game
