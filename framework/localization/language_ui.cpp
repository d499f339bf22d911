// Text keys, the language button, the language toggles and the sliding panel, behind
// language_ui.h.
#include "framework/localization/language_ui.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/render/sprite.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/localization_manager.h"
#include "framework/utility/smooth_instruction.h"

namespace Kormo::Localization {

using Language = Languages::Language;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Keeps texts, the flag button and the language toggles in step with the loaded language, and
// slides the panel that holds the toggles. The texts, the button and the toggles listen to
// LocalizationManager between OnEnable and OnDisable. Turning a toggle on calls
// Languages::SetLanguage, and the listeners repaint once the manager reports a language as loaded.
// SlidingPanel does not listen: it gathers its toggles in Start and asks for the current language
// each time it opens.
constexpr Engine::EnumValue kAliasNames[] = {{"play_btn", 0}};

// Looks only on the component's own object and gives null when there is no text there, so callers
// check the result.
Engine::Text* TextOf(const Engine::Component& component) {
    return component.gameObject()->GetComponent<Engine::Text>();
}

// The file name of a sprite path: "Sprites/Flags/English" -> "English".
std::string_view LastName(std::string_view path) {
    // Without a slash the whole path is the name; a path that ends in a slash gives an empty one.
    // The result is a view into the path and must not outlive it.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Texture and rectangle are set together, since the rectangle says which part of that texture the
// sprite covers.
void ShowSprite(Engine::Image& image, const std::string& path) {
    const Engine::Sprite sprite = Engine::Sprite::Load(path);
    image.sprite = sprite.texture();
    image.spriteRect = sprite.rect();
}

}  // namespace

// LanguageTextKey --------------------------------------------------------------------------

void LanguageTextKey::VisitFields(Engine::FieldVisitor& v) {
    v.Field("text_key", text_key);
    v.Field("defaultValue", defaultValue);
}

// Refreshes first, because a language loaded while the object was disabled was not reported to it.
void LanguageTextKey::OnEnable() {
    Refresh(LocalizationManager::GetLanguage());
    LocalizationManager::AddOnLanguageLoaded({this, &LanguageTextKey::Refresh});
}

// Takes away the same object and method pair that OnEnable added, so a disabled or destroyed text
// is not called.
void LanguageTextKey::OnDisable() {
    LocalizationManager::RemoveOnLanguageLoaded({this, &LanguageTextKey::Refresh});
}

// The language passed in is not used; the string comes from the manager's current table.
void LanguageTextKey::Refresh(Language) {
    Engine::Text* text = TextOf(*this);
    if (!text) return;
    // An empty default takes the text set in the scene before it is overwritten. A label reading
    // "Play" thus keeps "Play" to fall back on, and later refreshes leave it alone.
    if (defaultValue.empty()) defaultValue = text->text;
    text->text = LocalizationManager::GetString(text_key, defaultValue);
}

// LanguageText -----------------------------------------------------------------------------

void LanguageText::VisitFields(Engine::FieldVisitor& v) {
    v.Field("alias", alias, kAliasNames, Engine::EnumNumbers::Accepted);
}

void LanguageText::OnEnable() {
    Refresh();
    LocalizationManager::AddOnLanguageLoaded({this, &LanguageText::OnLanguage});
}

void LanguageText::OnDisable() {
    LocalizationManager::RemoveOnLanguageLoaded({this, &LanguageText::OnLanguage});
}

// Gives Refresh the signature the manager's event needs.
void LanguageText::OnLanguage(Language) {
    Refresh();
}

void LanguageText::Refresh() {
    Engine::Text* text = TextOf(*this);
    if (!text) return;
    // Stays in force when alias holds a number that is not in the table, so a key is always looked
    // up.
    std::string_view key = "play_btn";
    for (const Engine::EnumValue& value : kAliasNames)
        if (value.value == static_cast<int>(alias)) key = value.name;
    text->text = LocalizationManager::GetString(key);
}

// LangButton -------------------------------------------------------------------------------

void LangButton::VisitFields(Engine::FieldVisitor& v) {
    v.Field("img", img);
    v.Field("lang_array", lang_array);
    v.Field("parentSettings", parentSettings);
    v.Field("toggles_parrent", toggles_parrent);
    v.Field("toggle_template", toggle_template);
    v.Field("language_text", language_text);
}

// Builds the map from language to position in lang_array that SetSprite and SpawnToggles read.
void LangButton::Awake() {
    // With one language or none there is nothing to choose, so the settings object is hidden.
    if (Languages::available_languages().size() <= 1)
        if (Engine::GameObject* settings = parentSettings.Get()) settings->SetActive(false);
    img = gameObject()->GetComponent<Engine::Image>();
    lang_icons.clear();
    for (std::size_t i = 0; i < lang_array.size(); ++i) {
        // Empty entries are skipped but still use up their index, as the map stores positions in
        // lang_array. With "Flags/English", "" and "Flags/French", English maps to 0 and French to
        // 2. If a language appears twice, the later entry wins.
        if (lang_array[i].empty()) continue;
        const std::string_view name = LastName(lang_array[i]);
        std::optional<Language> lang = Languages::Parse(name);
        // None parses as a language name but stands for no language, so it is reported like an
        // unknown name.
        if (lang == Language::None) lang.reset();
        if (lang)
            lang_icons[*lang] = static_cast<int>(i);
        else
            KormoDebugExtensions::Error(KormoDebug::Localization,
                                        "Icon Key should be language name, but is: " + std::string(name));
    }
}

void LangButton::OnEnable() {
    SetSprite(LocalizationManager::GetLanguage());
    LocalizationManager::AddOnLanguageLoaded({this, &LangButton::SetSprite});
}

void LangButton::OnDisable() {
    LocalizationManager::RemoveOnLanguageLoaded({this, &LangButton::SetSprite});
}

// Returns a pointer into lang_array, good until that list changes, or null after logging an error.
const std::string* LangButton::GetLangSprite(Language language) const {
    const auto found = lang_icons.find(language);
    // The second test covers a lang_array that has become shorter since Awake filled the map.
    if (found == lang_icons.end() || found->second >= static_cast<int>(lang_array.size())) {
        KormoDebugExtensions::Error(KormoDebug::Localization,
                                    "Language icon not found for name: " + Languages::Name(language));
        return nullptr;
    }
    return &lang_array[static_cast<std::size_t>(found->second)];
}

// A language without a flag keeps the previous picture, yet the caption still changes.
void LangButton::SetSprite(Language language) {
    if (const std::string* flag = GetLangSprite(language))
        if (Engine::Image* image = img.Get()) ShowSprite(*image, *flag);
    if (Engine::Text* caption = language_text.Get()) caption->text = GetLangText(language);
}

// Each caption is fixed text in the language it names, so it does not depend on the loaded
// strings. English has no case of its own and takes the default, which adds the name of the value
// to "Language: ".
std::string LangButton::GetLangText(Language language) {
    switch (language) {
        case Language::Belarusian:
            return "Мова: Беларуская";
        case Language::Catalan:
            return "Idioma: català";
        case Language::Chinese:
            return "语言中文";
        case Language::Czech:
            return "Jazyk: čeština";
        case Language::Danish:
            return "Sprog: dansk";
        case Language::Dutch:
            return "Taal: Nederlands";
        case Language::Finnish:
            return "Suomalainen";
        case Language::French:
            return "Langue: Française";
        case Language::German:
            return "Sprache: Deutsche";
        case Language::Greek:
            return "ελληνική γλώσσα";
        case Language::Indonesian:
            return "Bahasa: Indonesia";
        case Language::Italian:
            return "lingua italiana";
        case Language::Japanese:
            return "日本語";
        case Language::Korean:
            return "언어 한국어";
        case Language::Norwegian:
            return "Norsk språk";
        case Language::Polish:
            return "Język: Polski";
        case Language::Portuguese:
            return "Idioma: Portugues";
        case Language::Romanian:
            return "limba română";
        case Language::Russian:
            return "Язык: Русский";
        case Language::Spanish:
            return "Lengua: Española";
        case Language::Turkish:
            return "Dil Türkçe";
        case Language::Ukrainian:
            return "Мова: Українська";
        case Language::Vietnamese:
            return "Tiếng việt";
        case Language::Hindi:
            return "भाषा हिंदी";
        default:
            return "Language: " + Languages::Name(language);
    }
}

// Replaces everything under the container with one toggle for each language that has an icon.
void LangButton::SpawnToggles() {
    Engine::Transform* container = toggles_parrent.Get();
    if (!container || toggle_template.empty()) return;
    const auto original = Engine::Resources::Load<Engine::Template>(toggle_template);
    // Checked before the old toggles are removed, so a missing template leaves the list as it was.
    if (!original) {
        Engine::Log::Error("LangButton: no toggle template at " + toggle_template);
        return;
    }
    // Going from the last child to the first keeps the remaining indexes right even if a child
    // leaves the list at once.
    for (int i = container->childCount() - 1; i >= 0; --i)
        Engine::Object::Destroy(container->GetChild(i)->gameObject());
    Engine::ToggleGroup* group = container->gameObject()->GetComponent<Engine::ToggleGroup>();
    for (const auto& [lang, index] : lang_icons) {
        Engine::GameObject* made = Engine::Instantiate(*original, container);
        if (!made) return;
        made->SetName(Languages::Name(lang));
        made->transform()->SetLocalScale({1, 1, 1});
        Engine::Toggle* toggle = made->GetComponent<Engine::Toggle>();
        // Only an Image can show a flag; with any other graphic the toggle keeps the template's
        // look.
        if (toggle && toggle->targetGraphic)
            if (auto* flag = dynamic_cast<Engine::Image*>(toggle->targetGraphic.Get()))
                ShowSprite(*flag, lang_array[static_cast<std::size_t>(index)]);
        if (LangToggle* langToggle = made->GetComponent<LangToggle>()) langToggle->lang = lang;
        if (toggle && group) toggle->SetGroup(group);
    }
}

// LangToggle -------------------------------------------------------------------------------

void LangToggle::VisitFields(Engine::FieldVisitor& v) {
    v.Field("lang", lang, Languages::FieldValues(), Engine::EnumNumbers::Accepted);
}

// A language that is not available switches its whole object off. toggle_ then stays empty, so
// Follow and OnDestroy find nothing to work on.
void LangToggle::Awake() {
    if (!Languages::IsAvailable(lang)) {
        gameObject()->SetActive(false);
        return;
    }
    toggle_ = gameObject()->GetComponent<Engine::Toggle>();
    if (Engine::Toggle* toggle = toggle_.Get()) {
        // Set quietly and before the handler is added, so showing the starting state does not
        // count as the player's choice.
        toggle->SetIsOnWithoutNotify(lang == LocalizationManager::GetLanguage());
        toggle->onValueChanged.Add({this, &LangToggle::OnValueChanged});
    }
}

void LangToggle::OnEnable() {
    LocalizationManager::AddOnLanguageLoaded({this, &LangToggle::Follow});
}

void LangToggle::OnDisable() {
    LocalizationManager::RemoveOnLanguageLoaded({this, &LangToggle::Follow});
}

// The value handler lasts from Awake to OnDestroy, unlike the language one, which comes and goes
// with enabling. The toggle may already be gone, hence the check.
void LangToggle::OnDestroy() {
    if (Engine::Toggle* toggle = toggle_.Get())
        toggle->onValueChanged.Remove({this, &LangToggle::OnValueChanged});
}

// Being switched off is ignored, and so is picking the language already in use, which would only
// set it again.
void LangToggle::OnValueChanged(bool on) {
    if (on && lang != LocalizationManager::GetLanguage()) Languages::SetLanguage(lang);
}

// A language picked elsewhere (or loaded late) turns this toggle on or off quietly.
void LangToggle::Follow(Language loaded) {
    // A notifying call would run OnValueChanged in answer to a change that did not come from this
    // toggle.
    if (Engine::Toggle* toggle = toggle_.Get()) toggle->SetIsOnWithoutNotify(lang == loaded);
}

// SlidingPanel -----------------------------------------------------------------------------

void SlidingPanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("default_hidden", default_hidden);
    v.Field("Slider", Slider);
    v.Field("Rotator", Rotator);
    v.Field("scroller", scroller);
    v.Field("slide_direction", slide_direction);
    v.Field("sliderDeuration", sliderDeuration);
}

