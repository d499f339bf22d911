// Input state: per-frame edges, the one pointer stream for mouse and touch, and the SDL
// pump's translation (back key, window rows, quit and focus).
#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/platform.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Drives the input state through its public calls and checks what a game would read after each
// frame. The plain tests queue Simulate* events and step the harness, since nothing queued is
// visible before the next Input phase. The SdlPump tests push real SDL events instead, so they
// also cover the translation from SDL and need the event subsystem, a known screen size and the
// installed pump, all prepared by the fixture.
TEST(Input, KeyDownLastsOneFrame) {
    Testing::Harness harness;
    Input::SimulateKeyDown(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "queued input applies in the next Input phase";
    harness.StepFrames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    harness.StepFrames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "down is true for one frame only";
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape)) << "the key is still held";
    Input::SimulateKeyUp(KeyCode::Escape);
    harness.StepFrames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

// Lookup ignores case, and both an unknown and an empty name give None.
TEST(Input, KeyNamesRoundTrip) {
    EXPECT_EQ(KeyCodeFromName("escape"), KeyCode::Escape);
    EXPECT_EQ(KeyCodeFromName("Alpha3"), KeyCode::Alpha3);
    EXPECT_EQ(KeyCodeFromName("F12"), KeyCode::F12);
    EXPECT_EQ(KeyCodeFromName("NoSuchKey"), KeyCode::None);
    EXPECT_EQ(KeyCodeFromName(""), KeyCode::None);
    // Starts at 1 to skip None and stops before Count, so a key added to the enum without a
    // matching name fails here, with its number in the message.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i)
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(static_cast<KeyCode>(i))), static_cast<KeyCode>(i)) << i;
}

TEST(Input, MouseButtonEdgesAndPosition) {
    Testing::Harness harness;
    // The default arguments make this the mouse's left button.
    Input::SimulatePointerDown({10, 20});
    harness.StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::mousePosition(), (Vector3{10, 20, 0}));
    EXPECT_EQ(Input::touchCount(), 0) << "the mouse is not a touch";
    // Move and up are queued together and applied in one frame: the button reads released, the
    // position is the later one, and PointerEvents holds these two changes without the earlier
    // down.
    Input::SimulatePointerMove({30, 40});
    Input::SimulatePointerUp({30, 40});
    harness.StepFrames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), (Vector3{30, 40, 0}));
    EXPECT_EQ(Input::PointerEvents().size(), 2u) << "both changes of the frame are kept in order";
    EXPECT_FALSE(Input::GetMouseButtonDown(7)) << "unknown buttons read false";
}

TEST(Input, FirstFingerActsAsTheMouse) {
    Testing::Harness harness;
    // Pointer ids from 0 up are fingers. Both go down in the same frame, and the one pressed first
    // drives button 0 and the mouse position.
    Input::SimulatePointerDown({100, 100}, 0);
    Input::SimulatePointerDown({500, 500}, 1);
    harness.StepFrames(1);
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), (Vector3{100, 100, 0})) << "the second finger must not move the mouse";
    Input::SimulatePointerUp({500, 500}, 1);
    harness.StepFrames(1);
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::GetMouseButton(0)) << "lifting the second finger keeps button 0 held";
    Input::SimulatePointerUp({100, 100}, 0);
    Input::SimulatePointerUp({1, 1}, 5);  // a finger never seen going down is ignored
    harness.StepFrames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // Two ups were queued but just the one for finger 0 is reported; finger 5 leaves no event
    // behind.
    EXPECT_EQ(Input::PointerEvents().size(), 1u);
}

TEST(Input, ResetForgetsHeldInput) {
    {
        // The inner scope ends this harness with Space and a finger held and with A still queued,
        // so the second harness must start without either kind of leftover.
        Testing::Harness harness;
        Input::SimulateKeyDown(KeyCode::Space);
        Input::SimulatePointerDown({1, 1}, 0);
        harness.StepFrames(1);
        Input::SimulateKeyDown(KeyCode::A);
    }
    Testing::Harness harness;
    harness.StepFrames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::A)) << "queued events do not survive a reset";
    EXPECT_EQ(Input::touchCount(), 0);
}

// Sets up SDL's event queue without opening a window. The harness member is constructed before
// SetUp runs, so the pump is installed after it; the order matters because a Runtime::Reset turns
// the pump off again.
class SdlPump : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this subsystem the pump returns at once and pushed events would never be read.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // A fixed height gives the row conversion a known result.
        Platform::SetScreenSize(800, 600);
        Input::InstallSdlPump();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        Platform::Reset();
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on failure, so the check is for exactly 1.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Zero-initialising leaves repeat at 0, so the pump takes a key down as a fresh press. The
    // scancode is the one keysym field the pump reads.
    static SDL_Event Key(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        return e;
    }
    Testing::Harness harness;
};

TEST_F(SdlPump, AndroidBackIsEscape) {
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK));
    harness.StepFrames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the back key should read as Escape";
    // Both events are drained by one pump, so the release of one key and the press of another show
    // in the same frame.
    Push(Key(SDL_KEYUP, SDL_SCANCODE_AC_BACK));
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    harness.StepFrames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
}

TEST_F(SdlPump, MouseRowsBecomeBottomLeftPixels) {
    // The zeroed which field differs from SDL_TOUCH_MOUSEID, so the pump treats this as a real
    // mouse.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 0;
    Push(e);
    harness.StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), (Vector3{10, 599, 0})) << "the top row of a 600 px window is y = 599";
}

// One step must handle both events; the new size differs from the fixture's 800 x 600, so the size
// checks cannot pass by default.
TEST_F(SdlPump, QuitAndWindowEventsReachTheRuntime) {
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1024;
    resize.window.data2 = 768;
    Push(resize);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    harness.StepFrames(1);
    EXPECT_TRUE(Runtime::quitRequested());
    EXPECT_EQ(Platform::ScreenWidth(), 1024);
    EXPECT_EQ(Platform::ScreenHeight(), 768);
}

}  // namespace
}  // namespace Engine
