// How one sound is asked for, played and followed: the request (AudioHandler) built fluently
// and started, the stream (AudioStream) that drives one audio source of a group, the sequence
// routine that plays a list of clips with pauses, and the handle (PlayingSound) through which
// a caller changes, fades, pauses, stops and waits for the sound. Main thread only.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/core/delegate.h"
#include "engine/routine/routine.h"
#include "framework/core/safe_event.h"

namespace Kormo::Audio {

class AudioStreamContainer;
class AudioSequenceStream;
class AudioHandler;

using Clip = std::shared_ptr<Engine::AudioClip>;
using OutputGroup = std::shared_ptr<Engine::AudioMixerGroup>;

// A group's playback stream: one audio source, its own volume, pitch and mute, and the
// callbacks of the sound it plays. Streams are pooled by their group and reused.
class AudioStream : public std::enable_shared_from_this<AudioStream> {
public:
    static constexpr std::string_view wrongOnCompleteSubscribe =
        "You are trying to add a listener to the OnComplete event, while the sound is in the loop. Under "
        "these conditions, the event will never be triggered.\nYou can use the Onstop event that will be "
        "triggered when sound is interrupted.\nThe subscription will still be successful if you are "
        "confident that you are doing.";
    // Time left of a sound that never ends by itself (pitch 0).
    static constexpr float kNoEnd = std::numeric_limits<float>::infinity();

    // A stream on `src` that joins `container`'s list; the source does not play on creation.
    static std::shared_ptr<AudioStream> Create(Engine::AudioSource* src, AudioStreamContainer& container);
    ~AudioStream();

    // Plays the request: its first clip alone when `firstOnly`, else its list as a sequence.
    std::shared_ptr<class PlayingSound> Play(AudioHandler& request, bool firstOnly);
    void SetVolume(float v);
    void SetMute(bool m);
    void SetPitch(float p);
    void SetLoops(int n);
    // 0.1 when not playing; a sequence's full length; otherwise (clip length - position) /
    // |pitch|, kNoEnd at pitch 0.
    float GetTimeLeft() const;
    // A sequence's length; 0 without a clip; clip length / |pitch| (kNoEnd at pitch 0).
    float GetLength() const;
    bool IsPlayingClip(std::string_view name, bool searchInWholeSequence) const;
    std::string GetClipName() const;
    bool IsAttachedTo(const Engine::GameObject* object) const;
    // Fades the own volume to clamp(target, 0, 1) over `duration` seconds, then calls `callback`.
    void SetSmoothVolume(float duration, float target, Engine::Action callback);
    void Stop(float fade_duration);
    void Stop();
    void Pause(bool p);
    explicit operator bool() const { return static_cast<bool>(src); }
    // Completion: stops the stream (stop listeners first), then calls the completion callbacks.
    void CompleteStream();
    // The source's pitch again (own pitch, times the time scale when the group follows it).
    void RefreshPitch();
    bool FollowsTimeScale() const;
    // Logs "Audio: " + source name + " [" + clip + "] " + message (errors always, the rest
    // only with the settings' audio_controller_debug).
    void ClipLog(std::string_view message, bool error = false) const;

    Engine::Handle<Engine::AudioSource> src;
    AudioStreamContainer* container = nullptr;
    bool playing = false;
    bool paused = false;
    bool mute_self = false;
    float volume_self = 1.f;
    float pitch_self = 1.f;
    std::vector<Engine::Action> OnComplete;
    SafeEvent<Engine::Action> OnStop;
    std::shared_ptr<AudioSequenceStream> sequence_playing;
    Engine::Coroutine sequence_routine;
    Engine::Coroutine sound_stop_monitor;
    Engine::Coroutine smooth_volume_change_action;

private:
    AudioStream() = default;
    void StartEndMonitor();
};

// Waits while a stream's source plays or stands away from its start (a paused source keeps
// it waiting); refreshes a time-scaled pitch at each look.
class WaitForEndAudio : public Engine::CustomYieldInstruction {
public:
    explicit WaitForEndAudio(std::weak_ptr<AudioStream> stream) : stream(std::move(stream)) {}
    bool keepWaiting() override;
    std::weak_ptr<AudioStream> stream;
};

// Plays a list of clips with pauses on one stream, `repeats` times (negative: endlessly).
class AudioSequenceStream : public Engine::IEnumerator {
public:
    AudioSequenceStream(std::weak_ptr<AudioStream> stream, const AudioHandler& request);
    bool MoveNext() override;
    Engine::YieldInstruction Current() const override { return current; }

    std::weak_ptr<AudioStream> stream;
    std::vector<Clip> clips;
    std::vector<float> intervals;
    float length = 0.1f;
    int repeats = 0;
    std::size_t index = 0;
    bool delayNow = true;
    Engine::YieldInstruction current;
};

// The handle of a started sound. Empty once its stream stopped (for good); operations on an
// empty handle do nothing and give neutral values. A routine can wait on it: it waits while
// the sound plays, and while new sounds are refused when the handle is empty.
class PlayingSound : public Engine::CustomYieldInstruction {
public:
    using Ref = std::shared_ptr<PlayingSound>;
    // A handle on `stream` when it exists and plays; otherwise an empty handle.
    static Ref Make(const std::shared_ptr<AudioStream>& stream);
    // The shared empty handle.
    static const Ref& Empty();
    ~PlayingSound() override;
    PlayingSound(const PlayingSound&) = delete;
    PlayingSound& operator=(const PlayingSound&) = delete;

