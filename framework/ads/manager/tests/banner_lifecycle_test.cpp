// The banner rule through real scene transitions on the test boot: shown per scene, hidden
// under the fade and under an ordered view and shown again, forced by the API until the next
// transition, never on the rate-me scene or off mobile; the banner listeners and the banner
// collider; and the interstitial offer between two scenes, with the stand-in's placeholders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "framework/ads/ads_interop.h"
#include "framework/ads/manager/ads_stand_in_view.h"
#include "framework/ads/manager/banner_lifecycle.h"
#include "framework/ads/manager/interstitial_offer.h"
#include "framework/ads/manager/tests/ads_fixture.h"
#include "framework/scenes/service_fade.h"
#include "framework/utility/ordered_views.h"

namespace {

using AdsTesting::AdMediation;
using Kormo::AdPosition;
using Kormo::AdsManager;
using Kormo::AdType;
using Kormo::OfferReply;
using Kormo::ADS::Core::AdsInterop;
using Kormo::ADS::Core::BannerListener;
using Kormo::SceneManagement::SceneLoaderBase;

// A panel of the ordered stack, as a dialog would be.
class Panel : public Kormo::IOrderedView {
public:
    // Only records the flag; for the banner tests it is the panel's place in the stack that
    // matters.
    void OnVisibilityChanged(bool v) override { visible = v; }
    bool visible = false;
};

class BannerTest : public AdsTesting::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // The rule is put in place before the client is made, so it is there when the first banner
        // loads. Each test then begins on the start scene with the loads finished and no banner
        // showing.
        Kormo::ADS::SmallBannerLifecycle::StaticAwake();
        CreateAndLoad();
    }
    // The banner is on screen: the rule says so and the stand-in shows it.
    bool BannerOnScreen() {
        // The pointer is tested before it is used, so a banner that does not exist counts as not
        // on screen.
        return AdsManager::GetBannerVisible() && AdMediation::Banner() && AdMediation::Banner()->IsShowing();
    }
    // Looks up the current rule on each call. A reference kept across SetBannerLifecycle would
    // still point to the rule that was replaced.
    Kormo::ADS::Core::BaseBannerLifecycle& Rule() { return *AdsManager::smallBannerLifecycle(); }
};

TEST_F(BannerTest, EachSceneShowsTheBannerByItsRuleAndTheRateMeSceneNever) {
    EXPECT_FALSE(BannerOnScreen()) << "never on the start scene";
    SwitchTo("MainMenu");
    // Outlasts the half-second load, in case the banner is requested only on this scene.
    harness.StepSeconds(0.6);
    EXPECT_TRUE(BannerOnScreen()) << harness.LogText();
    EXPECT_EQ(AdsManager::GetAdPos(), AdPosition::BottomCenter);
    EXPECT_TRUE(harness.LogContains("Banner can be visible with position BottomCenter"));

    SwitchTo("RateMeScene");
    EXPECT_FALSE(BannerOnScreen());
    EXPECT_TRUE(harness.LogContains("Banner not visible: Scene RateMeScene in lifecycle black list"));

    SwitchTo("Game");
    // No extra wait for a load here: the banner was hidden on the rate-me scene, not dropped, so
    // it is back by the end of the transition.
    EXPECT_TRUE(BannerOnScreen()) << "back once the next scene is visible";
}

TEST_F(BannerTest, TheFadeHidesTheBannerAndTheNextSceneShowsIt) {
    SwitchTo("MainMenu");
    harness.StepSeconds(0.6);
    ASSERT_TRUE(BannerOnScreen());
    SceneLoaderBase::SwitchToScene("Game");
    // Three frames are 0.05 s, enough for the fade to begin but not to end. SwitchTo would run
    // through the whole transition and miss this state.
    harness.StepFrames(3);
    EXPECT_TRUE(Rule().screenIsFaded);
    EXPECT_FALSE(AdMediation::Banner()->IsActive()) << "hidden while the screen darkens";
    EXPECT_TRUE(harness.LogContains("Banner Hidden on screen began to get dark"));
    // Completes the transition that is already running; another SwitchTo would ask for a new one.
    FinishTransition();
    EXPECT_FALSE(Rule().screenIsFaded);
    EXPECT_TRUE(BannerOnScreen());
}

