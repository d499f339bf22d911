// Test clips made in code: sine tones in memory or written as sound files with libsndfile,
// and a peak reader for rendered sound. No sound files are kept in the repository.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"

namespace Engine::Testing {

struct ToneDef {
    std::string name = "Tone";
    float hertz = 440.f;
    float seconds = 0.5f;
    float amplitude = 0.5f;
    int frequency = 48000;
    int channels = 1;
};

// A decoded sine tone.
std::shared_ptr<AudioClip> MakeTone(const ToneDef& def);
// Writes the tone as a 16-bit WAV file (named def.name + ".wav" in `folder`) and returns its path.
std::filesystem::path WriteToneFile(const std::filesystem::path& folder, const ToneDef& def);
// The largest magnitude of the interleaved values from `fromFrame` to `toFrame` (frames of
// `channels` values; toFrame past the end means to the end).
float Peak(const std::vector<float>& samples, std::size_t fromFrame = 0,
           std::size_t toFrame = static_cast<std::size_t>(-1), int channels = 2);
// The first frame from which every later value stays at or below
// `threshold` (where a sound ended); the frame count when it never falls silent.
std::size_t SilentFrom(const std::vector<float>& samples, float threshold = 1e-4f, int channels = 2);

}  // namespace Engine::Testing
