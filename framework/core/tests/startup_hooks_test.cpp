// The start-up hook table: settings loaded before the first hook, the start-up switch,
// and guarded hooks that fail alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/testing/harness.h"
#include "framework/core/awake_static.h"
#include "framework/core/service_container.h"
#include "framework/core/settings.h"
#include "framework/core/startup_hooks.h"

namespace {

using Kormo::AwakeStatic;
using Kormo::StartupHooks;
using Kormo::StartupPhase;

// A guarded hook for the tests: Done comes first and leaves the function when the settings turn
// start-up off, so the ServiceContainer object shows afterwards whether the hook got past the
// guard. Code placed above Done would run even with the switch off.
struct PauseManagerLike {
    static void StaticAwake() {
        AwakeStatic::Done(typeid(PauseManagerLike));
        Kormo::ServiceContainer::container();
    }
};

class StartupHooksTest : public ::testing::Test {
protected:
    void UseSettings(const std::string& text) {
        // The test's own name is part of the directory name, so two tests never write the same
        // settings file.
        root_ =
            std::filesystem::temp_directory_path() /
            ("kormo-hooks-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(root_ / "Resources");
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the assets root points at it.
        std::ofstream(root_ / "Resources" / "ProjectSettings.json") << text;
        Engine::SceneManager::SetAssetsRoot(root_.string());
    }
    void TearDown() override {
        // The root is reset before the directory is removed, so the scene manager is not left
        // pointing at a deleted path.
        Engine::SceneManager::SetAssetsRoot("");
        // root_ stays empty in a test that never called UseSettings, and then there is nothing to
        // remove.
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    Engine::Testing::Harness harness;
    std::filesystem::path root_;
};

TEST_F(StartupHooksTest, GuardedHookStopsWhenTheSettingsTurnStartUpOff) {
    UseSettings(R"({"static_awake_initialization": false})");
    StartupHooks hooks;
    bool unguardedRan = false;
    hooks.Add(StartupPhase::AfterFirstScene, "PauseManager.StaticAwake", &PauseManagerLike::StaticAwake);
    hooks.Add(StartupPhase::AfterFirstScene, "InAppUpdate", [&] { unguardedRan = true; });
    ASSERT_TRUE(AwakeStatic::enabled) << "the switch is on until the settings load";

    // Two hooks are registered but one is counted: a hook stopped by its guard does not add to the
    // result.
    EXPECT_EQ(hooks.Run(StartupPhase::AfterFirstScene), 1);
    EXPECT_TRUE(unguardedRan) << "a hook after a skipped one must still run";
    EXPECT_EQ(Engine::GameObject::Find("ServiceContainer"), nullptr) << "the skipped hook must stop at Done";
    EXPECT_TRUE(
        harness.LogContains("StartupHooks PauseManager.StaticAwake SkipAwakeStatic - by KORMO Settings."))
        << harness.LogText();
}

TEST_F(StartupHooksTest, PhasesRunSeparatelyInOrderAndAThrowingHookFailsAlone) {
    UseSettings("{}");
    StartupHooks hooks;
    std::vector<std::string> ran;
    // Registered first although it belongs to the later phase, so the order checks below would
    // fail if Run went by registration alone.
    hooks.Add(StartupPhase::AfterFirstScene, "late", [&] { ran.push_back("late"); });
    hooks.Add(StartupPhase::BeforeFirstScene, "first", [&] { ran.push_back("first"); });
    hooks.Add(StartupPhase::BeforeFirstScene, "broken", [&] {
        // Recorded before the throw, so "broken" appears in the list of hooks that ran although
        // Run does not count it.
        ran.push_back("broken");
        throw std::runtime_error("no device");
    });
    hooks.Add(StartupPhase::BeforeFirstScene, "third", [&] { ran.push_back("third"); });
    hooks.Add(StartupPhase::BeforeFirstScene, "guarded", &PauseManagerLike::StaticAwake);

    // Four hooks belong to this phase; "broken" throws, which leaves "first", "third" and
    // "guarded".
    EXPECT_EQ(hooks.Run(StartupPhase::BeforeFirstScene), 3);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "broken", "third"}));
    EXPECT_NE(Engine::GameObject::Find("ServiceContainer"), nullptr)
        << "with the switch on, guarded hooks run";
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Exception, "StartupHooks broken runtime_error - no device"))
        << harness.LogText();
    EXPECT_EQ(hooks.Run(StartupPhase::AfterFirstScene), 1);
    EXPECT_EQ(ran.back(), "late");
}

TEST_F(StartupHooksTest, AMovedHookRunsLastInItsNewPhaseAndOnlyThere) {
    UseSettings("{}");
    StartupHooks hooks;
    std::vector<std::string> ran;
    for (const char* name : {"a", "b"})
        hooks.Add(StartupPhase::BeforeFirstScene, name, [&ran, name] { ran.push_back(name); });
    for (const char* name : {"storage", "c"})
        hooks.Add(StartupPhase::AfterFirstScene, name, [&ran, name] { ran.push_back(name); });

    // The move appends: the first phase becomes a, b, storage, and the later one keeps only c.
    EXPECT_TRUE(hooks.Move("storage", StartupPhase::BeforeFirstScene));
    EXPECT_FALSE(hooks.Move("nothing", StartupPhase::BeforeFirstScene)) << "an unknown name moves nothing";
    EXPECT_EQ(hooks.Run(StartupPhase::BeforeFirstScene), 3);
    EXPECT_EQ(hooks.Run(StartupPhase::AfterFirstScene), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "storage", "c"})) << "the moved hook runs once";
}

}  // namespace
