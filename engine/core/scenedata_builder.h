// Builds scene data (objects, components, fields, references) with its roots inactive, so
// that nothing wakes before everything is wired, then places the roots. Private to the
// scene data files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scenedata_values.h"

namespace Engine::SceneJson {

// The roots of what is being built. Each starts inactive, so that nothing wakes before
// everything is wired, and keeps the active flag it is to get. Roots not placed are
// destroyed with the staging, so a failed build leaves nothing behind. (Building needs no
// holder object: destroying one would sweep the world's update lists on every copy.)
class Staging {
public:
    Staging() = default;
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging();

    // A new root of the scene new objects join, inactive until placed.
    GameObject* AddRoot(std::string_view name, bool active);
    const std::vector<GameObject*>& roots() const { return roots_; }
    // Moves the roots under `parent` (null: they stay roots of their scene), then gives
    // each its active flag, in order; the staging lets go of them.
    std::vector<GameObject*> Place(Transform* parent, bool worldPositionStays);

private:
    std::vector<GameObject*> roots_;
    std::vector<bool> active_;
};

// Builds a document into `staging`: objects, components and plain values first, then
// references and events once every id exists. False with `error` ("<source>: <object>,
// <component>: field '<name>': ...") at the first fault.
bool Build(const json& document, const std::string& source, Staging& staging, std::string& error);

// Build, then Place.
bool BuildAndPlace(const json& document, const std::string& source, Transform* parent,
                   bool worldPositionStays, std::vector<GameObject*>& roots, std::string& error);

}  // namespace Engine::SceneJson