TEST_F(BannerTest, OverridesLastUntilTheNextTransition) {
    SwitchTo("MainMenu");
    harness.StepSeconds(0.6);

    AdsManager::HideSmallBanner();
    EXPECT_FALSE(BannerOnScreen());
    EXPECT_TRUE(harness.LogContains("Force hide banner until end of scene"));
    AdsManager::RefreshSmallBannerForCurrentScene();
    // The log has not been cleared since the start of the test, so this check has to come before
    // RestoreImpression, which writes that very message below.
    EXPECT_FALSE(harness.LogContains("lifecycle is overridden")) << "a refresh drops the override";
    AdsManager::HideSmallBanner();
    // Asks the rule to decide again without dropping the override, unlike the refresh above. That
    // difference lets a panel or an advertisement close without undoing a forced hide.
    Rule().RestoreImpression();
    EXPECT_FALSE(BannerOnScreen()) << "the rule itself keeps the override";
    EXPECT_TRUE(harness.LogContains("Banner not visible: lifecycle is overridden until end of scene."));
    SwitchTo("Game");
    EXPECT_TRUE(BannerOnScreen()) << "the next scene shows it by its rule";

    // Forced shown at the top left, then a transition: the next scene's position.
    AdsManager::ShowSmallBanner(AdPosition::TopLeft);
    EXPECT_EQ(AdsManager::GetAdPos(), AdPosition::TopLeft);
    EXPECT_TRUE(harness.LogContains("Force change banner position to TopLeft until end of scene"));
    SwitchTo("MainMenu");
    EXPECT_EQ(AdsManager::GetAdPos(), AdPosition::BottomCenter);
    // Zero and Undefined are the unforced values; the transition must reset both, or the next
    // scene would inherit the visibility or the corner of the last one.
    EXPECT_EQ(Rule().visibleByAPI, 0);
    EXPECT_EQ(Rule().positionByAPI, AdPosition::Undefined);

    // Forced shown even on the rate-me scene, until the screen darkens again.
    SwitchTo("RateMeScene");
    // Called after the transition has ended, because an override made earlier would have been
    // dropped by it.
    AdsManager::ShowSmallBanner();
    harness.StepFrames(2);
    EXPECT_TRUE(BannerOnScreen()) << "forced shown wins over the scene's rule";
}

TEST_F(BannerTest, AnOrderedViewAboveHidesTheBannerUntilItCloses) {
    SwitchTo("MainMenu");
    harness.StepSeconds(0.6);
    // The stack is given the addresses of these locals, so both must be removed from it before the
    // test returns.
    Panel dialog, warning;
    Kormo::OrderedViewsManager::AddView(&dialog, 10);
    EXPECT_FALSE(BannerOnScreen());
    EXPECT_TRUE(harness.LogContains("Banner not visible: found view with higher order"));
    Kormo::OrderedViewsManager::AddView(&warning, 20);
    // With orders 10 and 20 open, removing the upper one leaves the panel of order 10, which is
    // still enough to hide the banner.
    Kormo::OrderedViewsManager::RemoveView(&warning);
    EXPECT_FALSE(BannerOnScreen()) << "one panel is still open";
    Kormo::OrderedViewsManager::RemoveView(&dialog);
    // The banner gets a frame to come back after the last removal; hiding it needed none.
    harness.StepFrames(1);
    EXPECT_TRUE(BannerOnScreen()) << "the last panel closed";

    // A full-screen advertisement hides it too.
    AdsManager::ShowInterstitial();
    EXPECT_FALSE(BannerOnScreen());
    // The interstitial lasts two seconds; once it closes, the rule shows the banner again without
    // a scene change.
    harness.StepSeconds(2.1);
    EXPECT_TRUE(BannerOnScreen());
}

