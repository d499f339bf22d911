// Remote configuration: the always-ready service off mobile platforms, the cloud service's
// activation and fetch with its listeners handed to the main thread, typed reads with their
// defaults, and the transition that waits for the configuration.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/remote_services.h"
#include "engine/testing/harness.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/scene_loader.h"
#include "framework/services/config_service.h"
#include "framework/services/remote_config.h"

namespace {

using Engine::RuntimePlatform;
using Kormo::Services::KeyNotFound;
using Kormo::Services::RemoteConfig;

// Each test sets the platform before its first RemoteConfig call, because that call picks the
// service and keeps it. The harness is a member, so it is constructed before SetUp runs.
class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As at start-up: the next-frame queue takes work from other threads once it exists.
        Kormo::NextFrameCall::Init();
        // Without this registration the Android tests would find no factory and get the
        // always-ready service.
        Kormo::CloudServices::ConfigService::Register();
    }

    // The same instance that ConfigService takes by default, so values set here are the ones the
    // service reads.
    Engine::RemoteConfigClient& client() { return Engine::RemoteConfigClient::DefaultInstance(); }

    // The client answers on its own threads; the test waits for it as a frame loop would.
    void WaitUntilUpdated() {
        // At most 400 sleeps of 5 ms, about two seconds. No frame is stepped meanwhile, so queued
        // listeners have not run when this returns.
        for (int i = 0; i < 400 && !RemoteConfig::service()->isDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(RemoteConfig::service()->isDone());
    }

    Engine::Testing::Harness harness;
};

TEST_F(RemoteConfigTest, OffMobileTheServiceIsReadyAndEveryReadGivesItsDefault) {
    Engine::Platform::SetCurrent(RuntimePlatform::LinuxPlayer);
    int called = 0;
    // No frame is stepped before the check, so the count of 1 proves a direct call.
    RemoteConfig::Update([&] { ++called; });
    EXPECT_EQ(called, 1) << "the callback runs at once";
    EXPECT_TRUE(RemoteConfig::IsUpdated());
    EXPECT_EQ(RemoteConfig::service()->identifier(), "RemoteConfig update");
    EXPECT_EQ(RemoteConfig::GetString("title", "dflt"), "dflt");
    EXPECT_EQ(RemoteConfig::GetInt("count", 7), 7);
    EXPECT_TRUE(RemoteConfig::GetBool("flag", true));
    EXPECT_TRUE(RemoteConfig::GetDictionary("levels", {}).empty());
    // The same read as above with throwOnNotFound set; the exception arrives with its own type.
    EXPECT_THROW(RemoteConfig::GetInt("count", 7, true), KeyNotFound);
    // Compared with the earlier size, not with zero, so loadables that were already pending do not
    // matter.
    const auto before = Kormo::SceneManagement::SceneLoaderBase::PendingLoadables().size();
    RemoteConfig::UpdateWhileSceneLoading();
    EXPECT_EQ(Kormo::SceneManagement::SceneLoaderBase::PendingLoadables().size(), before)
        << "a ready service holds no transition";
}

TEST_F(RemoteConfigTest, OnMobileListenersRunOnTheFrameAfterTheFetchAndLaterOnesAtOnce) {
    Engine::Platform::SetCurrent(RuntimePlatform::Android);
    client().SetServerValues({{"title", "Hello"}, {"count", "12"}});
    // Must come before Update, which makes and starts the service; otherwise the answers could
    // arrive before the checks of the unfinished state.
    client().HoldResponses(true);
    int early = 0;
    RemoteConfig::Update([&] { ++early; });
    ASSERT_FALSE(RemoteConfig::IsUpdated());
    EXPECT_EQ(RemoteConfig::service()->identifier(), "Remote Config update");
    EXPECT_EQ(RemoteConfig::service()->progress(), 0.f);
    RemoteConfig::UpdateWhileSceneLoading();
    EXPECT_EQ(Kormo::SceneManagement::SceneLoaderBase::PendingLoadables().size(), 1u)
        << "the next transition waits for the configuration";

    client().HoldResponses(false);
    WaitUntilUpdated();
    EXPECT_EQ(early, 0) << "not on the client's thread";
    harness.StepFrames(1);
    EXPECT_EQ(early, 1) << "on the main thread, the frame after";
    // Further frames show that the listener left the list when it was handed over and is not
    // called again.
    harness.StepFrames(2);
    EXPECT_EQ(early, 1) << "once";

    int late = 0;
    RemoteConfig::Update([&] { ++late; });
    EXPECT_EQ(late, 1) << "after the fetch the callback runs at once";
    // An empty default cannot be mistaken for the server's text, and "12" is stored as text and
    // converted on reading.
    EXPECT_EQ(RemoteConfig::GetString("title", ""), "Hello");
    EXPECT_EQ(RemoteConfig::GetInt("count", 0), 12);
}

