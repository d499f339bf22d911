// The content-package stand-in behind content_packages.h: the file format, asset decoding
// (libsndfile from memory, SDL_image), the manifest, the cache and the downloads.
#include "engine/platform/content_packages.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace Engine::ContentPackages {

namespace {

// Reads and writes a single-file container of named assets, decodes them on demand, and fetches
// containers over HTTP with a disk cache keyed by address and version. Package::FromBytes checks a
// whole file before an entry can be used, and local files, cached files and downloads all pass
// through it. Decode turns an entry's slice of the package bytes into a clip, an image or raw
// bytes and remembers the result. Download looks in the cache first; otherwise the HTTP completion
// callback fills the shared DownloadState that the DownloadRequest handle reads, and stores
// versioned packages for the next time.
constexpr std::string_view kMagic = "KORMOPKG";
constexpr std::uint32_t kFormat = 1;
constexpr std::uint32_t kMaxEntries = 4096;
constexpr std::size_t kMaxNameBytes = 200;
// Magic, format, entry count and checksum, 24 bytes in all. The checksum covers everything from
// byte 24 to the end of the file.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8;
constexpr int kMaxImageSide = 4096;
// A clip decoded from a package is held in memory; ten minutes of stereo at 48 kHz at most.
constexpr sf_count_t kMaxClipFrames = 48000ll * 600;

std::string Lower(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F may have.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The 64-bit FNV-1a hash: xor a byte in, then multiply modulo 2^64. It gives both the package
// checksum and the cache folder names, so a change here makes existing packages fail their check
// and leaves existing cache folders unfound.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Appends an unsigned integer lowest byte first whatever the machine's byte order: the 16-bit
// value 0x0102 becomes the bytes 02 01. Get reads the same order.
template <class T>
void Put(std::string& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

template <class T>
bool Get(std::string_view bytes, std::size_t& at, T& value) {
    // The second test catches a position past the end, where the subtraction wraps to a huge
    // number and passes the first. On failure neither the position nor the value changes.
    if (bytes.size() - at < sizeof(T) || at > bytes.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes[at + i])) << (8 * i));
    at += sizeof(T);
    return true;
}

// A file name without folders, control characters or a leading dot.
bool ValidEntryName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.') return false;
    return std::ranges::all_of(name, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // The first comparison drops the space along with the control characters. Bytes above 0x7F
        // pass, so UTF-8 names are accepted.
        return u > 0x20 && u != 0x7F && c != '/' && c != '\\' && c != ':';
    });
}

// The extension alone picks the decoder, in any letter case, and the content is not looked at.
// Only the last dot counts: "a.png.txt" is Text, and a name without a dot is Binary.
AssetType TypeOf(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    const std::string ext = dot == std::string_view::npos ? "" : Lower(file.substr(dot));
    if (ext == ".wav" || ext == ".ogg" || ext == ".flac") return AssetType::AudioClip;
    if (ext == ".png") return AssetType::Image;
    if (ext == ".json" || ext == ".txt" || ext == ".xml") return AssetType::Text;
    return AssetType::Binary;
}

// Cuts at the last dot, so "song.v2.ogg" gives "song.v2". This is the name by which assets are
// looked up.
std::string StemOf(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

// libsndfile reading from a block of memory.
struct MemoryFile {
    // A view, not a copy: the block must outlive the SNDFILE that reads through it.
    std::string_view bytes;
    sf_count_t at = 0;

    static sf_count_t Length(void* self) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size());
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
        auto* f = static_cast<MemoryFile*>(self);
        const auto size = static_cast<sf_count_t>(f->bytes.size());
        sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : size + offset;
        // Keeping the position between 0 and the size is what lets Read subtract it and never get
        // a negative remainder.
        f->at = std::clamp<sf_count_t>(target, 0, size);
        return f->at;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* self) {
        auto* f = static_cast<MemoryFile*>(self);
        const sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->at;
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
        std::memcpy(out, f->bytes.data() + f->at, static_cast<std::size_t>(n));
        f->at += n;
        return n;
    }
    // The sound is opened for reading only; the slot is filled because SF_VIRTUAL_IO has a place
    // for each callback.
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* self) { return static_cast<MemoryFile*>(self)->at; }
};

