// The x-ray card puzzle on the framework's test boot, with a card of three places and four
// snapshots built in code and drags played through the snapshots' drag handlers: every place
// gets its own snapshot and the fourth is a decoy; a wrong place sounds and sends the snapshot
// back, no place sends it back silently; a placed snapshot stays put; the puzzle completes when
// the last snapshot has settled; the idle tip's demonstration gives way to the child's pick-up;
// short data plays the places it can; leaving mid-puzzle leaves no finger behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/ui/event_system.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/doctor/card_puzzle.h"
#include "game/minigames/doctor/doctor_types.h"
#include "game/testing/minigame_boot.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/finger.h"

namespace {

using Engine::GameObject;
using Engine::Vector3;
using Game::Testing::CountingSound;
using namespace Game::Doctor;

// Plays the card puzzle from start to finish without scene data. The fixture's Build wires a card,
// its sounds, timers, tip, places and snapshots in code, Run starts the puzzle and counts its
// callbacks, and DragTo plays a finger by invoking the drag events directly. A test calls Build
// first and Run second, then steps the harness so that timers and movements advance before it
// checks anything. Snapshots and places are matched by picture, because the pictures are shuffled
// when the puzzle runs.
constexpr const char* kPictures[] = {"Bone", "Tooth", "Heart", "Brain"};

// Given to the boot as its type hook; the shared game types go in first, then the doctor's own.
void RegisterTypes() {
    Game::Testing::RegisterSharedGameTypes();
    RegisterDoctorTypes();
}

Engine::Sprite Picture(const std::string& name) {
    return Engine::Sprite::Load("Sprites/Doctor/Pictures/" + name);
}

// Cuts the path after its last slash, so a path ending in "/Bone" gives "Bone". Without a slash,
// rfind's npos plus one wraps to zero and the whole path comes back.
std::string NameOf(const Engine::Sprite& s) {
    return s ? s.path().substr(s.path().rfind('/') + 1) : std::string("(none)");
}

// The defaults leave one snapshot more than there are places, which is what produces the decoy.
// Tests of short data override both numbers.
struct CardDef {
    int places = 3;
    int snapshots = 4;
};

class CardPuzzleTest : public ::testing::Test {
public:
    CardPuzzleTest()
        : boot({.buildList = {{"InitScene", "Scenes/InitScene.json"}},
                .afterFirstScene = false,
                .registerTypes = RegisterTypes}) {}

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // boot that failed.
        ASSERT_TRUE(boot.booted());
        // A fixed seed makes the shuffles and random picks repeat from run to run.
        Engine::Random::InitState(11);
    }
    Engine::Testing::Harness& harness() { return boot.harness(); }

