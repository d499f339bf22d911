// Countdowns on scaled time, drawn values and quests: expiry, loops, time scale 0, one
// countdown per timer, the owner rule, the draw ranges, and quests without repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "game/toolkit/quests.h"
#include "game/toolkit/timers.h"

using namespace Engine;
using Game::Components::RandomizedTimer;
using Game::Components::Timer;
using Game::Components::TimerComponent;

namespace {

// Makes one kind of timer with a fixed limit of `seconds`.
struct TimerKind {
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::function<TimerComponent*(GameObject*, float seconds, bool loop)> make;
};

const TimerKind kKinds[] = {
    {"Timer",
     [](GameObject* o, float s, bool loop) {
         auto* t = o->AddComponent<Timer>();
         t->maxTime = s;
         t->SetLoop(loop);
         return t;
     }},
    {"RandomizedTimer",
     [](GameObject* o, float s, bool loop) {
         auto* t = o->AddComponent<RandomizedTimer>();
         // Equal ends make every draw come out as s, so the same expected times hold for both
         // kinds.
         t->maxTime = {s, s, std::nullopt};
         t->SetLoop(loop);
         return t;
     }},
};

class TimerKindTest : public ::testing::TestWithParam<TimerKind> {
protected:
    // Members are built in this order, so the harness stands before the host object is created.
    Testing::Harness harness;
    GameObject* host = GameObject::Create("Host");
    int calls = 0;
    Action count{[this] { ++calls; }};
};

TEST_P(TimerKindTest, CallsBackOnceAfterItsTimeOfGameTime) {
    TimerComponent* t = GetParam().make(host, 2, false);
    t->Run(count);
    // 1.9 s is short of the limit of 2; the next step brings the total to 2.1.
    harness.StepSeconds(1.9);
    EXPECT_EQ(calls, 0);
    harness.StepSeconds(0.2);
    EXPECT_EQ(calls, 1);
    harness.StepSeconds(3);
    EXPECT_EQ(calls, 1) << "no loop: once";
    // Without loop, Count returns after the first expiry, which ends the routine.
    EXPECT_FALSE(t->isRunning());
}

TEST_P(TimerKindTest, StandsStillAtTimeScaleZero) {
    TimerComponent* t = GetParam().make(host, 2, false);
    // Set before Run, because the countdown takes its first step at once and should add 0 there
    // too.
    Time::SetTimeScale(0);
    t->Run(count);
    harness.StepSeconds(10);
    EXPECT_EQ(calls, 0) << "paused game time never expires";
    Time::SetTimeScale(1);
    harness.StepSeconds(2.1);
    EXPECT_EQ(calls, 1);
}

TEST_P(TimerKindTest, LoopsCallBackAtEachExpiry) {
    TimerComponent* t = GetParam().make(host, 1, true);
    t->Run(count);
    // Expiries fall at about 1, 2 and 3 s. Each Reset sets the time to 0 and drops what ran over
    // the limit, so the lateness adds up and the extra 0.05 s leaves room for it.
    harness.StepSeconds(3.05);
    EXPECT_EQ(calls, 3);
    t->Stop();
    harness.StepSeconds(3);
    EXPECT_EQ(calls, 3);
}

TEST_P(TimerKindTest, ASecondRunReplacesTheRunningCountdown) {
    TimerComponent* t = GetParam().make(host, 2, false);
    int other = 0;
    t->Run(count);
    harness.StepSeconds(1);
    // Run replaces the action and the routine but not the time: counting goes on from about 1 s,
    // so 1.1 s more reaches the limit of 2.
    t->Run([&other] { ++other; });
    harness.StepSeconds(1.1);
    EXPECT_EQ(calls + other, 1) << "one countdown: the action runs once, not twice";
    EXPECT_EQ(other, 1) << "the later action is the one kept";
    harness.StepSeconds(4);
    EXPECT_EQ(calls + other, 1);
}

TEST_P(TimerKindTest, TheOwnersDestructionEndsTheCountdownUnrun) {
    // A loop would go on calling each second, so the unchanged count after 3 s more comes from the
    // owner's destruction.
    TimerComponent* t = GetParam().make(host, 1, true);
    GameObject* owner = GameObject::Create("Owner");
    t->Run(count, owner);
    harness.StepSeconds(1.05);
    ASSERT_EQ(calls, 1);
    Object::Destroy(owner);
    harness.StepSeconds(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t->isRunning());
}

TEST_P(TimerKindTest, TheTimersObjectsDestructionEndsItToo) {
    TimerComponent* t = GetParam().make(host, 1, false);
    t->Run(count);
    // Destroyed before the limit of 1 s, so not even the first expiry may come.
    Object::Destroy(host);
    harness.StepSeconds(2);
    EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TimerKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimerTest, StopThenRunCountsFromZeroOnATimerAndOnFromWhereItWasOnARandomizedOne) {
    Testing::Harness harness;
    GameObject* host = GameObject::Create("Host");
    auto* plain = host->AddComponent<Timer>();
    plain->maxTime = 2;
    auto* drawn = host->AddComponent<RandomizedTimer>();
    drawn->maxTime = {2, 2, std::nullopt};
    int plainCalls = 0, drawnCalls = 0;
    plain->Run([&] { ++plainCalls; });
    drawn->Run([&] { ++drawnCalls; });
    harness.StepSeconds(1.5);
    // Timer::Stop resets the time to 0; RandomizedTimer::Stop leaves the 1.5 s counted.
    plain->Stop();
    drawn->Stop();
    EXPECT_FLOAT_EQ(plain->elapsed(), 0);
    EXPECT_GT(drawn->elapsed(), 1.4f);
    plain->Run([&] { ++plainCalls; });
    drawn->Run([&] { ++drawnCalls; });
    // One second more takes the randomized timer to 2.5 s, past its limit of 2, and the plain one
    // only to 1.0 s. The plain one expires during the next step, which brings it to 2.1 s.
    harness.StepSeconds(1.0);
    EXPECT_EQ(drawnCalls, 1) << "continued from 1.5 s";
    EXPECT_EQ(plainCalls, 0) << "started again from 0";
    harness.StepSeconds(1.1);
    EXPECT_EQ(plainCalls, 1);
}

TEST(TimerTest, ARandomizedTimerDrawsANewLimitAfterEachExpiry) {
    Testing::Harness harness;
    Random::InitState(7);
    auto* t = GameObject::Create("Host")->AddComponent<RandomizedTimer>();
    t->maxTime = {0.5f, 1.5f, std::nullopt};
    t->SetLoop(true);
    // The nullopt above dropped any earlier draw; this draws the first limit from the new range.
    t->Reset();
    std::set<float> limits;
    // Count calls the action before Reset draws again, so Value still gives the limit that has
    // just been reached.
    t->Run([&] { limits.insert(t->maxTime.Value()); });
    // Limits of at most 1.5 s allow at least six expiries in 10 s, and only four distinct values
    // are asked for.
    harness.StepSeconds(10);
    EXPECT_GE(limits.size(), 4u) << "each expiry draws again";
    for (float l : limits) {
        EXPECT_GE(l, 0.5f);
        EXPECT_LE(l, 1.5f);
    }
}

TEST(RandomizedValueTest, IntsIncludeMinAndExcludeMaxOverManyDraws) {
    Random::InitState(11);
    Game::RandomizedInt r{1, 3, std::nullopt};
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(r.Next());
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    Game::RandomizedInt empty{4, 4, std::nullopt};
    EXPECT_EQ(empty.Next(), 4) << "an empty range yields its min";
}

TEST(RandomizedValueTest, FloatsStayInTheRangeAndKeepTheirDraw) {
    Random::InitState(3);
    Game::RandomizedFloat f{2, 3, std::nullopt};
    // No value is stored yet, so this first call draws; the next one returns the stored number.
    const float first = f.Value();
    EXPECT_EQ(f.Value(), first) << "Value keeps the last draw";
    for (int i = 0; i < 1000; ++i) {
        const float v = f.Next();
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 3);
    }
    EXPECT_EQ(f.Value(), *f.value);
}

