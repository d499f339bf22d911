// The harness's clock: stepping by seconds runs whole frames of the step, however long the
// session has run and whether or not the step is exact in binary.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/testing/harness.h"

namespace {

TEST(HarnessTest, StepSecondsRunsTheFramesTheSecondsHold) {
    struct Case {
        double step, seconds;
        long frames;
    };
    for (const Case c : {Case{1.0 / 60.0, 1.0, 60}, Case{1.0 / 60.0, 0.5, 30}, Case{0.1, 0.3, 3},
                         Case{0.02, 0.05, 3}, Case{1.0 / 30.0, 0.0, 0}}) {
        Engine::Testing::Harness harness(c.step);
        harness.StepSeconds(100.0);  // a long session: float time is coarse by now
        for (int round = 0; round < 3; ++round) {
            const auto before = Engine::Time::frameCount();
            harness.StepSeconds(c.seconds);
            EXPECT_EQ(Engine::Time::frameCount() - before, c.frames)
                << "step " << c.step << ", " << c.seconds << " s, round " << round;
        }
    }
}

}  // namespace
