// The advertising mediation stand-in: its script from the command line, loads that fill or
// fail and retry on the unscaled clock, the interstitial interval, shows that open, complete
// and close, shows refused while another is on screen, and notifications dropped once the
// client they belong to is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/platform/ad_mediation.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"

namespace {

using namespace Engine::Mediation;

// Checks the script parser first, then drives mediation clients and a banner through simulated
// time. The fixture's Make builds a client whose callbacks append words to one event list; a test
// changes the shared script, steps the harness and compares readiness or that list with what it
// expects. Steps run slightly past the delay under test, such as 1.05 seconds for a one-second
// load, so that a frame boundary does not decide the result. The script is shared state, so values
// are set before the step that should use them.
TEST(AdMediationScriptTest, ReadsKeysAndRefusesBadInputWholesale) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;  // part of the error text when refused
    };
    for (const Case& c : {
             Case{"", true, ""},
             Case{"fill=1,show=2.5,interval=0", true, ""},
             Case{"interstitial=1,,complete=0", true, ""},
             Case{"fill=yes", false, "bad value 'yes' for fill"},
             Case{"show=-1", false, "bad value '-1' for show"},
             Case{"load=1e400", false, "bad value"},
             Case{"show=nan", false, "bad value"},
             Case{"colour=red", false, "unknown key 'colour'"},
             Case{"fill", false, "expected key=value"},
             Case{"fill=1,show=x", false, "bad value 'x' for show"},
         }) {
        MediationScript script;
        std::string error;
        EXPECT_EQ(ParseScript(c.text, script, error), c.ok) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(script.banner.fill) << c.text << ": a refused script changes nothing";
            EXPECT_EQ(script.showSeconds, MediationScript{}.showSeconds) << c.text;
        }
    }
    MediationScript script;
    std::string error;
    ASSERT_TRUE(ParseScript("fill=1,rewarded=0,show=2.5,interval=0,error=Boom,test=1", script, error))
        << error;
    EXPECT_TRUE(script.banner.fill);
    EXPECT_TRUE(script.interstitial.fill);
    EXPECT_FALSE(script.rewarded.fill);
    EXPECT_EQ(script.showSeconds, 2.5);
    EXPECT_EQ(script.interstitialInterval, 0);
    EXPECT_EQ(script.showError, "Boom");
    EXPECT_TRUE(script.testMode);
}

class AdMediationTest : public ::testing::Test {
protected:
    // Runs after the harness member is built. No interval and a certain fill let a test see a
    // full-screen advertisement after its load delay alone; tests about failure switch the fill
    // off again.
    void SetUp() override {
        AdMediation::script().interstitialInterval = 0;
        AdMediation::script().interstitial.fill = true;
        AdMediation::script().rewarded.fill = true;
    }
    // The callbacks capture the fixture and both formats write the same words, so one expected
    // list can serve either. The caller holds the returned pointer and keeps it for as long as
    // notifications should arrive.
    std::shared_ptr<MediationClient> Make(AdFlags types) {
        MediationBuilder builder = AdMediation::GetManagerBuilder();
        builder.enabledTypes = types;
        builder.onInitialized = [this] { ++initialized; };
        // The callbacks are attached after Initialize returns, which works because notifications
        // wait for a later frame.
        auto client = builder.Initialize();
        client->OnInterstitialOpening = [this](const AdMetaData&) { events.push_back("open"); };
        client->OnRewardedOpening = [this](const AdMetaData&) { events.push_back("open"); };
        client->OnInterstitialClosed = [this] { events.push_back("closed"); };
        client->OnRewardedClosed = [this] { events.push_back("closed"); };
        client->OnRewardedCompleted = [this] { events.push_back("completed"); };
        client->OnInterstitialFailedToShow = [this](const std::string& e) {
            events.push_back("failed " + e);
        };
        client->OnRewardedFailedToShow = [this](const std::string& e) { events.push_back("failed " + e); };
        return client;
    }
    // Steps time in frames of 0.1 seconds, which sets the tolerances used in the tests.
    Engine::Testing::Harness harness{0.1};
    int initialized = 0;
    std::vector<std::string> events;
};

