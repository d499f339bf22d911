// The JSON and XML readers of text tables and the lookup behind localization_text.h.
#include "framework/localization/localization_text.h"

#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "framework/core/debug.h"

namespace Kormo::Localization {

namespace {

// Turns JSON or XML content into a list of key and text pairs in file order, and looks texts up in
// it. TryParse picks the reader by format, and the readers throw on content they cannot accept.
// The table object is created only after reading has succeeded, so a caller that catches the
// exception holds a null result.
std::vector<LocalTextData> ReadJson(std::string_view content) {
    const nlohmann::json root = nlohmann::json::parse(content);
    if (!root.is_object()) throw std::invalid_argument("a text table must be a JSON object");
    std::vector<LocalTextData> entries;
    const auto data = root.find("data");
    // No "data", or a null one, is an empty table and not an error.
    if (data == root.end() || data->is_null()) return entries;
    // get_ref throws when "data" is not an array, and value throws when an entry is not an object
    // or a field is not a string. An absent field becomes empty text: {"key":"a"} gives the pair
    // "a" and "".
    for (const nlohmann::json& entry : data->get_ref<const nlohmann::json::array_t&>())
        entries.push_back({entry.value("key", std::string()), entry.value("text", std::string())});
    return entries;
}

std::vector<LocalTextData> ReadXml(std::string_view content) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(content.data(), content.size());
    if (!parsed) throw std::runtime_error(std::string("XML text table: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "LocalizationText")
        throw std::runtime_error("XML text table: the root element is not LocalizationText");
    std::vector<LocalTextData> entries;
    // pugixml returns null nodes for absent elements, so a table without <data> is empty and an
    // entry without <text> has empty text.
    for (pugi::xml_node entry : root.child("data").children("LocalTextData"))
        entries.push_back({entry.child_value("key"), entry.child_value("text")});
    return entries;
}

}  // namespace

bool LocalizationText::TryParse(std::string_view content, TextFormat format,
                                std::shared_ptr<LocalizationText>& result, std::string_view lang_key) {
    // Cleared before any reader can throw, so no earlier table is left in the caller's pointer.
    result = nullptr;
    std::vector<LocalTextData> entries;
    switch (format) {
        case TextFormat::JsonSingleRoot:
        case TextFormat::JsonSeveralRoot:
            entries = ReadJson(content);
            break;
        case TextFormat::XmlSingleRoot:
        case TextFormat::XmlSeveralRoot:
            entries = ReadXml(content);
            break;
        default:
            return false;
    }
    // The lookup takes the first entry of a key; a later one is dead text, said once per key.
    std::unordered_set<std::string_view> seen;
    // Both sets hold views into the strings of `entries`, which must not change while they are in
    // use.
    std::unordered_set<std::string_view> reported;
    // For a key that occurs three times, the second entry fails the first insertion and passes the
    // second, which warns; the third fails both and stays silent.
    for (const LocalTextData& entry : entries)
        if (!seen.insert(entry.key).second && reported.insert(entry.key).second)
            Utility::KormoDebugExtensions::Warning(Utility::KormoDebug::Localization,
                                                   "Text table " + std::string(lang_key) + " has the key '" +
                                                       entry.key +
                                                       "' more than once; the first entry is used");
    result = std::make_shared<LocalizationText>();
    result->data = std::move(entries);
    return true;
}

std::string LocalizationText::Get(std::string_view key, std::string_view defValue) const {
    // An entry with empty text still counts as found, so it gives "" and not `defValue`.
    for (const LocalTextData& entry : data)
        if (entry.key == key) return entry.text;
    if (!defValue.empty()) return std::string(defValue);
    Utility::KormoDebugExtensions::Error(Utility::KormoDebug::Localization,
                                         "Text with key '" + std::string(key) + "'  does not exist .");
    return std::string(empty);
}

}  // namespace Kormo::Localization
