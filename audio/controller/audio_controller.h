// The static front end of the audio engine and its sound groups. Every sound plays in one of
// the groups configured in the settings' audio_groups (by default FX, VOICE, MUSIC); a group
// owns a pool of streams whose sources live on its persistent "[NAME] AudioSources" object.
// The front end creates the groups at first use, keeps the main volume and the group volumes
// and mutes in preferences, fades group volumes, lets a solo group play one sound at a time
// and blocks new sounds while a scene transition hides the screen (music plays through).
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/controller/sound.h"
#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "framework/core/safe_event.h"
#include "framework/core/settings.h"

namespace Kormo::Audio {

// A small multicast list of delegates, called in order.
template <class D>
class Multicast {
public:
    Multicast& operator+=(D d) {
        if (d) list_.push_back(std::move(d));
        return *this;
    }
    Multicast& operator-=(const D& d) {
        for (auto it = list_.begin(); it != list_.end(); ++it)
            if (*it == d) {
                list_.erase(it);
                break;
            }
        return *this;
    }
    template <class... A>
    void operator()(A&&... args) const {
        const auto copy = list_;
        for (const auto& d : copy) d(args...);
    }
    bool empty() const { return list_.empty(); }

private:
    std::vector<D> list_;
};

// One sound group.
class AudioStreamContainer {
public:
    static constexpr std::string_view settings_volume_pref = "kormogroupvolume";
    static constexpr std::string_view settings_muted_pref = "kormogroupmuted";
    // Listeners that play sounds outside the groups report them (or stop them) and add to
    // `counter`; an empty name means every sound.
    using CounterCallback = Engine::Delegate<void(std::string_view snd_name, int& counter)>;
    using VolumeCallback = Engine::Delegate<void(float)>;
    using MutedCallback = Engine::Delegate<void(bool)>;

    AudioStreamContainer(const AudioGroupSettings& settings, std::string name);
    ~AudioStreamContainer();
    AudioStreamContainer(const AudioStreamContainer&) = delete;
    AudioStreamContainer& operator=(const AudioStreamContainer&) = delete;

    void SetVolume(float volume, bool save_prefs = false);
    // Faded when `duration` > 0: every 0.2 s of real time a step toward clamp(volume, 0, 1).
    void SetVolume(float volume, float duration, bool save_prefs = false);
    float Volume() const { return volume; }
    void Volume(float v) { SetVolume(v); }
    float VolumeMultiplierForStreams() const { return volume * group_settings.volume_multiplier; }
    void Mute(bool param, bool save_prefs = false);
    bool IsMuted() const { return mute; }
    bool IsMusicLike() const { return group_settings.isMusicLike; }
    bool Solo() const { return solo_playing; }
    void Solo(bool solo) { solo_playing = solo; }
    bool HandleTimeScale() const { return handle_time_scale; }
    void HandleTimeScale(bool handle);
    int StopSound(std::string_view snd_name, float fade_duration = 0);
    void StopSounds(float fade_duration = 0);
    void Release() { StopSounds(0); }
    bool IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence = false);
    bool IsSoundPlayingAny();
    // A new handle on the first stream playing that clip (a sequence's whole list), or null.
    PlayingSound::Ref GetPlaying(std::string_view snd_name);
    // New handles on every playing stream, in list order.
    std::vector<PlayingSound::Ref> GetAllPlaying();
    // The solo rule, just before a new sound of this group takes a stream.
    void OnPrepareNewSound();
    // The first free attached stream, or a new one on a new source of the group's object.
    std::shared_ptr<AudioStream> GetEmpty();
    void BindStream(const std::shared_ptr<AudioStream>& stream);
    void UnbindStream(const AudioStream* stream);

    Multicast<CounterCallback>& OnSoundPlayingRequest() { return onSoundPlayingRequest; }
    Multicast<CounterCallback>& OnStopSound() { return onStopSound; }
    Multicast<VolumeCallback>& OnGroupVolumeChanged() { return onGroupVolumeChanged; }
    SafeEvent<MutedCallback>& OnGroupMuted() { return groupMuted; }