TEST(QuestTest, AUniqueQuestNeverRepeatsAnItem) {
    std::vector<std::string> pool{"fire", "police", "doctor", "cook", "pilot"};
    Game::RandomQuestGenerator<std::string> generator(pool);
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        Random::InitState(seed);
        // 5 is the whole pool, the tightest case: one repeat would leave an item out.
        for (int n : {1, 3, 5}) {
            Game::Quest<std::string> quest = generator.GenerateUnique(n);
            std::vector<std::string> items;
            while (quest.MoveNext()) items.push_back(quest.Current());
            ASSERT_EQ(items.size(), static_cast<std::size_t>(n));
            std::set<std::string> unique(items.begin(), items.end());
            ASSERT_EQ(unique.size(), items.size()) << "seed " << seed << ", " << n << " items";
        }
    }
}

TEST(QuestTest, PastThePoolsSizeItemsRepeatAndGenerateDrawsFromTheWholePool) {
    Random::InitState(5);
    const int pool[] = {1, 2, 3};
    Game::RandomQuestGenerator<int> generator(pool);
    Game::Quest<int> quest = generator.GenerateUnique(5);
    std::vector<int> items;
    while (quest.MoveNext()) items.push_back(quest.Current());
    ASSERT_EQ(items.size(), 5u);
    // The first three items must use up the pool of three; only the fourth and fifth may repeat.
    EXPECT_EQ(std::set<int>(items.begin(), items.begin() + 3), (std::set<int>{1, 2, 3}));

    Game::Quest<int> drawn = generator.Generate(50);
    int count = 0;
    while (drawn.MoveNext()) {
        EXPECT_TRUE(drawn.Current() >= 1 && drawn.Current() <= 3);
        ++count;
    }
    EXPECT_EQ(count, 50);
    // Without a count, the quest is as long as the pool.
    EXPECT_EQ(generator.Generate().Count(), 3u);
}

TEST(QuestTest, AQuestIsItsOwnEnumeratorOverTheListItself) {
    Testing::Harness harness;
    std::vector<int> list{10, 20};
    Game::Quest<int> quest(list);
    EXPECT_THROW(quest.Current(), std::out_of_range) << "before the first item";
    // GetEnumerator gives the quest itself, so this step also moves quest to its first item.
    ASSERT_TRUE(quest.GetEnumerator().MoveNext());
    EXPECT_EQ(quest.Current(), 10);
    list[1] = 25;  // the quest sees the list, not a copy
    ASSERT_TRUE(quest.MoveNext());
    EXPECT_EQ(quest.Current(), 25);
    EXPECT_FALSE(quest.MoveNext());
    EXPECT_FALSE(quest.MoveNext()) << "stays at the end";
    quest.Reset();
    ASSERT_TRUE(quest.MoveNext());
    EXPECT_EQ(quest.Current(), 10);
    EXPECT_THROW(quest.GetRandomElement(), std::logic_error);

    GameObject* owner = GameObject::Create("Round");
    Game::Quest<int> owned(list, owner);
    ASSERT_TRUE(owned.MoveNext());
    // One item is still left in the list, so the false below is due to the owner and not to the
    // end.
    Object::DestroyImmediate(owner);
    EXPECT_FALSE(owned.MoveNext()) << "the owner's destruction ends the quest";
}

}  // namespace
