// Random: a seed replays its sequence, ranges stay in bounds, integers are unbiased.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Engine {
namespace {

// Tests of the static Random generator, whose state is shared by the whole process, so the fixture
// resets it after each test and no seed carries into the next. Sequence tests reseed and compare
// what Draws returns; the others draw many values and check their bounds and their counts or mean
// within a tolerance. Those set no seed themselves, so after another test of this fixture they
// start from the state Reset leaves.
class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { Random::Reset(); }
};

// A mix of every call, so that a sequence also covers how they share the state.
std::vector<float> Draws(int count) {
    // Holds three floats per round. The integers lie in -1000..999, which a float represents
    // exactly, so comparing two sequences with == loses nothing to the cast.
    std::vector<float> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(static_cast<float>(Random::Range(-1000, 1000)));
        draws.push_back(Random::Range(-5.f, 5.f));
        draws.push_back(Random::Value());
    }
    return draws;
}

TEST_F(RandomTest, SameSeedGivesSameSequence) {
    Random::InitState(42);
    const std::vector<float> first = Draws(100);
    // Draws advances the shared state, so each comparison has to seed again first.
    Random::InitState(42);
    EXPECT_EQ(Draws(100), first);
    Random::InitState(43);
    EXPECT_NE(Draws(100), first);

    Random::Reset();
    const std::vector<float> afterReset = Draws(100);
    Random::InitState(Random::DefaultSeed);
    EXPECT_EQ(Draws(100), afterReset);

    // xoshiro has one state it cannot leave (all zero); seed 0 must not reach it.
    Random::InitState(0);
    const std::vector<float> zeroSeed = Draws(100);
    // A stuck generator would repeat one value per kind of call, at most three distinct values
    // among these 300.
    EXPECT_GT(std::set<float>(zeroSeed.begin(), zeroSeed.end()).size(), 100u);
}

TEST_F(RandomTest, IntRangeCoversEveryValueButMax) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 2}, {-3, 3}, {0, 7}, {INT_MAX - 3, INT_MAX}, {INT_MIN, INT_MIN + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        // The cases are narrow enough for this subtraction to fit an int, even at the limits:
        // INT_MAX - (INT_MAX - 3) is 3.
        const int span = c.max - c.min;
        std::map<int, int> counts;
        for (int i = 0; i < 2000 * span; ++i) {
            const int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++counts[v];
        }
        ASSERT_EQ(counts.size(), static_cast<std::size_t>(span));
        for (const auto& [value, count] : counts) {
            // A fair count has a standard deviation below sqrt(2000), about 45, so 200 allows more
            // than four deviations.
            EXPECT_NEAR(count, 2000, 200) << "value " << value;
        }
    }
}

TEST_F(RandomTest, IntRangeIsUnbiasedForLargeSpans) {
    // With a span of 3 * 2^30, reducing 32 random bits modulo the span would make the
    // lowest third come up half of the time instead of a third.
    const int min = INT_MIN;
    const int max = 1 << 30;  // INT_MIN + 3 * 2^30
    int lowThird = 0;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) {
        const int v = Random::Range(min, max);
        ASSERT_LT(v, max);
        // The lowest third ends at INT_MIN + 2^30, which is -2^30.
        if (v < INT_MIN + (1 << 30)) ++lowThird;
    }
    EXPECT_NEAR(static_cast<double>(lowThird) / draws, 1.0 / 3, 0.02);

    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The span here is 2^32 - 1, more than an int can hold.
        const int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_NE(v, INT_MAX);
        (v < 0 ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive);
}

TEST_F(RandomTest, FloatRangeStaysWithinInclusiveBounds) {
    const float max = std::numeric_limits<float>::max();
    struct Case {
        float min, max;
    };
    // The width of {-max, max} overflows a float, and the last pair are neighbours with no float
    // between them.
    const Case cases[] = {
        {0.f, 1.f}, {-1.f, 1.f}, {-max, max}, {1e-30f, 2e-30f}, {100.f, std::nextafter(100.f, 200.f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "]");
        // A double, since adding up values near the largest float would overflow a float.
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            const float v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            sum += v;
        }
        const double middle = (static_cast<double>(c.min) + c.max) / 2;
        EXPECT_NEAR(sum / 10000, middle, (static_cast<double>(c.max) - c.min) * 0.05);
    }
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        sum += v;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

TEST_F(RandomTest, DegenerateRangesReturnMin) {
    const struct { int min, max; } ints[] = {{5, 5}, {5, 4}, {INT_MAX, INT_MIN}, {0, -1}};
    for (const auto& c : ints) EXPECT_EQ(Random::Range(c.min, c.max), c.min) << c.min << ", " << c.max;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct { float min, max; } floats[] = {{2.f, 2.f}, {3.f, 1.f}, {0.f, nan}, {-0.f, -0.f}};
    for (const auto& c : floats) {
        const float v = Random::Range(c.min, c.max);
        EXPECT_EQ(v, c.min) << c.min << ", " << c.max;
        // -0.f == 0.f holds, so the sign needs its own check.
        EXPECT_EQ(std::signbit(v), std::signbit(c.min));
    }
    // NaN never equals itself, so EXPECT_EQ could not check this one.
    EXPECT_TRUE(std::isnan(Random::Range(nan, 1.f)));
}

}  // namespace
}  // namespace Engine
