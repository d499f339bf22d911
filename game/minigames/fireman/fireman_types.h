// Registration of the fireman mini-game's component types.
#pragma once

namespace Game::Fireman {

void RegisterFiremanTypes();

}  // namespace Game::Fireman
