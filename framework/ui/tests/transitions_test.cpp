// Scene transitions driven frame by frame on the framework's test boot: the normal change
// with its fade, screen obscured event, offers, progress and completion; the setters and
// the method without fade; a reused transition; the fall-backs for a missing target, a
// missing first scene and a first scene that cannot be read; the advertisement hold; the
// simulated transitions; the change through an empty scene and its cover while an
// advertisement closes; and the loading indicators. They sit with the service windows, above
// the scenes module, because they check the windows that the transitions show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/service_fade.h"
#include "framework/scenes/transitions.h"
#include "framework/testing/test_boot.h"
#include "framework/ui/loading_indicators.h"
#include "framework/ui/warning_panel.h"

namespace {

using Kormo::OfferReply;
using Kormo::ServiceFade;
using Kormo::ADS::Core::AdsInterop;
using Kormo::SceneManagement::SceneLoaderBase;

constexpr float kStep = 1.f / 60.f;

// An offer that records the order it was asked in and answers a fixed reply.
class Offer : public Kormo::ISceneOffer {
public:
    // Keeps a reference to the caller's list, so several offers can write to one list and the
    // order among them can be read from it.
    Offer(int priority, std::vector<int>& asked) : priority_(priority), asked_(asked) {}
    bool IsEmpty() override { return false; }
    bool IsValid() override { return true; }
    int priority() override { return priority_; }
    OfferReply TryShow(const std::string&, const std::string&) override {
        asked_.push_back(priority_);
        // The advertisement opens before the reply is returned, so the transition finds it showing
        // when it reads ShowWithAds. With showsAd left false the same reply stands for an
        // advertisement that is already closed.
        if (showsAd) AdsInterop::isFullscreenAdVisible(true);
        // Changes the target while the transition is asking its offers, which is how an offer puts
        // its own scene in place of the one requested.
        if (!redirectTo.empty()) SceneLoaderBase::SetTargetScene(redirectTo);
        return reply;
    }
    std::set<std::string> ScenesList() override { return {}; }
    std::string OfferScene() override { return ""; }

    // Skipped by default, so the transition goes on to ask the next offer; tests change it through
    // the pointer that AddOffer returns.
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
            // The minimum makes the last value exactly 1, which ends the loop. With a step of 0.25
            // the values are 0.25, 0.5, 0.75 and 1, one per frame.
            progress_ = std::min(1.f, progress_ + step_);
            co_yield nullptr;
        }
    }

private:
    float step_;
    float progress_ = 0;
};

class Receiver : public Kormo::IFadeCallbackReceiver {
public:
    void OnScreenBeganToGetDark() override { ++dark; }
    void OnScreenBecameFullyVisible() override { ++visible; }
    int dark = 0, visible = 0;
};

// The boot's hooks before the first scene only: every test drives its own transitions.
Kormo::Testing::TestBootDef EmptyScenesBoot() {
    Kormo::Testing::TestBootDef def;
    def.step = kStep;
    // MainMenu is the scene that the failure tests expect to land in, so it has to stay in this
    // list; those that need it gone or broken set a list of their own.
    def.buildList = {{"InitScene", ""}, {"MainMenu", ""}, {"Other", ""}};
    def.afterFirstScene = false;
    return def;
}

class TransitionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::SceneLoader, true);
        ServiceFade::AddReceiver(&receiver);
        // Stores the opacity at the moment of the event: the length of the list tells how often it
        // fired, the value how dark the screen was.
        SceneLoaderBase::OnScreenObscured() +=
            Engine::Action([this] { obscuredAlpha.push_back(ServiceFade::CurrentAlpha()); });
        SceneLoaderBase::AddLoadProgressListener(
            SceneLoaderBase::ProgressCallback([this](float v) { progress.push_back(v); }));
        harness.StepFrames(1);
    }

    // The offer is shared between the loader and the test, so its reply can still be changed after
    // it is registered, as long as the transition has not asked it yet.
    std::shared_ptr<Offer> AddOffer(int priority) {
        auto offer = std::make_shared<Offer>(priority, asked);
        SceneLoaderBase::AddOffer(offer);
        return offer;
    }

    // Steps until no transition runs (at most `frames`); returns the frames stepped.
    int FinishTransition(int frames = 600) { return boot.FinishTransition(frames); }

    std::string Active() const { return SceneLoaderBase::GetCurrentSceneName(); }

    // Must be declared before the harness reference below, which is bound to an object that the
    // boot owns.
    Kormo::Testing::TestBoot boot{EmptyScenesBoot()};
    Engine::Testing::Harness& harness = boot.harness();
    Receiver receiver;
    std::vector<float> obscuredAlpha;
    std::vector<float> progress;
    std::vector<int> asked;
};

