// The audio layer's modules in installation order.
#include "audio/modules.h"

#include "audio/controller/audio_controller.h"

namespace Kormo::Audio {

std::vector<Engine::ModuleDef> AudioModules() {
    return {AudioControllerBase::Module()};
}

}  // namespace Kormo::Audio
