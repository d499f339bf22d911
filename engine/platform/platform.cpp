// Platform seam for the Linux desktop: settable values, XDG folders, SDL for the
// language, clipboard, screen saver and browser.
#include "engine/platform/platform.h"

#include "engine/core/runtime.h"
#include "engine/platform/engine_analytics.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/remote_services.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "engine/core/log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Keeps the process-wide platform values in one State and answers the game's questions about
// folders, language, screen, links and clipboard from it. Nearly every public method takes the one
// mutex, then reads or changes State; folders and language that were not set are worked out afresh
// on each call from the environment or SDL. The mutex is not recursive, so code that holds it must
// not call another method that locks. Methods that report something declare their DeferredLog
// before the lock, so the log is destroyed only after the mutex is released.
constexpr std::string_view DefaultIdentifier = "com.kormo.professions";
constexpr std::string_view DefaultVersion = "1.0.0";
constexpr int DefaultWidth = 1280;
constexpr int DefaultHeight = 720;
#ifdef NDEBUG
constexpr bool DefaultDevelopmentBuild = false;
#else
constexpr bool DefaultDevelopmentBuild = true;
#endif

// The member initializers are the defaults that Reset brings back, so a new field needs one here.
// An empty path or a nullopt means "not set" and makes the getter work the answer out.
struct State {
    RuntimePlatform current = RuntimePlatform::LinuxPlayer;
    bool developmentBuild = DefaultDevelopmentBuild;
    std::string identifier{DefaultIdentifier};
    std::string version{DefaultVersion};
    fs::path dataPath;
    fs::path cachePath;
    std::optional<std::string> language;
    int width = DefaultWidth;
    int height = DefaultHeight;
    std::optional<Rect> safeArea;
    int sleepTimeout = SleepTimeout::SystemSetting;
    bool openInBrowser = false;
    // Grows with each OpenURL call and is emptied only by Reset.
    std::vector<std::string> openedUrls;
    std::string clipboard;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::set<std::string, std::less<>> warned;
};

// The mutex stands outside State so that Reset can replace the whole State while holding it.
struct Shared {
    std::mutex mutex;
    State state;
};

// Built on first use, which C++ makes thread-safe, so it does not depend on the order in which
// other files' globals are constructed.
Shared& TheShared() {
    static Shared shared;
    return shared;
}

// A warning given once per topic until Reset.
void WarnOnce(DeferredLog& log, State& state, std::string_view topic, std::string message) {
    // insert reports true only when the topic was new, so a repeat of the same topic logs nothing.
    // The caller holds the mutex, since the set is shared.
    if (state.warned.insert(std::string(topic)).second) log.Warning(std::move(message));
}

// Folds ASCII letters only and ignores the C locale, so a comparison gives the same answer under
// every user's settings.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// An unset variable and an empty one look the same to callers. The view points into the
// environment itself, so it must be used before that variable is changed.
std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// $<variable>/<id>, else $HOME/<fallback>/<id>; XDG says a relative value is to be ignored.
fs::path XdgFolder(State& state, DeferredLog& log, const char* variable, const char* fallback) {
    // Called with the mutex held. With XDG_DATA_HOME=/srv/data and the default identifier the
    // result is /srv/data/com.kormo.professions. The path is only composed; no folder is created.
    const std::string_view xdg = Env(variable);
    if (!xdg.empty()) {
        if (fs::path(xdg).is_absolute()) return fs::path(xdg) / state.identifier;
        WarnOnce(log, state, variable,
                 std::string("Platform: ") + variable + " is not an absolute path; ignored");
    }
    const std::string_view home = Env("HOME");
    if (!home.empty()) return fs::path(home) / fallback / state.identifier;
    // The error_code overload reports failure without throwing.
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    WarnOnce(log, state, "HOME",
             "Platform: HOME is not set; files go under " + temp.string() + ", which may be wiped");
    // Only the last part of the fallback is kept: "share" for data and ".cache" for the cache, so
    // the two folders stay apart under one identifier.
    return temp / state.identifier / fs::path(fallback).filename();
}

// The first language SDL reports, as "xx" or "xx-YY".
std::string LanguageFromSdl() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return "";
    std::string language;
    // SDL ends the array with an entry whose language is null. Entries with an empty language are
    // passed over, and the first usable one ends the loop.
    for (const SDL_Locale* locale = locales; locale->language; ++locale) {
        language = locale->language;
        if (language.empty()) continue;
        if (locale->country && *locale->country) language += std::string("-") + locale->country;
        break;
    }
    // The array belongs to the caller and is released in one call; the language was copied into a
    // string before this.
    SDL_free(locales);
    return language;
}

