// The list behind librarian_types.h.
#include "game/minigames/librarian/librarian_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/librarian/character_animation.h"
#include "game/minigames/librarian/library_controller.h"
#include "game/minigames/librarian/shelf.h"

namespace Game::Librarian {

// Enters the mini-game's components in the type registry, along with the operations that can be
// called on them by name.
void RegisterLibrarianTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<LibraryController>();
    // LibraryController::Start invokes RunGame by this string, so the two have to change together.
    TypeRegistry::RegisterOperation<LibraryController>("RunGame", &LibraryController::RunGame);
    TypeRegistry::RegisterOperation<LibraryController>("Next", &LibraryController::Next);
    TypeRegistry::RegisterOperation<LibraryController>("ShowVisitor", &LibraryController::ShowVisitor);
    TypeRegistry::RegisterOperation<LibraryController>("HideVisitor", &LibraryController::HideVisitor);
    TypeRegistry::Register<Shelf>();
    TypeRegistry::Register<TouchShelf>();
    TypeRegistry::RegisterOperation<TouchShelf>("Mistake", &TouchShelf::Mistake);
    TypeRegistry::Register<FindShelfTip>();
    TypeRegistry::RegisterOperation<FindShelfTip>("Stop", &FindShelfTip::Stop);
    TypeRegistry::Register<CharacterAnimation>();
    // The clip operations are listed in CharacterAnimation itself, next to its clip names; a new
    // clip is added there and not here.
    CharacterAnimation::RegisterOperations();
}

}  // namespace Game::Librarian
