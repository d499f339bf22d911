// The full-screen fade: darkening and clearing step by step on real time, the receivers'
// notifications and their order against the overlay's activation, an interrupted fade,
// fades that end at once, and the fall-back without the overlay's template.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/service_fade.h"
#include "framework/ui/tests/window_types.h"

namespace {

using Kormo::IFadeCallbackReceiver;
using Kormo::ServiceFade;

// One frame at 60 frames a second. The expected opacities below are multiples of it: a fade from 0
// to 1 over 0.5 s moves 2 * kStep per frame.
constexpr float kStep = 1.f / 60.f;

// Gives false while no overlay exists yet, so it can be called from a notification that arrives
// before the first show.
bool OverlayActive() {
    return ServiceFade::Instance() && ServiceFade::Instance()->gameObject()->activeSelf();
}

// Records every notification with whether the overlay was showing at that moment.
class FakeReceiver : public IFadeCallbackReceiver {
public:
    void OnScreenBeganToGetDark() override {
        // The event is recorded before the throw, so a failing receiver still shows that it was
        // called.
        events.push_back("dark");
        activeWhenDark.push_back(OverlayActive());
        if (fail) throw std::runtime_error("receiver broke");
    }
    void OnScreenBecameFullyVisible() override {
        events.push_back("visible");
        if (fail) throw std::runtime_error("receiver broke");
    }
    std::vector<std::string> events;
    // One entry for each "dark" event, in the same order; "visible" events add nothing here.
    std::vector<bool> activeWhenDark;
    bool fail = false;
};

class ServiceFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
        Engine::SceneManager::SetBuildList({{"InitScene", ""}});
        harness.LoadScene("InitScene");
        Kormo::NextFrameCall::Init();
        // The fixture's receiver is registered first, so it comes ahead of receivers that a test
        // adds later. The order and duplicate checks below rely on this.
        ServiceFade::AddReceiver(&receiver);
        harness.StepFrames(1);
    }

    Kormo::Testing::WindowTypes types;
    Engine::Testing::Harness harness{kStep};
    FakeReceiver receiver;
    int callbacks = 0;
    // The returned action captures the fixture and counts in its shared counter, so two fades in
    // one test that both use Count() add up.
    Engine::Action Count() {
        return [this] { ++callbacks; };
    }
};

TEST_F(ServiceFadeTest, DarkeningNotifiesBeforeShowingThenStepsEveryFrameWithTheFirstStepInline) {
    // The speed is 1 / 0.5 = 2 per second, or 1/30 per frame. The step inside the call gives 1/30,
    // one frame later 2/30, and after 14 frames 15 steps have run, which is 0.5. The last 16
    // frames make 31 steps, one more than the 30 needed, so float rounding cannot leave the fade
    // unfinished.
    Engine::Coroutine handle = ServiceFade::FadeScreen(1, 0.5f, Count());
    ASSERT_TRUE(handle) << "a running fade returns its routine";
    ASSERT_EQ(receiver.events, std::vector<std::string>{"dark"});
    EXPECT_FALSE(receiver.activeWhenDark[0]) << "receivers hear of the darkening before the overlay shows";
    EXPECT_TRUE(OverlayActive());
    EXPECT_NEAR(ServiceFade::CurrentAlpha(), 2 * kStep, 1e-4) << "the first step runs inside FadeScreen";
    harness.StepFrames(1);
    EXPECT_NEAR(ServiceFade::CurrentAlpha(), 4 * kStep, 1e-4) << "1/0.5 s per second of real time";
    harness.StepFrames(13);
    EXPECT_NEAR(ServiceFade::CurrentAlpha(), 0.5f, 1e-4);
    EXPECT_EQ(callbacks, 0) << "the callback waits for the end of the fade";
    harness.StepFrames(16);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(ServiceFade::IsFading());
    harness.StepFrames(5);
    EXPECT_EQ(callbacks, 1) << "the callback runs once";
}

