// The scene loader: the boot switch, refused and redirected transitions, the scene
// queries, the offer walk (order, redirect, advertisement hold, offers changing the list
// while it runs), offer completion, the offer catalogue, and the run of the pending
// loadables with its progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/scene_loader.h"

namespace {

using Engine::LogLevel;
using Kormo::ILoadable;
using Kormo::LoadableObject;
using Kormo::OfferReply;
using Kormo::SceneManagement::OfferCatalogue;
using Kormo::SceneManagement::SceneLoaderBase;
using Kormo::SceneManagement::TransitionHandler;

// Exercises the scene loader by stepping frames by hand: a test switches scenes or changes offers
// and loadables, steps until the transition ends, and then checks the active scene and the log.
// RecordingOffer writes its name to a shared list when the walk asks it, so the order of a walk is
// compared as one vector. StepLoadable and Download publish scripted progress one frame at a time,
// and LoadResourcesTest feeds loadables to the loader's own loading routine without switching
// scenes. Expected log texts are matched literally, so rewording a message in the loader can break
// a test.
constexpr const char* kStillRunning =
    "There is still a transition to the scene, so the next transition is impossible!";

// An offer that records when it is asked and answers a fixed reply.
class RecordingOffer : public Kormo::ISceneOffer {
public:
    // Keeps a reference to asked, so the vector must outlive every later call to TryShow.
    RecordingOffer(int priority, std::vector<std::string>& asked, std::string name)
        : priority_(priority), asked_(asked), name_(std::move(name)) {}

    bool IsEmpty() override { return false; }
    bool IsValid() override { return valid; }
    int priority() override { return priority_; }
    OfferReply TryShow(const std::string& current, const std::string& target) override {
        // Recorded before the hook and the throw, so a failing offer still appears in asked.
        // lastCurrent and lastTarget are set only when nothing has thrown.
        asked_.push_back(name_);
        if (onAsked) onAsked();
        if (fails) throw std::runtime_error("offer broke");
        // SetTargetScene logs an error when no transition runs, so the tests pair this reply with
        // SwitchToScene and not with a bare CheckAllOffers.
        if (reply == OfferReply::ShownNoAds) SceneLoaderBase::SetTargetScene(redirectTo);
        lastCurrent = current;
        lastTarget = target;
        return reply;
    }
    std::set<std::string> ScenesList() override { return {"MainMenu"}; }
    std::string OfferScene() override { return redirectTo; }

    // Skipped lets the walk go on to the next offer, so a new offer has no effect on a transition
    // until a test changes its reply.
    OfferReply reply = OfferReply::Skipped;
    std::string redirectTo = "MainMenu";
    bool valid = true;
    bool fails = false;
    std::function<void()> onAsked;
    std::string lastCurrent, lastTarget;

private:
    int priority_;
    std::vector<std::string>& asked_;
    std::string name_;
};

// A loadable whose work sets its progress per step from a list, one frame per step.
class StepLoadable : public LoadableObject {
public:
    StepLoadable(std::string id, std::vector<float> steps)
        : LoadableObject(std::move(id)), steps_(std::move(steps)) {}
    float progress() const override { return progress_; }
    std::function<void()> onLastStep;
    bool failFirstStep = false;

protected:
    Engine::Routine GetInstruction() override {
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            // Progress is set before the yield, so the loader can read this value in the frame
            // between two steps. After a throw the first value stays in place.
            progress_ = steps_[i];
            if (failFirstStep && i == 0) throw std::runtime_error("work broke");
            // The hook runs before the last yield, so the work is not yet finished when it is
            // called.
            if (i + 1 == steps_.size() && onLastStep) onLastStep();
            co_yield nullptr;
        }
    }

private:
    std::vector<float> steps_;
    float progress_ = 0;
};

class SceneLoaderTest : public ::testing::Test {
protected:
    SceneLoaderTest() {
        Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"MainMenu", ""}, {"Game", ""}});
        harness.LoadScene("InitScene");
        // Several tests look up ordinary messages of this channel in the log, so it is switched on
        // before anything is loaded through the loader.
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::SceneLoader, true);
        Kormo::NextFrameCall::Init();
    }

    std::shared_ptr<RecordingOffer> Offer(int priority, std::string name) {
        auto offer = std::make_shared<RecordingOffer>(priority, asked, std::move(name));
        // The loader and the test share one object, so a reply, a hook or the valid flag changed
        // after registration takes effect in the next walk.
        SceneLoaderBase::AddOffer(offer);
        return offer;
    }

    // Steps until no transition runs (at most `frames`).
    void FinishTransition(int frames = 120) {
        for (int i = 0; i < frames && SceneLoaderBase::IsLoadingLevel(); ++i) harness.StepFrames(1);
    }

    std::string Active() const { return SceneLoaderBase::GetCurrentSceneName(); }

    Engine::Testing::Harness harness;
    std::vector<std::string> asked;
};

