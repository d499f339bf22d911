// The shipped scenes in a window, as they play on their own: the kept frame that the partial
// redraws bring up to date (over the kept picture of what stays still below the changes) is,
// pixel for pixel, the picture a whole redraw of the same moment makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/shipped_game.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_impl.h"
#include "framework/testing/test_boot.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Playing {
    const char* scene;
    double seconds;
    // The scene's changes leave a still background below them long enough for its picture.
    bool stillBelow;
};

void PrintTo(const Playing& p, std::ostream* os) {
    *os << p.scene << " for " << p.seconds << " s";
}

// The pixels where the kept frame differs from a whole redraw of the same moment.
int DifferingFromWholeRedraw() {
    const std::vector<std::uint32_t> kept = Engine::RenderInternal::ReadFrame();
    Engine::Renderer::Invalidate();
    Engine::Renderer::RenderFrame();
    EXPECT_TRUE(Engine::RenderInternal::LastRedraw().whole);
    const std::vector<std::uint32_t> whole = Engine::RenderInternal::ReadFrame();
    if (kept.size() != whole.size() || kept.empty()) return -1;
    int differing = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) differing += kept[i] != whole[i];
    return differing;
}

class WindowRedrawTest : public ::testing::TestWithParam<Playing> {};

TEST_P(WindowRedrawTest, WhatThePartialRedrawsKeepIsWhatAWholeRedrawDraws) {
    const Playing& p = GetParam();
    Kormo::Testing::TestBoot boot(Professions::Testing::ShippedGameBoot(p.scene));
    ASSERT_TRUE(boot.booted());
    ASSERT_TRUE(Engine::Renderer::Init({.headless = false, .width = kWidth, .height = kHeight, .vsync = false}));
    Engine::Platform::SetScreenSize(kWidth, kHeight);
    int partial = 0, overPicture = 0;
    const int frames = static_cast<int>(p.seconds * 60);
    for (int frame = 1; frame <= frames; ++frame) {
        boot.harness().StepFrames(1);
        if (Engine::Renderer::frameUnchanged()) continue;
        const Engine::RenderInternal::RedrawStats stats = Engine::RenderInternal::LastRedraw();
        if (stats.whole) continue;
        ++partial;
        if (stats.fromUnder > 0) ++overPicture;
        // Every so often, and after each of the first partial redraws over a picture.
        if (frame % 45 == 0 || (stats.fromUnder > 0 && overPicture <= 3)) {
            ASSERT_EQ(DifferingFromWholeRedraw(), 0)
                << p.scene << " at frame " << frame << " after a redraw of " << stats.areas << " areas of "
                << stats.pixels << " pixels over a picture of " << stats.fromUnder << " calls";
        }
    }
    EXPECT_GT(partial, 0) << "the scene changes only in parts of the screen";
    if (p.stillBelow) {
        EXPECT_GT(overPicture, 0) << "the changes were drawn over a picture of the still calls";
    }
    EXPECT_EQ(DifferingFromWholeRedraw(), 0) << "at the end";
    Engine::Renderer::Shutdown();
    Engine::Platform::Reset();
}

INSTANTIATE_TEST_SUITE_P(Scenes, WindowRedrawTest,
                         ::testing::Values(Playing{"MainMenu", 12, true}, Playing{"SchoolRoom", 10, false},
                                           Playing{"Fireman", 8, false}, Playing{"LibraryGame", 8, false}),
                         [](const ::testing::TestParamInfo<Playing>& info) { return info.param.scene; });

}  // namespace
