// The audio engine's tool in the developer menu: the "Enable Music" toggle follows the music
// group's mute, mutes and unmutes it without saving, and is registered with its kind and
// priority by the audio layer's type registration.
#include <gtest/gtest.h>

#include <string>

#include "audio/controller/audio_controller.h"
#include "audio/facade/audio_toggle.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/core/service_container.h"
#include "framework/core/settings.h"
#include "framework/testing/test_boot.h"

namespace {

using Kormo::Audio::AudioControllerBase;
using Kormo::Audio::AudioGroupSettings;

// Checks the music switch of the developer menu by building it on a real canvas and working its UI
// toggle. Build adds the tool to a fresh row and returns the toggle found there, while Music gives
// the container whose mute the tests compare with it. Here on means audible, the reverse of the
// settings toggles. The last test looks for the tool among the registered menu entries, which the
// fixture's type registration fills during boot.
class MusicTool : public ::testing::Test {
protected:
    MusicTool() : boot({.afterFirstScene = false, .registerTypes = Kormo::Audio::RegisterAudioTypes}) {}

    Engine::Toggle* Build() {
        Engine::RectTransform* row =
            Kormo::CanvasConstructor::AddHorizontal(Kormo::ServiceContainer::canvas());
        AudioControllerBase::AddMuteMusicToHiddenMenu(row);
        // The tool hands nothing back, so its toggle is looked up under the row, which is new and
        // holds nothing else.
        auto* toggle = row->gameObject()->GetComponentInChildren<Engine::Toggle>();
        EXPECT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->GetComponentInChildren<Engine::Text>()->text, "Enable Music");
        return toggle;
    }
    Kormo::Audio::AudioStreamContainer& Music() {
        return *AudioControllerBase::GetGroup(AudioGroupSettings::MUSIC);
    }

    Kormo::Testing::TestBoot boot;
};

TEST_F(MusicTool, TheToggleMutesTheMusicGroupWithoutSaving) {
    Engine::Toggle* toggle = Build();
    EXPECT_TRUE(toggle->isOn()) << "on while the music plays";
    // Off means muted here, so the group's mute is expected to be the opposite of the toggle after
    // each change.
    toggle->SetIsOn(false);
    EXPECT_TRUE(Music().IsMuted());
    EXPECT_FALSE(AudioControllerBase::GetGroup(AudioGroupSettings::FX)->IsMuted()) << "only the music";
    toggle->SetIsOn(true);
    EXPECT_FALSE(Music().IsMuted());
    // Looks for the prefix within each key, so a saved mute of any group fails, while unrelated
    // preferences are allowed.
    for (const auto& [key, value] : Engine::PlayerPrefs::Entries())
        EXPECT_EQ(key.find("kormogroupmuted"), std::string::npos) << "nothing saved: " << key;
}

TEST_F(MusicTool, TheToggleStartsOffWhileTheMusicIsMuted) {
    // Muted before Build, because the test is about the state the toggle takes when it is created.
    Music().Mute(true);
    EXPECT_FALSE(Build()->isOn());
}

TEST_F(MusicTool, TheAudioLayerRegistersTheTool) {
    bool found = false;
    // All four properties must match on one entry; a class name from one and a method name from
    // another do not count.
    for (const auto& entry : Kormo::Utility::HiddenMenuExtensions::Sorted())
        found = found || (entry.className == "Kormo.Audio.AudioControllerBase" &&
                          entry.methodName == "AddMuteMusicToHiddenMenu" &&
                          entry.marker.type == Kormo::Utility::HiddenMenuExtension::Utility &&
                          entry.marker.priority == 0);
    EXPECT_TRUE(found);
}

}  // namespace