TEST_F(SceneLoaderTest, BootSwitchesOnlyFromInitScene) {
    struct Case {
        const char* boot;
        const char* expected;
    };
    // Each case loads its own boot scene, so the second starts from Game and not from where the
    // first ended. The 30 frames also give a wrongly started switch time to show.
    for (const Case c : {Case{"InitScene", "MainMenu"}, Case{"Game", "Game"}}) {
        harness.LoadScene(c.boot);
        SceneLoaderBase::StaticAwake();
        harness.StepFrames(30);
        EXPECT_EQ(Active(), c.expected) << "boot scene " << c.boot;
        EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel());
    }
}

TEST_F(SceneLoaderTest, SecondSwitchInOneFrameIsRefusedAndReturnsTheFirst) {
    auto first = SceneLoaderBase::SwitchToScene("MainMenu");
    ASSERT_TRUE(first);
    // No frame passes between the two calls, so the first transition must already be registered
    // when SwitchToScene returns.
    auto second = SceneLoaderBase::SwitchToScene("Game");
    EXPECT_EQ(second, first) << "the refused call returns the running transition";
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, kStillRunning)) << harness.LogText();
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu") << "the first transition runs on";
    EXPECT_FALSE(SceneLoaderBase::CurrentTransition()) << "completion clears the transition";
    EXPECT_TRUE(harness.LogContains("Complete TransitionHandlerMain: MainMenu")) << harness.LogText();
}

TEST_F(SceneLoaderTest, NullTargetsAreRefused) {
    for (const char* target : {"", "None"}) {
        EXPECT_FALSE(SceneLoaderBase::SwitchToScene(target)) << "target '" << target << "'";
        EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel());
    }
    // The log is not cleared between the two targets, so one message for each adds up to 2.
    EXPECT_EQ(harness.CountLog("Switch to Null scene is impossible!"), 2) << harness.LogText();
}

TEST_F(SceneLoaderTest, UnknownTargetFallsBackToTheFirstScene) {
    SceneLoaderBase::SwitchToScene("Nowhere");
    FinishTransition();
    // The fallback is not the first entry of the build list, which is InitScene, but the one after
    // it.
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel());
}

TEST_F(SceneLoaderTest, SetTargetSceneNeedsARunningTransition) {
    SceneLoaderBase::SetTargetScene("Game");
    EXPECT_TRUE(harness.LogContains(
        LogLevel::Error, "You can set the target scene only when switching the scene transition."));
    EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "InitScene")
        << "without a transition: the current scene";

    SceneLoaderBase::SwitchToScene("Game");
    // Called in the same frame as the switch, so the target changes before the loader has had a
    // frame to work on Game.
    SceneLoaderBase::SetTargetScene("MainMenu");
    EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "MainMenu");
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu") << "the redirected target is loaded";
}

TEST_F(SceneLoaderTest, IsSceneActiveIgnoresCaseAndNamesTheBootSceneNone) {
    struct Case {
        const char* active;
        const char* asked;
        bool expected;
    };
    // "None" is a second name for the boot scene: it matches in any case while InitScene is
    // active, and no longer matches once MainMenu is.
    for (const Case c : {Case{"InitScene", "initscene", true}, Case{"InitScene", "None", true},
                         Case{"InitScene", "NONE", true}, Case{"InitScene", "MainMenu", false},
                         Case{"MainMenu", "mainMENU", true}, Case{"MainMenu", "None", false}}) {
        harness.LoadScene(c.active);
        EXPECT_EQ(SceneLoaderBase::IsSceneActive(c.asked), c.expected) << c.active << " asked " << c.asked;
    }
}

