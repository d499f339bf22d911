// The librarian mini-game on the framework's test boot, with a library built in code: the
// player's kid never visits, the returned book is never the wanted one, wrong shelves only
// sound and early taps do nothing, the first visitor waits for the progress panel, each
// visitor ticks its own item, short scene data plays the rounds it allows, and leaving the
// scene mid-round leaves no sound, routine or finger behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/anim/invoke.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/tone_storage.h"
#include "game/minigames/librarian/librarian_types.h"
#include "game/minigames/librarian/library_controller.h"
#include "game/scenes/scenes.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using Engine::GameObject;
using Engine::Vector3;
using Game::CharacterID;
using Game::PlayerCharacter;
using Game::Testing::CountingSound;
using namespace Game::Librarian;
using Kormo::AudioController;
using Kormo::StreamGroup;

// Coarse frames keep the whole plays short; the game's shortest wait is 0.125 s.
constexpr double kStep = 1.0 / 30.0;
// Build takes the first def.books names from here, so a test can ask for six books at most.
constexpr const char* kBooks[] = {"Apple", "Frog", "Whale", "Sunflower", "Grapes", "Carrot"};
constexpr CharacterID kKids[] = {CharacterID::Zumbel, CharacterID::Rhino, CharacterID::Cat,
                                 CharacterID::Dog,    CharacterID::Pig,   CharacterID::Raccoon};
// These names serve twice: as the tones the fixture is given and as the filter in PlayingEffects.
// A library sound missing here would go unnoticed by the tests that leave the scene mid-round.
constexpr const char* kEffects[] = {"Footsteps",      "Lib_book_in",  "Lib_book_take",
                                    "Lib_book_order", "Lib_book_out", "Joy"};

void RegisterTypes() {
    Game::Testing::RegisterSharedGameTypes();
    RegisterLibrarianTypes();
}

// Every clip the kids and the librarian play, a quarter of a second each.
std::shared_ptr<const Engine::SkeletonData> KidRig() {
    return Game::Testing::ClipRig({"WalkFoot", "GetIceCream", "Idle", "Joy", "librarian_take",
                                   "librarian_give", "doctor_idle", "doctor_action"},
                                  0.25f, "kid rig");
}

// What a test may vary in the built library. With the defaults five of the six kids are not the
// player, and there are books and shelves to spare, so the three items and the three loops set the
// length: three rounds. A test overrides just the fields it is about.
struct LibraryDef {
    std::vector<CharacterID> visitors{std::begin(kKids), std::end(kKids)};
    int books = 6;
    int shelves = 6;
    int items = 3;
    int maxGameLoops = 3;
    CharacterID player = CharacterID::Zumbel;
};

// One visitor as it was served: who came, the book it returned and the book it asked for.
struct Round {
    // Both names are paths of the flat cover, since the travelling book and coverRotated use that
    // picture. That makes them comparable: an upright cover would differ from a flat one even for
    // the same book.
    CharacterID id;
    std::string returned;
    std::string wanted;
};

class LibraryTest : public Game::Testing::MiniGameTest {
protected:
    LibraryTest()
        : MiniGameTest({.registerTypes = RegisterTypes,
                        .seed = 7,
                        .tones = {std::begin(kEffects), std::end(kEffects)}}) {}