// Returns null with the error set when the sound cannot be opened or its announced format is
// refused. Otherwise the clip holds the frames that really decoded, which may be fewer than
// announced.
std::shared_ptr<AudioClip> DecodeClip(const std::string& name, std::string_view bytes, std::string& error) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                     &MemoryFile::Tell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound) {
        // A failed open leaves no handle to ask, and libsndfile keeps the reason where a null
        // handle finds it.
        error = sf_strerror(nullptr);
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip;
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > kMaxClipFrames) {
        error = "no usable sound format or too long";
    } else {
        // Read in blocks: a compressed file's header may announce far more frames (or channels)
        // than its bytes hold, and memory must follow what is decoded, not what is announced.
        const auto channels = static_cast<std::size_t>(info.channels);
        // Only the first two channels are kept, but the block must have room for all of them
        // because libsndfile delivers whole interleaved frames. With 6 channels the block holds
        // 4096 * 6 = 24576 floats, of which a full read keeps 8192.
        const std::size_t kept = std::min<std::size_t>(channels, 2);
        constexpr sf_count_t kBlockFrames = 4096;
        std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels);
        std::vector<float> samples;
        sf_count_t total = 0;
        while (total < info.frames) {
            const sf_count_t got =
                sf_readf_float(sound, block.data(), std::min(kBlockFrames, info.frames - total));
            // Data that ends before the announced frame count stops the loop and gives a shorter
            // clip, not an error.
            if (got <= 0) break;
            for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i)
                for (std::size_t c = 0; c < kept; ++c) samples.push_back(block[i * channels + c]);
            total += got;
        }
        clip = std::make_shared<AudioClip>(name, info.samplerate, static_cast<int>(kept), std::move(samples));
    }
    sf_close(sound);
    return clip;
}

std::shared_ptr<const Image> DecodeImage(std::string_view bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream over to SDL_image, which closes it on failure too, so it is not freed
    // here. An entry of zero bytes gets no stream and takes the same error path.
    SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
    if (!loaded) {
        error = IMG_GetError();
        return nullptr;
    }
    // Brings palette, grey and RGB pictures to one layout, with the bytes in the order R, G, B, A
    // on any machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = SDL_GetError();
        return nullptr;
    }
    std::shared_ptr<Image> image;
    if (rgba->w < 1 || rgba->h < 1 || rgba->w > kMaxImageSide || rgba->h > kMaxImageSide) {
        error = "picture larger than " + std::to_string(kMaxImageSide) + " pixels a side";
    } else {
        image = std::make_shared<Image>();
        image->width = rgba->w;
        image->height = rgba->h;
        // The target rows are packed without gaps, while an SDL surface may pad its rows to a
        // larger pitch. Hence the copy goes row by row: a picture 3 pixels wide moves 12 bytes per
        // row and then steps by the pitch in the source.
        const auto row = static_cast<std::size_t>(rgba->w) * 4;
        image->rgba.resize(row * static_cast<std::size_t>(rgba->h));
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(
                image->rgba.data() + row * static_cast<std::size_t>(y),
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                row);
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return image;
}

// The cache folder of one address: its safe name, then a hash of the whole address.
std::string SafeName(std::string_view name) {
    std::string out;
    // Takes at most 64 bytes and turns each character outside letters, digits, '.' and '_' into
    // '_', hyphens included: "my-pack.bin" becomes "my_pack.bin".
    for (char c : name.substr(0, 64))
        out.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ? c : '_');
    if (out.empty() || std::ranges::all_of(out, [](char c) { return c == '.'; })) out = "package";
    return out;
}

// The hash keeps apart addresses that end in the same file name, or whose names become equal in
// SafeName. It is padded to 16 digits, a length that ClearAllCachedVersions relies on to recognise
// these folders.
std::filesystem::path AddressFolder(std::string_view url) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(url)));
    return CacheFolder() / (SafeName(NameFromUrl(url)) + "-" + hash);
}

