// The utility module's component types that scene data may name: ordered views, screen and
// safe-area helpers, tap receivers and the small components.
#pragma once

namespace Kormo {

// Registers OrderedGameObject, Alignment, SafeAreaAlignment, SafeAreaContainer,
// SmartAspectRatio, EndlessRotation, PointerClickHandler, NoInternetPlug, DestroyWithDelay
// (with its operation "OnStart"), UpdateAppButton, QualitySettingsMenu, OpenURL and OpenPolicyURL.
void RegisterUtilityTypes();

}  // namespace Kormo
