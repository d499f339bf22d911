// Scene transitions driven frame by frame: the normal change with its fade, screen
// obscured event, offers, progress and completion; the fall-backs for a missing target
// and for a missing first scene; the advertisement hold; the simulated transitions;
// the change through an empty scene; and the loading indicators.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/transitions.h"
#include "framework/ui/loading_indicators.h"
#include "framework/ui/service_fade.h"
#include "framework/ui/tests/window_types.h"
#include "framework/ui/warning_panel.h"

namespace {

using Kormo::OfferReply;
using Kormo::ServiceFade;
using Kormo::ADS::Core::AdsInterop;
using Kormo::SceneManagement::SceneLoaderBase;

// One frame at 60 frames per second, so a fade of 0.25 s spreads over 15 frames and can be watched
// half-way.
constexpr float kStep = 1.f / 60.f;

// An offer that records the order it was asked in and answers a fixed reply.
class Offer : public Kormo::ISceneOffer {
public:
    // The priority doubles as the offer's identity in the record. The vector is held by reference
    // and must outlive the offer.
    Offer(int priority, std::vector<int>& asked) : priority_(priority), asked_(asked) {}
    bool IsEmpty() override { return false; }
    bool IsValid() override { return true; }
    int priority() override { return priority_; }
    OfferReply TryShow(const std::string&, const std::string&) override {
        asked_.push_back(priority_);
        // Raises the flag inside the call, so the advertisement is already showing when the
        // transition reads the reply.
        if (showsAd) AdsInterop::isFullscreenAdVisible(true);
        // Changes the target while the transition is still asking its offers, before any scene
        // load has begun.
        if (!redirectTo.empty()) SceneLoaderBase::SetTargetScene(redirectTo);
        return reply;
    }
    std::set<std::string> ScenesList() override { return {}; }
    std::string OfferScene() override { return ""; }

    OfferReply reply = OfferReply::Skipped;
    bool showsAd = false;
    std::string redirectTo;

private:
    int priority_;
    std::vector<int>& asked_;
};

// A loadable whose progress rises by `step` every frame until it is done.
class RisingLoadable : public Kormo::LoadableObject {
public:
    explicit RisingLoadable(float step) : LoadableObject("rising"), step_(step) {}
    float progress() const override { return progress_; }

protected:
    Engine::Routine GetInstruction() override {
        while (progress_ < 1.f) {
            // The cap makes the last value exactly 1 for steps that do not divide it evenly. A
            // step of 0.25 needs four rises, one per frame.
            progress_ = std::min(1.f, progress_ + step_);
            co_yield nullptr;
        }
    }

private:
    float step_;
    float progress_ = 0;
};

// Counts the fade callbacks, so a test can tell one fade from a repeated one.
class Receiver : public Kormo::IFadeCallbackReceiver {
public:
    void OnScreenBeganToGetDark() override { ++dark; }
    void OnScreenBecameFullyVisible() override { ++visible; }
    int dark = 0, visible = 0;
};

class TransitionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
        // MainMenu is the first scene that failed loads fall back to. "Nowhere", used below, is
        // left out on purpose so that its load cannot start.
        Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"MainMenu", ""}, {"Other", ""}});
        harness.LoadScene("InitScene");
        // Turns on the scene loader's log category, whose messages several tests look for.
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::SceneLoader, true);
        Kormo::NextFrameCall::Init();
        ServiceFade::AddReceiver(&receiver);
        // Stores the opacity at the moment of the event, so one vector shows both how often it
        // fired and how dark the screen was.
        SceneLoaderBase::OnScreenObscured() +=
            Engine::Action([this] { obscuredAlpha.push_back(ServiceFade::CurrentAlpha()); });
        SceneLoaderBase::AddLoadProgressListener(
            SceneLoaderBase::ProgressCallback([this](float v) { progress.push_back(v); }));
        harness.StepFrames(1);
    }

    // The offer stays shared with the test, which can still set its reply after adding it, because
    // the fields are read when TryShow runs.
    std::shared_ptr<Offer> AddOffer(int priority) {
        auto offer = std::make_shared<Offer>(priority, asked);
        SceneLoaderBase::AddOffer(offer);
        return offer;
    }

    // Steps until no transition runs (at most `frames`); returns the frames stepped.
    int FinishTransition(int frames = 600) {
        int i = 0;
        // The limit turns a stuck transition into a failed expectation instead of an endless loop.
        // A result equal to the limit means the transition may still be running. The default of
        // 600 frames is 10 s.
        for (; i < frames && SceneLoaderBase::IsLoadingLevel(); ++i) harness.StepFrames(1);
        return i;
    }

    std::string Active() const { return SceneLoaderBase::GetCurrentSceneName(); }

    // Declared before the harness, so it is built first and destroyed last.
    Kormo::Testing::WindowTypes types;
    Engine::Testing::Harness harness{kStep};
    Receiver receiver;
    std::vector<float> obscuredAlpha;
    std::vector<float> progress;
    std::vector<int> asked;
};

