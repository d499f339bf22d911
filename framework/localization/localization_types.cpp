// Registration of the localization module's component types.
#include "framework/localization/localization_types.h"

#include "engine/core/typeregistry.h"
#include "framework/localization/language_checker.h"

namespace Kormo {

void RegisterLocalizationTypes() {
    Engine::TypeRegistry::Register<LanguageChecker>();
}

}  // namespace Kormo