std::filesystem::path CacheFile(std::string_view url, const Hash128& version) {
    return AddressFolder(url) / (version.ToString() + ".pkg");
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    // Tested before reading, so an oversized file never gets loaded into memory.
    if (size > static_cast<std::uintmax_t>(kMaxPackageBytes)) {
        error = file.string() + " is larger than a package may be";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that could not be opened has its fail bit set without the end-of-file bit, so it is
    // reported here and not taken for an empty file.
    if (!in && !in.eof()) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    return bytes;
}

// The cached package, or null; a cache file that fails the checks is removed.
std::shared_ptr<Package> OpenCached(std::string_view url, const Hash128& version) {
    // The version only selects the file name and is not compared with the content; the check that
    // the bytes must pass is the package's own checksum and table.
    const auto file = CacheFile(url, version);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::string error;
    std::shared_ptr<Package> package;
    if (auto bytes = ReadWhole(file, error))
        package = Package::FromBytes(NameFromUrl(url), std::move(*bytes), error);
    if (!package) {
        Log::Warning("ContentPackages: dropping the damaged cache file " + file.string() + ": " + error);
        // With the file gone, Download falls through to the network and can write a new copy.
        std::filesystem::remove(file, ec);
    }
    return package;
}

// Writes the file under a temporary name and renames it into place.
void WriteCache(std::string_view url, const Hash128& version, std::string_view bytes) {
    static std::atomic<unsigned> serial{0};
    const auto file = CacheFile(url, version);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The process id and the counter give each writer its own temporary file, so two processes or
    // threads storing the same version do not write into one another's data.
    const auto temp = file.parent_path() / (file.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(serial++));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing first brings out errors of buffered writes, such as a full disk, while the
        // state can still be tested. A failure costs only the cache file, since the caller already
        // holds the package.
        out.flush();
        if (!out) {
            Log::Warning("ContentPackages: cannot write the cache file " + temp.string());
            out.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    // The temporary file lies in the target's own folder, so the rename stays on one file system.
    // A reader then finds the old file, the complete new one or none, but not a half-written one.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::Warning("ContentPackages: cannot place the cache file " + file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
    }
}

}  // namespace

// Accepts exactly 32 hex digits in either case; the first 16 fill the high half and the rest the
// low half.
std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Hash128 hash;
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else
            return std::nullopt;
        std::uint64_t& half = i < 16 ? hash.high : hash.low;
        // Each digit moves the earlier ones up four bits: "1f" at the start of a half gives 1,
        // then 16 + 15 = 31.
        half = (half << 4) | digit;
    }
    return hash;
}

// Pads each half to 16 lower-case digits, so the text has 32 characters and Parse reads it back.
// Cache files are named by it, so a version written in capitals finds the same file.
std::string Hash128::ToString() const {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    return text;
}

std::shared_ptr<const Manifest> Manifest::Parse(std::string_view text, std::string& error) {
    // The last argument turns parse exceptions off; malformed text then comes back as a discarded
    // value, tested next.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("AssetBundles") ||
        !json["AssetBundles"].is_object()) {
        error = "not a manifest: an object with \"AssetBundles\" is expected";
        return nullptr;
    }
    auto manifest = std::make_shared<Manifest>();
    for (const auto& [name, value] : json["AssetBundles"].items()) {
        // An unusable entry is skipped and the rest still load, so a manifest may come back with
        // fewer entries than its text has, or none.
        const auto hash = value.is_string() ? Hash128::Parse(value.get<std::string>()) : std::nullopt;
        if (!ValidEntryName(name) || !hash) {
            Log::Warning("ContentPackages: manifest entry '" + name +
                         "' left out (a file name and 32 hex digits)");
            continue;
        }
        manifest->entries_.push_back({name, *hash});
    }
    return manifest;
}

std::vector<std::string> Manifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(entry.name);
    return names;
}

// The name must match exactly, letter case included, unlike the asset lookup in Package::Find. An
// unlisted name gives a default Hash128.
Hash128 Manifest::GetAssetBundleHash(std::string_view name) const {
    for (const auto& entry : entries_)
        if (entry.name == name) return entry.hash;
    return {};
}

void AssetOperation::Complete(std::vector<std::shared_ptr<const Asset>> assets) {
    // Results and progress are set before Finish, so they are already in place when it runs.
    assets_ = std::move(assets);
    progress_ = 1;
    Finish();
}

