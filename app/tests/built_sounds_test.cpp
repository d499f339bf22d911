// The placeholder clips made with sox at build time: the localization finds each of them by
// name as a language-independent sound.
#include <gtest/gtest.h>

#include "engine/audio/clip.h"
#include "engine/core/resources.h"
#include "framework/localization/localization_resources.h"

namespace {

TEST(BuiltSoundsTest, TheLocalizationFindsEveryBuiltClipByName) {
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    Kormo::Localization::LocalizationResources storage;
    for (const char* name : {"Button - Click", "Music_MainMenu", "Music_Hub", "Lib_book_in", "Lib_book_take",
                             "Lib_book_order", "Lib_book_out", "Footsteps", "Joy", "Mistake"}) {
        Kormo::Localization::LocalizationStorage::Clip clip;
        ASSERT_TRUE(storage.TryGetSoundNonLang(name, clip)) << name << " was not found";
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.03f) << name << " is no empty clip";
    }
    Engine::Resources::SetBuiltRoot("");
}

}  // namespace