// The offers are added in rising priority, so the order 500, 80, -300 can come only from sorting,
// not from the order of adding.
TEST_F(TransitionsTest, NormalChangeFadesObscuresAsksOffersReportsProgressAndFadesBack) {
    AddOffer(-300);
    AddOffer(80);
    AddOffer(500);
    SceneLoaderBase::SwitchToScene("MainMenu", 0.25f);
    EXPECT_EQ(receiver.dark, 0) << "the fade starts on the next frame, not in the call";
    harness.StepFrames(1);
    EXPECT_EQ(receiver.dark, 1) << "the first step starts the fade";
    EXPECT_TRUE(obscuredAlpha.empty()) << "the screen is not yet dark";

    FinishTransition();
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(obscuredAlpha.size(), 1u) << "screen obscured once";
    EXPECT_FLOAT_EQ(obscuredAlpha[0], 1.f) << "screen obscured at full opacity";
    EXPECT_EQ(asked, (std::vector<int>{500, 80, -300})) << "offers asked highest priority first";
    ASSERT_FALSE(progress.empty());
    // 0.01 is what LoadAction reports before it starts any work.
    EXPECT_FLOAT_EQ(progress.front(), 0.01f);
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_TRUE(ServiceFade::IsFading()) << "the transition is clear as soon as the fade back starts";
    EXPECT_GT(ServiceFade::CurrentAlpha(), 0.9f) << "the fade back began in the frame the transition cleared";
    // Long enough for the fade back to end; the fully visible callback is counted after that.
    harness.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f);
    EXPECT_EQ(receiver.visible, 1);
    EXPECT_TRUE(harness.LogContains("Complete TransitionHandlerMain: MainMenu"));
}

// The loadable finishes in four frames, but the reported value must climb smoothly. A raw report
// would jump by 0.25, while the limit is one frame time, about 0.0167.
TEST_F(TransitionsTest, LoadableProgressClimbsNoFasterThanTheFrameTimeAndEndsAtExactlyOne) {
    auto loadable = std::make_shared<RisingLoadable>(0.25f);
    SceneLoaderBase::AddLoadable(loadable);
    // A duration of 0 leaves no animation time to wait for, so progress depends on the loading
    // alone.
    SceneLoaderBase::SwitchToScene("Other", 0);
    std::vector<float> whileLoading;
    for (int i = 0; i < 600 && SceneLoaderBase::IsLoadingLevel(); ++i) {
        // Marks where this frame's reports begin, so that values from earlier frames are not
        // copied twice.
        const std::size_t before = progress.size();
        harness.StepFrames(1);
        // Reports made after the loadable is done belong to the scene load, which may jump, and
        // are left out.
        if (!loadable->isDone())
            whileLoading.insert(whileLoading.end(), progress.begin() + static_cast<long>(before),
                                progress.end());
    }
    // With fewer than two values the loop below would compare nothing and pass without proof.
    ASSERT_GE(whileLoading.size(), 2u);
    EXPECT_FLOAT_EQ(whileLoading.front(), 0.01f);
    for (std::size_t i = 1; i < whileLoading.size(); ++i)
        EXPECT_LE(whileLoading[i] - whileLoading[i - 1], kStep + 1e-5f)
            << "step " << i << " of the loadable's progress";
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    EXPECT_EQ(Active(), "Other");
}

// "Nowhere" gives no load operation, so StartTargetLoad puts MainMenu in its place and the
// transition ends as usual.
TEST_F(TransitionsTest, MissingTargetEndsInTheFirstScene) {
    SceneLoaderBase::SwitchToScene("Nowhere", 0.1f);
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu");
    harness.StepSeconds(0.2);
    EXPECT_EQ(receiver.visible, 1) << "a normal fade back";
}

