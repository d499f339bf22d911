// The list behind pilot_types.h.
#include "game/minigames/pilot/pilot_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/pilot/flight.h"
#include "game/minigames/pilot/stages.h"
#include "game/minigames/pilot/stars.h"
#include "game/minigames/pilot/traffic.h"

namespace Game::Pilot {

// Enters the mini-game's component types in the engine's type registry and gives some of their
// methods a name under which they can be bound. Each type is registered before its own operations.
// An operation pairs a string with a member pointer: the compiler checks the pointer but not the
// string, so renaming a method does not rename the operation.
void RegisterPilotTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Line>();
    // Take and Free only set the line's flag; they neither check its old value nor move anything.
    TypeRegistry::RegisterOperation<Line>("Take", &Line::Take);
    TypeRegistry::RegisterOperation<Line>("Free", &Line::Free);
    TypeRegistry::Register<PilotPlayerMovement>();
    TypeRegistry::Register<PilotPlayer>();
    TypeRegistry::Register<PilotPlayerControlls>();
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("TopPressed", &PilotPlayerControlls::TopPressed);
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("BottomPressed",
                                                          &PilotPlayerControlls::BottomPressed);
    // These four switch one button directly, without looking at the plane's line. A wait already
    // started by a press still ends in CheckButtons, which may turn a button on again.
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("BlockTop", &PilotPlayerControlls::BlockTop);
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("BlockBottom", &PilotPlayerControlls::BlockBottom);
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("UnblockTop", &PilotPlayerControlls::UnblockTop);
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("UnblockBottom",
                                                          &PilotPlayerControlls::UnblockBottom);
    TypeRegistry::RegisterOperation<PilotPlayerControlls>("CheckButtons",
                                                          &PilotPlayerControlls::CheckButtons);
    TypeRegistry::Register<PilotAnimations>();

    TypeRegistry::Register<PilotSceneController>();
    TypeRegistry::RegisterOperation<PilotSceneController>("Next", &PilotSceneController::Next);
    TypeRegistry::RegisterOperation<PilotSceneController>("GameEnd", &PilotSceneController::GameEnd);
    TypeRegistry::Register<PilotStartCutscene>();
    // Skip is written once, in FlightCutscene, and registered for each of the two cutscenes; the
    // shared base is not registered itself.
    TypeRegistry::RegisterOperation<PilotStartCutscene>("Skip", &PilotStartCutscene::Skip);
    TypeRegistry::Register<PilotEndCutscene>();
    TypeRegistry::RegisterOperation<PilotEndCutscene>("Skip", &PilotEndCutscene::Skip);
    TypeRegistry::Register<ShowUI>();
    TypeRegistry::Register<HideUI>();
    TypeRegistry::Register<ShowControlls>();
    TypeRegistry::RegisterOperation<ShowControlls>("PlayShowSound", &ShowControlls::PlayShowSound);
    TypeRegistry::Register<ControllsTutorial>();
    TypeRegistry::RegisterOperation<ControllsTutorial>("Next", &ControllsTutorial::Next);
    TypeRegistry::RegisterOperation<ControllsTutorial>("Skip", &ControllsTutorial::Skip);
    TypeRegistry::Register<ActionStage>();
    // A second call finds no callback left, so the next stage is not started twice.
    TypeRegistry::RegisterOperation<ActionStage>("Complete", &ActionStage::Complete);
    TypeRegistry::Register<EndStage>();
    // Land starts the landing routine, which calls HidePlayer itself after landingTime; bound on
    // its own, HidePlayer hides the plane without ending the stage.
    TypeRegistry::RegisterOperation<EndStage>("Land", &EndStage::Land);
    TypeRegistry::RegisterOperation<EndStage>("HidePlayer", &EndStage::HidePlayer);
    TypeRegistry::Register<GameTimeUI>();

    TypeRegistry::Register<PlayerTrigger>();
    TypeRegistry::Register<PlaneMovement>();
    TypeRegistry::Register<PlaneFreeState>();
    TypeRegistry::Register<PlaneCloseToPlayerState>();
    TypeRegistry::Register<PlaneBussyState>();
    TypeRegistry::Register<Plane>();
    TypeRegistry::Register<PlanesPool>();
    TypeRegistry::Register<Traffic>();
    // The plane state types above are registered without operations; in this group only Traffic
    // and PilotActionStageTip have some.
    TypeRegistry::RegisterOperation<Traffic>("LaunchRandomPlane", &Traffic::LaunchRandomPlane);
    TypeRegistry::Register<PilotActionStageTip>();
    TypeRegistry::RegisterOperation<PilotActionStageTip>("Run", &PilotActionStageTip::Run);
    TypeRegistry::RegisterOperation<PilotActionStageTip>("Stop", &PilotActionStageTip::Stop);

    TypeRegistry::Register<Star>();
    TypeRegistry::Register<StarsPool>();
    TypeRegistry::Register<StarsController>();
    TypeRegistry::RegisterOperation<StarsController>("LaunchStar", &StarsController::LaunchStar);
    TypeRegistry::Register<CollectedStar>();
    TypeRegistry::Register<CollectedStarsPool>();
    TypeRegistry::Register<StarsCounter>();
    TypeRegistry::RegisterOperation<StarsCounter>("Hit", &StarsCounter::Hit);
    TypeRegistry::Register<StarsCollector>();
}

}  // namespace Game::Pilot