bool VideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool HasBrowserScheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, colon);
    return EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https") ||
           EqualsIgnoringCase(scheme, "mailto");
}

// Spaces and control characters have no place in an address and could split it.
bool HasOnlyAddressCharacters(std::string_view url) {
    // Reading bytes as unsigned keeps those above 0x7f from turning negative and being taken for
    // control characters, so UTF-8 text passes.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

// WindowsPlayer and OSXPlayer have no spelling here, so their names give nullopt like any unknown
// word.
std::optional<RuntimePlatform> ParsePlatform(std::string_view name) {
    if (EqualsIgnoringCase(name, "android")) return RuntimePlatform::Android;
    if (EqualsIgnoringCase(name, "ios")) return RuntimePlatform::IPhonePlayer;
    if (EqualsIgnoringCase(name, "desktop")) return RuntimePlatform::LinuxPlayer;
    return std::nullopt;
}

std::string LanguageFromLocale(std::string_view locale) {
    // Cuts the encoding and the modifier: "pt_BR.UTF-8@euro" becomes "pt_BR", and "C.UTF-8"
    // becomes "C", which the next line turns into "". With neither mark present find_first_of
    // gives npos and the whole name stays.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return "";
    std::string language(locale);
    for (char& c : language) {
        if (c == '_') c = '-';
    }
    return language;
}

RuntimePlatform Platform::Current() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.current;
}

void Platform::SetCurrent(RuntimePlatform platform) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.current = platform;
}

// Takes no lock itself because Current does; locking here as well would deadlock.
bool Platform::IsMobile() {
    const RuntimePlatform platform = Current();
    return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer;
}

bool Platform::IsDevelopmentBuild() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.developmentBuild;
}

void Platform::SetDevelopmentBuild(bool on) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.developmentBuild = on;
}

std::string Platform::ApplicationIdentifier() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.identifier;
}

// A refused name leaves the earlier one in force. An accepted one moves the default folders from
// the next call on, since their paths are not cached.
void Platform::SetApplicationIdentifier(std::string_view identifier) {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    // The identifier names a folder under the user's data folder and must stay inside it.
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos) {
        log.Error("Platform: application identifier \"" + std::string(identifier) + "\" refused");
        return;
    }
    TheShared().state.identifier = identifier;
}

std::string Platform::Version() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.version;
}

void Platform::SetVersion(std::string_view version) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.version = version;
}

std::filesystem::path Platform::DataPath() {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    // A folder that was set is returned as it stands, without the identifier appended.
    if (!state.dataPath.empty()) return state.dataPath;
    return XdgFolder(state, log, "XDG_DATA_HOME", ".local/share");
}

void Platform::SetDataPath(const std::filesystem::path& path) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.dataPath = path;
}

std::filesystem::path Platform::TemporaryCachePath() {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    if (!state.cachePath.empty()) return state.cachePath;
    // Setting only the data path to /tmp/run gives /tmp/run/cache, so a redirected run keeps its
    // cache out of the user's own folders.
    if (!state.dataPath.empty()) return state.dataPath / "cache";
    return XdgFolder(state, log, "XDG_CACHE_HOME", ".cache");
}

void Platform::SetTemporaryCachePath(const std::filesystem::path& path) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.cachePath = path;
}

std::string Platform::SystemLanguage() {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    // A language set to "" is still set: it is returned as it is, with no lookup and no warning.
    if (state.language) return *state.language;
    std::string language = LanguageFromSdl();
    // POSIX order of precedence for the language of messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // Stops as soon as a language is known, so the variables matter only when SDL gave none. A
        // value such as "C" yields "" and the next variable is tried.
        if (!language.empty()) break;
        const std::string_view value = Env(variable);
        if (!value.empty()) language = LanguageFromLocale(value);
    }
    if (language.empty()) {
        WarnOnce(log, state, "language", "Platform: the system language is unknown");
    }
    return language;
}

void Platform::SetSystemLanguageForTests(std::optional<std::string> language) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.language = std::move(language);
}

int Platform::ScreenWidth() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.width;
}

int Platform::ScreenHeight() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.height;
}

void Platform::SetScreenSize(int width, int height) {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    // Checked before either field is written, so a refused call changes neither. Zero is accepted.
    if (width < 0 || height < 0) {
        log.Error("Platform: screen size " + std::to_string(width) + " x " + std::to_string(height) +
                  " refused");
        return;
    }
    TheShared().state.width = width;
    TheShared().state.height = height;
}

