// Loadable units and content paths: the byte text, the scheduling modes, the adapter of
// engine load operations, address checks and the path building per language and platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/path_info.h"
#include "framework/scenes/scene_loader.h"

namespace {

using Kormo::LoadableObject;
using Kormo::PathInfo;
using Kormo::SceneManagement::SceneLoaderBase;

// Checks loadables from two sides: text and address functions through tables of cases, and
// scheduling through a harness that steps frames while SceneLoaderBase runs transitions.
// FrameLoadable supplies work of a known length and counts its starts in runs, so a test can tell
// waiting, running once and finishing apart. The path tests write a settings asset to a temporary
// folder first, because the expected addresses come from it.
constexpr std::int64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;

TEST(BytesToStringTest, NamesTheUnitOfTheTotal) {
    struct Case {
        std::int64_t current, total;
        const char* expected;
    };
    // The total alone picks the unit, and both numbers are divided by it: 3.5 Mb of 10 Mb gives
    // 3.5/10 Mb, while 1 byte of 3 Kb is about 0.001 Kb and prints as 0. The change from b to Kb
    // lies between totals of 1023 and 1024.
    for (const Case c :
         {Case{512, 1000, "512/1000 b"}, Case{0, 0, "0/0 b"}, Case{1023, 1023, "1023/1023 b"},
          Case{512, 1024, "0.5/1 Kb"}, Case{MB * 7 / 2, MB * 10, "3.5/10 Mb"}, Case{1, 3 * KB, "0/3 Kb"},
          Case{GB + GB / 4, 2 * GB, "1.25/2 Gb"}, Case{1000, 3 * MB, "0/3 Mb"},
          Case{KB * GB, 2 * KB * GB, "1024/2048 Gb"}, Case{1, 3 * KB * KB * GB, "0/3145728 Gb"}}) {
        EXPECT_EQ(LoadableObject::BytesToString(c.current, c.total), c.expected)
            << c.current << " of " << c.total << " (past Gb the unit stays Gb)";
    }
}

// A loadable whose work runs a fixed number of frames.
class FrameLoadable : public LoadableObject {
public:
    FrameLoadable(std::string id, int frames, std::int64_t length = 0)
        : LoadableObject(std::move(id)), frames_(frames) {
        // Left at 0 by default, for which GetProgressBytesString returns no text.
        content_length = length;
    }
    // Moves only through SetProgress; running the work leaves it unchanged.
    float progress() const override { return progress_; }
    int runs = 0;
    void SetProgress(float p) { progress_ = p; }

protected:
    Engine::Routine GetInstruction() override {
        // Counted at the start of the body, so a second start would show even if the work never
        // finished.
        ++runs;
        for (int i = 0; i < frames_; ++i) co_yield nullptr;
    }

private:
    int frames_;
    float progress_ = 0;
};

class LoadableTest : public ::testing::Test {
protected:
    LoadableTest() {
        Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"MainMenu", ""}, {"Game", ""}});
        harness.LoadScene("InitScene");
        Kormo::NextFrameCall::Init();
    }
    void FinishTransition() {
        // Bounded at 200 frames, so a transition that never ends fails a later expectation instead
        // of hanging the test. Returns at once when none is running.
        for (int i = 0; i < 200 && SceneLoaderBase::IsLoadingLevel(); ++i) harness.StepFrames(1);
    }
    Engine::Testing::Harness harness;
};

TEST_F(LoadableTest, LoadOnZeroSceneWaitsOnTheBootSceneForTheFirstTransition) {
    auto unit = std::make_shared<FrameLoadable>("text", 3);
    unit->LoadOnZeroScene();
    // Five frames are more than the three the work needs, so a count of 0 means it was held back
    // and not merely slow.
    harness.StepFrames(5);
    EXPECT_EQ(unit->runs, 0) << "on the boot scene the work waits";
    SceneLoaderBase::SwitchToScene("MainMenu");
    FinishTransition();
    EXPECT_EQ(unit->runs, 1);
    EXPECT_TRUE(unit->isDone()) << "the first transition finishes it";
    // On the boot scene the call ends up as a load for the next scene, which is why the transition
    // picked the unit up.
    EXPECT_EQ(unit->loadMode(), LoadableObject::modeLoadForNextScene);
}

TEST_F(LoadableTest, LoadOnZeroSceneElsewhereStartsAtOnceAndTheTransitionWaits) {
    harness.LoadScene("MainMenu");
    // 30 frames of work against the 10 stepped below keep the unit busy while the scene name is
    // checked.
    auto unit = std::make_shared<FrameLoadable>("text", 30);
    unit->LoadOnZeroScene();
    EXPECT_EQ(unit->runs, 1) << "started at once";
    SceneLoaderBase::SwitchToScene("Game");
    harness.StepFrames(10);
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu") << "the transition waits for the work";
    FinishTransition();
    EXPECT_TRUE(unit->isDone());
    EXPECT_EQ(unit->runs, 1) << "the work runs once";
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "Game");
}

