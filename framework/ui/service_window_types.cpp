// Registration of the service windows' component types.
#include "framework/ui/service_window_types.h"

#include "engine/core/typeregistry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/scenes/transitions.h"
#include "framework/ui/linker.h"
#include "framework/ui/loading_indicators.h"
#include "framework/ui/service_fade.h"
#include "framework/ui/service_message.h"
#include "framework/ui/warning_panel.h"

namespace Kormo {

void RegisterServiceWindowTypes() {
    using Engine::TypeRegistry;
    // The windows register on first use too, so a program whose own list forgot them
    // still gets its windows; registering again is harmless.
    if (TypeRegistry::IsRegistered(ServiceFade::StaticTypeName())) return;
    // The engine's interface types the templates are made of, under their usual names.
    TypeRegistry::Register<Engine::CanvasGroup>("CanvasGroup");
    TypeRegistry::Register<Engine::Image>("Image");
    TypeRegistry::Register<Engine::Text>("Text");
    TypeRegistry::Register<Engine::Button>("Button");
    TypeRegistry::Register<Engine::Toggle>("Toggle");
    TypeRegistry::Register<ServiceFade>();
    TypeRegistry::Register<ServiceMessage>();
    TypeRegistry::Register<WarningPanel>();
    TypeRegistry::Register<Linker::ServiceFade>();
    TypeRegistry::Register<Linker::ServiceMessage>();
    TypeRegistry::Register<Linker::WarningPanel>();
    TypeRegistry::Register<ServiceImageSprite>();
    TypeRegistry::Register<SceneManagement::LoadingIndicator>();
    TypeRegistry::Register<SceneManagement::LoadingPercent>();
    TypeRegistry::Register<SceneManagement::LoadingProgressRect>();
    TypeRegistry::Register<SceneManagement::SwitchBackToScene>();
}

}  // namespace Kormo
