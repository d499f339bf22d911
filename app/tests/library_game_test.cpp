// The librarian played in the shipped game on the framework's test boot with every layer's
// types: from the main menu through the school room's board and a kid to the library, three
// visitors served by tapping the shelf that holds each wanted book, and back in the school
// room; and the shipped library scene on its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/shipped_game.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/hub/board.h"
#include "game/minigames/librarian/library_controller.h"
#include "game/scenes/player.h"

namespace {

using Game::Librarian::LibraryController;
using Kormo::SceneManagement::SceneLoaderBase;

class LibraryGameTest : public ::testing::Test {
protected:
    void TearDown() override { Game::PlayerCharacter::ResetID(); }
    Engine::Testing::Harness& harness() { return boot->harness(); }

    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        return done();
    }
    static LibraryController* Library() { return Engine::GameObject::FindObjectOfType<LibraryController>(); }
    static bool Waiting() {
        LibraryController* game = Library();
        return game && game->selectShelfStage && game->selectShelfStage->onComplete != nullptr;
    }

    // Serves every visitor of the library in the active scene by tapping, at each wish, the
    // shelf that holds the wanted book; the visitors as they came.
    std::vector<Game::CharacterID> ServeAll() {
        std::vector<Game::CharacterID> served;
        while (StepUntil([] { return Waiting() || !Library(); }, 30) && Library()) {
            LibraryController* game = Library();
            served.push_back(game->visitor.id);
            const int n = game->currentGameLoop;
            EXPECT_TRUE(harness().Tap(game->target->gameObject()->name())) << harness().LogText();
            EXPECT_TRUE(StepUntil(
                [n] {
                    return Library() &&
                           Library()->indicator->items[static_cast<std::size_t>(n)].mark->activeSelf();
                },
                6))
                << "visitor " << n << " got its book";
        }
        return served;
    }

    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

TEST_F(LibraryGameTest, TheLibrarianIsPlayedFromTheMainMenuThroughTheHubAndBackToTheSchoolRoom) {
    boot = std::make_unique<Kormo::Testing::TestBoot>(Professions::Testing::ShippedGameBoot());
    ASSERT_TRUE(boot->booted());
    harness().StepFrames(1);
    boot->FinishTransition();
    ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
    harness().StepSeconds(1);
    ASSERT_TRUE(harness().Tap("PlayButton")) << harness().LogText();
    boot->FinishTransition();
    ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");

    // The librarian's button on the board, once it has popped in.
    Game::SchoolRoom::ProfessionButton* librarian = nullptr;
    ASSERT_TRUE(StepUntil(
        [&librarian] {
            for (auto* b : Engine::GameObject::FindObjectsOfType<Game::SchoolRoom::ProfessionButton>())
                if (b->Profession() && b->Profession()->path() == "Professions/Librarian" &&
                    b->gameObject()->activeInHierarchy())
                    librarian = b;
            return librarian != nullptr;
        },
        10))
        << harness().LogText();
    harness().StepSeconds(3);  // all nine buttons have popped in
    ASSERT_TRUE(harness().Tap(librarian->gameObject()->name())) << harness().LogText();
    // The teacher asks and hands go up; the child taps the kids in turn until one is taken.
    const char* kids[] = {"Kid Cat", "Kid Dog", "Kid Pig", "Kid Rhino", "Kid Raccoon", "Kid Zumbel"};
    int next = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            if (SceneLoaderBase::GetCurrentSceneName() == "LibraryGame") return true;
            if (SceneLoaderBase::IsLoadingLevel()) return false;
            harness().Tap(kids[next++ % 6]);
            harness().StepSeconds(0.5);
            return false;
        },
        40))
        << harness().LogText();
    boot->FinishTransition();
    const Game::CharacterID player = Game::PlayerCharacter::ID();

    const std::vector<Game::CharacterID> served = ServeAll();
    ASSERT_EQ(served.size(), 3u) << harness().LogText();
    for (Game::CharacterID id : served) EXPECT_NE(id, player) << "the player's kid never visits";
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

TEST_F(LibraryGameTest, TheShippedLibraryAloneServesThreeVisitorsAndEndsInTheSchoolRoom) {
    boot = std::make_unique<Kormo::Testing::TestBoot>(Professions::Testing::ShippedGameBoot("LibraryGame"));
    ASSERT_TRUE(boot->booted());
    ASSERT_NE(Library(), nullptr);
    EXPECT_EQ(ServeAll().size(), 3u) << harness().LogText();
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

}  // namespace