TEST_F(TransitionsTest, NormalChangeFadesObscuresAsksOffersReportsProgressAndFadesBack) {
    // Added out of order on purpose of the check: the expected 500, 80, -300 differs from the
    // order of adding, so it can only come from sorting by priority. The default reply lets all
    // three be asked.
    AddOffer(-300);
    AddOffer(80);
    AddOffer(500);
    SceneLoaderBase::SwitchToScene("MainMenu", 0.25f);
    EXPECT_EQ(receiver.dark, 0) << "the fade starts on the next frame, not in the call";
    harness.StepFrames(1);
    EXPECT_EQ(receiver.dark, 1) << "the first step starts the fade";
    EXPECT_TRUE(obscuredAlpha.empty()) << "the screen is not yet dark";

    // Returns once the transition has cleared, which is before the fade back has ended. That is
    // why the fade is still running in the checks below.
    FinishTransition();
    ASSERT_EQ(obscuredAlpha.size(), 1u) << "screen obscured once";
    EXPECT_FLOAT_EQ(obscuredAlpha[0], 1.f) << "screen obscured at full opacity";
    EXPECT_EQ(asked, (std::vector<int>{500, 80, -300})) << "offers asked highest priority first";
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.front(), 0.01f);
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_TRUE(ServiceFade::IsFading()) << "the transition is clear as soon as the fade back starts";
    // At 0.25 s the fade moves 4/60 per frame. One step gives about 0.933, two would give about
    // 0.867, so the limit of 0.9 allows a single step.
    EXPECT_GT(ServiceFade::CurrentAlpha(), 0.9f) << "the fade back began in the frame the transition cleared";
    harness.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f);
    EXPECT_EQ(receiver.visible, 1);
    EXPECT_TRUE(harness.LogContains("Complete TransitionHandlerMain: MainMenu"));
}

TEST_F(TransitionsTest, LoadableProgressClimbsNoFasterThanTheFrameTimeAndEndsAtExactlyOne) {
    // A step of 0.25 per frame is 15 times the frame time of 1/60, so a report that simply copied
    // the loadable's progress would break the limit checked below.
    auto loadable = std::make_shared<RisingLoadable>(0.25f);
    SceneLoaderBase::AddLoadable(loadable);
    SceneLoaderBase::SwitchToScene("Other", 0);
    std::vector<float> whileLoading;
    for (int i = 0; i < 600 && SceneLoaderBase::IsLoadingLevel(); ++i) {
        const std::size_t before = progress.size();
        harness.StepFrames(1);
        // Checked after the frame, so the values of the frame in which the loadable finishes are
        // left out; from then on the reports may belong to the scene load.
        if (!loadable->isDone())
            whileLoading.insert(whileLoading.end(), progress.begin() + static_cast<long>(before),
                                progress.end());
    }
    // Two values are the least that give the loop below a difference to compare.
    ASSERT_GE(whileLoading.size(), 2u);
    EXPECT_FLOAT_EQ(whileLoading.front(), 0.01f);
    for (std::size_t i = 1; i < whileLoading.size(); ++i)
        EXPECT_LE(whileLoading[i] - whileLoading[i - 1], kStep + 1e-5f)
            << "step " << i << " of the loadable's progress";
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    EXPECT_EQ(Active(), "Other");
}

TEST_F(TransitionsTest, MissingTargetEndsInTheFirstScene) {
    // The name is not in the build list, so the transition falls back to MainMenu, the first
    // scene, and ends like a normal change.
    SceneLoaderBase::SwitchToScene("Nowhere", 0.1f);
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu");
    harness.StepSeconds(0.2);
    EXPECT_EQ(receiver.visible, 1) << "a normal fade back";
}

TEST_F(TransitionsTest, MissingTargetAndFirstSceneShowThePanelAndALaterChangeStillRuns) {
    // The new list lacks MainMenu, so the target and the fall-back are both missing. Other stays
    // in it for the later change that must succeed.
    Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"Other", ""}});
    SceneLoaderBase::SwitchToScene("Nowhere", 0.1f);
    FinishTransition();
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "a failed transition must not block the next one";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "First scene MainMenu are not found."));
    ASSERT_NE(Kormo::WarningPanel::Instance(), nullptr) << "the no-connection panel shows";
    EXPECT_TRUE(Kormo::WarningPanel::Instance()->image->gameObject()->activeSelf());
    // A non-null result means that the new change was accepted; a failed transition left in place
    // would get in its way.
    EXPECT_TRUE(SceneLoaderBase::SwitchToScene("Other", 0.1f));
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
}