    // Places in a row at y = 2, snapshots in a row at y = -2, each under its own root.
    void Build(const CardDef& def = {}) {
        Game::Testing::MakeMainCamera();
        // Build can run several times in one test. The event system has no parent, so it outlives
        // the destroyed card and must not be created twice.
        if (!Engine::EventSystem::current())
            GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();

        root = GameObject::Create("Card");
        auto* at = root->transform();
        puzzle = root->AddComponent<CardPuzzle>();
        // Places stand 3 units apart, so a drop on the centre of one is far outside the 0.5 radius
        // of its neighbours.
        puzzle->dropOnTargetCheckRadius = 0.5f;
        // The same 0.25 as the snapshots' starting x under their roots below; the check for a
        // snapshot sent back expects it at that offset, so change them together.
        puzzle->defaultOffsetFromOrigin = 0.25f;
        puzzle->resetPositionTime = 0.3f;
        mistake = GameObject::Create("Mistake", at)->AddComponent<CountingSound>();
        put = GameObject::Create("Put", at)->AddComponent<CountingSound>();
        complete = GameObject::Create("Complete", at)->AddComponent<CountingSound>();
        puzzle->mistakeSound = mistake;
        puzzle->putSound = put;
        puzzle->completeSound = complete;
        feedback = root->AddComponent<SnapshotPickupFeedback>();
        puzzle->pickupFeedback = feedback;
        idle = root->AddComponent<Game::Components::Timer>();
        // Tests that wait for the tip step 5.1 or 5.5 seconds to get past this limit.
        idle->maxTime = 5;
        puzzle->idleTimer = idle;

        auto* tipObject = GameObject::Create("Tip", at);
        tip = tipObject->AddComponent<CardPuzzleTip>();
        auto* pause = tipObject->AddComponent<Game::Components::Timer>();
        pause->maxTime = 2;
        tip->hidenTimer = pause;
        tip->pickupFeedback = feedback;
        // One second is long enough for a test to step 0.6 seconds into the demonstration and
        // catch the snapshot on its way.
        tip->dragTime = 1;
        tip->returnBackTime = 0.5f;
        puzzle->tip = tip;

        for (int i = 0; i < def.places; ++i) {
            auto* place = GameObject::Create("Place " + std::to_string(i), at);
            // Three places land at x = -3, 0 and 3, so the middle one is straight above the
            // origin.
            place->transform()->SetPosition({-3.f + 3.f * static_cast<float>(i), 2, 0});
            place->AddComponent<Engine::BoxCollider2D>()->size = {1.5f, 1.5f};
            auto* target = place->AddComponent<XRayTarget>();
            target->spriteRenderer =
                GameObject::Create("Ghost", place->transform())->AddComponent<Engine::SpriteRenderer>();
            puzzle->targets.push_back(target);
            // The tip gets the same places as the puzzle, in the same order.
            tip->targets.push_back(target);
        }
        for (int i = 0; i < def.snapshots; ++i) {
            auto* slot = GameObject::Create("Root " + std::to_string(i), at);
            // Four roots land at x = -4.5, -1.5, 1.5 and 4.5, well below the row of places.
            slot->transform()->SetPosition({-4.5f + 3.f * static_cast<float>(i), -2, 0});
            auto* snap = GameObject::Create("Snapshot " + std::to_string(i), slot->transform());
            snap->transform()->SetLocalPosition({0.25f, 0, 0});
            auto* picture = snap->AddComponent<Engine::SpriteRenderer>();
            // The index wraps after four pictures, so a fifth snapshot would repeat the first
            // one's picture and could no longer be told from it by picture.
            picture->SetSprite(Picture(kPictures[i % 4]));
            snap->AddComponent<Engine::BoxCollider2D>()->size = {1.2f, 1.2f};
            auto* body = snap->AddComponent<Engine::Rigidbody2D>();
            body->bodyType = Engine::RigidbodyType2D::Kinematic;
            auto* s = snap->AddComponent<XRaySnapshot>();
            s->_rigidbody2D = body;
            s->spriteRenderer = picture;
            s->dragHandler = snap->AddComponent<Game::PointerDragHandler>();
            s->root = slot->transform();
            puzzle->snapshots.push_back(s);
        }
        harness().StepFrames(2);
    }

    void Run() {
        // The callback writes to the fixture, and the count lets tests tell one completion from
        // two.
        puzzle->Run([this] { ++callbacks; });
        harness().StepFrames(1);
    }

    // Picks up the snapshot where it lies, drags it to `to` and lets go at `release`.
    void DragTo(XRaySnapshot* s, Vector3 to, std::optional<Vector3> release = std::nullopt) {
        // The events are invoked on the handler itself, so neither the pointer position on screen
        // nor the handler's enabled flag filters them here.
        Game::PointerDragHandler& h = *s->dragHandler;
        h.On_DragBegin.Invoke(h, s->Position());
        h.On_Drag.Invoke(h, to);
        // The snapshot gets two frames to follow the drag before the release is judged.
        harness().StepFrames(2);
        // Without a separate release point the finger lets go where it dragged to.
        h.On_DragEnd.Invoke(h, release.value_or(to));
    }

    // Returns the first place showing the snapshot's picture, or null for a decoy. It is
    // meaningful only after Run has given the places their pictures.
    XRayTarget* PlaceOf(XRaySnapshot* s) const {
        for (const auto& t : puzzle->targets)
            if (t && SamePicture(t->Sprite(), s->Sprite())) return t.Get();
        return nullptr;
    }
    XRaySnapshot* Decoy() const {
        for (const auto& s : puzzle->snapshots)
            if (!PlaceOf(s.Get())) return s.Get();
        return nullptr;
    }
    // A place that shows another picture than the snapshot's.
    XRayTarget* WrongPlace(XRaySnapshot* s) const {
        // For a decoy this is simply the first place, since no place shows its picture.
        for (const auto& t : puzzle->targets)
            if (!SamePicture(t->Sprite(), s->Sprite())) return t.Get();
        return nullptr;
    }

    Kormo::Testing::TestBoot boot;
    // These raw pointers go stale when a test destroys the card; the next Build assigns them
    // again.
    GameObject* root = nullptr;
    CardPuzzle* puzzle = nullptr;
    CardPuzzleTip* tip = nullptr;
    SnapshotPickupFeedback* feedback = nullptr;
    Game::Components::Timer* idle = nullptr;
    CountingSound* mistake = nullptr;
    CountingSound* put = nullptr;
    CountingSound* complete = nullptr;
    // Build does not reset this, so a test that builds a second card and counts afresh has to set
    // it to zero itself.
    int callbacks = 0;
};

