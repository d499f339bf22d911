// The advertising manager on the framework's test boot with the mediation stand-in: the
// start-up delay, formats not enabled, shows before anything has loaded, failed loads that
// retry, the one-shot rewarded callbacks (exactly one of them, never after their owner is
// gone), a show while another is on screen, the networks remembered per format, the
// reactions to the shared advertising state and a creation that fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "framework/ads/ads_interop.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/ads/manager/tests/ads_fixture.h"
#include "framework/core/next_frame_call.h"

namespace {

using AdsTesting::AdMediation;
using Kormo::AdPosition;
using Kormo::AdsManager;
using Kormo::AdType;
using Kormo::ADS::AdTypeFlags;
using Kormo::ADS::Core::AdsInterop;

class AdsManagerTest : public AdsTesting::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // These count closes, not advertisements seen: a show that fails also queues a close, so a
        // test that mixes failed and real shows has to add up both.
        AdsManager::OnInterstitialClosed() += Engine::Action([this] { ++interstitialClosed; });
        AdsManager::OnRewardedClosed() += Engine::Action([this] { ++rewardedClosed; });
    }
    int interstitialClosed = 0;
    int rewardedClosed = 0;
};

TEST_F(AdsManagerTest, TheClientIsMadeFiveSecondsOfGameTimeAfterStart) {
    AdsManager::AwakeManager();
    EXPECT_EQ(AdsManager::client(), nullptr) << "not at once outside the editor";

    // A transition in the first seconds asks for an interstitial before the client exists.
    AdsManager::ShowInterstitial();
    EXPECT_TRUE(harness.LogContains("Show Interstitial failed: Ads Manager bridge not created"))
        << harness.LogText();
    EXPECT_EQ(interstitialClosed, 0) << "the close comes on the next frame";
    // The failed show only queued its close, so frames have to run before the listener is called;
    // reading the count without a step would still give 0.
    harness.StepFrames(2);
    EXPECT_EQ(interstitialClosed, 1) << "listeners always hear a close";
    EXPECT_FALSE(AdsInterop::isFullscreenAdVisible());
    EXPECT_FALSE(AdsManager::IsAdReady(AdType::Interstitial));
    EXPECT_FALSE(AdsManager::IsAdReady(AdType::Banner));
    EXPECT_EQ(AdsManager::GetAdPos(), AdPosition::BottomCenter) << "the default without a view";
    EXPECT_EQ(AdsManager::GetBannerSizeInPX().x, 0);

    // The delay is game time: it stands still while the game is paused.
    Engine::Time::SetTimeScale(0);
    // Ten seconds is twice the delay, so a timer that ignored the time scale would have made the
    // client by now.
    harness.StepSeconds(10);
    EXPECT_EQ(AdsManager::client(), nullptr) << "paused game time does not count";
    Engine::Time::SetTimeScale(1);
    // The two frames stepped before the pause already used about 0.03 s of the delay. This step
    // reaches about 4.93 s and the next about 5.13 s, one on each side of the five seconds.
    harness.StepSeconds(4.9);
    EXPECT_EQ(AdsManager::client(), nullptr) << "4.9 s are not enough";
    harness.StepSeconds(0.2);
    ASSERT_NE(AdsManager::client(), nullptr);
    EXPECT_TRUE(AdsManager::IsAdsProcessing(AdType::Interstitial));
    EXPECT_TRUE(AdsManager::client()->appReturnAds);
    EXPECT_EQ(AdsManager::GetAdSize(), Engine::Mediation::AdSize::Banner) << "the standard banner";
}