TEST_F(BannerTest, NoBannerWhereItMayNotShow) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and have to work on
        // global state.
        void (*arrange)();
        const char* reason;
    };
    for (const Case& c : {
             Case{"a desktop", [] { Engine::Platform::SetCurrent(Engine::RuntimePlatform::LinuxPlayer); },
                  "Banner not visible: unsupported platform"},
             Case{"the small banner switched off",
                  [] { AdsInterop::enabledAds(Kormo::ADS::AdTypeFlags::Interstitial); },
                  "Banner not visible: manager disabled"},
         }) {
        // Each row begins with the banner allowed on the main menu. The log is cleared after that,
        // so the reason found later can only come from the row's own change.
        SwitchTo("MainMenu");
        harness.StepSeconds(0.6);
        harness.ClearLog();
        c.arrange();
        SwitchTo("Game");
        harness.StepSeconds(0.6);
        EXPECT_FALSE(BannerOnScreen()) << c.name;
        EXPECT_TRUE(harness.LogContains(c.reason)) << c.name << "\n" << harness.LogText();
        // Both settings are restored whichever one the row changed; otherwise the desktop platform
        // would still hide the banner in the second row and hide its real reason.
        Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
        AdsInterop::enabledAds(Kormo::ADS::AdTypeFlags::Everything);
    }
}

TEST_F(BannerTest, AReplacedRuleTakesOverTheStateAndTheOldOneIsHeardNoMore) {
    SwitchTo("MainMenu");
    harness.StepSeconds(0.6);
    // Ownership passes to the manager. The new rule is given the old one's state at once, so the
    // banner stays up without waiting for a transition.
    AdsManager::SetBannerLifecycle(std::make_unique<Kormo::ADS::Core::SmallBannerAdLifecycle>());
    EXPECT_TRUE(Rule().shouldVisible) << "the state is copied";
    EXPECT_TRUE(BannerOnScreen());
    SwitchTo("RateMeScene");
    EXPECT_TRUE(BannerOnScreen())
        << "the default rule knows no rate-me exception: the new rule is the one asked";
    SwitchTo("Game");
    Panel dialog;
    Kormo::OrderedViewsManager::AddView(&dialog, 10);
    EXPECT_FALSE(BannerOnScreen()) << "the new rule sits in the ordered views";
    // Taken out before the panel goes out of scope, as the stack still holds its address.
    Kormo::OrderedViewsManager::RemoveView(&dialog);
}

// Records every report.
class RecordingListener : public BannerListener {
public:
    // Keeps every report in order, so tests can compare counts as well as the latest size and
    // anchor.
    void BannerUpdated(Engine::Vector2 sz, Engine::Vector2 anchor) override {
        reports.push_back({sz, anchor});
    }
    std::vector<std::pair<Engine::Vector2, Engine::Vector2>> reports;
};

