// The key listener: the back key reported once per press, every listed key to every
// subscriber, nothing during a scene transition, and the agent enabled only while heard.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/testing/harness.h"
#include "framework/scenes/key_listener.h"
#include "framework/scenes/scene_loader.h"

namespace {

using Engine::KeyCode;
using Kormo::KeyListener;

// Drives the listener with simulated input: Press holds a key down for one frame and releases it
// for another, while record appends whatever the listener reports to pressed. Each test subscribes
// record first, presses keys or changes the key list, and compares the whole vector, so order and
// repeats count as well as presence. KeyListener is reached through static calls, so the fixture
// holds no listener of its own.
class KeyListenerTest : public ::testing::Test {
protected:
    void Press(KeyCode key) {
        Engine::Input::SimulateKeyDown(key);
        harness.StepFrames(1);
        Engine::Input::SimulateKeyUp(key);
        harness.StepFrames(1);
    }
    Engine::Testing::Harness harness;
    std::vector<KeyCode> pressed;
    // Kept as a member so that the same callback object can be given to += and later to -=.
    KeyListener::KeyCallback record{[this](KeyCode key) { pressed.push_back(key); }};
};

TEST_F(KeyListenerTest, BackKeyIsReportedOncePerPressAndOtherKeysOnlyWhenListed) {
    KeyListener::OnKeyPressed() += record;
    Press(KeyCode::Escape);
    Press(KeyCode::A);
    EXPECT_EQ(pressed, (std::vector<KeyCode>{KeyCode::Escape})) << "only listed keys are reported";

    std::vector<KeyCode> second;
    KeyListener::AddKey(KeyCode::A, KeyListener::KeyCallback([&](KeyCode key) { second.push_back(key); }));
    KeyListener::AddKey(KeyCode::A);
    EXPECT_EQ(KeyListener::Keys().size(), 2u) << "a key is listed once";
    Press(KeyCode::A);
    Press(KeyCode::Escape);
    EXPECT_EQ(pressed, (std::vector<KeyCode>{KeyCode::Escape, KeyCode::A, KeyCode::Escape}));
    // second came in with key A, yet it gets Escape too: a callback is not tied to the key it was
    // added with. It lacks the first Escape because it subscribed later.
    EXPECT_EQ(second, (std::vector<KeyCode>{KeyCode::A, KeyCode::Escape}))
        << "every subscriber receives every listed key";
}

TEST_F(KeyListenerTest, BackKeyIsIgnoredDuringASceneTransition) {
    KeyListener::OnKeyPressed() += record;
    Kormo::SceneManagement::SceneLoaderBase::SwitchToScene("MainMenu", 1.f);
    ASSERT_TRUE(Kormo::SceneManagement::SceneLoaderBase::IsLoadingLevel());
    Press(KeyCode::Escape);
    EXPECT_TRUE(pressed.empty()) << "the back key must not be reported while a transition runs";
}

TEST_F(KeyListenerTest, AgentIsEnabledOnlyWhileSomeoneListens) {
    KeyListener::OnKeyPressed() += record;
    ASSERT_NE(KeyListener::Instance(), nullptr) << "subscribing creates the agent";
    EXPECT_TRUE(KeyListener::Instance()->enabled());
    KeyListener::OnKeyPressed() -= record;
    EXPECT_FALSE(KeyListener::Instance()->enabled()) << "the last unsubscribe disables the agent";

    KeyListener::OnKeyPressed() += record;
    // record is still subscribed here, so this shows that a subscriber without a listed key is not
    // enough to keep the agent on.
    KeyListener::RemoveKey(KeyCode::Escape);
    EXPECT_FALSE(KeyListener::Instance()->enabled()) << "an empty key list disables the agent";
    KeyListener::AddKey(KeyCode::Escape);
    EXPECT_TRUE(KeyListener::Instance()->enabled()) << "listing a key again with a subscriber enables it";
    Press(KeyCode::Escape);
    EXPECT_EQ(pressed, (std::vector<KeyCode>{KeyCode::Escape}));
}

}  // namespace
