// Turns scene data's reference form into objects: {"ref": id} names an object or component
// by its id within the file, null names none. Private to the scene data files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/scenedata_values.h"

namespace Engine::SceneJson {

using IdTable = std::unordered_map<std::int64_t, Object*>;

class ReferenceResolver {
public:
    // Without an id table only the form is checked (the values pass) and every result is null.
    explicit ReferenceResolver(const IdTable* ids) : ids_(ids) {}

    bool Resolve(const json& j, Object*& out, std::string& error) const;
    bool resolving() const { return ids_ != nullptr; }

private:
    const IdTable* ids_;
};

}  // namespace Engine::SceneJson
