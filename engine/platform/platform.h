// The seam between the game and the device: which platform the game believes it runs on,
// build facts, folders, language, screen, sleep, links, clipboard and network state.
// A desktop run can pose as a phone (--platform android|ios) and tests set every value;
// what the desktop cannot do is logged once as a warning. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer };

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Special values of Platform::SetSleepTimeout besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// "android", "ios" or "desktop" in any case, as the command line spells them.
std::optional<RuntimePlatform> ParsePlatform(std::string_view name);
// A POSIX locale ("pt_BR.UTF-8@euro") as a language code ("pt-BR"); "" for "", "C" and "POSIX".
std::string LanguageFromLocale(std::string_view locale);

class Platform {
public:
    // The platform the game behaves as; LinuxPlayer unless set.
    static RuntimePlatform Current();
    static void SetCurrent(RuntimePlatform platform);
    // True for Android and IPhonePlayer.
    static bool IsMobile();

    // Defaults to true when NDEBUG is not defined.
    static bool IsDevelopmentBuild();
    static void SetDevelopmentBuild(bool on);
    // Reverse-domain name, default "com.kormo.professions"; names the default folders, so
    // "", ".", ".." and names with '/' are refused with a logged error.
    static std::string ApplicationIdentifier();
    static void SetApplicationIdentifier(std::string_view identifier);
    // Default "1.0.0".
    static std::string Version();
    static void SetVersion(std::string_view version);

    // Saves and preferences: $XDG_DATA_HOME/<id>, else ~/.local/share/<id>, unless set.
    static std::filesystem::path DataPath();
    // An empty path restores the default. Moves the default cache to <path>/cache.
    static void SetDataPath(const std::filesystem::path& path);
    // Files the game may lose: <data path>/cache when the data path is set, else
    // $XDG_CACHE_HOME/<id>, else ~/.cache/<id>, unless set.
    static std::filesystem::path TemporaryCachePath();
    // An empty path restores the default.
    static void SetTemporaryCachePath(const std::filesystem::path& path);

    // The user's language as the system reports it ("ru", "pt-BR"); "" when unknown.
    static std::string SystemLanguage();
    // nullopt goes back to asking the system.
    static void SetSystemLanguageForTests(std::optional<std::string> language);

    // Window size in pixels; 1280 x 720 until the window reports its size.
    static int ScreenWidth();
    static int ScreenHeight();
    // Sizes below 0 are refused with a logged error.
    static void SetScreenSize(int width, int height);
    // The part of the screen free of notches and rounded corners, in pixels; the whole
    // screen unless set.
    static Rect SafeArea();
    static void SetSafeArea(Rect area);

    // Seconds of no input before the screen dims, or a SleepTimeout value; default
    // SystemSetting. Applied to the screen saver while SDL video runs.
    static int SleepTimeout();
    static void SetSleepTimeout(int value);

    // Records the address for OpenedURLs; with the browser on, http, https and mailto
    // addresses open in the desktop browser (no shell involved).
    static void OpenURL(std::string_view url);
    // Off by default so that tests and headless runs never start a browser.
    static void SetOpenUrlInBrowser(bool on);
    // Every address given to OpenURL since the last Reset, oldest first.
    static std::vector<std::string> OpenedURLs();

    // The system clipboard while SDL video runs, else an in-memory one. UTF-8 text.
    static std::string ClipboardText();
    static void SetClipboardText(std::string_view text);

    // Default ReachableViaLocalAreaNetwork; the desktop does not measure it.
    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // Restores every default and forgets recorded addresses and warnings given.
    static void Reset();
};

// The platform stand-ins' reset (the platform seam and the engine's analytics client).
struct ModuleDef;
ModuleDef PlatformModule();

}  // namespace Engine