TEST_F(SceneLoaderTest, OffersAreAskedHighestFirstAndARedirectEndsTheWalk) {
    // Added in the order -300, 80, 50, so the expected order can come only from the priorities and
    // not from insertion.
    auto low = Offer(-300, "low");
    auto high = Offer(80, "high");
    auto mid = Offer(50, "mid");
    // Called directly, the walk needs no transition. With every offer answering Skipped it reaches
    // the end and returns Skipped itself.
    EXPECT_EQ(SceneLoaderBase::CheckAllOffers("MainMenu", "Game"), OfferReply::Skipped);
    EXPECT_EQ(asked, (std::vector<std::string>{"high", "mid", "low"}));

    asked.clear();
    mid->reply = OfferReply::ShownNoAds;
    // high skips, then mid sets the target to its redirectTo, MainMenu. The walk stops there, and
    // Game is kept so that a later CompleteOffer can resume it.
    SceneLoaderBase::SwitchToScene("Game");
    FinishTransition();
    EXPECT_EQ(asked, (std::vector<std::string>{"high", "mid"}))
        << "the -300 offer is not asked after a redirect";
    EXPECT_EQ(SceneLoaderBase::suspended_scene(), "Game") << "the target asked for is put aside";
    EXPECT_EQ(Active(), "MainMenu") << "the offer's scene is loaded";
    EXPECT_TRUE(harness.LogContains("Scene Offer redirect to MainMenu: RecordingOffer:MainMenu"))
        << harness.LogText();
}

TEST_F(SceneLoaderTest, InvalidAndFailingOffersDoNotStopTheWalk) {
    auto invalid = Offer(80, "invalid");
    auto failing = Offer(50, "failing");
    auto last = Offer(10, "last");
    // An invalid offer is dropped before TryShow, so its name never reaches asked although its
    // priority of 80 is the highest.
    invalid->valid = false;
    failing->fails = true;
    EXPECT_EQ(SceneLoaderBase::CheckAllOffers("MainMenu", "Game"), OfferReply::Skipped);
    EXPECT_EQ(asked, (std::vector<std::string>{"failing", "last"}));
    // Throwing is no reason for removal: the two offers left are failing and last, and failing
    // would be asked again in the next walk.
    EXPECT_EQ(SceneLoaderBase::Offers().size(), 2u) << "the invalid offer is removed for good";
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "offer")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains("Check Scene Offers removed invalid: RecordingOffer:MainMenu"));
}

TEST_F(SceneLoaderTest, OffersChangingTheListDuringTheWalkAreNeitherRepeatedNorSkipped) {
    auto high = Offer(80, "high");
    auto mid = Offer(50, "mid");
    auto low = Offer(-300, "low");
    std::shared_ptr<RecordingOffer> added;
    // The listed offers change from high, mid and low to added and low while high is still being
    // asked. A walk holding iterators into the live list could not survive this, since adding and
    // removing may invalidate them. The test's own pointer keeps high alive while its hook runs.
    high->onAsked = [&] {
        SceneLoaderBase::RemoveOffer(mid.get());
        added = std::make_shared<RecordingOffer>(60, asked, "added");
        SceneLoaderBase::AddOffer(added);
        SceneLoaderBase::RemoveOffer(high.get());
    };
    SceneLoaderBase::CheckAllOffers("MainMenu", "Game");
    EXPECT_EQ(asked, (std::vector<std::string>{"high", "low"}))
        << "a removed offer is not asked, an added one waits for the next walk, none twice";
    asked.clear();
    SceneLoaderBase::CheckAllOffers("MainMenu", "Game");
    // With high gone its hook does not run again, so the list is stable now and 60 comes before
    // -300.
    EXPECT_EQ(asked, (std::vector<std::string>{"added", "low"}));
}

TEST_F(SceneLoaderTest, ShowWithAdsHoldsTheTransitionUntilTheAdCloses) {
    using Kormo::ADS::Core::AdsInterop;
    auto ads = Offer(-300, "ads");
    ads->reply = OfferReply::ShowWithAds;
    // The advertisement becomes visible as the offer shows it.
    ads->onAsked = [] { AdsInterop::isFullscreenAdVisible(true); };
    SceneLoaderBase::SwitchToScene("Game");
    harness.StepFrames(20);
    EXPECT_EQ(Active(), "InitScene") << "the transition waits while the advertisement shows";
    // Unlike a redirect, ShowWithAds keeps the transition's own target and only delays it, so
    // nothing is put aside.
    EXPECT_TRUE(SceneLoaderBase::suspended_scene().empty());
    // Clearing the flag is all the test does: the waiting transition has to notice it on a later
    // frame and go on to Game without another call to the loader.
    AdsInterop::isFullscreenAdVisible(false);
    FinishTransition();
    EXPECT_EQ(Active(), "Game");
    EXPECT_TRUE(harness.LogContains("Continue transition after all offers done"));
}

