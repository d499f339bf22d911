// Scene data files and object templates: JSON that lists objects with their transform,
// components and children, read through the components' field declarations.
//
//   {"objects": [{"id": 1, "name": "Player", "tag": "Player", "active": true, "layer": 0,
//                 "transform": {"position": [0, 1, 0]},        (or "rectTransform": {...})
//                 "components": [{"type": "Mover", "id": 2, "enabled": true,
//                                 "fields": {"speed": 2.5, "target": {"ref": 3}}}],
//                 "children": [...]}]}
//
// Ids are integers unique in the file, shared by objects and components; {"ref": id}
// names one (a component field given an object takes that object's component of its type),
// null clears a reference. Vector2/Vector3/Color/Rect are arrays ([x, y], [r, g, b, a]) or
// objects with their member names. An enumeration is the name of its value ("Filled"); its
// number is accepted only where the field declares its values as documented numbers. An
// array of records is a list of objects, each with the record's fields ({"x": 16, "y": 9}).
// An event field is a list of
// {"target": {"ref": id}, "operation": "Play", "argument": 3} (argument left out for none).
// Names must be exact: an unknown key, type, field, operation or id fails the whole load,
// leaving nothing behind, with an error naming the file, the object and the field.
// Everything is built inactive and references are wired before any Awake runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace Engine {

// A parsed object template: scene data with exactly one root object.
class Template {
public:
    // `source` names the data in error messages (usually its file).
    Template(std::string source, nlohmann::json data) : source_(std::move(source)), data_(std::move(data)) {}
    const std::string& source() const { return source_; }
    const nlohmann::json& data() const { return data_; }

    // Parses template text; null (with `error`) when it is not JSON with one root object.
    static std::shared_ptr<const Template> Parse(std::string_view text, std::string source,
                                                 std::string& error);

private:
    std::string source_;
    nlohmann::json data_;
};

class SceneFile {
public:
    // Fills `scene` from a scene data file, `path` relative to SceneManager::AssetsRoot().
    // Matches SceneManager::ContentLoader: the scene must be the one new objects join
    // (the scene manager arranges that). False with `error` when anything is wrong; the
    // caller logs it (the scene manager does).
    static bool LoadInto(const std::string& path, Scene scene, std::string& error);
    // The same from text; `source` names it in errors.
    static bool LoadTextInto(std::string_view text, std::string_view source, Scene scene, std::string& error);
    // Builds a scene or template file (relative to the assets root) in a hidden, inactive
    // place and throws it away: true when it would load. No component wakes.
    static bool ValidateFile(const std::string& path, std::string& error);
};

// The component's fields as a scene data "fields" object. `encode` writes each reference
// (null for none), for instance as {"ref": id} from the caller's own id table.
nlohmann::json WriteFields(Component& component, const std::function<nlohmann::json(const Object*)>& encode);

// Reads a "fields" object of plain values into anything with a field declaration (assets
// kept outside scene files, such as timeline clips). References and events are not read.
// False with `error` ("field '<name>': ...", "unknown field '<key>'") when a value does not fit.
bool ReadPlainFields(const nlohmann::json& fields, const std::function<void(FieldVisitor&)>& visit,
                     std::string& error);
// Builds a copy of the template. With a parent, it becomes the parent's child keeping its
// local placement, or its world placement with worldPositionStays. Without one it is a
// root of the active scene. Awake and OnEnable run once the whole copy is wired.
// Null (with the error logged) when the template does not load.
GameObject* Instantiate(const Template& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
// Copies a live object and its children in memory through their field declarations;
// references and event targets inside the copied tree point to the copies, those outside
// it stay as they are. The copy is named "<name>(Clone)" and keeps its local placement
// under `parent`. Every copied component type must be registered. Null (with the error
// logged, naming the object, component and field) when a copy cannot be made.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

}  // namespace Engine
