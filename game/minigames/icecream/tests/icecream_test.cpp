// The ice-cream seller on the framework's test boot, with a shop built in code: scene data short
// of customers, ice creams (or their trays) or progress items serves as many customers as it
// allows and says what is short; the player's kid never queues up; the trays answer only while
// an order is shown; and the seated customers take turns, sitting on the back layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/tone_storage.h"
#include "game/minigames/icecream/customer_behaviour.h"
#include "game/minigames/icecream/icecream_controller.h"
#include "game/minigames/icecream/icecream_types.h"
#include "game/scenes/player.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"

namespace {

using Engine::GameObject;
using Game::CharacterID;
using Game::PlayerCharacter;
using namespace Game::IceCream;

// Plays the ice-cream game on simulated frames and checks its rounds, its tray taps and the seated
// customers. Build turns a ShopDef into a complete scene and activates it, ServeAll acts as a
// child who taps the right tray each time, and StepUntil advances frames until a condition holds
// or time runs out. The first test runs a table of shops through a whole game, the second follows
// a single order closely, and the third sets up the table of seated kids without any shop. The
// player's kid has to be set before the objects under test wake up.
constexpr double kStep = 1.0 / 30.0;
constexpr CharacterID kKids[] = {CharacterID::Zumbel, CharacterID::Rhino, CharacterID::Cat,
                                 CharacterID::Dog,    CharacterID::Pig,   CharacterID::Raccoon};

// The same names as the controller's STEPS, ORDER, RIGHT and WRONG; the fixture supplies a test
// tone for each, so a renamed sound has to be changed here as well.
constexpr const char* kEffects[] = {"Icecream_stesps", "Icecream_zakaz", "Icecream_right", "Icecream_wrong"};
constexpr const char* kPictures[] = {"Cone", "Sundae", "ShavedIce", "Puff", "Bubble", "Sparkle"};

void RegisterTypes() {
    Game::Testing::RegisterSharedGameTypes();
    RegisterIceCreamTypes();
}

// Every clip the customers and the seller play, a quarter of a second each.
std::shared_ptr<const Engine::SkeletonData> KidRig() {
    // The last three clips are for sitting; the others are what the controller plays on the
    // customers and the seller.
    return Game::Testing::ClipRig({"WalkFoot", "Idle", "GetIceCream", "Joy", "WalkFootIceCream",
                                   "HandUpShort", "librarian_give", "IdleSit", "IdleSitTalk", "SitLaugh"},
                                  0.25f, "kid rig");
}

// The defaults describe a shop with nothing short: six kids, of whom the player's is left out, so
// five can come for three rounds, with three trays and three progress items. A test case overrides
// just the fields it is about.
struct ShopDef {
    std::vector<CharacterID> customers{std::begin(kKids), std::end(kKids)};
    int items = 3;
    // Items whose tray is missing, after the others.
    int traylessItems = 0;
    int progressItems = 3;
    int maxGameLoops = 3;
    CharacterID player = CharacterID::Zumbel;
};

// Fixture that builds the shop in code and plays it. The fixed seed makes the random choice of
// orders and customers repeat from run to run.
class IceCreamTest : public Game::Testing::MiniGameTest {
protected:
    IceCreamTest()
        : MiniGameTest({.registerTypes = RegisterTypes,
                        .seed = 3,
                        .tones = {std::begin(kEffects), std::end(kEffects)}}) {}

