// The application-event agent: pause, focus and quit re-raised as static events, the agent
// made on the first subscription, and the preferences saved on quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/testing/harness.h"
#include "framework/core/application_event_agent.h"

namespace {

using Kormo::ApplicationEventAgent;

// Sends focus, pause and quit through the runtime and checks what reaches the listeners of the
// agent's static events. The first test starts without an agent, so it has to come before any
// subscription in its own body. The quit test follows a value from a quit listener through the
// preferences file and back.
class ApplicationEventsTest : public ::testing::Test {
protected:
    Engine::Testing::Harness harness;
};

TEST_F(ApplicationEventsTest, EngineEventsAreReRaisedInOrder) {
    EXPECT_EQ(ApplicationEventAgent::Instance(), nullptr);
    std::vector<std::string> seen;
    // Kept in a variable because the removal further down needs the same delegate again; the focus
    // listener is passed as a temporary and is not removed.
    Engine::Delegate<void(bool)> onPause([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
    ApplicationEventAgent::OnPause() += onPause;
    EXPECT_NE(ApplicationEventAgent::Instance(), nullptr) << "subscribing creates the agent";
    ApplicationEventAgent::OnFocus() +=
        Engine::Delegate<void(bool)>([&](bool f) { seen.push_back(f ? "focus" : "blur"); });

    Engine::Runtime::SendApplicationFocus(false);
    Engine::Runtime::SendApplicationPause(true);
    Engine::Runtime::SendApplicationPause(false);
    Engine::Runtime::SendApplicationFocus(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));

    ApplicationEventAgent::OnPause() -= onPause;
    Engine::Runtime::SendApplicationPause(true);
    // Still the four entries from above: a fifth would mean the removed pause listener was called.
    EXPECT_EQ(seen.size(), 4u) << "an unsubscribed callback is not called";
}

TEST_F(ApplicationEventsTest, QuitRaisesOnQuitThenSavesThePreferences) {
    const auto dir = Engine::Testing::TempDir() / "kormo-appevents-prefs";
    // Clears what an earlier run left behind, for instance when the ASSERT below ended the test
    // before its own clean-up.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Engine::PlayerPrefs::SetFilePath(dir / "preferences.json");

    bool quitSeen = false;
    ApplicationEventAgent::OnQuit() += Engine::Action([&] {
        quitSeen = true;
        // Written by a quit listener: must still reach the file.
        Engine::PlayerPrefs::SetInt("written-on-quit", 7);
    });
    Engine::Runtime::SendApplicationQuit();
    EXPECT_TRUE(quitSeen);

    Engine::PlayerPrefs::Reset();
    Engine::PlayerPrefs::SetFilePath(dir / "preferences.json");
    // An ASSERT, since the value check below means nothing unless the file was read.
    ASSERT_TRUE(Engine::PlayerPrefs::Load());
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("written-on-quit"), 7) << "quit saves the preferences at once";
    Engine::PlayerPrefs::Reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
