// The audio output: OpenAL Soft mixing to the default output device in a window, or to its
// loopback device (ALC_SOFT_loopback) headless and in tests, where the audio module renders
// each frame's unscaled time of sound on the game clock. Rendered sound can be kept in memory
// (tests read the samples) or written to a WAV file (--audio-out). Main thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "engine/core/runtime.h"

namespace Engine {

struct AudioDeviceDef {
    // True: the loopback device, rendered by the game clock. False: the default output device,
    // falling back to the loopback device with one warning when none can be opened.
    bool loopback = true;
    // Output frames per second.
    int frequency = 48000;
};

class AudioDevice {
public:
    // The audio module: services sources and renders the loopback device in the Render phase.
    static ModuleDef Module();
    // Rendered sound is interleaved stereo.
    static constexpr int kChannels = 2;

    // Opens the output once; later calls do nothing and return whether one is open. Without a
    // call, the first sound opens the loopback device. False, logged, when OpenAL cannot start.
    static bool Open(const AudioDeviceDef& def);
    static bool IsOpen();
    // Whether sound is rendered by the game clock (loopback) rather than by an output device.
    static bool IsLoopback();
    static int Frequency();

    // Loopback only: mixes `frames` frames now (the frame step does this for each frame's
    // unscaled delta). Sources are serviced between chunks, so streams never run dry.
    static void Render(std::size_t frames);
    // Renders `seconds` of sound now (rounded down to whole frames).
    static void RenderSeconds(double seconds);
    // Keeps every rendered frame in memory from now on (on) or no longer (off).
    static void SetCapture(bool on);
    // The frames kept since SetCapture(true) or ClearCaptured, interleaved stereo.
    static const std::vector<float>& Captured();
    static void ClearCaptured();
    // Writes every frame rendered from now on to a 16-bit WAV file; false, logged, when the
    // file cannot be made. StopRecording closes it (also done by Runtime::Reset).
    static bool StartRecording(const std::filesystem::path& file);
    static bool StopRecording();
    // Frames rendered since the device was opened.
    static std::size_t RenderedFrames();
};

}  // namespace Engine
