// WAV decoding behind clip.h: SDL reads the file, SDL's converter makes float samples.
#include "engine/audio/clip.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "engine/core/log.h"

namespace Engine {

namespace {

bool IsWavFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wav";
}

}  // namespace

AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<float> samples)
    : name_(std::move(name)), frequency_(frequency), channels_(channels), data_(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length)) {
        Log::Error("AudioClip: cannot read '" + file.string() + "': " + SDL_GetError());
        return nullptr;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels,
                          spec.freq) < 0) {
        Log::Error("AudioClip: cannot convert '" + file.string() + "': " + SDL_GetError());
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    // The converter works in place and may need up to len_mult times the input size.
    std::vector<Uint8> work(static_cast<std::size_t>(length) *
                            static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        Log::Error("AudioClip: cannot convert '" + file.string() + "': " + SDL_GetError());
        return nullptr;
    }
    const std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
    std::vector<float> samples(bytes / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    return std::make_shared<AudioClip>(file.stem().string(), spec.freq, spec.channels, std::move(samples));
}

std::vector<std::shared_ptr<AudioClip>> AudioClip::LoadFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsWavFile(it->path())) files.push_back(it->path());
    std::ranges::sort(files);
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const auto& file : files)
        if (auto clip = LoadWav(file)) clips.push_back(std::move(clip));
    return clips;
}

}  // namespace Engine
