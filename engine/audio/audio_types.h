// Registration of the audio module's component types.
#pragma once

namespace Engine {

void RegisterAudioTypes();

}  // namespace Engine
