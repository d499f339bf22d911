// Settings-screen switches for sound: a toggle that mutes the listener, one group or vibration
// (a toggle that is on means muted or disabled), and a click component that plays the settings'
// click sound with a 20 ms vibration.
#pragma once

#include "audio/facade/audio_facade.h"
#include "engine/ui/event_system.h"
#include "framework/utility/click_handlers.h"

namespace Kormo {

namespace Audio {

class AudioToggle : public ToggleButton {
    ENGINE_COMPONENT_NAMED(AudioToggle, "Kormo.Audio.AudioToggle")
public:
    enum class Toggles { MusicDeprecated = 0, Sounds = 1, Vibro = 2, FX = 3, Music = 4, Voice = 5 };

    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A MusicDeprecated toggle hides its object, so does a Vibro toggle off Android.
    void Awake() override;
    // Shows the current state without acting on it.
    void OnEnable() override;
    void OnValueChanged(bool v) override;

    Toggles ToggleType = Toggles::Sounds;
    bool active = false;
};

// Registers the audio layer's component types.
void RegisterAudioTypes();

}  // namespace Audio

class ButtonClickSound : public Engine::Component, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT_NAMED(ButtonClickSound, "Kormo.ButtonClickSound")
public:
    // The click sound in FX, heard while paused, then a 20 ms vibration.
    void Play();
    void OnPointerClick(Engine::PointerEventData& data) override;
};

}  // namespace Kormo
