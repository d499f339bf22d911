// A language storage for tests: English, with clips made in memory as its non-language sounds,
// so that sounds played by name find a clip without any sound file.
#pragma once

#include <memory>
#include <span>

#include "framework/localization/localization_storage.h"

namespace Kormo::Testing {

class ToneStorage : public Localization::LocalizationStorage {
public:
    void InitLanguage() override { loaded_lang = ::Languages::Language::English; }
    void InitLanguage(::Languages::Language) override { InitLanguage(); }
    void Add(const Clip& clip) { AddSound(clip, nonlanguage_sounds); }
};

// Opens the audio device and makes the language manager play a tone of `seconds` for each of
// `names`. False when the device does not open.
bool InstallTones(std::span<const char* const> names, float seconds = 0.3f);

}  // namespace Kormo::Testing
