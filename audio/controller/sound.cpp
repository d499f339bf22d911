// Streams, sequences, handles and requests behind sound.h.
#include "audio/controller/sound.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <exception>

#include "audio/controller/audio_controller.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/settings.h"
#include "framework/utility/utils.h"

namespace Kormo::Audio {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Compares names without regard to case. The size check comes first because std::equal reads as
// many characters from b as a holds, and the casts are needed because tolower is undefined for
// negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Runs the callbacks in order and skips empty ones. An exception leaves the loop at once, so the
// callbacks after it do not run.
void CallAll(const std::vector<Engine::Action>& callbacks) {
    for (const auto& c : callbacks)
        if (c) c();
}

// The end monitor of a single clip: waits for its end, then completes the stream.
Engine::Routine EndMonitor(std::weak_ptr<AudioStream> stream) {
    co_yield WaitForEndAudio(stream);
    // The stream is locked again after the wait because the routine holds it only weakly and it
    // may have been destroyed meanwhile.
    if (auto s = stream.lock()) s->CompleteStream();
}

// The own-volume fade of a stream.
Engine::Routine SmoothVolume(std::weak_ptr<AudioStream> weak, float target, float rate,
                             Engine::Action callback) {
    for (;;) {
        auto s = weak.lock();
        if (!s) co_return;
        // Exact float comparison is enough here, because the min/max below lands on the target
        // itself and never steps past it.
        if (s->volume_self == target) {
            // The handle is cleared before the callback, so a callback that stops the stream or
            // starts another fade does not try to stop this routine while it is still running.
            s->smooth_volume_change_action = {};
            if (callback) callback();
            co_return;
        }
        // A sound that ignores the listener pause fades in real time, so its fade goes on while
        // game time is slowed or stopped.
        const bool realtime = s->src && s->src->ignoreListenerPause();
        const float dt = realtime ? Engine::Time::unscaledDeltaTime() : Engine::Time::deltaTime();
        const float v = s->volume_self;
        s->SetVolume(v < target ? std::min(v + rate * dt, target) : std::max(v - rate * dt, target));
        // The strong reference must go before the yield; held across it, the fade would keep the
        // stream alive between frames.
        s.reset();
        co_yield nullptr;
    }
}

}  // namespace

// The stream.

std::shared_ptr<AudioStream> AudioStream::Create(Engine::AudioSource* src, AudioStreamContainer& container) {
    std::shared_ptr<AudioStream> stream(new AudioStream());
    stream->src = src;
    stream->container = &container;
    if (src) src->playOnAwake = false;
    container.BindStream(stream);
    return stream;
}

AudioStream::~AudioStream() {
    CoroutineHandler::Stop(sequence_routine);
    CoroutineHandler::Stop(sound_stop_monitor);
    CoroutineHandler::Stop(smooth_volume_change_action);
}

// Tells whether game time bends the pitch: the group must handle time scale, the source must
// exist, and it must not ignore the listener pause.
bool AudioStream::FollowsTimeScale() const {
    return container && container->HandleTimeScale() && src && !src->ignoreListenerPause();
}

// Only the source receives the scaled pitch. With pitch_self 1.5 and a time scale of 0.5 it gets
// 0.75, while pitch_self stays 1.5, so repeated refreshes do not compound.
void AudioStream::RefreshPitch() {
    if (auto* s = src.Get())
        s->SetPitch(FollowsTimeScale() ? pitch_self * Engine::Time::timeScale() : pitch_self);
}

void AudioStream::ClipLog(std::string_view message, bool error) const {
    // Errors are logged regardless of the setting; other messages return here before any text is
    // built unless audio_controller_debug is on.
    if (!error && !KormoSettings::settings().audio_controller_debug) return;
    const auto* s = src.Get();
    const std::string text =
        "Audio: " + (s ? std::string(s->gameObject()->name()) : std::string("source is missing")) + " [" +
        GetClipName() + "] " + std::string(message);
    if (error)
        Engine::Log::Error(text);
    else
        Engine::Log::Info(text);
}

