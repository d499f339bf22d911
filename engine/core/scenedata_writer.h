// Writes a component's fields as a scene data "fields" object through its field
// declaration. Private to the scene data files; WriteFields in scenedata.h is its door.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/scenedata_values.h"

namespace Engine::SceneJson {

// Collects the fields of one component or record into a JSON object. The field declaration calls
// one method per field, and each of them ends in Set, which stores the value in fields under the
// field's name. Plain values pass through WriteValue, vectors through WriteList and references
// through the encoder given at construction. Whoever runs the visit takes the result out of fields
// afterwards, as RecordList does for its items.
class JsonFieldWriter final : public FieldVisitor {
public:
    // Writes one reference (null for none).
    using Encoder = std::function<json(const Object*)>;
    // Keeps a reference to the encoder, not a copy, so the encoder must outlive the writer. A
    // lambda passed directly would become a temporary std::function that is gone once the
    // constructor call ends.
    explicit JsonFieldWriter(const Encoder& encode) : encode_(encode) {}

    using FieldVisitor::Field;
    void Field(std::string_view name, bool& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, int& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, float& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, std::string& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, Vector2& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, Vector3& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, Color& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, Rect& v) override { Set(name, WriteValue(v)); }
    void Field(std::string_view name, std::vector<bool>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<int>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<float>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<std::string>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<Vector2>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<Vector3>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<Color>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, std::vector<Rect>& v) override { Set(name, WriteList(v)); }
    void Field(std::string_view name, PersistentEvent& event) override;

    // A value without a name is written as its number.
    void EnumField(std::string_view name, int& value, std::span<const EnumValue> values,
                   EnumNumbers numbers) override;
    void Reference(std::string_view name, const ReferenceAccess& reference) override;
    void ReferenceList(std::string_view name, const ReferenceListAccess& list) override;
    void RecordList(std::string_view name, const RecordListAccess& records) override;

    // Starts as an empty object and not as null, so a record that declares no fields is written as
    // {}.
    json fields = json::object();

private:
    // A name set twice keeps the last value. The key is a copy, so the name need not outlive the
    // call.
    void Set(std::string_view name, json value) { fields[std::string(name)] = std::move(value); }
    const Encoder& encode_;
};

}  // namespace Engine::SceneJson
