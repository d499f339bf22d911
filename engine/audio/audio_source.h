// Audio sources, the listener and output groups. A source plays one clip at a time with its
// own volume, pitch, loop and mute, routed through an optional output group; the listener's
// volume scales everything and its pause holds every source that does not ignore it. Sources
// are enabled components: the audio module services the enabled ones every frame (stream
// refills, natural ends). Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/enabled_list.h"

namespace Engine {

// A named output group; its volume scales the sources routed through it.
class AudioMixerGroup {
public:
    explicit AudioMixerGroup(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    float volume() const { return volume_; }
    void SetVolume(float volume);

private:
    std::string name_;
    float volume_ = 1.f;
};

class AudioListener {
public:
    // The global volume (0 to 1 is usual; not clamped above).
    static float volume() { return volume_; }
    static void SetVolume(float volume);
    // While paused, every source that does not ignore the listener pause is held.
    static bool pause() { return paused_; }
    static void SetPause(bool paused);
    // Volume 1, not paused (Runtime::Reset).
    static void Reset();

private:
    static inline float volume_ = 1.f;
    static inline bool paused_ = false;
};

class AudioSource : public EnabledKind<AudioSource> {
    ENGINE_COMPONENT(AudioSource)
    ~AudioSource() override;
    void VisitFields(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops the current one and rewinds.
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return volume_; }
    void SetVolume(float volume);
    // Playback speed (2 plays twice as fast and an octave higher); 0 holds the sound.
    // A negative pitch plays forwards at its magnitude.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool ignoreListenerPause() const { return ignoreListenerPause_; }
    void SetIgnoreListenerPause(bool ignore);
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return group_; }
    void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group);
    // Plays the clip when the component is enabled.
    bool playOnAwake = false;

    // Starts the clip from the current position (from 0 when it was stopped).
    void Play();
    // Holds the sound where it is; Play or UnPause go on from there.
    void Pause();
    void UnPause();
    // Stops and rewinds to 0.
    void Stop();
    // True from Play until Stop, Pause or the natural end (which rewinds to 0). A sound held
    // by the listener pause or by pitch 0 still counts as playing.
    bool isPlaying() const { return state_ == State::Playing; }
    // The play position in seconds and in sample frames of the clip.
    float time() const;
    void SetTime(float seconds);
    std::size_t timeSamples() const;
    void SetTimeSamples(std::size_t frame);

    // The audio module's per-frame service of every enabled source: refills streams and
    // notices natural ends. Also after the listener changes.
    static void ServiceAll();
    // Unscaled seconds until a playing source needs its service: a stream's next refill,
    // a sound's natural end; infinity when nothing plays.
    static double SecondsUntilDue();
    // How often a playing stream is refilled at the least (its queue holds about 0.7 s).
    static constexpr double kStreamServiceSeconds = 0.1;
    // Applies the listener pause to every enabled source.
    static void ApplyListenerPause();
    // Applies a group's new volume to the sources routed through it.
    static void ApplyGroupVolume(const AudioMixerGroup& group);

private:
    enum class State { Stopped, Playing, Paused };
    bool EnsureSource();
    void ApplyGain();
    void ApplyPitch();
    // Starts or holds the mixer's source after a change of state, listener or pitch.
    void ApplyRunning();
    void Service();
    void FreeSource();
    // Streams: queues chunks from `frame` on, after dropping what was queued.
    void Restart(std::size_t frame);
    void Refill();
    bool Held() const;
    std::size_t MixerFrame() const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.f;
    float pitch_ = 1.f;
    bool loop_ = false;
    bool mute_ = false;
    bool ignoreListenerPause_ = false;
    std::shared_ptr<AudioMixerGroup> group_;

    State state_ = State::Stopped;
    unsigned source_ = 0;
    // Where the sound stands while the mixer's source has nothing queued (stopped or paused
    // before it started).
    std::size_t position_ = 0;
    // Streams: the clip frame at the start of the oldest queued chunk, the reader, the chunks.
    std::size_t streamBase_ = 0;
    std::size_t readFrame_ = 0;
    bool streamEnded_ = false;
    std::unique_ptr<AudioClipReader> reader_;
    std::vector<unsigned> chunks_;
    std::size_t queueHead_ = 0;
    std::size_t queuedCount_ = 0;
    std::vector<std::size_t> queuedFrames_;
    std::vector<float> chunkData_;
};

}  // namespace Engine