// Applies the request to the source, then either plays one clip directly or hands the list to a
// sequence routine. The caller must pass a non-empty clip list when firstOnly is set.
PlayingSound::Ref AudioStream::Play(AudioHandler& request, bool firstOnly) {
    auto* s = src.Get();
    if (!s) {
        KormoDebugExtensions::Error(KormoDebug::Audio, "Play is called on null AudioSource");
        return PlayingSound::Empty();
    }
    OnComplete = request.complete_action;
    OnStop.Clear();
    for (const auto& c : request.stop_action) OnStop += c;
    // This must come before SetPitch, because RefreshPitch reads the ignore-pause flag to decide
    // whether the time scale applies.
    s->SetIgnoreListenerPause(request.ignore_pause);
    s->SetOutputAudioMixerGroup(request.mixer_group);
    SetPitch(request.pitch);
    s->SetMute(container->IsMuted());
    // Must be set before the handle is made at the end, since Make returns an empty handle for a
    // stream that is not playing; the sequence also ends at its first step without it.
    playing = true;
    paused = false;
    mute_self = false;
    SetVolume(request.volume);
    auto self = shared_from_this();
    if (firstOnly) {
        const Clip& clip = request.audio_clips.front();
        s->SetLoop(request.loop);
        s->SetClip(clip);
        const float length = clip->length();
        // A start time beyond the clip wraps round: 12 s into a 5 s clip starts at 2 s. The length
        // check keeps fmod from dividing by zero.
        s->SetTime(request.start_time > 0 && length > 0 ? std::fmod(request.start_time, length) : 0.f);
        s->Play();
        // A looping sound has no end to watch for. With managed_call_stop off there is no monitor
        // either, so the stream stays marked as playing until something calls Stop.
        if (!request.loop && request.managed_call_stop) StartEndMonitor();
        ClipLog("Play");
    } else {
        // Source looping must be off in a sequence, otherwise the wait for the end of a clip would
        // not finish and the next clip would not start.
        s->SetLoop(false);
        s->SetTime(0);
        sequence_playing = std::make_shared<AudioSequenceStream>(self, request);
        // The scheduler steps a forwarder; the stream keeps the sequence to read and change it.
        struct Forward : Engine::IEnumerator {
            // This shared reference keeps the sequence alive while its own MoveNext runs:
            // finishing the list calls Stop, which drops the stream's reference in the middle of
            // the step.
            std::shared_ptr<AudioSequenceStream> seq;
            bool MoveNext() override { return seq->MoveNext(); }
            Engine::YieldInstruction Current() const override { return seq->Current(); }
        };
        auto forward = std::make_unique<Forward>();
        forward->seq = sequence_playing;
        sequence_routine = CoroutineHandler::Start(std::move(forward), false, container->sourcesObject());
        if (KormoDebugExtensions::IsEnabled(KormoDebug::Audio)) {
            std::vector<std::string> names;
            for (const auto& c : request.audio_clips) names.push_back(c ? c->name() : "null");
            KormoDebugExtensions::Log(KormoDebug::Audio, "Playing sequence " + Utils::ConvertToString(names));
        }
    }
    return PlayingSound::Make(self);
}

void AudioStream::StartEndMonitor() {
    // Only one monitor runs per stream, so turning looping off on a sound that is already watched
    // adds no second one.
    if (sound_stop_monitor.IsRunning()) return;
    sound_stop_monitor =
        CoroutineHandler::Start(EndMonitor(weak_from_this()), false, container->sourcesObject());
}

// The source gets group volume times group multiplier times own volume: 0.5 * 0.8 * 0.5 gives 0.2.
// volume_self keeps only the sound's own share, which is what fades work on. No clamping happens
// here.
void AudioStream::SetVolume(float v) {
    volume_self = v;
    if (auto* s = src.Get()) s->SetVolume(container->VolumeMultiplierForStreams() * v);
}

// The group's mute wins: clearing the sound's own mute leaves the source silent while the group is
// muted, but the choice is remembered in mute_self.
void AudioStream::SetMute(bool m) {
    mute_self = m;
    if (auto* s = src.Get()) s->SetMute(m || container->IsMuted());
}

void AudioStream::SetPitch(float p) {
    pitch_self = p;
    RefreshPitch();
}

