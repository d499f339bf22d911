// Sources, the listener and output groups behind audio_source.h, on OpenAL Soft. A decoded
// clip is one shared buffer; a streamed clip is read by each playing source into a small ring
// of chunk buffers queued on its mixer source and refilled at every service.
#include "engine/audio/audio_source.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/mixer_backend.h"
#include "engine/core/fields.h"

namespace Engine {

namespace {

// Streams queue this many chunks of kChunkFrames (about 0.7 s ahead at 48 kHz).
constexpr std::size_t kChunks = 4;
// Counted in frames, not floats: a full stereo chunk is 16384 floats, a mono one 8192.
constexpr std::size_t kChunkFrames = 8192;

ALenum FloatFormat(int channels) {
    return channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
}

ALint SourceState(unsigned source) {
    // The initial value stands if the query writes nothing, and callers read it as neither playing
    // nor paused.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

void AudioMixerGroup::SetVolume(float volume) {
    volume_ = volume;
    AudioSource::ApplyGroupVolume(*this);
}

void AudioListener::SetVolume(float volume) {
    volume_ = volume;
    // Without a context the value is only stored, and it is applied when the context is made. The
    // mixer gets no negative gain, though volume_ keeps the value as given.
    if (Audio::Backend::HasContext()) alListenerf(AL_GAIN, std::max(volume, 0.f));
}

void AudioListener::SetPause(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // Sources keep their own Playing state during a listener pause; only their mixer sources are
    // paused or resumed.
    AudioSource::ApplyListenerPause();
}

void AudioListener::Reset() {
    paused_ = false;
    SetVolume(1.f);
}

AudioSource::~AudioSource() {
    FreeSource();
}

void AudioSource::VisitFields(FieldVisitor& visitor) {
    visitor.Field("volume", volume_);
    visitor.Field("pitch", pitch_);
    visitor.Field("loop", loop_);
    visitor.Field("mute", mute_);
    visitor.Field("ignoreListenerPause", ignoreListenerPause_);
    visitor.Field("playOnAwake", playOnAwake);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
    // Servicing visits enabled sources only, so a disabled one left running would get no refills
    // and its end would go unnoticed.
    Stop();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    // Stop has to run while clip_ is still the old clip, since it asks whether that clip is
    // streamed. The buffer is detached before the clip is released because OpenAL will not delete
    // a buffer that a source still uses.
    Stop();
    if (source_) alSourcei(source_, AL_BUFFER, 0);
    reader_.reset();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = volume;
    ApplyGain();
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = pitch;
    ApplyPitch();
    // Moving to or from pitch 0 changes Held(), so the mixer source may have to pause or resume.
    if (state_ == State::Playing) ApplyRunning();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (!source_ || !clip_) return;
    if (!clip_->streamed()) {
        // The mixer loops a decoded clip by itself; for a stream, Refill does the looping by
        // reading loop_.
        alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    } else if (loop && streamEnded_ && reader_ && state_ != State::Stopped) {
        // The file was read to its end already: read on from its start.
        reader_->Seek(0);
        // readFrame_ has to follow the reader's position, and Refill reads nothing until
        // streamEnded_ is cleared.
        readFrame_ = 0;
        streamEnded_ = false;
        Refill();
    }
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::SetIgnoreListenerPause(bool ignore) {
    ignoreListenerPause_ = ignore;
    if (state_ == State::Playing) ApplyRunning();
}

void AudioSource::SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) {
    group_ = std::move(group);
    ApplyGain();
}

// The mixer source is made on the first Play that needs one. On failure source_ stays 0, so a
// later Play tries again.
bool AudioSource::EnsureSource() {
    if (source_) return true;
    if (!Audio::Backend::EnsureContext()) return false;
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        source_ = 0;
        return false;
    }
    // Relative to the listener at position zero, the source stays at the listener wherever that
    // is.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.f, 0.f, 0.f);
    // Gains above 1 are the caller's to choose (a quiet clip made louder).
    alSourcef(source_, AL_MAX_GAIN, 16.f);
    // Volume, mute, group and pitch may have been set before the source existed, when these calls
    // did nothing.
    ApplyGain();
    ApplyPitch();
    return true;
}

void AudioSource::ApplyGain() {
    if (!source_) return;
    // The source and group volumes multiply: 0.5 in a group at 0.8 gives 0.4. The listener's
    // volume is a separate gain in the mixer.
    const float gain = mute_ ? 0.f : volume_ * (group_ ? group_->volume() : 1.f);
    alSourcef(source_, AL_GAIN, std::max(gain, 0.f));
}

void AudioSource::ApplyPitch() {
    // Pitch 0 is a hold (ApplyRunning); the mixer gets any positive value.
    if (source_ && pitch_ != 0.f) alSourcef(source_, AL_PITCH, std::abs(pitch_));
}

// A held source still counts as Playing but makes no sound, unlike one paused by Pause, which
// needs UnPause.
bool AudioSource::Held() const {
    return (AudioListener::pause() && !ignoreListenerPause_) || pitch_ == 0.f;
}

// Brings the mixer source in line with state_ and Held(). The check for AL_PLAYING matters because
// playing a source that already plays would start it over.
void AudioSource::ApplyRunning() {
    if (!source_) return;
    const ALint al = SourceState(source_);
    if (state_ == State::Playing && !Held()) {
        if (al != AL_PLAYING) alSourcePlay(source_);
    } else if (al == AL_PLAYING) {
        alSourcePause(source_);
    }
}

void AudioSource::Play() {
    if (!clip_ || clip_->samples() == 0 || !EnsureSource()) return;
    // Read before the source is stopped, while the mixer still knows the offset. A playing source
    // starts over, a paused one goes on where it was, and a stopped one uses the position left by
    // SetTimeSamples.
    std::size_t from = state_ == State::Playing ? 0 : timeSamples();
    if (from >= clip_->samples()) from = 0;
    // OpenAL does not let the buffer of a playing or paused source be changed.
    alSourceStop(source_);
    if (clip_->streamed()) {
        alSourcei(source_, AL_LOOPING, AL_FALSE);
        Restart(from);
    } else {
        // The first source to play the clip uploads it, and later ones share the buffer. The size
        // is in bytes, hence the sizeof.
        if (clip_->buffer_ == 0) {
            alGenBuffers(1, &clip_->buffer_);
            alBufferData(clip_->buffer_, FloatFormat(clip_->channels()), clip_->data().data(),
                         static_cast<ALsizei>(clip_->data().size() * sizeof(float)), clip_->frequency());
        }
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(clip_->buffer_));
        alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
        alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(from));
    }
    position_ = from;
    state_ = State::Playing;
    // A held source starts paused at its offset, so that time() reads right while it waits.
    if (Held()) {
        // Pausing has an effect only on a playing source, so it is started first and then paused.
        alSourcePlay(source_);
        alSourcePause(source_);
    } else {
        alSourcePlay(source_);
    }
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    // Kept as the fallback that MixerFrame returns when the mixer source is neither playing nor
    // paused.
    position_ = MixerFrame();
    state_ = State::Paused;
    if (source_) alSourcePause(source_);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // A source that is still held stays silent until the listener pause or pitch 0 ends.
    ApplyRunning();
}

