// The OpenAL Soft device and context behind audio_device.h and mixer_backend.h.
#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_backend.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace Engine {

namespace {

// Frames mixed between two services of the sources (about 21 ms at 48 kHz).
constexpr std::size_t kRenderChunk = 1024;

// One record serves the whole process. A non-null context is what the rest of the code takes as
// "the output is open".
struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    // Set once the loopback device has failed too, so that later sounds neither try to open it
    // again nor repeat the error.
    bool failed = false;
    int frequency = 48000;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<float> chunk;
    bool capture = false;
    std::vector<float> captured;
    SNDFILE* recording = nullptr;
    // The part of a frame left over from earlier frame steps, less than 1 between steps.
    double pendingFrames = 0;
    std::size_t renderedFrames = 0;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

// The device closes when the process ends, after everything that played on it.
void CloseAtExit() {
    DeviceState& s = State();
    if (!s.context) return;
    // The context must not be current when it is destroyed, and the device closes after its
    // context.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    // With the context null, HasContext() is false, so sources and buffers destroyed later skip
    // their OpenAL calls.
    s.context = nullptr;
    s.device = nullptr;
}

// Expects an open device in s. On failure it closes that device and clears both pointers, which
// lets Open try the loopback device with the same state.
bool MakeContext(DeviceState& s, const ALCint* attributes) {
    s.context = alcCreateContext(s.device, attributes);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        if (s.context) alcDestroyContext(s.context);
        s.context = nullptr;
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    // Sources play at the listener without distance attenuation: a 2D game's sound is not placed.
    alDistanceModel(AL_NONE);
    // State() was constructed before this registration, so its static outlives the handler that
    // reads it.
    std::atexit(&CloseAtExit);
    // A volume set before the context existed was only remembered by AudioListener::SetVolume; it
    // reaches the mixer here.
    alListenerf(AL_GAIN, std::max(AudioListener::volume(), 0.f));
    return true;
}

bool OpenLoopback(DeviceState& s) {
    // The extension is asked of the null device because it must be known before a loopback device
    // can be opened.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s.renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !s.renderSamples) return false;
    s.device = open(nullptr);
    if (!s.device) return false;
    // Float stereo without HRTF or limiter, so that rendered samples are the plain mix.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 s.frequency,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    if (!MakeContext(s, attributes)) return false;
    // Set last, once the context stands: FrameStep and Render take this flag to mean that
    // renderSamples and the context are usable.
    s.loopback = true;
    // Holds one full chunk, 1024 * 2 = 2048 floats, so Render must not ask for more than
    // kRenderChunk frames at a time.
    s.chunk.assign(kRenderChunk * AudioDevice::kChannels, 0.f);
    return true;
}

bool OpenDefault(DeviceState& s) {
    s.device = alcOpenDevice(nullptr);
    if (!s.device) return false;
    // OpenAL Soft's null backend opens "No Output": that is no output device either.
    const ALCchar* name = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
    if (name && std::string(name) == "No Output") {
        // Closing it here makes this count as a failed open, and Open falls back to the loopback
        // device.
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    return MakeContext(s, nullptr);
}

void Deliver(DeviceState& s, const float* frames, std::size_t count) {
    // The vector counts floats, so 1024 frames add 2048 values; sf_writef_float below counts
    // frames and takes the number as it is.
    if (s.capture) s.captured.insert(s.captured.end(), frames, frames + count * AudioDevice::kChannels);
    if (s.recording) sf_writef_float(s.recording, frames, static_cast<sf_count_t>(count));
    s.renderedFrames += count;
}

void FrameStep() {
    DeviceState& s = State();
    if (!s.context) return;
    if (!s.loopback) {
        AudioSource::ServiceAll();
        return;
    }
    // Only whole frames can be rendered, so the rest is carried over. At 48000 Hz a step of 0.0167
    // s is 801.6 frames: 801 are rendered and 0.6 stays, and the next such step reaches 802.2 and
    // renders 802.
    s.pendingFrames += static_cast<double>(Time::unscaledDeltaTime()) * s.frequency;
    const auto frames = static_cast<std::size_t>(std::floor(s.pendingFrames));
    s.pendingFrames -= static_cast<double>(frames);
    AudioDevice::Render(frames);
}

}  // namespace

namespace Audio::Backend {

bool EnsureContext() {
    DeviceState& s = State();
    if (s.context) return true;
    // The default definition asks for the loopback device, so a program that wants the output
    // device has to call Open before its first sound.
    return AudioDevice::Open({});
}

bool HasContext() {
    return State().context != nullptr;
}

void DeleteBuffer(unsigned buffer) {
    if (buffer != 0 && HasContext()) alDeleteBuffers(1, &buffer);
}

}  // namespace Audio::Backend

ModuleDef AudioDevice::Module() {
    return {.name = "audio",
            .phases = {{FramePhase::Render, PhaseOrder::Audio, &FrameStep}},
            .reset =
                [] {
                    // Reset ends recording and capture but leaves the device open and
                    // renderedFrames counting.
                    StopRecording();
                    DeviceState& s = State();
                    s.capture = false;
                    s.captured = {};
                    s.pendingFrames = 0;
                    AudioListener::Reset();
                },
            .secondsUntilDue =
                [] {
                    // Without a context nothing can be playing, so nothing is ever due.
                    return State().context ? AudioSource::SecondsUntilDue()
                                           : std::numeric_limits<double>::infinity();
                }};
}

bool AudioDevice::Open(const AudioDeviceDef& def) {
    DeviceState& s = State();
    if (s.context) return true;
    if (s.failed) return false;
    s.frequency = def.frequency > 0 ? def.frequency : 48000;
    if (!def.loopback) {
        // OpenDefault leaves no device behind when it fails, so the loopback attempt below starts
        // clean.
        if (OpenDefault(s)) return true;
        Log::Warning("Audio: no output device could be opened; sound is mixed without being heard");
    }
    if (OpenLoopback(s)) return true;
    s.failed = true;
    Log::Error("Audio: OpenAL Soft's loopback device cannot be opened; the game runs without sound");
    return false;
}

bool AudioDevice::IsOpen() {
    return State().context != nullptr;
}

bool AudioDevice::IsLoopback() {
    return State().loopback;
}

int AudioDevice::Frequency() {
    return State().frequency;
}

void AudioDevice::Render(std::size_t frames) {
    DeviceState& s = State();
    // Does nothing for an output device, which pulls its own sound; capture and recording are
    // therefore fed by loopback rendering alone.
    if (!s.loopback || !s.context) return;
    while (frames > 0) {
        // A request of 2500 frames is mixed as 1024, 1024 and 452, with streams refilled before
        // each part.
        const std::size_t n = std::min(frames, kRenderChunk);
        AudioSource::ServiceAll();
        s.renderSamples(s.device, s.chunk.data(), static_cast<ALCsizei>(n));
        Deliver(s, s.chunk.data(), n);
        frames -= n;
    }
    // Ends that fell in the last chunk are seen before the next frame's updates run.
    AudioSource::ServiceAll();
}

void AudioDevice::RenderSeconds(double seconds) {
    // Zero and negative times are turned away before the cast to an unsigned count. Half a second
    // at 48000 Hz is 24000 frames; a fraction is dropped and does not enter pendingFrames.
    if (seconds > 0) Render(static_cast<std::size_t>(seconds * Frequency()));
}

void AudioDevice::SetCapture(bool on) {
    State().capture = on;
}

// This refers to the live buffer, so a later Render with capture on may move its storage, and
// ClearCaptured empties it.
const std::vector<float>& AudioDevice::Captured() {
    return State().captured;
}

void AudioDevice::ClearCaptured() {
    State().captured.clear();
}

bool AudioDevice::StartRecording(const std::filesystem::path& file) {
    // One recording runs at a time: a running one is finished first, whatever the result.
    StopRecording();
    DeviceState& s = State();
    SF_INFO info{};
    info.samplerate = s.frequency;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    s.recording = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (!s.recording) {
        // With no handle to ask, libsndfile reports the error of the failed open through a null
        // argument.
        Log::Error("Audio: cannot write '" + file.string() + "': " + sf_strerror(nullptr));
        return false;
    }
    // Loud mixes are clipped rather than wrapped around.
    sf_command(s.recording, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool AudioDevice::StopRecording() {
    DeviceState& s = State();
    if (!s.recording) return true;
    const bool ok = sf_close(s.recording) == 0;
    // The handle is gone even when closing failed; clearing it keeps Deliver from writing to it.
    s.recording = nullptr;
    if (!ok) Log::Error("Audio: the recorded sound could not be finished");
    return ok;
}

// Advanced by Deliver alone, so it stays 0 on an output device.
std::size_t AudioDevice::RenderedFrames() {
    return State().renderedFrames;
}

}  // namespace Engine
