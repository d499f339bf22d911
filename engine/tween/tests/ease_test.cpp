// Ease curves: every curve starts at 0 and ends at 1, and a few known mid-points per family.
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// Checks the easing functions numerically through Ease::Evaluate, with Ease::Name labelling
// failures. One test sweeps the whole enum for the two end values, a table-driven test compares
// one point inside each curve with a worked-out number, and a last test passes the optional shape
// arguments. The tests share no state, so they can run in any order.
TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The sweep counts through the enum as integers, so it relies on Linear being the first value,
    // InOutBounce the last, and no gaps between them. A curve added after InOutBounce would not be
    // visited until this bound moves.
    for (int i = Ease::Linear; i <= Ease::InOutBounce; ++i) {
        const auto type = static_cast<Ease::Type>(i);
        EXPECT_NEAR(Ease::Evaluate(type, 0.f), 0.f, 1e-5f) << Ease::Name(type) << " should start at 0";
        EXPECT_NEAR(Ease::Evaluate(type, 1.f), 1.f, 1e-5f) << Ease::Name(type) << " should end at 1";
    }
}

struct MidPoint {
    Ease::Type type;
    float t;
    float expected;
};

class EaseMidPointTest : public ::testing::TestWithParam<MidPoint> {};

TEST_P(EaseMidPointTest, MatchesTheFormula) {
    const MidPoint& c = GetParam();
    // The table holds constants rounded to five decimals, such as 0.29289 for 1 - cos(45°), so the
    // tolerance is wider than the 1e-5 used for the end values.
    EXPECT_NEAR(Ease::Evaluate(c.type, c.t), c.expected, 1e-4f) << Ease::Name(c.type) << " at t=" << c.t;
}

// The lambda names each case after its curve, and GoogleTest requires unique names within a suite,
// so a second point for the same curve needs a different naming scheme. The in and out values
// mirror each other: InBounce 0.234375 and OutBounce 0.765625 at 0.5 add up to 1.
INSTANTIATE_TEST_SUITE_P(
    Families, EaseMidPointTest,
    ::testing::Values(MidPoint{Ease::Linear, 0.3f, 0.3f}, MidPoint{Ease::InSine, 0.5f, 0.29289f},
                      MidPoint{Ease::OutSine, 0.5f, 0.70711f}, MidPoint{Ease::InOutSine, 0.25f, 0.14645f},
                      MidPoint{Ease::InQuad, 0.25f, 0.0625f}, MidPoint{Ease::OutQuad, 0.5f, 0.75f},
                      MidPoint{Ease::InOutQuad, 0.75f, 0.875f}, MidPoint{Ease::InCubic, 0.5f, 0.125f},
                      MidPoint{Ease::OutCubic, 0.25f, 0.578125f}, MidPoint{Ease::InOutCubic, 0.25f, 0.0625f},
                      MidPoint{Ease::InQuart, 0.5f, 0.0625f}, MidPoint{Ease::OutQuart, 0.5f, 0.9375f},
                      MidPoint{Ease::InOutQuart, 0.25f, 0.03125f}, MidPoint{Ease::InQuint, 0.5f, 0.03125f},
                      MidPoint{Ease::OutQuint, 0.5f, 0.96875f}, MidPoint{Ease::InOutQuint, 0.75f, 0.984375f},
                      MidPoint{Ease::InExpo, 0.5f, 0.03125f}, MidPoint{Ease::OutExpo, 0.5f, 0.96875f},
                      MidPoint{Ease::InOutExpo, 0.5f, 0.5f}, MidPoint{Ease::InCirc, 0.5f, 0.13397f},
                      MidPoint{Ease::OutCirc, 0.5f, 0.86603f}, MidPoint{Ease::InOutCirc, 0.25f, 0.06699f},
                      MidPoint{Ease::InBack, 0.5f, -0.0876975f}, MidPoint{Ease::OutBack, 0.5f, 1.0876975f},
                      MidPoint{Ease::InOutBack, 0.5f, 0.5f}, MidPoint{Ease::InElastic, 0.5f, -0.015625f},
                      MidPoint{Ease::OutElastic, 0.5f, 1.015625f}, MidPoint{Ease::InOutElastic, 0.5f, 0.5f},
                      MidPoint{Ease::InBounce, 0.5f, 0.234375f}, MidPoint{Ease::OutBounce, 0.5f, 0.765625f},
                      MidPoint{Ease::InOutBounce, 0.25f, 0.1171875f}),
    [](const auto& info) { return std::string(Ease::Name(info.param.type)); });

TEST(EaseTest, BackOvershootAndElasticShapeAreParameters) {
    // With overshoot s, InBack is t²((s + 1)t - s). At t = 0.5, s = 0 leaves 0.5³ = 0.125, while s
    // = 3 gives 0.25 · (2 - 3) = -0.25, below the -0.0877 of the default.
    EXPECT_NEAR(Ease::Evaluate(Ease::InBack, 0.5f, 0.f), 0.125f, 1e-5f)
        << "no overshoot makes InBack a cubic";
    EXPECT_LT(Ease::Evaluate(Ease::InBack, 0.5f, 3.f), Ease::Evaluate(Ease::InBack, 0.5f))
        << "a larger overshoot dips further below 0";
    const float soft = Ease::Evaluate(Ease::OutElastic, 0.2f);
    const float strong = Ease::Evaluate(Ease::OutElastic, 0.2f, Ease::kDefaultOvershoot, 2.f, 0.3f);
    EXPECT_NE(soft, strong) << "the amplitude changes the elastic swing";
    // A changed amplitude and period must still land on 1, otherwise a tween with a custom swing
    // would miss its end value.
    EXPECT_NEAR(Ease::Evaluate(Ease::OutElastic, 1.f, Ease::kDefaultOvershoot, 2.f, 0.5f), 1.f, 1e-5f);
}

}  // namespace
}  // namespace Engine
