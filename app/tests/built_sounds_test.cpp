// The sound effects and music made with sox at build time (tools/content/make_sounds.sh): the
// localization finds each of them by name as a language-independent sound, and each is gentle
// enough for small ears: heard, never near full scale, and the loops end where they start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/clip.h"
#include "engine/core/resources.h"
#include "framework/localization/localization_resources.h"

namespace {

struct Expected {
    const char* name;
    float minSeconds, maxSeconds;
    bool loops;
};

// Every clip the shell and the mini-games name, the older names included.
constexpr Expected kClips[] = {
    {"Button - Click", 0.03f, 0.2f, false},
    {"Button_Pop", 0.05f, 0.3f, false},
    {"Pop", 0.04f, 0.3f, false},
    {"Tick", 0.03f, 0.2f, false},
    {"Whoosh", 0.2f, 1.0f, false},
    {"Board_Show", 0.2f, 1.0f, false},
    {"Joy", 0.1f, 1.0f, false},
    {"Joy_Jingle", 0.5f, 2.0f, false},
    {"Kid_Happy", 0.1f, 1.0f, false},
    {"Mistake", 0.15f, 1.0f, false},
    {"Hands_Up", 0.1f, 1.0f, false},
    {"Book_Thump", 0.08f, 0.5f, false},
    {"Paper_Rustle", 0.1f, 1.0f, false},
    {"Lib_book_in", 0.08f, 0.5f, false},
    {"Lib_book_take", 0.08f, 0.5f, false},
    {"Lib_book_order", 0.2f, 1.0f, false},
    {"Lib_book_out", 0.2f, 1.0f, false},
    {"Footsteps", 0.4f, 2.0f, true},
    {"Music_MainMenu", 6.0f, 20.0f, true},
    {"Music_Hub", 6.0f, 20.0f, true},
};

TEST(BuiltSoundsTest, TheLocalizationFindsEveryBuiltClipAndEachIsGentle) {
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    Kormo::Localization::LocalizationResources storage;
    for (const Expected& e : kClips) {
        Kormo::Localization::LocalizationStorage::Clip clip;
        ASSERT_TRUE(storage.TryGetSoundNonLang(e.name, clip)) << e.name << " was not found";
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->length(), e.minSeconds) << e.name;
        EXPECT_LE(clip->length(), e.maxSeconds) << e.name;
        const auto& data = clip->data();
        ASSERT_FALSE(data.empty()) << e.name;
        float peak = 0;
        double sum = 0;
        for (float v : data) {
            peak = std::max(peak, std::abs(v));
            sum += double(v) * v;
        }
        const double rms = std::sqrt(sum / double(data.size()));
        EXPECT_GT(rms, 0.01) << e.name << " is heard";
        EXPECT_LT(peak, 0.8f) << e.name << " stays well under full scale";
        if (e.loops) {
            // A loop that ends where it starts does not click at the seam.
            EXPECT_LT(std::abs(data.front()), 0.05f) << e.name;
            EXPECT_LT(std::abs(data.back()), 0.05f) << e.name;
        }
    }
    Engine::Resources::SetBuiltRoot("");
}

}  // namespace
