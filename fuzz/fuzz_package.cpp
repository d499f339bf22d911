// Fuzzes the content-package reader with arbitrary bytes as a downloaded package file and as
// a manifest text. A file is accepted whole or refused with a reason; an accepted file's
// entries are plain file names, and every asset it decodes keeps to the decoder's limits
// (pictures at most 4096 pixels a side with whole rows, clips of one or two channels).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/content_packages.h"

namespace {

namespace Packages = Engine::ContentPackages;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_package: %s\n", what);
    std::abort();
}

bool PlainName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\:") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto package = Packages::Package::FromBytes("fuzz.locale", bytes, error);
    Require(package != nullptr || !error.empty(), "a refusal without a reason");
    if (package) {
        for (const std::string& name : package->EntryNames())
            Require(PlainName(name), "an entry name with a folder");
        const auto loaded = package->LoadAllAssetsAsync(Packages::AssetType::Any);
        for (const auto& asset : loaded->assets()) {
            Require(asset != nullptr, "a null asset among the loaded ones");
            if (asset->type == Packages::AssetType::Image) {
                Require(asset->image && asset->image->width >= 1 && asset->image->width <= 4096 &&
                            asset->image->height >= 1 && asset->image->height <= 4096,
                        "a picture outside the side limit");
                Require(asset->image->rgba.size() ==
                            static_cast<std::size_t>(asset->image->width) * asset->image->height * 4,
                        "a picture whose pixels do not fill its rows");
            }
            if (asset->type == Packages::AssetType::AudioClip)
                Require(asset->clip && asset->clip->channels() >= 1 && asset->clip->channels() <= 2,
                        "a clip of no or too many channels");
        }
        package->Unload(true);
        Require(package->LoadAllAssetsAsync(Packages::AssetType::Any)->assets().empty(),
                "an unloaded package still loads");
    }
    const auto manifest = Packages::Manifest::Parse(bytes, error);
    if (manifest)
        for (const auto& entry : manifest->entries()) {
            Require(PlainName(entry.name), "a manifest entry with a folder");
            Require(Packages::Hash128::Parse(entry.hash.ToString()) == entry.hash,
                    "a hash that does not read back");
        }
    return 0;
}
