// The list behind fireman_types.h.
#include "game/minigames/fireman/fireman_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/fireman/pipes.h"
#include "game/minigames/fireman/stages.h"
#include "game/minigames/fireman/steps.h"
#include "game/minigames/fireman/water.h"

namespace Game::Fireman {

// Enters the fireman mini-game's component classes in the engine's type registry, together with
// the methods that can be reached by a string name. It covers the fire and hose parts, the stages
// and the pipe board, and keeps the order of class first, then that class's operations.
void RegisterFiremanTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Fire>();
    TypeRegistry::Register<FireRoom>();
    TypeRegistry::RegisterOperation<FireRoom>("Extinguished", &FireRoom::Extinguished);
    TypeRegistry::Register<WaterFlow>();
    TypeRegistry::Register<Hose>();
    TypeRegistry::Register<Hydrant>();
    TypeRegistry::Register<FiremanCharacter>();
    TypeRegistry::Register<BaseCharacterAnimation>();
    TypeRegistry::RegisterOperation<BaseCharacterAnimation>("Idle", &BaseCharacterAnimation::Idle);
    TypeRegistry::RegisterOperation<BaseCharacterAnimation>("Happy", &BaseCharacterAnimation::Happy);
    TypeRegistry::Register<MoveFiremanToField>();
    TypeRegistry::Register<SelectRoom>();
    TypeRegistry::Register<Extinguishing>();
    // BrokenPipesStage also calls Stop directly in C++, so a change to it affects both ways in.
    TypeRegistry::RegisterOperation<Extinguishing>("Stop", &Extinguishing::Stop);
    TypeRegistry::Register<ConnectHose>();
    TypeRegistry::Register<TapOnHydrant>();
    TypeRegistry::Register<Valve>();
    TypeRegistry::Register<HoseLine>();
    TypeRegistry::Register<SimpleStage>();
    TypeRegistry::Register<DisconectedHoseStage>();
    TypeRegistry::Register<FiremanFirstStage>();
    TypeRegistry::Register<FiremanSceneController>();
    TypeRegistry::RegisterOperation<FiremanSceneController>("Next", &FiremanSceneController::Next);
    TypeRegistry::RegisterOperation<FiremanSceneController>("Run", &FiremanSceneController::Run);
    TypeRegistry::Register<Pipe>();
    // These three work on a single pipe without the board: Punch wiggles it, Activate turns it
    // away and starts listening for clicks, CheckDirection reports it if it already stands right.
    TypeRegistry::RegisterOperation<Pipe>("Punch", &Pipe::Punch);
    TypeRegistry::RegisterOperation<Pipe>("Activate", &Pipe::Activate);
    TypeRegistry::RegisterOperation<Pipe>("CheckDirection", &Pipe::CheckDirection);
    TypeRegistry::Register<PipesQuest>();
    // Show and Hide just switch the board's object on and off; neither starts nor ends the quest.
    TypeRegistry::RegisterOperation<PipesQuest>("Show", &PipesQuest::Show);
    TypeRegistry::RegisterOperation<PipesQuest>("Hide", &PipesQuest::Hide);
    TypeRegistry::RegisterOperation<PipesQuest>("DisableTip", &PipesQuest::DisableTip);
    TypeRegistry::Register<BrokenPipesStage>();
}

}  // namespace Game::Fireman
