// The content packages' scene components behind bundle_components.h.
#include "framework/packages/bundle_components.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/render/sprite.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/settings.h"
#include "framework/localization/localization_manager.h"
#include "framework/packages/bundles_manager.h"
#include "framework/packages/localization_bundles.h"

namespace Kormo::AssetBundles {

namespace {

namespace Packages = Engine::ContentPackages;

// Null when the installed storage is of another kind or there is none, so callers have to check
// the result.
LocalizationBundles* InstalledBundleStorage() {
    return dynamic_cast<LocalizationBundles*>(LocalizationManager::storage());
}

}  // namespace

// BundleBehaviour --------------------------------------------------------------------------

void BundleBehaviour::Awake() {
    // Init runs only where bundles are allowed. Elsewhere the component removes itself, and
    // callbacks that may still arrive meanwhile test IsDestroying() first.
    if (KormoSettings::AllowedAssetBundles())
        Init();
    else
        Engine::Object::Destroy(this);
}

// UpdateAssetBundlesButton -----------------------------------------------------------------

void UpdateAssetBundlesButton::OnPointerClick(Engine::PointerEventData&) {
    if (!valid || IsDestroying()) return;
    // Cleared before the update starts, so a second click, even one arriving during the call,
    // returns at the check above.
    valid = false;
    BundlesManager::UpdateAndReloadAllBundles();
}

// ImageFromBundle --------------------------------------------------------------------------

void ImageFromBundle::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("sprite_name", sprite_name);
    visitor.Field("bundle", bundle);
}

void ImageFromBundle::OnEnable() {
    if (IsDestroying()) return;
    Refresh();
    const auto managed = BundlesManager::GetBundle(bundle);
    // Only a localized bundle can change its picture with the language. following_ keeps the
    // handler from being added twice and tells OnDisable whether there is one to remove.
    if (managed && managed->config.localized && !following_) {
        LocalizationManager::AddOnLanguageLoaded({this, &ImageFromBundle::OnLanguage});
        following_ = true;
    }
}

void ImageFromBundle::OnDisable() {
    if (!following_) return;
    // The pair of object and method has to match the one given in OnEnable, or the handler would
    // stay registered.
    LocalizationManager::RemoveOnLanguageLoaded({this, &ImageFromBundle::OnLanguage});
    following_ = false;
}

void ImageFromBundle::OnLanguage(Languages::Language) {
    Refresh();
}

// Loads the picture anew from the bundle. If the image, the bundle, the name or the asset is
// missing, it returns early and the sprite shown so far stays.
void ImageFromBundle::Refresh() {
    Engine::Image* image = GetComponent<Engine::Image>();
    const auto managed = BundlesManager::GetBundle(bundle);
    if (!image || !managed || sprite_name.empty()) return;
    const auto asset = managed->TryLoadAsset(sprite_name, Packages::AssetType::Image);
    if (!asset || !asset->image) return;
    image->sprite = Engine::Texture::FromPixels(asset->image->width, asset->image->height, asset->image->rgba,
                                                sprite_name);
    // The old rectangle was measured on the previous texture and would cut a wrong part out of the
    // new one.
    image->spriteRect = {};
}

// BundleLoadingProgress --------------------------------------------------------------------

void BundleLoadingProgress::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("bundle", bundle);
    visitor.Field("progress", progress);
    visitor.Field("percent", percent);
}

void BundleLoadingProgress::Init() {
    // Looked up once. If the bundle is unknown the pointer stays null and Update does nothing.
    managedBundle = BundlesManager::GetBundle(bundle);
}

// Rounds down, so 0.999 reads "99%" and a full figure never appears early; negative values read
// "0%". From 1 on the text is a single space, which blanks the label.
std::string BundleLoadingProgress::PercentText(float value) {
    if (value >= 1.f) return " ";
    return std::to_string(static_cast<int>(std::floor(std::max(0.f, value) * 100.f))) + "%";
}

