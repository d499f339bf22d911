// The ice-cream seller played in the shipped scene on the framework's test boot with every
// layer's types: three customers, never the player's kid, each served after wrong trays that
// only sound; no tray answers between the right tap and the next order; the ice cream in the
// seller's hand vanishes on real time while the game is paused; and leaving the shop mid-round
// leaves no footsteps and no tip behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/shipped_game.h"
#include "audio/facade/audio_facade.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/icecream/icecream_controller.h"
#include "game/scenes/player.h"
#include "game/scenes/scenes.h"
#include "game/tutorials/tips.h"

namespace {

using Game::CharacterID;
using Game::IceCream::IceCreamController;
using Kormo::AudioController;
using Kormo::StreamGroup;
using Kormo::SceneManagement::SceneLoaderBase;

// The tests share one boot, which Open creates, so Open has to run before harness() or any helper
// that steps frames. The shop's controller is looked up afresh on every call instead of being
// stored, because a scene switch takes it away and Shop() then returns null. Progress is read from
// the marks of the shop's progress indicator, one item per customer.
class IceCreamGameTest : public ::testing::Test {
protected:
    // The shop entered anew once the boot is done, with `player` as the chosen kid.
    void Open(CharacterID player = CharacterID::Zumbel) {
        // The boot already loads the ice-cream scene once, before the kid is chosen. The kid is
        // set next and the scene is switched to again, so the shop under test is loaded with that
        // choice in place.
        boot = std::make_unique<Kormo::Testing::TestBoot>(Professions::Testing::ShippedGameBoot("IceCream"));
        ASSERT_TRUE(boot->booted());
        Game::PlayerCharacter::SetID(player);
        Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::IceCream, 0.1f);
        boot->FinishTransition();
        ASSERT_NE(Shop(), nullptr) << harness().LogText();
    }
    void TearDown() override {
        // The time scale and the chosen kid are set through static calls rather than through the
        // boot, so they are put back by hand. Otherwise a test that ended while paused would hand
        // a stopped clock to the next one.
        Engine::Time::SetTimeScale(1);
        boot.reset();
        Game::PlayerCharacter::ResetID();
    }
    Engine::Testing::Harness& harness() { return boot->harness(); }
    static IceCreamController* Shop() { return Engine::GameObject::FindObjectOfType<IceCreamController>(); }

    // The condition is checked before each frame, so one that already holds costs no frame. The
    // limit counts a sixtieth of a second per frame: 5 seconds allow about 300 frames.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        // One more check, so that a condition met by the very last frame still counts.
        return done();
    }
    // The order is shown and the trays wait for the child.
    bool NextOrder() {
        // A shop that has gone ends the wait at once, and the final check turns that into false,
        // so a round that ended early fails here without using up the 15 seconds.
        return StepUntil([] { return !Shop() || Shop()->WaitingForTray(); }, 15) && Shop();
    }
    static bool Ticked(int item) {
        return Shop()->progressIndicator->items[static_cast<std::size_t>(item)].mark->activeSelf();
    }
    // Counts the marks of all items. Together with Ticked(n) this shows that the right item was
    // ticked and no other.
    static int TicksSoFar() {
        int n = 0;
        for (const auto& item : Shop()->progressIndicator->items) n += item.mark->activeSelf() ? 1 : 0;
        return n;
    }
    static std::vector<Engine::GameObject*> Trays() {
        std::vector<Engine::GameObject*> trays;
        for (const auto& item : Shop()->awaibleItems) trays.push_back(item.tray.Get());
        return trays;
    }
    static bool AnyTrayShown() {
        return std::ranges::any_of(Trays(), [](Engine::GameObject* t) { return t->activeSelf(); });
    }

    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

// The player's kid as the first, a middle and the last of the class, and as one of the two
// kids seated in the scene data.
class IceCreamRoundTest : public IceCreamGameTest, public ::testing::WithParamInterface<CharacterID> {};

