// Makes the voice clips at build time: every line of the voice tables (tools/content/voices.json,
// which names each language's voice, and one table per mini-game in tools/content/voices/ that
// only adds lines) read by espeak-ng in its language's voice and encoded by sox as small Ogg Vorbis files,
//   <out>/Sounds/MultiLanguage/<Language>/<clip>.ogg
// Each clip keeps a stamp beside it (<clip>.stamp: the voice, the reading settings and the text)
// so that a build redoes only the lines whose text or voice changed; clips no longer in the table
// are removed. Lines are read on a few threads at once.
//
// usage: make_voices TABLE [MORE_TABLES...] OUTPUT_ROOT
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// How every line is read: a child-friendly pace and a bright voice variant. A change here is a
// change of every stamp, so every clip is made again.
constexpr const char* kVariant = "+f2";
constexpr int kWordsPerMinute = 140;
constexpr int kPitch = 58;

struct Job {
    std::string language, clip, voice, text;
    fs::path out;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
              : std::string();
}

std::string Stamp(const Job& job) {
    return std::string("espeak-ng ") + job.voice + kVariant + " s" + std::to_string(kWordsPerMinute) + " p" +
           std::to_string(kPitch) + " ogg22050q1\n" + job.text;
}

// Names come from the table: keep them to plain file names.
bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != ".." && std::ranges::all_of(name, [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
}

// A path as one shell word: single-quoted, with its own single quotes closed, escaped and
// reopened, so a build folder with a quote in its name still works.
std::string ShellQuoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads the line into a temporary file, then renames it over the clip: a failed or interrupted
// run never leaves a half-written clip with a valid stamp.
bool Make(const Job& job, std::string& error) {
    const fs::path text = job.out.string() + ".txt";
    const fs::path part = job.out.string() + ".part";
    std::ofstream(text, std::ios::binary) << job.text;
    // Only paths and fixed settings reach the shell; the text itself goes through the file.
    const std::string command = "espeak-ng -v " + job.voice + kVariant + " -s " +
                                std::to_string(kWordsPerMinute) + " -p " + std::to_string(kPitch) + " -f " +
                                ShellQuoted(text.string()) +
                                " --stdout 2>/dev/null | sox -q -t wav - -t ogg -r 22050 -C 1 " +
                                ShellQuoted(part.string()) + " pad 0.05 0.15 gain -n -3";
    const int status = std::system(command.c_str());
    std::error_code ec;
    fs::remove(text, ec);
    if (status != 0 || !fs::is_regular_file(part, ec) || fs::file_size(part, ec) < 200) {
        error = job.language + "/" + job.clip + ": espeak-ng or sox failed (voice " + job.voice + ")";
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, job.out, ec);
    if (ec) {
        error = job.language + "/" + job.clip + ": " + ec.message();
        return false;
    }
    std::ofstream(job.out.string() + ".stamp", std::ios::binary) << Stamp(job);
    return true;
}

}  // namespace

// Reads a table; false (with the reason printed) when it is no voice table.
bool ReadTable(const char* path, nlohmann::json& table) {
    table = nlohmann::json::parse(ReadFile(path), nullptr, false);
    if (table.is_discarded() || !table.contains("languages") || !table["languages"].is_object()) {
        std::fprintf(stderr, "make_voices: %s is not a voice table\n", path);
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_voices TABLE [MORE_TABLES...] OUTPUT_ROOT\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    nlohmann::json table;
    if (!ReadTable(argv[1], table)) return 1;
    // Further tables add lines to the languages of the first; a clip named twice is refused, as
    // one table would silently replace the other's line.
    for (int i = 2; i + 1 < argc; ++i) {
        nlohmann::json more;
        if (!ReadTable(argv[i], more)) return 1;
        for (const auto& [language, entry] : more["languages"].items()) {
            if (!table["languages"].contains(language) || !entry.contains("lines") ||
                !entry["lines"].is_object()) {
                std::fprintf(stderr, "make_voices: %s: '%s' is not a language of %s, or has no lines\n",
                             argv[i], language.c_str(), argv[1]);
                return 1;
            }
            nlohmann::json& lines = table["languages"][language]["lines"];
            if (!lines.is_object()) continue;  // the first table's own check below reports it
            for (const auto& [clip, text] : entry["lines"].items()) {
                if (lines.contains(clip)) {
                    std::fprintf(stderr, "make_voices: %s: %s/%s is already in another table\n", argv[i],
                                 language.c_str(), clip.c_str());
                    return 1;
                }
                lines[clip] = text;
            }
        }
    }
    const fs::path root = fs::path(argv[argc - 1]) / "Sounds" / "MultiLanguage";

    std::vector<Job> jobs;
    std::size_t kept = 0;
    for (const auto& [language, entry] : table["languages"].items()) {
        const std::string voice = entry.value("voice", "");
        if (!SafeName(language) || !SafeName(voice) || !entry.contains("lines") ||
            !entry["lines"].is_object()) {
            std::fprintf(stderr, "make_voices: the entry of '%s' needs a voice and lines\n",
                         language.c_str());
            return 1;
        }
        const fs::path folder = root / language;
        fs::create_directories(folder);
        std::set<std::string> wanted;
        for (const auto& [clip, text] : entry["lines"].items()) {
            if (!SafeName(clip) || !text.is_string() || text.get<std::string>().empty()) {
                std::fprintf(stderr, "make_voices: %s/%s needs a clip name and a text\n", language.c_str(),
                             clip.c_str());
                return 1;
            }
            Job job{language, clip, voice, text.get<std::string>(), folder / (clip + ".ogg")};
            wanted.insert(job.out.filename().string());
            wanted.insert(job.out.filename().string() + ".stamp");
            if (fs::exists(job.out) && ReadFile(job.out.string() + ".stamp") == Stamp(job))
                ++kept;
            else
                jobs.push_back(std::move(job));
        }
        // Clips of lines that left the table.
        for (const auto& file : fs::directory_iterator(folder))
            if (!wanted.contains(file.path().filename().string())) fs::remove(file.path());
    }

    std::atomic<std::size_t> next = 0;
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            for (std::size_t j = next++; j < jobs.size(); j = next++) {
                std::string error;
                if (!Make(jobs[j], error)) {
                    std::lock_guard lock(errorsMutex);
                    errors.push_back(error);
                }
            }
        });
    for (auto& worker : workers) worker.join();
    for (const auto& error : errors) std::fprintf(stderr, "make_voices: %s\n", error.c_str());

    std::uintmax_t bytes = 0;
    std::size_t clips = 0;
    for (const auto& file : fs::recursive_directory_iterator(root))
        if (file.path().extension() == ".ogg") {
            bytes += file.file_size();
            ++clips;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("make_voices: %zu clips (%zu made, %zu unchanged), %.1f KB, %.1f s\n", clips,
                jobs.size() - errors.size(), kept, bytes / 1024.0, seconds);
    return errors.empty() ? 0 : 1;
}
