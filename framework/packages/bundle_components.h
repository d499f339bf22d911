// The scene components that show content-package content or progress: a picture taken from a
// package, a package's loading progress on an image and a text, the language button's
// progress while the language package switches, and a button that reloads every package.
// Each one is active only when the framework settings allow packages; otherwise it removes
// itself when created. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/localization/language_ui.h"
#include "framework/localization/languages.h"

namespace Kormo {

// Marks an integer field that holds an index into the package list (read by tools; nothing
// happens at run time).
struct BundleIndexAttribute {};

}  // namespace Kormo

namespace Kormo::AssetBundles {

class ManagedBundle;

// The base: when created, runs Init() when packages are allowed, otherwise removes itself.
class BundleBehaviour : public Engine::Component {
public:
    void Awake() override;
    virtual void Init() {}
};

// The first tap reloads every package and enters the current scene again; later taps do
// nothing.
class UpdateAssetBundlesButton : public BundleBehaviour, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT_NAMED(UpdateAssetBundlesButton, "Kormo.AssetBundles.UpdateAssetBundlesButton")

public:
    void Init() override { valid = true; }
    void OnPointerClick(Engine::PointerEventData& data) override;

    bool valid = false;
};

// Puts the package's picture `sprite_name` on the object's image when enabled, and for a
// language package again on every language change.
class ImageFromBundle : public BundleBehaviour {
    ENGINE_COMPONENT_NAMED(ImageFromBundle, "Kormo.AssetBundles.ImageFromBundle")

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    // Shows the picture when the package is loaded and holds it; otherwise leaves the image.
    void Refresh();

    std::string sprite_name;
    int bundle = 0;  // BundleIndexAttribute

private:
    void OnLanguage(Languages::Language);
    bool following_ = false;
};

// A package's loading progress: the image's fill and the text "<whole percent>%" (a single
// blank once done); OnDone runs on the frame after the progress reaches 1.
class BundleLoadingProgress : public BundleBehaviour {
    ENGINE_COMPONENT_NAMED(BundleLoadingProgress, "Kormo.AssetBundles.BundleLoadingProgress")

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Init() override;
    void Update() override;
    virtual void OnDone() {}

    // The text shown for a progress: "<progress x 100, cut to a whole number>%", " " at 1.
    static std::string PercentText(float value);

    int bundle = 0;  // BundleIndexAttribute
    Engine::Handle<Engine::Image> progress;
    Engine::Handle<Engine::Text> percent;
    std::shared_ptr<ManagedBundle> managedBundle;
    // Below any progress, so the first frame always shows it.
    float lastValue = -1;
};

// The language button's progress while the language package switches: a target change
// greys the button and shows the progress image with the target's flag; done, the button
// is white again and the progress image hidden.
class LanguageBundleProgress : public BundleLoadingProgress {
    ENGINE_COMPONENT_NAMED(LanguageBundleProgress, "Kormo.AssetBundles.LanguageBundleProgress")

public:
    static constexpr Engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};

    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Finds the language button and, when not set, the progress image (hidden) and the
    // text among the children.
    void Init() override;
    // Follows the package storage's target changes when that is the installed storage.
    void Start() override;
    void OnDestroy() override;
    void OnDone() override;

    void OnTargetChanged(Languages::Language target);

    Engine::Handle<Localization::LangButton> langButton;

private:
    bool subscribed_ = false;
};

}  // namespace Kormo::AssetBundles