// Takes the header, then a table with name length, name and size for each entry, then the data of
// the entries back to back in table order. A rule broken anywhere refuses the whole package: the
// result is null and the error says why.
std::shared_ptr<Package> Package::FromBytes(std::string name, std::string bytes, std::string& error) {
    // The view points into the local string, so the bytes may move into the package only after the
    // last read through it.
    const std::string_view all(bytes);
    if (bytes.size() > static_cast<std::size_t>(kMaxPackageBytes)) {
        error = "larger than a package may be";
        return nullptr;
    }
    if (all.substr(0, kMagic.size()) != kMagic) {
        error = "not a package file";
        return nullptr;
    }
    std::size_t at = kMagic.size();
    std::uint32_t format = 0, count = 0;
    std::uint64_t checksum = 0;
    if (!Get(all, at, format) || !Get(all, at, count) || !Get(all, at, checksum)) {
        error = "the header is cut short";
        return nullptr;
    }
    if (format != kFormat) {
        error = "format " + std::to_string(format) + " is not known";
        return nullptr;
    }
    if (count > kMaxEntries) {
        error = "too many entries";
        return nullptr;
    }
    // The three reads above prove that at least 24 bytes exist, so substr cannot throw. Magic,
    // format and count lie outside the checksum and have tests of their own.
    if (Fnv1a(all.substr(kHeaderBytes)) != checksum) {
        error = "the checksum does not match (damaged or cut short)";
        return nullptr;
    }
    auto package = std::shared_ptr<Package>(new Package());
    package->name_ = std::move(name);
    std::vector<std::string> seen;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t length = 0;
        std::uint64_t size = 0;
        // Comparing with the bytes left, not adding to the position, avoids overflow, and Get
        // never moves the position past the end.
        if (!Get(all, at, length) || all.size() - at < length) {
            error = "the entry table is cut short";
            return nullptr;
        }
        std::string file(all.substr(at, length));
        at += length;
        if (!Get(all, at, size)) {
            error = "the entry table is cut short";
            return nullptr;
        }
        if (!ValidEntryName(file)) {
            error = "entry " + std::to_string(i) + " has a name that is no plain file name";
            return nullptr;
        }
        // Names are compared in lower case because Find ignores case: "Icon.png" and "icon.PNG"
        // clash. "icon.png" and "icon.ogg" may both be present and are told apart by asset type.
        if (std::ranges::find(seen, Lower(file)) != seen.end()) {
            error = "entry '" + file + "' appears twice";
            return nullptr;
        }
        seen.push_back(Lower(file));
        // The size is tested alone first; both numbers are then within the package limit, and
        // their sum cannot wrap around.
        if (size > static_cast<std::uint64_t>(kMaxPackageBytes) ||
            total + size > static_cast<std::uint64_t>(kMaxPackageBytes)) {
            error = "entry '" + file + "' is larger than a package may be";
            return nullptr;
        }
        package->entries_.push_back({file, StemOf(file), TypeOf(file), static_cast<std::size_t>(total),
                                     static_cast<std::size_t>(size)});
        total += size;
    }
    // Must match exactly, so surplus bytes after the last entry are refused just as missing ones
    // are.
    if (all.size() - at != total) {
        error = "the entries hold " + std::to_string(total) + " bytes but " +
                std::to_string(all.size() - at) + " follow the table";
        return nullptr;
    }
    // Offsets so far count from the start of the data, whose place is known only once the table is
    // read. For "a.txt" with 10 bytes and "b.txt" with 5, header and table take 24 + 2 * (2 + 5 +
    // 8) = 54 bytes, so offsets 0 and 10 become 54 and 64.
    for (auto& entry : package->entries_) entry.offset += at;
    package->bytes_ = std::move(bytes);
    return package;
}

std::vector<std::string> Package::EntryNames() const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(entry.file);
    return names;
}

// Looks up by the name without its extension, ignoring case; the first match in table order wins,
// which matters for Any when two types share a stem. The pointer leads into entries_, and Decode
// uses it as a key, so that vector must not change once assets are loaded.
const Package::Entry* Package::Find(std::string_view assetName, AssetType type) const {
    const std::string wanted = Lower(assetName);
    for (const auto& entry : entries_)
        if ((type == AssetType::Any || entry.type == type) && Lower(entry.stem) == wanted) return &entry;
    return nullptr;
}

