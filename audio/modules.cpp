// The audio layer's modules in installation order.
#include "audio/modules.h"

#include "audio/controller/audio_controller.h"
#include "audio/facade/vibration.h"

namespace Kormo::Audio {

std::vector<Engine::ModuleDef> AudioModules() {
    return {AudioControllerBase::Module(), Vibration::Module()};
}

}  // namespace Kormo::Audio
