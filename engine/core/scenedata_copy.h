// Copies a live object tree in memory through the components' field declarations.
// Private to the scene data files; Instantiate(GameObject*) in scenedata.h is its door.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/scenedata_builder.h"

namespace Engine::SceneJson {

// Builds a copy of `original` and its children as a root of `staging` (so nothing wakes):
// the same names, tags, layers, active flags, placements, components and field values;
// references and event targets inside the tree point to the copies, those outside it stay.
// Null with `error` ("object '<name>', component <type>: field '<name>': ...") at the
// first fault; what was built stays in the staging for it to destroy.
GameObject* CopyTree(GameObject& original, Staging& staging, std::string& error);

}  // namespace Engine::SceneJson
