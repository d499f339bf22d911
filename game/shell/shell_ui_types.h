// Registration of the shell's interface component types and their bindable operations.
#pragma once

namespace Game {

void RegisterShellUITypes();

}  // namespace Game
