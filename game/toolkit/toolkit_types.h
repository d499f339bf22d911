// Registration of the gameplay toolkit's component types and their bindable operations.
#pragma once

namespace Game {

void RegisterToolkitTypes();

}  // namespace Game