    // The shop, built inactive and then activated as a loaded scene would be.
    IceCreamController* Build(const ShopDef& def = {}) {
        // Set ahead of activation, because Awake leaves this kid out when it counts the customers.
        PlayerCharacter::SetID(def.player);
        Game::Testing::MakeMainCamera();
        root = GameObject::Create("Shop");
        root->SetActive(false);
        Engine::Transform* at = root->transform();
        auto* game = root->AddComponent<IceCreamController>();
        game->maxGameLoops = def.maxGameLoops;
        // Walks of 1 s instead of the default 2.5 s shorten every round by 3 s of simulated time.
        game->customerMoveTime = 1;
        game->moveOutTime = 1;
        game->selectCaseTip.IdleTime = 3;

        auto* holder = GameObject::Create("Holder", at);
        holder->transform()->SetPosition({-8, -3, 0});
        game->customerHolder = holder->transform();
        auto* enter = GameObject::Create("Enter", at);
        enter->transform()->SetPosition({-2, -3, 0});
        game->customerEnterTarget = enter->transform();
        game->customerOutTarget = GameObject::Create("Out", at)->transform();
        // Its height differs from the holder's on purpose of no check here: Serving uses only x,
        // so the customer leaves towards (-9, -3, 0).
        game->customerOutTarget->SetPosition({-9, 0, 0});
        for (CharacterID id : def.customers) {
            auto* kid =
                GameObject::Create("Customer " + std::string(Game::CharacterName(id)), holder->transform());
            auto* rig = kid->AddComponent<Engine::SkeletonAnimation>();
            rig->SetSkeletonData(KidRig());
            // Kids start hidden; Arrival shows the one it picks and hides the one before.
            kid->SetActive(false);
            game->characters.push_back(
                {.skeletonAnimation = rig,
                 .itemPlace = GameObject::Create("Hand", kid->transform())->transform(),
                 .id = id});
        }
        // A child of the holder, so the cloud travels with the customer.
        auto* cloud = GameObject::Create("Cloud", holder->transform());
        game->cloud = cloud->transform();
        game->cloudICHead =
            GameObject::Create("Wish", cloud->transform())->AddComponent<Engine::SpriteRenderer>();
        auto* ic = GameObject::Create("Customer Ice Cream", holder->transform());
        game->customerIC = ic->transform();
        game->customerICHead = ic->AddComponent<Engine::SpriteRenderer>();

        auto* seller = GameObject::Create("Seller", at);
        game->seller.skeleton = seller->AddComponent<Engine::SkeletonAnimation>();
        game->seller.skeleton->SetSkeletonData(KidRig());
        auto* inHand = GameObject::Create("In Hand", seller->transform());
        game->seller.icecream = inHand;
        game->seller.iceCreamHead = inHand->AddComponent<Engine::SpriteRenderer>();
        inHand->SetActive(false);

        // Items with a tray come first. With items = 2 and traylessItems = 1 the result is Tray 0,
        // Tray 1 and a third entry that has only its picture, which Awake removes.
        for (int i = 0; i < def.items + def.traylessItems; ++i) {
            IcecreamQuestItem item{.sprite = std::string("Sprites/IceCream/") + kPictures[i % 6]};
            if (i < def.items) {
                auto* tray = GameObject::Create("Tray " + std::to_string(i), at);
                tray->transform()->SetPosition({1.5f * static_cast<float>(i), -3, 0});
                tray->SetActive(false);
                item.tray = tray;
            }
            game->awaibleItems.push_back(item);
        }

        auto* progress = GameObject::Create("Progress", at);
        auto* panel = GameObject::Create("Panel", progress->transform());
        panel->EnsureRectTransform();
        auto* shown = GameObject::Create("Visible", progress->transform());
        shown->EnsureRectTransform();
        auto* hidden = GameObject::Create("Hidden", progress->transform());
        hidden->EnsureRectTransform();
        auto* indicator = progress->AddComponent<Game::ProgressIndicator>();
        indicator->panel = panel->rectTransform();
        indicator->visiblePoint = shown->rectTransform();
        indicator->hidenPoint = hidden->rectTransform();
        for (int i = 0; i < def.progressItems; ++i) {
            auto* item = GameObject::Create("Item " + std::to_string(i), panel->transform());
            item->EnsureRectTransform();
            // The mark starts hidden; the tests take its being active as the sign that the item
            // was ticked.
            auto* mark = GameObject::Create("Mark", item->transform());
            mark->SetActive(false);
            indicator->items.push_back(
                {.Root = item->transform(), .render = item->AddComponent<Engine::Image>(), .mark = mark});
        }
        game->progressIndicator = indicator;

        // Awake counts customers, trays and progress items, so all of them must be in place by
        // this point.
        root->SetActive(true);
        shop = game;
        return game;
    }

    // The condition is tested before each frame and once more after the last, so one that becomes
    // true on the final frame still counts. The default 20 s come to about 600 frames.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        for (double t = 0; t < seconds; t += kStep) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        return done();
    }
    bool InSchoolRoom() {
        // The scene change has to be completed first, or the name read below could still be that
        // of the scene being left.
        boot.FinishTransition();
        return Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom";
    }
    // Serves every order with its own tray; the customers as they came.
    std::vector<CharacterID> ServeAll() {
        std::vector<CharacterID> served;
        // Stops waiting either at the next order or when the controller is gone, which is how the
        // end of the game shows. If neither happens within 20 s the loop ends with the customers
        // served so far.
        while (StepUntil([this] { return !shop || shop->WaitingForTray(); })) {
            if (!shop) break;
            // Arrival appends its pick to previousCustomers, so the last entry is the kid now at
            // the counter.
            served.push_back(shop->previousCustomers.back().id);
            // The tap lowers waiting_ within this call, so the next pass waits for a new order and
            // does not count this one again.
            shop->OnCaseSelected(shop->current.tray.Get());
            // Ends the loop at the seventh customer, so a game that fails to finish cannot hang
            // the test; the largest case expects five.
            if (served.size() > 6) break;
        }
        return served;
    }