TEST_F(TransitionsTest, TargetThatCannotBeReadEndsInTheFirstScene) {
    // Other is listed but its file does not exist, so finding the scene succeeds and reading it
    // fails. This is a different path from a name that is not listed at all.
    Engine::SceneManager::SetBuildList(
        {{"InitScene", ""}, {"MainMenu", ""}, {"Other", "Scenes/NoSuchScene.json"}});
    SceneLoaderBase::SwitchToScene("Other", 0.1f);
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu") << "an unreadable target is not shown as an empty scene";
    EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Other").IsValid());
    EXPECT_EQ(Kormo::WarningPanel::Instance(), nullptr) << "the first scene loaded, so no panel";
}

TEST_F(TransitionsTest, ShowWithAdsHoldsTheDarkScreenUntilTheAdvertisementCloses) {
    auto ads = AddOffer(-300);
    ads->reply = OfferReply::ShowWithAds;
    ads->showsAd = true;
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    // One second, ten times the fade, so the change would be over by now if nothing held it.
    harness.StepFrames(60);
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(Active(), "InitScene") << "held while the advertisement shows";
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f);
    // The transition waits for the notification that the advertisement is no longer visible; a
    // repeated true must not be taken for that signal.
    AdsInterop::isFullscreenAdVisible(true);
    harness.StepFrames(10);
    EXPECT_EQ(Active(), "InitScene") << "a notification of true does nothing";
    AdsInterop::isFullscreenAdVisible(false);
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_TRUE(harness.LogContains("Continue transition after all offers done"));
}

TEST_F(TransitionsTest, AdvertisementClosedBeforeTheWaitDoesNotHoldTheTransition) {
    // The reply announces an advertisement but none is showing when the transition comes to wait,
    // so no closing notification will follow. Waiting for one would hold the screen dark for good.
    AddOffer(-300)->reply = OfferReply::ShowWithAds;
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    // The count equals 120 when the limit is used up, so a smaller number proves that the
    // transition ended by itself.
    const int frames = FinishTransition(120);
    EXPECT_LT(frames, 120) << "the transition went on at once";
    EXPECT_EQ(Active(), "MainMenu");
}

TEST_F(TransitionsTest, FailingProgressSubscriberDoesNotKeepTheValueFromTheOthers) {
    // Registered before the second listener, so the exception is thrown while that one has still
    // to be called.
    SceneLoaderBase::AddLoadProgressListener(
        SceneLoaderBase::ProgressCallback([](float) { throw std::runtime_error("listener broke"); }));
    float later = -1;
    SceneLoaderBase::AddLoadProgressListener(SceneLoaderBase::ProgressCallback([&](float v) { later = v; }));
    // Reports directly, with no transition running: the listeners do not depend on one.
    SceneLoaderBase::ReportProgress(0.3f);
    EXPECT_FLOAT_EQ(later, 0.3f) << "subscribers after a failing one still get the value";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "OnLoadProgressChange"));
}

// How a simulated transition's advertisement behaves, and what the child should see.
struct SimulatedAdCase {
    const char* name;
    // Whether the show action announces an open advertisement; when false, it stands for one that
    // failed to show.
    bool opens;
    // The advertisement closes again before the show action returns, so its closing comes before
    // the transition starts to wait.
    bool closesInside;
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
    // The first action is the screen-changed one, the second shows the advertisement. Both run
    // from the transition, so the counter they use must outlive it.
    SceneLoaderBase::SimulateTransition(Engine::Action([&] { ++changed; }), Engine::Action([&] {
                                            if (c.opens) AdsInterop::isFullscreenAdVisible(true);
                                            if (c.closesInside) AdsInterop::isFullscreenAdVisible(false);
                                        }),
                                        0.1f);
    // One second is enough for the two cases that are not held to end, so a transition still
    // running here is one that waits for the advertisement.
    harness.StepFrames(60);
    EXPECT_EQ(SceneLoaderBase::IsLoadingLevel(), c.held) << c.name;
    // Releases the held case; in the other two the transition is over and the notification has
    // nothing left to release.
    AdsInterop::isFullscreenAdVisible(false);
    FinishTransition();
    EXPECT_EQ(changed, 1) << c.name << ": the screen-changed action runs once";
    EXPECT_EQ(Active(), "InitScene") << "no scene change";
}