Rect Platform::SafeArea() {
    std::lock_guard lock(TheShared().mutex);
    const State& state = TheShared().state;
    if (state.safeArea) return *state.safeArea;
    // Built from the current size on each call, so an area that was never set follows
    // SetScreenSize: {0, 0, 1280, 720} at first.
    return {0, 0, static_cast<float>(state.width), static_cast<float>(state.height)};
}

void Platform::SetSafeArea(Rect area) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.safeArea = area;
}

// Shares its name with the SleepTimeout struct. Inside this class SleepTimeout::NeverSleep still
// finds the struct, because a lookup before :: ignores functions.
int Platform::SleepTimeout() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.sleepTimeout;
}

void Platform::SetSleepTimeout(int value) {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    // The special values are -1 and -2, so everything below -2 is refused and 0 or more counts as
    // seconds.
    if (value < SleepTimeout::SystemSetting) {
        log.Error("Platform: sleep timeout " + std::to_string(value) + " refused");
        return;
    }
    // Stored before the video check, so the getter reports the value even when there is no screen
    // saver to switch.
    state.sleepTimeout = value;
    if (value > 0) {
        WarnOnce(log, state, "sleep",
                 "Platform: the desktop has no sleep timeout in seconds; the system setting applies");
    }
    if (!VideoRunning()) return;
    if (value == SleepTimeout::NeverSleep) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

// The address is recorded and logged before the checks, so OpenedURLs also lists addresses that
// were refused or that came while the browser was off.
void Platform::OpenURL(std::string_view url) {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    state.openedUrls.emplace_back(url);
    log.Info("Platform: OpenURL " + std::string(url));
    if (!state.openInBrowser) return;
    if (!HasBrowserScheme(url) || !HasOnlyAddressCharacters(url)) {
        log.Error("Platform: not opening \"" + std::string(url) +
                  "\": only plain http, https and mailto addresses go to the browser");
        return;
    }
    // A string_view need not end in a null character, which SDL needs.
    const std::string address(url);
    if (SDL_OpenURL(address.c_str()) != 0) {
        log.Error("Platform: the browser did not open " + address + ": " + SDL_GetError());
    }
}

void Platform::SetOpenUrlInBrowser(bool on) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.openInBrowser = on;
}

std::vector<std::string> Platform::OpenedURLs() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.openedUrls;
}

std::string Platform::ClipboardText() {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    // Without video the text last given to SetClipboardText is the answer; a failed SDL read below
    // falls back to the same copy.
    if (!VideoRunning()) return state.clipboard;
    char* text = SDL_GetClipboardText();
    if (!text) {
        log.Error(std::string("Platform: cannot read the clipboard: ") + SDL_GetError());
        return state.clipboard;
    }
    std::string result(text);
    // SDL hands out a copy that the caller must free, hence the string made first.
    SDL_free(text);
    return result;
}

void Platform::SetClipboardText(std::string_view text) {
    DeferredLog log;
    std::lock_guard lock(TheShared().mutex);
    State& state = TheShared().state;
    // Kept in memory first, so the text survives a failed SDL call and supplies the
    // null-terminated string for it.
    state.clipboard = text;
    if (VideoRunning() && SDL_SetClipboardText(state.clipboard.c_str()) != 0) {
        log.Error(std::string("Platform: cannot write the clipboard, kept in memory: ") + SDL_GetError());
    }
}

NetworkReachability Platform::InternetReachability() {
    std::lock_guard lock(TheShared().mutex);
    return TheShared().state.reachability;
}

void Platform::SetInternetReachability(NetworkReachability reachability) {
    std::lock_guard lock(TheShared().mutex);
    TheShared().state.reachability = reachability;
}

void Platform::Reset() {
    std::lock_guard lock(TheShared().mutex);
    // Also clears the set of given warnings, so each topic can warn again. The SDL screen saver
    // and clipboard are left as they are.
    TheShared().state = State{};
}

ModuleDef PlatformModule() {
    // The configuration client's reset waits for its completions. It comes before the recorder is
    // dropped, so events they log are still seen, and before Platform::Reset, so platform values
    // they set are wiped too.
    return {.name = "platform", .reset = [] {
                EngineAnalytics::Reset();
                JavaBridge::Reset();
                RemoteConfigClient::DefaultInstance().Reset();
                RemoteSettings::Reset();
                AnalyticsService::SetRecorder(nullptr);
                Platform::Reset();
            }};
}

}  // namespace Engine