// A sequence takes any count and reads it when the current pass ends. A single clip knows only
// endless looping (negative) or playing to its end (0 or 1); a higher count on a started clip is
// reported as an error.
void AudioStream::SetLoops(int n) {
    auto* s = src.Get();
    if (sequence_playing) {
        if (s) s->SetLoop(false);
        sequence_playing->repeats = n;
        return;
    }
    if (n < 0) {
        if (s) s->SetLoop(true);
        // A looping clip has no end to wait for. Clearing the handle as well lets StartEndMonitor
        // start a new monitor if looping is turned off later.
        CoroutineHandler::Stop(sound_stop_monitor);
        sound_stop_monitor = {};
    } else if (n <= 1) {
        if (s) s->SetLoop(false);
        StartEndMonitor();
    } else {
        if (s) s->SetLoop(false);
        ClipLog(
            "Set repetitions not supported for started single play. Try set number of repetitions before "
            "Start playback.",
            true);
    }
}

// A stopped stream gives a short 0.1 s instead of zero. A sequence gives the full length computed
// at its start, however far it has played.
float AudioStream::GetTimeLeft() const {
    if (!playing) return 0.1f;
    if (sequence_playing) return sequence_playing->length;
    const auto* s = src.Get();
    if (!s || !s->clip()) return 0.f;
    // A held sound (pitch 0) has no end; never divide by it.
    if (pitch_self == 0.f) return kNoEnd;
    // For a 10 s clip at 4 s with pitch 2 this gives 3 s. It uses the sound's own pitch, without
    // the time scale.
    return (s->clip()->length() - s->time()) / std::abs(pitch_self);
}

float AudioStream::GetLength() const {
    if (sequence_playing) return sequence_playing->length;
    const auto* s = src.Get();
    if (!s || !s->clip()) return 0.f;
    if (pitch_self == 0.f) return kNoEnd;
    return s->clip()->length() / std::abs(pitch_self);
}

// Without the whole-sequence search, a sequence matches only by the clip now on its source; with
// it, any non-null clip in the list matches, played or not.
bool AudioStream::IsPlayingClip(std::string_view name, bool searchInWholeSequence) const {
    if (!playing) return false;
    if (searchInWholeSequence && sequence_playing) {
        for (const auto& c : sequence_playing->clips)
            if (c && SameName(c->name(), name)) return true;
        return false;
    }
    const auto* s = src.Get();
    return s && s->clip() && SameName(s->clip()->name(), name);
}

std::string AudioStream::GetClipName() const {
    const auto* s = src.Get();
    return s && s->clip() ? s->clip()->name() : std::string();
}

// Separates pooled sources, which sit on the group's own object, from sources supplied by a
// caller.
bool AudioStream::IsAttachedTo(const Engine::GameObject* object) const {
    const auto* s = src.Get();
    return s && object && s->gameObject() == object;
}

// A new fade replaces the running one, whose callback is then dropped without being called. With
// no duration the target is applied as given and the callback runs at once; a timed fade clamps
// the target to 0..1.
void AudioStream::SetSmoothVolume(float duration, float target, Engine::Action callback) {
    CoroutineHandler::Stop(smooth_volume_change_action);
    smooth_volume_change_action = {};
    if (duration <= 0) {
        SetVolume(target);
        if (callback) callback();
        return;
    }
    const float to = std::clamp(target, 0.f, 1.f);
    // The rate is fixed at the start so that the fade takes the given time: from 0.8 to 0.2 in 3 s
    // is 0.2 per second.
    const float rate = std::abs(volume_self - to) / duration;
    smooth_volume_change_action = CoroutineHandler::Start(
        SmoothVolume(weak_from_this(), to, rate, std::move(callback)), false, container->sourcesObject());
}

void AudioStream::Stop(float fade_duration) {
    auto* s = src.Get();
    if (!s) {
        Stop();
        return;
    }
    // A fade must not outlast the sound: asking for 3 s with 1 s left fades in 1 s. Looping sounds
    // keep the full fade.
    if (!s->loop() && s->clip()) fade_duration = std::min(fade_duration, GetTimeLeft());
    if (fade_duration <= 0) {
        SetVolume(0);
        Stop();
        return;
    }
    // The callback holds the stream weakly, so a pending fade does not keep it alive.
    std::weak_ptr<AudioStream> weak = weak_from_this();
    SetSmoothVolume(fade_duration, 0, [weak] {
        if (auto self = weak.lock()) self->Stop();
    });
}

