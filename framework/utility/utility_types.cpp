// Registration of the framework utility components and their bindable operations.
#include "framework/utility/utility_types.h"

#include "engine/core/typeregistry.h"
#include "framework/utility/external_link.h"
#include "framework/utility/obsoleted_template_component.h"

namespace Kormo {

void RegisterUtilityTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Utility::ObsoletedTemplateComponent>();
    TypeRegistry::Register<ExternalLinkComponent>();
    TypeRegistry::RegisterOperation<ExternalLinkComponent>("Show", &ExternalLinkComponent::Show);
}

}  // namespace Kormo
