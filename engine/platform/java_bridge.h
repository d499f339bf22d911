// The seam to the Android Java layer: static calls on a Java class named by its fully
// qualified name, with typed arguments, and callback proxies that Java code calls through an
// interface name. The desktop has no Java: a registry of stand-in classes answers instead, and
// a name nobody registered fails the way a missing Java class does (JavaException with
// "java.lang.ClassNotFoundException"). The vibration plug-in's stand-in is registered by
// default and records what it was asked. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// One argument or result of a Java call: void, boolean, int, long, float, double, String or
// long[].
using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                               std::vector<std::int64_t>>;

// A Java exception surfaced to the caller; what() is the Java class and message.
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop body of one Java class: its static methods by name.
class JavaClassStandIn {
public:
    virtual ~JavaClassStandIn() = default;
    // Throws JavaException ("java.lang.NoSuchMethodError") for a method it does not have.
    virtual JavaValue CallStatic(std::string_view method, const std::vector<JavaValue>& args) = 0;
};

// A handle on a Java class. Construction fails with a JavaException when the class is missing.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string_view className);

    const std::string& ClassName() const { return name_; }
    // The class behind the handle; null only for a handle whose class went away.
    JavaClassStandIn* GetRawClass() const { return class_.get(); }
    // Calls the static method; a JavaException thrown by the method reaches the caller.
    JavaValue CallStatic(std::string_view method, const std::vector<JavaValue>& args = {}) const;

private:
    std::string name_;
    std::shared_ptr<JavaClassStandIn> class_;
};

// A callback object that Java code calls through the interface `javaInterface`
// ("com.example.Listener"). Subclasses answer Invoke; the default knows no method.
class AndroidJavaProxy {
public:
    explicit AndroidJavaProxy(std::string javaInterface) : javaInterface(std::move(javaInterface)) {}
    virtual ~AndroidJavaProxy() = default;
    // Throws JavaException ("java.lang.NoSuchMethodError") unless a subclass answers `method`.
    virtual JavaValue Invoke(std::string_view method, const std::vector<JavaValue>& args);

    const std::string javaInterface;
};

// The desktop registry of stand-in classes.
class JavaBridge {
public:
    // Replaces any stand-in of that name; a null class removes it.
    static void Register(std::string_view className, std::shared_ptr<JavaClassStandIn> standIn);
    static void Unregister(std::string_view className) { Register(className, nullptr); }
    // The registered stand-in, or null.
    static std::shared_ptr<JavaClassStandIn> Find(std::string_view className);
    // Back to the default registry (the vibration plug-in's fresh stand-in only).
    static void Reset();
};

// The stand-in of the vibration plug-in: "Vibrate" (long milliseconds), "VibratePattern"
// (long[]) and "Stop" (no arguments). It records every call, and rumbles the first SDL haptic
// device when SDL's haptic subsystem runs and has one.
class VibratorStandIn : public JavaClassStandIn {
public:
    static constexpr std::string_view ClassName = "zed.edaduzuvozod.odarevuvuveziza.Vadiverav";
    struct Call {
        std::string method;
        std::vector<JavaValue> args;
    };

    JavaValue CallStatic(std::string_view method, const std::vector<JavaValue>& args) override;
    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // The registered instance, or null when a test replaced or removed it.
    static std::shared_ptr<VibratorStandIn> Registered();

private:
    void Rumble(std::int64_t milliseconds);

    std::vector<Call> calls_;
};

}  // namespace Engine