// Slider is always the panel's own transform, whatever the scene data held. A scroller set in the
// scene is kept; otherwise the first one found below is used, inactive objects included.
void SlidingPanel::Awake() {
    Slider = gameObject()->rectTransform();
    if (!scroller) {
        auto found = gameObject()->GetComponentsInChildren<Engine::ScrollRect>(true);
        if (!found.empty()) scroller = found.front();
    }
}

void SlidingPanel::Start() {
    Init();
}

// Ends running movements so they do not go on after the panel.
void SlidingPanel::OnDestroy() {
    StopMoving();
}

void SlidingPanel::Init() {
    // Emptied first, so a second Init does not list the toggles twice.
    children.clear();
    Engine::ScrollRect* scroll = scroller.Get();
    Engine::RectTransform* content = scroll ? scroll->content.Get() : nullptr;
    if (content) {
        // Inactive toggles are included, so those of unavailable languages also take up a position
        // in the list.
        for (LangToggle* toggle : content->gameObject()->GetComponentsInChildren<LangToggle>(true))
            children.emplace_back(toggle);
    } else {
        Engine::Log::Warning("SlidingPanel have no ScrollRect in childrens");
    }
    if (Engine::RectTransform* rotator = Rotator.Get()) rotator->SetLocalEulerAngles({0, 0, 0});
    isMoving = false;
    sliderShown = !default_hidden;
    // Only a panel that starts hidden is moved; one that starts open stays where the scene placed
    // it.
    if (default_hidden)
        if (Engine::RectTransform* slider = Slider.Get()) slider->anchoredPosition = ClosedPosition();
}

