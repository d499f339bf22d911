// The voice-clip storage fed from content packages: the language package (one per language)
// and the language-independent package; and its start-up hook. Installed instead of the
// shipped-resources storage when package storage is on. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/safe_event.h"
#include "framework/localization/localization_storage.h"
#include "framework/packages/load_asset_bundle.h"

namespace Kormo::AssetBundles {

class LocalizationBundles : public Localization::LocalizationStorage {
public:
    using TargetCallback = Engine::Delegate<void(Languages::Language)>;

    // Fetches the manifest; when it arrives (or is missing) the shared package loads and the
    // detected language's package is asked for.
    LocalizationBundles();
    ~LocalizationBundles() override;

    // Does nothing: the language follows the manifest.
    void InitLanguage() override {}
    void InitLanguage(Languages::Language required) override;
    // The target when set, else the detected language with the availability check.
    Languages::Language GetLoadedLang() const override;
    // The target is the loaded language and a language is loaded.
    bool IsLanguageReady() const override;

    SafeEvent<TargetCallback>& OnTargetChanged() { return onTargetChanged; }
    Languages::Language target_lang() const { return target_lang_; }

private:
    void OnManifest();
    void OnLanguageArrived(const Package& package);
    void FillClips(const Package& package, bool localized);
    void SetTarget(Languages::Language language);

    SafeEvent<TargetCallback> onTargetChanged;
    Languages::Language target_lang_ = Languages::Language::None;
    // Lets the packages' callbacks notice that this storage is gone.
    std::shared_ptr<LocalizationBundles*> alive;
};

// The start-up hook after the first scene.
struct LocalizationBundlesStorage {
    // With package storage on, installs LocalizationBundles as the clip storage.
    static void Init();
};

}  // namespace Kormo::AssetBundles