    // The library, built inactive and then activated as a loaded scene would be.
    LibraryController* Build(const LibraryDef& def = {}) {
        PlayerCharacter::SetID(def.player);
        Game::Testing::MakeMainCamera();
        // A test may call Build several times, so an event system is added only when none is
        // current.
        if (!Engine::EventSystem::current())
            GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();

        root = GameObject::Create("Library");
        // The parts below are created under this inactive root so that they wake only once they
        // are wired. Shelf::OnEnable, for one, skips a null clickHandler; run before that field is
        // set, it would leave the shelf deaf to taps.
        root->SetActive(false);
        Engine::Transform* at = root->transform();
        auto* controller = root->AddComponent<LibraryController>();
        controller->maxGameLoops = def.maxGameLoops;
        controller->footsteepsSoundName = "Footsteps";
        controller->joyDelay = 1;
        controller->visitorEnterTime = 2;
        controller->visitorExitTime = 2;
        controller->librarianTakeOffset = 0.25f;

        controller->visitorEnterPath = MakePath("Enter Path", {-7, -1, 0}, {-2, -1, 0});
        controller->visitorExitPath = MakePath("Exit Path", {-2, -1, 0}, {-7, -1, 0});

        for (CharacterID id : def.visitors) {
            auto* kid = GameObject::Create("Visitor " + std::string(Game::CharacterName(id)), at);
            kid->transform()->SetPosition({-7, -1, 0});
            auto* rig = kid->AddComponent<Engine::SkeletonAnimation>();
            rig->SetSkeletonData(KidRig());
            auto* clips = kid->AddComponent<CharacterAnimation>();
            clips->skeleton = rig;
            auto* hand = GameObject::Create("Hand", kid->transform());
            auto* cloud = GameObject::Create("Cloud", kid->transform());
            auto* picture =
                GameObject::Create("Picture", cloud->transform())->AddComponent<Engine::SpriteRenderer>();
            auto* think = cloud->AddComponent<Game::ThinkingCloud>();
            think->root = cloud->transform();
            think->thinkRenderer = picture;
            // Cloud and kid both start hidden because the tests read their activeSelf flags: an
            // active kid is a visitor that has come, an active cloud is a wish being shown.
            cloud->SetActive(false);
            kid->SetActive(false);
            controller->characters.push_back({.go = kid,
                                              .transform = kid->transform(),
                                              .id = id,
                                              .animations = clips,
                                              .hand = hand->transform(),
                                              .cloud = think});
        }

        auto* librarian = GameObject::Create("Librarian", at);
        auto* rig = librarian->AddComponent<Engine::SkeletonAnimation>();
        rig->SetSkeletonData(KidRig());
        auto* clips = librarian->AddComponent<Game::PlayerAnimations>();
        clips->skeleton = rig;
        // The character handle is not filled in and stays null in these tests; the librarian is
        // driven through its transform, clips and hands.
        controller->librarian = {
            .transform = librarian->transform(),
            .animations = clips,
            .handRight = GameObject::Create("Hand Right", librarian->transform())->transform(),
            .handLeft = GameObject::Create("Hand Left", librarian->transform())->transform()};

        auto* bookObject = GameObject::Create("Book", at);
        controller->book = {.transform = bookObject->transform(),
                            .renderer = bookObject->AddComponent<Engine::SpriteRenderer>()};
        auto* desk = GameObject::Create("Book On Table", at);
        desk->transform()->SetPosition({-1, -2, 0});
        controller->bookOnTablePoint = desk->transform();
        controller->bookCoverPC = GameObject::Create("Monitor", at)->AddComponent<Engine::SpriteRenderer>();

        for (int i = 0; i < def.books; ++i) {
            const std::string name = std::string("Sprites/Library/Books/") + kBooks[i];
            // The two covers get different paths, for example "Sprites/Library/Books/Frog" and
            // "Sprites/Library/Books/FrogFlat", so a test can tell from a sprite's path which
            // picture of the book is on show.
            controller->books.push_back({.cover = name, .coverRotated = name + "Flat"});
        }

        auto* stageObject = GameObject::Create("Shelf Choice", at);
        stage = stageObject->AddComponent<TouchShelf>();
        mistakes = stageObject->AddComponent<CountingSound>();
        stage->mistakeSound = mistakes;
        auto* timer = stageObject->AddComponent<Game::Components::Timer>();
        // The tip test counts on these 5 s: it looks for no finger at 4.8 s and for one by about
        // 5.2 s. A change here has to be carried over there.
        timer->maxTime = 5;
        stage->idleTimer = timer;
        tip = stageObject->AddComponent<FindShelfTip>();
        tip->tapRepeats = 2;
        tip->hidenTime = 1;
        stage->tip = tip;
        for (int i = 0; i < def.shelves; ++i) {
            auto* shelfObject = GameObject::Create("Shelf " + std::to_string(i), at);
            // Three columns at x 1.5, 3 and 4.5, in rows at y 2 and y 0. Shelf 4, for example, has
            // i % 3 = 1 and lies at (3, 0). Each shelf has a place of its own, so a tap aimed at
            // one is not aimed at another.
            shelfObject->transform()->SetPosition(
                {1.5f + 1.5f * static_cast<float>(i % 3), i < 3 ? 2.f : 0.f, 0});
            shelfObject->AddComponent<Engine::BoxCollider2D>();
            auto* shelf = shelfObject->AddComponent<Shelf>();
            shelf->clickHandler = shelfObject->AddComponent<Game::PointerClickHandler>();
            shelf->bookCover =
                GameObject::Create("Cover", shelfObject->transform())->AddComponent<Engine::SpriteRenderer>();
            // The controller and the stage keep separate lists and need the same shelves. The
            // stage listens only to its own list, so a shelf left out there would get a book but
            // its taps would never reach the stage.
            controller->shelfs.push_back(shelf);
            stage->shelfs.push_back(shelf);
        }
        controller->selectShelfStage = stage;

        auto* joy = GameObject::Create("Happy Sound", at)->AddComponent<Game::Sound>();
        joy->soundName = "Joy";
        controller->happySound = joy;

        // A panel of `items` slots: 0.5 s to slide in, 0.2 s a pop.
        auto* progress = GameObject::Create("Progress", at);
        auto* panel = GameObject::Create("Panel", progress->transform());
        // The panel starts at the hidden point's height of 300 and has to slide to the visible
        // point at 0, which gives the opening its measurable first half second.
        panel->EnsureRectTransform()->anchoredPosition = {0, 300};
        auto* shown = GameObject::Create("Visible", progress->transform());
        shown->EnsureRectTransform()->anchoredPosition = {0, 0};
        auto* hidden = GameObject::Create("Hidden", progress->transform());
        hidden->EnsureRectTransform()->anchoredPosition = {0, 300};
        indicator = progress->AddComponent<Game::ProgressIndicator>();
        indicator->panel = panel->rectTransform();
        indicator->visiblePoint = shown->rectTransform();
        indicator->hidenPoint = hidden->rectTransform();
        // Slot i belongs to round i, counted from 0. Its mark starts inactive, and ItemTicked
        // reads that flag as the sign that the visitor of this round has been served.
        for (int i = 0; i < def.items; ++i) {
            auto* item = GameObject::Create("Item " + std::to_string(i), panel->transform());
            item->EnsureRectTransform();
            auto* mark = GameObject::Create("Mark", item->transform());
            mark->SetActive(false);
            indicator->items.push_back(
                {.Root = item->transform(), .render = item->AddComponent<Engine::Image>(), .mark = mark});
        }
        indicator->showTime = 0.5f;
        indicator->showItemTime = 0.2f;
        panel->SetActive(false);
        controller->indicator = indicator;

        // Everything is wired by now, so activation comes last. The handle is stored afterwards
        // and turns false once the scene is left, which ServeAll takes as the end of the game.
        root->SetActive(true);
        library = controller;
        return controller;
    }

