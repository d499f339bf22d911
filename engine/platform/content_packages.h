// The content-package stand-in: packages of named assets (voice clips, pictures, texts) that
// the game can download from a storage server into a cache keyed by address and a 128-bit
// version, open from a file, load assets from and unload again; and the main manifest that
// lists the packages with their hashes.
//
// A package file ("KORMOPKG" format 1), all numbers little-endian:
//   8 bytes "KORMOPKG" | u32 format (1) | u32 entry count | u64 FNV-1a-64 of the rest
//   per entry: u16 name length | name (1 to 200 bytes) | u64 size
//   the entries' bytes, one after the other, in entry order, and nothing after them.
// An entry name is a file name without folders ("hello.ogg"); the asset is named by its stem
// ("hello", looked up ignoring case) and typed by its extension: .wav .ogg .flac clips, .png
// pictures, .json .txt .xml texts, anything else raw bytes. A file that breaks any of these
// rules (or is larger than kMaxPackageBytes) is refused whole, with the reason.
//
// The manifest is the text asset "AssetBundleManifest" of its own package:
//   {"AssetBundles": {"english.locale": "<32 hex digits>", ...}}
//
// Downloads go through the engine's HTTP client (https only) and call back on the main
// thread; a downloaded file is checked before it is cached, and the cache file is written
// under a temporary name and renamed, so a cache file is either whole or absent. Main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/scene.h"
#include "engine/net/http.h"

namespace Engine::ContentPackages {

inline constexpr std::int64_t kMaxPackageBytes = 256ll * 1024 * 1024;

// A 128-bit version or content hash; all zero means "not set".
struct Hash128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // A plain version number as a hash (the number in the low bits).
    static Hash128 FromVersion(std::uint32_t version) { return {0, version}; }
    // 32 hexadecimal digits (any case); nullopt otherwise.
    static std::optional<Hash128> Parse(std::string_view text);
    bool isValid() const { return high != 0 || low != 0; }
    // 32 lower-case hexadecimal digits.
    std::string ToString() const;
    friend bool operator==(const Hash128&, const Hash128&) = default;
};

enum class AssetType { Any, AudioClip, Image, Text, Binary };

// A decoded picture: RGBA bytes, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct Asset {
    std::string name;  // the entry's stem
    AssetType type = AssetType::Binary;
    std::shared_ptr<AudioClip> clip;     // AudioClip
    std::shared_ptr<const Image> image;  // Image
    std::string bytes;                   // Text and Binary: the entry's bytes
};

// The manifest: package names with their hashes, in the manifest's order.
class Manifest {
public:
    struct Entry {
        std::string name;
        Hash128 hash;
    };
    // Reads the manifest text; entries with a bad name or hash are left out (logged).
    // Null, with `error`, when the text is no manifest at all.
    static std::shared_ptr<const Manifest> Parse(std::string_view text, std::string& error);

    std::vector<std::string> GetAllAssetBundles() const;
    // The hash of the named package; all zero when it is not listed.
    Hash128 GetAssetBundleHash(std::string_view name) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class Package;

// A finished or pending load of assets; done at once in this stand-in.
class AssetOperation : public AsyncOperation {
public:
    const std::vector<std::shared_ptr<const Asset>>& assets() const { return assets_; }
    // The first asset, or null.
    std::shared_ptr<const Asset> asset() const { return assets_.empty() ? nullptr : assets_.front(); }

private:
    friend class Package;
    void Complete(std::vector<std::shared_ptr<const Asset>> assets);
    std::vector<std::shared_ptr<const Asset>> assets_;
};

// An opened package. Loaded assets are shared: unloading a package never frees an asset
// that someone still holds; "with its loaded objects" drops the package's own references.
class Package : public std::enable_shared_from_this<Package> {
public:
    // Checks and indexes a package file; null with `error` when it breaks the format.
    static std::shared_ptr<Package> FromBytes(std::string name, std::string bytes, std::string& error);