void AudioSource::Stop() {
    if (source_) {
        alSourceStop(source_);
        // Clearing the buffer of a stopped source empties its whole queue. The queue counters are
        // left as they are, and Restart resets them before the next use.
        if (clip_ && clip_->streamed()) alSourcei(source_, AL_BUFFER, 0);
    }
    state_ = State::Stopped;
    position_ = 0;
}

std::size_t AudioSource::MixerFrame() const {
    if (!source_ || !clip_) return position_;
    const ALint al = SourceState(source_);
    if (al != AL_PLAYING && al != AL_PAUSED) return position_;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    std::size_t frame = static_cast<std::size_t>(std::max(offset, 0));
    // The mixer counts a stream's offset from the head of its queue, so the head's place in the
    // clip is added. In a looping clip of 100000 frames, base 98304 plus offset 5000 is 103304,
    // which wraps to frame 3304.
    if (clip_->streamed()) frame += streamBase_;
    return clip_->samples() > 0 ? frame % clip_->samples() : 0;
}

std::size_t AudioSource::timeSamples() const {
    // A stopped source may hold a position set for the next Play, which the mixer does not know.
    return state_ == State::Stopped ? position_ : MixerFrame();
}

float AudioSource::time() const {
    if (!clip_ || clip_->frequency() <= 0) return 0.f;
    return static_cast<float>(timeSamples()) / static_cast<float>(clip_->frequency());
}

