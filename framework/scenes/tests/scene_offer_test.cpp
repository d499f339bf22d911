// Scene offers: the offer base's interval, internet and own-scene rules, and the sleep
// offer's screen sleep time per transition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/scene_offer.h"

namespace {

using Kormo::OfferReply;
using Kormo::SceneManagement::SceneLoaderBase;

// An offer from "Game" to its own scene "RateMeScene".
class DialogOffer : public Kormo::SceneManagement::SceneOfferBase {
public:
    int priority() override { return 50; }
    std::string OfferScene() override { return scene; }
    std::set<std::string> ScenesList() override { return {"Game"}; }
    using SceneOfferBase::allowOnSameScene;
    std::string scene = "RateMeScene";
};

// Starts in InitScene with a build list that holds the offer's own scene, since an offer whose
// scene is not in that list counts as empty.
class SceneOfferTest : public ::testing::Test {
protected:
    SceneOfferTest() {
        Engine::SceneManager::SetBuildList(
            {{"InitScene", ""}, {"MainMenu", ""}, {"Game", ""}, {"RateMeScene", ""}});
        harness.LoadScene("InitScene");
        Kormo::NextFrameCall::Init();
    }
    // Half-second frames keep the long waits short: reaching 100 s takes at most 200 frames.
    Engine::Testing::Harness harness{0.5};
};

// The interval counts from OnComplete, not from the showing. The offer is shown at the start of
// the run and completed at 100 s, so an interval counted from the showing would already be over at
// 160 s.
TEST_F(SceneOfferTest, OfferFiresAgainOnlyAfterItsIntervalFromCompletion) {
    DialogOffer offer;
    // TryShow redirects the target of the running transition, so one is started first. No frame is
    // stepped before the offer is asked.
    SceneLoaderBase::SwitchToScene("MainMenu");
    EXPECT_EQ(offer.TryShow("Game", "MainMenu"), OfferReply::ShownNoAds)
        << "the first check passes the interval";
    EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "RateMeScene") << "the transition is redirected";
    harness.StepSeconds(100 - Engine::Time::time());
    offer.OnComplete();  // at 100 s, with the transition still running
    struct Case {
        double at;
        OfferReply reply;
    };
    // Completion was at 100 s, so these are 60, 65 and 66 s after it: a gap of 65 s is still too
    // short. The times must ascend, because the clock is only stepped forward.
    for (const Case c : {Case{160, OfferReply::Skipped}, Case{165, OfferReply::Skipped},
                         Case{166, OfferReply::ShownNoAds}}) {
        harness.StepSeconds(c.at - Engine::Time::time());
        EXPECT_EQ(offer.TryShow("Game", "MainMenu"), c.reply) << "at " << Engine::Time::time() << " s";
    }
}

// A fresh offer passes the interval check, as the test above shows, so these skips come from the
// other rules.
TEST_F(SceneOfferTest, OfferRulesThatSkip) {
    DialogOffer offer;
    EXPECT_EQ(offer.TryShow("RateMeScene", "MainMenu"), OfferReply::Skipped) << "from its own scene";
    EXPECT_EQ(offer.TryShow("Game", "Game"), OfferReply::Skipped) << "same scene not allowed";
    EXPECT_EQ(offer.TryShow("MainMenu", "Game"), OfferReply::Skipped) << "current scene not listed";
    EXPECT_EQ(offer.TryShow("Game", "RateMeScene"), OfferReply::Skipped) << "into its own scene";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "You can't call transition to RateMeScene!"));
    // The same pair of scenes is accepted in the interval test, so here the lost connection is
    // what turns the reply into Skipped.
    Engine::Platform::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(offer.CanBeShown("Game"));
    EXPECT_EQ(offer.TryShow("Game", "MainMenu"), OfferReply::Skipped) << "no internet";
}

TEST_F(SceneOfferTest, OfferWithoutABuildSceneIsEmpty) {
    DialogOffer offer;
    EXPECT_FALSE(offer.IsEmpty());
    // "Missing" stands for a well-formed name that the fixture's build list does not hold.
    for (const char* scene : {"", "None", "Missing"}) {
        offer.scene = scene;
        EXPECT_TRUE(offer.IsEmpty()) << "offer scene '" << scene << "'";
    }
}

TEST_F(SceneOfferTest, SleepOfferSetsTheSleepTimePerTransition) {
    Kormo::SceneManagement::SleeplessSceneOffer offer;
    EXPECT_FALSE(offer.IsEmpty());
    EXPECT_EQ(offer.priority(), 80);
    // A marker written again before each case, so that a transition which leaves the sleep time
    // alone can be told from one that sets it to 60.
    constexpr int kUnchanged = 12345;
    struct Case {
        const char* from;
        const char* to;
        int sleep;
    };
    for (const Case c :
         {Case{"MainMenu", "Game", 60}, Case{"Game", "MainMenu", Engine::SleepTimeout::NeverSleep},
          Case{"InitScene", "MainMenu", Engine::SleepTimeout::NeverSleep},
          Case{"MainMenu", "MainMenu", kUnchanged}, Case{"Game", "InitScene", 60}}) {
        Engine::Platform::SetSleepTimeout(kUnchanged);
        // The reply is Skipped even where the sleep time was set: the offer works by its side
        // effect and does not take over the transition.
        EXPECT_EQ(offer.TryShow(c.from, c.to), OfferReply::Skipped);
        EXPECT_EQ(Engine::Platform::SleepTimeout(), c.sleep) << c.from << " -> " << c.to;
    }
}

TEST_F(SceneOfferTest, SleepOfferWithoutScenesIsEmptyAndInvalid) {
    struct NoScenes : Kormo::SceneManagement::SleeplessSceneBaseOffer {
        std::set<std::string> ScenesList() override { return {}; }
    };
    struct NeverSleep : Kormo::SceneManagement::SleeplessSceneOffer {
        bool IsNeverSleepScreen() override { return true; }
    };
    NoScenes none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.IsValid());
    // Read before the second offer is created, as both change the same platform-wide value.
    EXPECT_EQ(Engine::Platform::SleepTimeout(), 60) << "an invalid sleep offer leaves 60 s";
    NeverSleep never;
    EXPECT_TRUE(never.IsEmpty()) << "a never-sleeping screen needs no offer";
    EXPECT_EQ(Engine::Platform::SleepTimeout(), Engine::SleepTimeout::NeverSleep);
}

TEST_F(SceneOfferTest, BootWithTheCataloguedSleepOfferKeepsTheMainMenuAwake) {
    // Registered before StaticAwake, so that the offer is there when the boot transition asks.
    Kormo::SceneManagement::OfferCatalogue::Register(
        [] { return std::make_shared<Kormo::SceneManagement::SleeplessSceneOffer>(); });
    SceneLoaderBase::StaticAwake();
    // Ten half-second frames give the boot transition 5 s to get from InitScene to MainMenu.
    harness.StepFrames(10);
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
    EXPECT_EQ(Engine::Platform::SleepTimeout(), Engine::SleepTimeout::NeverSleep)
        << "the sleep offer is asked on the boot transition";
}

}  // namespace