TEST_F(TransitionsTest, MissingTargetAndFirstSceneShowThePanelAndALaterChangeStillRuns) {
    // Without MainMenu the fall-back cannot start either, which leads to FailToLoad instead of a
    // scene change.
    Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"Other", ""}});
    SceneLoaderBase::SwitchToScene("Nowhere", 0.1f);
    FinishTransition();
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "a failed transition must not block the next one";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "First scene MainMenu are not found."));
    ASSERT_NE(Kormo::WarningPanel::Instance(), nullptr) << "the no-connection panel shows";
    EXPECT_TRUE(Kormo::WarningPanel::Instance()->image->gameObject()->activeSelf());
    // A true result shows that the failed transition has released the loader.
    EXPECT_TRUE(SceneLoaderBase::SwitchToScene("Other", 0.1f));
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
}

TEST_F(TransitionsTest, ShowWithAdsHoldsTheDarkScreenUntilTheAdvertisementCloses) {
    auto ads = AddOffer(-300);
    // The reply and the flag are set apart: the reply asks the transition to wait, and the flag
    // decides whether there is something to wait for.
    ads->reply = OfferReply::ShowWithAds;
    ads->showsAd = true;
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    // One second, ten times the fade, so a transition that did not hold would be well past the
    // dark screen.
    harness.StepFrames(60);
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(Active(), "InitScene") << "held while the advertisement shows";
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f);
    AdsInterop::isFullscreenAdVisible(true);
    harness.StepFrames(10);
    EXPECT_EQ(Active(), "InitScene") << "a notification of true does nothing";
    AdsInterop::isFullscreenAdVisible(false);
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_TRUE(harness.LogContains("Continue transition after all offers done"));
}

// The reply promises an advertisement but the flag is never raised, as if it had opened and closed
// inside TryShow. Waiting for a closing notification would then hang, so the flag must be checked
// first.
TEST_F(TransitionsTest, AdvertisementClosedBeforeTheWaitDoesNotHoldTheTransition) {
    AddOffer(-300)->reply = OfferReply::ShowWithAds;
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    // Reaching the limit of 120 frames would mean that the transition was still held.
    const int frames = FinishTransition(120);
    EXPECT_LT(frames, 120) << "the transition went on at once";
    EXPECT_EQ(Active(), "MainMenu");
}

TEST_F(TransitionsTest, FailingProgressSubscriberDoesNotKeepTheValueFromTheOthers) {
    // Added before the good listener, so the exception comes up before that one's turn.
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback([](float) { throw std::runtime_error("listener broke"); }));
    // Progress lies between 0 and 1, so -1 shows that the listener was not called.
    float later = -1;
    SceneLoaderBase::AddLoadProgressListener(SceneLoaderBase::ProgressCallback([&](float v) { later = v; }));
    SceneLoaderBase::ReportProgress(0.3f);
    EXPECT_FLOAT_EQ(later, 0.3f) << "subscribers after a failing one still get the value";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "OnLoadProgressChange"));
}

// How a simulated transition's advertisement behaves, and what the child should see.
struct SimulatedAdCase {
    const char* name;
    bool opens;
    bool closesInside;
    // Whether the transition should still be running after the 60 frames of the test.
    bool held;
};

// Readable test names in ctest's list.
void PrintTo(const SimulatedAdCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulatedAdTest : public TransitionsTest, public ::testing::WithParamInterface<SimulatedAdCase> {};

TEST_P(SimulatedAdTest, HoldsOnlyWhileTheAdvertisementShows) {
    const SimulatedAdCase& c = GetParam();
    int changed = 0;
    // The first action is the screen-changed one, the second shows the advertisement. Raising and
    // lowering the flag within the second imitates one that closes before the call returns.
    SceneLoaderBase::SimulateTransition(Engine::Action([&] { ++changed; }), Engine::Action([&] {
                                            if (c.opens) AdsInterop::isFullscreenAdVisible(true);
                                            if (c.closesInside) AdsInterop::isFullscreenAdVisible(false);
                                        }),
                                        0.1f);
    harness.StepFrames(60);
    EXPECT_EQ(SceneLoaderBase::IsLoadingLevel(), c.held) << c.name;
    // Releases the "shows" case; the other two have already finished by now.
    AdsInterop::isFullscreenAdVisible(false);
    FinishTransition();
    EXPECT_EQ(changed, 1) << c.name << ": the screen-changed action runs once";
    EXPECT_EQ(Active(), "InitScene") << "no scene change";
}

// Only an advertisement still open when the show action returns may hold the screen. "fails to
// show" never raises the flag, so no closing notification would ever come from it.
INSTANTIATE_TEST_SUITE_P(Ads, SimulatedAdTest,
                         ::testing::Values(SimulatedAdCase{"shows", true, false, true},
                                           SimulatedAdCase{"closes inside", true, true, false},
                                           SimulatedAdCase{"fails to show", false, false, false}));

// With no show action the transition goes straight on to loading. The exception from the
// screen-changed action must end in the log and not escape from the stepped frame.
TEST_F(TransitionsTest, SimulationWithoutAdvertisementLogsAFailingScreenChangedAction) {
    SceneLoaderBase::SimulateTransition(Engine::Action([] { throw std::runtime_error("changed broke"); }),
                                        nullptr, 0.1f);
    FinishTransition();
    EXPECT_TRUE(harness.LogContains("Simulation call Screen Changed event"));
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "On Screen Changed"));
}