void AudioSource::SetTime(float seconds) {
    if (!clip_) return;
    SetTimeSamples(static_cast<std::size_t>(std::max(seconds, 0.f) * static_cast<float>(clip_->frequency())));
}

void AudioSource::SetTimeSamples(std::size_t frame) {
    if (!clip_) return;
    // Kept inside the clip: seeking past the end lands on the last frame.
    if (clip_->samples() > 0) frame = std::min(frame, clip_->samples() - 1);
    position_ = frame;
    if (state_ == State::Stopped || !source_) return;
    if (clip_->streamed()) {
        // Asked before Restart, which stops the source. A paused or held stream stays stopped in
        // the mixer and reports position_ until ApplyRunning starts it.
        const bool running = SourceState(source_) == AL_PLAYING;
        Restart(frame);
        if (running) alSourcePlay(source_);
    } else {
        alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    }
}

// Refills the stream's queue from the given frame but does not start it; the caller does. Needs an
// existing source and a clip with samples, since Refill divides by samples().
void AudioSource::Restart(std::size_t frame) {
    alSourceStop(source_);
    // Dropping the queue frees the chunk buffers, which can only be filled again once no source
    // holds them.
    alSourcei(source_, AL_BUFFER, 0);
    if (chunks_.empty()) {
        chunks_.resize(kChunks);
        alGenBuffers(static_cast<ALsizei>(kChunks), chunks_.data());
        queuedFrames_.assign(kChunks, 0);
        // Room for two channels, so the same memory serves mono and stereo clips.
        chunkData_.resize(kChunkFrames * 2);
    }
    if (!reader_) reader_ = clip_->OpenReader();
    streamBase_ = frame;
    readFrame_ = frame;
    // Without a reader the stream counts as ended, which keeps Refill from touching the null
    // pointer.
    streamEnded_ = reader_ == nullptr;
    queuedCount_ = 0;
    queueHead_ = 0;
    if (reader_) reader_->Seek(frame);
    Refill();
}

