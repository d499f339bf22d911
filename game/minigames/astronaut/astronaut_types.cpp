// The list behind astronaut_types.h. The operations serve scene bindings and animation events.
#include "game/minigames/astronaut/astronaut_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/astronaut/astronaut_controller.h"

namespace Game::Astronaut {

void RegisterAstronautTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<AstronautSceneController>();
    TypeRegistry::RegisterOperation<AstronautSceneController>("Next", &AstronautSceneController::Next);
    TypeRegistry::RegisterOperation<AstronautSceneController>("GameOver",
                                                              &AstronautSceneController::GameOver);

    TypeRegistry::Register<GenerateTasks>();
    TypeRegistry::RegisterOperation<GenerateTasks>("PlayCompleteSound", &GenerateTasks::PlayCompleteSound);
    TypeRegistry::RegisterOperation<GenerateTasks>("Complete", &GenerateTasks::Complete);
    TypeRegistry::Register<InitializeHeaps>();
    TypeRegistry::RegisterOperation<InitializeHeaps>("Complete", &InitializeHeaps::Complete);
    TypeRegistry::Register<EnterField>();
    TypeRegistry::Register<ShowTaskPanel>();
    TypeRegistry::RegisterOperation<ShowTaskPanel>("PlayShowSound", &ShowTaskPanel::PlayShowSound);
    TypeRegistry::RegisterOperation<ShowTaskPanel>("Complete", &ShowTaskPanel::Complete);
    TypeRegistry::Register<MoveToNextHeap>();
    TypeRegistry::Register<HideTaskPanel>();
    TypeRegistry::RegisterOperation<HideTaskPanel>("PlayHideSound", &HideTaskPanel::PlayHideSound);
    TypeRegistry::RegisterOperation<HideTaskPanel>("Complete", &HideTaskPanel::Complete);
    TypeRegistry::Register<EnterSpaceship>();
    TypeRegistry::RegisterOperation<EnterSpaceship>("Complete", &EnterSpaceship::Complete);
    TypeRegistry::Register<ActionStage>();

    TypeRegistry::Register<TaskPanel>();
    TypeRegistry::RegisterOperation<TaskPanel>("PlayTaskSound", &TaskPanel::PlayTaskSound);
    TypeRegistry::Register<TargetIcon>();
    TypeRegistry::RegisterOperation<TargetIcon>("Complete", &TargetIcon::Complete);
    TypeRegistry::Register<Astronaut>();
    TypeRegistry::RegisterOperation<Astronaut>("Move", &Astronaut::Move);
    TypeRegistry::RegisterOperation<Astronaut>("Stop", &Astronaut::Stop);
    TypeRegistry::RegisterOperation<Astronaut>("Show", &Astronaut::Show);
    TypeRegistry::RegisterOperation<Astronaut>("Hide", &Astronaut::Hide);
    TypeRegistry::RegisterOperation<Astronaut>("PlayEnterSound", &Astronaut::PlayEnterSound);
    TypeRegistry::Register<Cart>();
    TypeRegistry::RegisterOperation<Cart>("Move", &Cart::Move);
    TypeRegistry::RegisterOperation<Cart>("Stop", &Cart::Stop);
    TypeRegistry::RegisterOperation<Cart>("PlayMovingSound", &Cart::PlayMovingSound);
    TypeRegistry::RegisterOperation<Cart>("StopMovingSound", &Cart::StopMovingSound);
    TypeRegistry::Register<SpaceShip>();
    TypeRegistry::RegisterOperation<SpaceShip>("Open", &SpaceShip::Open);
    TypeRegistry::RegisterOperation<SpaceShip>("Launch", &SpaceShip::Launch);
    TypeRegistry::RegisterOperation<SpaceShip>("SetTrigger", &SpaceShip::SetTrigger);
    TypeRegistry::Register<PlayerShadow>();

    TypeRegistry::Register<Artifact>();
    TypeRegistry::RegisterOperation<Artifact>("Hide", &Artifact::Hide);
    TypeRegistry::RegisterOperation<Artifact>("PickUp", &Artifact::PickUp);
    TypeRegistry::RegisterOperation<Artifact>("Click", &Artifact::Click);
    TypeRegistry::Register<Rock>();
    TypeRegistry::RegisterOperation<Rock>("Activate", &Rock::Activate);
    TypeRegistry::RegisterOperation<Rock>("Deactivate", &Rock::Deactivate);
    TypeRegistry::RegisterOperation<Rock>("Hit", &Rock::Hit);
    TypeRegistry::RegisterOperation<Rock>("Click", &Rock::Click);
    TypeRegistry::RegisterOperation<Rock>("ShowParticles", &Rock::ShowParticles);
    TypeRegistry::RegisterOperation<Rock>("HideRock", &Rock::HideRock);
    TypeRegistry::RegisterOperation<Rock>("PlayDestroyedSound", &Rock::PlayDestroyedSound);
    TypeRegistry::Register<Heap>();
    TypeRegistry::Register<RockSortingOrder>();
    TypeRegistry::Register<DestroyParticles>();
    TypeRegistry::RegisterOperation<DestroyParticles>("Show", &DestroyParticles::Show);
    TypeRegistry::RegisterOperation<DestroyParticles>("Hide", &DestroyParticles::Hide);
    TypeRegistry::RegisterOperation<DestroyParticles>("SetLayer", &DestroyParticles::SetLayer);

    TypeRegistry::Register<UFOController>();
    TypeRegistry::RegisterOperation<UFOController>("Show", &UFOController::Show);
    TypeRegistry::RegisterOperation<UFOController>("Hide", &UFOController::Hide);
    TypeRegistry::RegisterOperation<UFOController>("SetOnCart", &UFOController::SetOnCart);
    TypeRegistry::RegisterOperation<UFOController>("SetFront", &UFOController::SetFront);
    TypeRegistry::RegisterOperation<UFOController>("SetMiddle", &UFOController::SetMiddle);
    TypeRegistry::RegisterOperation<UFOController>("ShowLaser", &UFOController::ShowLaser);
    TypeRegistry::RegisterOperation<UFOController>("HideLaser", &UFOController::HideLaser);
    TypeRegistry::RegisterOperation<UFOController>("ResetLaser", &UFOController::ResetLaser);
    TypeRegistry::RegisterOperation<UFOController>("MoveLaser", &UFOController::MoveLaser);
    TypeRegistry::RegisterOperation<UFOController>("PlayFireSound", &UFOController::PlayFireSound);
    TypeRegistry::RegisterOperation<UFOController>("PlayMovingSound", &UFOController::PlayMovingSound);
    TypeRegistry::RegisterOperation<UFOController>("PlayPickUpSound", &UFOController::PlayPickUpSound);
}

}  // namespace Game::Astronaut