// Ends the sound without completing it: completion callbacks are discarded and stop callbacks run.
// CompleteStream builds on this after taking its callbacks out.
void AudioStream::Stop() {
    if (!playing) return;
    // Unbinding drops the group's reference and the stop event makes handles drop theirs, so
    // without this one the stream could be destroyed inside its own method.
    auto keep = shared_from_this();
    CoroutineHandler::Stop(smooth_volume_change_action);
    smooth_volume_change_action = {};
    CoroutineHandler::Stop(sequence_routine);
    sequence_routine = {};
    sequence_playing.reset();
    // A stream on a caller's source, or one whose source is gone, leaves the group; pooled streams
    // stay in the list for reuse.
    if (container && !IsAttachedTo(container->sourcesObject())) container->UnbindStream(this);
    CoroutineHandler::Stop(sound_stop_monitor);
    sound_stop_monitor = {};
    // Cleared before the callbacks run, so a callback that calls Stop again returns at the first
    // check.
    playing = false;
    paused = false;
    if (auto* s = src.Get()) {
        // Logged before the clip is removed, because the message includes the clip's name.
        ClipLog("Stopped");
        s->Stop();
        s->SetClip(nullptr);
    } else {
        KormoDebugExtensions::Log(KormoDebug::Audio, "Stop is called on null AudioSource");
    }
    OnComplete.clear();
    // Comes last so that callbacks see a fully stopped stream. Handles are subscribed here too,
    // and this call is what detaches them.
    OnStop.InvokeAndClear();
}

void AudioStream::CompleteStream() {
    if (!playing) return;
    auto keep = shared_from_this();
    // The callbacks are moved out first because Stop clears OnComplete. As a result stop callbacks
    // run before completion callbacks.
    const std::vector<Engine::Action> callbacks = std::move(OnComplete);
    OnComplete.clear();
    ClipLog("Completed");
    Stop();
    // A throwing completion callback is logged and skips the ones after it, but the exception does
    // not reach the routine that ended the sound.
    try {
        CallAll(callbacks);
    } catch (const std::exception& e) {
        Utils::LogException(e, "Audio On Complete");
    }
}

void AudioStream::Pause(bool p) {
    auto* s = src.Get();
    if (!s) {
        KormoDebugExtensions::Error(KormoDebug::Audio, "Pause is called on null AudioSource");
        return;
    }
    if (!playing) {
        KormoDebugExtensions::Log(KormoDebug::Audio, "Pause is called on non-playing AudioStream");
        return;
    }
    // Repeating the current state does nothing, so pauses are not counted: one Pause(false) undoes
    // any number of Pause(true) calls.
    if (paused == p) return;
    paused = p;
    if (p)
        s->Pause();
    else
        s->UnPause();
}

// Waits.

bool WaitForEndAudio::keepWaiting() {
    auto s = stream.lock();
    // A missing stream or source ends the wait, so a routine is not left waiting for something
    // that no longer exists.
    if (!s) return false;
    auto* src = s->src.Get();
    if (!src) return false;
    // This wait is polled while the sound plays, which is how later changes of the time scale
    // reach its pitch.
    if (s->FollowsTimeScale()) s->RefreshPitch();
    // Both conditions must clear: a source that is halted midway with its position kept still
    // holds the wait, so a pause is not taken for the end.
    return src->isPlaying() || src->timeSamples() != 0;
}

// Clips and intervals are copied, so later changes to the request do not touch a running sequence.
// The length is computed once, with the pitch the request has now.
AudioSequenceStream::AudioSequenceStream(std::weak_ptr<AudioStream> stream, const AudioHandler& request)
    : stream(std::move(stream)),
      clips(request.audio_clips),
      intervals(request.intervals),
      length(request.CalculateFullLength()),
      repeats(request.repeats) {}

