// The loading indicators behind loading_indicators.h.
#include "framework/ui/loading_indicators.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/core/fields.h"
#include "engine/platform/platform.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo::SceneManagement {

namespace {

// Languages whose numbers are written with a decimal comma, and regions of them that write
// a point; every other language writes a point.
constexpr std::array<std::string_view, 36> kCommaLanguages = {
    "az", "be", "bg", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi",
    "fr", "gl", "hr", "hu", "id", "is", "it", "kk", "lt", "lv", "nb", "nl",
    "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sr", "sv", "tr", "uk"};
// Compared with the whole code, so "de-CH" gets a point while "de-AT" falls through to "de" and
// gets a comma.
constexpr std::array<std::string_view, 4> kPointRegions = {"de-CH", "de-LI", "es-MX", "es-US"};

// Regions are checked first because their base language is in the comma list. "pt-BR" is cut to
// "pt" and gives a comma; a code without a hyphen is used whole, and an empty one matches nothing
// and gives the point.
char DecimalSeparator(std::string_view language) {
    if (std::ranges::find(kPointRegions, language) != kPointRegions.end()) return '.';
    const std::string_view base = language.substr(0, language.find('-'));
    return std::ranges::find(kCommaLanguages, base) != kCommaLanguages.end() ? ',' : '.';
}

}  // namespace

std::string FormatPercent(float value, std::string_view language) {
    char buffer[32];
    // A value of 1 gives "100.0%", well within the buffer; snprintf would cut off anything longer
    // than 31 characters.
    std::snprintf(buffer, sizeof buffer, "%.1f%%", static_cast<double>(value) * 100.0);
    std::string text = buffer;
    // snprintf follows the C locale, which the program never changes: always a point.
    if (const auto point = text.find('.'); point != std::string::npos)
        text[point] = DecimalSeparator(language);
    return text;
}

void LoadingIndicator::VisitFields(Engine::FieldVisitor& v) {
    v.Field("indicator", indicator);
}

// An indicator set in the scene data wins. If the object has no image either, the handle stays
// empty and progress is ignored.
void LoadingIndicator::Awake() {
    if (!indicator) indicator = gameObject()->GetComponent<Engine::Image>();
}

void LoadingIndicator::OnEnable() {
    // Clears what an earlier load left, before subscribing, so that this 0 cannot overwrite a
    // value from the loader.
    if (Engine::Image* image = indicator.Get()) image->fillAmount = 0;
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingIndicator::OnProgress));
}

// Has to name the same object and method as OnEnable for the listener to be found.
void LoadingIndicator::OnDisable() {
    SceneLoaderBase::RemoveLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingIndicator::OnProgress));
}

// The value is passed on unclamped, as a fraction from 0 to 1.
void LoadingIndicator::OnProgress(float value) {
    if (Engine::Image* image = indicator.Get()) image->fillAmount = value;
}

void LoadingPercent::VisitFields(Engine::FieldVisitor& v) {
    v.Field("percent_field", percent_field);
}

void LoadingPercent::Awake() {
    if (!percent_field) percent_field = gameObject()->GetComponent<Engine::Text>();
}

void LoadingPercent::OnEnable() {
    // Empty rather than "0.0%": no number shows until the first progress arrives.
    if (Engine::Text* text = percent_field.Get()) text->text.clear();
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingPercent::OnProgress));
}

void LoadingPercent::OnDisable() {
    SceneLoaderBase::RemoveLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingPercent::OnProgress));
}

// Builds the text anew from the fraction each time, asking for the device's language on every
// update.
void LoadingPercent::OnProgress(float value) {
    Engine::Text* text = percent_field.Get();
    if (!text) return;
    text->text = FormatPercent(value, Engine::Platform::SystemLanguage());
}

void LoadingProgressRect::VisitFields(Engine::FieldVisitor& v) {
    v.Field("transform", transform);
}

void LoadingProgressRect::Awake() {
    if (!transform) transform = gameObject()->rectTransform();
}

void LoadingProgressRect::OnEnable() {
    // Anchors are fractions of the parent's size, so an upper x of 0 brings the bar's right anchor
    // to the parent's left edge.
    if (Engine::RectTransform* rect = transform.Get()) rect->anchorMax = {0, 1};
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingProgressRect::OnProgress));
}

void LoadingProgressRect::OnDisable() {
    SceneLoaderBase::RemoveLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingProgressRect::OnProgress));
}

// Moves only the right anchor: at 0.25 it stands a quarter of the way across the parent. The lower
// anchor and the offsets keep their scene values, so the bar fills from the left only if the lower
// x is 0.
void LoadingProgressRect::OnProgress(float value) {
    if (Engine::RectTransform* rect = transform.Get()) rect->anchorMax = {value, 1};
}

}  // namespace Kormo::SceneManagement