    Engine::Handle<Game::Path> MakePath(const std::string& name, Vector3 from, Vector3 to) {
        // The start object is placed before its end child is created, so moving the start cannot
        // drag the end along.
        auto* start = GameObject::Create(name, root->transform());
        start->transform()->SetPosition(from);
        GameObject::Create(name + " End", start->transform())->transform()->SetPosition(to);
        return start->AddComponent<Game::Path>();
    }

    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        // The condition is tested before each frame and once more after the last one. If it
        // already holds, no time passes; a limit of 5 s means about 150 frames of game time, and
        // running out returns false rather than failing the test.
        for (double t = 0; t < seconds; t += kStep) {
            if (done()) return true;
            harness().StepFrames(1);
        }
        return done();
    }
    // The shelf choice waits for the right tap (the wish is shown).
    bool Waiting() const { return stage && stage->onComplete != nullptr; }
    // activeSelf is the mark's own flag, so the answer does not depend on whether the panel around
    // it is shown.
    bool ItemTicked(int i) const { return indicator->items[static_cast<std::size_t>(i)].mark->activeSelf(); }
    // The sprite is read from the renderer even while the book object is hidden. That is the case
    // at each wish, when the returned book has already been taken in.
    std::string BookSprite() const { return library->book.renderer->sprite().path(); }
    std::string ShelfName(const Shelf* shelf) const { return shelf->gameObject()->name(); }
    static int PlayingEffects() {
        // Only clips named in kEffects count, so other sounds playing in the same group do not
        // upset the result.
        int count = 0;
        for (const auto& sound : AudioController::GetGroup(StreamGroup::FX).GetAllPlaying())
            if (sound->GetClip() &&
                std::ranges::find(kEffects, sound->GetClip()->name()) != std::end(kEffects))
                ++count;
        return count;
    }
    bool InSchoolRoom() {
        // This is more than a query: it completes a scene switch under way before reading the
        // name, so calling it moves the game on.
        boot.FinishTransition();
        return Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName() == "SchoolRoom";
    }

    // Serves every visitor by tapping the right shelf at each wish; the rounds as served.
    std::vector<Round> ServeAll() {
        std::vector<Round> rounds;
        // Each pass stops at the next wish or at the end of the library. Touched clears onComplete
        // during the tap, so one wish is not served twice. If neither happens within 20 s the loop
        // ends too, and the callers notice by the number of rounds.
        while (StepUntil([this] { return Waiting() || !library; })) {
            if (!library) break;
            // The round is recorded and its number copied before the tap, because the tap sets the
            // game moving and the visitor, the book and the loop counter may then change.
            rounds.push_back({library->visitor.id, BookSprite(), library->info.coverRotated});
            const int n = library->currentGameLoop;
            EXPECT_FALSE(ItemTicked(n)) << "item " << n << " is ticked before its visitor got the book";
            EXPECT_TRUE(harness().Tap(ShelfName(library->target.Get()))) << harness().LogText();
            EXPECT_TRUE(StepUntil([this, n] { return ItemTicked(n); }, 5))
                << "visitor " << n << " ticks item " << n;
            // Exactly the items up to n must be ticked. With three items and n = 1, items 0 and 1
            // are on and item 2 is still off, so a skipped item and one ticked too early both
            // fail.
            for (int i = 0; i < static_cast<int>(indicator->items.size()); ++i)
                EXPECT_EQ(ItemTicked(i), i <= n) << "item " << i << " after visitor " << n;
        }
        return rounds;
    }

    GameObject* root = nullptr;
    // These are handles because the tests look at them after the scene may have gone: a destroyed
    // object then reads as false instead of leaving a dangling pointer.
    Engine::Handle<LibraryController> library;
    Engine::Handle<TouchShelf> stage;
    Engine::Handle<FindShelfTip> tip;
    Engine::Handle<CountingSound> mistakes;
    Engine::Handle<Game::ProgressIndicator> indicator;
};

