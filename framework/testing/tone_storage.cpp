/*
 * Fills an in-memory language storage with one generated tone per name and hands it over to the
 * language manager, provided that the audio device opens.
 */
#include "framework/testing/tone_storage.h"

#include "engine/audio/audio_device.h"
#include "engine/testing/tones.h"
#include "framework/localization/localization_manager.h"

namespace Kormo::Testing {

bool InstallTones(std::span<const char* const> names, float seconds) {
    // Returning here leaves the language manager's current storage untouched.
    if (!Engine::AudioDevice::Open({})) return false;
    auto storage = std::make_unique<ToneStorage>();
    for (const char* name : names)
        storage->Add(Engine::Testing::MakeTone({.name = name, .seconds = seconds}));
    LocalizationManager::Initialize(std::move(storage), ::Languages::Language::English);
    return true;
}

}  // namespace Kormo::Testing
