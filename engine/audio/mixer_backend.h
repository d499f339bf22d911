// Inside the audio module only: the OpenAL context that clips and sources share.
#pragma once

namespace Engine::Audio::Backend {

// Makes sure a context is current, opening the loopback device when nothing was opened yet
// (tests and headless runs need no set-up). False, logged once, when OpenAL cannot start.
bool EnsureContext();
// Whether a context is current.
bool HasContext();
// Frees a clip's buffer; 0 or no context does nothing.
void DeleteBuffer(unsigned buffer);

}  // namespace Engine::Audio::Backend