// Written without the fixture because each row needs its own boot, with the stored formats in
// place before the manager is awakened.
TEST(AdsManagerFormatsTest, OnlyTheEnabledFormatsAreSwitchedOn) {
    struct Case {
        const char* name;
        int stored;  // "typesadsavailable"; -1 none stored
        bool banner, interstitial, rewarded;
    };
    for (const Case& c : {
             Case{"first start: everything the service allows", -1, true, true, true},
             Case{"advertising switched off", 0, false, false, false},
         }) {
        // The boot lives for one iteration, so the second row does not run on the client made for
        // the first. The platform and the script are set after it is constructed, in the order the
        // fixture uses.
        Kormo::Testing::TestBoot local{AdsTesting::AdsBoot()};
        Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
        AdMediation::script().interstitial.fill = AdMediation::script().rewarded.fill = true;
        AdMediation::script().interstitialInterval = 0;
        AdMediation::settings().debugMode = true;
        // A missing key and a stored 0 mean different things: without the key every format is on,
        // while 0 is a stored choice of no format. The first row therefore must not write
        // anything.
        if (c.stored >= 0) Engine::PlayerPrefs::SetInt(AdsInterop::enabledAdTypesInPrefs, c.stored);
        AdsManager::AwakeManager();
        // About 5 s go to the creation delay, which leaves 1.5 s for the loads; their duration is
        // not set here.
        local.harness().StepSeconds(6.5);
        ASSERT_NE(AdsManager::client(), nullptr) << c.name;
        EXPECT_EQ(AdsManager::IsAdsProcessing(AdType::Banner), c.banner) << c.name;
        EXPECT_EQ(AdsManager::IsAdsProcessing(AdType::Interstitial), c.interstitial) << c.name;
        EXPECT_EQ(AdsManager::IsAdsProcessing(AdType::Rewarded), c.rewarded) << c.name;
        // Since fill is on in both rows, readiness depends on the format being enabled and nothing
        // else.
        EXPECT_EQ(AdsManager::IsAdReady(AdType::Interstitial), c.interstitial) << c.name;
        // A format that is switched off fails a show with the same message as one that has not
        // loaded; callers see no separate reason.
        if (!c.interstitial) {
            AdsManager::ShowInterstitial();
            EXPECT_TRUE(local.harness().LogContains("Show Interstitial failed. Ad not ready.")) << c.name;
        }
    }
}

