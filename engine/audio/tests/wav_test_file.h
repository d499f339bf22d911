// Writes small 16-bit PCM WAV files for tests of clip loading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Engine::Testing {

// `samples` are interleaved frames of `channels` values.
inline void WriteWav16(const std::filesystem::path& file, int frequency, int channels,
                       const std::vector<std::int16_t>& samples) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&out](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(frequency);
    const auto ch = static_cast<std::uint32_t>(channels);
    out << "RIFF";
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(ch);
    u32(rate);
    u32(rate * ch * 2);
    u16(ch * 2);
    u16(16);
    out << "data";
    u32(dataBytes);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
}

// A mono clip of `frames` silent frames at 8000 Hz.
inline void WriteSilentWav(const std::filesystem::path& file, int frames = 80) {
    WriteWav16(file, 8000, 1, std::vector<std::int16_t>(static_cast<std::size_t>(frames), 0));
}

}  // namespace Engine::Testing
