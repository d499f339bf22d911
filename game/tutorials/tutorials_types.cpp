// The list behind tutorials_types.h.
#include "game/tutorials/tutorials_types.h"

#include "engine/core/typeregistry.h"
#include "game/tutorials/finger.h"
#include "game/tutorials/tips.h"

namespace Game::Tutorials {

// Enters the finger, the tip manager and the hint components in the engine's type registry, and
// for two of them binds argument-free methods to text names, each after its type is registered.
void RegisterTutorialTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Kormo_Tutorials::Finger>();
    TypeRegistry::Register<Tutorial>();
    TypeRegistry::Register<TapTipComponent>();
    TypeRegistry::Register<DragNDropTipComponent>();
    // Show is overloaded, so the cast picks the version without arguments; Hide has one form and
    // needs none.
    TypeRegistry::RegisterOperation<DragNDropTipComponent>(
        "Show", static_cast<void (DragNDropTipComponent::*)()>(&DragNDropTipComponent::Show));
    TypeRegistry::RegisterOperation<DragNDropTipComponent>("Hide", &DragNDropTipComponent::Hide);
    TypeRegistry::Register<TipRunner>();
    TypeRegistry::Register<TapTutorial>();
    // Enable has no entry here: unlike these three, it takes a callback.
    TypeRegistry::RegisterOperation<TapTutorial>("Disable", &TapTutorial::Disable);
    TypeRegistry::RegisterOperation<TapTutorial>("Stop", &TapTutorial::Stop);
    TypeRegistry::RegisterOperation<TapTutorial>("Reset", &TapTutorial::Reset);
}

}  // namespace Game::Tutorials
