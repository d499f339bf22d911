// The framework interface's component types: the service windows and the loading indicators
// that their templates and scene data name.
#pragma once

namespace Kormo {

// Registers ServiceFade, ServiceMessage, WarningPanel, ServiceImageSprite and the loading
// indicators. The engine's interface types the templates are made of are the engine ui
// module's (Engine::RegisterUiTypes). ServiceFade lives in the scenes module, whose
// transitions drive it; it is registered here, with the loading indicators that its
// template is made of.
void RegisterUiTypes();

}  // namespace Kormo
