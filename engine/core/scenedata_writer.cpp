// Writing a "fields" object through a component's field declaration, behind scenedata_writer.h.
#include "engine/core/scenedata_writer.h"

#include <type_traits>
#include <variant>

namespace Engine::SceneJson {

// Turns the parts of a component that are not plain values into JSON: enums, references, lists of
// references or records, and persistent events. Each method builds its value first and then stores
// it through Set under the field's name. Whatever points at an object goes through encode_, so the
// caller's encoder alone decides how a reference looks in the data.
void JsonFieldWriter::EnumField(std::string_view name, int& value, std::span<const EnumValue> values,
                                EnumNumbers) {
    for (const EnumValue& v : values)
        if (v.value == value) return Set(name, std::string(v.name));
    Set(name, value);
}

void JsonFieldWriter::Reference(std::string_view name, const ReferenceAccess& reference) {
    Set(name, encode_(reference.get(reference.handle)));
}

void JsonFieldWriter::ReferenceList(std::string_view name, const ReferenceListAccess& list) {
    json out = json::array();
    for (std::size_t i = 0, n = list.size(list.list); i < n; ++i) {
        ReferenceAccess item = list.at(list.list, i);
        out.push_back(encode_(item.get(item.handle)));
    }
    Set(name, std::move(out));
}

void JsonFieldWriter::RecordList(std::string_view name, const RecordListAccess& records) {
    json out = json::array();
    for (std::size_t i = 0, n = records.size(records.list); i < n; ++i) {
        // Each record gets its own writer with the same encoder, so its fields land in a separate
        // object and lists inside records nest the same way.
        JsonFieldWriter item(encode_);
        records.visit(records.list, i, item);
        out.push_back(std::move(item.fields));
    }
    Set(name, std::move(out));
}

void JsonFieldWriter::Field(std::string_view name, PersistentEvent& event) {
    json out = json::array();
    for (const auto& entry : event.persistentEntries()) {
        json e = {{"target", encode_(entry.target.Get())}, {"operation", entry.operation}};
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                // A handle is encoded like the target above. A monostate adds no "argument" key,
                // so a missing key means the entry has no argument.
                if constexpr (std::is_same_v<A, Handle<GameObject>>)
                    e["argument"] = encode_(a.Get());
                else if constexpr (!std::is_same_v<A, std::monostate>)
                    e["argument"] = a;
            },
            entry.argument);
        out.push_back(std::move(e));
    }
    Set(name, std::move(out));
}

}  // namespace Engine::SceneJson
