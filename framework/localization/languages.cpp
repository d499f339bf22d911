// Language names, ISO codes and the detection rules behind languages.h.
#include "framework/localization/languages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/settings.h"
#include "framework/localization/localization_manager.h"

using Kormo::Utility::KormoDebug;
using Kormo::Utility::KormoDebugExtensions;
using Language = Languages::Language;

namespace {

// Maps languages to names and ISO codes and settles which language the application should use. One
// name table feeds the name lookups, the list of members, the scene-data values and the
// compile-time enum names, so these cannot disagree. Detection goes from the saved preference to
// the device locale, then to a related language and last to the project's main one. The offered
// languages are read from the project settings on each query, while the current language is held
// by LocalizationManager.
struct Entry {
    Language lang;
    std::string_view name;
};

// None comes first and the rest follow in number order, an order that All() and FieldValues() pass
// on. The size is written here and again for the entries array, so a new row means raising both.
// With too few rows the leftover elements would be zero-filled, giving None with an empty name.
constexpr std::array<Entry, 44> kNames = {{
    {Language::None, "None"},
    {Language::Arabic, "Arabic"},
    {Language::Basque, "Basque"},
    {Language::Belarusian, "Belarusian"},
    {Language::Bulgarian, "Bulgarian"},
    {Language::Catalan, "Catalan"},
    {Language::Chinese, "Chinese"},
    {Language::Czech, "Czech"},
    {Language::Danish, "Danish"},
    {Language::Dutch, "Dutch"},
    {Language::English, "English"},
    {Language::Estonian, "Estonian"},
    {Language::Faroese, "Faroese"},
    {Language::Finnish, "Finnish"},
    {Language::French, "French"},
    {Language::German, "German"},
    {Language::Greek, "Greek"},
    {Language::Hebrew, "Hebrew"},
    {Language::Hungarian, "Hungarian"},
    {Language::Icelandic, "Icelandic"},
    {Language::Indonesian, "Indonesian"},
    {Language::Italian, "Italian"},
    {Language::Japanese, "Japanese"},
    {Language::Korean, "Korean"},
    {Language::Latvian, "Latvian"},
    {Language::Lithuanian, "Lithuanian"},
    {Language::Norwegian, "Norwegian"},
    {Language::Polish, "Polish"},
    {Language::Portuguese, "Portuguese"},
    {Language::Romanian, "Romanian"},
    {Language::Russian, "Russian"},
    {Language::SerboCroatian, "SerboCroatian"},
    {Language::Slovak, "Slovak"},
    {Language::Slovenian, "Slovenian"},
    {Language::Spanish, "Spanish"},
    {Language::Swedish, "Swedish"},
    {Language::Thai, "Thai"},
    {Language::Turkish, "Turkish"},
    {Language::Ukrainian, "Ukrainian"},
    {Language::Vietnamese, "Vietnamese"},
    {Language::Hindi, "Hindi"},
    {Language::Filipino, "Filipino"},
    {Language::Kazakh, "Kazakh"},
    {Language::Taiwanese, "Taiwanese"},
}};

}  // namespace

// Built from the one name table above at compile time.
constinit const std::array<std::pair<std::string_view, Language>, 44> Kormo::EnumNames<Language>::entries =
    [] {
        // constinit forces this to run at compile time, so start-up code in other units can read
        // entries whatever the initialisation order. A kNames longer than this array would index
        // past its end, which does not compile.
        std::array<std::pair<std::string_view, Language>, 44> out{};
        for (std::size_t i = 0; i < kNames.size(); ++i) out[i] = {kNames[i].name, kNames[i].lang};
        return out;
    }();

