// The road-repair mini-game's component types, registered for scene data.
#pragma once

namespace Game::RoadRepair {

void RegisterRoadRepairTypes();

}  // namespace Game::RoadRepair
