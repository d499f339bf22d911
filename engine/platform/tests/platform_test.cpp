// Platform: command-line names, folders from the data dir and from XDG, the language,
// recorded links and the defaults that Reset brings back.
#include "engine/platform/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Sets or unsets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) Apply(it->first, it->second);
    }
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        Apply(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

private:
    static void Apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

int WarningCount() {
    int warnings = 0;
    for (const LogEntry& entry : Log::Captured()) warnings += entry.level == LogLevel::Warning;
    return warnings;
}

int ErrorCount() {
    int errors = 0;
    for (const LogEntry& entry : Log::Captured()) errors += entry.level == LogLevel::Error;
    return errors;
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Reset();
        Log::SetEchoToStderr(false);
        Log::SetCapture(true);
        Log::ClearCaptured();
    }
    void TearDown() override {
        Platform::Reset();
        Log::SetCapture(false);
        Log::ClearCaptured();
        Log::SetEchoToStderr(true);
    }
};

TEST_F(PlatformTest, ParsesCommandLineNames) {
    const struct {
        const char* name;
        std::optional<RuntimePlatform> platform;
    } cases[] = {
        {"android", RuntimePlatform::Android},
        {"ios", RuntimePlatform::IPhonePlayer},
        {"desktop", RuntimePlatform::LinuxPlayer},
        {"Android", RuntimePlatform::Android},
        {"IOS", RuntimePlatform::IPhonePlayer},
        {"", std::nullopt},
        {"linux", std::nullopt},
        {"androidx", std::nullopt},
        {"io", std::nullopt},
        {" ios", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePlatform(c.name), c.platform) << '"' << c.name << '"';
}

TEST_F(PlatformTest, OnlyPhonesAreMobile) {
    EXPECT_EQ(Platform::Current(), RuntimePlatform::LinuxPlayer);
    const struct {
        RuntimePlatform platform;
        bool mobile;
    } cases[] = {
        {RuntimePlatform::Android, true},      {RuntimePlatform::IPhonePlayer, true},
        {RuntimePlatform::LinuxPlayer, false}, {RuntimePlatform::WindowsPlayer, false},
        {RuntimePlatform::OSXPlayer, false},
    };
    for (const auto& c : cases) {
        Platform::SetCurrent(c.platform);
        EXPECT_EQ(Platform::Current(), c.platform);
        EXPECT_EQ(Platform::IsMobile(), c.mobile) << static_cast<int>(c.platform);
    }
}

TEST_F(PlatformTest, DataDirHoldsTheCacheUnlessTheCacheIsSet) {
    ScopedEnv env;
    env.Set("XDG_DATA_HOME", "/xdg/data");
    env.Set("XDG_CACHE_HOME", "/xdg/cache");

    Platform::SetDataPath("/games/kid");
    EXPECT_EQ(Platform::DataPath(), fs::path("/games/kid"));
    EXPECT_EQ(Platform::TemporaryCachePath(), fs::path("/games/kid/cache"));

    Platform::SetTemporaryCachePath("/fast/cache");
    EXPECT_EQ(Platform::TemporaryCachePath(), fs::path("/fast/cache"));
    Platform::SetTemporaryCachePath("");
    Platform::SetDataPath("");
    EXPECT_EQ(Platform::DataPath(), fs::path("/xdg/data/com.kormo.professions"));
    EXPECT_EQ(Platform::TemporaryCachePath(), fs::path("/xdg/cache/com.kormo.professions"));
}

TEST_F(PlatformTest, DefaultFoldersFollowXdg) {
    const struct {
        const char* dataHome;
        const char* cacheHome;
        const char* data;
        const char* cache;
        int warnings;
    } cases[] = {
        {"/xdg/data", "/xdg/cache", "/xdg/data/app.id", "/xdg/cache/app.id", 0},
        {nullptr, nullptr, "/home/kid/.local/share/app.id", "/home/kid/.cache/app.id", 0},
        {"", "", "/home/kid/.local/share/app.id", "/home/kid/.cache/app.id", 0},
        {"relative/data", "relative/cache", "/home/kid/.local/share/app.id", "/home/kid/.cache/app.id", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        ScopedEnv env;
        env.Set("HOME", "/home/kid");
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("XDG_CACHE_HOME", c.cacheHome);
        Platform::Reset();
        Platform::SetApplicationIdentifier("app.id");
        Log::ClearCaptured();
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(Platform::DataPath(), fs::path(c.data));
            EXPECT_EQ(Platform::TemporaryCachePath(), fs::path(c.cache));
        }
        EXPECT_EQ(WarningCount(), c.warnings);
    }

    for (const char* identifier : {"", ".", "..", "../escape", "a/b"}) {
        Platform::SetApplicationIdentifier(identifier);
        EXPECT_EQ(Platform::ApplicationIdentifier(), "app.id") << identifier;
    }
    EXPECT_EQ(ErrorCount(), 5);
}

TEST_F(PlatformTest, LanguageComesFromTheSystemUnlessOverridden) {
    const struct {
        const char* locale;
        const char* language;
    } locales[] = {
        {"ru_RU.UTF-8", "ru-RU"},
        {"pt_BR.UTF-8@euro", "pt-BR"},
        {"sr_RS@latin", "sr-RS"},
        {"de", "de"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
    };
    for (const auto& c : locales) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;

    // SDL reads this hint before the environment, so the answer does not depend on the machine.
    SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, "fr_CA,en_US");
    EXPECT_EQ(Platform::SystemLanguage(), "fr-CA");
    Platform::SetSystemLanguageForTests("ru");
    EXPECT_EQ(Platform::SystemLanguage(), "ru");
    Platform::SetSystemLanguageForTests(std::nullopt);
    EXPECT_EQ(Platform::SystemLanguage(), "fr-CA");
    SDL_ResetHint(SDL_HINT_PREFERRED_LOCALES);
}

TEST_F(PlatformTest, OpenUrlRecordsEveryAddressAndOpensOnlyPlainWebOnes) {
    Platform::OpenURL("https://example.org/help");
    Platform::OpenURL("mailto:parents@example.org");
    EXPECT_EQ(ErrorCount(), 0);

    // With the browser on, these are refused before SDL sees them.
    Platform::SetOpenUrlInBrowser(true);
    Platform::OpenURL("file:///etc/passwd");
    Platform::OpenURL("https://example.org/a b");
    Platform::OpenURL("https://example.org/\n--x");
    Platform::OpenURL("");
    EXPECT_EQ(ErrorCount(), 4);

    const std::vector<std::string> expected = {"https://example.org/help",  "mailto:parents@example.org",
                                               "file:///etc/passwd",        "https://example.org/a b",
                                               "https://example.org/\n--x", ""};
    EXPECT_EQ(Platform::OpenedURLs(), expected);
}

TEST_F(PlatformTest, ResetRestoresEveryDefault) {
    Platform::SetCurrent(RuntimePlatform::Android);
    Platform::SetDevelopmentBuild(false);
    Platform::SetApplicationIdentifier("other.id");
    Platform::SetVersion("2.0.0");
    Platform::SetDataPath("/d");
    Platform::SetTemporaryCachePath("/c");
    Platform::SetSystemLanguageForTests("ru");
    Platform::SetScreenSize(800, 600);
    Platform::SetSafeArea({10, 20, 780, 560});
    Platform::SetSleepTimeout(SleepTimeout::NeverSleep);
    Platform::OpenURL("https://example.org");
    Platform::SetClipboardText("copied");
    Platform::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Platform::ClipboardText(), "copied");
    EXPECT_EQ(Platform::SafeArea(), (Rect{10, 20, 780, 560}));
    EXPECT_EQ(Platform::InternetReachability(), NetworkReachability::NotReachable);

    Platform::Reset();
    EXPECT_EQ(Platform::Current(), RuntimePlatform::LinuxPlayer);
#ifdef NDEBUG
    EXPECT_FALSE(Platform::IsDevelopmentBuild());
#else
    EXPECT_TRUE(Platform::IsDevelopmentBuild());
#endif
    EXPECT_EQ(Platform::ApplicationIdentifier(), "com.kormo.professions");
    EXPECT_EQ(Platform::Version(), "1.0.0");
    EXPECT_NE(Platform::DataPath(), fs::path("/d"));
    EXPECT_NE(Platform::TemporaryCachePath(), fs::path("/c"));
    EXPECT_EQ(Platform::ScreenWidth(), 1280);
    EXPECT_EQ(Platform::ScreenHeight(), 720);
    EXPECT_EQ(Platform::SafeArea(), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(Platform::SleepTimeout(), SleepTimeout::SystemSetting);
    EXPECT_TRUE(Platform::OpenedURLs().empty());
    EXPECT_EQ(Platform::ClipboardText(), "");
    EXPECT_EQ(Platform::InternetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST_F(PlatformTest, ScreenAndSleepRefuseImpossibleValues) {
    Platform::SetScreenSize(1024, 768);
    EXPECT_EQ(Platform::SafeArea(), (Rect{0, 0, 1024, 768})) << "the safe area follows the screen until set";
    Platform::SetScreenSize(-1, 10);
    Platform::SetSleepTimeout(-3);
    EXPECT_EQ(ErrorCount(), 2);
    EXPECT_EQ(Platform::ScreenWidth(), 1024);
    EXPECT_EQ(Platform::SleepTimeout(), SleepTimeout::SystemSetting);

    // The desktop cannot count seconds to sleep: kept, and said once.
    Platform::SetSleepTimeout(30);
    Platform::SetSleepTimeout(60);
    EXPECT_EQ(Platform::SleepTimeout(), 60);
    EXPECT_EQ(WarningCount(), 1);
}

}  // namespace
}  // namespace Engine