TEST_F(CardPuzzleTest, EveryPlaceGetsItsOwnSnapshotAndTheRestStayAsDecoys) {
    Build();
    std::vector<std::string> before;
    for (const auto& s : puzzle->snapshots) before.push_back(NameOf(s->Sprite()));
    // Later rounds start from a finished puzzle, which checks that completing one leaves the card
    // fit for another Run.
    for (int round = 0; round < 3; ++round) {
        Run();
        ASSERT_EQ(puzzle->quest.size(), 3u);
        std::vector<std::string> now;
        for (const auto& s : puzzle->snapshots) now.push_back(NameOf(s->Sprite()));
        // Compared with the names taken before the first round, so a picture lost or doubled in a
        // later shuffle would also show up here.
        EXPECT_TRUE(std::is_permutation(now.begin(), now.end(), before.begin()))
            << "the pictures are only shuffled among the snapshots";
        for (const auto& t : puzzle->targets) {
            const auto showing =
                std::count_if(puzzle->quest.begin(), puzzle->quest.end(),
                              [&](const auto& s) { return SamePicture(s->Sprite(), t->Sprite()); });
            // Zero would mean a place that cannot be solved, two would mean an ambiguous one.
            EXPECT_EQ(showing, 1) << t->gameObject()->name() << " shows " << NameOf(t->Sprite());
        }
        ASSERT_NE(Decoy(), nullptr) << "the fourth snapshot matches no place";
        EXPECT_EQ(
            std::find(puzzle->quest.begin(), puzzle->quest.end(), Engine::Handle<XRaySnapshot>(Decoy())),
            puzzle->quest.end());
        for (const auto& s : puzzle->snapshots)
            EXPECT_TRUE(s->enabled()) << "drags are heard once the card is in";
        // Solve it, so that the next round starts from a finished puzzle.
        for (const auto& s : std::vector(puzzle->quest))
            DragTo(s.Get(), PlaceOf(s.Get())->transform()->position());
        harness().StepSeconds(0.5);
        // The count goes 1, 2, 3 over the rounds. The assertion is fatal because another Run on an
        // unfinished puzzle would make later failures misleading.
        ASSERT_EQ(callbacks, round + 1) << harness().LogText();
    }
}

