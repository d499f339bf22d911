// The stage chain and its scene switch.
#include "game/toolkit/stage_sequencer.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "framework/scenes/scene_loader.h"

namespace Game::Taxi {

// Awake gathers the stages and Start calls Next, which runs one stage and returns; that stage's
// Complete calls Next again, until the list is used up and End switches the scene. The position is
// kept in enumerator, which only moves forward until Awake resets it. A stage gets its controller
// through Run, and without one Complete cannot advance the chain.
void SceneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneToLoad", sceneToLoad);
    v.Field("fadeDuration", fadeDuration);
}

void SceneController::Awake() {
    stages.clear();
    for (StageBase* stage : gameObject()->GetComponents<StageBase>()) stages.emplace_back(stage);
    enumerator = -1;
}

void SceneController::Start() {
    Next();
}

void SceneController::Next() {
    // The first call goes from -1 to 0. With two stages the third call reaches 2 and ends the
    // chain; with none the first call does.
    ++enumerator;
    while (enumerator < static_cast<int>(stages.size())) {
        if (StageBase* stage = stages[static_cast<std::size_t>(enumerator)].Get()) {
            stage->Run(this);
            return;
        }
        // A stage destroyed since the chain was built is passed over.
        Engine::Log::Warning("SceneController on '" + gameObject()->name() + "': stage " +
                             std::to_string(enumerator) + " is gone; skipped");
        ++enumerator;
    }
    End();
}

void SceneController::End() {
    Kormo::SceneManagement::SceneLoaderBase::SwitchToScene(sceneToLoad, fadeDuration);
}

void SceneController::EnterTo(StageBase* /*target*/) {}

void StageBase::Awake() {
    // A stage that was run before its Awake already has a controller and must stay enabled.
    if (!controller) SetEnabled(false);
}

void StageBase::Run(SceneController* c) {
    controller = c;
    SetEnabled(true);
}

void StageBase::Complete() {
    SetEnabled(false);
    if (SceneController* c = controller.Get())
        c->Next();
    else
        Engine::Log::Warning("StageBase on '" + gameObject()->name() + "': completed without a controller");
}

}  // namespace Game::Taxi