// Of the three cases only the advertisement that opens and stays open holds the transition.
INSTANTIATE_TEST_SUITE_P(Ads, SimulatedAdTest,
                         ::testing::Values(SimulatedAdCase{"shows", true, false, true},
                                           SimulatedAdCase{"closes inside", true, true, false},
                                           SimulatedAdCase{"fails to show", false, false, false}));

TEST_F(TransitionsTest, SimulationWithoutAdvertisementLogsAFailingScreenChangedAction) {
    // No show action is given, so nothing is waited for. The exception is logged and the
    // transition still runs to its end, which FinishTransition waits for.
    SceneLoaderBase::SimulateTransition(Engine::Action([] { throw std::runtime_error("changed broke"); }),
                                        nullptr, 0.1f);
    FinishTransition();
    EXPECT_TRUE(harness.LogContains("Simulation call Screen Changed event"));
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "On Screen Changed"));
}

TEST_F(TransitionsTest, OffersSimulationShowsTheOfferSceneOnTopUntilTheOfferCompletes) {
    auto offer = AddOffer(50);
    offer->reply = OfferReply::ShownNoAds;
    // Sends the simulation to another scene, so there is something to show on top of InitScene and
    // later to unload.
    offer->redirectTo = "Other";
    int changed = 0;
    SceneLoaderBase::SimulateTransition("InitScene", Engine::Action([&] { ++changed; }), 0.1f);
    // Enough for a fade in and a fade back of 0.1 s each, so the offer's scene is already
    // uncovered at the checks.
    harness.StepSeconds(0.5);
    EXPECT_EQ(Active(), "Other") << "the offer's scene is shown on top";
    EXPECT_TRUE(Engine::SceneManager::GetSceneByName("InitScene").IsValid()) << "added, not replacing";
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f) << "the offer's scene can be seen";
    // A fatal check, because the line that completes the offer uses the current transition without
    // testing it.
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "the transition waits for the offer";
    EXPECT_EQ(changed, 0);
    // Ends the wait from outside, as an offer does when it is done. Then the added scene is
    // unloaded and the screen-changed action runs, once.
    SceneLoaderBase::CurrentTransition()->CompleteOffer(*offer);
    FinishTransition();
    EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Other").IsValid()) << "the offer's scene is unloaded";
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(harness.LogContains("Complete offer"));
}

TEST_F(TransitionsTest, ViaEmptyReportsUnloadUpToAHalfThenTheLoadFromSixTenths) {
    SceneLoaderBase::SwitchViaEmpty("Other");
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.front(), 0.01f);
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    // Switches to true at the first value of 0.6 or more and stays so. A run of 0.01, 0.5, 0.6, 1
    // passes; a 0.55 fails in either half, and so does a fall back to 0.5 after 0.6.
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
    // Fixes the decimal separator to a point, so the texts below do not depend on the machine that
    // runs the test.
    Engine::Platform::SetSystemLanguageForTests("en");
    Engine::GameObject* holder = Engine::GameObject::Create("Percent");
    // The label has to survive the change to MainMenu, or its text could not be read afterwards.
    Engine::GameObject::DontDestroyOnLoad(holder);
    auto* text = holder->AddComponent<Engine::Text>();
    holder->AddComponent<Kormo::SceneManagement::LoadingPercent>();
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    FinishTransition();
    EXPECT_EQ(text->text, "100.0%");
    // Switching the object off and on enables the component again, which clears the old text until
    // the next progress value arrives.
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
    // Press and release each get a frame of their own, so the second use is seen as a new key
    // press and not as a key still held.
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

// ---- setters and the method without fade

// The loading elements of the fade window are showing.
bool LoadingElementsShown() {
    ServiceFade* fade = ServiceFade::Instance();
    if (!fade) return false;
    Engine::Transform* own = fade->transform();
    // One active child is enough. Without a fade window the answer is false, so the function can
    // be called at any point of a transition.
    for (int i = 0; i < own->childCount(); ++i)
        if (own->GetChild(i)->gameObject()->activeSelf()) return true;
    return false;
}

TEST_F(TransitionsTest, WithheldActivationHoldsTheLoadedSceneUntilReleased) {
    // The setter is chained before the first frame is stepped, while the transition has not
    // started, and the handler is kept so the scene can be released later.
    auto t = SceneLoaderBase::SwitchToScene("Other", 0.1f)->AllowSceneActivation(false);
    EXPECT_FALSE(t->IsSceneActivationAllowed());
    // Ten times the fade, so the loading has had time to finish and what keeps InitScene active is
    // the withheld activation.
    harness.StepSeconds(1);
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "held";
    EXPECT_EQ(Active(), "InitScene") << "the loaded scene is not activated while withheld";
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f) << "the screen stays dark while held";
    t->AllowSceneActivation(true);
    EXPECT_TRUE(t->IsSceneActivationAllowed());
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
    EXPECT_TRUE(harness.LogContains("Allow scene activation state changed to False"));
    EXPECT_TRUE(harness.LogContains("Allow scene activation state changed to True"));
}