namespace {

// Several codes may lead to one language, such as "he" and "iw" for Hebrew. Codes are stored in
// lower case without a region, because FromIsoCode() compares them in that form.
struct IsoEntry {
    std::string_view code;
    Language lang;
};

// Catalan reads as Spanish and both Chinese scripts as Chinese, as on the device.
constexpr std::array<IsoEntry, 50> kIsoCodes = {{
    {"ar", Language::Arabic},        {"eu", Language::Basque},        {"be", Language::Belarusian},
    {"bg", Language::Bulgarian},     {"ca", Language::Spanish},       {"zh", Language::Chinese},
    {"cs", Language::Czech},         {"da", Language::Danish},        {"nl", Language::Dutch},
    {"en", Language::English},       {"et", Language::Estonian},      {"fo", Language::Faroese},
    {"fi", Language::Finnish},       {"fr", Language::French},        {"de", Language::German},
    {"el", Language::Greek},         {"he", Language::Hebrew},        {"iw", Language::Hebrew},
    {"hu", Language::Hungarian},     {"is", Language::Icelandic},     {"id", Language::Indonesian},
    {"in", Language::Indonesian},    {"it", Language::Italian},       {"ja", Language::Japanese},
    {"ko", Language::Korean},        {"lv", Language::Latvian},       {"lt", Language::Lithuanian},
    {"no", Language::Norwegian},     {"nb", Language::Norwegian},     {"nn", Language::Norwegian},
    {"pl", Language::Polish},        {"pt", Language::Portuguese},    {"ro", Language::Romanian},
    {"ru", Language::Russian},       {"sh", Language::SerboCroatian}, {"sr", Language::SerboCroatian},
    {"hr", Language::SerboCroatian}, {"bs", Language::SerboCroatian}, {"sk", Language::Slovak},
    {"sl", Language::Slovenian},     {"es", Language::Spanish},       {"sv", Language::Swedish},
    {"th", Language::Thai},          {"tr", Language::Turkish},       {"uk", Language::Ukrainian},
    {"vi", Language::Vietnamese},    {"hi", Language::Hindi},         {"fil", Language::Filipino},
    {"tl", Language::Filipino},      {"kk", Language::Kazakh},
}};

std::string Lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char holds for non-ASCII bytes on many platforms.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

const Kormo::KormoSettingsData& Settings() {
    return Kormo::KormoSettings::settings();
}

}  // namespace

const std::vector<Language>& Languages::All() {
    // Built on the first call and shared afterwards, so callers may keep the reference.
    static const std::vector<Language> all = [] {
        std::vector<Language> out;
        for (const Entry& e : kNames)
            if (e.lang != Language::None) out.push_back(e.lang);
        return out;
    }();
    return all;
}

// A number without a row still gives usable text: 45 yields "45". Parse() does not read such
// numbers back.
std::string Languages::Name(Language lang) {
    for (const Entry& e : kNames)
        if (e.lang == lang) return std::string(e.name);
    return std::to_string(static_cast<std::int32_t>(lang));
}

std::optional<Language> Languages::Parse(std::string_view name) {
    // Both sides are lowered, so "english" and "ENGLISH" find English. The whole name must match;
    // an empty string finds nothing.
    const std::string wanted = Lower(name);
    for (const Entry& e : kNames)
        if (Lower(e.name) == wanted) return e.lang;
    return std::nullopt;
}

std::optional<Language> Languages::FromIsoCode(std::string_view code) {
    // Case and separator are levelled before the cut: "pt_BR" becomes "pt-br" and then "pt".
    // Without a dash find() returns npos and the whole text is kept, which lets the three-letter
    // "fil" through. An empty code matches no row.
    std::string normal = Lower(code);
    std::ranges::replace(normal, '_', '-');
    // The script or region decides only for Chinese, which reads as Chinese either way.
    const std::string primary = normal.substr(0, normal.find('-'));
    for (const IsoEntry& e : kIsoCodes)
        if (e.code == primary) return e.lang;
    return std::nullopt;
}

Language Languages::GetLanguage() {
    return Kormo::LocalizationManager::GetLanguage();
}

void Languages::SetLanguage(Language lang) {
    KormoDebugExtensions::Log(KormoDebug::Localization, "SetLanguage: " + Name(lang));
    Kormo::LocalizationManager::SetLanguage(lang);
}

