// The in-app update check (skip, download progress, a failing plug-in, reports from the
// plug-in's thread, the start-up hook) and the network wait (usable networks, the waiting
// panel, the mobile-data question and its answers).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/app_update.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/debug.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/update/in_app_update.h"
#include "framework/update/wait_allow_internet.h"

namespace {

using Engine::AppUpdateBridge;
using Engine::AppUpdateScript;
using Engine::NetworkReachability;
using Engine::Platform;
using Kormo::WaitAllowInternet;
using Kormo::WarningPanel;
using Kormo::Services::InAppUpdate;
using Kormo::Services::InAppUpdateAndroid;
using Kormo::Services::InAppUpdateLoadable;

// Drives the update unit through a scripted plug-in bridge and the network wait through a
// simulated reachability. The update tests usually set a script, build a unit with its own
// listener and step its routine by hand, then check the flag, the numbers or the log; two of them
// let the reports come from another thread. The wait tests call keepWaiting once for each frame
// they stand for. The WiFi-only setting is static, so their fixture puts it back to false before
// and after each test.
std::shared_ptr<InAppUpdateLoadable> NewUnit() {
    return std::make_shared<InAppUpdateLoadable>(std::make_shared<InAppUpdateAndroid>());
}

// Runs the unit's routine for at most `frames` steps; returns the steps taken.
int RunUnit(Engine::Testing::Harness& harness, InAppUpdateLoadable& unit, int frames) {
    auto routine = unit.GetEnumerator();
    int steps = 0;
    // The limit is tested first, so the routine is not resumed again once it is reached. The
    // resume that finishes the routine is not counted: a result of 0 means that it never yielded.
    while (steps < frames && routine->MoveNext()) {
        harness.StepFrames(1);
        ++steps;
    }
    return steps;
}

TEST(InAppUpdateTest, TheDesktopSkipEndsTheCheckAtOnce) {
    Engine::Testing::Harness harness;
    // No script is set here, so the bridge gives its default answer, a skip on the calling thread.
    auto unit = NewUnit();
    EXPECT_FALSE(unit->isDone()) << "the check runs until the plug-in answers";
    EXPECT_EQ(unit->identifier(), "Update application version");
    EXPECT_EQ(RunUnit(harness, *unit, 10), 0) << "the skip arrives inside the first step";
    EXPECT_TRUE(unit->isDone());
    EXPECT_FALSE(unit->platform()) << "the skip drops the platform";
    EXPECT_EQ(AppUpdateBridge::CheckCount(), 1);
}

TEST(InAppUpdateTest, DownloadReportsProgressAndOnlyTheSkipEndsTheWait) {
    Engine::Testing::Harness harness;
    // The last report gives 1024 / 2048 = 0.5 and the text "1/2 Kb". No skip follows, so RunUnit
    // stops at its limit of 20 steps.
    AppUpdateBridge::SetScript(
        {.outcome = AppUpdateScript::Outcome::Download, .totalBytes = 2048, .loadedBytes = {512, 1024}});
    auto unit = NewUnit();
    EXPECT_EQ(RunUnit(harness, *unit, 20), 20) << "a download alone never ends the wait";
    EXPECT_FALSE(unit->isDone());
    EXPECT_EQ(unit->totalBytes(), 2048);
    EXPECT_FLOAT_EQ(unit->progress(), 0.5f);
    EXPECT_EQ(unit->GetProgressBytesString(), "1/2 Kb");

    // Progress before any size (or of more than the size) neither divides by zero nor overflows.
    auto early = NewUnit();
    // The total is still 0 here, which selects the fallback fraction and the "..." text.
    early->OnLoadProgressChanged(100);
    EXPECT_FLOAT_EQ(early->progress(), 0.f);
    EXPECT_EQ(early->GetProgressBytesString(), "...");
    early->OnBeginLoadUpdate(100);
    // 250 / 100 = 2.5, which is clamped to 1.
    early->OnLoadProgressChanged(250);
    EXPECT_FLOAT_EQ(early->progress(), 1.f);
}

TEST(InAppUpdateTest, AFailingPlugInIsLoggedAndTheStartGoesOn) {
    Engine::Testing::Harness harness;
    // The failure reaches Run as an exception from the check; Run logs it and disposes the unit,
    // so the routine ends on its first resume.
    AppUpdateBridge::SetScript({.outcome = AppUpdateScript::Outcome::Fail});
    auto unit = NewUnit();
    EXPECT_EQ(RunUnit(harness, *unit, 10), 0);
    EXPECT_TRUE(unit->isDone());
    EXPECT_FALSE(unit->platform());
    EXPECT_EQ(harness.CountLog("Check app version"), 1) << harness.LogText();
    EXPECT_EQ(harness.CountLog("ClassNotFoundException"), 1) << harness.LogText();
}

TEST(InAppUpdateTest, ReportsFromThePlugInThreadReachTheMainThread) {
    Engine::Testing::Harness harness;
    AppUpdateBridge::SetScript({.outcome = AppUpdateScript::Outcome::Download,
                                .totalBytes = 1000,
                                .loadedBytes = {250, 1000},
                                .skipAfterDownload = true,
                                .onThread = true,
                                .interval = std::chrono::milliseconds(5)});
    auto unit = NewUnit();
    auto routine = unit->GetEnumerator();
    EXPECT_TRUE(routine->MoveNext()) << "the answer comes later, from the plug-in's thread";
    // Returns after the scripted reports, the final skip included, so the next poll has a fixed
    // result instead of depending on timing.
    AppUpdateBridge::WaitForReports();
    EXPECT_FALSE(routine->MoveNext()) << "the flag is read fresh on the next poll";
    EXPECT_TRUE(unit->isDone());
    EXPECT_FLOAT_EQ(unit->progress(), 1.f);

    // A unit that is gone before the plug-in answers is left alone.
    AppUpdateBridge::SetScript({.outcome = AppUpdateScript::Outcome::Skip,
                                .onThread = true,
                                .interval = std::chrono::milliseconds(20)});
    {
        auto gone = NewUnit();
        // The enumerator is a temporary and dies with this statement, and the unit dies with the
        // block. When the skip comes about 20 ms later, the listener's weak pointer no longer
        // locks and the report is dropped. Nothing is asserted afterwards: the test passes by
        // finishing cleanly.
        gone->GetEnumerator()->MoveNext();
    }
    AppUpdateBridge::WaitForReports();
}

// The loading indicator reads the byte text every frame while the plug-in's thread rewrites
// it; an unguarded string would be read while it is reallocated (the sanitizer build sees it).
TEST(InAppUpdateTest, TheByteTextStaysWholeWhileThePlugInThreadRewritesIt) {
    Engine::Testing::Harness harness;
    // Texts on both sides of the short-string length ("0/93132257 Gb", "93132257/93132257 Gb"),
    // so the rewrites allocate and free.
    constexpr std::int64_t kTotal = 100'000'000'000'000'000;
    std::vector<std::int64_t> reports;
    // Even entries report 1 byte and odd ones the full total, so each report changes the text's
    // length and moves the progress between almost 0 and 1.
    for (std::int64_t i = 0; i < 20000; ++i) reports.push_back(i % 2 == 0 ? 1 : kTotal);
    AppUpdateBridge::SetScript({.outcome = AppUpdateScript::Outcome::Download,
                                .totalBytes = kTotal,
                                .loadedBytes = reports,
                                .skipAfterDownload = true,
                                .onThread = true});
    auto unit = NewUnit();
    auto routine = unit->GetEnumerator();
    routine->MoveNext();
    int reads = 0;
    // The routine is not stepped in this loop; the skip after the last report is what ends it,
    // through the flag.
    while (!unit->isDone()) {
        const std::string text = unit->GetProgressBytesString();
        // The initial "..." is allowed because the first reads may come before any report.
        ASSERT_TRUE(text == "..." || text.find('/') != std::string::npos) << "a torn text: " << text;
        const float progress = unit->progress();
        ASSERT_TRUE(progress >= 0.f && progress <= 1.f) << progress;
        ++reads;
    }
    AppUpdateBridge::WaitForReports();
    // Shows that reading really overlapped with the reports; with no reads the checks in the loop
    // would have proved nothing.
    EXPECT_GT(reads, 0);
    EXPECT_FALSE(routine->MoveNext());
}

TEST(InAppUpdateTest, TheHookRegistersTheUnitWithTheSceneLoader) {
    Engine::Testing::Harness harness;
    InAppUpdate::Init();
    ASSERT_TRUE(InAppUpdate::loadable());
    const auto& pending = Kormo::SceneManagement::SceneLoaderBase::PendingLoadables();
    // The exact count relies on the scene loader having no other pending units when the hook runs.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front()->identifier(), "Update application version");
}

class WaitAllowInternetTest : public ::testing::Test {
protected:
    void SetUp() override { WaitAllowInternet::isUseWiFiOnly = false; }
    void TearDown() override { WaitAllowInternet::isUseWiFiOnly = false; }
    // The framework's boot, for the warning panel's template and the service canvas.
    Kormo::Testing::TestBoot boot{{.afterFirstScene = false}};
};

TEST_F(WaitAllowInternetTest, UsableNetworksEndTheWaitAtOnce) {
    struct Case {
        NetworkReachability reachability;
        bool wifiOnly;
        bool waits;
    };
    // The WiFi-only setting changes the outcome just for the carrier network. Each row makes a
    // fresh wait, so no state seen in one row carries over to the next.
    for (const Case c : {Case{NetworkReachability::ReachableViaLocalAreaNetwork, false, false},
                         Case{NetworkReachability::ReachableViaLocalAreaNetwork, true, false},
                         Case{NetworkReachability::ReachableViaCarrierDataNetwork, false, false},
                         Case{NetworkReachability::ReachableViaCarrierDataNetwork, true, true},
                         Case{NetworkReachability::NotReachable, false, true}}) {
        Platform::SetInternetReachability(c.reachability);
        WaitAllowInternet::isUseWiFiOnly = c.wifiOnly;
        WaitAllowInternet wait;
        EXPECT_EQ(wait.keepWaiting(), c.waits)
            << "reachability " << static_cast<int>(c.reachability) << ", WiFi only " << c.wifiOnly;
    }
}

TEST_F(WaitAllowInternetTest, LosingTheNetworkHidesThePanelForOneFrameThenShowsItAgain) {
    Platform::SetInternetReachability(NetworkReachability::NotReachable);
    WaitAllowInternet wait;
    EXPECT_TRUE(wait.keepWaiting());
    EXPECT_FALSE(wait.dialogVisible()) << "a newly seen state gets one quiet frame";
    // The second call with the same state opens the panel, and the third below must reuse it.
    EXPECT_TRUE(wait.keepWaiting());
    ASSERT_TRUE(wait.dialogVisible());
    WarningPanel* first = wait.panel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(wait.keepWaiting());
    EXPECT_EQ(wait.panel(), first) << "one panel while the state holds";

    // Both values change before the next call, so the wait sees one change, from no network to
    // mobile data that is not allowed.
    WaitAllowInternet::isUseWiFiOnly = true;
    Platform::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(wait.keepWaiting());
    EXPECT_FALSE(wait.dialogVisible()) << "the change hides the panel";
    // The old panel can still be read after closing: it is destroyed 0.5 s later, and this test
    // steps no frames in between.
    EXPECT_TRUE(first->disposed());
    EXPECT_TRUE(wait.keepWaiting());
    EXPECT_TRUE(wait.dialogVisible()) << "then the mobile-data question";

    Platform::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    // A usable network ends the wait and hides the panel in the same call, with no quiet frame in
    // between.
    EXPECT_FALSE(wait.keepWaiting());
    EXPECT_FALSE(wait.dialogVisible());
}

TEST_F(WaitAllowInternetTest, ConditionsEndTheWaitOrKeepThePanelHidden) {
    Platform::SetInternetReachability(NetworkReachability::NotReachable);
    bool stillWait = true, display = false;
    // The first condition says whether to go on waiting, the second whether the panel may show.
    // Both capture by reference, so the assignments below take effect on the next call.
    WaitAllowInternet wait([&] { return stillWait; }, [&] { return display; });
    // Two calls are enough to open an unconditional panel, so three show that the display
    // condition is what holds it back.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(wait.keepWaiting());
    EXPECT_FALSE(wait.dialogVisible()) << "no panel while the dialog is not wanted";
    display = true;
    // The quiet frame has already passed, so the panel opens on the first call after the condition
    // turns true.
    EXPECT_TRUE(wait.keepWaiting());
    EXPECT_TRUE(wait.dialogVisible());
    // Ends the wait although the network is still unreachable, and takes the open panel down with
    // it.
    stillWait = false;
    EXPECT_FALSE(wait.keepWaiting());
    EXPECT_FALSE(wait.dialogVisible());
}

TEST_F(WaitAllowInternetTest, CancellingTheMobileDataQuestionLetsTheWaitEndNextFrame) {
    WaitAllowInternet::isUseWiFiOnly = true;
    Platform::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    WaitAllowInternet wait;
    // Uses up the quiet frame; the question opens on the call after it.
    wait.keepWaiting();
    EXPECT_TRUE(wait.keepWaiting());
    WarningPanel* question = wait.panel();
    ASSERT_NE(question, nullptr);
    // Starts false, so the later check fails unless the panel really writes true into it.
    bool toggle = false;
    ASSERT_TRUE(question->TryGetToggleValue(toggle)) << "the shipped panel has its toggle";
    EXPECT_TRUE(toggle) << "the toggle starts switched on";
    Engine::Button* cancel = question->cancel_button.Get();
    ASSERT_NE(cancel, nullptr);
    // Raises the button's event directly, without a simulated tap. The handler clears the static
    // setting, so the next call accepts the unchanged carrier network.
    cancel->onClick.Invoke();
    EXPECT_FALSE(WaitAllowInternet::isUseWiFiOnly) << "cancel accepts mobile data";
    EXPECT_FALSE(wait.keepWaiting());
}

}  // namespace
