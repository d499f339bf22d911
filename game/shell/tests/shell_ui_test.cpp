// The shell's interface components on the framework's test boot: the progress panel's timing,
// pops, ticks and slide-out, the skip overlay, the number label, the main-menu kids' joy, and
// the camera adjustment for 4:3 and 16:9 screens (with taps still landing on a flattened kid).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/anim/skeleton.h"
#include "engine/audio/audio_device.h"
#include "engine/core/time.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/virtual_camera.h"
#include "engine/testing/tones.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "framework/localization/localization_manager.h"
#include "framework/testing/test_boot.h"
#include "framework/testing/tone_storage.h"
#include "game/shell/camera_aspect.h"
#include "game/shell/counter_ui.h"
#include "game/shell/cutscene_handler.h"
#include "game/shell/main_menu_character.h"
#include "game/shell/progress_indicator.h"
#include "game/shell/shell_ui_types.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/toolkit_types.h"

namespace {

using Kormo::Testing::ToneStorage;

using Engine::GameObject;
using Engine::Vector3;
using Kormo::AudioController;
using Kormo::StreamGroup;

void RegisterTypes() {
    Game::RegisterToolkitTypes();
    Game::RegisterSoundTypes();
    Game::RegisterShellUITypes();
}

// The boot with one-second tones "Show", "Hide", "Pop" and "Happy" to play by name.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() : boot({.afterFirstScene = false, .registerTypes = RegisterTypes}) {}

    void SetUp() override {
        ASSERT_TRUE(Engine::AudioDevice::Open({}));
        Engine::AudioDevice::SetCapture(true);
        auto storage = std::make_unique<ToneStorage>();
        for (const char* name : {"Show", "Hide", "Pop", "Happy"})
            storage->Add(Engine::Testing::MakeTone({.name = name, .seconds = 1.f}));
        Kormo::LocalizationManager::Initialize(std::move(storage), ::Languages::Language::English);
    }

    // Sounds of that name playing in the effects group.
    static int Playing(const std::string& name) {
        int count = 0;
        for (const auto& sound : AudioController::GetGroup(StreamGroup::FX).GetAllPlaying())
            if (sound->GetClip() && sound->GetClip()->name() == name) ++count;
        return count;
    }

    Kormo::Testing::TestBoot boot;
};

// A panel of four items that slides from x -300 (hidden) to x 0 (shown), set up on an
// inactive object and activated as a scene would be.
class ProgressIndicatorTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        auto* owner = GameObject::Create("Progress");
        owner->SetActive(false);
        auto* panel = GameObject::Create("Panel", owner->transform());
        panel->EnsureRectTransform()->anchoredPosition = {-300, 0};
        auto* shown = GameObject::Create("Visible", owner->transform());
        shown->EnsureRectTransform()->anchoredPosition = {0, 0};
        auto* hidden = GameObject::Create("Hidden", owner->transform());
        hidden->EnsureRectTransform()->anchoredPosition = {-300, 0};
        indicator = owner->AddComponent<Game::ProgressIndicator>();
        indicator->panel = panel->rectTransform();
        indicator->visiblePoint = shown->rectTransform();
        indicator->hidenPoint = hidden->rectTransform();
        for (int i = 0; i < 4; ++i) {
            auto* root = GameObject::Create("Item " + std::to_string(i), panel->transform());
            root->EnsureRectTransform();
            auto* mark = GameObject::Create("Mark", root->transform());
            mark->SetActive(false);
            indicator->items.push_back(
                {.Root = root->transform(), .render = root->AddComponent<Engine::Image>(), .mark = mark});
        }
        indicator->targetItemScale = {1.2f, 1.2f, 1};
        indicator->showTime = 0.5f;
        indicator->hideTime = 0.4f;
        indicator->showItemTime = 0.2f;
        indicator->ease = Engine::Ease::Linear;
        indicator->showClip = "Show";
        indicator->hideClip = "Hide";
        indicator->showItemClip = "Pop";
        panel->SetActive(false);
        owner->SetActive(true);
    }

    Engine::Transform* Root(int i) const { return indicator->items[static_cast<std::size_t>(i)].Root.Get(); }
    GameObject* Mark(int i) const { return indicator->items[static_cast<std::size_t>(i)].mark.Get(); }
    GameObject* Panel() const { return indicator->panel->gameObject(); }

    Game::ProgressIndicator* indicator = nullptr;
};

