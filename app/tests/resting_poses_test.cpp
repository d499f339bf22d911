// The built character rigs pose their resting loops fewer times a second (breathing and
// nodding, a few pixels of motion) and every action every frame: a jump, a cheer or a walk at
// the lower rate would stutter.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/anim/skeleton_data.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/testing/harness.h"

namespace {

using Engine::SkeletonData;

TEST(RestingPoses, OnlyTheRestingLoopsOfTheRigsTakeFewerPosesASecond) {
    Engine::Testing::Harness harness;
    Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
    Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    struct Rig {
        std::string path;
        std::set<std::string> resting;
    };
    std::vector<Rig> rigs = {{"Characters/Teacher", {"Idle"}}};
    for (const char* kid : {"Zumbel", "Rhino", "Cat", "Dog", "Pig", "Raccoon"})
        rigs.push_back({std::string("Characters/Kids/") + kid, {"Idle", "IdleSit", "Idle1", "doctor_idle"}});
    for (const Rig& rig : rigs) {
        const auto data = SkeletonData::Load(rig.path);
        ASSERT_NE(data, nullptr) << rig.path << "\n" << harness.LogText();
        std::set<std::string> marked;
        for (const Engine::AnimationData& clip : data->animations()) {
            if (clip.posesPerSecond <= 0) continue;
            marked.insert(clip.name);
            // Fewer than 12 poses a second no longer reads as one smooth breath.
            EXPECT_GE(clip.posesPerSecond, 12) << rig.path << " " << clip.name;
            EXPECT_LT(clip.posesPerSecond, 60) << rig.path << " " << clip.name;
        }
        EXPECT_EQ(marked, rig.resting) << rig.path << ": the clips posed fewer times a second";
    }
    Engine::Resources::SetBuiltRoot("");
}

}  // namespace
