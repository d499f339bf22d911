// The sound toggles and the click sound.
#include "audio/facade/audio_toggle.h"

#include "audio/facade/vibration.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/platform.h"
#include "engine/ui/controls.h"
#include "framework/core/settings.h"

namespace Kormo {

namespace Audio {

namespace {

// Connects settings toggles to the audio and vibration state, and plays the click sound. OnEnable
// reads the state into the UI toggle and OnValueChanged writes a user's change back, with the
// active flag keeping the first from triggering the second. On means muted or disabled throughout,
// so the vibration calls are negated. RegisterAudioTypes has to run before scene data can create
// these components by type.
constexpr Engine::EnumValue kToggleValues[] = {{"MusicDeprecated", 0}, {"Sounds", 1}, {"Vibro", 2}, {"FX", 3},
                                               {"Music", 4},           {"Voice", 5}};

// The group a group toggle mutes.
StreamGroup GroupOf(AudioToggle::Toggles type) {
    switch (type) {
        case AudioToggle::Toggles::Music:
            return StreamGroup::MUSIC;
        case AudioToggle::Toggles::Voice:
            return StreamGroup::VOICE;
        // Callers test IsGroupToggle first, so in practice this branch serves FX; Sounds and Vibro
        // are handled before it.
        default:
            return StreamGroup::FX;
    }
}

bool IsGroupToggle(AudioToggle::Toggles type) {
    return type == AudioToggle::Toggles::FX || type == AudioToggle::Toggles::Music ||
           type == AudioToggle::Toggles::Voice;
}

}  // namespace

void AudioToggle::VisitFields(Engine::FieldVisitor& visitor) {
    ToggleButton::VisitFields(visitor);
    visitor.Field("ToggleType", ToggleType, kToggleValues);
}

void AudioToggle::Awake() {
    if (ToggleType == Toggles::MusicDeprecated ||
        (ToggleType == Toggles::Vibro && !Vibration::IsAllowPlatform(Engine::Platform::Current()))) {
        // The object is switched off and the base Awake is skipped, so a hidden toggle is never
        // set up.
        gameObject()->SetActive(false);
        return;
    }
    ToggleButton::Awake();
}

void AudioToggle::OnEnable() {
    // SetIsOn below can report a change, which would come back through OnValueChanged. Clearing
    // the flag makes that call return early, so showing the state does not mute or save anything.
    active = false;
    bool on = false;
    if (ToggleType == Toggles::Sounds)
        on = AudioControllerBase::GetVolume() == 0.f;
    else if (ToggleType == Toggles::Vibro)
        on = !Vibration::IsEnabled();
    else if (IsGroupToggle(ToggleType))
        on = AudioController::GetGroup(GroupOf(ToggleType)).IsMuted();
    // The reference may be empty, in which case there is nothing to show.
    if (Engine::Toggle* t = toggle.Get()) t->SetIsOn(on);
    active = true;
}

void AudioToggle::OnValueChanged(bool v) {
    if (!active) return;
    // Sounds and Vibro pass true to save their state; a group toggle leaves save_settings at its
    // default of false, so its mute is not stored.
    if (ToggleType == Toggles::Sounds)
        AudioControllerBase::Mute(v, true);
    else if (ToggleType == Toggles::Vibro)
        Vibration::SetEnabled(!v, true);
    else if (IsGroupToggle(ToggleType))
        AudioController::MuteStreams(GroupOf(ToggleType), v);
}

void RegisterAudioTypes() {
    Engine::TypeRegistry::Register<AudioToggle>();
    Engine::TypeRegistry::Register<ButtonClickSound>();
    Engine::TypeRegistry::RegisterOperation<ButtonClickSound>("Play", &ButtonClickSound::Play);
    AudioControllerBase::RegisterHiddenMenuContributions();
}

}  // namespace Audio

void ButtonClickSound::Play() {
    auto request = AudioController::Play(std::vector<std::string>{KormoSettings::settings().click_btn_sound});
    // IgnorePause must be set before Start, so that a click in a pause menu is still heard.
    request.Group(static_cast<int>(StreamGroup::FX)).IgnorePause(true).Start();
    Vibration::Vibrate(20);
}

void ButtonClickSound::OnPointerClick(Engine::PointerEventData&) {
    Play();
}

}  // namespace Kormo