TEST_F(LoadableTest, FinishedLoadableCannotBeScheduledAgain) {
    auto unit = std::make_shared<FrameLoadable>("x", 1);
    // Dispose without any run is enough to count as loaded. Both scheduling calls then refuse the
    // unit, each with an error under its own name, and neither puts it on the pending list.
    unit->Dispose();
    unit->LoadForNextScene();
    unit->LoadOnZeroScene();
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error,
                                    "LoadableObject already loaded, but you try call LoadForNextScene()."));
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error,
                                    "LoadableObject already loaded, but you try call LoadOnZeroScene()."));
    EXPECT_TRUE(SceneLoaderBase::PendingLoadables().empty());
}

TEST_F(LoadableTest, ByteTextFollowsProgressOfTheContentLength) {
    auto none = std::make_shared<FrameLoadable>("a", 1);
    EXPECT_EQ(none->GetProgressBytesString(), "") << "no length, no text";
    auto download = std::make_shared<FrameLoadable>("b", 1, 10 * MB);
    // The loaded part is progress times content length: 0.35 of 10 Mb reads as 3.5, in the unit
    // picked by the total.
    download->SetProgress(0.35f);
    EXPECT_EQ(download->GetProgressBytesString(), "3.5/10 Mb");
}

TEST_F(LoadableTest, BoundLoadableJoinsTransitionsIntoItsScenes) {
    auto unit = std::make_shared<FrameLoadable>("bound", 2);
    // No Load call is made in this test, so the unit can start only through its binding to Game.
    unit->SetNecessaryFor({"Game"});
    EXPECT_EQ(SceneLoaderBase::Offers().size(), 1u) << "bound to scenes it is an offer";
    SceneLoaderBase::SwitchToScene("MainMenu");
    FinishTransition();
    EXPECT_EQ(unit->runs, 0) << "not needed by MainMenu";
    SceneLoaderBase::SwitchToScene("Game");
    FinishTransition();
    EXPECT_TRUE(unit->isDone()) << "a transition into Game runs it";
    // This further transition walks the offers again, and that walk drops the finished unit.
    SceneLoaderBase::SwitchToScene("MainMenu");
    FinishTransition();
    EXPECT_TRUE(SceneLoaderBase::Offers().empty()) << "once done it is an invalid offer and removed";
}

TEST_F(LoadableTest, AsyncOperationAdapter) {
    int calls = 0;
    // The callback receives the null operation itself, so a callback passed here has to cope with
    // null.
    auto empty = Kormo::LoadableExtensions::OnComplete(nullptr, [&](Engine::AsyncOperation* op) {
        ++calls;
        EXPECT_EQ(op, nullptr);
    });
    EXPECT_EQ(calls, 1) << "without an operation the callback is called at once";
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->identifier(), "");
    // Unlike a null operation, a null argument to the unit's own OnComplete is an error and
    // throws.
    EXPECT_THROW(empty->OnComplete(nullptr), std::invalid_argument);

    auto load = Engine::SceneManager::LoadSceneAsync("Game");
    auto unit = Kormo::LoadableExtensions::OnComplete(load, [&](Engine::AsyncOperation*) { ++calls; });
    EXPECT_FALSE(unit->identifier().empty());
    // No frame has been stepped since the load began. The 2 expected further down includes the
    // call already made for the null operation.
    EXPECT_FALSE(unit->isDone());
    harness.StepFrames(5);
    EXPECT_EQ(calls, 2) << "called when the load is done";
    EXPECT_TRUE(unit->isDone());
}

TEST(LoadableUrlTest, OnlyWellFormedHttpsAddresses) {
    // Supplies just the overrides needed to build a loadable from an id; its progress and work
    // play no part in the address check.
    struct Unit : LoadableObject {
        using LoadableObject::LoadableObject;
        float progress() const override { return 0; }
        Engine::Routine GetInstruction() override { co_return; }
    };
    struct Case {
        const char* id;
        bool valid;
    };
    for (const Case c :
         {Case{"https://cdn.example.com/a/b.bundle", true}, Case{"HTTPS://cdn.example.com", true},
          Case{"https://cdn.example.com:8443/x?y=1", true}, Case{"http://cdn.example.com/a", false},
          Case{"https://", false}, Case{"https:///path", false}, Case{"text_en", false},
          Case{"https://bad host/a", false}, Case{"", false}}) {
        EXPECT_EQ(Unit(c.id).IsValidURL(), c.valid) << c.id;
    }
}