TEST_F(ProgressIndicatorTest, ShowReportsTheTimeUntilTheLastItemAndPopsTheItemsInOrder) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Root(i)->localScale(), Vector3::Zero()) << "item " << i << " at start";
    const float time = indicator->Show();
    EXPECT_FLOAT_EQ(time, 1.3f) << "0.5 s slide and 4 pops of 0.2 s";
    EXPECT_TRUE(Panel()->activeSelf());
    EXPECT_EQ(Playing("Show"), 1) << "the show sound with the slide";

    boot.harness().StepSeconds(0.45);
    EXPECT_EQ(Root(0)->localScale(), Vector3::Zero()) << "no pop while the panel slides";
    EXPECT_EQ(Playing("Pop"), 0);
    boot.harness().StepSeconds(0.15);
    EXPECT_GT(Root(0)->localScale().x, 0.f) << "the first item pops once the slide ended";
    EXPECT_EQ(Root(1)->localScale(), Vector3::Zero()) << "one after another";
    EXPECT_EQ(Playing("Pop"), 1) << "a pop sound as each item starts";
    EXPECT_FLOAT_EQ(indicator->panel->anchoredPosition.x, 0.f) << "slid to the shown point";

    boot.harness().StepSeconds(0.8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Root(i)->localScale(), (Vector3{1.2f, 1.2f, 1})) << "item " << i << " fully shown by 1.3 s";
    EXPECT_EQ(Playing("Pop"), 4);
}

TEST_F(ProgressIndicatorTest, CompleteTicksTheItemsInTurnAndAnIndexTickChangesNothingTwice) {
    indicator->Show();
    boot.harness().StepSeconds(1.4);
    for (int i = 0; i < 3; ++i) indicator->Complete();
    EXPECT_EQ(indicator->previous, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Mark(i)->activeSelf()) << "item " << i << " ticked";
    EXPECT_FALSE(Mark(3)->activeSelf()) << "the fourth is still to do";

    indicator->Complete(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Mark(i)->activeSelf());
    EXPECT_FALSE(Mark(3)->activeSelf()) << "ticking item 1 again changes nothing visible";
    EXPECT_EQ(indicator->previous, 3) << "nor which item ticks next";

    boot.harness().ClearLog();
    indicator->Complete(7);
    indicator->Complete(-1);
    EXPECT_FALSE(Mark(3)->activeSelf()) << "an index outside the items ticks nothing";
    EXPECT_EQ(boot.harness().CountLog("no item"), 2) << boot.harness().LogText();
}

TEST_F(ProgressIndicatorTest, HideDuringThePopsStopsThemAndResetsTheItemsWhenTheSlideEnds) {
    indicator->Show();
    boot.harness().StepSeconds(0.8);  // the first item shown, the second popping
    ASSERT_GT(Root(1)->localScale().x, 0.f);
    const Vector3 first = Root(0)->localScale(), second = Root(1)->localScale();
    indicator->Hide();
    EXPECT_EQ(Playing("Hide"), 1);
    boot.harness().StepSeconds(0.2);
    EXPECT_EQ(Root(1)->localScale(), second) << "the pops stopped where they were";
    EXPECT_EQ(Root(2)->localScale(), Vector3::Zero()) << "no further pop";
    EXPECT_EQ(Root(0)->localScale(), first) << "items keep their scale while the panel slides out";
    EXPECT_TRUE(Panel()->activeSelf());
    EXPECT_LT(indicator->panel->anchoredPosition.x, 0.f) << "sliding out";

    boot.harness().StepSeconds(0.3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Root(i)->localScale(), Vector3::Zero()) << "item " << i << " reset";
    EXPECT_FALSE(Panel()->activeSelf()) << "the panel is put away when the slide ends";
    EXPECT_FLOAT_EQ(indicator->panel->anchoredPosition.x, -300.f);
}

