// The taxi game's component types and their bindable operations.
#pragma once

namespace Game::Taxi {

void RegisterTaxiTypes();

}  // namespace Game::Taxi
