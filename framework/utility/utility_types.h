// The utility module's component types that scene data may name: ordered views, external
// links, screen and safe-area helpers, tap receivers, the pause buttons and the small components.
#pragma once

namespace Kormo {

// Registers OrderedGameObject, ExternalLinkComponent (with its operation "Show"), Alignment,
// SafeAreaAlignment, SafeAreaContainer, SmartAspectRatio, EndlessRotation, PointerClickHandler,
// NoInternetPlug, DestroyWithDelay (with its operation "OnStart"), UpdateAppButton,
// QualitySettingsMenu, OpenURL, OpenPolicyURL, ObsoletedTemplateComponent, PauseButton and
// PauseToggleButton.
void RegisterUtilityTypes();

}  // namespace Kormo