    GameObject* root = nullptr;
    Engine::Handle<IceCreamController> shop;
};

// Plays each shop to its end and compares the number of customers, who they were, the final scene
// and the log.
TEST_F(IceCreamTest, ShortSceneDataServesTheCustomersItAllowsAndSaysWhatIsShort) {
    struct Case {
        const char* what;
        ShopDef def;
        std::size_t served;
        const char* logged;  // "" when nothing is short
    };
    // Expected counts are the smallest of the limits. Rhino, Cat and Dog with Cat as the player
    // leave 2 customers; six kids without the default player leave 5, just enough for five rounds.
    // With no customers the count drops to 0, so the later checks report nothing more and Start
    // logs that there is nothing to serve.
    const Case cases[] = {
        {"the whole shop", {}, 3, ""},
        {"two kids",
         {.customers = {CharacterID::Rhino, CharacterID::Cat}},
         2,
         "2 customers other than the player's kid for 3 customers; serving 2"},
        {"three kids, one the player's",
         {.customers = {CharacterID::Rhino, CharacterID::Cat, CharacterID::Dog}, .player = CharacterID::Cat},
         2,
         "2 customers other than the player's kid"},
        {"two ice creams", {.items = 2}, 2, "2 ice creams with a tray for 3 customers"},
        {"a fourth ice cream without a tray", {.traylessItems = 1}, 3, ""},
        {"two trays and one ice cream without",
         {.items = 2, .traylessItems = 1},
         2,
         "2 ice creams with a tray"},
        {"one progress item", {.progressItems = 1}, 1, "1 progress items for 3 customers"},
        {"no customer at all", {.customers = {}}, 0, "nothing to serve"},
        {"five customers asked, six kids", {.items = 6, .progressItems = 6, .maxGameLoops = 5}, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.def);
        const std::vector<CharacterID> served = ServeAll();
        // The log text is attached to the failure message, since it tells which shortage the
        // controller saw.
        EXPECT_EQ(served.size(), c.served) << harness().LogText();
        for (std::size_t i = 0; i < served.size(); ++i) {
            EXPECT_NE(served[i], c.def.player) << "customer " << i << " is the player's kid";
            EXPECT_EQ(std::count(served.begin(), served.end(), served[i]), 1) << "a customer came twice";
        }
        EXPECT_TRUE(InSchoolRoom()) << harness().LogText();
        if (*c.logged)
            EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, c.logged)) << harness().LogText();
        else
            EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
        EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
        // One log serves the whole loop, so a shortage logged by this case would otherwise count
        // against the next.
        harness().ClearLog();
    }
}

// Follows the first order from the walk to the progress tick, tapping too early, wrongly, without
// a tray and at last correctly.
TEST_F(IceCreamTest, TheTraysAnswerOnlyWhileAnOrderIsShownAndWrongOnesChangeNothing) {
    IceCreamController* game = Build();
    const auto traysShown = [game] {
        return std::ranges::count_if(game->awaibleItems,
                                     [](const IcecreamQuestItem& i) { return i.tray->activeSelf(); });
    };
    // Arrival chooses the order before it shows the customer, so from here the right tray is known
    // although the order is not yet open.
    ASSERT_TRUE(StepUntil(
        [game] { return game->customerSkeleton && game->customerSkeleton->gameObject()->activeSelf(); }));
    // Before the order: even the right tray does nothing.
    GameObject* right = game->current.tray.Get();
    game->OnCaseSelected(right);
    EXPECT_EQ(traysShown(), 0);
    ASSERT_TRUE(StepUntil([game] { return game->WaitingForTray(); }));
    EXPECT_EQ(game->gameLoopCount, 0) << "the early tap served nobody";
    EXPECT_EQ(traysShown(), 3) << "every tray shows with the order";

    // Three trays, one of them right, make two wrong taps in each of the five passes: ten in all.
    for (int i = 0; i < 5; ++i)
        for (const IcecreamQuestItem& item : game->awaibleItems)
            if (item.tray.Get() != right) game->OnCaseSelected(item.tray.Get());
    // A right tap ticks the panel after 1.5 s (0.5 s takeDelay and two waits of 0.5 s), so 2 s are
    // enough for a wrongly accepted tap to show up in the checks below.
    harness().StepSeconds(2);
    EXPECT_TRUE(game->WaitingForTray()) << "wrong trays change nothing";
    EXPECT_EQ(traysShown(), 3);
    EXPECT_FALSE(game->progressIndicator->items[0].mark->activeSelf());
    game->OnCaseSelected(nullptr);
    EXPECT_TRUE(game->WaitingForTray()) << "a report without a tray is ignored";

    game->OnCaseSelected(right);
    EXPECT_FALSE(game->WaitingForTray());
    // The tick is due 1.5 s after the tap; the 5 s limit leaves room and still fails early if
    // serving gets stuck.
    ASSERT_TRUE(StepUntil([game] { return game->progressIndicator->items[0].mark->activeSelf(); }, 5));
    EXPECT_FALSE(game->progressIndicator->items[1].mark->activeSelf())
        << "the first customer ticks item 0 only";
}

