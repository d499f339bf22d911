// Registration of the librarian mini-game's component types and their bindable operations.
#pragma once

namespace Game::Librarian {

void RegisterLibrarianTypes();

}  // namespace Game::Librarian
