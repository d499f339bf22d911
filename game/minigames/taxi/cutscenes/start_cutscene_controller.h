// The taxi's intro and outro cutscenes: each scene's timeline plays the story (the mascot
// walks to the taxi, idles and gets in, and the taxi drives off; or the taxi arrives and the
// mascot gets out happy) and calls this controller's operations at its signal markers. The
// skip button ends the cutscene at once, to the switcher's target.
#pragma once

#include <string>

#include "audio/controller/sound.h"
#include "game/scenes/characters.h"
#include "game/scenes/scene_switcher.h"
#include "game/shell/cutscene_handler.h"

namespace Game::Taxi {

class StartCutSceneController : public Engine::Component, public ICutscene {
    ENGINE_COMPONENT_NAMED(StartCutSceneController, "Game.Taxi.StartCutSceneController")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Before the first frame: the looped street noise, and the skip button through `handler`.
    void Start() override;
    // On leaving the scene: every group's sounds stop, music included.
    void OnDestroy() override;

    // The operations the timeline's markers call.
    void MoveZumbelAnimation();
    void IdleZumbelAnimation();
    // Parents the mascot to the taxi, keeping its world position.
    void SetZumbelToCar();
    // Every renderer under the mascot to the sorting layer `name`.
    void ChangeZumbelSortingLayer(std::string name);
    // To the game, and to the school room, with the settings' default fade.
    void FinishCutScene();
    void FinishSecondCutScene();

    // The timeline plays the story by itself: running and completion actions do nothing.
    void Run(Engine::Action onComplete) override;
    // From the skip overlay: to the switcher's target with its fade.
    void Skip() override;
    void OnComplete(Engine::Action action) override;
    void Complete() {}

    Engine::Handle<SceneSwitcher> sceneSwitcher;
    Engine::Handle<CutsceneHandler> handler;
    Engine::Handle<BaseCharacterController> Zumbel;
    Engine::Handle<Engine::Transform> CarTransform;

    // The street noise while the cutscene runs.
    Kormo::Audio::PlayingSound::Ref streetNoise;
};

// Registers the controller and its operations.
void RegisterTaxiCutsceneTypes();

}  // namespace Game::Taxi
