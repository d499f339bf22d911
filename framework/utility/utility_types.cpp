// Registration of the utility module's component types and their bindable operations.
#include "framework/utility/utility_types.h"

#include "engine/core/typeregistry.h"
#include "framework/utility/click_handlers.h"
#include "framework/utility/external_link.h"
#include "framework/utility/obsoleted_template_component.h"
#include "framework/utility/ordered_views.h"
#include "framework/utility/pause_manager.h"
#include "framework/utility/screen.h"
#include "framework/utility/small_components.h"

namespace Kormo {

// Makes the utility components known to the type registry, so that scene data can name them and
// set their fields. ExternalLinkComponent and DestroyWithDelay also get an operation, registered
// right after the type itself, which a scene's event list can call by name.
void RegisterUtilityTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<OrderedGameObject>();
    TypeRegistry::Register<ExternalLinkComponent>();
    // The text "Show" is what scene data would write as the operation, so it must stay the same
    // even if the method is renamed.
    TypeRegistry::RegisterOperation<ExternalLinkComponent>("Show", &ExternalLinkComponent::Show);
    TypeRegistry::Register<Alignment>();
    TypeRegistry::Register<Utility::SafeAreaAlignment>();
    TypeRegistry::Register<Utility::SafeAreaContainer>();
    TypeRegistry::Register<SmartAspectRatio>();
    TypeRegistry::Register<EndlessRotation>();
    TypeRegistry::Register<PointerClickHandler>();
    TypeRegistry::Register<Utility::NoInternetPlug>();
    TypeRegistry::Register<Utility::DestroyWithDelay>();
    // A button's onClick entry can name this operation, with the component's id as target; the
    // click then starts the delay.
    TypeRegistry::RegisterOperation<Utility::DestroyWithDelay>("OnStart",
                                                               &Utility::DestroyWithDelay::OnStart);
    TypeRegistry::Register<UpdateAppButton>();
    TypeRegistry::Register<QualitySettingsMenu>();
    TypeRegistry::Register<OpenURL>();
    TypeRegistry::Register<OpenPolicyURL>();
    TypeRegistry::Register<Utility::ObsoletedTemplateComponent>();
    TypeRegistry::Register<PauseButton>();
    TypeRegistry::Register<PauseToggleButton>();
}

}  // namespace Kormo
