// Particle systems: live counts over time for a rate and lifetime, bursts, stopping with
// and without clearing, the end of a cycle without loop, pausing, the pool's limit, and
// scene data with drawing.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/anim_module.h"
#include "engine/anim/particles.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Counts living particles at exact moments and compares them with numbers worked out from rate,
// lifetime and bursts. Most tests take a system from Fountain, change a field or two, advance
// whole frames through Step and read the count. The last test loads a system from scene text
// instead and looks at a rendered pixel. Counts come out exact because the frame time and the
// lifetime leave nothing to rounding or chance.
const std::string kData = (std::filesystem::path(__FILE__).parent_path() / "data").string();

// Fountain adds its component in code and needs no registered types; the scene data test registers
// them for itself.
class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override { harness.UseAssets(kData); }

    // 16 particles a second living 0.5 s: with frames of 1/32 s, one is born every second
    // frame and lives 16 frames, so 8 are alive in steady state.
    ParticleSystem* Fountain() {
        GameObject* o = GameObject::Create("Fountain");
        // Kept inactive while the fields are set, so that play on awake begins with these values
        // and not with the defaults.
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->rateOverTime = 16;
        // Equal ends of the range give every particle the same life of 0.5 s, which the exact
        // counts rely on; the speed may vary, as it does not affect them.
        ps->startLifetime = {0.5f, 0.5f};
        ps->startSpeed = {1, 2};
        ps->duration = 1;
        ps->SetSprite("Sprites/Spark");
        o->SetActive(true);
        return ps;
    }
    void Step(float seconds) { harness.StepFrames(static_cast<int>(seconds * 32 + 0.5f)); }

    Testing::Harness harness{1.0 / 32};
};

TEST_F(ParticlesTest, LiveCountFollowsRateAndLifetime) {
    ParticleSystem* ps = Fountain();
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
    // Each pair is a further step and the count after it: 0.25 s x 16 = 4, at 0.5 s 8, and from
    // then on a death matches each birth.
    const std::pair<float, int> expected[] = {{0.25f, 4}, {0.25f, 8}, {0.5f, 8}, {1.0f, 8}};
    float at = 0;
    for (auto [step, count] : expected) {
        Step(step);
        at += step;
        EXPECT_EQ(ps->particleCount(), count) << "at " << at << " s";
    }
}

TEST_F(ParticlesTest, BurstsComeAtTheirTimeInEachCycle) {
    ParticleSystem* ps = Fountain();
    ps->rateOverTime = 0;
    // The second burst repeats: 3 particles at 0.25 s and 3 more at 0.25 + 0.125 = 0.375 s.
    ps->bursts = {{.time = 0, .count = 5}, {.time = 0.25f, .count = 3, .cycles = 2, .interval = 0.125f}};
    // This one frame puts the later checks just past the bursts, at 0.28125, 0.40625 and 1.03125
    // s. By the last of them all 11 of the first cycle are gone, the youngest having died at 0.875
    // s.
    Step(0.03125f);
    EXPECT_EQ(ps->particleCount(), 5) << "the burst at 0 s";
    Step(0.25f);
    EXPECT_EQ(ps->particleCount(), 8) << "the first of the repeated burst at 0.25 s";
    Step(0.125f);
    EXPECT_EQ(ps->particleCount(), 11) << "the second at 0.375 s";
    Step(0.625f);
    EXPECT_EQ(ps->particleCount(), 5) << "the first cycle's have died; the next cycle's burst at 1 s";
}

TEST_F(ParticlesTest, StopWithAndWithoutClearing) {
    ParticleSystem* ps = Fountain();
    Step(1);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "the living particles play out";
    EXPECT_EQ(ps->particleCount(), 8);
    // No births replace the dead now, so 0.25 s, half a lifetime, takes half of the 8.
    Step(0.25f);
    EXPECT_EQ(ps->particleCount(), 4);
    Step(0.25f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    Step(1);
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0) << "clearing removes them at once";
    EXPECT_FALSE(ps->isPlaying());
    Step(0.5f);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, WithoutLoopEmissionEndsWithTheCycle) {
    ParticleSystem* ps = Fountain();
    ps->looping = false;
    // Births end at 1 s, so at 1.25 s the living are those born after 0.75 s: 0.25 x 16 = 4. The
    // last of them dies by 1.5 s, before the next check at 1.75 s.
    Step(1.25f);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 4) << "the last ones born before 1 s";
    Step(0.5f);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticlesTest, StandsStillWhilePausedUnlessUnscaled) {
    ParticleSystem* ps = Fountain();
    Step(0.25f);
    Time::SetTimeScale(0);
    Step(1);
    EXPECT_EQ(ps->particleCount(), 4) << "no births and no deaths while paused";
    EXPECT_FLOAT_EQ(ps->time(), 0.25f);
    ps->useUnscaledTime = true;
    // The same 0.25 s of births that gave 4 before the pause now adds 4 more.
    Step(0.25f);
    EXPECT_EQ(ps->particleCount(), 8);
    Time::SetTimeScale(1);
}

TEST_F(ParticlesTest, ThePoolCapsTheCount) {
    ParticleSystem* ps = Fountain();
    ps->maxParticles = 3;
    ps->Stop(true);
    ps->Play();
    // Emit adds particles without a frame passing; of the 10 asked for, the limit leaves 3.
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticlesTest, SceneDataLoadsAndTheParticlesDraw) {
    TypeRegistry::Reset();
    RegisterCoreTypes();
    RegisterRenderTypes();
    RegisterAnimTypes();
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 100, .height = 100}));
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 0.5f;
    Scene scene = SceneManager::CreateScene("Sparks");
    SceneManager::SetActiveScene(scene);
    std::string error;
    // With no speed and a box of no size the particle stays at the origin, straight ahead of the
    // camera. It is at most one frame old when drawn, so the fade over its 1 s life has taken
    // about 3 percent of its alpha at most.
    ASSERT_TRUE(SceneFile::LoadTextInto(R"({"objects": [{"name": "Sparks", "components": [
        {"type": "ParticleSystem", "fields": {"sprite": "Sprites/Spark", "rateOverTime": 0,
         "startSpeed": [0, 0], "startSize": [4, 4], "shape": "Box", "boxSize": [0, 0],
         "startLifetime": [1, 1], "simulationSpace": "World", "colorOverLifetime": [[1, 1, 1, 1], [1, 1, 1, 0]],
         "bursts": [{"time": 0, "count": 1}]}}]}]})",
                                        "Scenes/Sparks.json", scene, error))
        << error;
    auto* ps = harness.Find("Sparks")->GetComponent<ParticleSystem>();
    EXPECT_EQ(ps->shape, ParticleShape::Box);
    harness.StepFrames(1);
    EXPECT_EQ(ps->particleCount(), 1);
    Color c = Renderer::ReadPixel(50, 50);
    EXPECT_GT(c.r, 0.8f) << "the yellow spark at the centre";
    EXPECT_GT(c.g, 0.6f);

    std::string bad;
    // "Cone" is not accepted as a shape, and the error has to name the field so that the author of
    // the scene can find it.
    EXPECT_FALSE(SceneFile::LoadTextInto(
        R"({"objects": [{"name": "S", "components": [{"type": "ParticleSystem", "fields": {"shape": "Cone"}}]}]})",
        "Scenes/Bad.json", scene, bad));
    EXPECT_NE(bad.find("shape"), std::string::npos) << bad;
    // The fixture has no TearDown, so the test removes the types it registered.
    TypeRegistry::Reset();
}

}  // namespace
}  // namespace Engine
