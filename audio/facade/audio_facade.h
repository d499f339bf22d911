// The game's typed entry to the audio engine: groups are named by StreamGroup, never by raw
// numbers, and most sounds are one call, PlaySound(name, group, volume, loop), which plays a
// clip by name (voice lines follow the language) and returns the handle. A group outside the
// configured ones throws std::out_of_range from the operations that act on the group itself.
// Main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "audio/controller/audio_controller.h"
#include "engine/core/fields.h"

namespace Kormo {

enum class StreamGroup { FX = 0, VOICE = 1, MUSIC = 2 };

// For scene data fields of type StreamGroup.
inline constexpr Engine::EnumValue kStreamGroupValues[] = {{"FX", 0}, {"VOICE", 1}, {"MUSIC", 2}};

class AudioController : public Audio::AudioControllerBase {
public:
    using Ref = Audio::PlayingSound::Ref;

    // The group container; throws std::out_of_range outside the configured groups.
    static Audio::AudioStreamContainer& GetGroup(StreamGroup group);

    // Started requests; a negative volume plays at 1; an unknown name gives the Empty handle.
    static Ref PlaySound(std::string_view snd_name, StreamGroup group = StreamGroup::FX,
                         float volume_override = 1, bool loop = false);
    static Ref PlaySound(const Audio::Clip& clip, StreamGroup group = StreamGroup::FX,
                         float volume_override = 1, bool loop = false);
    static Ref PlaySound(const std::vector<Audio::Clip>& clips, StreamGroup group = StreamGroup::FX,
                         const std::vector<float>& intervals = {}, float volume_override = 1,
                         bool loop = false);
    // With `interval` > 0 every line waits that long before it starts ("||" pauses as well).
    static Ref PlaySound(const std::vector<std::string>& snd_name, StreamGroup group = StreamGroup::FX,
                         float interval = 0, float volume_override = 1, bool loop = false);
    // Those on the caller's own source; the handle's time left in seconds.
    static float PlaySound(const Audio::Clip& clip, Engine::AudioSource* custom_src, StreamGroup group,
                           float volume_override = 1, bool loop = false, float pitch = 1,
                           Engine::Action on_complete = {});
    static float PlaySound(std::string_view snd_name, Engine::AudioSource* custom_src,
                           StreamGroup group = StreamGroup::FX, float volume_override = 1, bool loop = false,
                           float pitch = 1, Engine::Action on_complete = {});
    static float PlaySound(const std::vector<Audio::Clip>& clips, Engine::AudioSource* custom_src,
                           StreamGroup group = StreamGroup::FX, const std::vector<float>& intervals = {},
                           float volume_override = 1, bool loop = false, float pitch = 1,
                           Engine::Action on_complete = {});
    static float PlaySound(const std::vector<std::string>& snd_name, Engine::AudioSource* custom_src,
                           StreamGroup group = StreamGroup::FX, float interval = 0, float volume_override = 1,
                           bool loop = false, float pitch = 1, Engine::Action on_complete = {});

    // That clip in that group only (the base's StopSound stops it in every group).
    static int StopSound(std::string_view snd_name, StreamGroup group);
    using AudioControllerBase::StopSound;
    // Every sound of the group stops at once.
    static void Release(StreamGroup group);
    using AudioControllerBase::Release;
    static bool IsSoundPlaying(std::string_view snd_name, StreamGroup group);
    using AudioControllerBase::IsSoundPlaying;
    // Not saved.
    static void SetStreamsVolume(StreamGroup group, float volume);
    static void MuteStreams(StreamGroup group, bool param, bool save_settings = false);
    // Without the group's multiplier.
    static float GetGroupVolume(StreamGroup group);

    // Older spellings.
    static void SetStreamsVolume(float volume, StreamGroup group) { SetStreamsVolume(group, volume); }
    static float GetStreamVolume(StreamGroup group) { return GetGroupVolume(group); }
    // Mutes the music group when false, saved.
    static void EnableMusic(bool param);

protected:
    static void SetStreamsVolume(float volume, bool is_music);
};

// Group setters on requests.
namespace AudioHandlerExtensions {
inline Audio::AudioStreamContainer& Container(StreamGroup type) {
    return AudioController::GetGroup(type);
}
inline Audio::AudioHandler& Group(Audio::AudioHandler& handler, StreamGroup group = StreamGroup::FX) {
    return handler.Group(static_cast<int>(group));
}
inline Audio::AudioHandler& SetGroup(Audio::AudioHandler& handler, StreamGroup group = StreamGroup::FX) {
    return Group(handler, group);
}
}  // namespace AudioHandlerExtensions

// Older helpers over the group flags.
namespace Audio::Common {
bool IsMusicLikeGroup(StreamGroup group);
// What a settings screen's two switches show: the music group's mute for a music-like group,
// otherwise the effects group's.
bool IsGroupSettingsMuted(StreamGroup group);
float GetGroupVolume(StreamGroup group);
bool IsSoloGroup(StreamGroup group);
}  // namespace Audio::Common

}  // namespace Kormo