// Each call does one step: a pause, a clip or the turn to the next pass. intervals[i] comes before
// clips[i], so in a repeated pass clips A, B with intervals 0.5, 1, 2 give 0.5 s, A, 1 s, B, 2 s.
bool AudioSequenceStream::MoveNext() {
    auto s = stream.lock();
    if (!s || !s->playing) return false;
    for (;;) {
        if (delayNow && index < intervals.size()) {
            delayNow = false;
            const float wait = intervals[index];
            const bool realtime = s->src && s->src->ignoreListenerPause();
            current = realtime ? Engine::YieldInstruction(Engine::WaitForSecondsRealtime(wait))
                               : Engine::YieldInstruction(Engine::WaitForSeconds(wait));
            return true;
        }
        if (index < clips.size()) {
            const Clip clip = clips[index];
            ++index;
            delayNow = true;
            // A null clip is skipped, but the interval before it has already been waited.
            if (!clip) continue;
            if (auto* src = s->src.Get()) {
                src->SetClip(clip);
                src->Play();
                s->ClipLog("Play");
            }
            current = Engine::YieldInstruction(std::make_shared<WaitForEndAudio>(stream));
            return true;
        }
        // Both 0 and 1 mean that this was the last pass. A count of 3 drops to 2, then to 1, and
        // so plays three passes.
        if (repeats == 0 || repeats == 1) {
            s->CompleteStream();
            return false;
        }
        // A negative count plays for ever: only a positive one counts down.
        if (repeats > 1) --repeats;
        index = 0;
        delayNow = true;
        current = nullptr;
        // Returning instead of continuing the loop gives up control between passes; an endless
        // list of null clips without intervals would otherwise never leave this call.
        return true;
    }
}

// The handle.

const PlayingSound::Ref& PlayingSound::Empty() {
    // One shared handle without a stream, returned for refused or empty requests.
    static const Ref empty(new PlayingSound());
    return empty;
}

PlayingSound::Ref PlayingSound::Make(const std::shared_ptr<AudioStream>& stream) {
    // A missing or stopped stream gives a new empty handle, so callers get a usable object and not
    // null.
    if (!stream || !*stream || !stream->playing) return Ref(new PlayingSound());
    Ref handle(new PlayingSound());
    handle->stream_ = stream;
    handle->allowWarnings = true;
    // The delegate holds a raw pointer to the handle, so it must be removed from the stream before
    // the handle dies; the destructor calls Dispose for that.
    handle->dispose_ = Engine::Action(handle.get(), &PlayingSound::Dispose);
    stream->OnStop += handle->dispose_;
    return handle;
}

PlayingSound::~PlayingSound() {
    Dispose();
}

// Runs when the sound stops or the handle dies, whichever is first; the second run finds no
// stream. It unsubscribes before releasing, as the release may destroy the stream.
void PlayingSound::Dispose() {
    if (!stream_) return;
    stream_->OnStop -= dispose_;
    stream_.reset();
}

// Access point for calls that expect a running sound: after the end it logs and returns null, so
// setters do nothing and getters give their defaults.
AudioStream* PlayingSound::Live() const {
    if (stream_) return stream_.get();
    if (allowWarnings)
        KormoDebugExtensions::Log(KormoDebug::Audio,
                                  "Can not access the stream because it is already completed!");
    return nullptr;
}

// Reads the stream directly because asking a finished sound this question is normal and should not
// be logged.
bool PlayingSound::IsPlaying() const {
    return stream_ && stream_->playing;
}
bool PlayingSound::IsSequence() const {
    return stream_ && stream_->sequence_playing;
}
bool PlayingSound::IsPaused() const {
    auto* s = Live();
    return s && s->paused;
}
bool PlayingSound::Mute() const {
    auto* s = Live();
    return s && s->mute_self;
}
float PlayingSound::Volume() const {
    auto* s = Live();
    return s ? s->volume_self : 1.f;
}
float PlayingSound::Pitch() const {
    auto* s = Live();
    return s ? s->pitch_self : 1.f;
}
bool PlayingSound::Loop() const {
    auto* s = Live();
    if (!s) return false;
    if (s->sequence_playing) return s->sequence_playing->repeats == -1;
    return s->src && s->src->loop();
}
int PlayingSound::Loops() const {
    auto* s = Live();
    if (!s) return 0;
    if (s->sequence_playing) return s->sequence_playing->repeats;
    return s->src && s->src->loop() ? -1 : 0;
}
bool PlayingSound::IgnoreListenerPause() const {
    auto* s = Live();
    return s && s->src && s->src->ignoreListenerPause();
}
OutputGroup PlayingSound::GetMixerGroup() const {
    auto* s = Live();
    return s && s->src ? s->src->outputAudioMixerGroup() : nullptr;
}
Clip PlayingSound::GetClip() const {
    return stream_ && stream_->src ? stream_->src->clip() : nullptr;
}
float PlayingSound::Time() const {
    auto* s = Live();
    return s && s->src ? s->src->time() : 0.f;
}
float PlayingSound::Length() const {
    return stream_ ? stream_->GetLength() : 0.1f;
}
float PlayingSound::TimeLeft() const {
    auto* s = Live();
    return s ? s->GetTimeLeft() : 0.1f;
}
// Hands out only pooled sources on the group's object; a sound playing on a caller's own source
// gives false and null.
bool PlayingSound::TryGetSource(Engine::AudioSource*& source) const {
    source = nullptr;
    auto* s = Live();
    if (!s || !s->container || !s->IsAttachedTo(s->container->sourcesObject())) return false;
    source = s->src.Get();
    return source != nullptr;
}

