// The skip overlay of cutscene_handler.h.
#include "game/shell/cutscene_handler.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"

namespace Game {

// Ties the overlay object to one cutscene at a time. Handle keeps the cutscene weakly and
// registers Hide as its completion action, so a skipped cutscene closes the overlay by the same
// path as one that ends by itself.
void CutsceneHandler::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skipButton", skipButton);
}

void CutsceneHandler::OnEnable() {
    if (Engine::Button* button = skipButton.Get())
        button->onClick.AddListener({this, &CutsceneHandler::Skip});
}

void CutsceneHandler::OnDisable() {
    if (Engine::Button* button = skipButton.Get())
        button->onClick.RemoveListener({this, &CutsceneHandler::Skip});
}

void CutsceneHandler::Handle(ICutscene& cutscene) {
    // ICutscene doesn't derive from Component, so this casts across to the component side that the
    // handle needs; current() casts back.
    auto* component = dynamic_cast<Engine::Component*>(&cutscene);
    if (!component) {
        Engine::Log::Error("Game.CutsceneHandler on '" + gameObject()->name() +
                           "': a cutscene must be a scene component; not handled");
        return;
    }
    current_ = Engine::Handle<Engine::Component>(component);
    cutscene.OnComplete({this, &CutsceneHandler::Hide});
    Show();
}

void CutsceneHandler::Skip() {
    ICutscene* cutscene = current();
    // Cleared before the call below, not after it: a completion action may hand over the next
    // cutscene, and a later reset would drop that one.
    current_.Reset();
    // A press after the cutscene ended (or before one began) has nothing to skip.
    if (!cutscene) return;
    cutscene->Skip();
}

ICutscene* CutsceneHandler::current() const {
    return dynamic_cast<ICutscene*>(current_.Get());
}

void CutsceneHandler::Show() {
    gameObject()->SetActive(true);
}

void CutsceneHandler::Hide() {
    gameObject()->SetActive(false);
}

}  // namespace Game