TEST_F(LibraryTest, ThreeVisitorsOtherThanThePlayersKidAreServedAndTheGameGoesBackToTheSchoolRoom) {
    for (CharacterID player : {CharacterID::Zumbel, CharacterID::Cat, CharacterID::Raccoon}) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE("player " + std::string(Game::CharacterName(player)) + ", seed " +
                         std::to_string(seed));
            // The random state is set before the library wakes, so each of the six passes, three
            // players by two seeds, makes the same draws on every run.
            Engine::Random::InitState(seed);
            Build({.player = player});
            const std::vector<Round> rounds = ServeAll();
            ASSERT_EQ(rounds.size(), 3u) << harness().LogText();
            for (std::size_t i = 0; i < rounds.size(); ++i) {
                EXPECT_NE(rounds[i].id, player) << "visitor " << i << " is the player's kid";
                EXPECT_NE(rounds[i].returned, rounds[i].wanted)
                    << "visitor " << i << " asks for the book it returned";
                // Each round is compared with the ones before it, so three rounds give the pairs
                // 1-0, 2-0 and 2-1. Returned books are not compared with each other and may
                // repeat.
                for (std::size_t j = 0; j < i; ++j) {
                    EXPECT_NE(rounds[i].id, rounds[j].id) << "a visitor came twice";
                    EXPECT_NE(rounds[i].wanted, rounds[j].wanted) << "a book was asked for twice";
                }
            }
            EXPECT_TRUE(InSchoolRoom());
            EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
            // The log is emptied so that the next pass is judged by its own lines alone.
            harness().ClearLog();
        }
    }
}

