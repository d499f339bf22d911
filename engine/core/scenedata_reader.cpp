// Reading a "fields" object through a component's field declaration, behind scenedata_reader.h.
#include "engine/core/scenedata_reader.h"

#include <algorithm>

#include "engine/core/typeregistry.h"

namespace Engine::SceneJson {

namespace {

// Fills a component from one JSON "fields" object as the component's field declaration calls back
// here field by field. Each callback starts at Claim, which finds the key and, in the values pass,
// notes the name so that UnclaimedKey can report leftovers afterwards. The first failure stays in
// error_ and makes Claim return null from then on, so the rest of the visit changes nothing.
// Records recurse through a nested reader, while references, event targets and object arguments go
// through the shared resolver.
std::string KnownNames(std::span<const EnumValue> values, bool withNumbers) {
    std::string known;
    for (const EnumValue& v : values) {
        if (!known.empty()) known += ", ";
        known += v.name;
        if (withNumbers) known += " (" + std::to_string(v.value) + ")";
    }
    return known;
}

}  // namespace

// Null means the key is absent or an earlier field failed. Callers return on it, so a field
// missing from the data keeps the value it had.
const json* JsonFieldReader::Claim(std::string_view name) {
    // Only the values pass looks for keys nobody claimed.
    if (pass_ == Pass::Values) {
        if (claimed_.empty()) claimed_.reserve(16);
        claimed_.emplace_back(name);
    }
    if (!error_.empty()) return nullptr;
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &*it;
}

void JsonFieldReader::Fail(std::string_view name, const std::string& message) {
    if (error_.empty()) error_ = "field '" + std::string(name) + "': " + message;
}

// Run it after the whole visit. In the references pass claimed_ stays empty, so the first key
// would be reported even if a field had read it. The JSON library keeps object keys sorted, so
// "first" is by name, not by place in the file.
std::string JsonFieldReader::UnclaimedKey() const {
    for (const auto& item : fields_.items())
        if (std::find(claimed_.begin(), claimed_.end(), item.key()) == claimed_.end()) return item.key();
    return {};
}

void JsonFieldReader::EnumField(std::string_view name, int& value, std::span<const EnumValue> values,
                                EnumNumbers numbers) {
    const json* j = Claim(name);
    if (!j || pass_ != Pass::Values) return;
    const bool byNumber = numbers == EnumNumbers::Accepted;
    if (j->is_string()) {
        const auto& text = j->get_ref<const std::string&>();
        for (const EnumValue& v : values)
            if (v.name == text) {
                value = v.value;
                return;
            }
        return Fail(name, "unknown value '" + text + "' (one of: " + KnownNames(values, byNumber) + ")");
    }
    // A number must equal a listed value: with 0, 1 and 2 listed, 7 is refused as unknown, and 1.5
    // fails in ReadValue. When numbers are not accepted, even a listed one falls through to the
    // last message.
    if (j->is_number() && byNumber) {
        int number = 0;
        std::string error;
        if (!ReadValue(*j, number, error)) return Fail(name, error);
        for (const EnumValue& v : values)
            if (v.value == number) {
                value = number;
                return;
            }
        return Fail(name, "unknown value " + std::to_string(number) +
                              " (one of: " + KnownNames(values, byNumber) + ")");
    }
    Fail(name, std::string(byNumber ? "expected the name or number of a value, found "
                                    : "expected the name of a value, found ") +
                   (j->is_number() ? "a number" : j->type_name()) +
                   " (one of: " + KnownNames(values, byNumber) + ")");
}

void JsonFieldReader::Reference(std::string_view name, const ReferenceAccess& reference) {
    const json* j = Claim(name);
    if (!j) return;
    Object* object = nullptr;
    std::string error;
    if (!resolver_.Resolve(*j, object, error)) return Fail(name, error);
    // The pass is tested first, so the values pass reports a malformed reference but never calls
    // set. A false from set is reported as a type mismatch.
    if (pass_ == Pass::References && !reference.set(reference.handle, object))
        Fail(name,
             "the reference names a " + Describe(object) + ", not a " + std::string(reference.typeName));
}

void JsonFieldReader::ReferenceList(std::string_view name, const ReferenceListAccess& list) {
    const json* j = Claim(name);
    if (!j) return;
    if (!j->is_array()) return Fail(name, "expected an array, found " + std::string(j->type_name()));
    // Items resolve into a temporary first, so an unknown id leaves the component's list as it
    // was. A wrong type shows up only in the last loop, after the resize and with earlier items
    // already set.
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

void JsonFieldReader::RecordList(std::string_view name, const RecordListAccess& records) {
    const json* j = Claim(name);
    if (!j) return;
    if (!j->is_array())
        return Fail(name, "expected an array of records, found " + std::string(j->type_name()));
    // Checking the form of every item before the reset keeps the old records when the data is
    // malformed.
    for (std::size_t i = 0; i < j->size(); ++i)
        if (!(*j)[i].is_object())
            return Fail(name, "item " + std::to_string(i) + ": expected an object, found " +
                                  std::string((*j)[i].type_name()));
    // The values pass starts every record from its default; the references pass finds
    // them in place.
    if (pass_ == Pass::Values) records.reset(records.list, j->size());
    // The loop below visits by the data's index, so the counts must agree. With 3 items in the
    // data and 2 records in place, index 2 would be past the end.
    if (records.size(records.list) != j->size()) return Fail(name, "the records changed between the passes");
    for (std::size_t i = 0; i < j->size(); ++i) {
        // The nested reader has its own claims and error, so keys are checked per record and
        // messages nest: "field 'a': item 2: field 'b': ...".
        JsonFieldReader item((*j)[i], pass_, resolver_);
        records.visit(records.list, i, item);
        if (!item.error().empty()) return Fail(name, "item " + std::to_string(i) + ": " + item.error());
        // The outer reader claims only the list's own name, so unknown keys inside a record have
        // to be caught here.
        if (std::string key = pass_ == Pass::Values ? item.UnclaimedKey() : std::string(); !key.empty())
            return Fail(name, "item " + std::to_string(i) + ": unknown field '" + key + "'");
    }
}

void JsonFieldReader::Field(std::string_view name, PersistentEvent& event) {
    const json* j = Claim(name);
    if (!j) return;
    if (!j->is_array())
        return Fail(name, "expected an array of entries, found " + std::string(j->type_name()));
    // Clearing makes the data's entries replace the existing ones instead of adding to them. It
    // waits for the references pass because entries are added only then.
    if (pass_ == Pass::References) event.ClearPersistent();
    for (std::size_t i = 0; i < j->size(); ++i) {
        std::string error;
        if (!ReadEntry((*j)[i], event, error)) return Fail(name, "entry " + std::to_string(i) + ": " + error);
    }
}

// Without an id table this checks only the entry's form and leaves the event alone; with one it
// also finds the operation and adds the entry.
bool JsonFieldReader::ReadEntry(const json& e, PersistentEvent& event, std::string& error) const {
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
    // The operation, and with it the argument's kind, can be looked up only on a real target. The
    // values pass therefore ends here, and a wrong argument is reported in the references pass.
    if (!resolver_.resolving()) return true;
    // A null target has a valid form, so it passes the values pass and is refused here.
    if (!target) {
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
    const bool absent = argumentKey == e.end() || argumentKey->is_null();
    // An entry of the event's own argument kind may leave it out: each call then passes its own.
    if (absent && found->argument != ArgumentKind::None && found->argument == event.dynamicKind())
        return event.AddPersistent(target, opName, std::move(argument), error);
    // An absent argument can still arrive here: kind None accepts it, Object turns it into a
    // handle made from null, and the other kinds refuse it.
    if (!ReadArgument(absent ? nullptr : &*argumentKey, found->argument, argument, error)) {
        error = "operation '" + opName + "': " + error;
        return false;
    }
    return event.AddPersistent(target, opName, std::move(argument), error);
}

bool JsonFieldReader::ReadArgument(const json* j, ArgumentKind kind, EventArgument& out,
                                   std::string& error) const {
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
    // The type of the value passed in selects the ReadValue overload and what is stored: read(0.f)
    // turns a JSON 3 into the float 3, read(0) into an int. Dereferencing j is valid because an
    // absent argument has already been refused for these kinds.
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
            // A reference may name a component, in which case its game object is used. Both casts
            // give null for a null object, so the handle is then made from null.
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

}  // namespace Engine::SceneJson
