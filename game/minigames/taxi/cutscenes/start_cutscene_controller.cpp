// The cutscene controller of start_cutscene_controller.h.
#include "game/minigames/taxi/cutscenes/start_cutscene_controller.h"

#include "audio/controller/audio_controller.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/typeregistry.h"
#include "game/scenes/scenes.h"
#include "game/toolkit/small_helpers.h"

namespace Game::Taxi {

// Gives a taxi cutscene its actions as small parameterless or single-string operations, registered
// by name so that they can be called from outside the code. Start begins the looping street noise
// and hands the controller to the cutscene handler, if there is one. The operations then animate
// the mascot, attach it to the taxi or change the scene. Handles are checked before use, so an
// unset one makes an action do nothing or log a warning.
void StartCutSceneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneSwitcher", sceneSwitcher);
    v.Field("handler", handler);
    v.Field("Zumbel", Zumbel);
    v.Field("CarTransform", CarTransform);
}

void StartCutSceneController::Start() {
    streetNoise =
        Kormo::Audio::AudioControllerBase::Play(std::vector<std::string>{"street_noise"}).Loop(true).Start();
    if (CutsceneHandler* h = handler.Get()) h->Handle(*this);
}

void StartCutSceneController::OnDestroy() {
    // Releases through the audio controller as a whole, not through the streetNoise member.
    Kormo::Audio::AudioControllerBase::Release(false);
}

void StartCutSceneController::MoveZumbelAnimation() {
    if (BaseCharacterController* z = Zumbel.Get()) z->PlayAnimation(BaseAnimations::MOVE, std::nullopt);
}

void StartCutSceneController::IdleZumbelAnimation() {
    if (BaseCharacterController* z = Zumbel.Get()) z->PlayAnimation(BaseAnimations::IDLE, std::nullopt);
}

void StartCutSceneController::SetZumbelToCar() {
    BaseCharacterController* z = Zumbel.Get();
    Engine::Transform* car = CarTransform.Get();
    if (!z || !car) {
        Engine::Log::Warning(
            "Game.Taxi.StartCutSceneController: SetZumbelToCar needs the mascot and the taxi");
        return;
    }
    // As a child of the taxi the mascot is carried along by whatever moves the car.
    z->transform()->SetParent(car, true);
}

void StartCutSceneController::ChangeZumbelSortingLayer(std::string name) {
    if (BaseCharacterController* z = Zumbel.Get())
        Varo::Extension::Extension::ChangeChildrenSortingLayer(z->transform(), name);
}

void StartCutSceneController::FinishCutScene() {
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::TaxiDriver, -1);
}

void StartCutSceneController::FinishSecondCutScene() {
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
}

// The action passed in is dropped, so a caller gets no call back through it.
void StartCutSceneController::Run(Engine::Action) {}

void StartCutSceneController::Skip() {
    SceneSwitcher* s = sceneSwitcher.Get();
    if (!s) {
        Engine::Log::Warning("Game.Taxi.StartCutSceneController: no scene switcher to skip to");
        return;
    }
    // Target and fade come from the scene switcher, unlike the two finish operations, which name
    // their scenes in code.
    Kormo::SceneLoader::SwitchToScene(s->target, s->fadeDuration);
}

void StartCutSceneController::OnComplete(Engine::Action) {}

void RegisterTaxiCutsceneTypes() {
    using Engine::TypeRegistry;
    using C = StartCutSceneController;
    TypeRegistry::Register<C>();
    // The strings are the names the operations are called by. Renaming a method leaves its string
    // as it was, and changing a string breaks whatever refers to it.
    TypeRegistry::RegisterOperation<C>("MoveZumbelAnimation", &C::MoveZumbelAnimation);
    TypeRegistry::RegisterOperation<C>("IdleZumbelAnimation", &C::IdleZumbelAnimation);
    TypeRegistry::RegisterOperation<C>("SetZumbelToCar", &C::SetZumbelToCar);
    TypeRegistry::RegisterOperation<C>("ChangeZumbelSortingLayer", &C::ChangeZumbelSortingLayer);
    TypeRegistry::RegisterOperation<C>("FinishCutScene", &C::FinishCutScene);
    TypeRegistry::RegisterOperation<C>("FinishSecondCutScene", &C::FinishSecondCutScene);
    TypeRegistry::RegisterOperation<C>("Skip", &C::Skip);
    TypeRegistry::RegisterOperation<C>("Complete", &C::Complete);
}

}  // namespace Game::Taxi
