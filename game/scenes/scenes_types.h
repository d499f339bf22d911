// The scene layer's component types for scene data.
#pragma once

namespace Game {

void RegisterScenesTypes();

}  // namespace Game
