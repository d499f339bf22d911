// Scene data's plain values in JSON, behind scenedata_values.h.
#include "engine/core/scenedata_values.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace Engine::SceneJson {

// Converts between JSON and the plain field types, refusing a value of the wrong kind or range
// with false and an error that callers prefix with its position. Int reading narrows what
// ReadInt64 accepts, and the small float structs share ReadMembers, which reads each number
// through the float overload. WriteValue turns those structs into full arrays, a form ReadMembers
// takes back.
bool ReadValue(const json& j, bool& out, std::string& error) {
    if (!j.is_boolean()) {
        error = "expected true or false, found " + std::string(j.type_name());
        return false;
    }
    out = j.get<bool>();
    return true;
}

// The library also counts unsigned numbers as integers, so they are tested first; otherwise
// 9223372036854775808, one above INT64_MAX, would turn negative in the conversion.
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
    // The test is on the stored kind, not the value, so 2.0 is refused as a fraction too.
    error = "expected an integer, found " + std::string(j.is_number() ? "a fraction" : j.type_name());
    return false;
}

bool ReadValue(const json& j, int& out, std::string& error) {
    std::int64_t v = 0;
    if (!ReadInt64(j, v, error)) return false;
    // 3000000000 fits 64 bits but exceeds INT_MAX, 2147483647, and would change value in the cast.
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
    // The range is tested as a double, before the cast, because converting a double beyond float's
    // range is undefined. 1e39 is a finite double but is refused here.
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

namespace {

// Ties a key to the float it fills, so ReadMembers writes straight into the caller's struct.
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
        // Array items pair with members by position, so the order of the list passed in is part of
        // the data format.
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
    // The required count applies to arrays only: {"y": 5} sets y alone, and {} succeeds without
    // changing anything.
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

}  // namespace

bool ReadValue(const json& j, Vector2& v, std::string& error) {
    return ReadMembers(j, {{"x", &v.x}, {"y", &v.y}}, 2, error);
}
// Two numbers are enough: [1, 2] sets x and y and keeps z, which in a ReadList item is the
// value-initialized one.
bool ReadValue(const json& j, Vector3& v, std::string& error) {
    return ReadMembers(j, {{"x", &v.x}, {"y", &v.y}, {"z", &v.z}}, 2, error);
}
// Alpha may be left out, so [1, 0, 0] keeps the current a.
bool ReadValue(const json& j, Color& c, std::string& error) {
    return ReadMembers(j, {{"r", &c.r}, {"g", &c.g}, {"b", &c.b}, {"a", &c.a}}, 3, error);
}
bool ReadValue(const json& j, Rect& r, std::string& error) {
    return ReadMembers(j, {{"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}}, 4, error);
}

json WriteValue(bool v) {
    return v;
}
json WriteValue(int v) {
    return v;
}
// JSON numbers are stored as doubles, so 0.1f may print with extra digits but reads back as the
// same float.
json WriteValue(float v) {
    return v;
}
json WriteValue(const std::string& v) {
    return v;
}
// A braced list of numbers becomes a JSON array, here [x, y]; the library builds an object only
// from pairs that start with a string.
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

// Whatever is not a Component gets the fixed name, including null, for which the cast gives null.
std::string Describe(const Object* object) {
    if (auto* c = dynamic_cast<const Component*>(object)) return std::string(c->TypeName());
    return "GameObject";
}

}  // namespace Engine::SceneJson
