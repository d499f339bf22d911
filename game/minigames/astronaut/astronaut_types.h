// Registration of the astronaut mini-game's component types and their bindable operations.
#pragma once

namespace Game::Astronaut {

void RegisterAstronautTypes();

}  // namespace Game::Astronaut
