// The language switch of scenes with partial voice-over, behind language_checker.h.
#include "framework/localization/language_checker.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

// Awake notes the current language and switches to _defaulLanguage if the list of voiced languages
// lacks it, which an empty list does for any language; OnDestroy puts the noted one back.
void LanguageChecker::Awake() {
    _currentLanguage = Languages::GetLanguage();
    if (std::ranges::find(_containNeedSounds, _currentLanguage) == _containNeedSounds.end())
        Languages::SetLanguage(_defaulLanguage);
}

// When the language is still the noted one, nothing is set.
void LanguageChecker::OnDestroy() {
    if (Languages::GetLanguage() != _currentLanguage) Languages::SetLanguage(_currentLanguage);
}

void LanguageChecker::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("_defaulLanguage", _defaulLanguage, Languages::FieldValues(),
                  Engine::EnumNumbers::Accepted);
    // Scene data holds the languages as their numbers.
    std::vector<int> languages;
    for (Languages::Language lang : _containNeedSounds) languages.push_back(static_cast<int>(lang));
    visitor.Field("_containNeedSounds", languages);
    // Rebuilt from the visited numbers, so one path serves visitors that read the list and
    // visitors that change it.
    _containNeedSounds.clear();
    for (int lang : languages) _containNeedSounds.push_back(static_cast<Languages::Language>(lang));
}