// A transition of the tests' own that records offer completions.
class RecordingTransition : public TransitionHandler {
public:
    RecordingTransition() : TransitionHandler("Game", -1) {}
    std::string_view TypeName() const override { return "RecordingTransition"; }
    void CompleteOffer(Kormo::ISceneOffer& offer) override { completed.push_back(&offer); }
    std::vector<Kormo::ISceneOffer*> completed;

protected:
    void PrepareTransition() override {}
    // Ends at once and loads no scene, so the active scene stays as it was and the test finishes
    // the transition itself through CompleteTransition.
    Engine::Routine LoadAction() override { co_return; }
};

TEST_F(SceneLoaderTest, CompleteOfferGoesToTheTransitionOrResumesTheSuspendedScene) {
    auto redirect = Offer(50, "redirect");
    redirect->reply = OfferReply::ShownNoAds;
    SceneLoaderBase::SwitchToScene("Game");
    FinishTransition();
    ASSERT_EQ(Active(), "MainMenu");

    auto running = std::make_shared<RecordingTransition>();
    ASSERT_EQ(SceneLoaderBase::ApplyTransition(running), running);
    // A transition is running, so the offer is handed to its CompleteOffer override. The put-aside
    // Game stays untouched for the second half of the test.
    Kormo::SceneManagement::CompleteOffer(*redirect);
    EXPECT_EQ(running->completed, std::vector<Kormo::ISceneOffer*>{redirect.get()});
    // With no transition left running, the next CompleteOffer takes the other route and resumes
    // the suspended scene.
    SceneLoaderBase::CompleteTransition(*running);

    // Resuming Game walks the offers again, and this one would redirect to MainMenu a second time
    // if it still answered ShownNoAds.
    redirect->reply = OfferReply::Skipped;
    Kormo::SceneManagement::CompleteOffer(*redirect);
    EXPECT_TRUE(harness.LogContains("Complete Offer and continue load: Game")) << harness.LogText();
    FinishTransition();
    EXPECT_EQ(Active(), "Game") << "the put-aside target is resumed";
}

TEST_F(SceneLoaderTest, CatalogueIsReadOnFirstNeedKeepsOrderAmongEqualsAndSurvivesFailures) {
    int created = 0;
    std::vector<std::shared_ptr<RecordingOffer>> made;
    auto factory = [&](int priority, std::string name) {
        // priority and name are copied because they end when factory returns, while created and
        // made stay references to the test's locals, which live through the later calls.
        return [&, priority, name]() -> std::shared_ptr<Kormo::ISceneOffer> {
            ++created;
            made.push_back(std::make_shared<RecordingOffer>(priority, asked, name));
            return made.back();
        };
    };
    OfferCatalogue::Register(factory(10, "a"));
    OfferCatalogue::Register([]() -> std::shared_ptr<Kormo::ISceneOffer> { throw std::runtime_error("no"); });
    OfferCatalogue::Register(factory(10, "b"));
    OfferCatalogue::Register(factory(90, "c"));
    EXPECT_EQ(created, 0) << "offers are created when first needed";
    const auto& offers = SceneLoaderBase::Offers();
    // Four factories are registered and one throws. Its exception costs only its own entry, so
    // three offers remain and b and c are still created after it.
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[0], made[0]) << "equal priorities keep catalogue order";
    EXPECT_EQ(offers[1], made[1]);
    // c has priority 90 and would be asked first, yet it stands last here: a position in Offers()
    // is not the order of a walk.
    EXPECT_EQ(offers[2], made[2]);
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "create offer")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains("Initialize Scene Offers count: 3"));
    SceneLoaderBase::Offers();
    EXPECT_EQ(created, 3) << "the catalogue is read once";
}

// ---- loadables

// Runs the pending loadables as a transition would, recording the reported progress.
class LoadResourcesTest : public SceneLoaderTest {
protected:
    // record is declared further down but is already built, since members are initialised before
    // the constructor body runs.
    LoadResourcesTest() { SceneLoaderBase::AddLoadProgressListener(record); }