TEST_F(TransitionsTest, AnimationDurationIsTheLeastTimeFromLoadStartToCompletion) {
    SceneLoaderBase::SwitchToScene("Other", 0)->AnimationDuration(0.5f);
    harness.StepFrames(1);
    // Read after the first step, so the load may have started up to one frame earlier. The check
    // below allows one kStep for that.
    const float start = Engine::Time::unscaledTime();
    FinishTransition();
    EXPECT_GE(Engine::Time::unscaledTime() - start, 0.5f - kStep) << "the load is stretched to the duration";
    EXPECT_EQ(Active(), "Other");

    // The duration belonged to the previous transition and must not carry over: 0.5 s would take
    // about 30 frames, well above the limit of 10.
    SceneLoaderBase::SwitchToScene("MainMenu", 0);
    const int frames = FinishTransition();
    EXPECT_LT(frames, 10) << "without an animation duration a scene without content loads in a few frames";
}

TEST_F(TransitionsTest, FadeColourTintsTheFadeAndClearMeansTheWindowsOwnColour) {
    const Engine::Color red{1, 0, 0, 1};
    SceneLoaderBase::SwitchToScene("Other", 0.1f)->FadeColor(red);
    // The transition begins on the first frame stepped, so the colour can be read only after the
    // fade has started.
    harness.StepFrames(2);
    Engine::Graphic* background = ServiceFade::Instance()->gameObject()->GetComponent<Engine::Graphic>();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->color, red);
    FinishTransition();
    // No colour is set on this transition, so the red of the one before must be undone in the same
    // window.
    SceneLoaderBase::SwitchToScene("MainMenu", 0.1f);
    harness.StepFrames(2);
    EXPECT_NE(background->color, red) << "the next transition is in the window's own colour again";
    FinishTransition();
}

// A setter that turns one part of a transition off, and what then must not happen.
struct SwitchedOffCase {
    const char* name;
    // The three flags are handed to the setters and also serve as the expected results: a part
    // that is off must leave no trace.
    bool visibleLoading;
    bool handleLoadables;
    bool screenObscured;
};

void PrintTo(const SwitchedOffCase& c, std::ostream* os) {
    *os << c.name;
}

class SwitchedOffTest : public TransitionsTest, public ::testing::WithParamInterface<SwitchedOffCase> {};

TEST_P(SwitchedOffTest, TheSwitchedOffPartDoesNotRunAndTheRestDoes) {
    const SwitchedOffCase& c = GetParam();
    auto loadable = std::make_shared<RisingLoadable>(0.5f);
    SceneLoaderBase::AddLoadable(loadable);
    SceneLoaderBase::SwitchToScene("Other", 0.1f)
        ->VisibleLoading(c.visibleLoading)
        ->HandleILoadable(c.handleLoadables)
        ->AllowScreenObscuredEvent(c.screenObscured);
    // Collected over all frames, because the loading elements are hidden again at the end and a
    // single look then would find nothing.
    bool shown = false;
    // The limit of 600 frames turns a transition that hangs into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 600 && SceneLoaderBase::IsLoadingLevel(); ++i) {
        harness.StepFrames(1);
        shown = shown || LoadingElementsShown();
    }
    EXPECT_EQ(Active(), "Other") << c.name;
    EXPECT_EQ(shown, c.visibleLoading) << c.name << ": loading elements";
    // With loadables off the loadable is not run, so it stays pending while the scene change still
    // completes.
    EXPECT_EQ(loadable->isDone(), c.handleLoadables) << c.name << ": the pending loadable";
    EXPECT_EQ(obscuredAlpha.size(), c.screenObscured ? 1u : 0u) << c.name << ": screen obscured";
    EXPECT_FALSE(LoadingElementsShown()) << c.name << ": hidden again at the end";
}

// The first case has everything on; each of the others turns off one part, so a failure points to
// a single setter.
INSTANTIATE_TEST_SUITE_P(Setters, SwitchedOffTest,
                         ::testing::Values(SwitchedOffCase{"all on", true, true, true},
                                           SwitchedOffCase{"no loading elements", false, true, true},
                                           SwitchedOffCase{"loadables off", true, false, true},
                                           SwitchedOffCase{"screen obscured off", true, true, false}));

