// The interface pieces that speak the current language: a text bound to a text key, the
// language button with the current language's flag and caption, a toggle per language and
// the sliding panel that holds the toggles. Each follows language changes through the
// localization's language-loaded event while it is enabled.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/typeregistry.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "framework/localization/languages.h"

namespace Kormo::Localization {

// Marks a text field that holds a text key (read by tools; nothing happens at run time).
struct LocalizedTextKeyAttribute {};

// Puts the text of `text_key` in the current language on the object's text; a missing key
// shows `defaultValue` (taken from the text itself when empty) without a fuss.
class LanguageTextKey : public Engine::Component {
    ENGINE_COMPONENT_NAMED(LanguageTextKey, "Kormo.Localization.LanguageTextKey")

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    void Refresh(Languages::Language language);

    std::string text_key;  // LocalizedTextKeyAttribute
    std::string defaultValue;
};

// The older form: the key is the alias's name; a missing key shows "####".
class LanguageText : public Engine::Component {
    ENGINE_COMPONENT_NAMED(LanguageText, "Kormo.Localization.LanguageText")

public:
    enum class AliasNames { play_btn = 0 };

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    void Refresh();

    AliasNames alias = AliasNames::play_btn;

private:
    void OnLanguage(Languages::Language);
};

// The language button: the current language's flag on its image and its caption.
class LangButton : public Engine::Component {
    ENGINE_COMPONENT_NAMED(LangButton, "Kormo.Localization.LangButton")

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // The flag of a language (null, logged, when there is none).
    const std::string* GetLangSprite(Languages::Language language) const;
    void SetSprite(Languages::Language language);
    static std::string GetLangText(Languages::Language language);
    Engine::Image* GetButtonImage() const { return img.Get(); }
    // Builds one toggle per flag in the toggle container from the toggle template.
    void SpawnToggles();

    // Language -> index into lang_array, built when the component is created.
    std::map<Languages::Language, int> lang_icons;
    Engine::Handle<Engine::Image> img;
    // Flag sprite paths; each file is named by its language ("Sprites/Flags/English").
    std::vector<std::string> lang_array;
    // Hidden when the project offers one language or none.
    Engine::Handle<Engine::GameObject> parentSettings;
    Engine::Handle<Engine::Transform> toggles_parrent;
    // The object template of one toggle (a template path).
    std::string toggle_template;
    Engine::Handle<Engine::Text> language_text;
};

// A toggle of one language: on while it is the current one; switching it on picks it.
class LangToggle : public Engine::Component {
    ENGINE_COMPONENT_NAMED(LangToggle, "Kormo.Localization.LangToggle")

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void OnValueChanged(bool on);

    Languages::Language lang = Languages::Language::English;

private:
    void Follow(Languages::Language loaded);
    Engine::Handle<Engine::Toggle> toggle_;
};

// A panel that slides open and shut (with an arrow that turns), scrolling its list of
// language toggles to the current one when it opens.
class SlidingPanel : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SlidingPanel, "Kormo.Localization.SlidingPanel")

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Opens a shut panel or shuts an open one, from wherever it is (bound to a button).
    void ShowMenu();
    virtual void Init();
    void ScrollToActive(float position);
    // The list position of the toggle at `index`: index / (count - 1), 1 for fewer than two.
    float GetScrollPos(int index) const;

    Engine::Vector2 ClosedPosition() const { return {0, 0}; }
    Engine::Vector2 OpenPosition() const;

    bool default_hidden = true;
    bool sliderShown = false;
    bool isMoving = false;
    Engine::Handle<Engine::RectTransform> Slider;
    Engine::Handle<Engine::RectTransform> Rotator;
    Engine::Handle<Engine::ScrollRect> scroller;
    Engine::Vector2 slide_direction{1, 0};
    float sliderDeuration = 0.5f;
    std::vector<Engine::Handle<LangToggle>> children;

private:
    void StopMoving();
    Engine::Coroutine move_, turn_;
    int moving_ = 0;
};

}  // namespace Kormo::Localization

// The names older scene data carries for two of them; each adds only the linker's warning
// marker of the framework's linker components.
namespace Kormo::Linker {

class LanguageTextKey final : public Kormo::Localization::LanguageTextKey {
    ENGINE_COMPONENT_NAMED(LanguageTextKey, "Kormo.Linker.LanguageTextKey")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    bool lm = false;
};

class SlidingPanel final : public Kormo::Localization::SlidingPanel {
    ENGINE_COMPONENT_NAMED(SlidingPanel, "Kormo.Linker.SlidingPanel")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    bool lm = false;
};

}  // namespace Kormo::Linker