// Seats the player's kid and another at the table, then checks who ends up sitting there, on which
// layer they are drawn and how they take turns talking.
TEST_F(IceCreamTest, TheSeatedCustomersTakeTurnsOnTheBackLayerAndNeverSeatThePlayersKid) {
    PlayerCharacter::SetID(CharacterID::Dog);
    const auto seated = [](const std::string& kid, CharacterID id) {
        auto* o = GameObject::Create(kid);
        // Kept inactive until the table has been wired up and activated.
        o->SetActive(false);
        auto* rig = o->AddComponent<Engine::SkeletonAnimation>();
        rig->SetSkeletonDataAsset(std::string(PlayerCharacter::kKidSkeletonFolder) +
                                  std::string(Game::CharacterName(id)));
        auto* picture = GameObject::Create("Cup", o->transform())->AddComponent<Engine::SpriteRenderer>();
        auto* animator = o->AddComponent<Engine::Animator>();
        // The parameter names have to match those the test reads back with GetBool; the laugh is a
        // trigger, not a lasting state.
        animator->parameters = {{.name = "Sit"},
                                {.name = "SitTalk"},
                                {.name = "SitLaugh", .type = Engine::ParameterType::Trigger}};
        return std::pair{animator, picture};
    };
    auto [dog, dogCup] = seated("Seated Dog", CharacterID::Dog);
    auto [cat, catCup] = seated("Seated Cat", CharacterID::Cat);
    // Wired as scene data is, before the table wakes up.
    auto* table = GameObject::Create("Chat");
    table->SetActive(false);
    auto* chat = table->AddComponent<CustomerBehaviour>();
    chat->customer1 = dog;
    chat->customer2 = cat;
    table->SetActive(true);
    dog->gameObject()->SetActive(true);
    cat->gameObject()->SetActive(true);
    harness().StepFrames(2);

    // Reads the asset from the skeleton at each call, because the seated kid's skeleton may be
    // exchanged after setup.
    const auto rig = [](Engine::Animator* a) {
        return a->gameObject()->GetComponent<Engine::SkeletonAnimation>()->skeletonDataAsset();
    };
    // The first seat was set up as Dog, the player's kid here, so it must have been given another
    // one, and not Cat, who keeps the second seat.
    EXPECT_NE(rig(dog), "Characters/Kids/Dog") << "the player's kid is at the counter, not at the table";
    EXPECT_NE(rig(dog), rig(cat)) << "two different kids at the table";
    EXPECT_EQ(rig(cat), "Characters/Kids/Cat");
    EXPECT_TRUE(dog->GetBool("Sit"));
    EXPECT_TRUE(cat->GetBool("Sit"));
    EXPECT_EQ(dogCup->sortingLayerName(), "Back");
    EXPECT_EQ(catCup->sortingLayerName(), "Back");

    // Customer 1 talks first for 2 s, then customer 2 after its laugh; never both at once.
    EXPECT_TRUE(dog->GetBool("SitTalk"));
    EXPECT_FALSE(cat->GetBool("SitTalk"));
    // Just past the 2 s turn, so the first kid has stopped talking; the second is checked a
    // further 2 s on, about 4.1 s after the start.
    harness().StepSeconds(2.1);
    EXPECT_FALSE(dog->GetBool("SitTalk"));
    harness().StepSeconds(2.0);
    EXPECT_TRUE(cat->GetBool("SitTalk"));
    // At 30 frames a second 600 frames are 20 s, enough for several turns. The check runs after
    // every frame so that even a short overlap is caught, and the assertion stops at the first
    // one.
    for (int i = 0; i < 600; ++i) {
        harness().StepFrames(1);
        ASSERT_FALSE(dog->GetBool("SitTalk") && cat->GetBool("SitTalk")) << "both talk at once, frame " << i;
    }
}

}  // namespace