TEST_F(RemoteConfigTest, ValuesConvertOrFallBackToTheDefault) {
    Engine::Platform::SetCurrent(RuntimePlatform::Android);
    client().SetServerValues({{"on", "true"},
                              {"off", "nope"},
                              {"wide", "5000000000"},
                              {"word", "twelve"},
                              {"levels", R"({"first": 3, "ratio": 0.5, "name": "gold"})"},
                              {"list", "[1, 2]"},
                              {"empty", ""}});
    // An empty callback is enough to make the service and start the fetch; Finish skips it when
    // handing the listeners over.
    RemoteConfig::Update(nullptr);
    WaitUntilUpdated();
    EXPECT_TRUE(RemoteConfig::GetBool("on", false));
    // The default is true, so false can only come from the text: "nope" reads as false and is not
    // an error.
    EXPECT_FALSE(RemoteConfig::GetBool("off", true));
    EXPECT_EQ(RemoteConfig::GetInt("wide", -1), -1) << "a value outside 32 bits gives the default";
    // "twelve" has no integer value, so GetInt raises invalid_argument and the default comes back.
    EXPECT_EQ(RemoteConfig::GetInt("word", -1), -1);
    EXPECT_EQ(RemoteConfig::GetString("wide", ""), "5000000000");
    const RemoteConfig::Dictionary levels = RemoteConfig::GetDictionary("levels", {});
    ASSERT_EQ(levels.size(), 3u);
    // std::get throws when the variant holds another type, so these three lines also check which
    // type each JSON value was stored as.
    EXPECT_EQ(std::get<std::int64_t>(levels.at("first")), 3);
    EXPECT_EQ(std::get<double>(levels.at("ratio")), 0.5);
    EXPECT_EQ(std::get<std::string>(levels.at("name")), "gold");
    const RemoteConfig::Dictionary fallback{{"x", std::int64_t{1}}};
    EXPECT_EQ(RemoteConfig::GetDictionary("list", fallback), fallback)
        << "JSON that is no object is an error";
    // Empty text returns an empty dictionary before the object check, without an exception, so the
    // fallback is not used. A missing key, in the next line, does raise and gives the fallback.
    EXPECT_TRUE(RemoteConfig::GetDictionary("empty", fallback).empty()) << "an empty text answers nothing";
    EXPECT_EQ(RemoteConfig::GetDictionary("missing", fallback), fallback);
}

// No server values are set here. The wait can only succeed if the service reaches Finish whatever
// the client reports, since a chain that stopped on failure would run into the time limit.
TEST_F(RemoteConfigTest, AFailedFetchStillEndsTheUpdate) {
    Engine::Platform::SetCurrent(RuntimePlatform::Android);
    int called = 0;
    RemoteConfig::Update([&] { ++called; });
    WaitUntilUpdated();
    harness.StepFrames(1);
    EXPECT_EQ(called, 1) << "no network: the listeners still hear that the update ended";
    // The update counts as done although the key has no value, so the read raises KeyNotFound
    // inside and returns the default.
    EXPECT_EQ(RemoteConfig::GetString("title", "dflt"), "dflt");
}

}  // namespace
