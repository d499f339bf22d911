// The localization module's component types that scene data may name.
#pragma once

namespace Kormo {

// Registers LanguageChecker and the language interface pieces (language_ui.h).
void RegisterLocalizationTypes();

}  // namespace Kormo
