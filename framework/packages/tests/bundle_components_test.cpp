// The content packages' scene components: removed when packages are off, the picture from a
// package (and again on a language change), the loading progress on an image and a text,
// the language button's progress while the language package switches, and the reload button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/core/typeregistry.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/localization_manager.h"
#include "framework/packages/bundle_components.h"
#include "framework/packages/bundles_manager.h"
#include "framework/packages/localization_bundles.h"
#include "framework/packages/main_manifest.h"
#include "framework/packages/tests/packages_fixture.h"

namespace {

using namespace Kormo::AssetBundles;
namespace Packages = Engine::ContentPackages;
using Language = Languages::Language;

// A loader whose progress the test sets.
class FakeLoader : public LoadAssetBundle {
public:
    // The address only satisfies the base constructor; the tests never start this loader and drive
    // it through value alone.
    FakeLoader() : LoadAssetBundle("fake.locale") {}
    float progress() const override { return value; }
    float value = 0;
};

class BundleComponentsTest : public PackagesTesting::PackagesTest {
protected:
    // The base fixture has already switched packages on, so what is set up here is the type
    // registry, which creating components by name needs, and the next-frame calls.
    BundleComponentsTest() {
        EXPECT_TRUE(PackagesTesting::RegisterPackageTestTypes()) << "no type name clashes";
        Kormo::NextFrameCall::Init();
    }

    Engine::GameObject* UiObject(std::string_view name, Engine::Transform* parent = nullptr) {
        if (!canvas_) canvas_ = Engine::Canvas::CreateRoot("Canvas")->gameObject();
        Engine::GameObject* o = Engine::GameObject::Create(name, parent ? parent : canvas_->transform());
        o->EnsureRectTransform();
        return o;
    }
    // A package holding the picture "star" of that size.
    static Package PicturePackage(const std::string& name, int width, int height) {
        // Four bytes per pixel, all 255, so a 3 by 2 picture takes 24 bytes of opaque white; the
        // cast comes first so that the product is worked out as size_t.
        const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
        std::string error;
        // The picture is really encoded and packed, then read back with FromBytes, so lookups run
        // against a true package; a failure returns an empty one and marks the test failed without
        // stopping it.
        auto package = Packages::Package::FromBytes(
            name, Packages::BuildPackage({{"star.png", Packages::EncodePng(width, height, rgba)}}), error);
        EXPECT_TRUE(package) << error;
        return package;
    }
    // An inactive object with the component, so that its fields are set before it wakes.
    template <class T>
    T* Sleeping(std::string_view name, Engine::Transform* parent = nullptr) {
        Engine::GameObject* o = UiObject(name, parent);
        // Switched off before the component is added: on an active object it would wake at once,
        // with its fields still at their defaults. Callers add siblings and set fields, then call
        // SetActive(true).
        o->SetActive(false);
        return o->AddComponent<T>();
    }