TEST_F(LibraryTest, TheShelvesHoldEveryBookOnceAndTheWantedOneIsOnTheTargetShelf) {
    LibraryController* game = Build();
    std::vector<std::string> onShelves;
    // The covers are read straight after Build, with no frame stepped, so the shelves have to be
    // filled during activation. Both lists are sorted because the place of a book does not matter
    // here, while a missing or doubled one still shows as a difference.
    for (const auto& shelf : game->shelfs) onShelves.push_back(shelf->bookCover->sprite().path());
    std::ranges::sort(onShelves);
    std::vector<std::string> expected;
    for (const BookInfo& b : game->books) expected.push_back(b.cover);
    std::ranges::sort(expected);
    EXPECT_EQ(onShelves, expected);
    ASSERT_TRUE(StepUntil([this] { return Waiting(); }));
    // BookInfo equality covers both pictures, so this checks the whole book and not just the cover
    // that can be seen on the shelf.
    EXPECT_EQ(game->target->Info, game->info);
    EXPECT_EQ(game->visitor.cloud->thinkRenderer->sprite().path(), game->info.cover)
        << "the cloud shows the wish";
    EXPECT_TRUE(game->visitor.cloud->gameObject()->activeSelf());
    EXPECT_FALSE(game->book.transform->gameObject()->activeSelf()) << "the returned book was taken in";
}

TEST_F(LibraryTest, WrongShelvesOnlySoundAsOftenAsTappedAndTapsBeforeTheWishDoNothing) {
    LibraryController* game = Build();
    // Waiting for the first active visitor picks a moment when the target shelf is already chosen
    // but the stage is not yet listening, which is what an early tap needs.
    ASSERT_TRUE(StepUntil([game] { return game->visitor.go && game->visitor.go->activeSelf(); }));
    Shelf* right = game->target.Get();
    Shelf* wrong = nullptr;
    for (const auto& s : game->shelfs)
        if (s.Get() != right) wrong = s.Get();
    ASSERT_NE(right, nullptr);
    // The tap itself must land, hence the assertion. The shelf raises OnTouch, but before the
    // stage's Run its Touched method is not among the listeners, so neither a mistake nor a
    // completion follows.
    ASSERT_TRUE(harness().Tap(ShelfName(right)));
    ASSERT_TRUE(harness().Tap(ShelfName(wrong)));
    EXPECT_EQ(mistakes->plays, 0) << "no mistake before the wish";

    ASSERT_TRUE(StepUntil([this] { return Waiting(); }));
    EXPECT_EQ(mistakes->plays, 0);
    EXPECT_EQ(game->currentGameLoop, 0);
    EXPECT_FALSE(ItemTicked(0)) << "the early tap on the right shelf served nobody";

    // The count must grow by exactly one per tap; a stage that had added its listener twice would
    // reach 2 on the first.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(harness().Tap(ShelfName(wrong)));
        EXPECT_EQ(mistakes->plays, i) << "one mistake sound per wrong tap";
    }
    // Three seconds stay below the idle timer's 5 s, so the tip does not come into this check.
    harness().StepSeconds(3);
    EXPECT_TRUE(Waiting()) << "wrong taps change nothing else";
    EXPECT_TRUE(game->visitor.cloud->gameObject()->activeSelf());
    EXPECT_FALSE(game->book.transform->gameObject()->activeSelf());
    EXPECT_FALSE(ItemTicked(0));

    ASSERT_TRUE(harness().Tap(ShelfName(right)));
    // The right tap ends the waiting at once: Touched clears onComplete within the tap, while the
    // item is ticked later and needs the wait below.
    EXPECT_FALSE(Waiting());
    ASSERT_TRUE(harness().Tap(ShelfName(wrong)));
    EXPECT_EQ(mistakes->plays, 3) << "after the right tap the shelves are not listened to";
    ASSERT_TRUE(StepUntil([this] { return ItemTicked(0); }, 5));
}