TEST_F(ServiceFadeTest, FadeGoesOnWhileTheGameIsPausedAndClearingHidesAndNotifies) {
    ServiceFade::FadeScreen(1, 0, nullptr);
    // From here the scaled frame time is zero, so a fade measured on it would stay at opacity 1.
    // The darkening above is instant and leaves a full 0.25 s fade to run within the 0.3 s stepped
    // below.
    Engine::Time::SetTimeScale(0);
    ServiceFade::FadeScreen(0, 0.25f, Count());
    harness.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.f) << "the fade counts real time";
    EXPECT_FALSE(OverlayActive());
    EXPECT_EQ(receiver.events, (std::vector<std::string>{"dark", "visible"}));
    EXPECT_EQ(callbacks, 1);
}

TEST_F(ServiceFadeTest, ZeroDurationSetsAtOnceAndNotifiesBeforeTheCallback) {
    std::vector<std::string> order;
    // The callback copies the newest event, so "cb:dark" can appear in the list only if the
    // receiver was told before the callback ran.
    ServiceFade::FadeScreen(1, 0, [&] { order.push_back("cb:" + receiver.events.back()); });
    EXPECT_TRUE(OverlayActive());
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 1.f);
    const Engine::Coroutine handle =
        ServiceFade::FadeScreen(0, 0, [&] { order.push_back("cb:" + receiver.events.back()); });
    // An empty handle means that no routine was started; callers must not expect one from a fade
    // that ends at once.
    EXPECT_FALSE(handle);
    EXPECT_FALSE(OverlayActive());
    EXPECT_EQ(order, (std::vector<std::string>{"cb:dark", "cb:visible"}));
}

TEST_F(ServiceFadeTest, FadeToTheCurrentOpacityEndsInsideTheCall) {
    ServiceFade::FadeScreen(1, 0, nullptr);
    // The duration of 2 s does not matter: opacity is already 1, so the distance left is zero and
    // the step inside the call finishes the fade.
    const Engine::Coroutine handle = ServiceFade::FadeScreen(1, 2.f, Count());
    EXPECT_FALSE(handle) << "nothing left to run";
    EXPECT_EQ(callbacks, 1) << "the callback ran before FadeScreen returned";
}

TEST_F(ServiceFadeTest, HalfFadeOfAHiddenOverlayShowsNothingAndTellsNoOne) {
    // A target of 0.5 changes the opacity value but leaves the overlay inactive. The ten frames
    // stepped are about 0.17 s, longer than the 0.1 s fade.
    ServiceFade::FadeScreen(0.5f, 0.1f, Count());
    harness.StepFrames(10);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.5f);
    EXPECT_FALSE(OverlayActive()) << "only a darkening above 0.9 shows the overlay";
    EXPECT_TRUE(receiver.events.empty());
}

TEST_F(ServiceFadeTest, NewFadeInterruptsTheRunningOneWhoseCallbackRunsOnceWithAWarning) {
    int first = 0;
    ServiceFade::FadeScreen(1, 1.f, [&] { ++first; });
    // Six steps of 1/60 have run by now, one inside the call and five here, so the opacity reached
    // is about 0.1 and the old fade is far from its end.
    harness.StepFrames(5);
    const float reached = ServiceFade::CurrentAlpha();
    // Starts at -1 so that three outcomes stay apart: never run, run before the old callback (0),
    // and run after it (1).
    int firstSeenBySecond = -1;
    ServiceFade::FadeScreen(0, 1.f, [&] { firstSeenBySecond = first; });
    EXPECT_EQ(first, 1) << "the interrupted fade's callback runs at the interruption";
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Warning,
                            "ServieFade ► The current dimming operation is interrupted to start a new one."));
    EXPECT_LT(ServiceFade::CurrentAlpha(), reached) << "the new fade starts from the opacity reached";
    EXPECT_TRUE(OverlayActive()) << "an interruption does not hide the overlay";
    // Longer than the whole 1 s of the new fade, so it has ended whether its time is counted from
    // 1 or from the opacity reached.
    harness.StepSeconds(1.2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(firstSeenBySecond, 1);
    EXPECT_EQ(receiver.events, (std::vector<std::string>{"dark", "visible"}));
}

