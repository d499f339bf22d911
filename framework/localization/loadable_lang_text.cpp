// The loading routine of a text table behind loadable_lang_text.h: shipped resource, or
// cache file, or download (with the HTTP client's time limits) followed by a cache write.
#include "framework/localization/loadable_lang_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "engine/core/resources.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "framework/core/debug.h"
#include "framework/localization/localization_manager.h"

namespace Kormo::Localization {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Loads one text table and hands it to a result handler, taking it from shipped resources, a
// cached file or an https download. GetInstruction() picks the source from the identifier: a valid
// URL tries the cache and then the network, while other identifiers are read as resource paths.
// Each run ends in a single Report() call, which settles the failure reason and calls the handler.
// The request limits are shared by all loads and are read when a download is set up.
bool IsSafeNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Unwanted characters are dropped, not replaced, so "a b/c" becomes "abc" and the result can be
// empty.
std::string KeepSafe(std::string_view text) {
    std::string out;
    std::ranges::copy_if(text, std::back_inserter(out), IsSafeNameChar);
    return out;
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return content;
}

void WriteWholeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + file.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing before the check flushes the buffer, so a write that fails only at that point, as on
    // a full disk, is still noticed.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

bool IsPlainHttp(std::string_view address) {
    constexpr std::string_view scheme = "http://";
    if (address.size() < scheme.size()) return false;
    return std::ranges::equal(address.substr(0, scheme.size()), scheme, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
}

}  // namespace

Engine::ModuleDef LoadableLangText::Module() {
    return {.name = "localization.loadable_lang_text", .reset = [] { limits_ = {}; }};
}

void LoadableLangText::SetRequestLimits(RequestLimits limits) {
    limits_ = limits;
}

LoadableLangText::RequestLimits LoadableLangText::requestLimits() {
    return limits_;
}

// The identifier is set by the base class before the format is checked, so a refused format still
// leaves an object with an identifier. The passed handler is not stored in that case and will not
// be called.
LoadableLangText::LoadableLangText(const PathInfo& path, TextFormat format, LoadResult onDone,
                                   Languages::Language targetLang)
    : LoadableObject(IdentifierFor(path, targetLang)) {
    if (format == TextFormat::none || format == TextFormat::Obsolete) {
        KormoDebugExtensions::Error(KormoDebug::Localization,
                                    "LoadableLangText are not supported text format " +
                                        std::string(format == TextFormat::none ? "none" : "Obsolete"));
        return;
    }
    format_ = format;
    targetLang_ = targetLang;
    onDone_ = std::move(onDone);
}

// This runs while the base class is being initialised, before this class's own members exist, so
// it must not read them. The name lookup has to be installed before PathResource() builds a path
// from the language.
std::string LoadableLangText::IdentifierFor(const PathInfo& path, Languages::Language lang) {
    // Paths name languages by the full table, which only the localization holds.
    PathInfo::SetLanguageNames(
        [](LanguageCode code) { return Languages::Name(static_cast<Languages::Language>(code)); });
    return path.PathResource(static_cast<LanguageCode>(lang), true, false);
}

// A moving indicator, not a measure of work done: it is the fraction of the current second, so
// 12.75 gives 0.75. It runs from 0 to just under 1 and starts over, so it cannot show that loading
// has finished.
float LoadableLangText::progress() const {
    const double seconds = Engine::Time::realtimeSinceStartup();
    return static_cast<float>(seconds - std::floor(seconds));
}

// Turns a parser exception into a logged false, so a damaged cache file can still be followed by a
// download. The context is the text put before the logged error.
bool LoadableLangText::Parse(std::string_view content, std::string_view context) {
    try {
        return LocalizationText::TryParse(content, format_, result_, Languages::Name(targetLang_));
    } catch (const std::exception& e) {
        Utils::LogException(e, context);
        result_ = nullptr;
        return false;
    }
}

// A reason set earlier, such as Corrupt, is kept; a failure without one becomes NotFound. Success
// clears whatever an earlier step set. Handler exceptions stop here, so the cache write after a
// download still happens.
void LoadableLangText::Report(bool successfully) {
    if (successfully)
        failure_ = TextLoadFailure::None;
    else if (failure_ == TextLoadFailure::None)
        failure_ = TextLoadFailure::NotFound;
    if (!onDone_) return;
    try {
        onDone_(result_, successfully, targetLang_);
    } catch (const std::exception& e) {
        Utils::LogException(e, "LoadableLangText: result handler failed:");
    }
}

// True means the result has already been reported; on false the caller must report. A missing file
// leaves failure_ as it was, so that report can say NotFound.
bool LoadableLangText::LoadFromResources() {
    // The format names the file: a table of another format beside it is not this table.
    const std::string extension = LocalizationManager::FileExtension(format_);
    if (extension.empty()) return false;
    try {
        if (!Engine::Resources::Exists(identifier(), extension)) return false;
        // From here on the file exists, so any failure means it is damaged, not missing.
        failure_ = TextLoadFailure::Corrupt;
        const auto text = Engine::Resources::LoadText(identifier(), extension);
        if (!text || !LocalizationText::TryParse(*text, format_, result_, Languages::Name(targetLang_)))
            return false;
    } catch (const std::exception& e) {
        Utils::LogException(e, "LoadableLangText: could not read resources " + identifier() + "\n");
        result_ = nullptr;
        return false;
    }
    Report(true);
    return true;
}

std::optional<std::filesystem::path> LoadableLangText::GetCachePath(std::string_view url) {
    // The query and fragment are cut first, since a slash inside them would mislead the search for
    // the last segment. For "texts/english?v=2" the segment is "english". Without any slash, npos
    // + 1 wraps to 0 and the whole address is used.
    std::string_view address = url.substr(0, url.find_first_of("?#"));
    const std::string segment = KeepSafe(address.substr(address.rfind('/') + 1));
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    // The application version is part of the name, so a new version looks for a new file.
    // Filtering again removes characters the version text may bring in.
    const std::string name = KeepSafe(segment + Engine::Platform::Version() + ".t");
    // The first and last characters of cacheFolder are cut off. A leading slash would make that
    // part absolute, and joining it would discard the temporary folder.
    return Engine::Platform::TemporaryCachePath() / cacheFolder.substr(1, cacheFolder.size() - 2) / name;
}

bool LoadableLangText::LoadFromCache(std::optional<std::filesystem::path>& cachedPath) {
    // Filled in even when the cache misses, because GetInstruction() later writes the download to
    // this path. An empty value means the table is not cached.
    cachedPath = GetCachePath(identifier());
    std::error_code ec;
    // With the error code overload a failed lookup counts as a missing file instead of throwing.
    if (!cachedPath || !std::filesystem::exists(*cachedPath, ec)) return false;
    std::string content;
    try {
        content = ReadWholeFile(*cachedPath);
    } catch (const std::exception& e) {
        Utils::LogException(e, "LoadableLangText: Read cache error:");
    }
    // A file the parser refuses would otherwise stay until the version changes.
    if (!content.empty() && Parse(content, "LoadableLangText: Parse cache error:")) {
        Report(true);
        return true;
    }
    try {
        // Reached after a read error, an empty file or a failed parse. A failed delete is only
        // logged, and the download goes ahead either way.
        std::filesystem::remove(*cachedPath);
    } catch (const std::exception& e) {
        Utils::LogException(e, "LoadableLangText: Delete cache error:");
    }
    return false;
}

Engine::Routine LoadableLangText::GetInstruction() {
    // Plain http is never fetched, and such an address is no resource path either.
    if (IsPlainHttp(identifier())) {
        KormoDebugExtensions::Error(KormoDebug::Localization,
                                    "LoadableLangText: https is required for the text table " + identifier());
        Report(false);
        co_return;
    }
    if (!IsValidURL()) {
        if (!LoadFromResources()) Report(false);
        co_return;
    }
    std::optional<std::filesystem::path> cachedPath;
    if (LoadFromCache(cachedPath)) co_return;

    Engine::Http::RequestDef def;
    // The extension is added only for the request; the cache name comes from the bare identifier.
    def.url = identifier() + LocalizationManager::FileExtension(format_);
    def.requireHttps = true;
    // A server that accepts and then stalls must end in the failure path, not hold the
    // first transition forever.
    def.connectTimeoutSeconds = limits_.connectSeconds;
    def.lowSpeedBytesPerSecond = 1;
    // Together with the line above, this ends a transfer that stays below one byte per second for
    // the stall time. Zero or negative limits are raised to small positive values here and below.
    def.lowSpeedSeconds = std::max(1L, limits_.stallSeconds);
    // One that trickles just above that limit, or sends an endless body, is ended too.
    def.timeoutSeconds = std::max(0.001, limits_.deadlineSeconds);
    def.maxBodyBytes = std::max<std::int64_t>(1, limits_.maxBodyBytes);
    Engine::Http::Request request = Engine::Http::Get(def);
    // The routine waits here until the request ends. The request is a local of the coroutine, so
    // its body is still there for the cache write after the next yield.
    co_yield request.operation();

    bool successfully = false;
    // An empty body counts as a failed download and ends as NotFound; Corrupt is kept for a body
    // that arrived but did not parse.
    if (request.error().empty() && !request.body().empty()) {
        successfully = Parse(request.body(), "LoadableLangText: Parse download error:");
        if (!successfully) failure_ = TextLoadFailure::Corrupt;
    } else {
        KormoDebugExtensions::Warning(KormoDebug::Localization,
                                      "LoadableLangText: download failed " + def.url + " " + request.error());
    }
    Report(successfully);

    // The handler already has its table, so the file write is put off until the routine is
    // resumed.
    co_yield nullptr;
    if (successfully && cachedPath) {
        try {
            // The raw body is stored, so a later load sends it through the same parser. Only a
            // body that parsed gets here, and a failed write does not change the reported result.
            WriteWholeFile(*cachedPath, request.body());
        } catch (const std::exception& e) {
            Utils::LogException(e, "LoadableLangText: Write cache error:");
        }
    }
}

}  // namespace Kormo::Localization
