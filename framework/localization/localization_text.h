// One language's text table: key and text pairs in file order, read from JSON or XML.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/settings.h"
#include "framework/localization/languages.h"

namespace Kormo::Localization {

struct LocalTextData {
    std::string key;
    std::string text;
};

class LocalizationText {
public:
    // The miss text.
    static constexpr std::string_view empty = "####";

    // JSON: {"data":[{"key":..,"text":..},..]}. XML: <LocalizationText><data><LocalTextData>
    // <key/><text/></LocalTextData>..</data></LocalizationText>. The "several roots" formats
    // read as the single-root ones. Malformed content throws; another format gives false.
    // `lang_key` (the language's name) only names the table in the warning given once for
    // each key that appears more than once (the lookup takes its first entry).
    static bool TryParse(std::string_view content, TextFormat format,
                         std::shared_ptr<LocalizationText>& result, std::string_view lang_key);

    // The text of the first entry whose key equals `key` (case-sensitive). On a miss:
    // `defValue` when not empty, else "####" with a logged error.
    std::string Get(std::string_view key, std::string_view defValue) const;

    Languages::Language loaded_lang() const { return loaded_lang_; }
    void set_loaded_lang(Languages::Language lang) { loaded_lang_ = lang; }

    std::vector<LocalTextData> data;

private:
    Languages::Language loaded_lang_ = Languages::Language::None;
};

}  // namespace Kormo::Localization
