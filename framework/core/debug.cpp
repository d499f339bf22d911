// Log channels and the catch-and-log behind debug.h.
#include "framework/core/debug.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/editor_bridge.h"
#include "framework/core/settings.h"

namespace Kormo {

namespace Utility {
namespace {

// Read and written on the main thread only.
std::array<std::uint8_t, KormoDebugExtensions::kSwitchCount>& Switches() {
    // Zero-initialised, so each channel starts on its default. The array is indexed by enum value,
    // which leaves slot 5 without a named channel.
    static std::array<std::uint8_t, KormoDebugExtensions::kSwitchCount> debugMode{};
    return debugMode;
}

constexpr std::size_t Index(KormoDebug type) {
    return static_cast<std::size_t>(type);
}

// Analytics comes out false here, because EditorBridge hands back the default it is given. The
// grouped cases, and values with no case such as 5, fall through to the development build test.
bool ChannelDefault(KormoDebug type) {
    switch (type) {
        case KormoDebug::Audio:
            return KormoSettings::settings().audio_controller_debug;
        case KormoDebug::SceneLoader:
            return KormoSettings::settings().scene_loader_debug;
        case KormoDebug::Analytics:
            return EditorBridge::GetBoolEditorPrefs("analyticsdebugmodeeditro", false);
        case KormoDebug::Game:
        case KormoDebug::ADS:
        case KormoDebug::AssetBundles:
        case KormoDebug::Localization:
            break;
    }
    return Engine::Platform::IsDevelopmentBuild();
}

}  // namespace

bool KormoDebugExtensions::IsEnabled(KormoDebug type) {
    // The enum's underlying byte can hold values up to 255, so the bound protects the array
    // access. Value 8 is refused, while 5 passes and is answered by its slot or the default.
    if (Index(type) >= kSwitchCount) return false;
    switch (Switches()[Index(type)]) {
        case 1:
            return true;
        case 2:
            return false;
        default:
            return ChannelDefault(type);
    }
}

// Off is stored as 2, not 0, so that it overrides a default that would be on. This method cannot
// return a channel to its default; SetDebugKormo(false) and the module reset do that for all
// slots.
void KormoDebugExtensions::SetEnabled(KormoDebug type, bool debugLogMode) {
    if (Index(type) < kSwitchCount) Switches()[Index(type)] = debugLogMode ? 1 : 2;
}

std::uint8_t KormoDebugExtensions::Switch(KormoDebug type) {
    return Index(type) < kSwitchCount ? Switches()[Index(type)] : 0;
}

bool KormoDebugExtensions::DebugKormo() {
    // Looks at the stored switch, not at IsEnabled: a Game channel that is on merely by its
    // default still reads as false here.
    return Switches()[Index(KormoDebug::Game)] == 1;
}

// Overwrites individual choices too: an Audio switch set to 2 becomes 1 when turned on and 0 when
// turned off again, not 2.
void KormoDebugExtensions::SetDebugKormo(bool on) {
    Switches().fill(on ? 1 : 0);
}

void KormoDebugExtensions::Log(KormoDebug type, std::string_view message) {
    // The tag is built after the test, so a disabled channel costs no string work.
    if (IsEnabled(type)) Engine::Log::Info(GetTag(type).append(message));
}

// Does not test the channel itself; the Log template does so before calling. For a target of type
// Foo and message "x" on Audio the line is "KORMO Audio ► Foox", so callers supply their own
// separator.
void KormoDebugExtensions::LogTarget(KormoDebug type, const std::type_info& target,
                                     std::string_view message) {
    Engine::Log::Info(GetTag(type).append(Utils::TypeName(target)).append(message));
}

void KormoDebugExtensions::Warning(KormoDebug type, std::string_view message) {
    Engine::Log::Warning(GetTag(type).append(message));
}

void KormoDebugExtensions::Error(KormoDebug type, std::string_view message) {
    Engine::Log::Error(GetTag(type).append(message));
}

void KormoDebugExtensions::Exception(KormoDebug type, std::string_view message, const std::exception& e) {
    // Tag and message together become the prefix: Game, "load" and a std::runtime_error("bad")
    // give "KORMO Game ► load runtime_error - bad".
    CatchedException::Log(GetTag(type).append(message), e);
}

std::string_view KormoDebugExtensions::Name(KormoDebug type) {
    switch (type) {
        case KormoDebug::Game:
            return "Game";
        case KormoDebug::ADS:
            return "ADS";
        case KormoDebug::Audio:
            return "Audio";
        case KormoDebug::Analytics:
            return "Analytics";
        case KormoDebug::AssetBundles:
            return "AssetBundles";
        case KormoDebug::SceneLoader:
            return "SceneLoader";
        case KormoDebug::Localization:
            return "Localization";
    }
    return "";
}

std::string KormoDebugExtensions::GetTag(KormoDebug type) {
    return std::string("KORMO ").append(Name(type)).append(" ► ");
}

std::string KormoDebugExtensions::GetColoredTag(std::string_view tag, std::string_view color) {
    return std::string("<color=#").append(color).append("><b>").append(tag).append(" ► </b></color>");
}

void KormoDebugExtensions::AddDebugToggleToHiddenMenu(Engine::RectTransform* parent) {
    // The toggle takes its initial state once, when it is built; later changes made through
    // SetEnabled are not pushed to it.
    CanvasConstructor::AddToggle(parent, "Debug KORMO", DebugKormo(),
                                 [](CanvasConstructor::ChangeToggle*, bool on) { SetDebugKormo(on); });
}

Engine::ModuleDef KormoDebugExtensions::Module() {
    return {.name = "core.debug", .reset = [] { Switches().fill(0); }};
}

}  // namespace Utility

// typeid on the reference yields the thrown object's dynamic type, not std::exception. The text is
// copied into message_, so `e` need not outlive this object.
CatchedException::CatchedException(std::string_view prefix, const std::exception& e)
    : message_(std::string(prefix) + " " + Utils::TypeName(typeid(e)) + " - " + e.what()) {}

void CatchedException::Log(std::string_view prefix, const std::exception& e) {
    Engine::Log::Exception(CatchedException(prefix, e).what());
}

namespace Utils {

void LogException(const std::exception& e, std::string_view prefix) {
    CatchedException::Log(prefix, e);
}

void LogCurrentException(std::string_view prefix) {
    try {
        // Rethrows the exception being handled so the handlers below can sort it by type. With
        // none in flight, a bare throw calls std::terminate, so call this only while handling one.
        throw;
    } catch (const std::exception& e) {
        LogException(e, prefix);
    } catch (...) {
        Engine::Log::Exception(std::string(prefix) + " unknown exception");
    }
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Namespaces are cut only before the template arguments, which keep theirs.
    std::size_t end = name.find('<');
    // Searching backwards from the '<' skips any "::" inside the arguments: "a::Box<b::Item>"
    // becomes "Box<b::Item>". A name without "::" before that point is returned whole.
    std::size_t cut = name.rfind("::", end == std::string::npos ? std::string::npos : end);
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace Utils

}  // namespace Kormo