PlayingSound& PlayingSound::Volume(float v) {
    if (auto* s = Live()) s->SetVolume(v < 0 ? 1.f : v);
    return *this;
}
PlayingSound& PlayingSound::Loop(bool loop) {
    if (auto* s = Live()) s->SetLoops(loop ? -1 : 0);
    return *this;
}
PlayingSound& PlayingSound::Loops(int n) {
    if (auto* s = Live()) s->SetLoops(n);
    return *this;
}
PlayingSound& PlayingSound::Mute(bool m) {
    if (auto* s = Live()) s->SetMute(m);
    return *this;
}
PlayingSound& PlayingSound::Pitch(float p) {
    if (auto* s = Live()) s->SetPitch(p);
    return *this;
}
PlayingSound& PlayingSound::MixerGroup(OutputGroup group) {
    if (auto* s = Live())
        if (s->src) s->src->SetOutputAudioMixerGroup(std::move(group));
    return *this;
}
PlayingSound& PlayingSound::Time(float seconds) {
    if (auto* s = Live())
        if (s->src) s->src->SetTime(seconds);
    return *this;
}
PlayingSound& PlayingSound::Pause(bool p) {
    if (auto* s = Live()) s->Pause(p);
    return *this;
}
PlayingSound& PlayingSound::FadeVolume(float target, float duration, Engine::Action callback) {
    if (auto* s = Live()) s->SetSmoothVolume(duration, target, std::move(callback));
    return *this;
}
// On a finished or refused sound the callback is not lost but runs on the next frame, so code
// waiting for completion still goes on.
PlayingSound& PlayingSound::OnComplete(Engine::Action callback) {
    if (auto* s = Live()) {
        s->OnComplete.push_back(std::move(callback));
    } else if (callback) {
        NextFrameCall::Add(std::move(callback));
    }
    return *this;
}
PlayingSound& PlayingSound::OnStop(Engine::Action callback) {
    if (auto* s = Live()) {
        s->OnStop += std::move(callback);
    } else if (callback) {
        NextFrameCall::Add(std::move(callback));
    }
    return *this;
}
PlayingSound& PlayingSound::Stop() {
    if (stream_) stream_->Stop();
    return *this;
}
PlayingSound& PlayingSound::Stop(float fade_duration) {
    if (stream_) stream_->Stop(fade_duration);
    return *this;
}

// Waits while the sound lasts. Without a stream it keeps waiting until sounds may play again, so a
// sound refused during a scene transition does not end the wait early.
bool PlayingSound::keepWaiting() {
    return stream_ ? true : !AudioControllerBase::IsValidPlay();
}

// Two handles without streams count as the same here, null included, whereas Equals requires a
// live stream on both.
bool PlayingSound::Same(const PlayingSound* a, const PlayingSound* b) {
    const AudioStream* sa = a ? a->stream_.get() : nullptr;
    const AudioStream* sb = b ? b->stream_.get() : nullptr;
    return sa == sb;
}

bool PlayingSound::Equals(const PlayingSound* other) const {
    return other && stream_ && other->stream_ == stream_;
}

// Hashes the stream, so handles that are equal hash alike. The value changes when the sound ends
// and the handle lets go of the stream.
std::size_t PlayingSound::GetHashCode() const {
    return std::hash<const AudioStream*>()(stream_.get());
}

// The request.

AudioHandler::AudioHandler(std::vector<Clip> clips, std::vector<float> pauses)
    : intervals(std::move(pauses)), audio_clips(std::move(clips)) {}

