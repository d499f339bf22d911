// Fuzzes the store page readers with arbitrary bytes as a fetched page: the Android app page,
// the iOS lookup answer and both account pages. None may crash or read past the page; every
// text they give is valid UTF-8 (decoding it again changes nothing), and the ids they give
// are store ids.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "framework/store/application_info_loader.h"

namespace {

using Kormo::AppStore::AccountInfo;
using Kormo::AppStore::ApplicationInfo;
using Kormo::AppStore::ApplicationInfoLoader;
using Kormo::AppStore::DecodeUtf8;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_storepage: %s\n", what);
    std::abort();
}

void RequireText(const std::string& text, const char* what) {
    Require(DecodeUtf8(text) == text, what);
}

void CheckListing(const std::optional<ApplicationInfo>& info) {
    if (!info) return;
    RequireText(info->trackName, "a name that is no UTF-8");
    RequireText(info->description, "a description that is no UTF-8");
    RequireText(info->artworkUrl100, "an icon address that is no UTF-8");
}

void CheckId(const std::optional<std::string>& id) {
    if (id) Require(Kormo::AppStore::IsStoreId(*id), "an application id that is no store id");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    // A page without icon is not written out for inspection here: the fuzzer makes thousands.
    CheckListing(ApplicationInfoLoader::ParseAndroidAppPage(page, /*writeDump=*/false));
    CheckListing(ApplicationInfoLoader::ParseiOSLookup(page));
    // The account pages skip large ranges; the fuzzer's inputs are short, so they are also read
    // padded to the skipped sizes.
    CheckId(AccountInfo::ParseAndroidAccountPage(page));
    CheckId(AccountInfo::ParseAndroidAccountPage(std::string(190000, ' ') + std::string(page) +
                                                 std::string(20000, ' ')));
    CheckId(AccountInfo::ParseiOSAccountPage(
        std::string(15000, ' ') + std::string(page) + std::string(85000, ' '), "https://apps.example"));
    RequireText(Kormo::AppStore::ShortenDescription(DecodeUtf8(page)), "a shortened text that is no UTF-8");
    return 0;
}
