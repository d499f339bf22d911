// The languages the application can speak, the languages the project offers, the saved
// choice and the detection of the device language with its fallbacks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "framework/utility/enum_names.h"

class Languages {
public:
    // The numbers follow the platform's system-language codes, with additions from 50 on.
    // The names are voice-folder names and, in lower case, text-table names.
    enum class Language : std::int32_t {
        None = 0,
        Arabic = 1,
        Basque = 2,
        Belarusian = 3,
        Bulgarian = 4,
        Catalan = 5,
        Chinese = 6,
        Czech = 7,
        Danish = 8,
        Dutch = 9,
        English = 10,
        Estonian = 11,
        Faroese = 12,
        Finnish = 13,
        French = 14,
        German = 15,
        Greek = 16,
        Hebrew = 17,
        Hungarian = 18,
        Icelandic = 19,
        Indonesian = 20,
        Italian = 21,
        Japanese = 22,
        Korean = 23,
        Latvian = 24,
        Lithuanian = 25,
        Norwegian = 26,
        Polish = 27,
        Portuguese = 28,
        Romanian = 29,
        Russian = 30,
        SerboCroatian = 31,
        Slovak = 32,
        Slovenian = 33,
        Spanish = 34,
        Swedish = 35,
        Thai = 36,
        Turkish = 37,
        Ukrainian = 38,
        Vietnamese = 39,
        Hindi = 50,
        Filipino = 51,
        Kazakh = 52,
        Taiwanese = 53,
    };

    // The preference holding the saved choice (a Language number; absent means None).
    static constexpr std::string_view settings_lang_pref = "CurrentLanguage";

    // Every member but None, in number order.
    static const std::vector<Language>& All();
    // The enumerator name ("English"); the number in decimal for a value that is no member.
    static std::string Name(Language lang);
    // The member with this enumerator name, ignoring case.
    static std::optional<Language> Parse(std::string_view name);
    // None and every member by name, for scene-data fields (their numbers are accepted too).
    static std::span<const Engine::EnumValue> FieldValues();
    // The member for an ISO 639 language code, with or without region ("ru", "pt-BR",
    // "zh_TW"); Catalan reads as Spanish and every Chinese code as Chinese. Nothing for an
    // unknown code.
    static std::optional<Language> FromIsoCode(std::string_view code);

    // The current language: LocalizationManager::GetLanguage().
    static Language GetLanguage();
    // Logs the switch and asks LocalizationManager::SetLanguage.
    static void SetLanguage(Language lang);
    // Whether the project offers `lang` (the settings' available_languages).
    static bool IsAvailable(Language lang);
    static std::vector<Language> available_languages();
    // Index of `lang` in the settings' localized_local_storage; -1 for None or absent.
    static int IndexOfLocalStorage(Language lang);
    // Saves the choice in "CurrentLanguage"; the preferences are written on the next frame.
    static void SaveSetting(Language lang);
    // English when the offered list is empty or holds English, else its first language.
    static Language GetMainLanguage();
    // GetOSLanguage(), logged as the device language.
    static Language GetSystemLanguage();
    // The device language from the system locale; English when it is unknown or unset.
    static Language GetOSLanguage();
    // The saved choice when offered, else the device language; with `checkAvailable` a
    // device language the project lacks goes through the override rule, then the main language.
    static Language DetectLanguage(bool checkAvailable);
    // Russian for Belarusian, Latvian, Lithuanian and Ukrainian; `target` otherwise.
    static Language GetOverrideLanguage(Language target);
};

// The enumerator names of Languages::Language (None included), for Kormo::Utils::ToEnum.
template <>
struct Kormo::EnumNames<Languages::Language> {
    static const std::array<std::pair<std::string_view, Languages::Language>, 44> entries;
};
