// The list behind toolkit_types.h.
#include "game/toolkit/toolkit_types.h"

#include "engine/core/typeregistry.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/timers.h"

namespace Game {

// Tells the engine's TypeRegistry about the toolkit's components and pairs names such as "Click"
// or "Run" with the member functions they stand for. Each type is registered ahead of its own
// operations, and several types have no operation. The names are plain strings, so renaming a
// method leaves its registered name as it was until the string is changed too.
void RegisterToolkitTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<PointerClickHandler>();
    TypeRegistry::RegisterOperation<PointerClickHandler>("Click", &PointerClickHandler::Click);
    TypeRegistry::RegisterOperation<PointerClickHandler>("Enable", &PointerClickHandler::Enable);
    TypeRegistry::RegisterOperation<PointerClickHandler>("Disable", &PointerClickHandler::Disable);
    TypeRegistry::Register<PointerDragHandler>();
    TypeRegistry::Register<RotateWithMouse>();
    TypeRegistry::Register<RotateObject>();
    TypeRegistry::RegisterOperation<RotateObject>("Run", &RotateObject::Run);
    TypeRegistry::RegisterOperation<RotateObject>("Complete", &RotateObject::Complete);
    TypeRegistry::Register<Logic::Trigger2D>();
    TypeRegistry::RegisterOperation<Logic::Trigger2D>("Activate", &Logic::Trigger2D::Activate);
    TypeRegistry::RegisterOperation<Logic::Trigger2D>("Deactivate", &Logic::Trigger2D::Deactivate);
    TypeRegistry::Register<Components::Timer>();
    TypeRegistry::Register<Components::RandomizedTimer>();
    TypeRegistry::Register<Components::RandomSprite>();
    TypeRegistry::RegisterOperation<Components::RandomSprite>("Randomize",
                                                              &Components::RandomSprite::Randomize);
}

}  // namespace Game