// An assets folder of its own with a settings asset for the storage paths.
class PathInfoTest : public ::testing::Test {
protected:
    PathInfoTest() {
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process reuse the name, which works because the destructor removes the
        // folder.
        root_ = std::filesystem::temp_directory_path() / ("pathinfo-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "Resources");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the assets root points at it.
        std::ofstream(root_ / "Resources" / "ProjectSettings.json")
            << R"({"global_bundle_storage_path": "https://cdn.example/content/", "localized_local_storage": [30]})";
        Engine::SceneManager::SetAssetsRoot(root_.string());
    }
    ~PathInfoTest() override {
        // The root is changed before the folder is deleted, so the engine is not left pointing at
        // removed files.
        Engine::SceneManager::SetAssetsRoot("");
        std::filesystem::remove_all(root_);
    }
    Engine::Testing::Harness harness;
    std::filesystem::path root_;
};

TEST_F(PathInfoTest, PathsPerRootLanguageAndPlatform) {
    using Kormo::kLanguageEnglish;
    using Kormo::kLanguageRussian;
    // Named explicitly, so the expected paths do not depend on the platform the tests run on.
    const std::string android = PathInfo::GetPlatformFolderName(Engine::RuntimePlatform::Android);
    struct Case {
        PathInfo path;
        Kormo::LanguageCode lang;
        const char* local_root;
        const char* version;
        const char* expected;
    };
    // The prefix "main" stands for the address in the settings and adds the version as a folder,
    // but Russian is read from the local root, without a version. "srv/" is used as it is. The
    // language and postfix are joined without a separator: "english" and "/text.json" make
    // english/text.json, while "english" and "pack" make englishpack, so a postfix must bring its
    // own slash.
    for (const Case& c : {
             Case{PathInfo("main", "/text.json"), kLanguageEnglish, "local", "123",
                  "https://cdn.example/content/AndroidBundles/123/english/text.json"},
             Case{PathInfo("srv/", "x"), PathInfo::noLanguage, "local", "", "srv/AndroidBundles/x"},
             Case{PathInfo("main", "/text.json"), kLanguageRussian, "local", "123",
                  "local/AndroidBundles/russian/text.json"},
             Case{PathInfo("pack", true), kLanguageEnglish, "local", "7", "local/AndroidBundles/englishpack"},
             Case{PathInfo("pack", false), PathInfo::noLanguage, "", "7",
                  "https://cdn.example/content/AndroidBundles/7/pack"},
         }) {
        EXPECT_EQ(c.path.Path(c.lang, c.local_root, android, c.version), c.expected)
            << c.path.prefix << " | " << c.path.postfix;
    }
    // ToString joins address and postfix unchanged, so the slash ending the one and the slash
    // opening the other both stay.
    EXPECT_EQ(PathInfo("main", "/a").ToString(), "https://cdn.example/content//a");
}

TEST_F(PathInfoTest, ResourcePathsKeepOnlyTheLastFolderForLocalLanguages) {
    struct Case {
        PathInfo path;
        Kormo::LanguageCode lang;
        bool allow_local, force_local;
        const char* expected;
    };
    // The address is cut to its last folder, content/, when force_local is set, or when
    // allow_local is set and the language is stored locally. Russian needs only allow_local;
    // English keeps the full address until forced. "Texts" has no slash to cut at, so it is joined
    // directly and gives Textsenglish.t.
    for (const Case& c : {
             Case{PathInfo("main", ".t"), Kormo::kLanguageRussian, true, false, "content/russian.t"},
             Case{PathInfo("main", ".t"), Kormo::kLanguageRussian, false, false,
                  "https://cdn.example/content/russian.t"},
             Case{PathInfo("main", ".t"), Kormo::kLanguageEnglish, true, false,
                  "https://cdn.example/content/english.t"},
             Case{PathInfo("main", ".t"), Kormo::kLanguageEnglish, true, true, "content/english.t"},
             Case{PathInfo("Texts", ".t"), Kormo::kLanguageEnglish, true, true, "Textsenglish.t"},
         }) {
        EXPECT_EQ(c.path.PathResource(c.lang, c.allow_local, c.force_local), c.expected) << c.path.prefix;
    }
}

TEST(PathInfoPlatformTest, FolderNamesAndEquality) {
    struct Case {
        Engine::RuntimePlatform platform;
        const char* expected;
    };
    // The folder is not simply the enumerator's name with Bundles added: IPhonePlayer gives
    // iOSBundles and WindowsPlayer gives StandaloneWindowsBundles.
    for (const Case c : {Case{Engine::RuntimePlatform::Android, "AndroidBundles"},
                         Case{Engine::RuntimePlatform::IPhonePlayer, "iOSBundles"},
                         Case{Engine::RuntimePlatform::OSXPlayer, "StandaloneOSXBundles"},
                         Case{Engine::RuntimePlatform::WindowsPlayer, "StandaloneWindowsBundles"},
                         Case{Engine::RuntimePlatform::LinuxPlayer, "LinuxPlayerBundles"}}) {
        EXPECT_EQ(PathInfo::GetPlatformFolderName(c.platform), c.expected);
    }
    EXPECT_EQ(PathInfo("a", "b"), PathInfo("a", "b"));
    EXPECT_NE(PathInfo("a", "b"), PathInfo("a", "c"));
    // Equal paths must hash alike to work as keys in hashed containers. Different paths may share
    // a hash, so that is not checked.
    EXPECT_EQ(PathInfo("a", "b").Hash(), PathInfo("a", "b").Hash());
    // Leaving the flag out acts like passing true: no root is set. Passing false gives the path
    // the "main" prefix.
    EXPECT_EQ(PathInfo("x").prefix, "") << "a unique path has no root";
    EXPECT_EQ(PathInfo("x", false).prefix, "main");
}

}  // namespace
