// Language switches, the text-table result handler and the lookups behind localization_manager.h.
#include "framework/localization/localization_manager.h"

#include <cctype>

#include "engine/core/runtime.h"
#include "framework/core/debug.h"
#include "framework/localization/loadable_lang_text.h"

namespace Kormo {

using Localization::LocalizationStorage;
using Localization::LocalizationText;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Keeps the clip storage and the text table as static state and answers lookups from them. A
// language switch goes to the storage, whose SetReadyLanguage calls back into InitLanguageText
// here; that starts a loading unit, and its result arrives in OnTextLoaded. A good table replaces
// the current one, while a failure leaves it in place and asks for the main language's table.
// Texts and clips therefore become available separately, and each lookup copes with its source not
// being there yet.
Engine::ModuleDef LocalizationManager::Module() {
    return {.name = "localization.manager", .reset = [] {
                storage_.reset();
                localization_text_.reset();
                reported_missing_.clear();
            }};
}

void LocalizationManager::Initialize(std::unique_ptr<LocalizationStorage> storage,
                                     Languages::Language target) {
    storage_ = std::move(storage);
    // A name the old storage lacked may exist in the new one, so its absence has to be reported
    // afresh.
    reported_missing_.clear();
    // A null storage is accepted and removes the installed one; GetSound then answers as it does
    // before installation.
    if (!storage_) return;
    if (target != Languages::Language::None)
        storage_->InitLanguage(target);
    else
        storage_->InitLanguage();
}

void LocalizationManager::SetLanguage(Languages::Language lang) {
    // The names are forgotten even when the storage refuses `lang` or already has it, so a sound
    // may be logged again after such a call.
    reported_missing_.clear();
    if (storage_) storage_->InitLanguage(lang);
}

Languages::Language LocalizationManager::GetLanguage() {
    return storage_ ? storage_->GetLoadedLang() : Languages::DetectLanguage(false);
}

Languages::Language LocalizationManager::loaded_text_lang() {
    return localization_text_ ? localization_text_->loaded_lang() : Languages::Language::None;
}

void LocalizationManager::InitLanguageText(Languages::Language lang) {
    const KormoSettingsData& settings = KormoSettings::settings();
    if (settings.locale_text_format == TextFormat::none) return;
    // The comparison uses the language stamped on the table in OnTextLoaded, not the last one
    // requested, so a failed request can be repeated.
    if (localization_text_ && localization_text_->loaded_lang() == lang) return;
    const PathInfo path(settings.localized_text_path.prefix, settings.localized_text_path.postfix);
    // The result handler asks its unit why a load failed, so that a damaged table is not
    // reported as a missing one.
    auto unit = std::make_shared<std::weak_ptr<Localization::LoadableLangText>>();
    // The handler has to be passed to the constructor before a pointer to the unit exists, so it
    // captures a shared box that is filled afterwards. The box holds a weak pointer because the
    // unit keeps the handler: a shared one would make the two own each other and never be freed.
    auto loader = std::make_shared<Localization::LoadableLangText>(
        path, settings.locale_text_format,
        [unit](std::shared_ptr<LocalizationText> result, bool successfully, Languages::Language loaded) {
            const auto self = unit->lock();
            // If the unit is already gone, the lock gives null and the failure is reported as a
            // table not found.
            const bool corrupt = self && self->failure() == Localization::TextLoadFailure::Corrupt;
            OnTextLoaded(std::move(result), successfully, loaded,
                         corrupt ? self->identifier() : std::string());
        },
        lang);
    *unit = loader;
    // Loading starts only after the box is filled, so the handler finds its unit even if it is
    // called at once.
    loader->LoadOnZeroScene();
}

void LocalizationManager::OnTextLoaded(std::shared_ptr<LocalizationText> result, bool successfully,
                                       Languages::Language lang, const std::string& corruptFile) {
    if (successfully && result) {
        // Stamp the language before the table is published: loaded_text_lang and the early return
        // in InitLanguageText both rely on it.
        result->set_loaded_lang(lang);
        localization_text_ = std::move(result);
        return;
    }
    // The test ends the chain of fallbacks. With English as the main language, a failed Russian
    // table requests English, and a failed English table requests nothing more.
    if (lang != Languages::GetMainLanguage()) InitLanguageText(Languages::GetMainLanguage());
    if (!corruptFile.empty())
        KormoDebugExtensions::Warning(KormoDebug::Localization, "Text file for " + Languages::Name(lang) +
                                                                    " is corrupt: " + corruptFile + " !");
    else
        KormoDebugExtensions::Warning(KormoDebug::Localization,
                                      "Text file for " + Languages::Name(lang) + " not found !");
}

std::string LocalizationManager::GetString(std::string_view key, std::string_view defValue) {
    if (localization_text_) return localization_text_->Get(key, defValue);
    // A project without tables gets its default silently; with tables, asking this early is a
    // mistake of the caller and is logged.
    if (KormoSettings::settings().locale_text_format != TextFormat::none)
        KormoDebugExtensions::Error(
            KormoDebug::Localization,
            "You try to get the string [" + std::string(key) + "] early. " + std::string(earlyTryMessage));
    return std::string(defValue);
}

LocalizationStorage::Clip LocalizationManager::GetSound(std::string_view name) {
    if (!storage_) {
        KormoDebugExtensions::Error(KormoDebug::Localization, "You try to get the AudioClip [" +
                                                                  std::string(name) + "] early. " +
                                                                  std::string(earlyTryMessage));
        return nullptr;
    }
    LocalizationStorage::Clip clip;
    // The language's clip wins over the shared one. When there are no shared clips at all, the
    // second lookup answers true with a null clip, so null is returned here without a log entry.
    if (storage_->TryGetSoundLang(name, clip) || storage_->TryGetSoundNonLang(name, clip)) return clip;
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The insertion succeeds only for a new name, and lower case makes "Boom" and "boom" count as
    // one.
    if (reported_missing_.insert(std::move(key)).second)
        KormoDebugExtensions::Error(KormoDebug::Localization, "Sound [" + std::string(name) + "] not found!");
    return nullptr;
}

std::string LocalizationManager::FileExtension(TextFormat format) {
    switch (format) {
        case TextFormat::JsonSingleRoot:
        case TextFormat::JsonSeveralRoot:
            return ".json";
        case TextFormat::XmlSingleRoot:
        case TextFormat::XmlSeveralRoot:
            return ".xml";
        default:
            return {};
    }
}

void LocalizationManager::AddOnLanguageLoaded(LocalizationStorage::LanguageCallback callback) {
    // The event is static, so a callback can be added before a storage is installed and stays when
    // the storage is replaced.
    LocalizationStorage::OnLanguageLoaded() += std::move(callback);
}

void LocalizationManager::RemoveOnLanguageLoaded(const LocalizationStorage::LanguageCallback& callback) {
    LocalizationStorage::OnLanguageLoaded() -= callback;
}

}  // namespace Kormo
