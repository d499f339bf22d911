// The shipped scenes on a 4:3 tablet screen (1024 x 768): everything the child must see and tap
// stays wholly on the screen at the scene's main moments, panels that wait to slide in stay
// wholly off it, and a 16:9 screen keeps the scenes' own camera size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/shipped_game.h"
#include "engine/core/object.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// An object by name: its pivot, or a rectangle's whole area, and `margin` world units more on
// every side (about half the size of a kid, a pit, or the panel that a point stands for).
struct Place {
    const char* name;
    float margin = 0;
};

struct Screen {
    const char* scene;
    // Seconds the scene plays on its own before the look.
    double seconds;
    std::vector<Place> onScreen;
    // Wholly outside the screen: what waits there to slide in.
    std::vector<Place> offScreen = {};
};

// The scene booted straight into on a screen of `width` x `height`.
struct Opened {
    explicit Opened(const std::string& scene, int width, int height) {
        Engine::RendererDef r;
        r.width = width;
        r.height = height;
        EXPECT_TRUE(Engine::Renderer::Init(r));
        boot = std::make_unique<Kormo::Testing::TestBoot>(Professions::Testing::ShippedGameBoot(scene));
        EXPECT_TRUE(boot->booted());
        // The boot starts the engine afresh, the platform's screen with it; the canvases lay
        // themselves out over the platform's screen.
        Engine::Platform::SetScreenSize(width, height);
        boot->harness().StepFrames(2);
    }
    ~Opened() { Engine::Platform::Reset(); }
    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

void PrintTo(const Screen& screen, std::ostream* os) {
    *os << screen.scene << " after " << screen.seconds << " s";
}

// Finds inactive objects too: the trays wait hidden for the first order.
const Engine::GameObject* FindAny(const std::string& name) {
    for (const Engine::Transform* t : Engine::GameObject::FindObjectsOfType<Engine::Transform>(true))
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

struct Box {
    float left, bottom, right, top;
};

// The place's box on the screen in pixels (origin bottom-left).
Box ScreenBox(const Engine::GameObject& object, float margin, const Engine::Camera& camera) {
    std::vector<Engine::Vector3> points;
    const Engine::RectTransform* rect = object.rectTransform();
    Engine::Canvas* canvas = object.GetComponentInParent<Engine::Canvas>();
    while (canvas && !canvas->isRootCanvas())
        canvas = canvas->transform()->parent()->GetComponentInParent<Engine::Canvas>();
    if (rect && canvas) {
        // As the draw pass and the event system do before they use a canvas.
        canvas->ApplyLayout();
        Engine::Vector3 corners[4];
        rect->GetWorldCorners(corners);
        points.assign(corners, corners + 4);
        // Screen-space canvases are laid out in screen pixels already.
        if (canvas->renderMode == Engine::RenderMode::WorldSpace)
            for (auto& p : points) p = camera.WorldToScreenPoint(p);
    } else {
        const Engine::Vector3 at = object.transform()->position();
        for (float dx : {-margin, margin})
            for (float dy : {-margin, margin})
                points.push_back(camera.WorldToScreenPoint(at + Engine::Vector3{dx, dy, 0}));
    }
    Box box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const auto& p : points) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    if (rect && canvas) {
        const float grow = margin * camera.pixelsPerUnit();
        box = {box.left - grow, box.bottom - grow, box.right + grow, box.top + grow};
    }
    return box;
}

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << ", " << b.bottom << ") to (" << b.right << ", " << b.top << ")";
}

class TabletScreenTest : public ::testing::TestWithParam<Screen> {};

TEST_P(TabletScreenTest, EverythingToSeeIsWhollyOnTheScreenAndWhatWaitsIsWhollyOff) {
    const Screen& screen = GetParam();
    Opened opened(screen.scene, kWidth, kHeight);
    opened.boot->harness().StepSeconds(screen.seconds);
    const Engine::Camera* camera = Engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    // Half a pixel for the rounding of the layout.
    constexpr float e = 0.5f;
    for (const Place& place : screen.onScreen) {
        const Engine::GameObject* object = FindAny(place.name);
        ASSERT_NE(object, nullptr) << place.name;
        const Box b = ScreenBox(*object, place.margin, *camera);
        EXPECT_TRUE(b.left >= -e && b.bottom >= -e && b.right <= kWidth + e && b.top <= kHeight + e)
            << place.name << " is not wholly on the screen: " << b;
    }
    for (const Place& place : screen.offScreen) {
        const Engine::GameObject* object = FindAny(place.name);
        ASSERT_NE(object, nullptr) << place.name;
        const Box b = ScreenBox(*object, place.margin, *camera);
        EXPECT_TRUE(b.right <= e || b.left >= kWidth - e || b.top <= e || b.bottom >= kHeight - e)
            << place.name << " shows on the screen while it waits: " << b;
    }
}

TEST_P(TabletScreenTest, AWideScreenKeepsTheScenesCameraSize) {
    Opened opened(GetParam().scene, 1280, 720);
    ASSERT_NE(Engine::Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Engine::Camera::main()->orthographicSize, 5);
}

