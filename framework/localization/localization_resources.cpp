// Voice folders of the shipped resources and the start-up hook behind localization_resources.h.
#include "framework/localization/localization_resources.h"

#include <memory>
#include <string>

#include "engine/core/resources.h"
#include "framework/core/awake_static.h"
#include "framework/core/debug.h"
#include "framework/core/settings.h"
#include "framework/localization/localization_manager.h"

namespace Kormo::Localization {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// The clips of a folder of the resources, then those of the same folder of the built root. The
// folder names come from constants and enumerator names, never from outside input.
std::vector<LocalizationStorage::Clip> LoadClips(std::string_view folder) {
    auto clips = Engine::AudioClip::LoadFolder(Engine::Resources::Root() + "/" + std::string(folder));
    if (Engine::Resources::BuiltRoot().empty()) return clips;
    auto built = Engine::AudioClip::LoadFolder(Engine::Resources::BuiltRoot() + "/" + std::string(folder));
    clips.insert(clips.end(), built.begin(), built.end());
    return clips;
}

}  // namespace

LocalizationResources::LocalizationResources() {
    for (const Clip& clip : LoadClips(nonlanguage_path)) AddSound(clip, nonlanguage_sounds);
}

void LocalizationResources::InitLanguage() {
    InitLanguage(Languages::DetectLanguage(true));
}

void LocalizationResources::InitLanguage(Languages::Language required_lang) {
    if (required_lang == loaded_lang) return;
    const std::string name = Languages::Name(required_lang);
    if (!Languages::IsAvailable(required_lang)) {
        KormoDebugExtensions::Error(KormoDebug::Localization,
                                    "Language are not available for project " + name);
        SetReadyLanguage(loaded_lang, false);
        return;
    }
    language_sounds.clear();
    const auto clips = LoadClips(std::string(multilanguage_path) + name + "/");
    KormoDebugExtensions::Log(KormoDebug::Localization, "Initialization resources for " + name);
    for (const Clip& clip : clips) AddSound(clip, language_sounds);
    SetReadyLanguage(required_lang, true);
}

void InitLocalization::Init() {
    AwakeStatic::Done(typeid(InitLocalization));
    if (KormoSettings::settings().asset_bundle_storage_enabled) return;
    LocalizationManager::Initialize(std::make_unique<LocalizationResources>(), Languages::Language::None);
}

}  // namespace Kormo::Localization