    void Run(int frames) {
        auto resources = SceneLoaderBase::LoadResourcesAction();
        // A failed assertion here leaves only Run, not the test that called it.
        ASSERT_TRUE(resources);
        // The routine goes in as a parameter because a coroutine moves its parameters into its own
        // frame. A capture would live in the temporary lambda, which is gone at the end of this
        // statement while the coroutine still runs.
        Kormo::CoroutineHandler::Start([](std::unique_ptr<Engine::IEnumerator> r) -> Engine::Routine {
            co_yield std::move(r);
        }(std::move(resources)));
        harness.StepFrames(frames);
    }

    std::vector<float> values;
    SceneLoaderBase::ProgressCallback record{[this](float v) { values.push_back(v); }};
};

TEST_F(LoadResourcesTest, ProgressMovesSmoothlyTowardEachLoadablesShare) {
    // Each loadable jumps to full progress at once, then works on for 60 frames.
    std::vector<float> steps(60, 1.f);
    auto a = std::make_shared<StepLoadable>("a", steps);
    auto b = std::make_shared<StepLoadable>("b", steps);
    a->LoadForNextScene();
    b->LoadForNextScene();
    // Takes only values reported before a is done, so the later climb during b's work does not
    // count toward the first share.
    float maxWhileFirst = 0;
    SceneLoaderBase::ProgressCallback watch{[&](float v) {
        if (!a->isDone()) maxWhileFirst = std::max(maxWhileFirst, v);
    }};
    SceneLoaderBase::AddLoadProgressListener(watch);
    Run(200);
    ASSERT_FALSE(values.empty());
    const float frame = static_cast<float>(harness.clock().Step());
    // Without smoothing, a's jump to full progress would arrive as a single step of 0.5. The limit
    // is taken from the harness clock, so it follows the frame length, and 1e-4 absorbs float
    // rounding.
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i] - values[i - 1], frame + 1e-4f) << "rises at most 1.0 per second, step " << i;
    // Each loadable counts for an equal part: while a reports 1 the goal is (0 + 1) / 2 = 0.5, and
    // while b reports 1 it is (1 + 1) / 2 = 1.
    EXPECT_NEAR(maxWhileFirst, 0.5f, 1e-4f) << "the first of two loadables climbs to one half";
    EXPECT_NEAR(values.back(), 1.f, 1e-4f) << "the second climbs to the whole";
    EXPECT_TRUE(a->isDone() && b->isDone());
    EXPECT_TRUE(SceneLoaderBase::PendingLoadables().empty());
    EXPECT_TRUE(harness.LogContains("Load resources for scene done!"));
}

TEST_F(LoadResourcesTest, LoadableDoneBeforeTheTransitionMakesNoRun) {
    auto a = std::make_shared<StepLoadable>("a", std::vector<float>{1.f});
    a->LoadForNextScene();
    a->Dispose();
    // The disposed unit is dropped from the pending list and the result is empty. That is why this
    // test calls the action directly: Run asserts that there is a routine.
    EXPECT_FALSE(SceneLoaderBase::LoadResourcesAction()) << "no loading routine at all";
    EXPECT_TRUE(harness.LogContains("Not found waiting respurces for target scene"));
    EXPECT_TRUE(SceneLoaderBase::PendingLoadables().empty());
}

TEST_F(LoadResourcesTest, LoadableRegisteredAfterTheLastScanStaysPending) {
    auto late = std::make_shared<StepLoadable>("late", std::vector<float>{1.f});
    auto a = std::make_shared<StepLoadable>("a", std::vector<float>{1.f});
    // Two frames on: after the scan that found nothing left, before the run finishes.
    a->onLastStep = [&] {
        Kormo::NextFrameCall::Add(Engine::Action(
            [&] { Kormo::NextFrameCall::Add(Engine::Action([&] { late->LoadForNextScene(); })); }));
    };
    a->LoadForNextScene();
    Run(10);
    ASSERT_TRUE(harness.LogContains("Load resources for scene done!")) << harness.LogText();
    EXPECT_FALSE(late->isDone()) << "the late loadable has not run";
    // The end of a run must take out only what it has handled. Clearing the whole list there would
    // lose late without ever running it.
    EXPECT_EQ(SceneLoaderBase::PendingLoadables().size(), 1u) << "and waits for the next transition";
}