// Turns false again once the sound ends, after which the request can be changed and started anew.
bool AudioHandler::IsStarted() const {
    return playingSound && playingSound->IsPlaying();
}

// Guards the settings that are read only at the start. Volume, pitch, loops, mixer group and
// callbacks are forwarded to the running sound instead.
bool AudioHandler::RefuseAfterStart(std::string_view name) const {
    if (!IsStarted()) return false;
    KormoDebugExtensions::Error(KormoDebug::Audio, "Can't be changed " + std::string(name) + " after start");
    return true;
}

AudioHandler& AudioHandler::Group(int index) {
    if (!RefuseAfterStart("Group")) stream_group_id = index;
    return *this;
}
AudioHandler& AudioHandler::AllowDuplicate(bool allow) {
    if (!RefuseAfterStart("AllowDuplicate")) duplicates_allowed = allow;
    return *this;
}
AudioHandler& AudioHandler::IgnorePause(bool ignore) {
    if (!RefuseAfterStart("Ignore Pause")) ignore_pause = ignore;
    return *this;
}
AudioHandler& AudioHandler::StartTime(float seconds) {
    if (!RefuseAfterStart("StartTime")) start_time = seconds;
    return *this;
}
AudioHandler& AudioHandler::Intervals(std::vector<float> pauses) {
    if (!RefuseAfterStart("Intervals")) intervals = std::move(pauses);
    return *this;
}
AudioHandler& AudioHandler::AddIntervals(const std::vector<float>& pauses) {
    if (RefuseAfterStart("Intervals") || pauses.empty()) return *this;
    if (intervals.empty()) {
        intervals = pauses;
        return *this;
    }
    // Adds pairwise up to the shorter list and drops the rest: 1, 2 plus 0.5, 0.5, 3 gives 1.5,
    // 2.5.
    for (std::size_t i = 0; i < std::min(intervals.size(), pauses.size()); ++i) intervals[i] += pauses[i];
    return *this;
}
AudioHandler& AudioHandler::Volume(float v) {
    if (IsStarted()) {
        playingSound->Volume(v);
        return *this;
    }
    volume = v < 0 ? 1.f : v;
    return *this;
}
AudioHandler& AudioHandler::Loop(bool value) {
    if (IsStarted()) {
        playingSound->Loop(value);
        return *this;
    }
    loop = value;
    repeats = value ? -1 : 0;
    return *this;
}
AudioHandler& AudioHandler::Loops(int repetitions) {
    if (IsStarted()) {
        playingSound->Loops(repetitions);
        return *this;
    }
    // Both fields are kept in step: loop drives the source of a single clip, repeats drives a
    // sequence.
    loop = repetitions < 0;
    repeats = repetitions;
    return *this;
}
AudioHandler& AudioHandler::Pitch(float p) {
    if (IsStarted()) {
        playingSound->Pitch(p);
        return *this;
    }
    pitch = p;
    return *this;
}
AudioHandler& AudioHandler::OnComplete(Engine::Action callback) {
    if (IsStarted()) {
        playingSound->OnComplete(std::move(callback));
        return *this;
    }
    if (callback) complete_action.push_back(std::move(callback));
    return *this;
}
AudioHandler& AudioHandler::OnStop(Engine::Action callback) {
    if (IsStarted()) {
        playingSound->OnStop(std::move(callback));
        return *this;
    }
    if (callback) stop_action.push_back(std::move(callback));
    return *this;
}
AudioHandler& AudioHandler::MixerGroup(OutputGroup group) {
    if (IsStarted()) {
        playingSound->MixerGroup(std::move(group));
        return *this;
    }
    mixer_group = std::move(group);
    return *this;
}
AudioHandler& AudioHandler::DisableManagedStopCall() {
    managed_call_stop = false;
    return *this;
}

PlayingSound::Ref AudioHandler::Playing() {
    if (!IsStarted()) Start();
    return playingSound;
}

// Returns null, with the animation untouched, when the voice group is missing or muted and the
// sound is not already running.
PlayingSound::Ref AudioHandler::StartPhrase(std::function<void(bool)> animation_action) {
    if (!IsStarted()) {
        stream_group_id = 1;
        auto* voice = AudioControllerBase::GetGroup(1);
        if (!voice || voice->IsMuted()) return nullptr;
    }
    if (animation_action) {
        animation_action(true);
        // Added before Playing starts the sound, so the callback travels with the request; on a
        // sound already running it is attached directly.
        OnComplete([animation_action] { animation_action(false); });
    }
    return Playing();
}