TEST_P(IceCreamRoundTest, ThreeOtherKidsAreServedAfterWrongTraysAndTheGameEndsInTheSchoolRoom) {
    const CharacterID player = GetParam();
    Open(player);
    // Built in the same form as a rig's skeletonDataAsset, so kids can be compared as plain
    // strings.
    const std::string playerRig =
        std::string(Game::PlayerCharacter::kKidSkeletonFolder) + std::string(Game::CharacterName(player));
    std::vector<std::string> seated;
    for (const char* seat : {"Seated Dog", "Seated Cat"}) {
        auto* rig = Engine::GameObject::Find(seat)->GetComponent<Engine::SkeletonAnimation>();
        EXPECT_NE(rig->skeletonDataAsset(), playerRig) << seat << " is not the player's kid";
        seated.push_back(rig->skeletonDataAsset());
    }
    std::vector<std::string> served;
    for (int n = 0; n < 3; ++n) {
        // The customer's rig and the current order are read only after this wait, when both belong
        // to customer n.
        ASSERT_TRUE(NextOrder()) << "order " << n << "\n" << harness().LogText();
        IceCreamController* shop = Shop();
        const std::string customer = shop->customerSkeleton->skeletonDataAsset();
        EXPECT_NE(customer, playerRig) << "customer " << n << " is the player's kid";
        EXPECT_EQ(std::ranges::count(served, customer), 0) << customer << " came twice";
        EXPECT_EQ(std::ranges::count(seated, customer), 0) << customer << " sits at the table too";
        served.push_back(customer);
        EXPECT_EQ(shop->cloudICHead->sprite().path(), shop->current.sprite) << "the cloud shows the order";

        // Every wrong tray is tried on every order. The order has to survive all of them, since
        // the right tray is still looked up from it after the loop.
        for (Engine::GameObject* tray : Trays()) {
            if (tray == shop->current.tray.Get()) continue;
            ASSERT_TRUE(harness().Tap(tray->name())) << harness().LogText();
            // The sounds are checked two frames after the tap, while they are still playing.
            harness().StepFrames(2);
            EXPECT_TRUE(AudioController::IsSoundPlaying("Icecream_wrong", StreamGroup::FX)) << tray->name();
            EXPECT_TRUE(AudioController::IsSoundPlaying("Mistake", StreamGroup::FX)) << tray->name();
            EXPECT_TRUE(shop->WaitingForTray()) << "a wrong tray changes nothing";
            EXPECT_TRUE(AnyTrayShown()) << "the trays stay after a wrong tray";
            EXPECT_EQ(TicksSoFar(), n) << "a wrong tray ticks nothing";
        }
        ASSERT_TRUE(harness().Tap(shop->current.tray->name())) << harness().LogText();
        ASSERT_TRUE(StepUntil([n] { return Ticked(n); }, 5)) << "customer " << n << " ticks item " << n;
        // Items count from 0: after the second customer n is 1, item 1 is ticked and the total is
        // 2.
        EXPECT_EQ(TicksSoFar(), n + 1) << "only item " << n << " is ticked for customer " << n;
    }
    // The game leaves the shop by itself after the third customer. Either sign will do, a load in
    // progress or a controller already gone, so the wait does not depend on catching the
    // transition midway.
    ASSERT_TRUE(StepUntil([] { return SceneLoaderBase::IsLoadingLevel() || !Shop(); }, 10))
        << harness().LogText();
    boot->FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

// The last argument names each run after its kid, so a failure shows which player's kid it was.
INSTANTIATE_TEST_SUITE_P(PlayerKids, IceCreamRoundTest,
                         ::testing::Values(CharacterID::Zumbel, CharacterID::Dog, CharacterID::Raccoon),
                         [](const auto& info) { return std::string(Game::CharacterName(info.param)); });

TEST_F(IceCreamGameTest, NoTrayAnswersBetweenTheRightTrayAndTheNextOrder) {
    Open();
    EXPECT_FALSE(AnyTrayShown()) << "no tray before the first order";
    ASSERT_TRUE(NextOrder());
    // Kept in a local because the shop's current order changes with the next customer, while the
    // repeated reports below must name the tray just tapped.
    Engine::GameObject* right = Shop()->current.tray.Get();
    ASSERT_TRUE(harness().Tap(right->name()));
    harness().StepFrames(1);
    EXPECT_FALSE(AnyTrayShown()) << "the trays go while the customer is served";
    // A late report of the same tray (a double tap) must not serve the customer twice.
    Shop()->OnCaseSelected(right);
    Shop()->OnCaseSelected(right);
    ASSERT_TRUE(NextOrder());
    // The two counts differ on purpose: the loop count rises once a customer is served, the list
    // of customers as soon as one comes. With the second order waiting they stand at 1 and 2.
    EXPECT_EQ(Shop()->gameLoopCount, 1) << "one customer served";
    EXPECT_EQ(TicksSoFar(), 1);
    EXPECT_EQ(Shop()->previousCustomers.size(), 2u) << "the second customer has come";
}

TEST_F(IceCreamGameTest, TheIceCreamInTheSellersHandVanishesOnRealTimeWhileTheGameIsPaused) {
    Open();
    ASSERT_TRUE(NextOrder());
    IceCreamController* shop = Shop();
    // Time from the tap until the hand is empty: the delay before taking plus the delay before
    // hiding.
    const float vanish = shop->seller.takeDelay + shop->seller.hideIcecreamDelay;
    ASSERT_TRUE(harness().Tap(shop->current.tray->name()));
    harness().StepFrames(1);
    EXPECT_TRUE(shop->seller.icecream->activeSelf()) << "the seller holds the ice cream out";
    Engine::Time::SetTimeScale(0);
    // Stops about 0.2 s short of the moment of vanishing; the 0.4 s step below then ends about 0.2
    // s past it. The margins absorb the frame already stepped and rounding to whole frames.
    harness().StepSeconds(vanish - 0.2);
    EXPECT_TRUE(shop->seller.icecream->activeSelf()) << "still in hand before its time";
    harness().StepSeconds(0.4);
    EXPECT_FALSE(shop->seller.icecream->activeSelf())
        << "gone " << vanish << " s after the tap, paused or not";
    EXPECT_FALSE(shop->customerIC->gameObject()->activeSelf()) << "the paused customer has not taken it yet";
    // The clock must run again before the next wait, since the customer takes the ice cream only
    // in game time.
    Engine::Time::SetTimeScale(1);
    EXPECT_TRUE(StepUntil([] { return Ticked(0); }, 5)) << "the serving goes on after the pause";
}

TEST_F(IceCreamGameTest, LeavingTheShopMidRoundLeavesNoFootstepsAndNoTip) {
    Open();
    // Mid-walk: the footsteps loop.
    ASSERT_TRUE(
        StepUntil([] { return AudioController::IsSoundPlaying("Icecream_stesps", StreamGroup::FX); }, 5));
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, 0.1f);
    boot->FinishTransition();
    // The sound is checked a couple of frames after the transition, once the school room is
    // running.
    harness().StepFrames(2);
    ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(AudioController::IsSoundPlaying("Icecream_stesps", StreamGroup::FX)) << "the footsteps stop";

    // Waiting for a tray, with the tip registered.
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::IceCream, 0.1f);
    boot->FinishTransition();
    ASSERT_TRUE(NextOrder()) << harness().LogText();
    // This address outlives the shop it points into. After the switch it serves only as a key for
    // the lookup, and the test never reads through it.
    const Game::Tutorials::TipBase* tip = &Shop()->selectCaseTip;
    // Without this check the later expectation would also pass for a tip that was never
    // registered.
    ASSERT_TRUE(Game::Tutorials::Tutorial::IsRegistered(tip));
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, 0.1f);
    boot->FinishTransition();
    // Six seconds in the school room give anything left over from the shop time to run and show up
    // in the log.
    harness().StepSeconds(6);
    EXPECT_FALSE(Game::Tutorials::Tutorial::IsRegistered(tip)) << "the tip left with the shop";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

}  // namespace