TEST_F(AdMediationTest, LoadsFillAfterTheirDelayOrRetryUntilTheyDo) {
    AdMediation::script().interstitial.fill = false;
    AdMediation::script().interstitial.retrySeconds = 2;
    auto client = Make(AdFlags::Interstitial | AdFlags::Rewarded);
    harness.StepFrames(1);
    EXPECT_EQ(initialized, 1) << "the completion listener is heard on the next frame";
    EXPECT_FALSE(client->IsReady(AdType::Rewarded)) << "a load takes its time";
    EXPECT_FALSE(client->IsReady(AdType::Banner)) << "a format not enabled never loads";
    harness.StepSeconds(1.05);
    EXPECT_TRUE(client->IsReady(AdType::Rewarded));
    EXPECT_FALSE(client->IsReady(AdType::Interstitial)) << "no fill";

    // The fill is allowed now, but the failed attempt still has to wait out its two-second retry.
    // About 2.15 seconds have passed after the next step and 3.25 after the one that follows.
    AdMediation::script().interstitial.fill = true;
    harness.StepSeconds(1.0);
    EXPECT_FALSE(client->IsReady(AdType::Interstitial)) << "the retry waits its delay";
    harness.StepSeconds(1.1);
    EXPECT_TRUE(client->IsReady(AdType::Interstitial)) << "the retry filled";

    client->SetEnabled(AdType::Interstitial, false);
    EXPECT_FALSE(client->IsReady(AdType::Interstitial)) << "switching a format off drops its advertisement";
}

TEST_F(AdMediationTest, RetriesBackOffWhileNothingFills) {
    AdMediation::script().rewarded.fill = false;
    // With no load time, the waits measured below are the retry delays alone.
    AdMediation::script().rewarded.loadSeconds = 0;
    AdMediation::script().rewarded.retrySeconds = 1;
    auto client = Make(AdFlags::Rewarded);
    harness.StepFrames(2);  // the first attempt failed at once
    std::vector<double> waits;
    for (int i = 0; i < 9; ++i) {
        // Rounding removes the part of a frame already used up, and stepping 0.05 seconds beyond
        // the due time makes sure the attempt runs before the next reading.
        waits.push_back(std::round(AdMediation::SecondsUntilDue()));
        harness.StepSeconds(AdMediation::SecondsUntilDue() + 0.05);
    }
    // Starting from one second the seventh wait is 64; doubling it would give 128, so the limit of
    // 120 applies and then stays.
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 120, 120}))
        << "each failure in a row doubles the wait, up to two minutes";
    AdMediation::script().rewarded.fill = true;
    // Outlasts the longest wait of 120 seconds, so the attempt with fill must have happened.
    harness.StepSeconds(121);
    EXPECT_TRUE(client->IsReady(AdType::Rewarded));
}

TEST_F(AdMediationTest, TheIntervalKeepsInterstitialsApartAndGoesOnWhilePaused) {
    AdMediation::script().interstitialInterval = 10;
    auto client = Make(AdFlags::Interstitial);
    AdMediation::RestartInterstitialInterval();
    // Scaled time stands still from here on, so any progress below comes from the unscaled clock.
    Engine::Time::SetTimeScale(0);
    harness.StepSeconds(5);
    EXPECT_FALSE(client->IsReady(AdType::Interstitial)) << "loaded, but the interval has not passed";
    // Ten seconds less the five stepped; the tolerance leaves room for one frame of 0.1 seconds.
    EXPECT_NEAR(AdMediation::InterstitialIntervalLeft(), 5, 0.15);
    harness.StepSeconds(5.1);
    EXPECT_TRUE(client->IsReady(AdType::Interstitial)) << "the interval runs on unscaled time";
}

TEST_F(AdMediationTest, ShowsOpenCompleteAndCloseInOrder) {
    // One row per way a show can end. completes goes into the script, while closeByHand makes the
    // test close the show before its time is up.
    struct Case {
        const char* name;
        AdType type;
        bool completes;
        bool closeByHand;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             Case{"interstitial", AdType::Interstitial, true, false, {"open", "closed"}},
             Case{"rewarded to its end", AdType::Rewarded, true, false, {"open", "completed", "closed"}},
             Case{"rewarded closed early", AdType::Rewarded, true, true, {"open", "closed"}},
             Case{"rewarded that never completes", AdType::Rewarded, false, false, {"open", "closed"}},
         }) {
        AdMediation::script().rewardedCompletes = c.completes;
        AdMediation::script().showSeconds = 3;
        // The list belongs to the fixture and outlives each round's client, so the previous row's
        // events must go.
        events.clear();
        auto client = Make(AdFlags::Interstitial | AdFlags::Rewarded);
        harness.StepSeconds(1.05);
        ASSERT_TRUE(client->IsReady(c.type)) << c.name;
        client->Show(c.type);
        EXPECT_EQ(client->Showing(), c.type) << c.name;
        EXPECT_FALSE(client->IsReady(c.type)) << c.name << ": a shown advertisement is used up";
        // One second is well short of the three-second show, so the close by hand comes before the
        // reward and "completed" must be missing. The other rows only let the opening be reported.
        harness.StepSeconds(c.closeByHand ? 1 : 0.2);
        if (c.closeByHand) client->CloseShowing();
        // Longer than the whole show by itself, so shows left alone reach their end here.
        harness.StepSeconds(3.1);
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_FALSE(client->Showing()) << c.name;
        // A replacement needs its load delay again after the close.
        harness.StepSeconds(1.1);
        EXPECT_TRUE(client->IsReady(c.type)) << c.name << ": the next one loads after the close";
    }
}