    bool IsPlaying() const;
    bool IsSequence() const;
    bool IsPaused() const;
    bool Mute() const;
    float Volume() const;
    float Pitch() const;
    bool Loop() const;
    int Loops() const;
    bool IgnoreListenerPause() const;
    OutputGroup GetMixerGroup() const;
    Clip GetClip() const;
    float Time() const;
    float Length() const;
    float TimeLeft() const;
    bool TryGetSource(Engine::AudioSource*& source) const;

    PlayingSound& Volume(float v);
    PlayingSound& Loop(bool loop);
    PlayingSound& Loops(int n);
    PlayingSound& Mute(bool m);
    PlayingSound& Pitch(float p);
    PlayingSound& MixerGroup(OutputGroup group);
    PlayingSound& Time(float seconds);
    PlayingSound& Pause(bool p);
    PlayingSound& FadeVolume(float target, float duration, Engine::Action callback = {});
    PlayingSound& OnComplete(Engine::Action callback);
    PlayingSound& OnStop(Engine::Action callback);
    PlayingSound& Stop();
    PlayingSound& Stop(float fade_duration);
    PlayingSound& Wait() { return *this; }
    // Leaves the stream's stop event and forgets the stream.
    void Dispose();
    explicit operator float() const { return TimeLeft(); }

    // The wait: see the class comment. Resetting does nothing.
    bool keepWaiting() override;
    // Equality as the operators have it: both empty (null counts as empty) or the same stream.
    static bool Same(const PlayingSound* a, const PlayingSound* b);
    // True only for a live handle on the same stream as this one.
    bool Equals(const PlayingSound* other) const;
    std::size_t GetHashCode() const;

    const std::shared_ptr<AudioStream>& stream() const { return stream_; }

private:
    PlayingSound() = default;
    // The stream, or null after logging (when allowed) that it is gone.
    AudioStream* Live() const;

    std::shared_ptr<AudioStream> stream_;
    bool allowWarnings = false;
    Engine::Action dispose_;
};

// A request for a sound: built by the front end from clips or names, set up fluently, and
// started explicitly. Once started it forwards its setters to its handle.
class AudioHandler {
public:
    explicit AudioHandler(std::vector<Clip> clips = {}, std::vector<float> intervals = {});

    AudioHandler& Group(int index);
    AudioHandler& LikeVoice() { return Group(1); }
    AudioHandler& LikeMusic() { return Group(2); }
    AudioHandler& AllowDuplicate(bool allow);
    AudioHandler& IgnorePause(bool ignore);
    AudioHandler& SetIgnorePause(bool ignore = false) { return IgnorePause(ignore); }
    AudioHandler& StartTime(float seconds);
    AudioHandler& Intervals(std::vector<float> intervals);
    AudioHandler& SetIntervals(std::vector<float> intervals) { return Intervals(std::move(intervals)); }
    AudioHandler& AddIntervals(const std::vector<float>& intervals);
    AudioHandler& Volume(float v);
    AudioHandler& SetVolume(float v = 1) { return Volume(v); }
    AudioHandler& Loop(bool loop);
    AudioHandler& SetLoop(bool loop = false) { return Loop(loop); }
    AudioHandler& Loops(int repetitions);
    AudioHandler& Pitch(float p);
    AudioHandler& SetPitch(float p = 1) { return Pitch(p); }
    AudioHandler& OnComplete(Engine::Action callback);
    AudioHandler& OnStop(Engine::Action callback);
    AudioHandler& MixerGroup(OutputGroup group);
    AudioHandler& SetMixerGroup(OutputGroup group) { return MixerGroup(std::move(group)); }
    AudioHandler& DisableManagedStopCall();
    AudioHandler& DisableWarning() { return *this; }

    // Starts with a free stream of the group; the handle (Empty when refused).
    PlayingSound::Ref Start() { return InternalStart(nullptr); }
    PlayingSound::Ref Play() { return Start(); }
    // Starts on the caller's own source (its stream leaves the group when it stops).
    PlayingSound::Ref Start(Engine::AudioSource* source) { return InternalStart(source); }
    // Starts unless started; the handle.
    PlayingSound::Ref Playing();
    PlayingSound::Ref Wait() { return Playing(); }
    // A voice line: the voice group unless started; null (not Empty) and nothing started when
    // that group is muted; `animation_action` is told true now and false at completion.
    PlayingSound::Ref StartPhrase(std::function<void(bool)> animation_action = {});

    bool Loop() const { return loop; }
    float Pitch() const { return pitch; }
    float Volume() const { return volume; }
    bool IsStarted() const;
    // The list's length: see the sequence. 0.1 without clips.
    float CalculateFullLength() const;
    // The handle's time left when started; otherwise starts and gives the stream's length.
    explicit operator float();

    bool loop = false;
    float volume = 1.f;
    int stream_group_id = 0;
    bool duplicates_allowed = true;
    bool ignore_pause = false;
    bool managed_call_stop = true;
    int repeats = 0;
    float pitch = 1.f;
    float start_time = 0.f;
    std::vector<float> intervals;
    OutputGroup mixer_group;
    std::vector<Engine::Action> complete_action;
    std::vector<Engine::Action> stop_action;
    std::vector<Clip> audio_clips;
    PlayingSound::Ref playingSound;

private:
    PlayingSound::Ref InternalStart(Engine::AudioSource* source);
    bool RefuseAfterStart(std::string_view name) const;
};

}  // namespace Kormo::Audio