TEST_F(ProgressIndicatorTest, HideDuringTheSlideInNeverPopsTheItemsOfAPanelGoneAway) {
    indicator->Show();
    boot.harness().StepSeconds(0.2);
    indicator->Hide();
    boot.harness().StepSeconds(1.5);
    EXPECT_FALSE(Panel()->activeSelf());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Root(i)->localScale(), Vector3::Zero()) << "item " << i;
    EXPECT_EQ(Playing("Pop"), 0) << "the killed slide-in started no pops";
}

TEST_F(ProgressIndicatorTest, ShowWithSpritesPutsEachSpriteOnItsItem) {
    const std::vector<Engine::Sprite> sprites = {Engine::Sprite::Load("Sprites/Star"),
                                                 Engine::Sprite::Load("Sprites/Sun")};
    EXPECT_FLOAT_EQ(indicator->Show(sprites), 1.3f);
    EXPECT_EQ(indicator->items[0].render->sprite, sprites[0].texture());
    EXPECT_EQ(indicator->items[1].render->sprite, sprites[1].texture());
    EXPECT_FALSE(indicator->items[2].render->sprite) << "items beyond the sprites keep theirs";
}

// A cutscene that completes when skipped, counting what happens to it.
class TestCutscene : public Engine::Component, public Game::ICutscene {
    ENGINE_COMPONENT(TestCutscene)
public:
    void Run(Engine::Action onComplete) override { OnComplete(std::move(onComplete)); }
    void Skip() override {
        ++skips;
        Finish();
    }
    void OnComplete(Engine::Action action) override { actions.push_back(std::move(action)); }
    void Finish() {
        auto run = std::move(actions);
        actions.clear();
        for (auto& action : run)
            if (action) action();
    }
    int skips = 0;
    std::vector<Engine::Action> actions;
};

class CutsceneHandlerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        auto* overlay = GameObject::Create("Skip Overlay");
        overlay->SetActive(false);
        button = GameObject::Create("Skip", overlay->transform())->AddComponent<Engine::Button>();
        handler = overlay->AddComponent<Game::CutsceneHandler>();
        handler->skipButton = button;
        cutscene = GameObject::Create("Cutscene")->AddComponent<TestCutscene>();
    }
    Engine::Button* button = nullptr;
    Game::CutsceneHandler* handler = nullptr;
    TestCutscene* cutscene = nullptr;
};

TEST_F(CutsceneHandlerTest, TheSkipButtonSkipsTheCurrentCutsceneWhichHidesTheOverlay) {
    cutscene->Run({});
    handler->Handle(*cutscene);
    EXPECT_TRUE(handler->gameObject()->activeSelf()) << "the overlay shows while the cutscene runs";
    EXPECT_EQ(handler->current(), cutscene);
    button->onClick.Invoke();
    EXPECT_EQ(cutscene->skips, 1);
    EXPECT_EQ(handler->current(), nullptr) << "the skipped cutscene is forgotten";
    EXPECT_FALSE(handler->gameObject()->activeSelf()) << "its completion hid the overlay";

    cutscene->Run({});
    handler->Handle(*cutscene);
    cutscene->Finish();
    EXPECT_FALSE(handler->gameObject()->activeSelf()) << "a cutscene that ends by itself hides it too";
}

TEST_F(CutsceneHandlerTest, ASkipPressWithNoCurrentCutsceneIsIgnored) {
    handler->Show();
    button->onClick.Invoke();
    EXPECT_TRUE(handler->gameObject()->activeSelf()) << "nothing to skip, nothing changes";

    cutscene->Run({});
    handler->Handle(*cutscene);
    button->onClick.Invoke();
    handler->Show();
    button->onClick.Invoke();
    EXPECT_EQ(cutscene->skips, 1) << "a second press does not skip the same cutscene again";

    handler->Handle(*cutscene);
    Engine::Object::Destroy(cutscene->gameObject());
    boot.harness().StepFrames(1);
    EXPECT_EQ(handler->current(), nullptr) << "a destroyed cutscene reads as none";
    button->onClick.Invoke();
    EXPECT_TRUE(handler->gameObject()->activeSelf());
}

TEST_F(ShellTest, CounterShowsTheValueInDecimal) {
    auto* object = GameObject::Create("Counter");
    auto* text = object->AddComponent<Engine::Text>();
    auto* counter = object->AddComponent<Game::CounterUI>();
    counter->countText = text;
    for (int value : {0, 7, 120, -3}) {
        counter->UpdateValue(value);
        EXPECT_EQ(text->text, std::to_string(value));
    }
}