    // Null until the first UiObject call; the one test that restarts the world does so before
    // building any object, so this never points into a discarded world.
    Engine::GameObject* canvas_ = nullptr;
};

TEST_F(BundleComponentsTest, EveryComponentRemovesItselfWhenPackagesAreOff) {
    Restart();
    WriteSettings(R"("asset_bundle_storage_enabled":false)");
    Kormo::NextFrameCall::Init();
    struct Case {
        const char* type;
    };
    for (const Case c :
         {Case{"Kormo.AssetBundles.UpdateAssetBundlesButton"}, Case{"Kormo.AssetBundles.ImageFromBundle"},
          Case{"Kormo.AssetBundles.BundleLoadingProgress"},
          Case{"Kormo.AssetBundles.LanguageBundleProgress"}}) {
        ASSERT_TRUE(Engine::TypeRegistry::IsRegistered(c.type)) << c.type << " is known to scene data";
        Engine::GameObject* o = UiObject(c.type);
        // The image and text are there so that a missing sibling cannot be the reason a component
        // goes.
        o->AddComponent<Engine::Image>();
        o->AddComponent<Engine::Text>();
        Engine::Component* made = o->AttachComponent(Engine::TypeRegistry::Create(c.type));
        ASSERT_NE(made, nullptr) << c.type;
        // Removal may take effect only after the current frame, hence the steps before looking.
        harness->StepFrames(2);
        EXPECT_EQ(o->GetComponent<BundleBehaviour>(), nullptr) << c.type << " stays with packages off";
    }
}

// Follows the stored manifest cache version, which a forced refresh raises by one as soon as the
// tap is handled, and the button's valid flag, which the tap clears.
TEST_F(BundleComponentsTest, TheReloadButtonReloadsOnTheFirstTapOnly) {
    auto* button = UiObject("Update")->AddComponent<UpdateAssetBundlesButton>();
    EXPECT_TRUE(button->valid) << "set when created with packages on";
    Engine::PointerEventData tap;
    const auto version = [] { return Engine::PlayerPrefs::GetInt(MainManifest::lastManifestCachePref, 0); };
    const int before = version();
    button->OnPointerClick(tap);
    EXPECT_FALSE(button->valid);
    EXPECT_EQ(version(), before + 1) << "the first tap forces a manifest refresh";
    // The first tap's loader must be gone before the second tap; otherwise the last check could
    // not tell an old loader from a new one.
    ASSERT_TRUE(StepUntil([] { return !MainManifest::loader(); })) << harness->LogText();
    button->OnPointerClick(tap);
    EXPECT_EQ(version(), before + 1) << "a later tap does nothing";
    EXPECT_FALSE(MainManifest::loader());
}

// Packages are put straight into the managed entries, so no loader or server takes part; what is
// tested is when the component reads its entry: on enabling, and for the language entry also on
// OnLanguageLoaded.
TEST_F(BundleComponentsTest, ThePictureComesFromTheLoadedPackageAndFollowsTheLanguage) {
    const auto shared = BundlesManager::GetBundle(BundlesManager::nonLocalizedBundle);
    shared->bundle = PicturePackage("nonlanguage.locale", 3, 2);
    auto* fromShared = Sleeping<ImageFromBundle>("Shared");
    Engine::Image* image = fromShared->gameObject()->AddComponent<Engine::Image>();
    fromShared->bundle = BundlesManager::nonLocalizedBundle;
    // Matches star.png: neither case nor the extension counts.
    fromShared->sprite_name = "STAR";
    fromShared->gameObject()->SetActive(true);
    ASSERT_TRUE(image->sprite) << "shown when enabled, the name in any case";
    EXPECT_EQ(image->sprite.width(), 3);
    EXPECT_EQ(image->sprite.height(), 2);

    // A name the package lacks, an index outside the list and a package not loaded leave the image.
    struct Case {
        const char* what;
        const char* name;
        int bundle;
    };
    // Must run before the language entry gets its package below, as the last case relies on that
    // entry being empty. The new image starts without a sprite, so a still empty one shows that
    // nothing was assigned.
    for (const Case c :
         {Case{"missing name", "moon", BundlesManager::nonLocalizedBundle}, Case{"index outside", "star", 7},
          Case{"index below", "star", -1}, Case{"not loaded", "star", BundlesManager::localizedBundle}}) {
        auto* other = Sleeping<ImageFromBundle>(c.what);
        Engine::Image* kept = other->gameObject()->AddComponent<Engine::Image>();
        other->sprite_name = c.name;
        other->bundle = c.bundle;
        other->gameObject()->SetActive(true);
        EXPECT_FALSE(kept->sprite) << c.what;
    }

    // The language package's picture is taken again when a language becomes ready.
    const auto language = BundlesManager::GetBundle(BundlesManager::localizedBundle);
    language->bundle = PicturePackage("english.locale", 4, 4);
    auto* localized = Sleeping<ImageFromBundle>("Localized");
    Engine::Image* flag = localized->gameObject()->AddComponent<Engine::Image>();
    localized->sprite_name = "star";
    localized->bundle = BundlesManager::localizedBundle;
    localized->gameObject()->SetActive(true);
    EXPECT_EQ(flag->sprite.width(), 4);
    // The sizes tell the packages apart: a width of 5 after the event can only come from the new
    // package, not from the 4 by 4 one.
    language->bundle = PicturePackage("russian.locale", 5, 5);
    Kormo::Localization::LocalizationStorage::OnLanguageLoaded().Invoke(Language::Russian);
    EXPECT_EQ(flag->sprite.width(), 5) << "a language change refreshes a language package's picture";
    // Emptied on purpose: if the shared picture listened to the event too, its sprite would be
    // back after the next line.
    image->sprite = {};
    Kormo::Localization::LocalizationStorage::OnLanguageLoaded().Invoke(Language::Russian);
    EXPECT_FALSE(image->sprite) << "a shared package's picture does not follow the language";

    localized->gameObject()->SetActive(false);
    language->bundle = PicturePackage("english.locale", 6, 6);
    Kormo::Localization::LocalizationStorage::OnLanguageLoaded().Invoke(Language::English);
    EXPECT_EQ(flag->sprite.width(), 5) << "a disabled picture no longer follows";
}

TEST_F(BundleComponentsTest, ProgressShowsOnTheImageAndTheTextOnlyWhenItChanges) {
    struct Case {
        float value;
        const char* text;
    };
    // Fractions are cut, not rounded: 0.256 gives 25% and 0.999 gives 99%. From 1 upwards the text
    // is a single space, and below 0 it is held at 0%.
    for (const Case c : {Case{0, "0%"}, Case{0.256f, "25%"}, Case{0.999f, "99%"}, Case{1, " "},
                         Case{1.5f, " "}, Case{-0.5f, "0%"}})
        EXPECT_EQ(BundleLoadingProgress::PercentText(c.value), c.text) << c.value;

    const auto managed = BundlesManager::GetBundle(BundlesManager::nonLocalizedBundle);
    auto fake = std::make_shared<FakeLoader>();
    managed->loader = fake;
    auto* shown = Sleeping<BundleLoadingProgress>("Progress");
    shown->bundle = BundlesManager::nonLocalizedBundle;
    shown->progress = shown->gameObject()->AddComponent<Engine::Image>();
    shown->percent = UiObject("Percent", shown->transform())->AddComponent<Engine::Text>();
    shown->gameObject()->SetActive(true);
    harness->StepFrames(1);
    EXPECT_EQ(shown->percent->text, "0%") << "the first frame shows the progress";
    EXPECT_FLOAT_EQ(shown->progress->fillAmount, 0.f);
    fake->value = 0.42f;
    harness->StepFrames(1);
    EXPECT_EQ(shown->percent->text, "42%");
    EXPECT_FLOAT_EQ(shown->progress->fillAmount, 0.42f);
    // A marker the component would overwrite if it wrote the text on every frame instead of only
    // on a change.
    shown->percent->text = "mine";
    harness->StepFrames(3);
    EXPECT_EQ(shown->percent->text, "mine") << "an unchanged progress leaves the text alone";
    fake->value = 1;
    harness->StepFrames(1);
    EXPECT_EQ(shown->percent->text, " ");
    EXPECT_FLOAT_EQ(shown->progress->fillAmount, 1.f);
    managed->loader.reset();
}

// One switch is played through with a fake loader: target announced, grey button and shown ring,
// progress, then white and hidden again; after that come a switch with nothing to load and the
// component's destruction.
TEST_F(BundleComponentsTest, TheLanguageButtonIsGreyWithTheTargetFlagUntilThePackageIsIn) {
    for (const char* flag : {"English", "Russian"})
        WriteResource(std::string("Sprites/Flags/") + flag + ".json",
                      std::string(R"({"source":{"emoji":")") + (flag[0] == 'E' ? "🇬🇧" : "🇷🇺") +
                          R"(","size":32},"pivot":[0.5,0.5],"pixelsPerUnit":100})");
    LocalizationBundlesStorage::Init();
    auto* storage = dynamic_cast<LocalizationBundles*>(Kormo::LocalizationManager::storage());
    ASSERT_NE(storage, nullptr);
    // The first language has to settle before the fake goes in, or its own loading could mix with
    // the switch under test.
    ASSERT_TRUE(StepUntil([&] { return storage->IsLanguageReady(); })) << harness->LogText();

    const auto language = BundlesManager::GetBundle(BundlesManager::localizedBundle);
    Engine::GameObject* buttonObject = UiObject("LangButton");
    // Kept inactive until the ring and text exist, because the component looks for the button,
    // child image and child text when it wakes.
    buttonObject->SetActive(false);
    Engine::Image* buttonImage = buttonObject->AddComponent<Engine::Image>();
    auto* button = buttonObject->AddComponent<Kormo::Localization::LangButton>();
    button->lang_array = {"Sprites/Flags/English", "Sprites/Flags/Russian"};
    Engine::GameObject* ring = UiObject("Ring", buttonObject->transform());
    Engine::Image* ringImage = ring->AddComponent<Engine::Image>();
    Engine::Text* percent = UiObject("Percent", ring->transform())->AddComponent<Engine::Text>();
    auto* progress = buttonObject->AddComponent<LanguageBundleProgress>();
    progress->bundle = BundlesManager::localizedBundle;
    buttonObject->SetActive(true);
    EXPECT_EQ(progress->langButton.Get(), button) << "the language button is found";
    EXPECT_EQ(progress->progress.Get(), ringImage) << "the child image, not the button's own";
    EXPECT_EQ(progress->percent.Get(), percent);
    EXPECT_FALSE(ring->activeSelf()) << "the progress image starts hidden";
    harness->StepFrames(3);

    auto fake = std::make_shared<FakeLoader>();
    // In place before the target is announced, so the progress read from then on is the fake's 0
    // and not that of a finished load.
    language->loader = fake;
    storage->OnTargetChanged().Invoke(Language::Russian);
    EXPECT_EQ(buttonImage->color, LanguageBundleProgress::kGrey);
    EXPECT_TRUE(ring->activeSelf());
    EXPECT_EQ(ringImage->sprite, Engine::Sprite::Load("Sprites/Flags/Russian").texture())
        << "the target language's flag";
    fake->value = 0.5f;
    harness->StepFrames(2);
    EXPECT_EQ(percent->text, "50%");
    EXPECT_EQ(buttonImage->color, LanguageBundleProgress::kGrey) << "grey while loading";
    // Reaching 1 takes two frames to finish: the first still shows the ring, the second hides it
    // and restores white.
    fake->value = 1;
    harness->StepFrames(1);
    EXPECT_TRUE(ring->activeSelf()) << "done on the next frame";
    harness->StepFrames(1);
    EXPECT_EQ(buttonImage->color, Engine::Color::White());
    EXPECT_FALSE(ring->activeSelf());

    // A switch back to the loaded language loads nothing: the progress stands at 1 and the
    // button still turns white again.
    storage->OnTargetChanged().Invoke(Language::English);
    EXPECT_EQ(buttonImage->color, LanguageBundleProgress::kGrey);
    harness->StepFrames(3);
    EXPECT_EQ(buttonImage->color, Engine::Color::White());
    EXPECT_FALSE(ring->activeSelf());

    // Once destroyed it no longer follows the storage.
    const std::size_t followers = storage->OnTargetChanged().Count();
    Engine::Object::DestroyImmediate(progress);
    EXPECT_EQ(storage->OnTargetChanged().Count(), followers - 1);
    // A handler left behind would turn the button grey here.
    storage->OnTargetChanged().Invoke(Language::Russian);
    EXPECT_EQ(buttonImage->color, Engine::Color::White());
    language->loader.reset();
}

}  // namespace
