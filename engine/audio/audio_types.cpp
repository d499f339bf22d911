// Registration of the audio module's component types.
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_source.h"
#include "engine/core/typeregistry.h"

namespace Engine {

void RegisterAudioTypes() {
    TypeRegistry::Register<AudioSource>();
}

}  // namespace Engine
