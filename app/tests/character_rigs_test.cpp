// The character rigs the build makes (tools/content/make_rigs.cpp): the six kids and the
// teacher are found by their resource paths through the built root, with every clip the shell,
// the hub and the mini-games name, moving, resting loops that mostly hold, and with a skin per
// profession.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_data.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/testing/harness.h"

namespace {

using Engine::AnimationData;
using Engine::SkeletonData;

// Each name completes the path "Characters/Kids/" and drives most of the tests below. A kid added
// here therefore needs a rig with every clip and skin listed, and a head and torso picture unlike
// those of the others.
const std::vector<std::string> kKids = {"Zumbel", "Rhino", "Cat", "Dog", "Pig", "Raccoon"};

// The clips of the class kids and those of the player kid.
const std::vector<std::string> kKidClips = {"IdleSit",
                                            "HandUpLoop",
                                            "HandUp",
                                            "HandUpShort",
                                            "Joy",
                                            "Idle",
                                            "IdleSitTalk",
                                            "SitLaugh",
                                            "WalkFoot",
                                            "WalkFootIceCream",
                                            "GetIceCream",
                                            "IceCreamHandUp",
                                            "jump",
                                            "ук",
                                            "taxi_idle",
                                            "spaceman_walk",
                                            "run",
                                            "librarian_take",
                                            "librarian_give",
                                            "fireman_run",
                                            "doctor_idle",
                                            "doctor_action",
                                            "cleaner_idle_2",
                                            "cleaner_idle",
                                            "aviator_idle2",
                                            "aviator_idle1",
                                            "Walk2",
                                            "Walk",
                                            "Idle1"};

// Each kid's rig must have a skin under each of these exact names, holding at least one
// attachment.
const std::vector<std::string> kProfessionSkins = {"taxi_driver", "road_repair", "ice_cream",
                                                   "doctor",      "fireman",     "librarian",
                                                   "astronaut",   "pilot",       "window_cleaner"};

// The fixture sets two static roots, one for the assets and one for the built content where the
// rigs lie. They outlive a test, so TearDown takes the built root back and later tests do not
// inherit it.
class CharacterRigsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
        Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    }
    void TearDown() override { Engine::Resources::SetBuiltRoot(""); }
    // As a member, the harness is constructed before SetUp and destroyed after TearDown, so its
    // log can explain a rig that fails to load.
    Engine::Testing::Harness harness;
};

// True when some bone timeline of the clip moves: two of its keys hold different values.
bool Moves(const AnimationData& clip) {
    // Swapping a picture is not movement, so attachment timelines are passed over.
    for (const auto& line : clip.timelines) {
        if (line.property == Engine::TimelineProperty::Attachment) continue;
        // Each key is compared with the first, not only the last one: a loop with the values 0, 5,
        // 0 ends where it began and still moves. A timeline with one key or none never counts as
        // moving.
        for (const auto& key : line.keys)
            if (key.value != line.keys.front().value) return true;
    }
    return false;
}

// Every attachment of every skin shows a real picture, not the placeholder.
void ExpectPictures(const SkeletonData& rig, const std::string& who) {
    for (const auto& skin : rig.skins())
        for (std::size_t slot = 0; slot < skin.slots.size(); ++slot)
            for (const auto& attachment : skin.slots[slot]) {
                EXPECT_TRUE(attachment.sprite) << who << " " << skin.name << " " << attachment.name;
                // A sprite can be set and still be the placeholder, so both questions are asked.
                EXPECT_FALSE(attachment.sprite.isPlaceholder())
                    << who << " skin " << skin.name << ": " << attachment.sprite.path()
                    << " is a placeholder";
            }
}

TEST_F(CharacterRigsTest, EveryKidHasEveryClipMovingAndASkinPerProfession) {
    for (const std::string& kid : kKids) {
        const auto rig = SkeletonData::Load("Characters/Kids/" + kid);
        ASSERT_NE(rig, nullptr) << kid << ": " << harness.LogText();
        for (const std::string& name : kKidClips) {
            // The lookup gives null for an unknown name, and the checks below dereference the
            // clip, hence the fatal assertion.
            const AnimationData* clip = rig->FindAnimation(name);
            ASSERT_NE(clip, nullptr) << kid << " has no clip " << name;
            EXPECT_GT(clip->duration, 0.1f) << kid << " " << name;
            EXPECT_TRUE(Moves(*clip)) << kid << " " << name << " stands still";
        }
        ASSERT_NE(rig->FindSkin("default"), nullptr) << kid;
        for (const std::string& skin : kProfessionSkins) {
            const auto* found = rig->FindSkin(skin);
            ASSERT_NE(found, nullptr) << kid << " has no skin " << skin;
            std::size_t items = 0;
            // A skin may exist and be empty, so its attachments are counted over all slots: a hat
            // in one slot and a vest in another make 2.
            for (const auto& slot : found->slots) items += slot.size();
            EXPECT_GE(items, 1u) << kid << " " << skin << " adds no hat, vest or tool";
        }
        // FindBone returns an index, so 0 is a valid bone and only a negative value means that it
        // is missing.
        for (const char* bone :
             {"root", "hip", "torso", "head", "armL", "armR", "handL", "handR", "legL", "legR"})
            EXPECT_GE(rig->FindBone(bone), 0) << kid << " has no bone " << bone;
        ExpectPictures(*rig, kid);
    }
    EXPECT_FALSE(harness.LogContains(Engine::LogLevel::Error, "")) << harness.LogText();
}

