// Components that show the load progress of a scene transition inside the fade
// window's loading elements: a filled image, a percentage text and a bar that grows from
// the left. Each takes its own object's component when none is set, resets itself when
// enabled and follows the loader's load-progress event while enabled.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/typeregistry.h"
#include "engine/ui/graphic.h"

namespace Kormo::SceneManagement {

class LoadingIndicator : public Engine::Component {
    ENGINE_COMPONENT(LoadingIndicator)

public:
    Engine::Handle<Engine::Image> indicator;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    // Fill 0, then follows the progress.
    void OnEnable() override;
    void OnDisable() override;
    void OnProgress(float value);
};

class LoadingPercent : public Engine::Component {
    ENGINE_COMPONENT(LoadingPercent)

public:
    Engine::Handle<Engine::Text> percent_field;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    // Empty text, then follows the progress.
    void OnEnable() override;
    void OnDisable() override;
    // 0.456 shows as "45.6%" (with the device's decimal separator: "45,6%" in Russian).
    void OnProgress(float value);
};

// `value` (0 to 1) as a percentage with one decimal, written with the decimal separator of
// `language` (a code such as "ru" or "pt-BR"; "" means the point): 0.456 gives "45.6%".
std::string FormatPercent(float value, std::string_view language);

class LoadingProgressRect : public Engine::Component {
    ENGINE_COMPONENT(LoadingProgressRect)

public:
    Engine::Handle<Engine::RectTransform> transform;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    // Upper anchor (0, 1), then follows the progress: the upper anchor is (v, 1).
    void OnEnable() override;
    void OnDisable() override;
    void OnProgress(float value);
};

}  // namespace Kormo::SceneManagement
