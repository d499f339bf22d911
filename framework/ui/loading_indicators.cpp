// The loading indicators behind loading_indicators.h.
#include "framework/ui/loading_indicators.h"

#include <cstdio>

#include "engine/core/fields.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo::SceneManagement {

void LoadingIndicator::VisitFields(Engine::FieldVisitor& v) {
    v.Field("indicator", indicator);
}

void LoadingIndicator::Awake() {
    if (!indicator) indicator = gameObject()->GetComponent<Engine::Image>();
}

void LoadingIndicator::OnEnable() {
    if (Engine::Image* image = indicator.Get()) image->fillAmount = 0;
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingIndicator::OnProgress));
}

void LoadingIndicator::OnDisable() {
    SceneLoaderBase::RemoveLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingIndicator::OnProgress));
}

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
    if (Engine::Text* text = percent_field.Get()) text->text.clear();
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingPercent::OnProgress));
}

void LoadingPercent::OnDisable() {
    SceneLoaderBase::RemoveLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingPercent::OnProgress));
}

void LoadingPercent::OnProgress(float value) {
    Engine::Text* text = percent_field.Get();
    if (!text) return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", static_cast<double>(value) * 100.0);
    text->text = buffer;
}

void LoadingProgressRect::VisitFields(Engine::FieldVisitor& v) {
    v.Field("transform", transform);
}

void LoadingProgressRect::Awake() {
    if (!transform) transform = gameObject()->rectTransform();
}

void LoadingProgressRect::OnEnable() {
    if (Engine::RectTransform* rect = transform.Get()) rect->anchorMax = {0, 1};
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingProgressRect::OnProgress));
}

void LoadingProgressRect::OnDisable() {
    SceneLoaderBase::RemoveLoadProgressListener(
        SceneLoaderBase::ProgressCallback(this, &LoadingProgressRect::OnProgress));
}

void LoadingProgressRect::OnProgress(float value) {
    if (Engine::RectTransform* rect = transform.Get()) rect->anchorMax = {value, 1};
}

}  // namespace Kormo::SceneManagement