bool Package::Contains(std::string_view assetName, AssetType type) const {
    return !unloaded_ && Find(assetName, type) != nullptr;
}

std::shared_ptr<const Asset> Package::Decode(const Entry& entry) {
    // An entry decoded earlier gives the same shared asset again, without a second decoding.
    for (const auto& [known, asset] : loaded_)
        if (known == &entry) return asset;
    const std::string_view bytes = std::string_view(bytes_).substr(entry.offset, entry.size);
    auto asset = std::make_shared<Asset>();
    asset->name = entry.stem;
    asset->type = entry.type;
    std::string error;
    switch (entry.type) {
        case AssetType::AudioClip:
            asset->clip = DecodeClip(entry.stem, bytes, error);
            break;
        case AssetType::Image:
            asset->image = DecodeImage(bytes, error);
            break;
        // Text stays as the raw bytes of the file, just like Binary; no character set is
        // converted.
        default:
            asset->bytes = std::string(bytes);
            break;
    }
    // The error text, not a null result, marks a failure, so a decoder that gives up must set it.
    // Failures are not remembered: the next load tries and logs again.
    if (!error.empty()) {
        Log::Error("ContentPackages: '" + entry.file + "' of '" + name_ + "' cannot be decoded: " + error);
        return nullptr;
    }
    loaded_.emplace_back(&entry, asset);
    return asset;
}

// Null stands for an unloaded package, an unknown name or type, and an entry that cannot be
// decoded; only the last is logged.
std::shared_ptr<const Asset> Package::LoadAsset(std::string_view assetName, AssetType type) {
    if (unloaded_) return nullptr;
    const Entry* entry = Find(assetName, type);
    return entry ? Decode(*entry) : nullptr;
}

// The decoding runs on the calling thread before this returns, so the operation comes back already
// complete. A failed load shows as an empty asset list.
std::shared_ptr<AssetOperation> Package::LoadAssetAsync(std::string_view assetName, AssetType type) {
    auto operation = std::make_shared<AssetOperation>();
    std::vector<std::shared_ptr<const Asset>> found;
    if (auto asset = LoadAsset(assetName, type)) found.push_back(std::move(asset));
    operation->Complete(std::move(found));
    return operation;
}

// Also completes inside the call. Assets come in table order, and entries that fail to decode are
// left out, so the list may be shorter than the number of matches.
std::shared_ptr<AssetOperation> Package::LoadAllAssetsAsync(AssetType type) {
    auto operation = std::make_shared<AssetOperation>();
    std::vector<std::shared_ptr<const Asset>> found;
    if (!unloaded_)
        for (const auto& entry : entries_)
            if (type == AssetType::Any || entry.type == type)
                if (auto asset = Decode(entry)) found.push_back(std::move(asset));
    operation->Complete(std::move(found));
    return operation;
}

void Package::Unload(bool unloadAllLoadedObjects) {
    // The entries stay but their offsets no longer have bytes behind them, so this flag must turn
    // away each path that leads to Decode. Assets that callers still hold survive through their
    // shared_ptr, even when loaded_ is cleared.
    unloaded_ = true;
    if (unloadAllLoadedObjects) loaded_.clear();
    bytes_.clear();
    bytes_.shrink_to_fit();
}

std::string BuildPackage(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (entries.size() > kMaxEntries) throw std::invalid_argument("too many package entries");
    std::string rest;
    for (const auto& [name, bytes] : entries) {
        if (!ValidEntryName(name)) throw std::invalid_argument("package entry name '" + name + "'");
        // The name check above caps the length at 200 bytes, so it fits in 16 bits.
        Put(rest, static_cast<std::uint16_t>(name.size()));
        rest += name;
        Put(rest, static_cast<std::uint64_t>(bytes.size()));
    }
    // The data follows in the same order as the table, because FromBytes works out offsets by
    // adding up sizes. One entry "a.txt" of 3 bytes gives a file of 24 + 15 + 3 = 42 bytes.
    for (const auto& entry : entries) rest += entry.second;
    std::string file(kMagic);
    Put(file, kFormat);
    Put(file, static_cast<std::uint32_t>(entries.size()));
    Put(file, Fnv1a(rest));
    return file + rest;
}

