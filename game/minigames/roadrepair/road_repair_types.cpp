// The list behind road_repair_types.h, with the operations scene data may bind.
#include "game/minigames/roadrepair/road_repair_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/roadrepair/fill_pit.h"
#include "game/minigames/roadrepair/pits.h"
#include "game/minigames/roadrepair/repairman.h"
#include "game/minigames/roadrepair/road_repair_controller.h"
#include "game/minigames/roadrepair/roll_pits.h"
#include "game/minigames/roadrepair/vehicles.h"

namespace Game::RoadRepair {

// Makes the mini-game's components known to the type registry, and binds some of their methods
// under string names so that scene data can call them. Register comes before RegisterOperation for
// each type that has both. The strings stand apart from the C++ names: renaming a method doesn't
// change its string, and changing a string breaks the scene data that uses it. A new component of
// this mini-game needs its own line here.
void RegisterRoadRepairTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<RoadRepairController>();
    // Ends the game from whatever step is running; the controller's ended flag makes a later call
    // do nothing.
    TypeRegistry::RegisterOperation<RoadRepairController>("GameEnd", &RoadRepairController::GameEnd);
    TypeRegistry::Register<RoadRepairStartCutscene>();
    TypeRegistry::RegisterOperation<RoadRepairStartCutscene>("PlayCarsSound",
                                                             &RoadRepairStartCutscene::PlayCarsSound);
    TypeRegistry::RegisterOperation<RoadRepairStartCutscene>("StopCarsSound",
                                                             &RoadRepairStartCutscene::StopCarsSound);
    // This skip finishes the intro's sequence, so the sound stops and the objects are disabled
    // before the next step starts.
    TypeRegistry::RegisterOperation<RoadRepairStartCutscene>("Skip", &RoadRepairStartCutscene::Skip);
    TypeRegistry::Register<RoadRepairEndCutscene>();
    TypeRegistry::RegisterOperation<RoadRepairEndCutscene>("PlayCarsSound",
                                                           &RoadRepairEndCutscene::PlayCarsSound);
    TypeRegistry::RegisterOperation<RoadRepairEndCutscene>("StopCarsSound",
                                                           &RoadRepairEndCutscene::StopCarsSound);
    // Unlike the intro's skip, this one calls the completion chain and leaves the cars' sequence
    // and sound going.
    TypeRegistry::RegisterOperation<RoadRepairEndCutscene>("Skip", &RoadRepairEndCutscene::Skip);
    TypeRegistry::Register<Pit>();
    TypeRegistry::Register<SelectPit>();
    TypeRegistry::Register<TapOnPit>();
    TypeRegistry::Register<ClearPit>();
    TypeRegistry::RegisterOperation<ClearPit>("Complete", &ClearPit::Complete);
    TypeRegistry::Register<FixPits>();
    TypeRegistry::Register<Repairman>();
    TypeRegistry::Register<RepairmanAnimationController>();
    // These two operations only play the repairman's clips. The component types of the same names,
    // registered below, switch the drill object itself and its sorting.
    TypeRegistry::RegisterOperation<RepairmanAnimationController>("ShowDrill",
                                                                  &RepairmanAnimationController::ShowDrill);
    TypeRegistry::RegisterOperation<RepairmanAnimationController>("HideDrill",
                                                                  &RepairmanAnimationController::HideDrill);
    TypeRegistry::Register<ShowDrill>();
    TypeRegistry::Register<HideDrill>();
    TypeRegistry::Register<TractorMovement>();
    TypeRegistry::Register<TractorAnimations>();
    TypeRegistry::Register<SmokeParticles>();
    TypeRegistry::Register<Excavator>();
    TypeRegistry::RegisterOperation<Excavator>("Disable", &Excavator::Disable);
    TypeRegistry::Register<Roller>();
    TypeRegistry::Register<RoadLinePainter>();
    TypeRegistry::Register<FillPit>();
    TypeRegistry::RegisterOperation<FillPit>("Complete", &FillPit::Complete);
    TypeRegistry::Register<FillMinigame>();
    TypeRegistry::Register<Shovel>();
    TypeRegistry::Register<FillMinigameTutorial>();
    TypeRegistry::Register<RollPits>();
    TypeRegistry::Register<RollPitsTutorial>();
    // Does nothing before the first Play, since no finger exists yet.
    TypeRegistry::RegisterOperation<RollPitsTutorial>("Stop", &RollPitsTutorial::Stop);
    // The component type, not the controller's method of the same name, which runs it.
    TypeRegistry::Register<DrawLines>();
    TypeRegistry::Register<DrawLinesTutorial>();
    TypeRegistry::RegisterOperation<DrawLinesTutorial>("Stop", &DrawLinesTutorial::Stop);
}

}  // namespace Game::RoadRepair