TEST_F(AdMediationTest, AShowThatCannotOpenFailsOnTheNextFrame) {
    auto client = Make(AdFlags::Interstitial | AdFlags::Rewarded);
    // No time has passed since the client was made, so nothing has loaded and the show must fail
    // as NotReady.
    client->Show(AdType::Interstitial);
    EXPECT_TRUE(events.empty()) << "nothing is said inside the call";
    harness.StepFrames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failed NotReady"});

    harness.StepSeconds(1.05);
    client->Show(AdType::Interstitial);
    // The rewarded advertisement has had time to load as well, so its refusal comes from the
    // interstitial shown just before it and not from a missing load.
    client->Show(AdType::Rewarded);
    harness.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"failed NotReady", "open", "failed AlreadyShowing"}))
        << "one full-screen advertisement at a time";
    EXPECT_EQ(client->Showing(), AdType::Interstitial);

    AdMediation::script().showError = "NetworkError";
    harness.StepSeconds(5);
    // Cleared after the wait, so that only events of the next show are compared.
    events.clear();
    client->Show(AdType::Rewarded);
    harness.StepFrames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failed NetworkError"});
}

TEST_F(AdMediationTest, NotificationsOfAClientThatIsGoneAreDropped) {
    auto client = Make(AdFlags::Interstitial);
    harness.StepSeconds(1.05);
    client->Show(AdType::Interstitial);
    // Lets go of the last reference while the show's opening is still waiting for a frame. Even
    // "open" must not arrive, and Client must not keep the object alive.
    client.reset();
    harness.StepSeconds(4);
    EXPECT_TRUE(events.empty()) << "no call reaches a client that was let go";
    EXPECT_EQ(AdMediation::Client(), nullptr);
}

TEST_F(AdMediationTest, TheBannerLoadsWhileActiveAndReportsEachTimeItComesBack) {
    AdMediation::script().banner.fill = false;
    AdMediation::script().banner.retrySeconds = 1;
    auto banner = AdMediation::CreateBanner(AdSize::Banner);
    int impressions = 0;
    std::vector<std::string> failures;
    banner->OnImpression = [&](const AdMetaData&) { ++impressions; };
    banner->OnFailed = [&](const std::string& e) { failures.push_back(e); };
    // Three seconds would be enough for several attempts if an inactive banner made any.
    harness.StepSeconds(3);
    EXPECT_TRUE(failures.empty()) << "an inactive banner loads nothing";
    banner->SetActive(true);
    harness.StepSeconds(2.15);
    EXPECT_EQ(failures.size(), 2u) << "a failed load retries after its delay";
    AdMediation::script().banner.fill = true;
    // After two failures in a row the wait is twice the one-second retry. 1.1 seconds fall short
    // of it, and the further second below brings the total to 2.1.
    harness.StepSeconds(1.1);
    EXPECT_EQ(impressions, 0) << "the third attempt waits twice as long";
    harness.StepSeconds(1.0);
    EXPECT_EQ(impressions, 1);
    EXPECT_TRUE(banner->IsShowing());
    // Hiding stops the banner from showing at once; coming back counts as an impression within two
    // frames, without another full load delay.
    banner->SetActive(false);
    EXPECT_FALSE(banner->IsShowing());
    banner->SetActive(true);
    harness.StepFrames(2);
    EXPECT_EQ(impressions, 2) << "a banner back on screen is a new impression";

    Engine::Platform::SetScreenSize(1000, 500);
    banner->SetPosition(AdPosition::TopRight);
    const Engine::Rect r = banner->RectInPixels();
    // The right edge gives 1000 - 320 = 680 and the top edge 500 - 50 = 450, so y is measured from
    // the bottom of the screen.
    EXPECT_EQ(r.x, 680);
    EXPECT_EQ(r.y, 450);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 50);
}

TEST_F(AdMediationTest, DueTimeTellsTheIdleLoopWhenToWake) {
    // Infinity lets an idle loop sleep without a deadline, while the 0 expected after Make asks
    // for a frame at once.
    EXPECT_EQ(AdMediation::SecondsUntilDue(), std::numeric_limits<double>::infinity()) << "nothing pending";
    auto client = Make(AdFlags::Rewarded);
    EXPECT_EQ(AdMediation::SecondsUntilDue(), 0) << "the completion listener waits for the next frame";
    harness.StepFrames(1);
    // The one-second load less the single frame of 0.1 seconds already stepped.
    EXPECT_NEAR(AdMediation::SecondsUntilDue(), 0.9, 1e-3) << "the rewarded load";
}

}  // namespace
