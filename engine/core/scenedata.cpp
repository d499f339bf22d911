// Reading and writing scene data: the JSON field visitors, the two-pass builder behind
// scene loads and templates, and the in-memory copy behind Instantiate(GameObject*).
#include "engine/core/scenedata.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/typeregistry.h"

namespace Engine {

namespace {

using json = nlohmann::json;

// Children nest at most this deep; deeper data is refused rather than risking the stack.
constexpr int kMaxDepth = 128;

// ---------------------------------------------------------------- values

bool ReadValue(const json& j, bool& out, std::string& error) {
    if (!j.is_boolean()) {
        error = "expected true or false, found " + std::string(j.type_name());
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool ReadInt64(const json& j, std::int64_t& out, std::string& error) {
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) {
            error = "integer out of range";
            return false;
        }
        out = static_cast<std::int64_t>(v);
        return true;
    }
    if (j.is_number_integer()) {
        out = j.get<std::int64_t>();
        return true;
    }
    error = "expected an integer, found " + std::string(j.is_number() ? "a fraction" : j.type_name());
    return false;
}

bool ReadValue(const json& j, int& out, std::string& error) {
    std::int64_t v = 0;
    if (!ReadInt64(j, v, error)) return false;
    if (v < INT_MIN || v > INT_MAX) {
        error = "integer out of range";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool ReadValue(const json& j, float& out, std::string& error) {
    if (!j.is_number()) {
        error = "expected a number, found " + std::string(j.type_name());
        return false;
    }
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        error = "number out of range";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool ReadValue(const json& j, std::string& out, std::string& error) {
    if (!j.is_string()) {
        error = "expected a string, found " + std::string(j.type_name());
        return false;
    }
    out = j.get<std::string>();
    return true;
}

struct Member {
    const char* name;
    float* value;
};

// A small float aggregate: [a, b, ...] with at least `required` items, or an object with
// some of the member names. Items left out keep their values.
bool ReadMembers(const json& j, std::initializer_list<Member> members, std::size_t required,
                 std::string& error) {
    if (j.is_array()) {
        if (j.size() < required || j.size() > members.size()) {
            error = "expected " +
                    (required == members.size()
                         ? std::to_string(required)
                         : std::to_string(required) + " to " + std::to_string(members.size())) +
                    " numbers, found " + std::to_string(j.size());
            return false;
        }
        std::size_t i = 0;
        for (const Member& m : members) {
            if (i == j.size()) break;
            if (!ReadValue(j[i], *m.value, error)) {
                error = "item " + std::to_string(i) + ": " + error;
                return false;
            }
            ++i;
        }
        return true;
    }
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            const Member* found = nullptr;
            for (const Member& m : members)
                if (key == m.name) found = &m;
            if (!found) {
                error = "unknown member '" + key + "'";
                return false;
            }
            if (!ReadValue(value, *found->value, error)) {
                error = "member '" + key + "': " + error;
                return false;
            }
        }
        return true;
    }
    error = "expected an array of numbers, found " + std::string(j.type_name());
    return false;
}

bool ReadValue(const json& j, Vector2& v, std::string& error) {
    return ReadMembers(j, {{"x", &v.x}, {"y", &v.y}}, 2, error);
}
bool ReadValue(const json& j, Vector3& v, std::string& error) {
    return ReadMembers(j, {{"x", &v.x}, {"y", &v.y}, {"z", &v.z}}, 2, error);
}
bool ReadValue(const json& j, Color& c, std::string& error) {
    return ReadMembers(j, {{"r", &c.r}, {"g", &c.g}, {"b", &c.b}, {"a", &c.a}}, 3, error);
}
bool ReadValue(const json& j, Rect& r, std::string& error) {
    return ReadMembers(j, {{"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}}, 4, error);
}

template <class T>
bool ReadList(const json& j, std::vector<T>& out, std::string& error) {
    if (!j.is_array()) {
        error = "expected an array, found " + std::string(j.type_name());
        return false;
    }
    std::vector<T> values;
    values.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        T value{};
        if (!ReadValue(j[i], value, error)) {
            error = "item " + std::to_string(i) + ": " + error;
            return false;
        }
        values.push_back(value);
    }
    out = std::move(values);
    return true;
}

json WriteValue(bool v) {
    return v;
}
json WriteValue(int v) {
    return v;
}
json WriteValue(float v) {
    return v;
}
json WriteValue(const std::string& v) {
    return v;
}
json WriteValue(Vector2 v) {
    return {v.x, v.y};
}
json WriteValue(Vector3 v) {
    return {v.x, v.y, v.z};
}
json WriteValue(Color c) {
    return {c.r, c.g, c.b, c.a};
}
json WriteValue(Rect r) {
    return {r.x, r.y, r.width, r.height};
}

template <class T>
json WriteList(const std::vector<T>& values) {
    json out = json::array();
    for (const auto& v : values) out.push_back(WriteValue(static_cast<T>(v)));
    return out;
}

std::string Describe(const Object* object) {
    if (auto* c = dynamic_cast<const Component*>(object)) return std::string(c->TypeName());
    return "GameObject";
}

// ---------------------------------------------------------------- references

// Turns the reference forms into objects: {"ref": id} within the data, {"live": [index,
// generation]} for objects outside a copied tree (in-memory copies only), null for none.
class ReferenceResolver {
public:
    ReferenceResolver(const std::unordered_map<std::int64_t, Object*>* ids, bool allowLive)
        : ids_(ids), allowLive_(allowLive) {}

    // Without the id table only the form is checked (the first pass) and `out` is null.
    bool Resolve(const json& j, Object*& out, std::string& error) const {
        out = nullptr;
        if (j.is_null()) return true;
        if (j.is_object() && j.size() == 1 && j.contains("ref")) {
            std::int64_t id = 0;
            if (!ReadInt64(j["ref"], id, error)) {
                error = "\"ref\": " + error;
                return false;
            }
            if (!ids_) return true;
            auto it = ids_->find(id);
            if (it == ids_->end()) {
                error = "unknown reference id " + std::to_string(id);
                return false;
            }
            out = it->second;
            return true;
        }
        if (allowLive_ && j.is_object() && j.size() == 1 && j.contains("live")) {
            const json& live = j["live"];
            std::int64_t index = 0, generation = 0;
            if (!live.is_array() || live.size() != 2 || !ReadInt64(live[0], index, error) ||
                !ReadInt64(live[1], generation, error) || index < 0 || index > UINT32_MAX || generation < 0 ||
                generation > UINT32_MAX) {
                error = "malformed live reference";
                return false;
            }
            out = ResolveObject({static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(generation)});
            return true;
        }
        error = "expected {\"ref\": id} or null";
        return false;
    }

    bool resolving() const { return ids_ != nullptr; }

private:
    const std::unordered_map<std::int64_t, Object*>* ids_;
    bool allowLive_;
};

// ---------------------------------------------------------------- reading fields

// Reads one "fields" object into a component. The values pass sets plain values and checks
// the form of references; the references pass (once every id exists) sets references and
// events only, so that visiting twice changes nothing else.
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

    void EnumField(std::string_view name, int& value, std::span<const std::string_view> names) override {
        const json* j = Claim(name);
        if (!j || pass_ != Pass::Values) return;
        if (j->is_string()) {
            const auto& text = j->get_ref<const std::string&>();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == text) {
                    value = static_cast<int>(i);
                    return;
                }
            std::string known;
            for (std::string_view n : names) known += (known.empty() ? "" : ", ") + std::string(n);
            Fail(name, "unknown value '" + text + "' (one of: " + known + ")");
            return;
        }
        int index = 0;
        std::string error;
        if (!ReadValue(*j, index, error) || index < 0 || index >= static_cast<int>(names.size())) {
            Fail(name, "expected the name of a value");
            return;
        }
        value = index;
    }

    void Reference(std::string_view name, const ReferenceAccess& reference) override {
        const json* j = Claim(name);
        if (!j) return;
        Object* object = nullptr;
        std::string error;
        if (!resolver_.Resolve(*j, object, error)) return Fail(name, error);
        if (pass_ == Pass::References && !reference.set(reference.handle, object))
            Fail(name,
                 "the reference names a " + Describe(object) + ", not a " + std::string(reference.typeName));
    }

    void ReferenceList(std::string_view name, const ReferenceListAccess& list) override {
        const json* j = Claim(name);
        if (!j) return;
        if (!j->is_array()) return Fail(name, "expected an array, found " + std::string(j->type_name()));
        std::vector<Object*> objects(j->size());
        std::string error;
        for (std::size_t i = 0; i < j->size(); ++i)
            if (!resolver_.Resolve((*j)[i], objects[i], error))
                return Fail(name, "item " + std::to_string(i) + ": " + error);
        if (pass_ != Pass::References) return;
        list.resize(list.list, objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ReferenceAccess item = list.at(list.list, i);
            if (!item.set(item.handle, objects[i]))
                return Fail(name, "item " + std::to_string(i) + ": the reference names a " +
                                      Describe(objects[i]) + ", not a " + std::string(list.typeName));
        }
    }

    void Field(std::string_view name, PersistentEvent& event) override {
        const json* j = Claim(name);
        if (!j) return;
        if (!j->is_array())
            return Fail(name, "expected an array of entries, found " + std::string(j->type_name()));
        if (pass_ == Pass::References) event.ClearPersistent();
        for (std::size_t i = 0; i < j->size(); ++i) {
            std::string error;
            if (!ReadEntry((*j)[i], event, error))
                return Fail(name, "entry " + std::to_string(i) + ": " + error);
        }
    }

    const std::string& error() const { return error_; }
    // The first key of the data that no field claimed; empty when there is none.
    std::string UnclaimedKey() const {
        for (const auto& item : fields_.items())
            if (std::find(claimed_.begin(), claimed_.end(), item.key()) == claimed_.end()) return item.key();
        return {};
    }

private:
    const json* Claim(std::string_view name) {
        claimed_.emplace_back(name);
        if (!error_.empty()) return nullptr;
        auto it = fields_.find(name);
        return it == fields_.end() ? nullptr : &*it;
    }

    void Fail(std::string_view name, const std::string& message) {
        if (error_.empty()) error_ = "field '" + std::string(name) + "': " + message;
    }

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

    bool ReadEntry(const json& e, PersistentEvent& event, std::string& error) const {
        if (!e.is_object()) {
            error = "expected an object, found " + std::string(e.type_name());
            return false;
        }
        for (const auto& item : e.items())
            if (item.key() != "target" && item.key() != "operation" && item.key() != "argument") {
                error = "unknown key '" + item.key() + "'";
                return false;
            }
        auto op = e.find("operation");
        if (op == e.end() || !op->is_string()) {
            error = "\"operation\" must be a string";
            return false;
        }
        auto targetKey = e.find("target");
        if (targetKey == e.end()) {
            error = "\"target\" is missing";
            return false;
        }
        Object* target = nullptr;
        if (!resolver_.Resolve(*targetKey, target, error)) {
            error = "target: " + error;
            return false;
        }
        auto argumentKey = e.find("argument");
        if (!resolver_.resolving()) return true;
        if (!target) {
            // A live target that is gone since the copy began drops its entry.
            if (!targetKey->is_null()) return true;
            error = "the entry has no target";
            return false;
        }
        const std::string& opName = op->get_ref<const std::string&>();
        const TypeRegistry::Operation* found = TypeRegistry::FindOperation(*target, opName);
        if (!found) {
            error = "unknown operation '" + opName + "' on " + Describe(target);
            return false;
        }
        EventArgument argument;
        if (!ReadArgument(argumentKey == e.end() ? nullptr : &*argumentKey, found->argument, argument,
                          error)) {
            error = "operation '" + opName + "': " + error;
            return false;
        }
        return event.AddPersistent(target, opName, std::move(argument), error);
    }

    bool ReadArgument(const json* j, ArgumentKind kind, EventArgument& out, std::string& error) const {
        const bool absent = !j || j->is_null();
        if (kind == ArgumentKind::None) {
            if (absent) return true;
            error = "takes no argument";
            return false;
        }
        if (absent && kind != ArgumentKind::Object) {
            error = std::string("needs a ") + ArgumentKindName(kind) + " argument";
            return false;
        }
        auto read = [&](auto value) {
            if (!ReadValue(*j, value, error)) return false;
            out = std::move(value);
            return true;
        };
        switch (kind) {
            case ArgumentKind::Bool:
                return read(false);
            case ArgumentKind::Int:
                return read(0);
            case ArgumentKind::Float:
                return read(0.f);
            case ArgumentKind::String:
                return read(std::string());
            case ArgumentKind::Object: {
                Object* object = nullptr;
                if (!absent && !resolver_.Resolve(*j, object, error)) return false;
                auto* go = dynamic_cast<GameObject*>(object);
                if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
                out = Handle<GameObject>(go);
                return true;
            }
            case ArgumentKind::None:
                break;
        }
        return true;
    }

    const json& fields_;
    Pass pass_;
    const ReferenceResolver& resolver_;
    std::vector<std::string> claimed_;
    std::string error_;
};

// ---------------------------------------------------------------- writing fields

class JsonFieldWriter final : public FieldVisitor {
public:
    using Encoder = std::function<json(const Object*)>;
    explicit JsonFieldWriter(Encoder encode) : encode_(std::move(encode)) {}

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

    void EnumField(std::string_view name, int& value, std::span<const std::string_view> names) override {
        if (value >= 0 && value < static_cast<int>(names.size()))
            Set(name, std::string(names[static_cast<std::size_t>(value)]));
        else
            Set(name, value);
    }
    void Reference(std::string_view name, const ReferenceAccess& reference) override {
        Set(name, encode_(reference.get(reference.handle)));
    }
    void ReferenceList(std::string_view name, const ReferenceListAccess& list) override {
        json out = json::array();
        for (std::size_t i = 0, n = list.size(list.list); i < n; ++i) {
            ReferenceAccess item = list.at(list.list, i);
            out.push_back(encode_(item.get(item.handle)));
        }
        Set(name, std::move(out));
    }
    void Field(std::string_view name, PersistentEvent& event) override {
        json out = json::array();
        for (const auto& entry : event.persistentEntries()) {
            json e = {{"target", encode_(entry.target.Get())}, {"operation", entry.operation}};
            std::visit(
                [&](const auto& a) {
                    using A = std::decay_t<decltype(a)>;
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

    json fields = json::object();

private:
    void Set(std::string_view name, json value) { fields[std::string(name)] = std::move(value); }
    Encoder encode_;
};

// ---------------------------------------------------------------- building

// Builds scene data under an inactive holder in two passes: objects, components and plain
// values first, then references and events once every id exists.
class Builder {
public:
    Builder(std::string source, bool allowLive) : source_(std::move(source)), allowLive_(allowLive) {}

    bool Build(const json& document, Transform* holder) {
        if (!document.is_object()) return Fail("the data", "expected a JSON object with \"objects\"");
        for (const auto& item : document.items())
            if (item.key() != "objects") return Fail("the data", "unknown key '" + item.key() + "'");
        auto objects = document.find("objects");
        if (objects == document.end() || !objects->is_array())
            return Fail("the data", "\"objects\" must be an array");
        for (std::size_t i = 0; i < objects->size(); ++i) {
            GameObject* root = BuildObject((*objects)[i], holder, 0, "objects[" + std::to_string(i) + "]");
            if (!root) return false;
            roots.push_back(root);
        }
        const ReferenceResolver resolver(&ids_, allowLive_);
        for (const Pending& p : pending_) {
            JsonFieldReader reader(*p.fields, JsonFieldReader::Pass::References, resolver);
            if (!Visit(*p.component, reader, p.context)) return false;
        }
        return true;
    }

    const std::string& error() const { return error_; }
    std::vector<GameObject*> roots;

private:
    struct Pending {
        Component* component;
        const json* fields;
        std::string context;
    };

    bool Fail(const std::string& context, const std::string& message) {
        error_ = source_ + ": " + context + ": " + message;
        return false;
    }

    bool Visit(Component& component, JsonFieldReader& reader, const std::string& context,
               bool plainTransform = false) {
        try {
            if (plainTransform)
                static_cast<Transform&>(component).Transform::VisitFields(reader);
            else
                component.VisitFields(reader);
        } catch (const std::exception& e) {
            return Fail(context, std::string("reading the fields threw: ") + e.what());
        }
        if (!reader.error().empty()) return Fail(context, reader.error());
        return true;
    }

    // The values pass over one "fields" object, with the check for fields nobody declared.
    bool ReadFields(Component& component, const json& fields, const std::string& context,
                    bool plainTransform = false) {
        if (!fields.is_object())
            return Fail(context, "\"fields\" must be an object, found " + std::string(fields.type_name()));
        const ReferenceResolver resolver(nullptr, allowLive_);
        JsonFieldReader reader(fields, JsonFieldReader::Pass::Values, resolver);
        if (!Visit(component, reader, context, plainTransform)) return false;
        if (std::string key = reader.UnclaimedKey(); !key.empty())
            return Fail(context, "unknown field '" + key + "'");
        return true;
    }

    bool AddId(const json& j, Object* object, const std::string& context) {
        auto it = j.find("id");
        if (it == j.end()) return true;
        std::int64_t id = 0;
        std::string error;
        if (!ReadInt64(*it, id, error)) return Fail(context, "\"id\": " + error);
        if (!ids_.emplace(id, object).second) return Fail(context, "duplicate id " + std::to_string(id));
        return true;
    }

    template <class T>
    bool ReadKey(const json& j, const char* key, T& out, const std::string& context) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        std::string error;
        if (!ReadValue(*it, out, error)) return Fail(context, std::string("\"") + key + "\": " + error);
        return true;
    }

    static std::string IdSuffix(const json& j) {
        auto it = j.find("id");
        return it != j.end() && it->is_number_integer()
                   ? " (id " + std::to_string(it->get<std::int64_t>()) + ")"
                   : std::string();
    }

    GameObject* FailObject(const std::string& context, const std::string& message) {
        Fail(context, message);
        return nullptr;
    }

    GameObject* BuildObject(const json& j, Transform* parent, int depth, const std::string& where) {
        if (!j.is_object()) return FailObject("object at " + where, "expected an object");
        if (depth > kMaxDepth) return FailObject("object at " + where, "children nest too deep");
        std::string name = "GameObject";
        if (!ReadKey(j, "name", name, "object at " + where)) return nullptr;
        const std::string context = "object '" + name + "'" + IdSuffix(j);
        static constexpr std::string_view kKeys[] = {
            "id", "name", "tag", "active", "layer", "transform", "rectTransform", "components", "children"};
        for (const auto& item : j.items())
            if (std::find(std::begin(kKeys), std::end(kKeys), item.key()) == std::end(kKeys))
                return FailObject(context, "unknown key '" + item.key() + "'");
        std::string tag = "Untagged";
        int layer = 0;
        bool active = true;
        if (!ReadKey(j, "tag", tag, context) || !ReadKey(j, "layer", layer, context) ||
            !ReadKey(j, "active", active, context))
            return nullptr;
        if (layer < 0 || layer > 31) return FailObject(context, "\"layer\" must be 0 to 31");
        const bool rect = j.contains("rectTransform");
        if (rect && j.contains("transform"))
            return FailObject(context, "give \"transform\" or \"rectTransform\", not both");

        GameObject* object = GameObject::Create(name, parent);
        object->SetTag(tag);
        object->SetLayer(layer);
        object->SetActive(active);
        if (!AddId(j, object, context)) return nullptr;
        if (rect) {
            if (!ReadFields(*object->EnsureRectTransform(), j["rectTransform"], context + ", rectTransform"))
                return nullptr;
        } else if (auto it = j.find("transform"); it != j.end()) {
            if (!ReadFields(*object->transform(), *it, context + ", transform", true)) return nullptr;
        }

        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) return FailObject(context, "\"components\" must be an array");
            for (const json& c : *it)
                if (!BuildComponent(c, *object, context)) return nullptr;
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) return FailObject(context, "\"children\" must be an array");
            for (std::size_t i = 0; i < it->size(); ++i)
                if (!BuildObject((*it)[i], object->transform(), depth + 1,
                                 where + ".children[" + std::to_string(i) + "]"))
                    return nullptr;
        }
        return object;
    }

    bool BuildComponent(const json& j, GameObject& object, const std::string& objectContext) {
        if (!j.is_object()) return Fail(objectContext, "a component must be an object");
        auto type = j.find("type");
        if (type == j.end() || !type->is_string())
            return Fail(objectContext, "a component needs a \"type\" string");
        const std::string& typeName = type->get_ref<const std::string&>();
        const std::string context = objectContext + ", component " + typeName + IdSuffix(j);
        for (const auto& item : j.items())
            if (item.key() != "type" && item.key() != "id" && item.key() != "enabled" &&
                item.key() != "fields")
                return Fail(context, "unknown key '" + item.key() + "'");
        bool enabled = true;
        if (!ReadKey(j, "enabled", enabled, context)) return false;
        std::unique_ptr<Component> created = TypeRegistry::Create(typeName);
        if (!created) return Fail(objectContext, "unknown component type '" + typeName + "'");
        if (dynamic_cast<Transform*>(created.get()))
            return Fail(context, "a transform is given with \"transform\" or \"rectTransform\"");
        created->SetEnabled(enabled);
        Component* component = object.AttachComponent(std::move(created));
        if (!AddId(j, component, context)) return false;
        if (auto fields = j.find("fields"); fields != j.end()) {
            if (!ReadFields(*component, *fields, context)) return false;
            pending_.push_back({component, &*fields, context});
        }
        return true;
    }

    std::string source_;
    bool allowLive_;
    std::unordered_map<std::int64_t, Object*> ids_;
    std::vector<Pending> pending_;
    std::string error_;
};

// An inactive object that holds what is being built, so nothing wakes before it is wired;
// destroyed with whatever is still under it.
class Holder {
public:
    Holder() : object_(GameObject::Create("<building>")) { object_->SetActive(false); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { Object::DestroyImmediate(object_); }
    Transform* transform() const { return object_->transform(); }

private:
    GameObject* object_;
};

// Builds the document and moves its roots out of the holder to `parent` (null: roots of
// the holder's scene). Roots wake in order once all are in place.
bool BuildAndPlace(const json& document, const std::string& source, bool allowLive, Transform* parent,
                   bool worldPositionStays, std::vector<GameObject*>& roots, std::string& error) {
    Holder holder;
    Builder builder(source, allowLive);
    bool ok = false;
    try {
        ok = builder.Build(document, holder.transform());
        error = builder.error();
    } catch (const std::exception& e) {
        error = source + ": " + e.what();
    }
    if (!ok) return false;
    std::vector<bool> active;
    for (GameObject* root : builder.roots) {
        active.push_back(root->activeSelf());
        root->SetActive(false);
    }
    for (GameObject* root : builder.roots) root->transform()->SetParent(parent, worldPositionStays);
    for (std::size_t i = 0; i < builder.roots.size(); ++i) builder.roots[i]->SetActive(active[i]);
    roots = builder.roots;
    return true;
}

std::optional<std::string> ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string AssetPath(const std::string& path) {
    const std::string& root = SceneManager::AssetsRoot();
    return root.empty() ? path : root + "/" + path;
}

bool ParseJson(std::string_view text, const std::string& source, json& out, std::string& error) {
    try {
        out = json::parse(text.begin(), text.end());
        return true;
    } catch (const json::exception& e) {
        error = source + ": not valid JSON: " + e.what();
        return false;
    }
}

// ---------------------------------------------------------------- copying live objects

class TreeWriter {
public:
    bool Write(GameObject& root, json& out, std::string& error) {
        AssignIds(root);
        json object;
        if (!WriteObject(root, object, 0, error)) return false;
        out = {{"objects", json::array({std::move(object)})}};
        return true;
    }

private:
    void AssignIds(GameObject& object) {
        const std::int64_t id = nextId_++;
        ids_[&object] = id;
        ids_[object.transform()] = id;
        for (const auto& c : object.components())
            if (c.get() != object.transform()) ids_[c.get()] = nextId_++;
        for (int i = 0; i < object.transform()->childCount(); ++i)
            AssignIds(*object.transform()->GetChild(i)->gameObject());
    }

    json Encode(const Object* object) const {
        if (!object) return nullptr;
        if (auto it = ids_.find(object); it != ids_.end()) return {{"ref", it->second}};
        return {{"live", {object->Id().index, object->Id().generation}}};
    }

    bool WriteObject(GameObject& object, json& out, int depth, std::string& error) {
        if (depth > kMaxDepth) {
            error = "'" + object.name() + "' nests too deep to copy";
            return false;
        }
        const auto encode = [this](const Object* o) { return Encode(o); };
        out = {{"id", ids_.at(&object)},
               {"name", object.name()},
               {"tag", object.tag()},
               {"layer", object.layer()},
               {"active", object.activeSelf()}};
        JsonFieldWriter transform(encode);
        if (RectTransform* rect = object.rectTransform()) {
            rect->VisitFields(transform);
            out["rectTransform"] = std::move(transform.fields);
        } else {
            object.transform()->Transform::VisitFields(transform);
            out["transform"] = std::move(transform.fields);
        }
        json components = json::array();
        for (const auto& c : object.components()) {
            if (c.get() == object.transform() || c->IsDestroying()) continue;
            std::string_view type = TypeRegistry::NameOf(*c);
            if (type.empty()) {
                error = "'" + object.name() + "' has a component of an unregistered type (" +
                        std::string(c->TypeName()) + ")";
                return false;
            }
            JsonFieldWriter fields(encode);
            c->VisitFields(fields);
            components.push_back({{"type", type},
                                  {"id", ids_.at(c.get())},
                                  {"enabled", c->enabled()},
                                  {"fields", std::move(fields.fields)}});
        }
        out["components"] = std::move(components);
        json children = json::array();
        for (int i = 0; i < object.transform()->childCount(); ++i) {
            json child;
            if (!WriteObject(*object.transform()->GetChild(i)->gameObject(), child, depth + 1, error))
                return false;
            children.push_back(std::move(child));
        }
        out["children"] = std::move(children);
        return true;
    }

    std::unordered_map<const Object*, std::int64_t> ids_;
    std::int64_t nextId_ = 1;
};

}  // namespace

// ---------------------------------------------------------------- public calls

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string source,
                                                std::string& error) {
    json data;
    if (!ParseJson(text, source, data, error)) return nullptr;
    auto objects = data.is_object() ? data.find("objects") : data.end();
    if (!data.is_object() || objects == data.end() || !objects->is_array() || objects->size() != 1) {
        error = source + ": a template needs \"objects\" with exactly one root object";
        return nullptr;
    }
    return std::make_shared<const Template>(std::move(source), std::move(data));
}

bool SceneFile::LoadTextInto(std::string_view text, std::string_view source, Scene scene,
                             std::string& error) {
    const std::string name(source);
    if (!scene.IsValid() || scene.data() != SceneManager::CreationScene()) {
        error = name + ": the scene to fill must be the one new objects join";
        return false;
    }
    json document;
    if (!ParseJson(text, name, document, error)) return false;
    std::vector<GameObject*> roots;
    return BuildAndPlace(document, name, false, nullptr, false, roots, error);
}

bool SceneFile::LoadInto(const std::string& path, Scene scene, std::string& error) {
    std::optional<std::string> text = ReadFile(AssetPath(path));
    if (!text) {
        error = path + ": the file cannot be read";
        return false;
    }
    return LoadTextInto(*text, path, scene, error);
}

bool SceneFile::ValidateFile(const std::string& path, std::string& error) {
    std::optional<std::string> text = ReadFile(AssetPath(path));
    if (!text) {
        error = path + ": the file cannot be read";
        return false;
    }
    json document;
    if (!ParseJson(*text, path, document, error)) return false;
    Holder holder;
    Builder builder(path, false);
    try {
        if (builder.Build(document, holder.transform())) return true;
        error = builder.error();
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
    }
    return false;
}

GameObject* Instantiate(const Template& original, Transform* parent, bool worldPositionStays) {
    const json& data = original.data();
    auto objects = data.is_object() ? data.find("objects") : data.end();
    if (objects == data.end() || !objects->is_array() || objects->size() != 1) {
        Log::Error("Instantiate failed: " + original.source() + ": a template has exactly one root object");
        return nullptr;
    }
    std::vector<GameObject*> roots;
    std::string error;
    if (!BuildAndPlace(data, original.source(), false, parent, worldPositionStays, roots, error)) {
        Log::Error("Instantiate failed: " + error);
        return nullptr;
    }
    return roots.front();
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate: the object to copy is null");
        return nullptr;
    }
    json document;
    std::string error;
    if (!TreeWriter().Write(*original, document, error)) {
        Log::Error("Instantiate: cannot copy " + error);
        return nullptr;
    }
    document["objects"][0]["name"] = original->name() + "(Clone)";
    std::vector<GameObject*> roots;
    if (!BuildAndPlace(document, "copy of '" + original->name() + "'", true, parent, false, roots, error)) {
        Log::Error("Instantiate failed: " + error);
        return nullptr;
    }
    return roots.front();
}

}  // namespace Engine
