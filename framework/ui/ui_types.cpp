// Registration of the framework interface's component types.
#include "framework/ui/ui_types.h"

#include "engine/core/typeregistry.h"
#include "framework/scenes/service_fade.h"
#include "framework/ui/linker.h"
#include "framework/ui/loading_indicators.h"
#include "framework/ui/service_message.h"
#include "framework/ui/warning_panel.h"

namespace Kormo {

void RegisterUiTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<ServiceFade>();
    TypeRegistry::Register<ServiceMessage>();
    TypeRegistry::Register<WarningPanel>();
    TypeRegistry::Register<ServiceImageSprite>();
    TypeRegistry::Register<SceneManagement::LoadingIndicator>();
    TypeRegistry::Register<SceneManagement::LoadingPercent>();
    TypeRegistry::Register<SceneManagement::LoadingProgressRect>();
    TypeRegistry::Register<Linker::ServiceFade>();
    TypeRegistry::Register<Linker::ServiceMessage>();
    TypeRegistry::Register<Linker::WarningPanel>();
}

}  // namespace Kormo
