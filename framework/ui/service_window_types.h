// The component types that the service windows' templates and scene data name.
#pragma once

namespace Kormo {

// Registers ServiceFade, ServiceMessage, WarningPanel, ServiceImageSprite, the loading
// indicators, SwitchBackToScene and the engine's interface types the templates use (CanvasGroup, Image,
// Text, Button, Toggle) with the engine's type registry; safe to call more than once.
void RegisterServiceWindowTypes();

}  // namespace Kormo
