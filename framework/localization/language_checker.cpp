// The language switch of scenes with partial voice-over, behind language_checker.h.
#include "framework/localization/language_checker.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

void LanguageChecker::Awake() {
    _currentLanguage = Languages::GetLanguage();
    if (std::ranges::find(_containNeedSounds, _currentLanguage) == _containNeedSounds.end())
        Languages::SetLanguage(_defaulLanguage);
}

void LanguageChecker::OnDestroy() {
    if (Languages::GetLanguage() != _currentLanguage) Languages::SetLanguage(_currentLanguage);
}

namespace {

// Every language by its name; its documented number is accepted too.
std::span<const Engine::EnumValue> LanguageValues() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out{Languages::Name(Languages::Language::None)};
        for (Languages::Language lang : Languages::All()) out.push_back(Languages::Name(lang));
        return out;
    }();
    static const std::vector<Engine::EnumValue> values = [] {
        std::vector<Engine::EnumValue> out{{names[0], static_cast<int>(Languages::Language::None)}};
        for (std::size_t i = 0; i < Languages::All().size(); ++i)
            out.push_back({names[i + 1], static_cast<int>(Languages::All()[i])});
        return out;
    }();
    return values;
}

}  // namespace

void LanguageChecker::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("_defaulLanguage", _defaulLanguage, LanguageValues(), Engine::EnumNumbers::Accepted);
    // Scene data holds the languages as their numbers.
    std::vector<int> languages;
    for (Languages::Language lang : _containNeedSounds) languages.push_back(static_cast<int>(lang));
    visitor.Field("_containNeedSounds", languages);
    _containNeedSounds.clear();
    for (int lang : languages) _containNeedSounds.push_back(static_cast<Languages::Language>(lang));
}
