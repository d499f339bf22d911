// Registration of the localization module's component types.
#include "framework/localization/localization_types.h"

#include "engine/core/typeregistry.h"
#include "framework/localization/language_checker.h"
#include "framework/localization/language_ui.h"

namespace Kormo {

// Makes the localization components known to the type registry, so that scene data can name them,
// and adds one operation that can be called by name. LanguageTextKey and SlidingPanel exist in
// both Localization and Linker, and each of the four is registered separately. Scene data refers
// to "ShowMenu" by that string, so renaming it breaks such references.
void RegisterLocalizationTypes() {
    Engine::TypeRegistry::Register<LanguageChecker>();
    Engine::TypeRegistry::Register<Localization::LanguageTextKey>();
    Engine::TypeRegistry::Register<Localization::LanguageText>();
    Engine::TypeRegistry::Register<Localization::LangButton>();
    Engine::TypeRegistry::Register<Localization::LangToggle>();
    Engine::TypeRegistry::Register<Localization::SlidingPanel>();
    Engine::TypeRegistry::Register<Linker::LanguageTextKey>();
    Engine::TypeRegistry::Register<Linker::SlidingPanel>();
    // A button opens and shuts the panel.
    Engine::TypeRegistry::RegisterOperation<Localization::SlidingPanel>(
        "ShowMenu", &Localization::SlidingPanel::ShowMenu);
}

}  // namespace Kormo
