// The public calls of scene data: loading scene files, parsing and instantiating templates,
// copying live objects and writing a component's fields. The work is split by job:
//   scenedata_values     plain JSON values, read with precise errors and written back
//   scenedata_references {"ref": id} to objects
//   scenedata_reader     a "fields" object into a component, in two passes
//   scenedata_writer     a component into a "fields" object
//   scenedata_builder    whole documents, built inactive, then placed
//   scenedata_copy       live trees copied in memory through the field declarations
#include "engine/core/scenedata.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scenedata_builder.h"
#include "engine/core/scenedata_copy.h"
#include "engine/core/scenedata_reader.h"
#include "engine/core/scenedata_writer.h"

namespace Engine {

namespace {

using SceneJson::json;

// Returns no value only when the file cannot be opened. An empty file gives an empty string, which
// ParseJson then rejects, so the two cases end in different errors. Binary mode hands the parser
// the bytes as they are on disk.
std::optional<std::string> ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With the root "assets" and the path "maps/one.json" the result is "assets/maps/one.json"; an
// empty root leaves the path as given.
std::string AssetPath(const std::string& path) {
    const std::string& root = SceneManager::AssetsRoot();
    return root.empty() ? path : root + "/" + path;
}

// The JSON library reports bad text by throwing; this turns the throw into false and a message
// that starts with the source. `out` is assigned only after a full parse, so bad text leaves it as
// it was.
bool ParseJson(std::string_view text, const std::string& source, json& out, std::string& error) {
    try {
        out = json::parse(text.begin(), text.end());
        return true;
    } catch (const json::exception& e) {
        error = source + ": not valid JSON: " + e.what();
        return false;
    }
}

}  // namespace

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string source,
                                                std::string& error) {
    json data;
    if (!ParseJson(text, source, data, error)) return nullptr;
    // Only the shape of the root list is checked here. The keys, types and fields of the object
    // itself are checked by the builder at each Instantiate, so a template that parsed can still
    // fail there.
    auto objects = data.is_object() ? data.find("objects") : data.end();
    if (!data.is_object() || objects == data.end() || !objects->is_array() || objects->size() != 1) {
        error = source + ": a template needs \"objects\" with exactly one root object";
        return nullptr;
    }
    // The moves come last because the error messages above still need `source`.
    return std::make_shared<const Template>(std::move(source), std::move(data));
}

bool SceneFile::LoadTextInto(std::string_view text, std::string_view source, Scene scene,
                             std::string& error) {
    const std::string name(source);
    // The builder creates its roots without naming a scene, so they join the creation scene
    // whatever is passed here. Any other scene would stay unfilled, hence the refusal before
    // parsing.
    if (!scene.IsValid() || scene.data() != SceneManager::CreationScene()) {
        error = name + ": the scene to fill must be the one new objects join";
        return false;
    }
    json document;
    if (!ParseJson(text, name, document, error)) return false;
    std::vector<GameObject*> roots;
    return SceneJson::BuildAndPlace(document, name, nullptr, false, roots, error);
}

bool SceneFile::LoadInto(const std::string& path, Scene scene, std::string& error) {
    std::optional<std::string> text = ReadFile(AssetPath(path));
    if (!text) {
        error = path + ": the file cannot be read";
        return false;
    }
    // From here on errors name the path as the caller gave it, without the assets root.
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
    // Place is never called on this staging, so the roots stay inactive and its destructor
    // destroys them on return, whether the build succeeded or stopped halfway.
    SceneJson::Staging staging;
    return SceneJson::Build(document, path, staging, error);
}

nlohmann::json WriteFields(Component& component, const std::function<nlohmann::json(const Object*)>& encode) {
    SceneJson::JsonFieldWriter writer(encode);
    component.VisitFields(writer);
    // The move is spelled out because `fields` is a member of a local, which a plain return would
    // copy.
    return std::move(writer.fields);
}

bool ReadPlainFields(const nlohmann::json& fields, const std::function<void(FieldVisitor&)>& visit,
                     std::string& error) {
    if (!fields.is_object()) {
        error = "\"fields\" must be an object, found " + std::string(fields.type_name());
        return false;
    }
    // There is no id table outside a scene document, so the resolver gets null and only the values
    // pass is run.
    const SceneJson::ReferenceResolver resolver(nullptr);
    SceneJson::JsonFieldReader reader(fields, SceneJson::JsonFieldReader::Pass::Values, resolver);
    try {
        visit(reader);
    } catch (const std::exception& e) {
        error = std::string("reading the fields threw: ") + e.what();
        return false;
    }
    if (!reader.error().empty()) {
        error = reader.error();
        return false;
    }
    // This runs only after a visit without errors, so a bad value is reported ahead of an unknown
    // key. Nothing here undoes values the visit has already stored when either check fails.
    if (std::string key = reader.UnclaimedKey(); !key.empty()) {
        error = "unknown field '" + key + "'";
        return false;
    }
    return true;
}

GameObject* Instantiate(const Template& original, Transform* parent, bool worldPositionStays) {
    const json& data = original.data();
    auto objects = data.is_object() ? data.find("objects") : data.end();
    // The Template constructor takes any JSON, so the shape is tested again for templates that did
    // not come from Parse.
    if (objects == data.end() || !objects->is_array() || objects->size() != 1) {
        Log::Error("Instantiate failed: " + original.source() + ": a template has exactly one root object");
        return nullptr;
    }
    std::vector<GameObject*> roots;
    std::string error;
    if (!SceneJson::BuildAndPlace(data, original.source(), parent, worldPositionStays, roots, error)) {
        Log::Error("Instantiate failed: " + error);
        return nullptr;
    }
    // The check above let exactly one entry through and the builder makes one root per entry, so
    // there is a front element.
    return roots.front();
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate: the object to copy is null");
        return nullptr;
    }
    SceneJson::Staging staging;
    std::string error;
    GameObject* copy = nullptr;
    try {
        copy = SceneJson::CopyTree(*original, staging, error);
    } catch (const std::exception& e) {
        // `copy` is still null after a throw, so both kinds of failure reach the same log line
        // below.
        error = e.what();
    }
    if (!copy) {
        Log::Error("Instantiate failed: copy of '" + original->name() + "': " + error);
        return nullptr;
    }
    // The name is set before Place, while the copy is still inactive, so code run by activation
    // already sees it. Copying "Enemy" gives "Enemy(Clone)", and copying that gives
    // "Enemy(Clone)(Clone)".
    copy->SetName(original->name() + "(Clone)");
    staging.Place(parent, false);
    return copy;
}

}  // namespace Engine