TEST_F(TransitionsTest, MethodNoneDarkensAtOnceWhateverTheDurationAsked) {
    using Kormo::SceneManagement::TransitionMethod;
    // The 2 s are passed to show that they are ignored. A real fade would stand at 1/120 after the
    // first frame and need 120 frames to get dark.
    SceneLoaderBase::SwitchToScene("Other", TransitionMethod::None, 2.f);
    harness.StepFrames(1);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f) << "no fade in: dark in the first step";
    ASSERT_EQ(obscuredAlpha.size(), 1u) << "screen obscured in the same step";
    EXPECT_LT(FinishTransition(), 10);
    EXPECT_EQ(Active(), "Other");
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f) << "no fade back either";
    EXPECT_EQ(receiver.visible, 1);
}

TEST_F(TransitionsTest, AFinishedTransitionCannotBeAppliedAgain) {
    // The shared pointer keeps the handler alive after the loader has finished with it, so that it
    // can be offered a second time.
    std::shared_ptr<Kormo::SceneManagement::TransitionHandler> t = SceneLoaderBase::SwitchToScene("Other", 0);
    FinishTransition();
    // A finished handler is refused with a null result and an error in the log, and the loader
    // stays free.
    EXPECT_EQ(SceneLoaderBase::ApplyTransition(t), nullptr);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error,
                                    "The current transition is considered completed and cannot be reused."));
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel());
}

// ---- progress

TEST_F(TransitionsTest, WithoutLoadablesProgressIsAHundredthThenFromFiveHundredthsUpThenOne) {
    SceneLoaderBase::SwitchToScene("Other", 0.1f);
    FinishTransition();
    // With three values the loop below, which skips the first and the last, has at least one to
    // check.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_FLOAT_EQ(progress.front(), 0.01f);
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    // The comparison with the previous value includes the opening 0.01, so the first value in
    // between must be a rise as well.
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0.05f) << "value " << i << " while the scene loads";
        EXPECT_GE(progress[i], progress[i - 1]) << "value " << i << " never falls";
    }
}

TEST_F(TransitionsTest, AfterTheLoadablesProgressFallsBackToAboutFiveHundredths) {
    // At 0.01 per frame the loadable is slower than the limit of 1/60, so it is the loadable that
    // sets the pace, and about 100 frames pass before it is done.
    SceneLoaderBase::AddLoadable(std::make_shared<RisingLoadable>(0.01f));
    SceneLoaderBase::SwitchToScene("Other", 0);
    FinishTransition();
    // Looks first for a value above 0.9 and then, from there on, for the first one below it: that
    // drop marks the change from the loadables to the scene load.
    const auto high = std::ranges::find_if(progress, [](float v) { return v > 0.9f; });
    ASSERT_NE(high, progress.end()) << "the loadable's progress climbs toward 1";
    const auto fall = std::find_if(high, progress.end(), [](float v) { return v < 0.9f; });
    ASSERT_NE(fall, progress.end()) << "the scene load reports its own progress";
    // The tolerance accepts 0 to 0.1, since the first value of the scene load may already lie a
    // little above 0.05.
    EXPECT_NEAR(*fall, 0.05f, 0.05f) << "the scene load starts again from about 0.05";
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
}

TEST_F(TransitionsTest, IndicatorAndBarResetWhenEnabledAndFollowTheProgressOnlyWhileEnabled) {
    Engine::GameObject* holder = Engine::GameObject::Create("Loading");
    Engine::GameObject::DontDestroyOnLoad(holder);
    // The progress bar works on the anchors of the rectangle, so the object needs one before that
    // component is added.
    holder->EnsureRectTransform();
    auto* image = holder->AddComponent<Engine::Image>();
    holder->AddComponent<Kormo::SceneManagement::LoadingIndicator>();
    holder->AddComponent<Kormo::SceneManagement::LoadingProgressRect>();
    Engine::RectTransform* rect = holder->rectTransform();
    ASSERT_NE(rect, nullptr);
    // Both components reset themselves on being enabled, before any progress is reported: the
    // picture is empty and the bar has no width.
    EXPECT_FLOAT_EQ(image->fillAmount, 0.f);
    EXPECT_EQ(rect->anchorMax, (Engine::Vector2{0, 1}));

    SceneLoaderBase::ReportProgress(0.3f);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.3f);
    // The progress goes into the horizontal anchor and the vertical one stays at 1, so 0.3 covers
    // the left 30 percent at full height.
    EXPECT_EQ(rect->anchorMax, (Engine::Vector2{0.3f, 1})) << "the bar grows from the left";

    holder->SetActive(false);
    // Reported while the object is off, so it must reach neither component. After enabling, they
    // show 0 and not this missed 0.7.
    SceneLoaderBase::ReportProgress(0.7f);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.3f) << "a disabled indicator does not follow";
    holder->SetActive(true);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.f) << "enabled again, it starts from empty";
    EXPECT_EQ(rect->anchorMax, (Engine::Vector2{0, 1}));
    SceneLoaderBase::SwitchToScene("Other", 0.1f);
    FinishTransition();
    EXPECT_FLOAT_EQ(image->fillAmount, 1.f);
    EXPECT_EQ(rect->anchorMax, (Engine::Vector2{1, 1}));
}

