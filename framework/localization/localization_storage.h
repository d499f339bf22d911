// The base of the places voice clips come from (the shipped resources, the content
// packages): the clip tables of the loaded language and of all languages, the loaded
// language and the language-loaded event.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/clip.h"
#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "framework/core/safe_event.h"
#include "framework/localization/languages.h"

namespace Kormo::Localization {

class LocalizationStorage {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using Clip = std::shared_ptr<Engine::AudioClip>;
    // Lower-case clip name to clip.
    using ClipTable = std::unordered_map<std::string, Clip>;
    using LanguageCallback = Engine::Delegate<void(Languages::Language)>;

    LocalizationStorage() = default;
    virtual ~LocalizationStorage() = default;
    LocalizationStorage(const LocalizationStorage&) = delete;
    LocalizationStorage& operator=(const LocalizationStorage&) = delete;

    // Raised with the language each time a language becomes ready.
    static SafeEvent<LanguageCallback>& OnLanguageLoaded();

    // Makes the detected language ready.
    virtual void InitLanguage() = 0;
    // Makes `required_lang` ready (refused, logged, when the project does not offer it).
    virtual void InitLanguage(Languages::Language required_lang) = 0;
    virtual Languages::Language GetLoadedLang() const { return loaded_lang; }
    virtual bool IsLanguageReady() const { return loaded_lang != Languages::Language::None; }
    // The clip of the loaded language by name, ignoring case.
    virtual bool TryGetSoundLang(std::string_view name, Clip& clip) const;
    // The clip shared by all languages by name, ignoring case. With no shared clips at all
    // the lookup is answered (true) with no clip.
    virtual bool TryGetSoundNonLang(std::string_view name, Clip& clip) const;

    // Adds `clip` under its lower-case name; a duplicate is logged and the first one stays.
    static void AddSound(const Clip& clip, ClipTable& table);
    // Records `lang` as loaded; unless None: requests its text table, saves it when `save`
    // and raises OnLanguageLoaded.
    void SetReadyLanguage(Languages::Language lang, bool save);

    const ClipTable& languageSounds() const { return language_sounds; }
    const ClipTable& nonlanguageSounds() const { return nonlanguage_sounds; }

protected:
    ClipTable language_sounds;
    ClipTable nonlanguage_sounds;
    Languages::Language loaded_lang = Languages::Language::None;
};

}  // namespace Kormo::Localization