TEST_F(LibraryTest, TheFirstVisitorWalksOnlyAfterTheProgressPanelHasShown) {
    LibraryController* game = Build();
    // One frame lets the controller start up and schedule RunGame; the pending call is what the
    // next check looks for.
    harness().StepFrames(1);
    EXPECT_TRUE(Engine::IsInvoking(*game, "RunGame")) << "started once the panel has shown";
    const auto anyVisitor = [game] {
        return std::ranges::any_of(game->characters, [](const Visitor& v) { return v.go->activeSelf(); });
    };
    // 0.5 s of slide and three pops of 0.2 s.
    harness().StepSeconds(1.03);
    EXPECT_FALSE(anyVisitor()) << "no visitor while the panel shows";
    // The counter stands at -1 until the first visitor sets out and then at 0, which matches the
    // index of the first progress item.
    EXPECT_EQ(game->currentGameLoop, -1);
    // The single frame and the 1.03 s add up to about 1.07 s, just short of the panel's 0.5 + 3 *
    // 0.2 = 1.1 s. Another 0.1 s brings the total to about 1.17 s, just past it. Changing either
    // panel time moves this narrow window.
    harness().StepSeconds(0.1);
    EXPECT_TRUE(anyVisitor());
    EXPECT_EQ(game->currentGameLoop, 0);
    harness().StepSeconds(0.5);
    // The path runs from x -7 to -2 in 2 s, so an even pace would cover about 1.25 units in half a
    // second. Asking for more than 0.5 leaves room for a gentle start.
    EXPECT_GT(game->visitor.transform->position().x, -7 + 0.5f) << "it walks along the enter path";
    EXPECT_EQ(game->book.transform->parent(), game->visitor.hand.Get()) << "the returned book is in its hand";
}

