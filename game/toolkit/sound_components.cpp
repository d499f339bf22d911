// The sound components and the debugger's log calls.
#include "game/toolkit/sound_components.h"

#include "engine/core/log.h"
#include "engine/core/typeregistry.h"
#include "framework/utility/utils.h"

namespace Game {

// These components start sounds by name through Kormo::AudioController and keep the returned Ref,
// which is what a later Stop acts on. Starting a new sound stops the held one first, since the Ref
// is then overwritten. Sound and RandomSound can start on enable, Music begins in Start, and a
// button click reaches a SoundBase through ButtonClickSound. The log calls and the type
// registration at the end hold no state of their own.
void Sound::VisitFields(Engine::FieldVisitor& v) {
    v.Field("playOnEnable", playOnEnable);
    v.Field("soundName", soundName);
    v.Field("volumeOverride", volumeOverride);
    v.Field("group", group, Kormo::kStreamGroupValues);
    v.Field("loop", loop);
    v.Field("fadeDuration", fadeDuration);
}

// Runs at each enabling, so with playOnEnable set, disabling and enabling again stops the sound
// and then starts it anew.
void Sound::OnEnable() {
    if (playOnEnable) Play();
}

void Sound::Play() {
    // This has to come before the assignment: once the Ref is replaced, a looping sound could no
    // longer be stopped from here.
    if (sound) Stop();
    sound = Kormo::AudioController::PlaySound(soundName, group, volumeOverride, loop);
}

void Sound::Stop() {
    // The Ref is not cleared, so a Stop from OnDisable and another from OnDestroy can both reach
    // the same sound.
    if (sound) sound->Stop(fadeDuration);
}

void RandomSound::VisitFields(Engine::FieldVisitor& v) {
    v.Field("playOnEnable", playOnEnable);
    v.Field("clipNames", clipNames);
    v.Field("volumeOverride", volumeOverride);
    v.Field("group", group, Kormo::kStreamGroupValues);
    v.Field("loop", loop);
    v.Field("fadeDuration", fadeDuration);
}

void RandomSound::OnEnable() {
    if (playOnEnable) Play();
}

void RandomSound::Play() {
    // Stopping comes before the check for names, so a call with an empty list still ends the last
    // sound.
    Stop();
    if (clipNames.empty()) {
        Engine::Log::Error("RandomSound " + gameObject()->name() + ": no clip names to play");
        return;
    }
    // The draw does not exclude the previous name, so the same clip can come up twice in a row.
    last = Kormo::AudioController::PlaySound(Kormo::Utils::GetRandomElement(clipNames), group, volumeOverride,
                                             loop);
}

void RandomSound::Stop() {
    if (last) last->Stop(fadeDuration);
}

namespace Audio {

void Music::VisitFields(Engine::FieldVisitor& v) {
    v.Field("_volumeOverride", _volumeOverride);
    v.Field("_clipNames", _clipNames);
}

void Music::Play() {
    // A scene may place the component before its music is chosen: no names, no music.
    if (_clipNames.empty()) return;
    PlayName(Kormo::Utils::GetRandomElement(_clipNames));
}

// The old track is stopped before the new one is requested. Play returns earlier when there are no
// names, so in that case music already running goes on.
void Music::PlayName(const std::string& name) {
    Stop();
    _current = Kormo::AudioController::PlayMusic(name, _volumeOverride, true);
}

void Music::Stop() {
    if (_current) _current->Stop();
}

}  // namespace Audio

void ButtonClickSound::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sound", sound);
}

void ButtonClickSound::Awake() {
    button_ = GetComponent<Engine::Button>();
    if (Engine::Button* b = button_.Get()) {
        // The action is kept as a member so that OnDestroy can remove this same listener; left
        // attached, it would let the button call into a destroyed component.
        listener_ = Engine::Action(this, &ButtonClickSound::OnClick);
        b->onClick.AddListener(listener_);
    }
}

void ButtonClickSound::OnDestroy() {
    if (Engine::Button* b = button_.Get()) b->onClick.RemoveListener(listener_);
}

void ButtonClickSound::OnClick() {
    // The listener stays attached while the component is disabled, so the state is tested at each
    // click.
    if (!enabled()) return;
    if (SoundBase* s = sound.Get()) s->Play();
}

void Debugger::Log(std::string_view message) {
    Engine::Log::Info(message);
}
void Debugger::Warning(std::string_view message) {
    Engine::Log::Warning(message);
}
void Debugger::Error(std::string_view message) {
    Engine::Log::Error(message);
}
void Debugger::Log(const Engine::Object* object) {
    if (!object) {
        Engine::Log::Info("null");
        return;
    }
    Engine::Log::Info(object->name());
}

void RegisterSoundTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Sound>();
    TypeRegistry::RegisterOperation<Sound>("Play", &Sound::Play);
    TypeRegistry::RegisterOperation<Sound>("Stop", &Sound::Stop);
    // Enable and Disable switch the component itself, so OnEnable and OnDisable follow: Disable
    // stops the sound, and Enable plays it only with playOnEnable set.
    TypeRegistry::RegisterOperation<Sound>("Enable", &Sound::Enable);
    TypeRegistry::RegisterOperation<Sound>("Disable", &Sound::Disable);
    TypeRegistry::Register<RandomSound>();
    TypeRegistry::RegisterOperation<RandomSound>("Play", &RandomSound::Play);
    TypeRegistry::RegisterOperation<RandomSound>("Stop", &RandomSound::Stop);
    TypeRegistry::Register<Audio::Music>();
    TypeRegistry::RegisterOperation<Audio::Music>("Play", &Audio::Music::Play);
    TypeRegistry::RegisterOperation<Audio::Music>("Stop", &Audio::Music::Stop);
    TypeRegistry::Register<ButtonClickSound>();
    TypeRegistry::Register<Debugger>();
}

}  // namespace Game
