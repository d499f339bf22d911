// Registration of the pilot mini-game's component types and their bindable operations.
#pragma once

namespace Game::Pilot {

void RegisterPilotTypes();

}  // namespace Game::Pilot
