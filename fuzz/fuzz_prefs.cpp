// Fuzzes PlayerPrefs::Load with arbitrary file bytes: a file that loads must survive
// Save and Load unchanged; one that does not must be kept aside byte for byte.
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace {

namespace fs = std::filesystem;
using Engine::PlayerPrefs;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_prefs: %s\n", what);
    std::abort();
}

// A private temporary folder, removed when the fuzzer exits normally (kept after a crash).
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-prefs-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        path = pattern;
        // Every corrupt input logs an error; echoing them would slow the fuzzer down.
        Engine::Log::SetEchoToStderr(false);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }

    fs::path path;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Same(const PlayerPrefs::Value& a, const PlayerPrefs::Value& b) {
    const float* fa = std::get_if<float>(&a);
    const float* fb = std::get_if<float>(&b);
    if (fa && fb) return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(*fb);
    return a == b;
}

// Every entry read back through the typed getters, with defaults that cannot be the value.
void CheckGetters(const std::map<std::string, PlayerPrefs::Value, std::less<>>& entries) {
    for (const auto& [key, value] : entries) {
        Require(PlayerPrefs::HasKey(key), "an entry is missing");
        if (const int* i = std::get_if<int>(&value)) {
            Require(PlayerPrefs::GetInt(key, *i ^ 1) == *i, "GetInt differs");
            Require(PlayerPrefs::GetString(key, "default") == "default", "GetString of an int");
        } else if (const float* f = std::get_if<float>(&value)) {
            Require(Same(PlayerPrefs::GetFloat(key, 0.5f), *f), "GetFloat differs");
            Require(PlayerPrefs::GetInt(key, 7) == 7, "GetInt of a float");
        } else {
            const std::string& s = std::get<std::string>(value);
            Require(PlayerPrefs::GetString(key, s + "x") == s, "GetString differs");
            Require(PlayerPrefs::GetFloat(key, 0.5f) == 0.5f, "GetFloat of a string");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder scratch;
    const fs::path& folder = scratch.path;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    const fs::path file = folder / PlayerPrefs::FileName;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    PlayerPrefs::Reset();
    PlayerPrefs::SetFilePath(file);
    if (!PlayerPrefs::Load()) {
        Require(PlayerPrefs::Entries().empty(), "a corrupt file left entries");
        Require(!fs::exists(file), "a corrupt file was left in place");
        fs::path aside = file;
        aside += ".corrupt-1";
        Require(ReadBytes(aside) == bytes, "the corrupt file was not kept as it was");
        return 0;
    }
    const auto entries = PlayerPrefs::Entries();
    CheckGetters(entries);

    // A change and its undo, so that Save writes the same entries again.
    std::string marker = "fuzz.marker";
    while (PlayerPrefs::HasKey(marker)) marker += "+";
    PlayerPrefs::SetInt(marker, 1);
    PlayerPrefs::DeleteKey(marker);
    Require(PlayerPrefs::Save(), "Save failed");

    PlayerPrefs::Reset();
    PlayerPrefs::SetFilePath(file);
    Require(PlayerPrefs::Load(), "the saved file does not load");
    const auto reloaded = PlayerPrefs::Entries();
    Require(reloaded.size() == entries.size(), "the entry count changed");
    for (auto a = entries.begin(), b = reloaded.begin(); a != entries.end(); ++a, ++b) {
        Require(a->first == b->first && Same(a->second, b->second), "an entry changed");
    }
    CheckGetters(reloaded);
    return 0;
}
