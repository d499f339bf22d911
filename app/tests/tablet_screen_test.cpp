// The shipped games on a 4:3 tablet screen (1024 x 768): everything the child must see and tap
// stays on the screen, and a 16:9 screen keeps the games' own camera size.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/registry.h"
#include "engine/core/object.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "framework/scenes/scene_loader.h"
#include "framework/startup/framework_types.h"
#include "framework/testing/test_boot.h"

namespace {

struct Screen {
    const char* scene;
    // Objects the child must find on the screen, at their pivots.
    std::vector<const char*> places;
};

Kormo::Testing::TestBootDef ShippedScene(const std::string& scene) {
    Kormo::Testing::TestBootDef def;
    def.firstScene = scene;
    def.registerTypes = [] {
        const auto all = Professions::TypeModules();
        for (auto registerTypes : all.subspan(Kormo::FrameworkTypeModules().size())) registerTypes();
    };
    return def;
}

// The scene booted straight into on a screen of `width` x `height`.
struct Opened {
    explicit Opened(const std::string& scene, int width, int height) {
        Engine::Platform::SetScreenSize(width, height);
        Engine::RendererDef r;
        r.width = width;
        r.height = height;
        EXPECT_TRUE(Engine::Renderer::Init(r));
        boot = std::make_unique<Kormo::Testing::TestBoot>(ShippedScene(scene));
        EXPECT_TRUE(boot->booted());
        boot->harness().StepFrames(2);
    }
    ~Opened() { Engine::Platform::Reset(); }
    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

void PrintTo(const Screen& screen, std::ostream* os) {
    *os << screen.scene;
}

// Finds inactive objects too: the trays wait hidden for the first order.
const Engine::GameObject* FindAny(const std::string& name) {
    for (const Engine::Transform* t : Engine::GameObject::FindObjectsOfType<Engine::Transform>(true))
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

class TabletScreenTest : public ::testing::TestWithParam<Screen> {};

TEST_P(TabletScreenTest, EveryPlaceToTapIsOnTheScreen) {
    const Screen& screen = GetParam();
    Opened opened(screen.scene, 1024, 768);
    const Engine::Camera* camera = Engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    for (const char* name : screen.places) {
        const Engine::GameObject* place = FindAny(name);
        ASSERT_NE(place, nullptr) << name;
        const Engine::Vector3 at = camera->WorldToScreenPoint(place->transform()->position());
        EXPECT_TRUE(at.x >= 0 && at.x <= 1024 && at.y >= 0 && at.y <= 768)
            << name << " is off the screen at (" << at.x << ", " << at.y << ")";
    }
}

TEST_P(TabletScreenTest, AWideScreenKeepsTheGamesCameraSize) {
    Opened opened(GetParam().scene, 1280, 720);
    ASSERT_NE(Engine::Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Engine::Camera::main()->orthographicSize, 5);
}

INSTANTIATE_TEST_SUITE_P(Games, TabletScreenTest,
                         ::testing::Values(Screen{"LibraryGame",
                                                  {"Shelf 1", "Shelf 2", "Shelf 3", "Shelf 4", "Shelf 5",
                                                   "Shelf 6"}},
                                           Screen{"IceCream", {"Tray Cone", "Tray Sundae", "Tray ShavedIce"}},
                                           Screen{"DoctorRoom", {"Curtain", "Chair", "Cabin"}},
                                           Screen{"Fireman",
                                                  {"Window 1", "Window 2", "Window 3", "Window 4", "Window 5",
                                                   "Window 6", "Hydrant"}}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
