// The clip tables, lookups and the ready step shared by the clip storages.
#include "framework/localization/localization_storage.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/runtime.h"
#include "framework/core/debug.h"
#include "framework/localization/localization_manager.h"

namespace Kormo::Localization {

namespace {

// Keeps clips in tables keyed by lower-case name; adding and finding both go through the same
// conversion, so the case of a name does not matter. A concrete storage fills the tables and then
// calls SetReadyLanguage, which requests the texts and raises one event shared by all storages.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool Find(const LocalizationStorage::ClipTable& table, std::string_view name,
          LocalizationStorage::Clip& clip) {
    const auto it = table.find(Lower(name));
    if (it == table.end()) return false;
    clip = it->second;
    return true;
}

}  // namespace

SafeEvent<LocalizationStorage::LanguageCallback>& LocalizationStorage::OnLanguageLoaded() {
    static SafeEvent<LanguageCallback> event;
    return event;
}

bool LocalizationStorage::TryGetSoundLang(std::string_view name, Clip& clip) const {
    return Find(language_sounds, name, clip);
}

bool LocalizationStorage::TryGetSoundNonLang(std::string_view name, Clip& clip) const {
    // This makes GetSound return null quietly in a project that ships no shared clips.
    if (nonlanguage_sounds.empty()) {
        clip = nullptr;
        return true;
    }
    return Find(nonlanguage_sounds, name, clip);
}

void LocalizationStorage::AddSound(const Clip& clip, ClipTable& table) {
    if (!clip) return;
    // emplace leaves an existing entry alone, so of "Click" and "click" the one added first is
    // kept.
    if (!table.emplace(Lower(clip->name()), clip).second)
        Utility::KormoDebugExtensions::Exception(
            Utility::KormoDebug::Localization, "Can't add sound [" + clip->name() + "]",
            std::invalid_argument("An item with the same key has already been added."));
}

void LocalizationStorage::SetReadyLanguage(Languages::Language lang, bool save) {
    // Recorded first, so that listeners of the event already see the new language through
    // GetLoadedLang.
    loaded_lang = lang;
    if (lang == Languages::Language::None) return;
    LocalizationManager::InitLanguageText(lang);
    // A refused switch comes here with the old language and `save` false, which raises the event
    // again but leaves the saved setting alone.
    if (save) Languages::SaveSetting(lang);
    OnLanguageLoaded().Invoke(lang);
}

Engine::ModuleDef LocalizationStorage::Module() {
    return {.name = "localization.storage", .reset = [] { OnLanguageLoaded().Clear(); }};
}

}  // namespace Kormo::Localization