// A kid with "Idle" (1 s, looping) and "Joy" (0.6 s) clips, a click handler and a happy sound.
class MainMenuCharacterTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        auto data = Engine::SkeletonData::Parse(
            R"({"bones": [{"name": "root"}],
                "animations": [{"name": "Idle", "duration": 1}, {"name": "Joy", "duration": 0.6}]})",
            "kid");
        ASSERT_NE(data, nullptr);
        auto* kid = GameObject::Create("Kid");
        kid->SetActive(false);
        skeleton = kid->AddComponent<Engine::SkeletonAnimation>();
        skeleton->SetSkeletonData(data);
        click = kid->AddComponent<Game::PointerClickHandler>();
        auto* sound = kid->AddComponent<Game::Sound>();
        sound->soundName = "Happy";
        auto* animations = kid->AddComponent<Game::MainMenu::CharacterAnimationController>();
        animations->skeleton = skeleton;
        character = kid->AddComponent<Game::MainMenu::Character>();
        character->joyTime = 1.5f;
        character->clickHandler = click;
        character->animations = animations;
        character->happySound = sound;
        kid->SetActive(true);
        boot.harness().StepFrames(1);
    }
    std::string Clip() const {
        auto entry = skeleton->GetCurrent(0);
        return entry ? entry->animationName() : "";
    }

    Engine::SkeletonAnimation* skeleton = nullptr;
    Game::PointerClickHandler* click = nullptr;
    Game::MainMenu::Character* character = nullptr;
};

TEST_F(MainMenuCharacterTest, ATapRejoicesOnceIgnoresFurtherTapsAndReturnsToIdle) {
    EXPECT_EQ(Clip(), "Idle") << "idles from the first frame";
    EXPECT_TRUE(skeleton->GetCurrent(0)->loop);

    click->Click();
    EXPECT_EQ(Clip(), "Joy");
    EXPECT_FALSE(skeleton->GetCurrent(0)->loop) << "the joy clip plays once";
    EXPECT_EQ(Playing("Happy"), 1);
    boot.harness().StepSeconds(0.5);
    const auto joy = skeleton->GetCurrent(0);
    click->Click();
    character->OnClick();
    EXPECT_EQ(skeleton->GetCurrent(0), joy) << "taps during the joy do not restart it";
    EXPECT_EQ(Playing("Happy"), 1) << "nor play the sound again";

    boot.harness().StepSeconds(1.1);
    EXPECT_EQ(Clip(), "Idle") << "back to idle after the joy time";
    EXPECT_TRUE(skeleton->GetCurrent(0)->loop);
    boot.harness().StepFrames(1);
    EXPECT_EQ(Playing("Happy"), 0) << "the happy sound stops with the joy";

    click->Click();
    EXPECT_EQ(Clip(), "Joy") << "listening again";
}

TEST_F(MainMenuCharacterTest, TheJoyWaitsOnScaledTime) {
    click->Click();
    Engine::Time::SetTimeScale(0);
    boot.harness().StepSeconds(2);
    EXPECT_EQ(Clip(), "Joy") << "the joy holds while the game is paused";
    Engine::Time::SetTimeScale(1);
    boot.harness().StepSeconds(1.6);
    EXPECT_EQ(Clip(), "Idle");
}

// The camera adjustment on screens of several shapes.
class CameraAspectTest : public ShellTest {
protected:
    void TearDown() override { Engine::Platform::Reset(); }