TEST_F(LoadResourcesTest, FailingWorkIsLoggedAndTheRunGoesOn) {
    auto broken = std::make_shared<StepLoadable>("broken", std::vector<float>{0.5f});
    broken->failFirstStep = true;
    auto fine = std::make_shared<StepLoadable>("fine", std::vector<float>{1.f});
    // Scheduled ahead of fine, so the exception is thrown before fine's turn and the loader has to
    // get past it.
    broken->LoadForNextScene();
    fine->LoadForNextScene();
    Run(20);
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "Loadable")) << harness.LogText();
    EXPECT_TRUE(fine->isDone()) << "the next loadable still runs";
    EXPECT_TRUE(harness.LogContains("Load resources for scene done!"));
}

TEST_F(LoadResourcesTest, AFailingProgressSubscriberDoesNotStarveTheNextOne) {
    int later = 0;
    // Leaves only the two listeners added below, with the throwing one registered ahead of the
    // counting one.
    SceneLoaderBase::RemoveLoadProgressListener(record);
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback([](float) { throw std::runtime_error("listener broke"); }));
    SceneLoaderBase::AddLoadProgressListener(SceneLoaderBase::ProgressCallback([&](float) { ++later; }));
    // Called directly, so delivery to the listeners is checked without a loadable or a frame.
    SceneLoaderBase::ReportProgress(0.3f);
    EXPECT_EQ(later, 1) << "a subscriber after a failing one still gets the value";
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "OnLoadProgressChange"));
}

TEST_F(LoadResourcesTest, RemoveLoadableDisposesEveryOneWithTheIdentifier) {
    auto a1 = std::make_shared<StepLoadable>("same", std::vector<float>{1.f});
    auto a2 = std::make_shared<StepLoadable>("same", std::vector<float>{1.f});
    auto other = std::make_shared<StepLoadable>("other", std::vector<float>{1.f});
    for (auto& l : {a1, a2, other}) l->LoadForNextScene();
    SceneLoaderBase::RemoveLoadable(std::string());
    EXPECT_EQ(SceneLoaderBase::PendingLoadables().size(), 3u) << "an empty identifier does nothing";
    // One call handles both units with this identifier, taking the list from 3 to 1. No frame has
    // been stepped, so they are done through disposal and not through their work.
    SceneLoaderBase::RemoveLoadable(std::string("same"));
    EXPECT_TRUE(a1->isDone() && a2->isDone());
    EXPECT_FALSE(other->isDone());
    EXPECT_EQ(SceneLoaderBase::PendingLoadables().size(), 1u);
}

// A service message window that records what it is asked to show.
struct RecordingMessage : Kormo::SceneManagement::IServiceMessage {
    void Show(const std::string& text) override { calls.push_back("show:" + text); }
    void SetText(const std::string& text) override { calls.push_back("text:" + text); }
    void Hide() override { calls.push_back("hide"); }
    // Each call becomes one string with its kind in front, so a single comparison covers the
    // texts, their order and the absence of extra calls.
    std::vector<std::string> calls;
};

// A download of 10 Mb whose progress rises by a quarter per frame.
class Download : public LoadableObject {
public:
    // A content length is what gives the unit a byte text at all; 10 * 1024 * 1024 bytes is shown
    // as 10 Mb.
    Download() : LoadableObject("https://cdn.example/pack") { content_length = 10 * 1024 * 1024; }
    float progress() const override { return progress_; }

protected:
    Engine::Routine GetInstruction() override {
        // The work ends at one half, so the window closes without ever showing 10/10 Mb.
        for (float p : {0.25f, 0.5f}) {
            progress_ = p;
            co_yield nullptr;
        }
    }

private:
    float progress_ = 0;
};

TEST_F(LoadResourcesTest, ByteCountGoesToTheServiceMessageInTheCurrentLanguage) {
    auto window = std::make_shared<RecordingMessage>();
    SceneLoaderBase::SetServiceMessage(window);
    // The loader asks this query for the language of its message, and true selects the Russian
    // text expected below.
    SceneLoaderBase::SetRussianLanguageQuery([] { return true; });
    // The temporary pointer is gone after this statement, so the loader's pending list has to keep
    // the unit alive until it runs.
    std::make_shared<Download>()->LoadForNextScene();
    Run(10);
    // The leading space separates the message from the byte count set in front of it. It stays in
    // place when the message is shown alone.
    const std::string message = " Пожалуйста, подождите, скачивается обновление.";
    // The window opens without a count, then gets one text per progress value: 0.25 of 10 Mb is
    // 2.5 and 0.5 of it is 5. It is hidden once, after the work ends.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"show:" + message, "text:2.5/10 Mb" + message,
                                                       "text:5/10 Mb" + message, "hide"}));
}

}  // namespace