TEST(LoadingPercentFormat, OneDecimalWithTheDevicesDecimalSeparator) {
    struct Case {
        const char* language;
        float value;
        const char* text;
    };
    // The value is multiplied by 100 and gets one decimal, so 0.456 becomes 45.6. The region
    // counts too: de-CH has a point, although German otherwise uses a comma.
    for (const Case& c : {Case{"en", 0.456f, "45.6%"}, Case{"ru", 0.456f, "45,6%"},
                          Case{"pt-BR", 1.f, "100,0%"}, Case{"de-CH", 0.5f, "50.0%"}, Case{"", 0.f, "0.0%"}})
        EXPECT_EQ(Kormo::SceneManagement::FormatPercent(c.value, c.language), c.text) << c.language;
}

TEST_F(TransitionsTest, PercentTextFollowsTheDeviceLocale) {
    Engine::GameObject* holder = Engine::GameObject::Create("Percent");
    auto* text = holder->AddComponent<Engine::Text>();
    holder->AddComponent<Kormo::SceneManagement::LoadingPercent>();
    // The same value is reported under both languages, so the text must be formatted anew on each
    // report with the language of that moment.
    for (const auto& [language, shown] : {std::pair{"en", "45.6%"}, std::pair{"ru", "45,6%"}}) {
        Engine::Platform::SetSystemLanguageForTests(language);
        SceneLoaderBase::ReportProgress(0.456f);
        EXPECT_EQ(text->text, shown) << language;
    }
}

// ---- through the empty scene while an advertisement closes

// The fade's opacity every frame from the dark screen until the transition completes.
std::vector<float> AlphaWhileCovered(Engine::Testing::Harness& harness, const std::vector<float>& obscured) {
    std::vector<float> alphas;
    for (int i = 0; i < 600 && SceneLoaderBase::IsLoadingLevel(); ++i) {
        harness.StepFrames(1);
        // The list passed in is the fixture's own and fills up while frames are stepped. The
        // loading check is repeated after the step to leave out the frame in which the transition
        // completes, because the fade back starts there.
        if (!obscured.empty() && SceneLoaderBase::IsLoadingLevel())
            alphas.push_back(ServiceFade::CurrentAlpha());
    }
    return alphas;
}

TEST_F(TransitionsTest, ViaEmptyStaysDarkWhenTheOffersAdvertisementHasAlreadyClosed) {
    // The reply speaks of an advertisement but showsAd stays false, so there is nothing to uncover
    // the empty scene for and a cleared screen would show it bare.
    AddOffer(-300)->reply = OfferReply::ShowWithAds;
    SceneLoaderBase::SwitchViaEmpty("Other");
    const std::vector<float> alphas = AlphaWhileCovered(harness, obscuredAlpha);
    // Without this check the loop would pass on an empty list, when no covered frame was seen.
    ASSERT_FALSE(alphas.empty());
    for (std::size_t i = 0; i < alphas.size(); ++i)
        EXPECT_FLOAT_EQ(alphas[i], 1.f) << "frame " << i << ": the empty scene and the load stay covered";
    EXPECT_EQ(Active(), "Other");
}

