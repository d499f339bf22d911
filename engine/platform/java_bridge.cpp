// The desktop's Java bridge: a registry of stand-in classes, and the vibration plug-in's.
#include "engine/platform/java_bridge.h"

#include <SDL.h>

#include <map>

namespace Engine {

namespace {

using Registry = std::map<std::string, std::shared_ptr<JavaClassStandIn>, std::less<>>;

Registry& Classes() {
    static Registry classes = [] {
        Registry r;
        r.emplace(std::string(VibratorStandIn::ClassName), std::make_shared<VibratorStandIn>());
        return r;
    }();
    return classes;
}

// Builds the exception without throwing it; callers write the throw themselves, which also ends
// their path without a return value.
JavaException NoSuchMethod(std::string_view owner, std::string_view method) {
    return JavaException("java.lang.NoSuchMethodError: " + std::string(owner) + "." + std::string(method));
}

// Checks the argument count and the type of the first argument only, so it suits signatures of at
// most one argument. Types must match exactly: an int32 passed to "Vibrate" does not count as the
// int64 it expects.
template <class T>
bool Holds(const std::vector<JavaValue>& args, std::size_t count) {
    return args.size() == count && (count == 0 || std::holds_alternative<T>(args[0]));
}

}  // namespace

AndroidJavaClass::AndroidJavaClass(std::string_view className)
    : name_(className), class_(JavaBridge::Find(className)) {
    // The handle shares ownership of the class found here, so replacing or removing the
    // registration later does not affect it.
    if (!class_) throw JavaException("java.lang.ClassNotFoundException: " + name_);
}

JavaValue AndroidJavaClass::CallStatic(std::string_view method, const std::vector<JavaValue>& args) const {
    // A moved-from handle has a null class_; this turns such a call into an exception instead of a
    // null dereference.
    if (!class_) throw JavaException("java.lang.NullPointerException: no class for " + name_);
    return class_->CallStatic(method, args);
}

JavaValue AndroidJavaProxy::Invoke(std::string_view method, const std::vector<JavaValue>&) {
    throw NoSuchMethod(javaInterface, method);
}

void JavaBridge::Register(std::string_view className, std::shared_ptr<JavaClassStandIn> standIn) {
    auto& classes = Classes();
    auto it = classes.find(className);
    if (!standIn) {
        // Removing a name that is not registered does nothing.
        if (it != classes.end()) classes.erase(it);
        return;
    }
    if (it != classes.end())
        it->second = std::move(standIn);
    else
        classes.emplace(std::string(className), std::move(standIn));
}

std::shared_ptr<JavaClassStandIn> JavaBridge::Find(std::string_view className) {
    auto& classes = Classes();
    auto it = classes.find(className);
    return it == classes.end() ? nullptr : it->second;
}

void JavaBridge::Reset() {
    auto& classes = Classes();
    classes.clear();
    classes.emplace(std::string(VibratorStandIn::ClassName), std::make_shared<VibratorStandIn>());
}

JavaValue VibratorStandIn::CallStatic(std::string_view method, const std::vector<JavaValue>& args) {
    // Java resolves an overload by its argument types: a wrong signature is a missing method.
    if (method == "Vibrate" && Holds<std::int64_t>(args, 1)) {
        // Recorded before rumbling, so the call is listed even on a machine without a haptic
        // device.
        calls_.push_back({std::string(method), args});
        Rumble(std::get<std::int64_t>(args[0]));
        return {};
    }
    if (method == "VibratePattern" && Holds<std::vector<std::int64_t>>(args, 1)) {
        calls_.push_back({std::string(method), args});
        // Sums the buzzes into one continuous rumble and drops the pauses: {0, 200, 100, 300}
        // gives 200 + 300 = 500 ms. An empty or one-element pattern gives 0, which stops the
        // rumble.
        std::int64_t total = 0;
        const auto& pattern = std::get<std::vector<std::int64_t>>(args[0]);
        // Android patterns alternate pause and buzz, starting with a pause.
        for (std::size_t i = 1; i < pattern.size(); i += 2) total += pattern[i];
        Rumble(total);
        return {};
    }
    if (method == "Stop" && args.empty()) {
        calls_.push_back({std::string(method), args});
        Rumble(0);
        return {};
    }
    // Reached for an unknown name or a wrong signature; nothing has been recorded by then.
    throw NoSuchMethod(ClassName, method);
}

std::shared_ptr<VibratorStandIn> VibratorStandIn::Registered() {
    return std::dynamic_pointer_cast<VibratorStandIn>(JavaBridge::Find(ClassName));
}

void VibratorStandIn::Rumble(std::int64_t milliseconds) {
    // Haptics are not initialised here, so without the running subsystem or a device the request
    // is silently dropped.
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 || SDL_NumHaptics() < 1) return;
    // Shared by all instances and kept open after the first success. A failed attempt leaves it
    // null, so the next call tries again.
    static SDL_Haptic* haptic = nullptr;
    if (!haptic) {
        haptic = SDL_HapticOpen(0);
        // A device that opens but cannot do simple rumble is closed again and treated as absent.
        if (haptic && SDL_HapticRumbleInit(haptic) != 0) {
            SDL_HapticClose(haptic);
            haptic = nullptr;
        }
        if (!haptic) return;
    }
    // Zero and negative lengths stop a running rumble; others play at three quarters of full
    // strength.
    if (milliseconds <= 0)
        SDL_HapticRumbleStop(haptic);
    else
        SDL_HapticRumblePlay(haptic, 0.75f, static_cast<Uint32>(milliseconds));
}

}  // namespace Engine