// The fireman's street on either screen: its ground reaches the bottom edge, with no strip of
// the camera's sky colour under the grass (the 4:3 camera sees further down than the 16:9 one).
TEST(TabletGroundTest, TheFiremansGroundReachesTheBottomEdgeOnBothScreens) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{kWidth, kHeight}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Opened opened("Fireman", size.width, size.height);
        const Engine::Camera* camera = Engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        const Engine::Color sky = camera->backgroundColor;
        // The boot started the engine afresh, without a picture to read: draw one.
        ASSERT_TRUE(Engine::Renderer::Init({.headless = true, .width = size.width, .height = size.height}));
        opened.boot->harness().StepFrames(1);
        const auto isSky = [&](Engine::Color c) {
            return std::fabs(c.r - sky.r) < 0.02f && std::fabs(c.g - sky.g) < 0.02f &&
                   std::fabs(c.b - sky.b) < 0.02f;
        };
        int skyPixels = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < size.width; x += 4)
                if (isSky(Engine::Renderer::ReadPixel(x, y))) ++skyPixels;
        EXPECT_EQ(skyPixels, 0) << "sky shows in the bottom 8 rows";
    }
}

constexpr float kKid = 0.6f;
constexpr float kPit = 0.8f;
constexpr float kCart = 1.2f;
// Half the sizes of the pilot's panels, in world units.
constexpr float kDial = 1.15f;
constexpr float kCounter = 1.35f;
constexpr float kArrow = 1.05f;

INSTANTIATE_TEST_SUITE_P(
    Games, TabletScreenTest,
    ::testing::Values(
        Screen{
            "LibraryGame", 0, {{"Shelf 1"}, {"Shelf 2"}, {"Shelf 3"}, {"Shelf 4"}, {"Shelf 5"}, {"Shelf 6"}}},
        Screen{"IceCream", 0, {{"Tray Cone"}, {"Tray Sundae"}, {"Tray ShavedIce"}}},
        Screen{"DoctorRoom", 0, {{"Curtain"}, {"Chair"}, {"Cabin"}}},
        Screen{"Fireman",
               0,
               {{"Window 1"},
                {"Window 2"},
                {"Window 3"},
                {"Window 4"},
                {"Window 5"},
                {"Window 6"},
                {"Hydrant"}}},
        // The intro's street with the skip button, then the road once the camera rests on it:
        // every pit, both ends of the roller's and of the painter's way.
        Screen{"RoadRepair", 1, {{"Intro Car 1", kPit}, {"Skip Button"}}},
        Screen{"RoadRepair",
               9,
               {{"Pit 1", kPit},
                {"Pit 2", kPit},
                {"Pit 3", kPit},
                {"Pit 4", kPit},
                {"Pit 5", kPit},
                {"Roller Left", kPit},
                {"Roller Right", kPit},
                {"Painter Left", kPit},
                {"Painter Right", kPit},
                {"Repairman", kKid}}},
        // The first heap's rocks, and the astronaut and the cart once they have come in.
        Screen{"Astronaut",
               8,
               {{"Heap 1 Rock 1", kKid},
                {"Heap 1 Rock 2", kKid},
                {"Heap 1 Rock 3", kKid},
                {"Astronaut", kKid},
                {"Cart", kCart},
                {"Task Panel"}}},
        // The dial, the star counter and the arrows wait off the screen, then slide in; the
        // points they slide back to at the flight's end lie off the screen by their sizes.
        Screen{"Pilot", 0, {{"Skip Button"}}, {{"Dial"}, {"Star Counter"}, {"Up Button"}, {"Down Button"}}},
        Screen{"Pilot",
               8,
               {{"Dial"}, {"Star Counter"}, {"Up Button"}, {"Down Button"}, {"Player Plane", kKid}},
               {{"Dial Hidden Point", kDial},
                {"Star Counter Hidden Point", kCounter},
                {"Up Button Hidden Point", kArrow},
                {"Down Button Hidden Point", kArrow}}},
        Screen{"MainMenu",
               1,
               {{"Kid Zumbel", kKid},
                {"Kid Rhino", kKid},
                {"Kid Cat", kKid},
                {"Kid Dog", kKid},
                {"Kid Pig", kKid},
                {"Kid Raccoon", kKid},
                {"PlayButton"},
                {"PauseButton"},
                {"SoundToggle"},
                {"LanguageButton"}}},
        // The class and the teacher, with the board waiting above; then the board with its
        // professions.
        Screen{"SchoolRoom",
               0,
               {{"Kid Zumbel", kKid},
                {"Kid Rhino", kKid},
                {"Kid Cat", kKid},
                {"Kid Dog", kKid},
                {"Kid Pig", kKid},
                {"Kid Raccoon", kKid},
                {"Teacher", kKid}},
               {{"Board"}}},
        Screen{"SchoolRoom", 4, {{"Board"}, {"Profession Pilot"}}}),
    [](const auto& info) {
        return std::string(info.param.scene) + "After" +
               std::to_string(static_cast<int>(info.param.seconds)) + "s";
    });

}  // namespace