TEST_F(TransitionsTest, ViaEmptyClearsTheScreenForAShowingAdvertisementAndDarkensItAfter) {
    auto ads = AddOffer(-300);
    ads->reply = OfferReply::ShowWithAds;
    ads->showsAd = true;
    SceneLoaderBase::SwitchViaEmpty("Other");
    harness.StepSeconds(1);
    // Here the screen is cleared during the transition, unlike the hold of a direct change, which
    // keeps it dark.
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f) << "the advertisement is seen";
    EXPECT_EQ(Active(), "None") << "over the empty scene";
    AdsInterop::isFullscreenAdVisible(false);
    // The screen was obscured before, so recording begins with the first frame after the closing.
    // The opacity was 0 until then, so a gradual darkening would fail on that frame.
    const std::vector<float> alphas = AlphaWhileCovered(harness, obscuredAlpha);
    ASSERT_FALSE(alphas.empty());
    for (std::size_t i = 0; i < alphas.size(); ++i)
        EXPECT_FLOAT_EQ(alphas[i], 1.f) << "frame " << i << " after the advertisement closed";
    EXPECT_EQ(Active(), "Other");
}

// ---- the back component's scene of the game's list

TEST_F(TransitionsTest, SwitchBackToSceneUsesTheListedSceneWhenNoNameIsSet) {
    Engine::GameObject* holder = Engine::GameObject::Create("Back");
    auto* back = holder->AddComponent<Kormo::SceneManagement::SwitchBackToScene>();
    // With neither a name nor a listed scene set, the action logs an error and starts no
    // transition, so the component can be used again below.
    back->Action();
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "the default None goes nowhere";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "Switch to Null scene is impossible!"));
    back->target_scene = "Other";
    back->Action();
    FinishTransition();
    EXPECT_EQ(Active(), "Other");
    // A new object is needed, because the first one was not marked to survive the scene change.
    back = Engine::GameObject::Create("Back")->AddComponent<Kormo::SceneManagement::SwitchBackToScene>();
    back->target_scene = "Other";
    back->sceneName = "MainMenu";
    back->Action();
    FinishTransition();
    EXPECT_EQ(Active(), "MainMenu") << "a set name wins over the listed scene";
}

// ---- a first scene that cannot be read, on the full boot

// How the first scene fails: its file is missing, or it is not scene data.
struct BrokenFirstSceneCase {
    const char* name;
    // The text written to the scene file. With null the file is not created, although the build
    // list still names it.
    const char* content;  // null: no file
};

void PrintTo(const BrokenFirstSceneCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenFirstSceneTest : public ::testing::TestWithParam<BrokenFirstSceneCase> {};

TEST_P(BrokenFirstSceneTest, BootShowsTheNoConnectionPanelOverTheDarkScreen) {
    const BrokenFirstSceneCase& c = GetParam();
    const std::filesystem::path root = Engine::Testing::TempDir() / "broken_first_scene";
    // Both cases use the same folder, and creating the link below fails if one is left from an
    // earlier run.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Scenes");
    // The link gives the boot the real window templates without a copy. Removing the folder at the
    // end deletes the link itself and leaves its target alone.
    std::filesystem::create_directory_symlink(std::filesystem::path(PROFESSIONS_ASSETS_DIR) / "Resources",
                                              root / "Resources");
    if (c.content) std::ofstream(root / "Scenes" / "MainMenu.json") << c.content;
    // The step and the scenes after the first are left at their defaults, unlike in
    // EmptyScenesBoot, so the boot itself makes the change to MainMenu that fails.
    Kormo::Testing::TestBootDef def;
    def.assetsRoot = root.string();
    def.buildList = {{"InitScene", ""}, {"MainMenu", "Scenes/MainMenu.json"}};
    Kormo::Testing::TestBoot boot(def);
    ASSERT_TRUE(boot.booted());
    boot.harness().StepFrames(1);
    boot.FinishTransition();
    // One more second after the transition has ended, to show that the screen stays dark and no
    // late fade back uncovers the empty scene.
    boot.harness().StepSeconds(1);

    Engine::Testing::Harness& harness = boot.harness();
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << c.name << ": a later change can still run";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "First scene MainMenu are not found."))
        << harness.LogText();
    Kormo::WarningPanel* panel = Kormo::WarningPanel::Instance();
    ASSERT_NE(panel, nullptr) << c.name << ": the no-connection panel shows";
    EXPECT_TRUE(panel->image->gameObject()->activeSelf()) << "with its picture";
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f) << "the empty scene stays covered";
    // Among siblings the later one is drawn on top, so the panel needs the higher index to be seen
    // over a fade at full opacity.
    EXPECT_GT(panel->transform()->GetSiblingIndex(), ServiceFade::Instance()->transform()->GetSiblingIndex())
        << "the panel is above the fade";
    std::filesystem::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Boot, BrokenFirstSceneTest,
                         ::testing::Values(BrokenFirstSceneCase{"missing file", nullptr},
                                           BrokenFirstSceneCase{"not scene data", "{ not json"}));

}  // namespace
