// Scene components that play the game's sounds by name through the audio facade: one sound, a
// random one of a list, background music, and a button's click. Each keeps the handle of what
// it plays; a component whose object is destroyed while its sound plays stops that sound, so a
// looping sound never outlives its owner.
#pragma once

#include <string>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/core/object.h"
#include "engine/ui/controls.h"

namespace Game {

class SoundBase : public Engine::Component {
public:
    virtual void Play() = 0;
    virtual void Stop() = 0;
    void OnDestroy() override { Stop(); }
};

class Sound : public SoundBase {
    ENGINE_COMPONENT_NAMED(Sound, "Game.Sound")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override { Stop(); }
    // Fades out what it played before (over fadeDuration) and starts soundName again.
    void Play() override;
    void Stop() override;
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }

    bool playOnEnable = false;
    std::string soundName;
    float volumeOverride = 1;
    Kormo::StreamGroup group = Kormo::StreamGroup::FX;
    bool loop = false;
    float fadeDuration = 0;
    Kormo::AudioController::Ref sound;
};

class RandomSound : public SoundBase {
    ENGINE_COMPONENT_NAMED(RandomSound, "Game.RandomSound")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override { Stop(); }
    // Stops the last sound, then plays a name drawn uniformly from clipNames (the engine's
    // seeded random source). An empty list plays nothing and logs an error.
    void Play() override;
    void Stop() override;
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }

    bool playOnEnable = false;
    std::vector<std::string> clipNames;
    float volumeOverride = 1;
    Kormo::StreamGroup group = Kormo::StreamGroup::FX;
    bool loop = false;
    float fadeDuration = 0;
    Kormo::AudioController::Ref last;
};

namespace Audio {

// Background music: a random name of the list, looping in the music group. Music plays through
// scene transitions; put it on a persistent object to keep it across a scene change.
class Music : public SoundBase {
    ENGINE_COMPONENT_NAMED(Music, "Game.Audio.Music")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override { Play(); }
    void OnDisable() override { Stop(); }
    // Nothing without names.
    void Play() override;
    // At once, no fade.
    void Stop() override;

    float _volumeOverride = 1;
    std::vector<std::string> _clipNames;
    Kormo::AudioController::Ref _current;

private:
    void PlayName(const std::string& name);
};

}  // namespace Audio

// Next to a button: its click plays `sound` while this component is enabled.
class ButtonClickSound : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ButtonClickSound, "Game.ButtonClickSound")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnDestroy() override;

    Engine::Handle<SoundBase> sound;

private:
    void OnClick();
    Engine::Handle<Engine::Button> button_;
    Engine::Action listener_;
};

// Writes to the engine's log at log, warning or error level.
class Debugger : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Debugger, "Game.Debugger")
public:
    static void Log(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // The object by its name.
    static void Log(const Engine::Object* object);
};

// The toolkit's sound component types.
void RegisterSoundTypes();

}  // namespace Game
