// Language switches, the text-table result handler and the lookups behind localization_manager.h.
#include "framework/localization/localization_manager.h"

#include "engine/core/runtime.h"
#include "framework/core/debug.h"
#include "framework/localization/loadable_lang_text.h"

namespace Kormo {

using Localization::LocalizationStorage;
using Localization::LocalizationText;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

Engine::ModuleDef LocalizationManager::Module() {
    return {.name = "localization.manager", .reset = [] {
                storage_.reset();
                localization_text_.reset();
            }};
}

void LocalizationManager::Initialize(std::unique_ptr<LocalizationStorage> storage,
                                     Languages::Language target) {
    storage_ = std::move(storage);
    if (!storage_) return;
    if (target != Languages::Language::None)
        storage_->InitLanguage(target);
    else
        storage_->InitLanguage();
}

void LocalizationManager::SetLanguage(Languages::Language lang) {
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
    if (localization_text_ && localization_text_->loaded_lang() == lang) return;
    const PathInfo path(settings.localized_text_path.prefix, settings.localized_text_path.postfix);
    std::make_shared<Localization::LoadableLangText>(path, settings.locale_text_format, &OnTextLoaded, lang)
        ->LoadOnZeroScene();
}

void LocalizationManager::OnTextLoaded(std::shared_ptr<LocalizationText> result, bool successfully,
                                       Languages::Language lang) {
    if (successfully && result) {
        result->set_loaded_lang(lang);
        localization_text_ = std::move(result);
        return;
    }
    if (lang != Languages::GetMainLanguage()) InitLanguageText(Languages::GetMainLanguage());
    KormoDebugExtensions::Warning(KormoDebug::Localization,
                                  "Text file for " + Languages::Name(lang) + " not found !");
}

std::string LocalizationManager::GetString(std::string_view key, std::string_view defValue) {
    if (localization_text_) return localization_text_->Get(key, defValue);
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
    if (storage_->TryGetSoundLang(name, clip) || storage_->TryGetSoundNonLang(name, clip)) return clip;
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
    LocalizationStorage::OnLanguageLoaded() += std::move(callback);
}

void LocalizationManager::RemoveOnLanguageLoaded(const LocalizationStorage::LanguageCallback& callback) {
    LocalizationStorage::OnLanguageLoaded() -= callback;
}

}  // namespace Kormo
