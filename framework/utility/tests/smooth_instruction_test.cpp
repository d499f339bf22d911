// DoSmoothInstruction run as a routine: values frame by frame for plain, counted and
// yo-yo passes, endless blinking, zero duration and unscaled time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/testing/harness.h"
#include "framework/core/coroutine_handler.h"
#include "framework/utility/smooth_instruction.h"

namespace {

using Kormo::DoSmoothInstruction;

// Runs tweens as routines at a fixed 0.25 s a frame and compares every value they report. Run
// attaches the completion counter, hands the tween to CoroutineHandler and steps frames. The first
// step happens inside the start call, so n frames allow up to n + 1 reports. Record's delegate
// appends to values, which, like completed and handle, is shared by all runs in one test and has
// to be reset between them.
class DoSmoothInstructionTest : public ::testing::Test {
protected:
    void SetUp() override { harness.StepFrames(1); }  // the first step uses the last frame's 0.25 s

    // Starts the tween, then runs `frames` more frames; returns every reported value.
    std::vector<float> Run(std::unique_ptr<DoSmoothInstruction> tween, int frames) {
        // Must come before the move below, which leaves this pointer empty.
        tween->OnComplete(Engine::Action([this] { ++completed; }));
        handle = Kormo::CoroutineHandler::Start(std::unique_ptr<Engine::IEnumerator>(std::move(tween)));
        for (int i = 0; i < frames; ++i) harness.StepFrames(1);
        return values;
    }
    Engine::Delegate<void(float)> Record() {
        return Engine::Delegate<void(float)>([this](float v) { values.push_back(v); });
    }

    Engine::Testing::Harness harness{0.25};
    std::vector<float> values;
    int completed = 0;
    // Holds the latest run; the next Run overwrites it, so a routine that is still going has to be
    // stopped first.
    Engine::Coroutine handle;
};

TEST_F(DoSmoothInstructionTest, PassesStepByStep) {
    struct Case {
        const char* name;
        int loops;
        bool yoyo;
        std::vector<float> expected;
    };
    // 0 to 1 in 0.5 s at 0.25 s a frame: half way per frame, the first step inside the start call.
    for (const Case& c :
         {Case{"one pass", 1, false, {0.5f, 1.f}}, Case{"two plain passes", 2, false, {0.5f, 1.f, 0.5f, 1.f}},
          Case{"two yo-yo passes", 2, true, {0.5f, 1.f, 0.5f, 0.f}}}) {
        // The fixture lasts for the whole loop, so the previous row's results are cleared here.
        values.clear();
        completed = 0;
        auto tween = std::make_unique<DoSmoothInstruction>(0.f, 1.f, 0.5f, Record());
        tween->SetLoop(c.loops, c.yoyo);
        // Six frames plus the start allow seven steps and no row needs more than four; the spare
        // ones show that nothing is reported after the end. A plain second pass starts again from
        // 0, while the yo-yo one runs back and ends on 0.
        EXPECT_EQ(Run(std::move(tween), 6), c.expected) << c.name;
        EXPECT_EQ(completed, 1) << c.name << ": completes once, after the last pass";
        EXPECT_FALSE(handle.IsRunning()) << c.name << ": the routine ends with the last pass";
    }
}

TEST_F(DoSmoothInstructionTest, EndlessYoyoBlinksBetweenBothEnds) {
    auto tween = std::make_unique<DoSmoothInstruction>(1.f, 0.25f, 1.f, Record());
    tween->SetLoop(-1, true);
    // The step is 0.75 / 4 = 0.1875 a frame, and 12 frames plus the start give 13 values. Each end
    // is reported once at its turn. These values are exact in binary, so they can be compared
    // without a tolerance.
    const std::vector<float> expected{0.8125f, 0.625f,  0.4375f, 0.25f,   0.4375f, 0.625f, 0.8125f,
                                      1.f,     0.8125f, 0.625f,  0.4375f, 0.25f,   0.4375f};
    EXPECT_EQ(Run(std::move(tween), 12), expected) << "1 to 0.25 and back, each way in 1 s (4 frames)";
    EXPECT_EQ(completed, 0) << "an endless tween never completes";
    EXPECT_TRUE(handle.IsRunning());
    // An endless routine does not stop by itself, and its delegate writes into this fixture.
    Kormo::CoroutineHandler::Stop(handle);
}

TEST_F(DoSmoothInstructionTest, ZeroDurationVectorReportsTheTargetOnceAndCompletesAtOnce) {
    std::vector<Engine::Vector3> reported;
    auto tween = std::make_unique<DoSmoothInstruction>(
        Engine::Vector3{0, 0, 0}, Engine::Vector3{2, 3, 4}, 0.f,
        Engine::Delegate<void(Engine::Vector3)>([&](Engine::Vector3 v) { reported.push_back(v); }));
    Run(std::move(tween), 0);
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(reported.size(), 1u) << "one report, inside the start call";
    EXPECT_EQ(reported[0], (Engine::Vector3{2, 3, 4}));
    EXPECT_EQ(completed, 1) << "completes on its first step";
}

TEST_F(DoSmoothInstructionTest, VectorMovesAlongTheLineAndLandsOnTheTarget) {
    std::vector<Engine::Vector3> reported;
    auto tween = std::make_unique<DoSmoothInstruction>(
        Engine::Vector3{0, 0, 0}, Engine::Vector3{3, 4, 0}, 0.6f,
        Engine::Delegate<void(Engine::Vector3)>([&](Engine::Vector3 v) { reported.push_back(v); }));
    // The distance is 5 and one step covers 5 / 0.6 * 0.25 = 2.083, or 0.4167 of the line: x =
    // 1.25 and y = 1.667. The third step would reach 6.25, so it is cut to the target. The fourth
    // possible step reports nothing.
    Run(std::move(tween), 3);
    ASSERT_EQ(reported.size(), 3u) << "5 units at 8.33 per s: 2.08 per frame, so three steps";
    EXPECT_NEAR(reported[0].x, 1.25f, 1e-4f);
    EXPECT_NEAR(reported[0].y, 5.f / 3.f, 1e-4f);
    EXPECT_EQ(reported[2], (Engine::Vector3{3, 4, 0})) << "the last step lands exactly on the target";
    EXPECT_EQ(completed, 1);
}

TEST_F(DoSmoothInstructionTest, UnscaledTimeGoesOnWhilePaused) {
    Engine::Time::SetTimeScale(0);
    // Lets a frame pass at scale 0 first. Otherwise the step inside the start call would still use
    // the 0.25 s of the frame before.
    harness.StepFrames(1);
    auto scaled = std::make_unique<DoSmoothInstruction>(0.f, 1.f, 0.5f, Record());
    EXPECT_EQ(Run(std::move(scaled), 2), (std::vector<float>{0.f, 0.f, 0.f})) << "scaled time stands still";
    // The scaled tween is still running and would go on adding zeros to the values of the next
    // run.
    Kormo::CoroutineHandler::Stop(handle);
    values.clear();
    auto unscaled = std::make_unique<DoSmoothInstruction>(0.f, 1.f, 0.5f, Record());
    unscaled->SetUnscaleTime(true);
    EXPECT_EQ(Run(std::move(unscaled), 2), (std::vector<float>{0.5f, 1.f})) << "unscaled time goes on";
    // The one completion belongs to the unscaled tween: stopping the other did not count as
    // completing it.
    EXPECT_EQ(completed, 1);
}

}  // namespace
