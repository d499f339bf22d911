// The list behind icecream_types.h.
#include "game/minigames/icecream/icecream_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/icecream/customer_behaviour.h"
#include "game/minigames/icecream/icecream_controller.h"
#include "game/minigames/icecream/shop_parts.h"

namespace Game::IceCream {

// Makes the mini-game's component types known to the type registry and gives some of their methods
// names under which they can be bound. The controller comes first, then the seated customers'
// behaviour and the stand-alone shop parts, each type registered ahead of its own operations.
void RegisterIceCreamTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<IceCreamController>();
    // The entry for a tray's tap, which scene data binds with the tray object as argument.
    TypeRegistry::RegisterOperation<IceCreamController>("OnCaseSelected",
                                                        &IceCreamController::OnCaseSelected);
    TypeRegistry::RegisterOperation<IceCreamController>("ResetGameLoops",
                                                        &IceCreamController::ResetGameLoops);
    TypeRegistry::Register<CustomerBehaviour>();
    TypeRegistry::Register<IceCreamData>();
    TypeRegistry::Register<SellerAnimations>();
    TypeRegistry::Register<CustomerAnimations>();
    TypeRegistry::RegisterOperation<CustomerAnimations>("PlayLoop", &CustomerAnimations::PlayLoop);
    TypeRegistry::RegisterOperation<CustomerAnimations>("PlayOnce", &CustomerAnimations::PlayOnce);
    // The Seller component of shop_parts.h, not the record of the same name nested in
    // IceCreamController, which is read as part of the controller's fields.
    TypeRegistry::Register<Seller>();
    TypeRegistry::RegisterOperation<Seller>("Idle", &Seller::Idle);
    TypeRegistry::RegisterOperation<Seller>("Offer", &Seller::Offer);
    TypeRegistry::RegisterOperation<Seller>("Give", &Seller::Give);
    TypeRegistry::Register<Customer>();
    TypeRegistry::RegisterOperation<Customer>("Show", &Customer::Show);
    TypeRegistry::RegisterOperation<Customer>("Hide", &Customer::Hide);
    TypeRegistry::RegisterOperation<Customer>("Take", &Customer::Take);
    TypeRegistry::RegisterOperation<Customer>("Joy", &Customer::Joy);
    TypeRegistry::RegisterOperation<Customer>("Idle", &Customer::Idle);
    // No operation is needed here: a tray hooks its own click handler in OnEnable.
    TypeRegistry::Register<Tray>();
    TypeRegistry::Register<IceCream>();
    TypeRegistry::RegisterOperation<IceCream>("Hide", &IceCream::Hide);
}

}  // namespace Game::IceCream
