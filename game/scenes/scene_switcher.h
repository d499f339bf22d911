// Scene components that switch scenes: the switcher whose target and fade duration come from
// scene data, and the button that goes to a scene when tapped.
#pragma once

#include <string>

#include "framework/utility/click_handlers.h"
#include "game/scenes/scenes.h"

namespace Game {

class SceneSwitcher : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SceneSwitcher, "Game.SceneSwitcher")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // To `target` with this switcher's fade duration.
    void Switch();
    void Switch(Kormo::Scenes target);

    Kormo::Scenes target = Kormo::Scenes::None;
    float fadeDuration = 1;
};

}  // namespace Game

namespace Kormo::SceneManagement {

// A tap goes to `safeTarget` when it is not empty, else to `target`, with the default fade;
// with resetGameMode the analytics' game mode goes back to 0 first.
class GoToSceneButton : public PointerClickBase {
    ENGINE_COMPONENT_NAMED(GoToSceneButton, "Kormo.SceneManagement.GoToSceneButton")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Click(Engine::PointerEventData& data) override;

    std::string safeTarget;
    bool resetGameMode = false;
    Scenes target = Scenes::None;
};

}  // namespace Kormo::SceneManagement