TEST_F(AdsManagerTest, AShowBeforeTheLoadFailsAndAFailedLoadRetries) {
    // Set before the manager is awakened, because the first load starts with the client and must
    // already find no fill.
    AdMediation::script().interstitial.fill = false;
    AdMediation::script().interstitial.retrySeconds = 3;
    AdsManager::AwakeManager();
    // This stops just after the creation, while the half-second load is still running, so the show
    // below meets a format that is neither filled nor failed.
    harness.StepSeconds(5.05);
    ASSERT_NE(AdsManager::client(), nullptr);

    AdsManager::ShowInterstitial();
    EXPECT_TRUE(harness.LogContains("Show Interstitial failed. Ad not ready.")) << harness.LogText();
    EXPECT_FALSE(AdsInterop::isFullscreenAdVisible());
    harness.StepFrames(2);
    EXPECT_EQ(interstitialClosed, 1);
    harness.StepSeconds(0.6);  // the first load has failed by now

    // Turning the fill on does not revive the load that already failed. Counted from the creation,
    // the failure comes at about 0.5 s and the retry at about 3.5 s, filled by about 4 s. The
    // check after the next step is at about 1.7 s, the one after that at about 4.7 s.
    AdMediation::script().interstitial.fill = true;
    harness.StepSeconds(1);
    EXPECT_FALSE(AdsManager::IsAdReady(AdType::Interstitial)) << "the failed load waits for its retry";
    harness.StepSeconds(3);
    EXPECT_TRUE(AdsManager::IsAdReady(AdType::Interstitial)) << "the retry filled";

    int shown = 0;
    AdsManager::OnInterstitialShown() += Engine::Action([&] { ++shown; });
    AdsManager::ShowInterstitial();
    EXPECT_TRUE(AdsInterop::isFullscreenAdVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(harness.LogContains("Call Show Interstitial"));
    // Just past the two seconds an advertisement lasts in the fixture's script, so it closes by
    // itself.
    harness.StepSeconds(2.1);
    // The total is two: one close from the show that failed before the load, one from the
    // advertisement that really ran.
    EXPECT_EQ(interstitialClosed, 2);
    EXPECT_FALSE(AdsInterop::isFullscreenAdVisible()) << "the close clears the flag";
    EXPECT_TRUE(harness.LogContains("Callback Interstitial Ad Closed"));
}

TEST(AdsManagerRewardedTest, ARewardedVideoCallsExactlyOneOfItsCallbacks) {
    struct Case {
        const char* name;
        bool fill;
        bool completes;
        bool closeEarly;
        std::string showError;
        int success, fail;
        // What the call itself returns, which says whether a show was accepted and not how it
        // ended: the row that fails to show returns true and still gets its fail callback later.
        bool result;
    };
    // In each row success and fail add up to one. The early-close row keeps completes at true, so
    // the close alone is what turns the reward into a failure.
    for (const Case& c : {
             Case{"watched to its end", true, true, false, "", 1, 0, true},
             Case{"closed before its end", true, true, true, "", 0, 1, true},
             Case{"never loaded", false, true, false, "", 0, 1, false},
             Case{"failed to show", true, true, false, "Timeout", 0, 1, true},
         }) {
        Kormo::Testing::TestBoot local{AdsTesting::AdsBoot()};
        Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
        auto& script = AdMediation::script();
        script.rewarded.fill = c.fill;
        script.rewarded.loadSeconds = 0.5;
        script.rewardedCompletes = c.completes;
        script.showSeconds = 2;
        script.showError = c.showError;
        AdsManager::AwakeManager();
        // Five seconds of delay and half a second of loading, with 0.2 s to spare.
        local.harness().StepSeconds(5.7);
        int success = 0, fail = 0;
        const bool result = AdsManager::ShowRewardedAd([&] { ++success; }, [&] { ++fail; });
        EXPECT_EQ(result, c.result) << c.name;
        // Half a second into a two-second video, so the reward has not been earned yet.
        if (c.closeEarly) {
            local.harness().StepSeconds(0.5);
            AdsManager::client()->CloseShowing();
        }
        // Longer than the whole two-second video, so that a second callback arriving at its end
        // would be counted as well. The counters are locals of this iteration, so the video must
        // have ended before it does.
        local.harness().StepSeconds(3);
        EXPECT_EQ(success, c.success) << c.name;
        EXPECT_EQ(fail, c.fail) << c.name;
        EXPECT_FALSE(AdsInterop::isFullscreenAdVisible()) << c.name;
    }
}

TEST_F(AdsManagerTest, CallbacksOfAnOwnerThatIsGoneAreNotCalled) {
    CreateAndLoad();
    Engine::GameObject* asker = Engine::GameObject::Create("RewardButton");
    int calls = 0;
    // Both callbacks raise the same counter, so a zero at the end proves that neither was called.
    // The last argument is the owner whose life they are tied to.
    EXPECT_TRUE(AdsManager::TryShowRewardedVideoAd([&] { ++calls; }, [&] { ++calls; }, false, false, asker));
    // Destroyed while the video is still running; its end, where a callback would be due, comes
    // two seconds after the start.
    Engine::Object::Destroy(asker);
    harness.StepSeconds(2.5);
    EXPECT_EQ(calls, 0) << "the scene object that asked is gone";
    EXPECT_FALSE(AdsInterop::isFullscreenAdVisible()) << "the advertisement still ends properly";
}

TEST_F(AdsManagerTest, AShowWhileAnotherIsOnScreen) {
    CreateAndLoad();
    // Started without callbacks, so whatever is counted further down belongs to the request that
    // joins later.
    ASSERT_TRUE(AdsManager::ShowRewardedVideoAd());
    harness.ClearLog();

    // An interstitial asked while the rewarded video is on screen counts it as shown.
    AdsManager::ShowInterstitial();
    EXPECT_TRUE(harness.LogContains("Show Interstitial failed: Fullscreen Ad already visible"))
        << harness.LogText();
    // A show that fails for want of a load has its close heard within two frames; three frames
    // without one show that this case takes another path.
    harness.StepFrames(3);
    EXPECT_EQ(interstitialClosed, 0) << "no close is queued for it";

    // A second rewarded request joins the one on screen.
    int success = 0, fail = 0;
    // The return value is true although no new video starts, because the callbacks are attached to
    // the running one and are settled when it ends.
    EXPECT_TRUE(AdsManager::ShowRewardedAd([&] { ++success; }, [&] { ++fail; }));
    EXPECT_TRUE(harness.LogContains("Rewarded video ad already displayed, subscribed to current shown."));
    harness.StepSeconds(2.1);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(fail, 0);
    // Two requests shared one video, so there is one close.
    EXPECT_EQ(rewardedClosed, 1);

    // A rewarded request while an interstitial is on screen fails: that advertisement
    // would never complete it.
    harness.StepSeconds(0.6);
    AdsManager::ShowInterstitial();
    ASSERT_TRUE(AdsInterop::isFullscreenAdVisible());
    success = fail = 0;
    EXPECT_FALSE(AdsManager::ShowRewardedAd([&] { ++success; }, [&] { ++fail; }));
    // Runs past the end of the interstitial, to show that its close does not report the failure a
    // second time.
    harness.StepSeconds(2.1);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(fail, 1) << "the failure is heard once";
}

TEST_F(AdsManagerTest, AQueuedCloseDoesNotEndAnAdvertisementThatStartedMeanwhile) {
    AdMediation::script().interstitial.fill = false;
    // The interstitial load fails here while the rewarded one fills, which gives one format that
    // cannot show and one that can.
    CreateAndLoad();
    AdsManager::ShowInterstitial();  // not ready: its close is queued for the next frame
    // No frame is stepped between the two calls, so the video starts while the interstitial's
    // close is still waiting. If that close cleared the shared full-screen flag, the manager would
    // believe the screen free under a running video.
    ASSERT_TRUE(AdsManager::ShowRewardedVideoAd());
    harness.StepFrames(2);
    EXPECT_EQ(interstitialClosed, 1) << "the failed interstitial's close is heard";
    EXPECT_TRUE(AdsInterop::isFullscreenAdVisible()) << "while the rewarded video is still on screen";
    harness.StepSeconds(2.1);
    EXPECT_FALSE(AdsInterop::isFullscreenAdVisible());
}

TEST_F(AdsManagerTest, TheNetworkOfTheLastImpressionIsRememberedPerFormat) {
    EXPECT_EQ(AdsManager::GetInfoLastActiveAd(AdType::Banner), "");
    AdMediation::script().banner.network = "NetA";
    AdMediation::script().banner.creative = "c1";
    CreateAndLoad();
    // An impression is needed before a network is remembered, and the banner does not show on the
    // start scene.
    SwitchTo("MainMenu");
    harness.StepSeconds(0.6);
    // Read straight from the preferences to fix the stored form, the network followed by the
    // creative in brackets; the checks below go through the manager.
    EXPECT_EQ(Engine::PlayerPrefs::GetString("LastActiveNetworkBanner"), "NetA(c1)") << harness.LogText();
    EXPECT_TRUE(harness.LogContains("Callback Banner Ad Shown"));

    AdMediation::script().banner.creative = "c2";
    AdsManager::HideSmallBanner();
    AdsManager::RefreshSmallBannerForCurrentScene();
    // Two frames are far shorter than the half-second load, so the new creative is picked up when
    // the banner is shown again and not through another load.
    harness.StepFrames(2);
    EXPECT_EQ(AdsManager::GetInfoLastActiveAd(AdType::Banner), "NetA(c2)") << "the latest creative wins";

    AdMediation::script().interstitial.network = "NetB";
    AdsManager::ShowInterstitial();
    harness.StepFrames(2);
    EXPECT_EQ(AdsManager::GetInfoLastActiveAd(AdType::Interstitial), "NetB") << "no creative, no brackets";
    // Each format has its own entry, so the interstitial's impression leaves the banner's network
    // untouched.
    EXPECT_EQ(AdsManager::GetInfoLastActiveAd(AdType::Banner), "NetA(c2)");
}

TEST_F(AdsManagerTest, TheSharedStateSwitchesFormatsAndMutesSounds) {
    CreateAndLoad();
    std::vector<bool> enabledHeard;
    // Joined after the creation, so the list holds just the two changes made below.
    AdsManager::OnAdsEnabled() += AdsManager::FlagCallback([&](bool on) { enabledHeard.push_back(on); });

    AdsInterop::enabledAds(AdTypeFlags::Small | AdTypeFlags::Rewarded);
    EXPECT_TRUE(harness.LogContains("Call Enabled Ads Changed to Small, Rewarded")) << harness.LogText();
    EXPECT_TRUE(AdsManager::IsAdsProcessing(AdType::Banner));
    EXPECT_FALSE(AdsManager::IsAdsProcessing(AdType::Interstitial));
    EXPECT_TRUE(AdsManager::IsAdsProcessing(AdType::Rewarded));
    EXPECT_TRUE(AdsManager::IsAdsEnabled(AdTypeFlags::Small | AdTypeFlags::Rewarded));
    // A mask passes when all of its flags are on: Small is enabled here, but Interstitial is not,
    // so the pair fails.
    EXPECT_FALSE(AdsManager::IsAdsEnabled(AdTypeFlags::Small | AdTypeFlags::Interstitial));

    AdsInterop::enabledAds(AdTypeFlags::None);
    EXPECT_TRUE(harness.LogContains("Call Enabled Ads Changed to None"));
    // The listener gets a single flag for the whole set: true while some format is left, false
    // once none is.
    EXPECT_EQ(enabledHeard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(AdsManager::IsAdsEnabled());

    AdsInterop::muteSounds(true);
    EXPECT_TRUE(harness.LogContains("Call Mute Sounds Changed to True"));
    EXPECT_TRUE(AdMediation::settings().muteAdSounds);
}

TEST_F(AdsManagerTest, InitializationListenersAreHeardOnceWhenEverTheyJoin) {
    int early = 0, late = 0, removed = 0;
    // Kept in a variable because the removal has to be given the same listener that was added.
    Engine::Action removedListener([&] { ++removed; });
    AdsManager::AddMediationInitializedListener([&] { ++early; });
    AdsManager::AddMediationInitializedListener(removedListener);
    AdsManager::RemoveMediationInitializedListener(removedListener);
    CreateAndLoad();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(removed, 0);
    AdsManager::AddMediationInitializedListener([&] { ++late; });
    // The late listener joins when the creation is already over, so its call arrives on a
    // following frame.
    harness.StepFrames(2);
    EXPECT_EQ(late, 1) << "a listener after the creation is heard through a fresh builder";
    EXPECT_EQ(early, 1) << "the pending ones were forgotten";
}

TEST_F(AdsManagerTest, ACreationThatFailsLeavesNoClientAndShowsFailCleanly) {
    // Has to be in place before the delay ends, since the creation reads it then.
    AdMediation::script().initializeError = "Mediation not supported on this device";
    AdsManager::AwakeManager();
    harness.StepSeconds(5.1);
    EXPECT_EQ(AdsManager::client(), nullptr);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "Mediation not supported on this device"))
        << harness.LogText();
    int success = 0, fail = 0;
    EXPECT_FALSE(AdsManager::ShowRewardedAd([&] { ++success; }, [&] { ++fail; }));
    // With no client there is no advertisement to end the request, so the manager settles it
    // itself: one fail and one close, both heard within these frames.
    harness.StepFrames(2);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(rewardedClosed, 1);
    EXPECT_FALSE(AdsManager::GetBannerVisible());
}

}  // namespace
