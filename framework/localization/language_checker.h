// A scene component for scenes whose voice-over exists in some languages only: it forces
// a fallback language while the scene is open and restores the previous one afterwards.
#pragma once

#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/typeregistry.h"
#include "framework/localization/languages.h"

class LanguageChecker : public Engine::Component {
    ENGINE_COMPONENT(LanguageChecker)

    // Remembers the current language; switches to _defaulLanguage when the scene lacks it.
    void Awake() override;
    // Switches back to the remembered language when it changed.
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Languages::Language _defaulLanguage = Languages::Language::English;
    // The languages the scene has its voice-over in.
    std::vector<Languages::Language> _containNeedSounds;
    Languages::Language _currentLanguage = Languages::Language::None;
};