    // The package's name (its file name, or the address's last segment).
    const std::string& name() const { return name_; }
    // The entries' names as stored ("hello.ogg").
    std::vector<std::string> EntryNames() const;
    // An asset of that name and type is in the package (any case).
    bool Contains(std::string_view assetName, AssetType type = AssetType::Any) const;
    // The decoded asset, or null (logged when it cannot be decoded); null once unloaded.
    std::shared_ptr<const Asset> LoadAsset(std::string_view assetName, AssetType type = AssetType::Any);
    std::shared_ptr<AssetOperation> LoadAssetAsync(std::string_view assetName,
                                                   AssetType type = AssetType::Any);
    // Every asset of the type, in entry order (assets that cannot be decoded are left out, logged).
    std::shared_ptr<AssetOperation> LoadAllAssetsAsync(AssetType type);
    // Closes the package; with `unloadAllLoadedObjects` it also forgets the assets it made.
    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return unloaded_; }
    // Assets decoded and still remembered by the package.
    std::size_t loadedObjectCount() const { return loaded_.size(); }

private:
    struct Entry {
        std::string file;
        std::string stem;
        AssetType type = AssetType::Binary;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    const Entry* Find(std::string_view assetName, AssetType type) const;
    std::shared_ptr<const Asset> Decode(const Entry& entry);

    std::string name_;
    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<std::pair<const Entry*, std::shared_ptr<const Asset>>> loaded_;
    bool unloaded_ = false;
};

// The bytes of a package file made of these (entry name, bytes) pairs, for tests and tools.
// Throws std::invalid_argument for a name or a count the format refuses.
std::string BuildPackage(const std::vector<std::pair<std::string, std::string>>& entries);

// A PNG file of RGBA pixels (rows top to bottom), for tests and tools; empty when the size is
// not positive, does not match the pixels or cannot be encoded.
std::string EncodePng(int width, int height, std::span<const std::uint8_t> rgba);

// Opening a package file (done at once in this stand-in).
class FileOperation : public AsyncOperation {
public:
    std::shared_ptr<Package> package() const { return package_; }
    const std::string& error() const { return error_; }

private:
    friend std::shared_ptr<FileOperation> LoadFromFileAsync(const std::filesystem::path& file);
    std::shared_ptr<Package> package_;
    std::string error_;
};
std::shared_ptr<FileOperation> LoadFromFileAsync(const std::filesystem::path& file);

struct DownloadDef {
    // An https address.
    std::string url;
    // The version the package is cached under; all zero: not cached at all.
    Hash128 version;
    // Seconds the whole request may take (0: no limit).
    double timeoutSeconds = 30;
    std::int64_t maxBytes = kMaxPackageBytes;
};

class DownloadState;

// A handle on one package download; copies share it. A default handle has no download.
class DownloadRequest {
public:
    DownloadRequest() = default;
    bool valid() const { return state_ != nullptr; }
    bool isDone() const;
    // 0 to 1 by the announced length while downloading; 1 once done with the whole body,
    // below 1 when the body came short of the announced length.
    float progress() const;
    std::int64_t downloadedBytes() const;
    // The announced length in bytes; -1 while unknown.
    std::int64_t contentLength() const;
    long responseCode() const;
    // Empty on success; the HTTP client's error, or why the file was refused.
    const std::string& error() const;
    // The package, once done without error.
    std::shared_ptr<Package> package() const;
    // Answered from the cache without a request.
    bool fromCache() const;
    // Stops the download: done with the error "aborted".
    void Abort();

private:
    friend DownloadRequest Download(const DownloadDef& def);
    explicit DownloadRequest(std::shared_ptr<DownloadState> state) : state_(std::move(state)) {}
    std::shared_ptr<DownloadState> state_;
};

// A cached copy of (url, version) answers at once; otherwise the package is downloaded,
// checked and cached under that version. A bad address is done at once with its error.
DownloadRequest Download(const DownloadDef& def);

// The folder of the package cache (in the temporary cache folder).
std::filesystem::path CacheFolder();
// A valid cache file exists for the address and version.
bool IsVersionCached(std::string_view url, const Hash128& version);
// Removes every cached version of the packages named `name` (an address's last segment).
void ClearAllCachedVersions(std::string_view name);
// Removes the address's cached versions other than `keep`.
void ClearOtherCachedVersions(std::string_view url, const Hash128& keep);
// The last path segment of an address, without query or fragment.
std::string NameFromUrl(std::string_view url);

}  // namespace Engine::ContentPackages
