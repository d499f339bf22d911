// Clip decoding behind clip.h on libsndfile: short clips are read whole into float frames,
// long ones keep their file and hand out readers.
#include "engine/audio/clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/audio/mixer_backend.h"
#include "engine/core/log.h"

namespace Engine {

namespace {

// Load opens a file and lets the length from its header pick the path: above kStreamAboveSeconds
// the clip keeps only path and format, otherwise a FileReader on the same handle fills data_.
// OpenReader opens the file anew on each call, so readers never share a read position. Both paths
// read through FileReader, so frames come out in the layout that channels_ reports, at most two
// channels. LoadFolder picks files by extension and passes each to Load.
bool IsSoundFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wav" || extension == ".ogg" || extension == ".flac";
}

// unique_ptr skips the deleter for null, so a failed sf_open never reaches sf_close.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

SndFile OpenSound(const std::filesystem::path& file, SF_INFO& info) {
    // libsndfile wants the format field zero before opening for reading, and callers pass the
    // struct uninitialised.
    info = {};
    return SndFile(sf_open(file.string().c_str(), SFM_READ, &info));
}

// Reads frames of a file of `fileChannels` channels as frames of at most two channels.
class FileReader final : public AudioClipReader {
public:
    FileReader(SndFile file, int fileChannels) : file_(std::move(file)), fileChannels_(fileChannels) {
        // Only files that need narrowing pay for the scratch buffer; six channels take 1024 * 6 =
        // 6144 floats.
        if (fileChannels_ > 2) wide_.resize(kChunk * static_cast<std::size_t>(fileChannels_));
    }
    std::size_t Read(float* out, std::size_t frames) override {
        // Mono and stereo files already have the output layout, so they decode straight into
        // `out`.
        if (fileChannels_ <= 2)
            return static_cast<std::size_t>(
                sf_readf_float(file_.get(), out, static_cast<sf_count_t>(frames)));
        std::size_t done = 0;
        while (done < frames) {
            // Bounds each read by the scratch buffer: 2500 frames are read as 1024, 1024 and 452.
            const std::size_t want = std::min(kChunk, frames - done);
            const auto got = static_cast<std::size_t>(
                sf_readf_float(file_.get(), wide_.data(), static_cast<sf_count_t>(want)));
            for (std::size_t i = 0; i < got; ++i) {
                // With six channels, frame 2 starts at value 12, so values 12 and 13 become the
                // output pair.
                out[(done + i) * 2] = wide_[i * static_cast<std::size_t>(fileChannels_)];
                out[(done + i) * 2 + 1] = wide_[i * static_cast<std::size_t>(fileChannels_) + 1];
            }
            done += got;
            // A short read means the end of the data or an error, so no further read is tried.
            if (got < want) break;
        }
        return done;
    }
    void Seek(std::size_t frame) override { sf_seek(file_.get(), static_cast<sf_count_t>(frame), SEEK_SET); }

private:
    static constexpr std::size_t kChunk = 1024;
    SndFile file_;
    int fileChannels_;
    std::vector<float> wide_;
};

}  // namespace

AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<float> samples)
    : name_(std::move(name)),
      frequency_(frequency),
      channels_(channels),
      frames_(channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0),
      data_(std::move(samples)) {}

AudioClip::~AudioClip() {
    Audio::Backend::DeleteBuffer(buffer_);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
    SF_INFO info;
    SndFile sound = OpenSound(file, info);
    if (!sound) {
        // With no handle to ask, the null argument gives the error of the last failed open.
        Log::Error("AudioClip: cannot read '" + file.string() + "': " + sf_strerror(nullptr));
        return nullptr;
    }
    // A negative frame count would turn into a huge size in the cast below.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        Log::Error("AudioClip: '" + file.string() + "' has no usable format");
        return nullptr;
    }
    // The default constructor is private, so make_shared could not call it.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = file.stem().string();
    clip->frequency_ = info.samplerate;
    clip->channels_ = std::min(info.channels, 2);
    clip->frames_ = static_cast<std::size_t>(info.frames);
    clip->file_ = file;
    // A clip of exactly 10 s is still decoded whole. On the early return `sound` closes the file.
    if (clip->length() > kStreamAboveSeconds) {
        clip->streamed_ = true;
        return clip;
    }
    clip->data_.resize(clip->frames_ * static_cast<std::size_t>(clip->channels_));
    // Takes the file's own channel count, not the clip's capped one, because the reader must step
    // over the extra channels.
    FileReader reader(std::move(sound), info.channels);
    const std::size_t got = reader.Read(clip->data_.data(), clip->frames_);
    if (got < clip->frames_) {
        // Some encoders promise more frames than they hold; the clip is what could be read.
        clip->frames_ = got;
        clip->data_.resize(got * static_cast<std::size_t>(clip->channels_));
    }
    return clip;
}

std::unique_ptr<AudioClipReader> AudioClip::OpenReader() const {
    SF_INFO info;
    SndFile sound = OpenSound(file_, info);
    if (!sound) {
        Log::Error("AudioClip: cannot read '" + file_.string() + "' again: " + sf_strerror(nullptr));
        return nullptr;
    }
    return std::make_unique<FileReader>(std::move(sound), info.channels);
}

std::vector<std::shared_ptr<AudioClip>> AudioClip::LoadFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code overloads a missing folder yields the end iterator instead of throwing,
    // and a failed increment ends the loop with the files found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsSoundFile(it->path())) files.push_back(it->path());
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::ranges::sort(files);
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const auto& file : files)
        if (auto clip = Load(file)) clips.push_back(std::move(clip));
    return clips;
}

}  // namespace Engine
