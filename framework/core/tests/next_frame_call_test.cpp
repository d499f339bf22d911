// The next-frame queue: duplicates, one-time calls, batched saves, actions that add
// actions, failures, and adds from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/testing/harness.h"
#include "framework/core/next_frame_call.h"

namespace {

using Engine::Action;
using Kormo::NextFrameCall;

// Count is a plain function so that every Action made from &Count compares equal, which
// AddOneTimeCall and Contains depend on. Its counter therefore sits outside the fixture, and SetUp
// must reset it for each test.
int runs = 0;
void Count() {
    ++runs;
}

class NextFrameCallTest : public ::testing::Test {
protected:
    void SetUp() override { runs = 0; }
    Engine::Testing::Harness harness;
};

TEST_F(NextFrameCallTest, AddTwiceRunsTwiceAndOneTimeCallTwiceRunsOnce) {
    NextFrameCall::Add(&Count);
    NextFrameCall::Add(&Count);
    harness.StepFrames(1);
    EXPECT_EQ(runs, 2) << "Add keeps duplicates";
    runs = 0;
    NextFrameCall::AddOneTimeCall(&Count);
    NextFrameCall::AddOneTimeCall(&Count);
    EXPECT_TRUE(NextFrameCall::Contains(&Count));
    // Two frames, so that a duplicate postponed to the second one would be counted as well.
    harness.StepFrames(2);
    EXPECT_EQ(runs, 1) << "AddOneTimeCall drops an equal queued action";
    EXPECT_FALSE(NextFrameCall::Contains(&Count));
}

TEST_F(NextFrameCallTest, TenSavePrefsInAFrameSaveOnce) {
    const auto dir = Engine::Testing::TempDir() / "kormo-nextframe-prefs";
    std::filesystem::create_directories(dir);
    Engine::PlayerPrefs::SetFilePath(dir / "preferences.json");
    int saves = 0;
    // Every save that reaches the rename step is one save of the file.
    Engine::PlayerPrefs::SetRenameHookForTests([&](const auto& temp, const auto& target) {
        ++saves;
        // The hook does the move itself, so the file still ends up in its place while the saves
        // are counted.
        std::filesystem::rename(temp, target);
        return true;
    });
    // Each round overwrites the key and asks for a save. The single save comes with the next
    // frame, after all ten writes, and the last value, 9, is the one that remains.
    for (int i = 0; i < 10; ++i) {
        Engine::PlayerPrefs::SetInt("key", i);
        NextFrameCall::SavePrefs();
    }
    harness.StepFrames(2);
    EXPECT_EQ(saves, 1) << "ten SavePrefs in one frame must save once";
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("key"), 9);
    Engine::PlayerPrefs::Reset();
    std::filesystem::remove_all(dir);
}

TEST_F(NextFrameCallTest, ActionAddedByAnActionRunsOnTheNextUpdate) {
    std::vector<long> frames;
    NextFrameCall::Add([&] {
        frames.push_back(static_cast<long>(Engine::Time::frameCount()));
        // The inner action runs after the outer one has ended. That works because it refers to the
        // test's own vector and to no local of the outer lambda.
        NextFrameCall::Add([&] { frames.push_back(static_cast<long>(Engine::Time::frameCount())); });
    });
    harness.StepFrames(1);
    ASSERT_EQ(frames.size(), 1u) << "the added action must not run in the same drain";
    harness.StepFrames(1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(NextFrameCallTest, FailingActionIsLoggedAndTheRestRun) {
    // Queued ahead of Count, so that Count running proves the drain goes on after the throw.
    NextFrameCall::Add([] { throw std::runtime_error("bad"); });
    NextFrameCall::Add(&Count);
    harness.StepFrames(1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "NextFrameCall runtime_error - bad"))
        << harness.LogText();
}

TEST_F(NextFrameCallTest, EmptyActionIsRefused) {
    // Add and AddOneTimeCall must both refuse, with one log line each, which makes the 2 below.
    NextFrameCall::Add(Action());
    NextFrameCall::AddOneTimeCall(Action());
    EXPECT_EQ(harness.CountLog("NextFrameCall Please remove call to empty Action"), 2) << harness.LogText();
    EXPECT_EQ(NextFrameCall::Instance(), nullptr) << "a refused action creates nothing";
}

TEST_F(NextFrameCallTest, QueueRunsBeforeOtherComponentsUpdate) {
    struct Probe : Engine::Component {
        int* seen;
        void Update() override { *seen = runs; }
    };
    // Starts at -1 to tell a probe that never updated from one that updated before the drain and
    // saw 0.
    int seenByProbe = -1;
    // Created before the first Add brings the agent into being, so creation order alone would not
    // put the queue ahead of it.
    Engine::GameObject::Create("Probe")->AddComponent<Probe>()->seen = &seenByProbe;
    NextFrameCall::Add(&Count);
    harness.StepFrames(1);
    EXPECT_EQ(seenByProbe, 1) << "the queue must have drained before a default-order component updates";
}

TEST_F(NextFrameCallTest, EightThreadsAddingAThousandEachRunEightThousand) {
    // Has to happen on the main thread before the workers start, because an Add from another
    // thread does not create the agent.
    NextFrameCall::Init();
    std::atomic<int> ran{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // Relaxed order is enough for the counter: only the sum matters, and it is read after
            // the threads have been joined.
            for (int i = 0; i < 1000; ++i)
                NextFrameCall::Add([&] { ran.fetch_add(1, std::memory_order_relaxed); });
            // Counted after the thread's last Add, so once the count reaches 8 every action is
            // already queued.
            finished.fetch_add(1);
        });
    // Frames run while the threads add, so drains and adds meet.
    while (finished.load() < 8) harness.StepFrames(1);
    for (auto& t : threads) t.join();
    // Picks up actions that were added after the last drain in the loop; without this frame the
    // total could fall short of 8000.
    harness.StepFrames(1);
    EXPECT_EQ(ran.load(), 8000) << "every action added from any thread must run exactly once";
    EXPECT_FALSE(harness.LogContains("another thread")) << "with Init first, no off-thread warning";
}

TEST_F(NextFrameCallTest, AddFromAnotherThreadBeforeInitWaitsForTheAgent) {
    // The thread is joined before the checks, so both adds are complete by then. Two adds and one
    // expected log line show that the warning does not repeat.
    std::thread([] {
        NextFrameCall::Add(&Count);
        NextFrameCall::Add(&Count);
    }).join();
    EXPECT_EQ(NextFrameCall::Instance(), nullptr) << "another thread must never create the agent";
    EXPECT_EQ(harness.CountLog("NextFrameCall.Add from another thread"), 1) << "the warning is logged once";
    // A frame without an agent runs nothing but must not lose the queue either: the two actions
    // are still there after Init.
    harness.StepFrames(1);
    EXPECT_EQ(runs, 0);
    NextFrameCall::Init();
    harness.StepFrames(1);
    EXPECT_EQ(runs, 2) << "queued actions run once the agent exists";
}

}  // namespace