bool Languages::IsAvailable(Language lang) {
    const auto& list = Settings().available_languages;
    // The settings store LanguageCode values, so the cast relies on both enums using the same
    // numbers.
    return std::ranges::find(list, static_cast<Kormo::LanguageCode>(lang)) != list.end();
}

std::vector<Language> Languages::available_languages() {
    std::vector<Language> out;
    for (Kormo::LanguageCode code : Settings().available_languages)
        out.push_back(static_cast<Language>(code));
    return out;
}

int Languages::IndexOfLocalStorage(Language lang) {
    // None is refused before the search, so it gives -1 even if the settings list holds an entry
    // with that number.
    if (lang == Language::None) return -1;
    const auto& list = Settings().localized_local_storage;
    const auto it = std::ranges::find(list, static_cast<Kormo::LanguageCode>(lang));
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Languages::SaveSetting(Language lang) {
    // The number is stored rather than the name, so renumbering the enum would change the meaning
    // of choices already saved.
    Engine::PlayerPrefs::SetInt(settings_lang_pref, static_cast<int>(lang));
    Kormo::NextFrameCall::SavePrefs();
}

Language Languages::GetMainLanguage() {
    const auto list = available_languages();
    // The empty check has to come before front(), which is undefined on an empty vector. An offer
    // of German and French gives German; German and English gives English.
    if (list.empty() || std::ranges::find(list, Language::English) != list.end()) return Language::English;
    return list.front();
}

Language Languages::GetSystemLanguage() {
    const Language lang = GetOSLanguage();
    KormoDebugExtensions::Log(KormoDebug::Localization, "Device language is " + Name(lang));
    return lang;
}

Language Languages::GetOSLanguage() {
    // An unknown or unset locale must still give a language, so it reads as English.
    return FromIsoCode(Engine::Platform::SystemLanguage()).value_or(Language::English);
}

Language Languages::DetectLanguage(bool checkAvailable) {
    // None is the default for a missing preference, so a first run and a saved None both go on to
    // detection.
    const auto saved = static_cast<Language>(
        Engine::PlayerPrefs::GetInt(settings_lang_pref, static_cast<int>(Language::None)));
    // A saved language the project no longer offers is passed over, but the preference itself is
    // left unchanged.
    if (saved != Language::None && IsAvailable(saved)) return saved;
    Language lang = GetSystemLanguage();
    // Take a Ukrainian device. If Russian is offered and Ukrainian is not, the override gives
    // Russian; if only German and French are offered, Russian fails the second check and the main
    // language, German, is returned. With checkAvailable false the device language is returned
    // even when it is not offered.
    if (checkAvailable && !IsAvailable(lang)) {
        lang = GetOverrideLanguage(lang);
        if (!IsAvailable(lang)) return GetMainLanguage();
    }
    return lang;
}

// The substitute is not checked here against the offered languages; DetectLanguage() does that
// after the call.
Language Languages::GetOverrideLanguage(Language target) {
    switch (target) {
        case Language::Belarusian:
        case Language::Latvian:
        case Language::Lithuanian:
        case Language::Ukrainian:
            return Language::Russian;
        default:
            return target;
    }
}

std::span<const Engine::EnumValue> Languages::FieldValues() {
    // The names live in their own static vector, finished before the values are built from it, so
    // they stay valid for as long as the returned span does.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out{Name(Language::None)};
        for (Language lang : All()) out.push_back(Name(lang));
        return out;
    }();
    static const std::vector<Engine::EnumValue> values = [] {
        // None takes slot 0 of names, which shifts the others by one: All()[0], Arabic, has its
        // name in names[1].
        std::vector<Engine::EnumValue> out{{names[0], static_cast<int>(Language::None)}};
        for (std::size_t i = 0; i < All().size(); ++i)
            out.push_back({names[i + 1], static_cast<int>(All()[i])});
        return out;
    }();
    return values;
}