TEST_F(CharacterRigsTest, EachKidHasItsOwnHeadAndColours) {
    // The sets drop duplicates: if two of the six kids shared a face, heads would hold 5 entries
    // and the size check below would fail.
    std::set<std::string> heads, torsos;
    for (const std::string& kid : kKids) {
        const auto rig = SkeletonData::Load("Characters/Kids/" + kid);
        ASSERT_NE(rig, nullptr) << kid;
        const auto* head = rig->defaultSkin().Find(rig->FindSlot("head"), "head");
        const auto* torso = rig->defaultSkin().Find(rig->FindSlot("torso"), "torso");
        ASSERT_TRUE(head && torso) << kid;
        // The text stored beside the picture's path is compared, not the path, so the same picture
        // under two paths counts once. Texts that cannot be loaded all become the same string, so
        // two of them lower the count as well.
        heads.insert(Engine::Resources::LoadText(head->sprite.path(), ".json").value_or(""));
        torsos.insert(Engine::Resources::LoadText(torso->sprite.path(), ".json").value_or(""));
    }
    EXPECT_EQ(heads.size(), kKids.size()) << "six different faces";
    EXPECT_EQ(torsos.size(), kKids.size()) << "six different shirts";
}

TEST_F(CharacterRigsTest, AnIceCreamShowsOnlyInTheIceCreamClips) {
    const auto rig = SkeletonData::Load("Characters/Kids/Cat");
    ASSERT_NE(rig, nullptr);
    // Timelines name their target by index, so the slot's index is looked up once and compared
    // with line.target below.
    const int item = rig->FindSlot("item");
    ASSERT_GE(item, 0);
    for (const std::string& name : kKidClips) {
        const AnimationData* clip = rig->FindAnimation(name);
        ASSERT_NE(clip, nullptr) << name;
        // This start value equals neither of the expected results, so a clip that has no
        // attachment key for the hand fails whichever result is due.
        std::string shown = "(no key)";
        for (const auto& line : clip->timelines)
            if (line.property == Engine::TimelineProperty::Attachment && line.target == item)
                shown = line.keys.front().attachment;
        // Only the first key is looked at, so this is about what the hand holds as the clip
        // starts. GetIceCream is expected to start with an empty hand.
        const bool iceCream = name == "WalkFootIceCream" || name == "IceCreamHandUp";
        // Every clip sets the hand, so that no clip keeps the ice cream of the one before.
        EXPECT_EQ(shown, iceCream ? "icecream" : "") << name;
    }
}

