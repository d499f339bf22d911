// A minimal audio clip: a name and decoded PCM samples, loaded from WAV files. The audio
// engine plays these; localization keeps them in its clip tables by name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AudioClip {
public:
    // `samples` are interleaved frames of `channels` values in -1..1.
    AudioClip(std::string name, int frequency, int channels, std::vector<float> samples);

    // Decodes a WAV file (any format SDL reads) to 32-bit float samples; the clip is named
    // by the file name without extension. Null, with a logged error, when it cannot be read.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file);
    // Every ".wav" file directly in `folder` (any letter case), sorted by file name; files
    // that cannot be read are logged and left out. A missing folder gives none.
    static std::vector<std::shared_ptr<AudioClip>> LoadFolder(const std::filesystem::path& folder);

    const std::string& name() const { return name_; }
    // Sample frames per second.
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    // Sample frames (one value per channel each).
    std::size_t samples() const {
        return channels_ > 0 ? data_.size() / static_cast<std::size_t>(channels_) : 0;
    }
    // Seconds.
    float length() const {
        return frequency_ > 0 ? static_cast<float>(samples()) / static_cast<float>(frequency_) : 0.f;
    }
    const std::vector<float>& data() const { return data_; }

private:
    std::string name_;
    int frequency_;
    int channels_;
    std::vector<float> data_;
};

}  // namespace Engine
