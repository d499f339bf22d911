// The localization module's component types that scene data may name.
#pragma once

namespace Kormo {

// Registers LanguageChecker.
void RegisterLocalizationTypes();

}  // namespace Kormo
