// Reads one scene data "fields" object into a component through its field declaration.
// Private to the scene data files.
//
// Two passes: the values pass sets plain values and checks the form of references; the
// references pass (once every id exists) sets references and events only, so that
// visiting twice changes nothing else. The first failure is kept as "field '<name>': ...".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/scenedata_references.h"

namespace Engine::SceneJson {

class JsonFieldReader final : public FieldVisitor {
public:
    enum class Pass { Values, References };

    JsonFieldReader(const json& fields, Pass pass, const ReferenceResolver& resolver)
        : fields_(fields), pass_(pass), resolver_(resolver) {}

    using FieldVisitor::Field;
    void Field(std::string_view name, bool& v) override { Plain(name, v); }
    void Field(std::string_view name, int& v) override { Plain(name, v); }
    void Field(std::string_view name, float& v) override { Plain(name, v); }
    void Field(std::string_view name, std::string& v) override { Plain(name, v); }
    void Field(std::string_view name, Vector2& v) override { Plain(name, v); }
    void Field(std::string_view name, Vector3& v) override { Plain(name, v); }
    void Field(std::string_view name, Color& v) override { Plain(name, v); }
    void Field(std::string_view name, Rect& v) override { Plain(name, v); }
    void Field(std::string_view name, std::vector<bool>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<int>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<float>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<std::string>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<Vector2>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<Vector3>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<Color>& v) override { PlainList(name, v); }
    void Field(std::string_view name, std::vector<Rect>& v) override { PlainList(name, v); }
    void Field(std::string_view name, PersistentEvent& event) override;

    void EnumField(std::string_view name, int& value, std::span<const EnumValue> values,
                   EnumNumbers numbers) override;
    void Reference(std::string_view name, const ReferenceAccess& reference) override;
    void ReferenceList(std::string_view name, const ReferenceListAccess& list) override;
    void RecordList(std::string_view name, const RecordListAccess& records) override;

    const std::string& error() const { return error_; }
    // The first key of the data that no field claimed; empty when there is none. Values
    // pass only.
    std::string UnclaimedKey() const;

private:
    const json* Claim(std::string_view name);
    void Fail(std::string_view name, const std::string& message);

    template <class T>
    void Plain(std::string_view name, T& value) {
        const json* j = Claim(name);
        if (!j || pass_ != Pass::Values) return;
        T read = value;
        std::string error;
        if (ReadValue(*j, read, error))
            value = read;
        else
            Fail(name, error);
    }

    template <class T>
    void PlainList(std::string_view name, std::vector<T>& values) {
        const json* j = Claim(name);
        if (!j || pass_ != Pass::Values) return;
        std::string error;
        if (!ReadList(*j, values, error)) Fail(name, error);
    }

    bool ReadEntry(const json& e, PersistentEvent& event, std::string& error) const;
    bool ReadArgument(const json* j, ArgumentKind kind, EventArgument& out, std::string& error) const;

    const json& fields_;
    Pass pass_;
    const ReferenceResolver& resolver_;
    std::vector<std::string> claimed_;
    std::string error_;
};

}  // namespace Engine::SceneJson