// Estimates one pass, ignoring repeats. Two 2 s clips at pitch 2 with intervals 0.5 and 1 and a
// 0.02 s frame give 0.1 + 1.52 + 2.02 = 3.64 s.
float AudioHandler::CalculateFullLength() const {
    if (audio_clips.empty()) return 0.1f;
    float total = 0.1f;
    float pending = 0;
    for (std::size_t i = 0; i < audio_clips.size(); ++i) {
        // The interval of a null clip is carried over to the next real one, as the sequence waits
        // it too.
        if (i < intervals.size()) pending += intervals[i];
        if (const auto& c = audio_clips[i]) {
            total +=
                Engine::Time::deltaTime() + pending + (pitch == 0.f ? 0.f : c->length() / std::abs(pitch));
            pending = 0;
        }
    }
    return total + pending;
}

// Reading the request as a number starts the sound if it is not playing. A refused sound gives
// 0.1.
AudioHandler::operator float() {
    if (IsStarted()) return playingSound->TimeLeft();
    auto handle = Start();
    return handle && handle->stream() ? handle->stream()->GetLength() : 0.1f;
}

// Checks run from cheapest refusal to real start: empty list, blocked playback, missing group,
// running duplicate, then a new stream. Every path sets playingSound.
PlayingSound::Ref AudioHandler::InternalStart(Engine::AudioSource* source) {
    auto queueCallbacks = [this] {
        for (const auto& c : complete_action) NextFrameCall::Add(c);
        for (const auto& c : stop_action) NextFrameCall::Add(c);
    };
    if (audio_clips.empty()) {
        // An empty request counts as finished at once, so both its completion and stop callbacks
        // run on the next frame.
        queueCallbacks();
        playingSound = PlayingSound::Empty();
        return playingSound;
    }
    if (!AudioControllerBase::IsValidPlay()) {
        if (!stop_action.empty()) {
            // Copied because the request may be gone or changed by the time the delayed call runs.
            // Completion callbacks are not called for a blocked sound.
            auto stops = stop_action;
            DelayedCallHandler::DelayedCallScaled([stops] { CallAll(stops); }, 1.f, false);
        }
        playingSound = PlayingSound::Empty();
        return playingSound;
    }
    AudioStreamContainer* group = AudioControllerBase::GetGroup(stream_group_id);
    if (!group) {
        // A group that is not configured refuses the sound (GetGroup logged it); like a refused
        // sound it never completes, and its stop callbacks run on the next frame.
        for (const auto& c : stop_action) NextFrameCall::Add(c);
        playingSound = PlayingSound::Empty();
        return playingSound;
    }
    if (!duplicates_allowed && audio_clips.front()) {
        // Joins a sound already playing the first clip: it takes over the new callbacks, volume,
        // pitch and mixer group, and no second stream starts.
        if (auto running = group->GetPlaying(audio_clips.front()->name())) {
            for (const auto& c : complete_action) running->OnComplete(c);
            for (const auto& c : stop_action) running->OnStop(c);
            running->Volume(volume < 0 ? 1.f : volume).Pitch(pitch).MixerGroup(mixer_group);
            // A single clip takes only the loop flag, since a count above 1 on a started clip
            // would be an error.
            if (running->IsSequence())
                running->Loops(repeats);
            else
                running->Loop(loop);
            playingSound = running;
            return playingSound;
        }
    }
    // Placed after the duplicate check, so joining a running sound does not trigger the solo rule
    // against it.
    group->OnPrepareNewSound();
    std::shared_ptr<AudioStream> stream = source ? AudioStream::Create(source, *group) : group->GetEmpty();
    // One clip without intervals plays directly, also when it loops for ever (repeats -1). One
    // clip with Loops(3) or any interval needs the sequence.
    const bool firstOnly = audio_clips.size() <= 1 && repeats <= 1 && intervals.empty();
    playingSound = stream->Play(*this, firstOnly);
    // The stream has its own copy by now; clearing keeps a restarted request from running the same
    // completion callbacks again. Stop callbacks stay with the request.
    complete_action.clear();
    return playingSound;
}

}  // namespace Kormo::Audio
