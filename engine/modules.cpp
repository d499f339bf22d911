// The engine's modules in installation order: the core first, so that Runtime::Reset, which
// resets in reverse, restores the modules that use the core before the core itself.
#include "engine/modules.h"

#include "engine/anim/anim_module.h"
#include "engine/audio/audio_device.h"
#include "engine/input/input.h"
#include "engine/net/http.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/ad_mediation.h"
#include "engine/platform/app_update.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/virtual_camera.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/input_script.h"

namespace Engine {

std::vector<ModuleDef> EngineModules() {
    return {CoreModule(),
            PlatformModule(),
            RoutineModule(),
            TweenModule(),
            AnimModule(),
            RenderModule(),
            SpriteRendererModule(),
            VirtualCameraModule(),
            CanvasModule(),
            ImmediateGuiModule(),
            PhysicsModule(),
            EventSystemModule(),
            InputModule(),
            InputScriptModule(),
            Http::Module(),
            AudioDevice::Module(),
            Mediation::AdMediation::Module(),
            AppUpdateModule()};
}

}  // namespace Engine