void AudioSource::Refill() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && queuedCount_ > 0; --processed) {
        unsigned done = 0;
        alSourceUnqueueBuffers(source_, 1, &done);
        // Removing a buffer makes the mixer count from the next one, so the base moves by the
        // frames removed. With a looping clip of 20000 frames, 16384 + 8192 = 24576 wraps to 4576.
        streamBase_ = (streamBase_ + queuedFrames_[queueHead_]) % clip_->samples();
        queueHead_ = (queueHead_ + 1) % kChunks;
        --queuedCount_;
    }
    const auto channels = static_cast<std::size_t>(clip_->channels());
    while (queuedCount_ < kChunks && !streamEnded_) {
        std::size_t got = 0;
        // One chunk may span several passes of a short looping clip: 3000 frames fill 8192 as
        // 3000, 3000 and 2192, leaving readFrame_ at 2192.
        while (got < kChunkFrames) {
            const std::size_t n = reader_->Read(chunkData_.data() + got * channels, kChunkFrames - got);
            got += n;
            readFrame_ += n;
            if (got == kChunkFrames) break;
            // A short read is the end of the file: a looping stream goes on from its start.
            if (!loop_ || (n == 0 && readFrame_ == 0)) {
                streamEnded_ = true;
                break;
            }
            reader_->Seek(0);
            readFrame_ = 0;
        }
        // A clip that ends exactly on a chunk border, such as 16384 frames, shows its end only by
        // an empty read, with nothing to queue.
        if (got == 0) break;
        // The first free slot of the ring: with the head at 3 and two chunks queued, (3 + 2) % 4
        // is slot 1.
        const unsigned buffer = chunks_[(queueHead_ + queuedCount_) % kChunks];
        alBufferData(buffer, FloatFormat(clip_->channels()), chunkData_.data(),
                     static_cast<ALsizei>(got * channels * sizeof(float)), clip_->frequency());
        alSourceQueueBuffers(source_, 1, &buffer);
        // The last chunk may be short, so its real length is kept for moving streamBase_ later.
        queuedFrames_[(queueHead_ + queuedCount_) % kChunks] = got;
        ++queuedCount_;
    }
}

void AudioSource::Service() {
    if (state_ != State::Playing || !source_ || !clip_) return;
    // Refilled before the state is read, so that a source which ran dry has new chunks queued when
    // it is started again.
    if (clip_->streamed()) Refill();
    const ALint al = SourceState(source_);
    // Only a stopped mixer source can mean an end; a held one is waiting, not finished.
    if (al != AL_STOPPED || Held()) return;
    if (clip_->streamed() && !streamEnded_) {
        // The mixer ran out before the refill: go on where the queue stands.
        alSourcePlay(source_);
        return;
    }
    // The natural end: no longer playing, rewound to the start.
    state_ = State::Stopped;
    position_ = 0;
    if (clip_->streamed()) alSourcei(source_, AL_BUFFER, 0);
}

void AudioSource::FreeSource() {
    // Once the context is closed there is nothing left to free in the mixer.
    if (!Audio::Backend::HasContext()) return;
    if (source_) {
        alSourceStop(source_);
        // The queue is emptied first because the chunk buffers below cannot be deleted while they
        // are queued.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        source_ = 0;
    }
    if (!chunks_.empty()) alDeleteBuffers(static_cast<ALsizei>(chunks_.size()), chunks_.data());
    chunks_.clear();
}

void AudioSource::ServiceAll() {
    ForEachEnabled([](AudioSource& s) { s.Service(); });
}

// Gives the time until a source next needs Service, or infinity if none does. Looping decoded
// clips add nothing, since the mixer repeats them unaided.
double AudioSource::SecondsUntilDue() {
    double soonest = std::numeric_limits<double>::infinity();
    ForEachEnabled([&](AudioSource& s) {
        // Leaving out held sources also keeps pitch 0 out of the division below.
        if (s.state_ != State::Playing || !s.clip_ || s.Held()) return;
        if (s.clip_->streamed()) {
            soonest = std::min(soonest, kStreamServiceSeconds);
        } else if (!s.loop_) {
            // Clip time left becomes real time through the pitch: a 3 s clip at 1 s with pitch 2
            // is due in 1 s.
            const double left = (static_cast<double>(s.clip_->length()) - s.time()) / std::fabs(s.pitch_);
            soonest = std::min(soonest, std::max(0.0, left));
        }
    });
    return soonest;
}

void AudioSource::ApplyListenerPause() {
    ForEachEnabled([](AudioSource& s) {
        if (s.state_ == State::Playing) s.ApplyRunning();
    });
}

void AudioSource::ApplyGroupVolume(const AudioMixerGroup& group) {
    ForEachEnabled([&](AudioSource& s) {
        // Groups are matched by identity, so sources in another group or in none keep their gain.
        if (s.group_.get() == &group) s.ApplyGain();
    });
}

}  // namespace Engine
