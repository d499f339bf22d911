// The loadable unit that loads one language's text table: from the shipped resources, or
// from an https address with a cache file per application version in the temporary
// cache folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_text.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/path_info.h"

namespace Kormo::Localization {

// The download's limits: connection time, how long the transfer may stay below 1 byte per
// second before it fails (at least 1 s), the time the whole download may take (a server
// that trickles must not hold the first transition for ever) and the largest body kept.
struct TextRequestLimits {
    double connectSeconds = 10;
    long stallSeconds = 10;
    double deadlineSeconds = 30;
    std::int64_t maxBodyBytes = 4 * 1024 * 1024;
};

// Why a load reported failure: no table at the path (or no download), or a table that
// exists but could not be read or parsed.
enum class TextLoadFailure { None, NotFound, Corrupt };

class LoadableLangText : public LoadableObject {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using LoadResult = std::function<void(std::shared_ptr<LocalizationText> result, bool successfully,
                                          Languages::Language lang)>;

    static constexpr std::string_view cacheFolder = "/CachedText/";

    using RequestLimits = TextRequestLimits;
    // For tests; Runtime::Reset restores the defaults.
    static void SetRequestLimits(RequestLimits limits);
    static RequestLimits requestLimits();

    // The identifier is path.PathResource(targetLang). Formats none and Obsolete are
    // refused (logged): the unit then completes without calling back.
    LoadableLangText(const PathInfo& path, TextFormat format, LoadResult onDone,
                     Languages::Language targetLang);

    // A saw-tooth of the running time; the unit reports no real progress.
    float progress() const override;

    // Reads the table from the shipped resources, the file of the format's extension only;
    // true when it was read and reported.
    bool LoadFromResources();
    // Reads the table from its cache file (hands out the file's path, none when the
    // address gives no usable file name); a file that is empty or cannot be read or
    // parsed is deleted. True when it was read and reported.
    bool LoadFromCache(std::optional<std::filesystem::path>& cachedPath);
    // <temporary cache>/CachedText/ + last path segment of `url` + version + ".t", keeping
    // only letters, digits, '.', '-' and '_'; none when that leaves no name, "." or "..".
    static std::optional<std::filesystem::path> GetCachePath(std::string_view url);

    TextFormat format() const { return format_; }
    // Set when the unit reports failure; None before and after a success.
    TextLoadFailure failure() const { return failure_; }
    Languages::Language targetLang() const { return targetLang_; }
    std::shared_ptr<LocalizationText> result() const { return result_; }

protected:
    Engine::Routine GetInstruction() override;

private:
    // Parses `content`; a parser failure is logged with `context` and gives false.
    bool Parse(std::string_view content, std::string_view context);
    void Report(bool successfully);
    static std::string IdentifierFor(const PathInfo& path, Languages::Language lang);

    TextFormat format_ = TextFormat::none;
    Languages::Language targetLang_ = Languages::Language::None;
    LoadResult onDone_;
    std::shared_ptr<LocalizationText> result_;
    TextLoadFailure failure_ = TextLoadFailure::None;

    static inline RequestLimits limits_;
};

}  // namespace Kormo::Localization
