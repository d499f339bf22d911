// Registration of the window cleaner's component types and their bindable operations.
#pragma once

namespace Game::Cleaner {

void RegisterCleanerTypes();

}  // namespace Game::Cleaner
