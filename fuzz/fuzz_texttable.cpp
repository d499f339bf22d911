// Fuzzes LocalizationText::TryParse with arbitrary bytes as a downloaded text table, read in
// every text format. Malformed content may throw a std::exception; anything else must not
// escape, a format without a reader must give false, and the single-root and several-roots
// forms of JSON and of XML must read the same bytes alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/localization/localization_text.h"

namespace {

using Kormo::TextFormat;
using Kormo::Localization::LocalizationText;
using Kormo::Localization::LocalTextData;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_texttable: %s\n", what);
    std::abort();
}

// The entries read, or nullopt when the reader threw.
std::optional<std::vector<LocalTextData>> Read(std::string_view content, TextFormat format) {
    std::shared_ptr<LocalizationText> table;
    try {
        Require(LocalizationText::TryParse(content, format, table, "English"), "a reader gave false");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Require(table != nullptr, "a table that parsed is missing");
    return std::move(table->data);
}

bool Same(const std::optional<std::vector<LocalTextData>>& a,
          const std::optional<std::vector<LocalTextData>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].key != (*b)[i].key || (*a)[i].text != (*b)[i].text) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    for (TextFormat format : {TextFormat::none, TextFormat::Obsolete}) {
        std::shared_ptr<LocalizationText> table = std::make_shared<LocalizationText>();
        Require(!LocalizationText::TryParse(content, format, table, ""), "a format without a reader parsed");
        Require(table == nullptr, "a format without a reader left a table");
    }
    Require(Same(Read(content, TextFormat::JsonSingleRoot), Read(content, TextFormat::JsonSeveralRoot)),
            "the two JSON formats read differently");
    Require(Same(Read(content, TextFormat::XmlSingleRoot), Read(content, TextFormat::XmlSeveralRoot)),
            "the two XML formats read differently");
    return 0;
}