TEST_F(BannerTest, ListenersHearTheBannerWhileEnabled) {
    Engine::GameObject* object = Engine::GameObject::Create("Hud");
    auto* listener = object->AddComponent<RecordingListener>();
    // With no banner on screen the first report still comes, with a zero width and the
    // bottom-centre anchor, so a listener can lay itself out at once.
    ASSERT_EQ(listener->reports.size(), 1u) << "reported once when enabled";
    EXPECT_EQ(listener->reports[0].first.x, 0);
    EXPECT_EQ(listener->reports[0].second.x, 0.5f);
    EXPECT_EQ(listener->reports[0].second.y, 0);

    SwitchTo("MainMenu");
    Engine::GameObject* hud = Engine::GameObject::Create("Hud2");
    auto* shown = hud->AddComponent<RecordingListener>();
    Engine::GameObject::DontDestroyOnLoad(hud);
    // Counted here so that the report made on enabling does not satisfy the check below.
    const std::size_t before = shown->reports.size();
    AdsManager::SetBannerPosition(AdPosition::TopRight);
    AdsManager::HideSmallBanner();
    // Ends on a show, so the last report carries the banner's size, 320 by 50, and not that of a
    // hidden one.
    AdsManager::ShowSmallBanner();
    ASSERT_GT(shown->reports.size(), before);
    EXPECT_EQ(shown->reports.back().first.x, 320);
    EXPECT_EQ(shown->reports.back().first.y, 50);
    EXPECT_EQ(shown->reports.back().second.x, 1);
    EXPECT_EQ(shown->reports.back().second.y, 1);

    hud->SetActive(false);
    // Counted after the object is switched off, so a report sent by the switching itself would not
    // matter.
    const std::size_t whileOff = shown->reports.size();
    AdsManager::HideSmallBanner();
    EXPECT_EQ(shown->reports.size(), whileOff) << "a disabled listener hears nothing";

    struct Case {
        AdPosition position;
        float x, y;
    };
    // The anchor is a fraction of the screen: x is 0, 0.5 or 1 from left to right, y is 0 at the
    // bottom and 1 at the top. Undefined gives the same pair as BottomLeft.
    for (const Case& c : {Case{AdPosition::TopCenter, 0.5f, 1}, Case{AdPosition::TopLeft, 0, 1},
                          Case{AdPosition::TopRight, 1, 1}, Case{AdPosition::BottomCenter, 0.5f, 0},
                          Case{AdPosition::BottomLeft, 0, 0}, Case{AdPosition::BottomRight, 1, 0},
                          Case{AdPosition::Undefined, 0, 0}}) {
        const Engine::Vector2 a = BannerListener::AnchorOf(c.position);
        EXPECT_EQ(a.x, c.x) << Engine::Mediation::Name(c.position);
        EXPECT_EQ(a.y, c.y) << Engine::Mediation::Name(c.position);
    }
}

TEST_F(BannerTest, TheBannerColliderCoversTheBannerWithItsMargin) {
    SwitchTo("MainMenu");
    Engine::GameObject* cameraObject = Engine::GameObject::Create("Main Camera");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    // Half the visible height, so the screen is 10 units high. If it had 1000 pixels, a 320 by 50
    // banner would measure 3.2 by 0.5 units, and the margin of 0.1 would make the box 3.3 by 0.6.
    camera->orthographicSize = 5;
    cameraObject->transform()->SetPosition({0, 0, -10});
    Engine::GameObject* blocker = Engine::GameObject::Create("BannerBlocker");
    auto* box = blocker->AddComponent<Engine::BoxCollider2D>();
    auto* collider = blocker->AddComponent<Kormo::ADS::Core::BannerPannelCollider>();
    // Given by hand before the first report, because the collider needs a camera to turn pixels
    // into world units.
    collider->mainCamera = Engine::Handle<Engine::Camera>(camera);
    collider->BannerUpdated({320, 50}, {0.5f, 0});

    // Sizes are taken as differences from the world point of pixel (0, 0), which cancels the
    // camera's own position.
    const Engine::Vector3 origin = camera->ScreenToWorldPoint({0, 0, 0});
    const float w = camera->ScreenToWorldPoint({320, 50, 0}).x - origin.x;
    const float h = camera->ScreenToWorldPoint({320, 50, 0}).y - origin.y;
    ASSERT_GT(h, 0);
    EXPECT_NEAR(box->size.x, w + 0.2f * h, 1e-4) << "the width grows by 0.2 of the banner's height";
    EXPECT_NEAR(box->size.y, h + 0.2f * h, 1e-4);
    EXPECT_NEAR(box->offset.x, 0, 1e-4);
    // The offset is half of the banner's height without the margin, so the margin spreads evenly:
    // with h = 0.5 the box reaches from -0.05 to 0.55 around the anchor.
    EXPECT_NEAR(box->offset.y, h / 2, 1e-4) << "the box rises from the bottom edge into the screen";
    const Engine::Vector3 anchor =
        camera->ScreenToWorldPoint({0.5f * static_cast<float>(Engine::Platform::ScreenWidth()), 0, 0});
    EXPECT_NEAR(blocker->transform()->position().x, anchor.x, 1e-4);
    EXPECT_NEAR(blocker->transform()->position().y, anchor.y, 1e-4);

    collider->BannerUpdated({0, 0}, {0.5f, 0});
    EXPECT_NEAR(box->size.x, 0, 1e-4) << "a hidden banner leaves nothing to cover";
}

