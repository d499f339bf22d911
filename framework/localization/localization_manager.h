// The single door to texts and voice clips in the current language: the installed clip
// storage, the loaded text table, language switches and lookups. Main thread only.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "framework/core/settings.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_storage.h"
#include "framework/localization/localization_text.h"

namespace Kormo {

class LocalizationManager {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr std::string_view earlyTryMessage =
        "Resources are still being analyzed. Everything should be ready during the transition from the "
        "initialization scene.";

    // Installs `storage` (kept for the application's life) and makes `target` ready, or
    // the detected language when `target` is None.
    static void Initialize(std::unique_ptr<Localization::LocalizationStorage> storage,
                           Languages::Language target);
    // Asks the storage for `lang` (nothing before a storage is installed).
    static void SetLanguage(Languages::Language lang);
    // The storage's loaded language; before installation, detection without the availability check.
    static Languages::Language GetLanguage();
    // The loaded table's language; None when no table is loaded.
    static Languages::Language loaded_text_lang();
    // Starts loading the text table of `lang` unless the project has no tables or it is
    // loaded already; the first transition (or the next one) waits for it.
    static void InitLanguageText(Languages::Language lang);

    // The text of `key`; on a miss `defValue` when not empty, else "####" (logged).
    // Before a table is loaded: `defValue` (logged when the project has tables).
    static std::string GetString(std::string_view key, std::string_view defValue);
    static std::string GetString(std::string_view key) {
        return GetString(key, Localization::LocalizationText::empty);
    }
    // The clip of that name (any case): the language's clip, else the shared one; null
    // (logged) when there is none or no storage is installed yet. A missing name is logged
    // once per installed storage and language, so that a sound asked for every frame or
    // every round does not flood the log.
    static Localization::LocalizationStorage::Clip GetSound(std::string_view name);

    // ".json" for the JSON formats, ".xml" for the XML ones, "" otherwise.
    static std::string FileExtension(TextFormat format);

    static std::shared_ptr<const Localization::LocalizationText> localization_text() {
        return localization_text_;
    }
    static Localization::LocalizationStorage* storage() { return storage_.get(); }
    static void AddOnLanguageLoaded(Localization::LocalizationStorage::LanguageCallback callback);
    static void RemoveOnLanguageLoaded(const Localization::LocalizationStorage::LanguageCallback& callback);

private:
    // `corruptFile`: the table's path when it exists but could not be read, else empty.
    static void OnTextLoaded(std::shared_ptr<Localization::LocalizationText> result, bool successfully,
                             Languages::Language lang, const std::string& corruptFile);

    static inline std::unique_ptr<Localization::LocalizationStorage> storage_;
    static inline std::shared_ptr<Localization::LocalizationText> localization_text_;
    // Lower-case names of the clips reported missing since the last storage or language change.
    static inline std::set<std::string, std::less<>> reported_missing_;
};

}  // namespace Kormo
