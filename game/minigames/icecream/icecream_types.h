// Registration of the ice-cream mini-game's component types and their bindable operations.
#pragma once

namespace Game::IceCream {

void RegisterIceCreamTypes();

}  // namespace Game::IceCream
