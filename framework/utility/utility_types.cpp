// Registration of the utility module's component types.
#include "framework/utility/utility_types.h"

#include "engine/core/typeregistry.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/ordered_views.h"
#include "framework/utility/screen.h"
#include "framework/utility/small_components.h"

namespace Kormo {

void RegisterUtilityTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<OrderedGameObject>();
    TypeRegistry::Register<Alignment>();
    TypeRegistry::Register<Utility::SafeAreaAlignment>();
    TypeRegistry::Register<Utility::SafeAreaContainer>();
    TypeRegistry::Register<SmartAspectRatio>();
    TypeRegistry::Register<EndlessRotation>();
    TypeRegistry::Register<PointerClickHandler>();
    TypeRegistry::Register<Utility::NoInternetPlug>();
    TypeRegistry::Register<Utility::DestroyWithDelay>();
    TypeRegistry::RegisterOperation<Utility::DestroyWithDelay>("OnStart",
                                                               &Utility::DestroyWithDelay::OnStart);
    TypeRegistry::Register<UpdateAppButton>();
    TypeRegistry::Register<QualitySettingsMenu>();
    TypeRegistry::Register<OpenURL>();
    TypeRegistry::Register<OpenPolicyURL>();
}

}  // namespace Kormo