TEST_F(CardPuzzleTest, EachDropIsPutOrSentBackWithTheRightSound) {
    struct Case {
        const char* name;
        // Where the snapshot is dropped, given the puzzle: null means nowhere near a place.
        XRayTarget* (*where)(const CardPuzzleTest&, XRaySnapshot*);
        bool decoy;
        bool placed;
        int mistakes;
    };
    const Case cases[] = {
        {"a decoy on a place",
         [](const CardPuzzleTest& t, XRaySnapshot*) { return t.puzzle->targets[0].Get(); }, true, false, 1},
        {"a snapshot on another's place",
         [](const CardPuzzleTest& t, XRaySnapshot* s) { return t.WrongPlace(s); }, false, false, 1},
        {"a snapshot where no place is",
         [](const CardPuzzleTest&, XRaySnapshot*) -> XRayTarget* { return nullptr; }, false, false, 0},
        {"a snapshot on its own place", [](const CardPuzzleTest& t, XRaySnapshot* s) { return t.PlaceOf(s); },
         false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new card for each case also brings new counting sounds, so the play counts below
        // belong to this case alone.
        Build();
        Run();
        XRaySnapshot* s = c.decoy ? Decoy() : puzzle->quest[0].Get();
        XRayTarget* place = c.where(*this, s);
        // With no place given, the drop is at the origin, 2 units below the middle place and so
        // four times the drop radius away from it.
        DragTo(s, place ? place->transform()->position() : Vector3{0, 0, 0});
        harness().StepSeconds(0.5);
        EXPECT_EQ(mistake->plays, c.mistakes);
        EXPECT_EQ(put->plays, c.placed ? 1 : 0);
        if (c.placed) {
            EXPECT_EQ(s->transform()->parent(), place->transform());
            EXPECT_LT(Vector3::Distance(s->Position(), place->transform()->position()), 0.01f);
            EXPECT_FALSE(s->enabled());
            EXPECT_FALSE(s->dragHandler->enabled()) << "a placed snapshot cannot be picked up again";
            EXPECT_EQ(puzzle->quest.size(), 2u);
            EXPECT_EQ(puzzle->completed.size(), 1u);
        } else {
            // Whether it missed or hit a wrong place, the snapshot must end under its own root,
            // still draggable and still in the quest.
            EXPECT_EQ(s->transform()->parent(), s->root.Get());
            EXPECT_LT(Vector3::Distance(s->transform()->localPosition(), {0.25f, 0, 0}), 0.01f)
                << "back at its rest on the card";
            EXPECT_NEAR(s->transform()->localScale().x, 1.f, 0.01f);
            EXPECT_TRUE(s->enabled());
            EXPECT_EQ(puzzle->quest.size(), 3u);
        }
        // Destroyed at once, not at the end of the frame, so the old card is gone before the next
        // case builds its own.
        GameObject::DestroyImmediate(root);
        harness().StepFrames(1);
    }
}

TEST_F(CardPuzzleTest, APlacedSnapshotIgnoresFurtherDrags) {
    Build();
    Run();
    XRaySnapshot* s = puzzle->quest[0].Get();
    DragTo(s, PlaceOf(s)->transform()->position());
    harness().StepSeconds(0.5);
    const Vector3 settled = s->Position();
    // DragTo bypasses the disabled handler, so this would move the snapshot if it still reacted to
    // the drag events.
    DragTo(s, {0, -4, 0});
    harness().StepSeconds(0.5);
    EXPECT_LT(Vector3::Distance(s->Position(), settled), 0.01f);
    EXPECT_EQ(put->plays, 1);
    EXPECT_EQ(mistake->plays, 0);
}

TEST_F(CardPuzzleTest, ThePuzzleCompletesWhenTheLastSnapshotHasSettledAndPutsTheCardBackTogether) {
    Build();
    Run();
    std::vector<XRaySnapshot*> placed;
    // The quest shrinks as snapshots are placed, so the order is copied out before the first drag.
    for (const auto& s : std::vector(puzzle->quest)) placed.push_back(s.Get());
    for (std::size_t i = 0; i + 1 < placed.size(); ++i) {
        DragTo(placed[i], PlaceOf(placed[i])->transform()->position());
        harness().StepSeconds(0.4);
    }
    DragTo(placed.back(), PlaceOf(placed.back())->transform()->position());
    // The two waits bracket the settling: it must still be going on 0.15 seconds after the release
    // and be over by 0.25.
    harness().StepSeconds(0.15);
    EXPECT_EQ(callbacks, 0) << "the last snapshot is still settling";
    EXPECT_EQ(complete->plays, 0);
    harness().StepSeconds(0.1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(complete->plays, 1);
    EXPECT_TRUE(puzzle->completed.empty());
    for (XRaySnapshot* s : placed) {
        EXPECT_EQ(s->transform()->parent(), s->root.Get()) << s->gameObject()->name();
        // On completion the snapshots go to their roots' exact origin, not to the 0.25 rest offset
        // that a rejected drop returns to.
        EXPECT_EQ(s->transform()->localPosition(), Vector3{});
        EXPECT_TRUE(s->enabled());
    }
    // The extra second would expose a completion that was scheduled twice.
    harness().StepSeconds(1);
    EXPECT_EQ(callbacks, 1) << "the puzzle calls back once";
}

TEST_F(CardPuzzleTest, TheDropIsJudgedWhereTheSnapshotIsNotWhereTheFingerLetGo) {
    Build();
    Run();
    XRaySnapshot* s = puzzle->quest[0].Get();
    const Vector3 place = PlaceOf(s)->transform()->position();
    // Dragged onto its place, let go with the pointer far away: it is put.
    DragTo(s, place, Vector3{0, -4.5f, 0});
    harness().StepSeconds(0.5);
    EXPECT_EQ(put->plays, 1);

    // Picked up and let go over its place without having moved there: it goes back.
    XRaySnapshot* other = puzzle->quest[0].Get();
    Game::PointerDragHandler& h = *other->dragHandler;
    h.On_DragBegin.Invoke(h, other->Position());
    // No drag event came between, so the snapshot still lies on the card while the release point
    // is over its place. Judging by the finger would put it and raise the count to 2.
    h.On_DragEnd.Invoke(h, PlaceOf(other)->transform()->position());
    harness().StepSeconds(0.5);
    EXPECT_EQ(put->plays, 1);
    EXPECT_EQ(other->transform()->parent(), other->root.Get());
}

TEST_F(CardPuzzleTest, PickingUpTheDemonstratedSnapshotKeepsItWhereTheTipCarriedIt) {
    Build();
    Run();
    // Just past the 5 second idle limit, so the demonstration has begun but has most of its one
    // second drag ahead.
    harness().StepSeconds(5.1);
    ASSERT_NE(tip->tutorial, nullptr) << "the tip demonstrates after the idle time";
    XRaySnapshot* shown = tip->target.Get();
    ASSERT_NE(shown, nullptr);
    const Vector3 start = shown->Position();
    harness().StepSeconds(0.6);
    const Vector3 carried = shown->Position();
    // Guards the check below: if the tip had not moved the snapshot, staying put would prove
    // nothing.
    ASSERT_GT(Vector3::Distance(carried, start), 0.3f) << "the demonstration moves the snapshot";

    Game::PointerDragHandler& h = *shown->dragHandler;
    h.On_DragBegin.Invoke(h, carried);
    harness().StepFrames(1);
    EXPECT_LT(Vector3::Distance(shown->Position(), carried), 0.05f) << "it stays where the tip left it";
    EXPECT_EQ(tip->tutorial, nullptr) << "the finger is gone at once";
    EXPECT_FALSE(tip->isRunning());
    // The finger is let go so that the test does not end in the middle of a drag.
    h.On_DragEnd.Invoke(h, carried);
    harness().StepSeconds(0.5);
}

TEST_F(CardPuzzleTest, PickingUpAnotherSnapshotSendsTheDemonstratedOneBackToItsStart) {
    Build();
    Run();
    harness().StepSeconds(5.1);
    XRaySnapshot* shown = tip->target.Get();
    ASSERT_NE(shown, nullptr);
    const Vector3 start = shown->Position();
    harness().StepSeconds(0.6);
    XRaySnapshot* other = nullptr;
    // The loop keeps the last match; it does not matter which snapshot this is as long as the tip
    // is not carrying it.
    for (const auto& s : puzzle->snapshots)
        if (s.Get() != shown) other = s.Get();
    Game::PointerDragHandler& h = *other->dragHandler;
    h.On_DragBegin.Invoke(h, other->Position());
    harness().StepFrames(1);
    EXPECT_LT(Vector3::Distance(shown->Position(), start), 0.01f);
    EXPECT_NEAR(shown->transform()->localScale().x, 1.f, 0.01f);
    EXPECT_EQ(tip->tutorial, nullptr);
    // Nothing demonstrates again until the child has let go and waited.
    harness().StepSeconds(3);
    // Three seconds is longer than the tip's 2 second pause, so a pause timer left running during
    // the drag would have brought the finger back.
    EXPECT_EQ(tip->tutorial, nullptr);
    h.On_DragEnd.Invoke(h, other->Position());
    harness().StepSeconds(0.5);
}

TEST_F(CardPuzzleTest, ShortDataPlaysThePlacesItCanAndNoPlacesCompletesAtOnce) {
    Build({.places = 3, .snapshots = 2});
    Run();
    EXPECT_TRUE(harness().LogContains(Engine::LogLevel::Error, "2 snapshots for 3 places"))
        << harness().LogText();
    ASSERT_EQ(puzzle->quest.size(), 2u);
    // With two pictures to hand out, the third place is the one left over, and it takes no part in
    // the quest.
    EXPECT_FALSE(puzzle->targets[2]->Sprite()) << "the place without a snapshot stays empty";
    for (const auto& s : std::vector(puzzle->quest))
        DragTo(s.Get(), PlaceOf(s.Get())->transform()->position());
    harness().StepSeconds(0.5);
    EXPECT_EQ(callbacks, 1);

    GameObject::DestroyImmediate(root);
    harness().StepFrames(1);
    // The first half left one callback behind, which would otherwise hide whether the empty card
    // completes.
    callbacks = 0;
    Build({.places = 0, .snapshots = 2});
    Run();
    harness().StepFrames(2);
    EXPECT_EQ(callbacks, 1) << "nothing to place: solved as soon as the card is in";
}

TEST_F(CardPuzzleTest, LeavingMidPuzzleLeavesNoFingerAndNoCallback) {
    Build();
    Run();
    harness().StepSeconds(5.5);
    ASSERT_NE(tip->tutorial, nullptr);
    GameObject::Destroy(root);
    // Long enough for the tip's drag, return and pause to run out, so leftovers of the destroyed
    // card would act while the test is watching.
    harness().StepSeconds(3);
    EXPECT_EQ(callbacks, 0);
    // The finger pool is shared and outlives the card, so a finger still taken would be missing
    // for later tutorials.
    for (Kormo_Tutorials::Finger* f : Kormo_Tutorials::FingerManager::Fingers())
        EXPECT_TRUE(f->isAvaliable()) << "every finger is back in the pool";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Exception, "")) << harness().LogText();
}

}  // namespace