// Gives an empty string on any failure. The pixels must be packed without row padding: a 2 by 2
// picture needs exactly 2 * 2 * 4 = 16 bytes.
std::string EncodePng(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
    // The surface borrows the caller's pixels without copying them; the const_cast only satisfies
    // SDL's signature, as saving reads them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    std::string out;
    // A growing memory stream: SDL_image writes the file through it.
    SDL_RWops* rw = SDL_AllocRW();
    if (rw) {
        // SDL takes plain function pointers, so the lambdas cannot capture; they reach the output
        // string through this pointer.
        rw->hidden.unknown.data1 = &out;
        rw->size = [](SDL_RWops* self) -> Sint64 {
            return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
        };
        // The stream only grows, so the requested position is ignored and the end is reported.
        rw->seek = [](SDL_RWops* self, Sint64, int) -> Sint64 {
            return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
        };
        rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
            static_cast<std::string*>(self->hidden.unknown.data1)
                ->append(static_cast<const char*>(data), size * count);
            return count;
        };
        // Runs because the save below passes 1 to close the stream. It frees only the SDL_RWops;
        // the string belongs to this function.
        rw->close = [](SDL_RWops* self) -> int {
            SDL_FreeRW(self);
            return 0;
        };
        if (IMG_SavePNG_RW(surface, rw, 1) != 0) out.clear();
    }
    SDL_FreeSurface(surface);
    return out;
}

// Reads and checks the file on the calling thread and returns a finished operation; on failure its
// package is null and its error says why.
std::shared_ptr<FileOperation> LoadFromFileAsync(const std::filesystem::path& file) {
    auto operation = std::make_shared<FileOperation>();
    if (auto bytes = ReadWhole(file, operation->error_))
        operation->package_ =
            Package::FromBytes(file.filename().string(), std::move(*bytes), operation->error_);
    if (!operation->package_)
        Log::Error("ContentPackages: cannot open " + file.string() + ": " + operation->error_);
    operation->progress_ = 1;
    operation->Finish();
    return operation;
}

// Kept alive by the DownloadRequest handles. While a download runs, the handle's getters ask the
// request for numbers; once done is set they use the fields here. A length of -1 means it is
// unknown.
class DownloadState {
public:
    Http::Request request;
    std::shared_ptr<Package> package;
    std::string error;
    bool done = false;
    bool cached = false;
    std::int64_t downloaded = 0;
    std::int64_t length = -1;
    long code = 0;
};

namespace {

void FinishDownload(DownloadState& state, const Http::Request& request, const DownloadDef& def) {
    state.done = true;
    state.downloaded = request.downloadedBytes();
    state.length = request.contentLength();
    state.code = request.responseCode();
    if (!request.succeeded()) {
        state.error = request.error();
        return;
    }
    std::string error;
    // A transfer that succeeded can still end as a failed download, with a null package, when its
    // bytes do not form a valid package.
    state.package = Package::FromBytes(NameFromUrl(def.url), request.body(), error);
    if (!state.package) {
        state.error = "the downloaded package was refused: " + error;
        return;
    }
    // Written only after FromBytes accepted the bytes, so a refused download does not reach the
    // cache. Without a valid version there is no file name to store it under.
    if (def.version.isValid()) WriteCache(def.url, def.version, request.body());
}

}  // namespace

DownloadRequest Download(const DownloadDef& def) {
    auto state = std::make_shared<DownloadState>();
    if (def.version.isValid()) {
        if (auto package = OpenCached(def.url, def.version)) {
            state->package = std::move(package);
            state->done = true;
            state->cached = true;
            // Makes a cache hit look like a successful HTTP answer to code that tests the response
            // code.
            state->code = 200;
            return DownloadRequest(state);
        }
    }
    Http::RequestDef http;
    http.url = def.url;
    http.requireHttps = true;
    http.timeoutSeconds = def.timeoutSeconds;
    // The caller may lower the limit but not raise it above the package limit.
    http.maxBodyBytes = std::min(def.maxBytes, kMaxPackageBytes);
    // The state owns the request that carries this callback, so a shared_ptr here could form a
    // cycle and keep both alive. When no handle is left, lock fails and the result is dropped.
    const std::weak_ptr<DownloadState> weak = state;
    http.onCompleted = [weak, def](const Http::Request& request) {
        if (auto alive = weak.lock()) FinishDownload(*alive, request, def);
    };
    state->request = Http::Get(http);
    return DownloadRequest(state);
}

