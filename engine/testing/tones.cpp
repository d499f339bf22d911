// Test tones and peaks behind tones.h.
#include "engine/testing/tones.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Testing {

namespace {

// Makes sine tones for audio tests, as a clip in memory or a WAV file, and measures sample
// buffers. Both forms take their values from Sine, which interleaves the channels and gives each
// the same value. Peak and SilentFrom read that layout and count in frames of one sample per
// channel.
std::vector<float> Sine(const ToneDef& def) {
    const auto frames = static_cast<std::size_t>(def.seconds * static_cast<float>(def.frequency));
    std::vector<float> values(frames * static_cast<std::size_t>(def.channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / def.frequency;
        const auto v = static_cast<float>(def.amplitude * std::sin(2 * std::numbers::pi * def.hertz * t));
        for (int c = 0; c < def.channels; ++c)
            values[i * static_cast<std::size_t>(def.channels) + static_cast<std::size_t>(c)] = v;
    }
    return values;
}

}  // namespace

std::shared_ptr<AudioClip> MakeTone(const ToneDef& def) {
    return std::make_shared<AudioClip>(def.name, def.frequency, def.channels, Sine(def));
}

std::filesystem::path WriteToneFile(const std::filesystem::path& folder, const ToneDef& def) {
    std::filesystem::create_directories(folder);
    const auto file = folder / (def.name + ".wav");
    SF_INFO info{};
    info.samplerate = def.frequency;
    info.channels = def.channels;
    // Samples are stored as 16-bit integers, so values read back can differ slightly from the
    // floats.
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (!out) return file;
    const std::vector<float> values = Sine(def);
    // This call counts frames, not values: 200 values in two channels are 100 frames.
    sf_writef_float(out, values.data(),
                    static_cast<sf_count_t>(values.size() / static_cast<std::size_t>(def.channels)));
    sf_close(out);
    return file;
}

// The end frame is exclusive, and -1 means up to the last sample. An empty range gives 0.
float Peak(const std::vector<float>& samples, std::size_t fromFrame, std::size_t toFrame, int channels) {
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t end =
        std::min(samples.size(), toFrame == static_cast<std::size_t>(-1) ? samples.size() : toFrame * ch);
    float peak = 0;
    for (std::size_t i = fromFrame * ch; i < end; ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

std::size_t SilentFrom(const std::vector<float>& samples, float threshold, int channels) {
    const auto ch = static_cast<std::size_t>(channels);
    std::size_t i = samples.size();
    while (i > 0 && std::abs(samples[i - 1]) <= threshold) --i;
    // Rounds up to a whole frame: in stereo, a last loud sample at index 4 leaves i at 5, and (5 +
    // 1) / 2 gives frame 3. A wholly silent buffer gives 0.
    return (i + ch - 1) / ch;
}

}  // namespace Engine::Testing