void BundleLoadingProgress::Update() {
    if (!managedBundle || IsDestroying()) return;
    const float value = managedBundle->progress();
    // Work is done on a change only, so OnDone is queued once when the value reaches 1, not in
    // each frame after it.
    if (value == lastValue) return;
    lastValue = value;
    if (Engine::Image* image = progress.Get()) image->fillAmount = value;
    if (Engine::Text* text = percent.Get()) text->text = PercentText(value);
    if (value >= 1.f) NextFrameCall::Add({this, &BundleLoadingProgress::OnDone});
}

// LanguageBundleProgress -------------------------------------------------------------------

void LanguageBundleProgress::VisitFields(Engine::FieldVisitor& visitor) {
    BundleLoadingProgress::VisitFields(visitor);
    visitor.Field("langButton", langButton);
}

// Fills in whatever the scene data left empty. The button comes first, because its own image and
// caption must be known before the searches below can pass them over.
void LanguageBundleProgress::Init() {
    BundleLoadingProgress::Init();
    if (!langButton.Get()) {
        langButton = GetComponent<Localization::LangButton>();
        // The argument true widens the search to inactive children.
        if (!langButton.Get()) langButton = GetComponentInChildren<Localization::LangButton>(true);
    }
    Localization::LangButton* button = langButton.Get();
    Engine::Image* buttonImage = button ? button->GetComponent<Engine::Image>() : nullptr;
    Engine::Text* caption = button ? button->language_text.Get() : nullptr;
    if (!progress.Get()) {
        // The button's own flag is not the progress image.
        for (Engine::Image* image : gameObject()->GetComponentsInChildren<Engine::Image>(true))
            if (image != buttonImage && image->gameObject() != gameObject()) {
                progress = image;
                break;
            }
        // Hidden until a language switch begins. This applies to an image found by the search; one
        // assigned in the scene data keeps its state.
        if (Engine::Image* image = progress.Get()) image->gameObject()->SetActive(false);
    }
    if (!percent.Get())
        for (Engine::Text* text : gameObject()->GetComponentsInChildren<Engine::Text>(true))
            if (text != caption) {
                percent = text;
                break;
            }
}

void LanguageBundleProgress::Start() {
    if (IsDestroying()) return;
    if (LocalizationBundles* storage = InstalledBundleStorage()) {
        storage->OnTargetChanged() += {this, &LanguageBundleProgress::OnTargetChanged};
        subscribed_ = true;
    }
}

void LanguageBundleProgress::OnDestroy() {
    if (!subscribed_) return;
    if (LocalizationBundles* storage = InstalledBundleStorage())
        storage->OnTargetChanged() -= {this, &LanguageBundleProgress::OnTargetChanged};
    subscribed_ = false;
}

void LanguageBundleProgress::OnTargetChanged(Languages::Language target) {
    Localization::LangButton* button = langButton.Get();
    if (button)
        if (Engine::Image* image = button->GetComponent<Engine::Image>()) image->color = kGrey;
    if (Engine::Image* image = progress.Get()) {
        image->gameObject()->SetActive(true);
        if (const std::string* flag = button ? button->GetLangSprite(target) : nullptr) {
            const Engine::Sprite sprite = Engine::Sprite::Load(*flag);
            image->sprite = sprite.texture();
            image->spriteRect = sprite.rect();
        }
    }
    // Seen again next frame even when the progress stands where it stood (a switch back to
    // the loaded language loads nothing), so the button never stays grey.
    lastValue = -1;
}

void LanguageBundleProgress::OnDone() {
    if (Localization::LangButton* button = langButton.Get())
        if (Engine::Image* image = button->GetComponent<Engine::Image>())
            image->color = Engine::Color::White();
    if (Engine::Image* image = progress.Get()) image->gameObject()->SetActive(false);
}

}  // namespace Kormo::AssetBundles