    const std::string& name() const { return stream_type_name; }
    Engine::GameObject* sourcesObject() const { return src_parent.Get(); }
    const std::vector<std::shared_ptr<AudioStream>>& streams() const { return elements; }

private:
    void ApplyVolume(float v);
    void NotifyVolume();
    int AskCounter(const Multicast<CounterCallback>& event, std::string_view name, int counter);

    std::string stream_type_name;
    AudioGroupSettings group_settings;
    Engine::Handle<Engine::GameObject> src_parent;
    std::vector<std::shared_ptr<AudioStream>> elements;
    float volume = 1.f;
    bool handle_time_scale = false;
    bool mute = false;
    bool solo_playing = false;
    Engine::Coroutine fadeVolumeAction;
    Multicast<CounterCallback> onSoundPlayingRequest;
    Multicast<CounterCallback> onStopSound;
    Multicast<VolumeCallback> onGroupVolumeChanged;
    SafeEvent<MutedCallback> groupMuted;
};

class AudioControllerBase {
public:
    // Its entry in the audio layer's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr std::string_view main_volume_settings_pref = "KORMOMainVolume";
    static constexpr std::string_view PAUSE = "||";

    // Listener volume; with saving also the preference (saved in the next frame's batch) and
    // the advertising mute flag (volume < 0.01).
    static void SetVolume(float volume, bool save_prefs = false);
    static float GetVolume();
    static void Mute(bool main_mute, bool save_prefs = false) {
        SetVolume(main_mute ? 0.f : 1.f, save_prefs);
    }
    static bool IsMuted() { return GetVolume() == 0.f; }
    static void Pause(bool paused);
    static bool IsPaused();
    static void SetSoundsVolume(float volume, bool save_prefs = false);
    static void SetMusicVolume(float volume, bool save_prefs = false);
    // Obsolete forwarders: Mute on every group; Mute(!enable).
    static void MuteAllStreams(bool mute, bool save_prefs = false);
    static void EnableSounds(bool enable, bool save_prefs = false);
    static int StopSound(std::string_view snd_name) { return StopSound(snd_name, 0); }
    static int StopSound(std::string_view snd_name, float fade_duration);
    static void Release(bool leave_music = false);
    static void ReleaseLeaveMusic() { Release(true); }
    // The group at `index`; an index outside the configured groups is logged and gives null.
    static AudioStreamContainer* GetGroup(int index);
    static const std::vector<std::unique_ptr<AudioStreamContainer>>& GetGroups();
    // The groups whose music-like flag equals `music_like`, in order.
    static std::vector<AudioStreamContainer*> GetGroups(bool music_like);
    static Clip GetSound(std::string_view snd_name);
    static bool IsEnabledSounds();
    static bool IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence = false);
    static void ReleaseOnChangeScene(bool enabled);
    static bool IsValidPlay();

    // Requests (not started) for clips or clip names; "||" + seconds in a name list is a pause.
    static AudioHandler Play(const std::vector<Clip>& clip);
    static AudioHandler Play(const std::vector<std::string>& sound);
    static AudioHandler PlayRandom(const std::vector<std::string>& sound);
    static AudioHandler PlayRandom(const std::vector<Clip>& clip);
    // Started sounds in the music (2) and voice (1) groups, duplicates joined.
    static PlayingSound::Ref PlayMusic(std::string_view name, float volume = 1, bool loop = true);
    static PlayingSound::Ref PlayMusic(const Clip& clip, float volume = 1, bool loop = true);
    static PlayingSound::Ref PlayVoice(std::string_view snd_name, float volume_override = 1,
                                       bool loop = false);

    // The developer menu's tool: an "Enable Music" toggle in the row `parent`, on while the
    // music group (2) is not muted; it mutes and unmutes that group without saving.
    static void AddMuteMusicToHiddenMenu(Engine::RectTransform* parent);
    // Registers the audio engine's developer-menu contributions.
    static void RegisterHiddenMenuContributions();

private:
    static void EnsureStarted();
    static void OnScreenObscured();
    static void OnLoadProgress(float progress);

    static inline bool started_ = false;
    static inline std::vector<std::unique_ptr<AudioStreamContainer>> groups;
    static inline bool valid_play = true;
};

}  // namespace Kormo::Audio