// The panel's size times the direction: a 300 x 400 panel with direction (0, -1) opens at (0,
// -400). Without a slider the closed position is returned, so there is no distance to cover.
Engine::Vector2 SlidingPanel::OpenPosition() const {
    const Engine::RectTransform* slider = Slider.Get();
    if (!slider) return ClosedPosition();
    const Engine::Rect rect = slider->rect();
    return {rect.width * slide_direction.x, rect.height * slide_direction.y};
}

// Spreads the toggles evenly from 0 to 1: index 2 of 5 gives 2 / 4 = 0.5. Fewer than two would
// mean dividing by zero or less, so they give 1.
float SlidingPanel::GetScrollPos(int index) const {
    const int count = static_cast<int>(children.size());
    return count < 2 ? 1.f : static_cast<float>(index) / static_cast<float>(count - 1);
}

// Takes 0 for the first toggle and 1 for the last. The vertical scroll value runs the other way,
// so there the first toggle becomes 1.
void SlidingPanel::ScrollToActive(float position) {
    Engine::ScrollRect* scroll = scroller.Get();
    if (!scroll) return;
    if (scroll->vertical)
        scroll->SetVerticalNormalizedPosition(1 - position);
    else
        scroll->SetHorizontalNormalizedPosition(position);
}

// The count goes back to 0 along with the handles, so the next ShowMenu counts only the movements
// it starts itself. isMoving is left to the caller.
void SlidingPanel::StopMoving() {
    CoroutineHandler::Stop(move_);
    CoroutineHandler::Stop(turn_);
    move_ = {};
    turn_ = {};
    moving_ = 0;
}