    // A screen of that size, a camera of size 5 and two objects to resize, adjusted as the
    // scene starts.
    CameraAspectBehaviour* Adjust(int width, int height) {
        Engine::Platform::SetScreenSize(width, height);
        EXPECT_TRUE(Engine::Renderer::Init({.width = width, .height = height}));
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Engine::Camera>();
        camera->orthographicSize = 5;
        if (!Engine::EventSystem::current())
            GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();

        kid = GameObject::Create("Kid");
        kid->transform()->SetPosition({2, -1, 0});
        kid->AddComponent<Engine::BoxCollider2D>();
        clicks = 0;
        kid->AddComponent<Game::PointerClickHandler>()->OnClick.Add([this] { ++clicks; });
        auto* kidResize = kid->AddComponent<Resize>();
        kidResize->xOffset = 0.5f;
        kidResize->yOffset = -0.25f;
        kidResize->scale = 0.8f;
        tree = GameObject::Create("Tree");
        tree->transform()->SetLocalScale({1.5f, 1.5f, 1});
        auto* treeResize = tree->AddComponent<Resize>();
        treeResize->xOffset = -1;

        virtualCamera = GameObject::Create("Street Camera")->AddComponent<Engine::VirtualCamera>();
        virtualCamera->orthographicSize = 5;

        auto* owner = GameObject::Create("Aspect");
        owner->SetActive(false);
        auto* behaviour = owner->AddComponent<CameraAspectBehaviour>();
        behaviour->toResize = {kidResize, treeResize};
        behaviour->virtualCameras = {virtualCamera};
        behaviour->cameraZoom16_9 = 5.5f;
        behaviour->cameraZoom4_3 = 6.5f;
        behaviour->camToResize = camera;
        owner->SetActive(true);
        return behaviour;
    }

    Engine::Camera* camera = nullptr;
    Engine::VirtualCamera* virtualCamera = nullptr;
    GameObject* kid = nullptr;
    GameObject* tree = nullptr;
    int clicks = 0;
};

TEST_F(CameraAspectTest, FourByThreeMovesAndFlattensTheListedObjects) {
    CameraAspectBehaviour* behaviour = Adjust(1024, 768);
    EXPECT_EQ(behaviour->AspectCode(), 133);
    EXPECT_FALSE(behaviour->AspectCheck());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 6.5f);
    EXPECT_FLOAT_EQ(virtualCamera->orthographicSize, 6.5f) << "the virtual camera that drives it too";
    EXPECT_EQ(kid->transform()->localPosition(), (Vector3{2.5f, -1.25f, 0}));
    EXPECT_EQ(kid->transform()->localScale(), (Vector3{0.8f, 0.8f, 0})) << "z scale 0, as the data says";
    EXPECT_EQ(tree->transform()->localPosition(), (Vector3{-1, 0, 0}));
    EXPECT_EQ(tree->transform()->localScale(), (Vector3{1.5f, 1.5f, 1})) << "scale 0 keeps the scale";

    // The flattened kid still takes taps at its place, and its placement stays finite.
    const Vector3 inverse = kid->transform()->InverseTransformPoint({2.5f, -1.25f, 0});
    EXPECT_TRUE(std::isfinite(inverse.x) && std::isfinite(inverse.y) && std::isfinite(inverse.z));
    boot.harness().StepFrames(1);  // the virtual camera's first frame
    ASSERT_TRUE(boot.harness().TapWorld({2.5f, -1.25f})) << boot.harness().LogText();
    EXPECT_EQ(clicks, 1) << "a tap on the flattened kid";
    ASSERT_TRUE(boot.harness().TapWorld({-2.f, 2.f}));
    EXPECT_EQ(clicks, 1) << "a tap beside it misses";
}

TEST_F(CameraAspectTest, SixteenByNineSetsOnlyTheCameraSizeAndWiderScreensNothing) {
    struct Case {
        int width, height, code;
        bool check;
        float size;
    };
    for (const Case c : {Case{1280, 720, 177, true, 5.5f}, Case{1440, 720, 200, false, 5.f},
                         Case{2000, 1000, 200, false, 5.f}, Case{1600, 1000, 160, true, 5.f}}) {
        CameraAspectBehaviour* behaviour = Adjust(c.width, c.height);
        EXPECT_EQ(behaviour->AspectCode(), c.code) << c.width << "x" << c.height;
        EXPECT_EQ(behaviour->AspectCheck(), c.check) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.size) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(virtualCamera->orthographicSize, c.size) << c.width << "x" << c.height;
        EXPECT_EQ(kid->transform()->localPosition(), (Vector3{2, -1, 0})) << "nothing resized";
        EXPECT_EQ(kid->transform()->localScale(), Vector3::One());
        for (GameObject* o : {camera->gameObject(), virtualCamera->gameObject(), kid, tree})
            Engine::Object::Destroy(o);
        boot.harness().StepFrames(1);
    }
}

}  // namespace
