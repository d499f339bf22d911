// The typed facade over the audio front end.
#include "audio/facade/audio_facade.h"

#include <stdexcept>
#include <string>

namespace Kormo {

namespace {

using Audio::AudioHandler;

// Turns typed sound calls into requests on the base controller and into operations on one group's
// container. Each PlaySound overload builds a request with Play, hands it to Setup for the group,
// volume and loop flag, adds its own options and ends with Start, so the options are in place
// before the sound begins. Setup changes the caller's request in place and passes it on for
// chaining; a volume of -1 becomes 1, while 0 stays 0. Calls that name a group reach its container
// through the checked GetGroup.
AudioHandler& Setup(AudioHandler& request, StreamGroup group, float volume, bool loop) {
    return request.Group(static_cast<int>(group)).Volume(volume < 0 ? 1.f : volume).Loop(loop);
}

// One equal wait per line: 2 lines at 0.5 give {0.5, 0.5}, which adds one second in total.
std::vector<float> Every(std::size_t count, float interval) {
    return std::vector<float>(count, interval);
}

}  // namespace

Audio::AudioStreamContainer& AudioController::GetGroup(StreamGroup group) {
    // The base looks groups up by number and answers with a pointer. A cast can put any int in a
    // StreamGroup, so a null result becomes an exception here and callers can use the reference
    // without a check of their own.
    Audio::AudioStreamContainer* container = AudioControllerBase::GetGroup(static_cast<int>(group));
    if (!container) throw std::out_of_range("Audio group " + std::to_string(static_cast<int>(group)));
    return *container;
}

AudioController::Ref AudioController::PlaySound(std::string_view snd_name, StreamGroup group,
                                                float volume_override, bool loop) {
    // A single name travels as a list of one, copied into a std::string because the view does not
    // own its text. The request needs a name of its own, since Setup takes it by non-const
    // reference.
    auto request = Play(std::vector<std::string>{std::string(snd_name)});
    return Setup(request, group, volume_override, loop).Start();
}

AudioController::Ref AudioController::PlaySound(const Audio::Clip& clip, StreamGroup group,
                                                float volume_override, bool loop) {
    auto request = Play(std::vector<Audio::Clip>{clip});
    return Setup(request, group, volume_override, loop).Start();
}

AudioController::Ref AudioController::PlaySound(const std::vector<Audio::Clip>& clips, StreamGroup group,
                                                const std::vector<float>& intervals, float volume_override,
                                                bool loop) {
    auto request = Play(clips);
    return Setup(request, group, volume_override, loop).Intervals(intervals).Start();
}

AudioController::Ref AudioController::PlaySound(const std::vector<std::string>& snd_name, StreamGroup group,
                                                float interval, float volume_override, bool loop) {
    auto request = Play(snd_name);
    Setup(request, group, volume_override, loop);
    // Zero or a negative interval adds nothing, so the list keeps the timing it already has.
    if (interval > 0) request.AddIntervals(Every(snd_name.size(), interval));
    return request.Start();
}

float AudioController::PlaySound(const Audio::Clip& clip, Engine::AudioSource* custom_src, StreamGroup group,
                                 float volume_override, bool loop, float pitch, Engine::Action on_complete) {
    auto request = Play(std::vector<Audio::Clip>{clip});
    // The pitch and callback go in before Start, which plays on the caller's source. The time left
    // is read from the new handle at once, so the caller gets seconds and no handle to stop the
    // sound with.
    return Setup(request, group, volume_override, loop)
        .Pitch(pitch)
        .OnComplete(on_complete)
        .Start(custom_src)
        ->TimeLeft();
}

float AudioController::PlaySound(std::string_view snd_name, Engine::AudioSource* custom_src,
                                 StreamGroup group, float volume_override, bool loop, float pitch,
                                 Engine::Action on_complete) {
    auto request = Play(std::vector<std::string>{std::string(snd_name)});
    return Setup(request, group, volume_override, loop)
        .Pitch(pitch)
        .OnComplete(on_complete)
        .Start(custom_src)
        ->TimeLeft();
}

float AudioController::PlaySound(const std::vector<Audio::Clip>& clips, Engine::AudioSource* custom_src,
                                 StreamGroup group, const std::vector<float>& intervals,
                                 float volume_override, bool loop, float pitch, Engine::Action on_complete) {
    auto request = Play(clips);
    return Setup(request, group, volume_override, loop)
        .Intervals(intervals)
        .Pitch(pitch)
        .OnComplete(on_complete)
        .Start(custom_src)
        ->TimeLeft();
}

float AudioController::PlaySound(const std::vector<std::string>& snd_name, Engine::AudioSource* custom_src,
                                 StreamGroup group, float interval, float volume_override, bool loop,
                                 float pitch, Engine::Action on_complete) {
    auto request = Play(snd_name);
    Setup(request, group, volume_override, loop).Pitch(pitch).OnComplete(on_complete);
    // The waits have to be added before Start, because the time returned is read straight after
    // it.
    if (interval > 0) request.AddIntervals(Every(snd_name.size(), interval));
    return request.Start(custom_src)->TimeLeft();
}

// Returns the container's own result, a count of the sounds stopped. A bad group throws before
// anything is stopped.
int AudioController::StopSound(std::string_view snd_name, StreamGroup group) {
    return GetGroup(group).StopSound(snd_name, 0);
}

void AudioController::Release(StreamGroup group) {
    GetGroup(group).StopSounds(0);
}

bool AudioController::IsSoundPlaying(std::string_view snd_name, StreamGroup group) {
    return GetGroup(group).IsSoundPlaying(snd_name, false);
}

void AudioController::SetStreamsVolume(StreamGroup group, float volume) {
    GetGroup(group).SetVolume(volume);
}

void AudioController::MuteStreams(StreamGroup group, bool param, bool save_settings) {
    GetGroup(group).Mute(param, save_settings);
}

float AudioController::GetGroupVolume(StreamGroup group) {
    return GetGroup(group).Volume();
}

void AudioController::EnableMusic(bool param) {
    // The flag is inverted, since the container stores a mute: EnableMusic(false) calls Mute(true,
    // true), and the second true saves it.
    GetGroup(StreamGroup::MUSIC).Mute(!param, true);
}

// Chooses between the base's two volume setters by a bool. A StreamGroup does not convert to bool
// implicitly, so a call with a volume and a group picks the public overload instead.
void AudioController::SetStreamsVolume(float volume, bool is_music) {
    if (is_music)
        SetMusicVolume(volume);
    else
        SetSoundsVolume(volume);
}

namespace Audio::Common {

bool IsMusicLikeGroup(StreamGroup group) {
    return AudioController::GetGroup(group).IsMusicLike();
}

bool IsGroupSettingsMuted(StreamGroup group) {
    // The given group only selects which switch to read; its own mute is not consulted. VOICE,
    // when not music-like, reports the mute of FX. The selection looks the group up first, so one
    // outside the configured range throws here too.
    return AudioController::GetGroup(IsMusicLikeGroup(group) ? StreamGroup::MUSIC : StreamGroup::FX)
        .IsMuted();
}

float GetGroupVolume(StreamGroup group) {
    return AudioController::GetGroup(group).Volume();
}

bool IsSoloGroup(StreamGroup group) {
    return AudioController::GetGroup(group).Solo();
}

}  // namespace Audio::Common

}  // namespace Kormo