TEST_F(LibraryTest, TheTipTapsTheRightShelfAfterTheIdleTimeHidesBetweenItsTapsAndEndsWithTheRightTap) {
    LibraryController* game = Build();
    ASSERT_TRUE(StepUntil([this] { return Waiting(); }));
    // A finger counts as shown when it is both taken from the pool and active. Either test alone
    // could mislead, as a finger may be held but hidden during the pause between taps.
    const auto shownFinger = []() -> Kormo_Tutorials::Finger* {
        for (Kormo_Tutorials::Finger* f : Kormo_Tutorials::FingerManager::Fingers())
            if (!f->isAvaliable() && f->gameObject()->activeSelf()) return f;
        return nullptr;
    };
    // The 4.8 s here and the limit of 0.4 s below enclose the timer's 5 s, allowing a few coarse
    // frames either way.
    harness().StepSeconds(4.8);
    EXPECT_EQ(shownFinger(), nullptr) << "no tip before the idle timer's 5 s";
    ASSERT_TRUE(StepUntil([&] { return shownFinger() != nullptr; }, 0.4))
        << "the tip shows once the idle timer runs out";
    Kormo_Tutorials::Finger* finger = shownFinger();
    const Vector3 at = finger->transform()->position();
    const Vector3 shelf = game->target->transform()->position();
    EXPECT_NEAR(at.x, shelf.x, 0.01f);
    EXPECT_NEAR(at.y, shelf.y, 0.01f) << "the finger taps the shelf with the wanted book";

    // Shown for two taps, hidden for a second, shown again.
    const float taps = 2 * Kormo_Tutorials::FingerUtils::TAP_ANIM_LENGTH;
    // The checks fall 0.2 s, or six frames, away from each change: 0.2 s before the taps end, 0.2
    // s after it, and then 1.2 s after it, which is 0.2 s into the second showing.
    harness().StepSeconds(taps - 0.2f);
    EXPECT_NE(shownFinger(), nullptr) << "shown for its taps";
    harness().StepSeconds(0.4);
    EXPECT_EQ(shownFinger(), nullptr) << "hidden after its taps";
    harness().StepSeconds(1.0);
    EXPECT_NE(shownFinger(), nullptr) << "back after the hidden time";

    ASSERT_TRUE(harness().Tap(ShelfName(game->target.Get())));
    EXPECT_FALSE(tip->isRunning());
    // Every finger of the pool is checked, not just the one seen earlier, because the second
    // showing may have used another.
    for (Kormo_Tutorials::Finger* f : Kormo_Tutorials::FingerManager::Fingers())
        EXPECT_TRUE(f->isAvaliable()) << "the right tap ends the tip and frees its finger";
}

// One case of scene data: a label for the failure trace, the library to build, the number of
// rounds expected and the text the log has to contain. Where there is no text, the log is not
// searched for one.
struct ShortData {
    const char* what;
    LibraryDef def;
    int rounds;
    const char* logged;
};

TEST_F(LibraryTest, ShortSceneDataIsLoggedAndPlaysTheRoundsItAllows) {
    // The shortest supply sets the number of rounds. Three kids of whom one is the player leave 2;
    // one item leaves 1. A single book gives 0 and not 1, since a visitor cannot return one book
    // and ask for a different one. The last case is not short at all: six kids without the player
    // are just enough for five rounds.
    const ShortData cases[] = {
        {"two visitors besides the player's kid",
         {.visitors = {CharacterID::Cat, CharacterID::Dog, CharacterID::Pig}, .player = CharacterID::Dog},
         2,
         "2 visitors other than the player's kid for 3 rounds; playing 2"},
        {"no visitor at all", {.visitors = {}}, 0, "0 visitors other than the player's kid for 3 rounds"},
        {"one book", {.books = 1}, 0, "1 different books"},
        {"two books for three rounds",
         {.books = 2},
         2,
         "2 different books on shelves for 3 rounds; playing 2"},
        {"two shelves for six books", {.shelves = 2}, 2, "2 shelves for 6 books"},
        {"one progress item", {.items = 1}, 1, "1 progress items for 3 rounds; playing 1"},
        {"five rounds asked, six kids", {.items = 5, .maxGameLoops = 5}, 5, ""},
    };
    for (const ShortData& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared before Build, not after it, so that complaints made while the library
        // wakes are kept for the check.
        harness().ClearLog();
        Build(c.def);
        const std::vector<Round> rounds = ServeAll();
        EXPECT_EQ(static_cast<int>(rounds.size()), c.rounds) << harness().LogText();
        if (*c.logged) {
            EXPECT_TRUE(harness().LogContains(c.logged)) << harness().LogText();
        }
        // Only exceptions are ruled out here, not errors as in the full game, because these cases
        // expect the library to complain about its data.
        EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
        EXPECT_TRUE(InSchoolRoom()) << "the game ends in the school room";
    }
}