TEST_F(ServiceFadeTest, FailingInterruptedCallbackIsLoggedAndTheNewFadeRuns) {
    // This fade is still running when the next line replaces it, which makes its callback run
    // there and throw. The exception is caught and logged inside the second call, so that call
    // still completes and counts its own callback.
    ServiceFade::FadeScreen(1, 1.f, [] { throw std::runtime_error("old callback broke"); });
    ServiceFade::FadeScreen(1, 0, Count());
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "Service Fade Callback"));
    EXPECT_EQ(callbacks, 1);
}

TEST_F(ServiceFadeTest, SetAlphaEndsTheRunningFadeWithoutShowingOrNotifying) {
    ServiceFade::FadeScreen(0.5f, 1.f, Count());
    // Ending the fade this way still runs its callback once. The opacity then stays at the value
    // set, which the three frames below confirm.
    ServiceFade::SetAlpha(0.8f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.8f);
    harness.StepFrames(3);
    EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.8f) << "the ended fade moves nothing any more";
    EXPECT_FALSE(OverlayActive());
    EXPECT_TRUE(receiver.events.empty());
}

TEST_F(ServiceFadeTest, ReceiversAreKeptOnceCalledInOrderAndAFailingOneDoesNotStopTheOthers) {
    FakeReceiver second;
    // The failing receiver is the first in the list; were it last, the second one would be told
    // even if the exception ended the walk.
    receiver.fail = true;
    ServiceFade::AddReceiver(&second);
    // SetUp has already added this receiver, so this is a duplicate and must leave both the list
    // and its order unchanged.
    ServiceFade::AddReceiver(&receiver);
    ServiceFade::FadeScreen(1, 0, nullptr);
    EXPECT_EQ(receiver.events.size(), 1u) << "a receiver is registered once";
    EXPECT_EQ(second.events, std::vector<std::string>{"dark"})
        << "the failing receiver did not stop the walk";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "ServiceFade"));
    ServiceFade::RemoveReceiver(&receiver);
    ServiceFade::FadeScreen(0, 0, nullptr);
    EXPECT_EQ(receiver.events.size(), 1u);
    EXPECT_EQ(second.events, (std::vector<std::string>{"dark", "visible"}));
}

TEST_F(ServiceFadeTest, LoadingElementsStartHiddenAndFollowShowAndHide) {
    ServiceFade::FadeScreen(1, 0, nullptr);
    Engine::Transform* overlay = ServiceFade::Instance()->transform();
    // Without children the check below would hold for shown and hidden alike, and the test would
    // pass without proving a thing.
    ASSERT_GT(overlay->childCount(), 0) << "the overlay template carries loading elements";
    const auto allChildren = [&](bool active) {
        for (int i = 0; i < overlay->childCount(); ++i)
            if (overlay->GetChild(i)->gameObject()->activeSelf() != active) return false;
        return true;
    };
    EXPECT_TRUE(allChildren(false));
    ServiceFade::ShowLoadingUI();
    EXPECT_TRUE(allChildren(true));
    ServiceFade::HideLoadingUI();
    EXPECT_TRUE(allChildren(false));
}

// Without the overlay's template the receivers are told by looser thresholds.
struct MissingTemplateCase {
    float target;
    // An empty list means that the receiver is told nothing.
    std::vector<std::string> expected;
};

// Readable test names in ctest's list.
void PrintTo(const MissingTemplateCase& c, std::ostream* os) {
    *os << "fade to " << c.target;
}

// Does not build on ServiceFadeTest, whose SetUp points the engine at the shipped assets, where
// the overlay's template exists.
class ServiceFadeWithoutTemplateTest : public ::testing::TestWithParam<MissingTemplateCase> {};

