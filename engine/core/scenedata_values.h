// Scene data's plain values in JSON: reading them with an error that says what was found,
// and writing them back. Private to the scene data files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine::SceneJson {

using json = nlohmann::json;

// Children nest at most this deep; deeper data is refused rather than risking the stack.
constexpr int kMaxDepth = 128;

// Each reader leaves `out` alone and sets `error` when the value does not fit.
bool ReadValue(const json& j, bool& out, std::string& error);
bool ReadInt64(const json& j, std::int64_t& out, std::string& error);
bool ReadValue(const json& j, int& out, std::string& error);
bool ReadValue(const json& j, float& out, std::string& error);
bool ReadValue(const json& j, std::string& out, std::string& error);
// Vector2/Vector3/Color/Rect: an array of numbers ([x, y], [r, g, b, a]) or an object with
// some of the member names; members left out keep their values.
bool ReadValue(const json& j, Vector2& out, std::string& error);
bool ReadValue(const json& j, Vector3& out, std::string& error);
bool ReadValue(const json& j, Color& out, std::string& error);
bool ReadValue(const json& j, Rect& out, std::string& error);

// A whole list, replacing `out` only when every item reads.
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

json WriteValue(bool v);
json WriteValue(int v);
json WriteValue(float v);
json WriteValue(const std::string& v);
json WriteValue(Vector2 v);
json WriteValue(Vector3 v);
json WriteValue(Color c);
json WriteValue(Rect r);

template <class T>
json WriteList(const std::vector<T>& values) {
    json out = json::array();
    for (const auto& v : values) out.push_back(WriteValue(static_cast<T>(v)));
    return out;
}

// "GameObject" or the component's type name, for messages.
std::string Describe(const Object* object);

}  // namespace Engine::SceneJson