// Leaving the scene the way the pause panel's and the back key's switches do.
class LeavingMidRound : public LibraryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LeavingMidRound, LeavesNoSoundRoutineTweenOrFingerRunning) {
    // The parameter is copied into a string so that the comparisons below go by text and not by
    // pointer.
    const std::string moment = GetParam();
    // Both counts are taken before the library exists, so whatever the framework already runs is
    // not blamed on the library later.
    const std::size_t routinesBefore = Engine::RunningCoroutineCount();
    const int tweensBefore = Engine::Tween::ActiveCount();
    LibraryController* game = Build();
    if (moment == "walking in") {
        ASSERT_TRUE(StepUntil([game] { return game->visitor.go && game->visitor.go->activeSelf(); }));
        // The walk in lasts 2 s, so 0.3 s lands well inside it. The assertion on the sound proves
        // that the moment was reached; without it the test could pass with nothing to stop.
        harness().StepSeconds(0.3);
        ASSERT_TRUE(AudioController::IsSoundPlaying("Footsteps", StreamGroup::FX));
    } else if (moment == "taking the book") {
        ASSERT_TRUE(
            StepUntil([] { return AudioController::IsSoundPlaying("Lib_book_in", StreamGroup::FX); }));
    } else if (moment == "with the tip showing") {
        ASSERT_TRUE(StepUntil([this] { return Waiting(); }));
        // 5.5 s is half a second past the idle timer's 5 s, so the scene is left while a finger is
        // in use.
        harness().StepSeconds(5.5);
        ASSERT_TRUE(tip->isRunning());
    } else {
        // This branch handles "walking out" and would also take any moment without a branch of its
        // own.
        ASSERT_TRUE(StepUntil([this] { return Waiting(); }));
        ASSERT_TRUE(harness().Tap(ShelfName(game->target.Get())));
        ASSERT_TRUE(StepUntil([this] { return ItemTicked(0); }, 5));
        // 1.2 s is longer than the joyDelay of 1 s and shorter than that delay plus the 2 s walk
        // out, so the switch comes during the walk.
        harness().StepSeconds(1.2);
        ASSERT_TRUE(AudioController::IsSoundPlaying("Footsteps", StreamGroup::FX)) << "walking out";
    }

    // The audio controller's own stop of effects at a scene change is switched off: what is
    // checked is that the library stops what it started.
    AudioController::ReleaseOnChangeScene(false);
    Kormo::SceneManagement::SceneLoaderBase::SwitchToScene("SchoolRoom", 0.2f);
    ASSERT_TRUE(InSchoolRoom());
    EXPECT_FALSE(library) << "the library is gone";
    harness().StepSeconds(0.1);
    EXPECT_EQ(PlayingEffects(), 0) << "no sound of the library plays on";
    // The fingers are still listed after the library is gone, so one that was not handed back
    // would stay taken in the next scene.
    for (Kormo_Tutorials::Finger* finger : Kormo_Tutorials::FingerManager::Fingers())
        EXPECT_TRUE(finger->isAvaliable()) << "the tip's finger went back to the pool";

    harness().ClearLog();
    // Eight seconds outlast each single wait set in Build, the longest being the idle timer's 5 s,
    // so a call left pending has time to fire and show itself.
    harness().StepSeconds(8);
    EXPECT_EQ(PlayingEffects(), 0);
    // The comparison is "at most" because a routine counted at the start may itself have ended by
    // now.
    EXPECT_LE(Engine::RunningCoroutineCount(), routinesBefore) << "no routine of the library runs on";
    EXPECT_LE(Engine::Tween::ActiveCount(), tweensBefore)
        << "no tween or delayed call of the library runs on";
    EXPECT_EQ(Kormo::SceneManagement::SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom")
        << "no late step of the game switched scenes again";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

INSTANTIATE_TEST_SUITE_P(Moments, LeavingMidRound,
                         ::testing::Values("walking in", "taking the book", "with the tip showing",
                                           "walking out"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the spaces are removed: "walking in" becomes "walkingin".
                             // The names must still differ from each other afterwards.
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
