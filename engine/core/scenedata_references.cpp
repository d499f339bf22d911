// Reference resolution behind scenedata_references.h.
#include "engine/core/scenedata_references.h"

namespace Engine::SceneJson {

// Accepts null, or an object whose sole key is "ref" with a 64-bit integer, and looks that id up
// in the table.
bool ReferenceResolver::Resolve(const json& j, Object*& out, std::string& error) const {
    out = nullptr;
    if (j.is_null()) return true;
    if (j.is_object() && j.size() == 1 && j.contains("ref")) {
        std::int64_t id = 0;
        if (!ReadInt64(j["ref"], id, error)) {
            error = "\"ref\": " + error;
            return false;
        }
        // Without a table the id is not looked up, so {"ref": 99} succeeds with a null result.
        if (!ids_) return true;
        auto it = ids_->find(id);
        if (it == ids_->end()) {
            error = "unknown reference id " + std::to_string(id);
            return false;
        }
        out = it->second;
        return true;
    }
    error = "expected {\"ref\": id} or null";
    return false;
}

}  // namespace Engine::SceneJson
