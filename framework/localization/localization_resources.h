// The clip storage of the shipped resources, and the start-up hook that installs it when
// content packages are off.
#pragma once

#include <string>
#include <string_view>

#include "framework/localization/localization_storage.h"

namespace Kormo::Localization {

class LocalizationResources : public LocalizationStorage {
public:
    static constexpr std::string_view multilanguage_path = "Sounds/MultiLanguage/";
    static constexpr std::string_view nonlanguage_path = "Sounds/NonLanguage/";

    // Loads every clip of "Sounds/NonLanguage/" as the clips shared by all languages, from the
    // resources and then from the engine's built root (Engine::Resources::BuiltRoot) when one
    // is set.
    LocalizationResources();

    // InitLanguage(Languages::DetectLanguage(true)).
    void InitLanguage() override;
    // Replaces the language clips with "Sounds/MultiLanguage/" + name + "/" (of the resources,
    // then of the built root) and makes the language ready (saved). A language the project does not offer is
    // refused (logged).
    void InitLanguage(Languages::Language required_lang) override;
};

// The start-up hook after the first scene.
struct InitLocalization {
    // Installs LocalizationResources and makes the detected language ready, unless
    // start-up initialization is off or content packages supply the storage.
    static void Init();
};

}  // namespace Kormo::Localization