TEST_F(CharacterRigsTest, TheTeacherIdlesAndTalks) {
    const auto rig = SkeletonData::Load("Characters/Teacher");
    ASSERT_NE(rig, nullptr) << harness.LogText();
    // The spelling counts: "Idle" has a capital and "talk" has none.
    for (const char* name : {"Idle", "talk"}) {
        const AnimationData* clip = rig->FindAnimation(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_TRUE(Moves(*clip)) << name;
    }
    ExpectPictures(*rig, "Teacher");
}

// The loops a character plays while waiting move briefly and then hold the rest pose, so
// that a screen of resting characters needs few frames; the kids' loops differ in length, so
// that the class does not move in step, but not so that some kid is always moving.
TEST_F(CharacterRigsTest, RestingLoopsMoveBrieflyThenHold) {
    struct Resting {
        std::string rig;
        std::string clip;
    };
    // The teacher's loop and four loops for each of six kids make 25 cases.
    std::vector<Resting> resting = {{"Characters/Teacher", "Idle"}};
    for (const std::string& kid : kKids)
        for (const char* clip : {"Idle", "IdleSit", "Idle1", "doctor_idle"})
            resting.push_back({"Characters/Kids/" + kid, clip});
    // Lengths are gathered by clip name in a set, so a size above 1 means that at least two
    // different lengths were seen for that clip.
    std::map<std::string, std::set<float>> lengths;
    for (const Resting& r : resting) {
        Engine::GameObject* o = Engine::GameObject::Create("Resting");
        auto* skeleton = o->AddComponent<Engine::SkeletonAnimation>();
        skeleton->SetSkeletonDataAsset(r.rig);
        ASSERT_NE(skeleton->skeletonData(), nullptr) << r.rig;
        auto entry = skeleton->SetAnimation(0, r.clip, true);
        ASSERT_TRUE(entry) << r.rig << " " << r.clip;
        // The length comes from the entry that is playing, and both the limits and the number of
        // frames to simulate follow from it.
        const float loop = entry->animation().duration;
        EXPECT_GE(loop, 3.f) << r.rig << " " << r.clip;
        EXPECT_LE(loop, 4.5f) << r.rig << " " << r.clip;
        // Two loops at 60 frames a second: the frames in which the pose is changing.
        int moving = 0;
        // 120 is two loops times 60 frames: a loop of 3 s gives 360 frames and one of 4.5 s gives
        // 540.
        const int frames = static_cast<int>(loop * 120);
        for (int f = 0; f < frames; ++f) {
            skeleton->Advance(1.f / 60);
            // Zero means that the pose is changing now; while it holds, the answer is above zero
            // and the frame is not counted.
            if (skeleton->SecondsUntilChange() == 0) ++moving;
        }
        // The limits are per loop, doubled for the two loops played. More than 20 frames is over a
        // third of a second of movement, and 50 frames is about 0.83 s, so a 3 s loop of 180
        // frames rests for at least 130 of them.
        EXPECT_GT(moving, 2 * 20) << r.rig << " " << r.clip << " hardly moves";
        EXPECT_LE(moving, 2 * 50) << r.rig << " " << r.clip << " moves for more than 0.8 s a loop";
        lengths[r.clip].insert(loop);
        // Each object goes before the next one is made, so only one character exists at a time in
        // this part.
        Engine::Object::DestroyImmediate(o);
    }
    EXPECT_GT(lengths["IdleSit"].size(), 1u) << "the seated class does not move in step";
    EXPECT_GT(lengths["Idle"].size(), 1u) << "the kids of the main menu do not move in step";

    // The six kids started together on a resting loop, as a scene starts them: some kid moves
    // in at most a third of 18 s of frames.
    for (const char* clip : {"Idle", "IdleSit"}) {
        // These pointers are only borrowed: they are valid until the game objects are destroyed at
        // the end of each round.
        std::vector<Engine::SkeletonAnimation*> kids;
        for (const std::string& kid : kKids) {
            auto* skeleton = Engine::GameObject::Create(kid)->AddComponent<Engine::SkeletonAnimation>();
            skeleton->SetSkeletonDataAsset("Characters/Kids/" + kid);
            skeleton->SetAnimation(0, clip, true);
            kids.push_back(skeleton);
        }
        int moving = 0;
        const int frames = 18 * 60;
        for (int f = 0; f < frames; ++f) {
            bool any = false;
            for (auto* skeleton : kids) {
                // Every kid must advance in every frame, so this call stands apart from the test
                // below, where || skips the question once some kid is known to be moving. Joined
                // into one expression, the later kids would fall behind.
                skeleton->Advance(1.f / 60);
                any = any || skeleton->SecondsUntilChange() == 0;
            }
            // A frame adds one however many kids move in it, so kids moving at the same moment
            // cost no more than one kid does.
            moving += any;
        }
        // The limit is 360 of 1080 frames. It is tight: a single kid on a 3 s loop plays it 6
        // times in 18 s, and at 50 moving frames a loop would use 300 of them alone. The kids'
        // movements must therefore be short or overlap.
        EXPECT_LE(moving, frames / 3)
            << clip << ": some kid is moving in " << moving << " of " << frames << " frames";
        // The whole game object is destroyed, not just its skeleton component, before the kids for
        // the next clip are created.
        for (auto* skeleton : kids) Engine::Object::DestroyImmediate(skeleton->gameObject());
    }
}

TEST_F(CharacterRigsTest, WithoutTheBuiltRootTheRigsAreMissingAndSaySo) {
    // This undoes only half of SetUp: the assets root stays set, so the test shows that the rigs
    // come from the built root alone.
    Engine::Resources::SetBuiltRoot("");
    EXPECT_EQ(SkeletonData::Load("Characters/Kids/Pig"), nullptr);
    // The error must contain the path that was asked for, so that a build without its content can
    // be recognised from the log.
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "Characters/Kids/Pig")) << harness.LogText();
}

}  // namespace