// ---- The interstitial offer -----------------------------------------------------------------

TEST_F(BannerTest, TheInterstitialOfferShowsOnlyBetweenTheRightScenes) {
    struct Case {
        const char* name;
        const char* from;
        bool ready;
        bool alreadyOnScreen;
        OfferReply expected;
    };
    for (const Case& c : {
             Case{"leaving a mini-game", "Game", true, false, OfferReply::ShowWithAds},
             Case{"leaving the main menu", "MainMenu", true, false, OfferReply::Skipped},
             Case{"leaving the rate-me scene", "RateMeScene", true, false, OfferReply::Skipped},
             Case{"leaving the start scene", "InitScene", true, false, OfferReply::Skipped},
             Case{"nothing loaded yet", "Game", false, false, OfferReply::Skipped},
             Case{"an advertisement already on screen", "Game", true, true, OfferReply::ShowWithAds},
         }) {
        // The unready row is made by an interval of 1000 s, which no step here outlasts. The other
        // rows use 0, so one interstitial may follow another directly.
        AdMediation::script().interstitialInterval = c.ready ? 0 : 1000;
        AdsManager::ResetLastInterstitialTime();
        if (c.alreadyOnScreen) {
            // The advertisement already on screen is a rewarded video. The offer still answers
            // ShowWithAds, so the transition waits for it as well.
            ASSERT_TRUE(AdsManager::ShowRewardedVideoAd()) << c.name;
        }
        int shown = 0;
        // Held in a variable so it can be unsubscribed at the end of the row; it refers to a
        // counter that does not outlive the iteration.
        Engine::Action count([&] { ++shown; });
        AdsManager::OnInterstitialShown() += count;
        Kormo::SceneManagement::InterstitialAdsOffer offer;
        EXPECT_EQ(offer.priority(), -300);
        EXPECT_EQ(offer.TryShow(c.from, "Other"), c.expected) << c.name;
        // One event is expected when the offer itself started an interstitial, none when it was
        // skipped or found another advertisement running.
        EXPECT_EQ(shown, c.expected == OfferReply::ShowWithAds && !c.alreadyOnScreen ? 1 : 0) << c.name;
        AdsManager::OnInterstitialShown() -= count;
        harness.StepSeconds(2.7);  // the advertisement closes and the next one loads
        EXPECT_FALSE(AdsInterop::isFullscreenAdVisible()) << c.name;
    }
}

TEST_F(BannerTest, AnInterstitialBetweenTwoScenesHoldsTheTransitionWhileItShows) {
    SwitchTo("Game");
    harness.StepSeconds(0.6);
    SceneLoaderBase::AddOffer(std::make_shared<Kormo::SceneManagement::InterstitialAdsOffer>());
    AdMediation::script().showSeconds = 0;  // stays until the child taps the close mark
    SceneLoaderBase::SwitchToScene("MainMenu");
    // Time for the screen to go dark, since offers are asked after that and not when the switch is
    // requested.
    harness.StepSeconds(1.5);
    ASSERT_TRUE(AdsInterop::isFullscreenAdVisible()) << harness.LogText();
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "the transition waits";
    // The old scene is still current: the offer holds the transition before the new one takes
    // over.
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "Game");
    Engine::GameObject* panel = harness.Find("FullscreenPlaceholder");
    ASSERT_NE(panel, nullptr) << "the stand-in's advertisement is drawn";
    EXPECT_TRUE(panel->activeInHierarchy());

    // Well past the two seconds used elsewhere, which shows that with showSeconds at 0 nothing but
    // the tap ends the advertisement.
    harness.StepSeconds(5);
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "still waiting for the close";
    ASSERT_TRUE(harness.Tap("Button")) << "the placeholder's close mark";
    FinishTransition();
    EXPECT_FALSE(AdsInterop::isFullscreenAdVisible());
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
    // The panel found before the transition is checked again after it: the placeholder survives
    // the change of scene and is just switched off.
    EXPECT_FALSE(panel->activeInHierarchy());
    EXPECT_TRUE(harness.LogContains("Callback Interstitial Ad Closed"));
}

}  // namespace
