// The two-pass builder behind scenedata_builder.h.
#include "engine/core/scenedata_builder.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>

#include "engine/core/fields.h"
#include "engine/core/scenedata_reader.h"
#include "engine/core/typeregistry.h"

namespace Engine::SceneJson {

namespace {

// One document: objects, components and plain values in the values pass, then references
// and events in the references pass, once every id exists.
class Builder {
public:
    // The staging is held by reference and must outlive the builder. It owns the roots made here,
    // also those of a build that fails.
    Builder(std::string source, Staging& staging) : source_(std::move(source)), staging_(staging) {}

    // Stops at the first fault and leaves whatever was built so far in the staging, whose
    // destructor removes it.
    bool Build(const json& document) {
        if (!document.is_object()) return Fail("the data", "expected a JSON object with \"objects\"");
        for (const auto& item : document.items())
            if (item.key() != "objects") return Fail("the data", "unknown key '" + item.key() + "'");
        auto objects = document.find("objects");
        if (objects == document.end() || !objects->is_array())
            return Fail("the data", "\"objects\" must be an array");
        for (std::size_t i = 0; i < objects->size(); ++i) {
            if (!BuildObject((*objects)[i], nullptr, 0, "objects[" + std::to_string(i) + "]")) return false;
        }
        // The table is complete only now, which is what lets the first object refer to an id that
        // appears in the last one. Wiring references inside the loop above would fail on such
        // forward references.
        const ReferenceResolver resolver(&ids_);
        for (const Pending& p : pending_) {
            JsonFieldReader reader(*p.fields, JsonFieldReader::Pass::References, resolver);
            // Undeclared keys are not looked for again, since ReadFields checked the same JSON
            // object before the component was queued.
            if (!Visit(*p.component, reader, p.context)) return false;
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    // Work kept for the references pass. `fields` points into the document, which must therefore
    // stay alive and unchanged until Build returns; `context` is stored because the object's place
    // in the tree is no longer at hand by then.
    struct Pending {
        Component* component;
        const json* fields;
        std::string context;
    };

    // Returns false so that callers can write `return Fail(...)`. A message reads like
    // "level.json: object 'Player' (id 1): duplicate id 1".
    bool Fail(const std::string& context, const std::string& message) {
        error_ = source_ + ": " + context + ": " + message;
        return false;
    }

    // Runs one reader over one component and turns both a throw and a reader error into a failure
    // with context. `plainTransform` may be true only for a component that is a Transform, because
    // the cast below is unchecked.
    bool Visit(Component& component, JsonFieldReader& reader, const std::string& context,
               bool plainTransform = false) {
        try {
            // The qualified call skips virtual dispatch, so only the fields Transform itself
            // declares are visited, even on a derived transform.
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
        // Ids are still being collected during this pass, so there is no table to resolve against
        // yet.
        const ReferenceResolver resolver(nullptr);
        JsonFieldReader reader(fields, JsonFieldReader::Pass::Values, resolver);
        if (!Visit(component, reader, context, plainTransform)) return false;
        if (std::string key = reader.UnclaimedKey(); !key.empty())
            return Fail(context, "unknown field '" + key + "'");
        return true;
    }

    // The id is optional. Objects and components share one table, so an object with id 1 and a
    // component with id 1 collide; emplace keeps the first entry and reports the second as the
    // duplicate.
    bool AddId(const json& j, Object* object, const std::string& context) {
        auto it = j.find("id");
        if (it == j.end()) return true;
        std::int64_t id = 0;
        std::string error;
        if (!ReadInt64(*it, id, error)) return Fail(context, "\"id\": " + error);
        if (!ids_.emplace(id, object).second) return Fail(context, "duplicate id " + std::to_string(id));
        return true;
    }

    // A missing key counts as success and leaves `out` untouched, so callers put the default in
    // the variable first.
    template <class T>
    bool ReadKey(const json& j, const char* key, T& out, const std::string& context) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        std::string error;
        if (!ReadValue(*it, out, error)) return Fail(context, std::string("\"") + key + "\": " + error);
        return true;
    }

    // Gives " (id 7)" for an integer id and an empty string otherwise. A malformed id is not
    // reported here, as this only builds error text; AddId does that later.
    static std::string IdSuffix(const json& j) {
        auto it = j.find("id");
        return it != j.end() && it->is_number_integer()
                   ? " (id " + std::to_string(it->get<std::int64_t>()) + ")"
                   : std::string();
    }

    // The counterpart of Fail for functions that return a pointer.
    GameObject* FailObject(const std::string& context, const std::string& message) {
        Fail(context, message);
        return nullptr;
    }

    // Builds an object with its whole subtree, depth first. Until the name is read, errors locate
    // the object by `where`, for instance "objects[0].children[2]"; after that they use its name
    // and id. A null result may leave a half-built object behind, which goes away with its staged
    // root.
    GameObject* BuildObject(const json& j, Transform* parent, int depth, const std::string& where) {
        if (!j.is_object()) return FailObject("object at " + where, "expected an object");
        // Roots have depth 0 and a depth equal to kMaxDepth still passes. The limit bounds the
        // recursion, which otherwise follows the input.
        if (depth > kMaxDepth) return FailObject("object at " + where, "children nest too deep");
        std::string name = "GameObject";
        if (!ReadKey(j, "name", name, "object at " + where)) return nullptr;
        const std::string context = "object '" + name + "'" + IdSuffix(j);
        static constexpr std::string_view kKeys[] = {
            "id", "name", "tag", "active", "layer", "transform", "rectTransform", "components", "children"};
        // The keys, tag, layer and active flag are all checked before the object is created, so
        // these faults add nothing to the staging.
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

        GameObject* object = nullptr;
        // A root goes through the staging, which holds it inactive and remembers its flag. A child
        // can take its own flag at once, because the inactive root above it keeps it from waking.
        if (depth == 0) {
            object = staging_.AddRoot(name, active);
        } else {
            object = GameObject::Create(name, parent);
            object->SetActive(active);
        }
        object->SetTag(tag);
        object->SetLayer(layer);
        if (!AddId(j, object, context)) return nullptr;
        // The transform comes before components and children. Children are attached to whatever
        // object->transform() returns further down, so the rect transform has to be in place
        // first.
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
        // A reference into the document, not a copy; it stays usable because the document is not
        // changed during the build.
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
        // The object already has its transform, so a registered transform type is refused here;
        // `created` is still owned locally and is freed on return.
        if (dynamic_cast<Transform*>(created.get()))
            return Fail(context, "a transform is given with \"transform\" or \"rectTransform\"");
        // The flag is set before attaching, so the component joins the object with its final
        // enabled state. Attaching hands ownership to the object and leaves only a raw pointer
        // here.
        created->SetEnabled(enabled);
        Component* component = object.AttachComponent(std::move(created));
        if (!AddId(j, component, context)) return false;
        if (auto fields = j.find("fields"); fields != j.end()) {
            if (!ReadFields(*component, *fields, context)) return false;
            // Queued only once the values pass has succeeded, and only for components that have
            // "fields". The list keeps document order, so references are wired in that order too.
            pending_.push_back({component, &*fields, context});
        }
        return true;
    }

    std::string source_;
    Staging& staging_;
    IdTable ids_;
    std::vector<Pending> pending_;
    std::string error_;
};

}  // namespace

// Place empties `roots_`, so this destroys only roots that were never placed.
Staging::~Staging() {
    for (GameObject* root : roots_) Object::DestroyImmediate(root);
}

// Switched off right after creation, before the caller can attach a component. The wanted flag is
// only noted in `active_`, which runs parallel to `roots_`: entry i of one belongs to entry i of
// the other.
GameObject* Staging::AddRoot(std::string_view name, bool active) {
    GameObject* root = GameObject::Create(name);
    root->SetActive(false);
    roots_.push_back(root);
    active_.push_back(active);
    return root;
}

std::vector<GameObject*> Staging::Place(Transform* parent, bool worldPositionStays) {
    // The roots leave the staging before anything else happens, so its destructor no longer
    // touches them even if a later step throws.
    std::vector<GameObject*> placed = std::move(roots_);
    roots_.clear();
    if (parent)
        for (GameObject* root : placed) root->transform()->SetParent(parent, worldPositionStays);
    // Activation comes after every root has its parent, so components wake in their final place.
    // With the flags {true, false} the first root wakes and the second stays inactive.
    for (std::size_t i = 0; i < placed.size(); ++i) placed[i]->SetActive(active_[i]);
    active_.clear();
    return placed;
}

// Errors from the builder already start with the source, while an exception that escapes it gets
// the prefix here.
bool Build(const json& document, const std::string& source, Staging& staging, std::string& error) {
    Builder builder(source, staging);
    try {
        if (builder.Build(document)) return true;
        error = builder.error();
    } catch (const std::exception& e) {
        error = source + ": " + e.what();
    }
    return false;
}

bool BuildAndPlace(const json& document, const std::string& source, Transform* parent,
                   bool worldPositionStays, std::vector<GameObject*>& roots, std::string& error) {
    // The staging is local, so a failed build is destroyed on return, with `roots` left as the
    // caller passed it.
    Staging staging;
    if (!Build(document, source, staging, error)) return false;
    roots = staging.Place(parent, worldPositionStays);
    return true;
}

}  // namespace Engine::SceneJson
