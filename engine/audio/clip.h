// Audio clips: a name (the file name), decoded PCM samples shared by every source that plays
// the clip, or, for clips longer than kStreamAboveSeconds (music), a file that each playing
// source reads in chunks so that memory stays bounded. Decoding is libsndfile's (WAV, Ogg
// Vorbis, FLAC). Main thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// Reads a streamed clip's frames from its file; one per playing source.
class AudioClipReader {
public:
    virtual ~AudioClipReader() = default;
    // Fills up to `frames` interleaved frames into `out`; returns the frames read (0 at the end).
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
    // Moves to frame `frame` from the start.
    virtual void Seek(std::size_t frame) = 0;
};

class AudioClip {
public:
    // Clips longer than this many seconds stream from their file.
    static constexpr float kStreamAboveSeconds = 10.f;

    // A decoded clip; `samples` are interleaved frames of `channels` values in -1..1
    // (1 or 2 channels).
    AudioClip(std::string name, int frequency, int channels, std::vector<float> samples);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Opens a sound file; the clip is named by the file name without extension. Files of more
    // than two channels keep their first two. Null, with a logged error, when it cannot be read.
    static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file);
    // Every ".wav", ".ogg" and ".flac" file directly in `folder` (any letter case), sorted by
    // file name; files that cannot be read are logged and left out. A missing folder gives none.
    static std::vector<std::shared_ptr<AudioClip>> LoadFolder(const std::filesystem::path& folder);

    const std::string& name() const { return name_; }
    // Sample frames per second.
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    // Sample frames (one value per channel each).
    std::size_t samples() const { return frames_; }
    // Seconds.
    float length() const {
        return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.f;
    }
    // Whether sources read the clip from its file instead of from data().
    bool streamed() const { return streamed_; }
    // The decoded frames; empty for a streamed clip.
    const std::vector<float>& data() const { return data_; }
    // A new reader at frame 0 (null, logged, when the file cannot be opened again).
    std::unique_ptr<AudioClipReader> OpenReader() const;

private:
    friend class AudioSource;
    AudioClip() = default;

    std::string name_;
    int frequency_ = 0;
    int channels_ = 0;
    std::size_t frames_ = 0;
    bool streamed_ = false;
    std::filesystem::path file_;
    std::vector<float> data_;
    // The mixer's copy of data(), made at the first play (0: none yet).
    mutable unsigned buffer_ = 0;
};

}  // namespace Engine