// Each call flips between open and closed. A call during a movement stops it and starts again from
// the angle and position reached so far, so the panel turns back without a jump.
void SlidingPanel::ShowMenu() {
    if (isMoving) StopMoving();
    sliderShown = !sliderShown;
    if (sliderShown && !children.empty()) {
        const Language current = LocalizationManager::GetLanguage();
        // Stays -1 when no toggle has the current language, and then the list is not scrolled.
        int index = -1;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (const LangToggle* toggle = children[i].Get(); toggle && toggle->lang == current)
                index = static_cast<int>(i);
        if (index >= 0) {
            const float position = GetScrollPos(index);
            // The panel may be destroyed before the next frame. The handle then gives null and the
            // call does nothing.
            const Engine::Handle<SlidingPanel> self(this);
            // The list lays itself out in this frame; it is scrolled once it has.
            NextFrameCall::Add([self, position] {
                if (SlidingPanel* panel = self.Get()) panel->ScrollToActive(position);
            });
        }
    }
    isMoving = true;
    const Engine::Handle<SlidingPanel> self(this);
    // Shared by the turn and the slide. Each one that ends lowers the count, and only the last
    // clears isMoving: with both running it goes 2, 1, 0.
    auto ended = [self] {
        SlidingPanel* panel = self.Get();
        if (panel && --panel->moving_ <= 0) {
            panel->moving_ = 0;
            panel->isMoving = false;
        }
    };
    if (Engine::RectTransform* rotator = Rotator.Get()) {
        // Held as a handle and looked up at every step, since the rotator can be destroyed while
        // it turns.
        const Engine::Handle<Engine::RectTransform> turned(rotator);
        auto turn = std::make_unique<DoSmoothInstruction>(
            rotator->localEulerAngles().z, sliderShown ? 180.f : 0.f, sliderDeuration,
            Engine::Delegate<void(float)>([turned](float angle) {
                if (Engine::RectTransform* r = turned.Get()) r->SetLocalEulerAngles({0, 0, angle});
            }));
        turn->OnComplete(ended);
        // Counted before it starts, so that its ending always finds it in the count.
        ++moving_;
        turn_ = CoroutineHandler::Start(std::move(turn), true, this);
    }
    if (Engine::RectTransform* slider = Slider.Get()) {
        const Engine::Handle<Engine::RectTransform> moved(slider);
        // The slide starts from the present position rather than from the opposite end, which is
        // what lets an interrupted one reverse smoothly.
        const Engine::Vector2 from = slider->anchoredPosition;
        const Engine::Vector2 to = sliderShown ? OpenPosition() : ClosedPosition();
        auto move = std::make_unique<DoSmoothInstruction>(
            Engine::Vector3{from.x, from.y, 0}, Engine::Vector3{to.x, to.y, 0}, sliderDeuration,
            Engine::Delegate<void(Engine::Vector3)>([moved](Engine::Vector3 at) {
                if (Engine::RectTransform* r = moved.Get()) r->anchoredPosition = {at.x, at.y};
            }));
        move->OnComplete(ended);
        ++moving_;
        move_ = CoroutineHandler::Start(std::move(move), true, this);
    }
    // With neither a rotator nor a slider nothing will ever call ended, so the flag is cleared
    // here.
    if (moving_ == 0) isMoving = false;
}

}  // namespace Kormo::Localization

namespace Kormo::Linker {

// Visits the fields of the base class of the same name, then adds lm. The full qualification
// matters: a plain call would come back to this method without end.
void LanguageTextKey::VisitFields(Engine::FieldVisitor& v) {
    Kormo::Localization::LanguageTextKey::VisitFields(v);
    v.Field("lm", lm);
}

// Same pattern as above: inherited fields first, then lm.
void SlidingPanel::VisitFields(Engine::FieldVisitor& v) {
    Kormo::Localization::SlidingPanel::VisitFields(v);
    v.Field("lm", lm);
}

}  // namespace Kormo::Linker
