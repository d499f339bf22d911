// Registration of the framework core's component types.
#include "framework/core/core_types.h"

#include "engine/core/typeregistry.h"
#include "framework/core/pause_manager.h"

namespace Kormo {

void RegisterCoreTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<PauseButton>();
    TypeRegistry::Register<PauseToggleButton>();
}

}  // namespace Kormo