TEST_F(TransitionsTest, OffersSimulationShowsTheOfferSceneOnTopUntilTheOfferCompletes) {
    auto offer = AddOffer(50);
    offer->reply = OfferReply::ShownNoAds;
    // The redirect names the scene that the simulation loads on top, while "InitScene" stays the
    // name of the transition itself.
    offer->redirectTo = "Other";
    int changed = 0;
    SceneLoaderBase::SimulateTransition("InitScene", Engine::Action([&] { ++changed; }), 0.1f);
    // Covers the fade to dark, the wait of the same length, the additive load and the fade back to
    // clear.
    harness.StepSeconds(0.5);
    EXPECT_EQ(Active(), "Other") << "the offer's scene is shown on top";
    EXPECT_TRUE(Engine::SceneManager::GetSceneByName("InitScene").IsValid()) << "added, not replacing";
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f) << "the offer's scene can be seen";
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "the transition waits for the offer";
    EXPECT_EQ(changed, 0);
    // Stands in for the offer reporting its end. Until then nothing else moves this transition on.
    SceneLoaderBase::CurrentTransition()->CompleteOffer(*offer);
    FinishTransition();
    EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Other").IsValid()) << "the offer's scene is unloaded";
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(harness.LogContains("Complete offer"));
}

// Unload progress is halved, giving at most 0.5, and the load starts from 0.6, so the gap between
// them tells the two phases apart.
TEST_F(TransitionsTest, ViaEmptyReportsUnloadUpToAHalfThenTheLoadFromSixTenths) {
    SceneLoaderBase::SwitchViaEmpty("Other");
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.front(), 0.01f);
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    // Flips at the first value of 0.6 or more and stays set, so a later drop below 0.6 fails the
    // test.
    bool loading = false;
    for (float v : progress) {
        if (v >= 0.6f) loading = true;
        if (loading)
            EXPECT_GE(v, 0.6f) << "once the target loads, progress stays at or above 0.6";
        else
            EXPECT_LE(v, 0.5f) << "the unload reports at most one half";
    }
}

TEST_F(TransitionsTest, PercentShowsOneHundredAtTheEndAndIsEmptyWhenShownAgain) {
    Engine::GameObject* holder = Engine::GameObject::Create("Percent");
    // The change replaces the scene, and the holder must survive it for its text to be read
    // afterwards.
    Engine::GameObject::DontDestroyOnLoad(holder);
    auto* text = holder->AddComponent<Engine::Text>();
    holder->AddComponent<Kormo::SceneManagement::LoadingPercent>();
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    FinishTransition();
    EXPECT_EQ(text->text, "100.0%");
    // Switching the object off and on runs the enable step again, which must clear the old
    // "100.0%".
    holder->SetActive(false);
    holder->SetActive(true);
    EXPECT_EQ(text->text, "");
    SceneLoaderBase::ReportProgress(0.456f);
    EXPECT_EQ(text->text, "45.6%");
}

TEST_F(TransitionsTest, SwitchBackToSceneGoesBackOnTheBackKeyOnlyWhileEnabled) {
    Engine::GameObject* holder = Engine::GameObject::Create("Back");
    auto* back = holder->AddComponent<Kormo::SceneManagement::SwitchBackToScene>();
    back->sceneName = "Other";
    back->SetEnabled(false);
    // Press and release each get a frame of their own, so the second press counts as a new one.
    const auto press = [&] {
        Engine::Input::SimulateKeyDown(Engine::KeyCode::Escape);
        harness.StepFrames(1);
        Engine::Input::SimulateKeyUp(Engine::KeyCode::Escape);
        harness.StepFrames(1);
    };
    press();
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "a disabled component ignores the back key";
    back->SetEnabled(true);
    press();
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
}

}  // namespace