bool DownloadRequest::isDone() const {
    return state_ && state_->done;
}

float DownloadRequest::progress() const {
    if (!state_) return 0;
    // Stays at 0.999 or below until the package has been checked, so 1 is not shown too early; an
    // unknown length shows 0.
    if (!state_->done)
        return state_->request.valid() && state_->request.contentLength() > 0
                   ? std::min(0.999f, state_->request.progress())
                   : 0.f;
    // A finished download counts as 1 when it came from the cache, has no known length or is
    // complete. One that broke off at 250 of 1000 bytes keeps 0.25.
    if (state_->cached || state_->length <= 0 || state_->downloaded >= state_->length) return 1;
    return static_cast<float>(static_cast<double>(state_->downloaded) / static_cast<double>(state_->length));
}

std::int64_t DownloadRequest::downloadedBytes() const {
    if (!state_) return 0;
    return state_->done || !state_->request.valid() ? state_->downloaded : state_->request.downloadedBytes();
}

std::int64_t DownloadRequest::contentLength() const {
    if (!state_) return -1;
    return state_->done || !state_->request.valid() ? state_->length : state_->request.contentLength();
}

long DownloadRequest::responseCode() const {
    if (!state_) return 0;
    return state_->done || !state_->request.valid() ? state_->code : state_->request.responseCode();
}

// An empty handle gives a static empty string, since a reference needs an object that outlives the
// call.
const std::string& DownloadRequest::error() const {
    static const std::string none;
    return state_ ? state_->error : none;
}

std::shared_ptr<Package> DownloadRequest::package() const {
    return state_ ? state_->package : nullptr;
}

bool DownloadRequest::fromCache() const {
    return state_ && state_->cached;
}

void DownloadRequest::Abort() {
    if (!state_ || state_->done) return;
    if (state_->request.valid()) state_->request.Abort();
    // Aborting the request may already have run the completion callback; its error and numbers
    // then stand, and otherwise the state is closed here.
    if (!state_->done) {
        state_->done = true;
        state_->error = "aborted";
    }
}

std::filesystem::path CacheFolder() {
    return Platform::TemporaryCachePath() / "ContentPackages";
}

// Only looks for the file. Damage is found when Download opens it, so true does not promise a
// cache hit.
bool IsVersionCached(std::string_view url, const Hash128& version) {
    std::error_code ec;
    return version.isValid() && std::filesystem::is_regular_file(CacheFile(url, version), ec);
}

void ClearAllCachedVersions(std::string_view name) {
    const std::string prefix = SafeName(name) + "-";
    std::error_code ec;
    // Paths are collected first and removed after the loop, so the folder does not change under
    // the iterator.
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(CacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string folder = it->path().filename().string();
        // Matches the safe name, a hyphen and exactly 16 more characters, so each address ending
        // in this file name is cleared. For "a.pkg" the folder name must have 6 + 16 = 22
        // characters.
        if (folder.size() == prefix.size() + 16 && folder.starts_with(prefix)) doomed.push_back(it->path());
    }
    for (const auto& folder : doomed) std::filesystem::remove_all(folder, ec);
}

// Removes everything else in this address's folder, leftover temporary files included, and leaves
// other addresses alone. A missing folder sets the error code and the loop does not run.
void ClearOtherCachedVersions(std::string_view url, const Hash128& keep) {
    const std::string kept = keep.ToString() + ".pkg";
    std::error_code ec;
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(AddressFolder(url), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().filename() != kept) doomed.push_back(it->path());
    for (const auto& file : doomed) std::filesystem::remove(file, ec);
}

std::string NameFromUrl(std::string_view url) {
    // Query and fragment go first because they may contain slashes: "a/pack.bin?v=1/2" must give
    // "pack.bin", not "2". An address ending in a slash gives an empty name, which SafeName
    // replaces.
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.find_last_of('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace Engine::ContentPackages
