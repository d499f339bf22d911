// The desktop's Java bridge: stand-in classes by name, and the failures Java would give.
#include <gtest/gtest.h>

#include "engine/platform/java_bridge.h"

namespace {

using Engine::VibratorStandIn;

TEST(JavaBridgeTest, UnknownClassesAndMethodsFailAsJavaDoes) {
    EXPECT_THROW(Engine::AndroidJavaClass("com.example.Missing"), Engine::JavaException);
    Engine::AndroidJavaClass vibrator(VibratorStandIn::ClassName);
    EXPECT_THROW(vibrator.CallStatic("Vibrate", {std::int32_t{20}}), Engine::JavaException)
        << "an int where the plug-in takes a long is another signature";
    EXPECT_THROW(vibrator.CallStatic("Buzz"), Engine::JavaException);
    Engine::AndroidJavaProxy proxy("com.example.Listener");
    EXPECT_THROW(proxy.Invoke("onDone", {}), Engine::JavaException);
    Engine::JavaBridge::Reset();
}

TEST(JavaBridgeTest, RegisteredStandInsAnswerAndResetRestoresTheDefaults) {
    class Echo : public Engine::JavaClassStandIn {
    public:
        Engine::JavaValue CallStatic(std::string_view method,
                                     const std::vector<Engine::JavaValue>& args) override {
            return std::string(method) + ":" + std::get<std::string>(args.at(0));
        }
    };
    Engine::JavaBridge::Register("com.example.Echo", std::make_shared<Echo>());
    Engine::AndroidJavaClass echo("com.example.Echo");
    EXPECT_EQ(std::get<std::string>(echo.CallStatic("say", {std::string("hi")})), "say:hi");
    Engine::JavaBridge::Reset();
    EXPECT_EQ(Engine::JavaBridge::Find("com.example.Echo"), nullptr);
    ASSERT_NE(VibratorStandIn::Registered(), nullptr);
    EXPECT_TRUE(VibratorStandIn::Registered()->Calls().empty());
}

}  // namespace
