// The vibration switch against the desktop's plug-in stand-in: Android only, the preference
// and its batched save, listeners, and the failure path that turns vibration off until restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/facade/vibration.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/platform/java_bridge.h"
#include "engine/testing/harness.h"
#include "framework/testing/test_boot.h"

namespace {

using Engine::JavaBridge;
using Engine::JavaValue;
using Engine::RuntimePlatform;
using Engine::VibratorStandIn;
using Kormo::Vibration;

class VibrationTest : public ::testing::Test {
protected:
    VibrationTest() : boot({.afterFirstScene = false}) {}
    void SetUp() override {
        // Needed before the first vibration call: on another platform CallNative returns early and
        // nothing would be recorded.
        Engine::Platform::SetCurrent(RuntimePlatform::Android);
        vibrator = VibratorStandIn::Registered();
        ASSERT_NE(vibrator, nullptr) << "the plug-in's stand-in is registered by default";
    }
    // What an application restart does to the switch: its state and listeners are gone.
    static void Restart() { Vibration::Module().reset(); }
    // The recorded method names in call order, so that one comparison checks which calls arrived,
    // in what order, and that nothing else did.
    std::vector<std::string> Methods() const {
        std::vector<std::string> names;
        for (const auto& call : vibrator->Calls()) names.push_back(call.method);
        return names;
    }

    Kormo::Testing::TestBoot boot;
    std::shared_ptr<VibratorStandIn> vibrator;
};

// A class whose static methods throw, as a plug-in with a broken native side does.
class ThrowingClass : public Engine::JavaClassStandIn {
public:
    // Looks at neither the name nor the arguments, so whichever static call comes first fails.
    JavaValue CallStatic(std::string_view, const std::vector<JavaValue>&) override {
        throw Engine::JavaException("java.lang.IllegalStateException: no vibrator service");
    }
};

TEST_F(VibrationTest, CallsReachThePluginWithTypedArguments) {
    // ValidState only returns the field, while IsEnabled on the next line reads the preference.
    // Swapped, this check would see code_enabled.
    EXPECT_EQ(Vibration::ValidState(), Vibration::code_unknown);
    EXPECT_TRUE(Vibration::IsEnabled()) << "a fresh install vibrates";
    Vibration::Vibrate(20);
    Vibration::VibratePattern({0, 30, 50, 30});
    Vibration::Cancel();
    ASSERT_EQ(Methods(), (std::vector<std::string>{"Vibrate", "VibratePattern", "Stop"}));
    // std::get throws when the value holds another type, so these lines check the type of the
    // argument as well as its value.
    EXPECT_EQ(std::get<std::int64_t>(vibrator->Calls()[0].args.at(0)), 20);
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(vibrator->Calls()[1].args.at(0)),
              (std::vector<std::int64_t>{0, 30, 50, 30}));
    EXPECT_TRUE(vibrator->Calls()[2].args.empty());
}

TEST_F(VibrationTest, OnlyAndroidVibrates) {
    for (auto platform :
         {RuntimePlatform::LinuxPlayer, RuntimePlatform::IPhonePlayer, RuntimePlatform::WindowsPlayer}) {
        // The platform is asked for on each call and not kept, so changing it between calls is
        // enough.
        Engine::Platform::SetCurrent(platform);
        EXPECT_FALSE(Vibration::IsAllowPlatform(platform));
        Vibration::Vibrate(20);
    }
    EXPECT_TRUE(vibrator->Calls().empty()) << "no call reaches the plug-in off Android";
    // The answer depends on the argument alone: the current platform is still WindowsPlayer from
    // the loop's last pass.
    EXPECT_TRUE(Vibration::IsAllowPlatform(RuntimePlatform::Android));
}