TEST_P(ServiceFadeWithoutTemplateTest, NotifiesByThresholdAndCallsBackAtOnce) {
    Kormo::Testing::WindowTypes types;
    Engine::Testing::Harness harness;
    const std::filesystem::path empty = Engine::Testing::TempDir() / "fade_without_template";
    // The Resources folder exists but is empty, so the lookup of the template itself fails and not
    // the assets root.
    std::filesystem::create_directories(empty / "Resources");
    Engine::SceneManager::SetAssetsRoot(empty.string());
    Engine::SceneManager::SetBuildList({{"InitScene", ""}});
    harness.LoadScene("InitScene");
    FakeReceiver receiver;
    ServiceFade::AddReceiver(&receiver);
    int callbacks = 0;
    // The one second asked for is ignored: without an overlay there is nothing to animate, so the
    // callback runs before the call returns.
    const Engine::Coroutine handle = ServiceFade::FadeScreen(GetParam().target, 1.f, [&] { ++callbacks; });
    EXPECT_FALSE(handle);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(receiver.events, GetParam().expected) << "target " << GetParam().target;
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Warning, "ServiceFade: Prefab not found to path FadeScreen"));
}

// The values bracket both limits: 0.995 still counts as dark and 0.95 does not, while 0.05 still
// counts as clear and 0.1 does not. Between them nobody is told.
INSTANTIATE_TEST_SUITE_P(Thresholds, ServiceFadeWithoutTemplateTest,
                         ::testing::Values(MissingTemplateCase{1.f, {"dark"}},
                                           MissingTemplateCase{0.995f, {"dark"}},
                                           MissingTemplateCase{0.95f, {}}, MissingTemplateCase{0.1f, {}},
                                           MissingTemplateCase{0.05f, {"visible"}},
                                           MissingTemplateCase{0.f, {"visible"}}));

}  // namespace

namespace {

// A fade receiver that is a component and counts into a counter that outlives it.
class ReceiverComponent : public Engine::Component, public IFadeCallbackReceiver {
    ENGINE_COMPONENT(ReceiverComponent)

public:
    void OnScreenBeganToGetDark() override { ++*calls; }
    void OnScreenBecameFullyVisible() override { ++*calls; }
    // Points at a variable of the test, so the count can still be read after the component is
    // gone. It must be set before the first fade, because both notifications dereference it.
    int* calls = nullptr;
};

// Whether the receiver is freed (a frame stepped) or only destroyed when the fade runs.
class DestroyedReceiverTest : public ServiceFadeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DestroyedReceiverTest, AReceiverDestroyedWithoutRemovingItselfIsNeverCalled) {
    const bool freed = GetParam();
    int calls = 0;
    Engine::GameObject* holder = Engine::GameObject::Create("Banner");
    auto* component = holder->AddComponent<ReceiverComponent>();
    component->calls = &calls;
    ServiceFade::AddReceiver(component);
    ServiceFade::FadeScreen(1, 0, {});
    ASSERT_EQ(calls, 1) << "a live receiver is told";

    Engine::Object::Destroy(holder);
    // Destroy leaves the object in memory until the frame ends. Without the step the fade meets a
    // component marked as destroyed, with it one whose memory is released; both must be skipped.
    if (freed) harness.StepFrames(1);
    ServiceFade::FadeScreen(0, 0, {});
    // A timed darkening after the instant clearing, so the dead entry is passed over in both kinds
    // of fade.
    ServiceFade::FadeScreen(1, 0.1f, {});
    harness.StepSeconds(0.2);
    EXPECT_EQ(calls, 1) << "the destroyed receiver is dropped, not called";
    EXPECT_EQ(receiver.events, (std::vector<std::string>{"dark", "visible", "dark"}))
        << "the others still are";
    // The receiver is already in the list, so adding it changes nothing and the single removal is
    // enough. Both calls have to search a list that held the destroyed component, and the count of
    // 3 afterwards shows the removal worked.
    ServiceFade::AddReceiver(&receiver);
    ServiceFade::RemoveReceiver(&receiver);
    ServiceFade::FadeScreen(0, 0, {});
    EXPECT_EQ(receiver.events.size(), 3u) << "adding, removing and equality skip the dead entry";
}

INSTANTIATE_TEST_SUITE_P(Fade, DestroyedReceiverTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Freed" : "DestroyedThisFrame";
                         });

}  // namespace