TEST_F(VibrationTest, SwitchingOffIsRememberedSavedAndAnnounced) {
    const auto file = Engine::Testing::TempDir() / "vibration-prefs.json";
    // A file left by an earlier run could already contain the key, and the search below would then
    // succeed without a save.
    std::filesystem::remove(file);
    Engine::PlayerPrefs::SetFilePath(file);
    std::vector<bool> heard;
    auto listener = [&](bool on) { heard.push_back(on); };
    Vibration::OnVibroEnabled() += Vibration::EnabledCallback(listener);

    Vibration::SetEnabled(false, true);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("vibroEnabled", -1), 0);
    EXPECT_FALSE(Vibration::IsEnabled());
    Vibration::Vibrate(20);
    EXPECT_TRUE(vibrator->Calls().empty()) << "off by choice";
    // The save is put off to a later frame, so the file is read only after frames have run.
    boot.harness().StepFrames(2);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("vibroEnabled"), std::string::npos) << "the batched save ran: " << text.str();

    // Saving is off by default, so the choice holds for this run only: the state becomes
    // code_enabled while the stored value stays 0.
    Vibration::SetEnabled(true);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("vibroEnabled", -1), 0) << "without saving the preference stays";
    Vibration::Vibrate(20);
    EXPECT_EQ(Methods(), std::vector<std::string>{"Vibrate"});
    // Both switches were announced, the saved and the unsaved one. Vibrate itself announces
    // nothing.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(VibrationTest, AStoredChoiceIsReadOnFirstUse) {
    // Has to come before the first use, because the state is read once and then kept.
    Engine::PlayerPrefs::SetInt("vibroEnabled", 0);
    EXPECT_FALSE(Vibration::IsEnabled());
    EXPECT_EQ(Vibration::ValidState(), Vibration::code_disabled);
}

TEST_F(VibrationTest, AFailingPluginTurnsVibrationOffUntilRestart) {
    struct Case {
        const char* what;
        std::shared_ptr<Engine::JavaClassStandIn> standIn;
    };
    for (const Case& c :
         {Case{"missing class", nullptr}, Case{"throwing class", std::make_shared<ThrowingClass>()}}) {
        SCOPED_TRACE(c.what);
        // The pass before left code_invalid behind, and in that state Vibrate would return before
        // it touched the newly registered class.
        Restart();
        JavaBridge::Register(Vibration::native_android_class_name, c.standIn);
        // Otherwise the message of the first pass would satisfy the check in the second.
        boot.harness().ClearLog();
        Vibration::Vibrate(20);
        EXPECT_EQ(Vibration::ValidState(), Vibration::code_invalid);
        EXPECT_FALSE(Vibration::IsEnabled());
        EXPECT_TRUE(boot.harness().LogContains(
            Engine::LogLevel::Exception,
            "Vibration: zed.edaduzuvozod.odarevuvuveziza.Vadiverav class not found!"))
            << "the failure is logged with the plug-in's name";

        // The plug-in comes back, but the state holds until the application restarts.
        auto healthy = std::make_shared<VibratorStandIn>();
        JavaBridge::Register(Vibration::native_android_class_name, healthy);
        bool heard = false;
        // The listener refers to a local of this pass. Restart drops it before another SetEnabled
        // could call it.
        Vibration::OnVibroEnabled() += Vibration::EnabledCallback([&heard](bool) { heard = true; });
        // With code_invalid, SetEnabled skips only the state change; writing the preference and
        // calling the listeners go ahead. The stored 1 is also what the call after the final
        // restart reads.
        Vibration::SetEnabled(true, true);
        EXPECT_TRUE(heard) << "listeners still hear the choice";
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("vibroEnabled", -1), 1) << "the preference is still written";
        Vibration::Vibrate(20);
        EXPECT_TRUE(healthy->Calls().empty()) << "no call after the failure";
        EXPECT_EQ(Vibration::ValidState(), Vibration::code_invalid);
    }
    Restart();
    JavaBridge::Reset();
    Vibration::Vibrate(20);
    ASSERT_NE(VibratorStandIn::Registered(), nullptr);
    // Exactly one call: the state was read afresh as enabled, and the class was looked up again.
    EXPECT_EQ(VibratorStandIn::Registered()->Calls().size(), 1u)
        << "a restart gives the plug-in a new chance";
}

}  // namespace
