// The in-memory copy behind scenedata_copy.h. Each component's fields go through two
// visitors: one records the original's values on a tape in declaration order, the other
// plays the tape into the copy, mapping references that point into the copied tree.
#include "engine/core/scenedata_copy.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/scenedata_values.h"
#include "engine/core/typeregistry.h"

namespace Engine::SceneJson {

namespace {

// A struct rather than a bare pointer, so that this tape entry reads as a single reference. It
// holds the original's target; mapping to the copy happens only on playback.
struct ReferenceValue {
    Object* object;
};
// A slice of one of the tape's pools: offset 3 and count 2 mean entries 3 and 4. Offsets stay
// valid when a pool grows and moves, which pointers would not.
struct Range {
    std::size_t offset, count;
};
// Same layout as EntryRange but a separate type, so that the variant can tell a reference list
// from an event and playback notices a mix-up.
struct ReferenceRange : Range {};
struct EntryRange : Range {};
// Only the number of records. Their fields follow as ordinary values straight after it on the
// tape.
struct RecordCount {
    std::size_t count;
};
// Wraps the int so that an enumeration field and a plain int field do not match each other on
// playback.
struct EnumNumber {
    int value;
};

using TapeValue =
    std::variant<bool, int, float, std::string, Vector2, Vector3, Color, Rect, std::vector<bool>,
                 std::vector<int>, std::vector<float>, std::vector<std::string>, std::vector<Vector2>,
                 std::vector<Vector3>, std::vector<Color>, std::vector<Rect>, ReferenceValue, ReferenceRange,
                 EntryRange, RecordCount, EnumNumber>;

// One component's field values in the order its declaration visits them. Reference lists
// and event entries sit in pools of their own so that each field does not allocate.
struct Tape {
    std::vector<TapeValue> values;
    std::vector<Object*> references;
    std::vector<PersistentEvent::Entry> entries;

    // Clearing a vector keeps its capacity, so the next component usually records without
    // allocating for the vectors themselves.
    void Clear() {
        values.clear();
        references.clear();
        entries.clear();
    }
};

// Reads the original and writes the tape. Field names are dropped, because playback goes by order
// and type. A list of two records with two int fields each becomes five values: RecordCount{2} and
// then four ints.
class Recorder final : public FieldVisitor {
public:
    explicit Recorder(Tape& tape) : tape_(tape) {}

    using FieldVisitor::Field;
    void Field(std::string_view, bool& v) override { Put(v); }
    void Field(std::string_view, int& v) override { Put(v); }
    void Field(std::string_view, float& v) override { Put(v); }
    void Field(std::string_view, std::string& v) override { Put(v); }
    void Field(std::string_view, Vector2& v) override { Put(v); }
    void Field(std::string_view, Vector3& v) override { Put(v); }
    void Field(std::string_view, Color& v) override { Put(v); }
    void Field(std::string_view, Rect& v) override { Put(v); }
    void Field(std::string_view, std::vector<bool>& v) override { Put(v); }
    void Field(std::string_view, std::vector<int>& v) override { Put(v); }
    void Field(std::string_view, std::vector<float>& v) override { Put(v); }
    void Field(std::string_view, std::vector<std::string>& v) override { Put(v); }
    void Field(std::string_view, std::vector<Vector2>& v) override { Put(v); }
    void Field(std::string_view, std::vector<Vector3>& v) override { Put(v); }
    void Field(std::string_view, std::vector<Color>& v) override { Put(v); }
    void Field(std::string_view, std::vector<Rect>& v) override { Put(v); }

    void Field(std::string_view, PersistentEvent& event) override {
        const auto& entries = event.persistentEntries();
        // The offset is taken before the insert, so it points at the first entry about to be
        // added. With 3 entries in the pool and 2 in this event the range is {3, 2}.
        Put(EntryRange{{tape_.entries.size(), entries.size()}});
        tape_.entries.insert(tape_.entries.end(), entries.begin(), entries.end());
    }
    // The number is copied as it is, with no lookup among the declared values.
    void EnumField(std::string_view, int& value, std::span<const EnumValue>, EnumNumbers) override {
        Put(EnumNumber{value});
    }
    void Reference(std::string_view, const ReferenceAccess& reference) override {
        Put(ReferenceValue{reference.get(reference.handle)});
    }
    void ReferenceList(std::string_view, const ReferenceListAccess& list) override {
        const std::size_t n = list.size(list.list);
        // As with events, the range is noted before the pool grows. An empty list still records a
        // range with count 0, so that playback can empty the copy's list.
        Put(ReferenceRange{{tape_.references.size(), n}});
        for (std::size_t i = 0; i < n; ++i) {
            ReferenceAccess item = list.at(list.list, i);
            tape_.references.push_back(item.get(item.handle));
        }
    }
    void RecordList(std::string_view, const RecordListAccess& records) override {
        const std::size_t n = records.size(records.list);
        Put(RecordCount{n});
        // Each record is visited with this same recorder, so lists nested inside records are
        // flattened in the same way.
        for (std::size_t i = 0; i < n; ++i) records.visit(records.list, i, *this);
    }

private:
    template <class T>
    void Put(const T& value) {
        // Naming the alternative stores exactly T, with no conversion among bool, int and float.
        // Take relies on this when it compares types.
        tape_.values.emplace_back(std::in_place_type<T>, value);
    }
    Tape& tape_;
};

// Originals and their copies, sorted by original once the tree is built.
using CopyMap = std::vector<std::pair<const Object*, Object*>>;

// An object inside the copied tree becomes its copy; one outside stays.
Object* Map(const CopyMap& map, Object* object) {
    if (!object) return nullptr;
    auto it = std::lower_bound(map.begin(), map.end(), object, [](const auto& entry, const Object* o) {
        return std::less<const Object*>()(entry.first, o);
    });
    return it != map.end() && it->first == object ? it->second : object;
}

// Writes the tape into the copy. `next_` moves on by one value per field taken, and the first
// error stops everything: Take then returns null, so later fields keep what they had.
class Player final : public FieldVisitor {
public:
    Player(const Tape& tape, const CopyMap& map) : tape_(tape), map_(map) {}

    using FieldVisitor::Field;
    void Field(std::string_view name, bool& v) override { Get(name, v); }
    void Field(std::string_view name, int& v) override { Get(name, v); }
    void Field(std::string_view name, float& v) override { Get(name, v); }
    void Field(std::string_view name, std::string& v) override { Get(name, v); }
    void Field(std::string_view name, Vector2& v) override { Get(name, v); }
    void Field(std::string_view name, Vector3& v) override { Get(name, v); }
    void Field(std::string_view name, Color& v) override { Get(name, v); }
    void Field(std::string_view name, Rect& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<bool>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<int>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<float>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<std::string>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<Vector2>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<Vector3>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<Color>& v) override { Get(name, v); }
    void Field(std::string_view name, std::vector<Rect>& v) override { Get(name, v); }

    void Field(std::string_view name, PersistentEvent& event) override {
        const EntryRange* range = Take<EntryRange>(name);
        if (!range) return;
        // Removes any entries the new component already has, so that it ends up with the recorded
        // ones alone.
        event.ClearPersistent();
        for (std::size_t i = 0; i < range->count; ++i) {
            const PersistentEvent::Entry& entry = tape_.entries[range->offset + i];
            Object* target = entry.target.Get();
            if (!target) continue;  // a target destroyed before the copy drops its entry
            // The tape is read-only during playback, so the argument is copied before its object
            // is remapped.
            EventArgument argument = entry.argument;
            // An argument that is a game object inside the copied tree must point to its copy,
            // just like the target. The cast holds because Map returns either the same object or
            // its partner, and game objects are paired with game objects. A null handle stays
            // null.
            if (auto* object = std::get_if<Handle<GameObject>>(&argument))
                *object = Handle<GameObject>(static_cast<GameObject*>(Map(map_, object->Get())));
            std::string error;
            // An entry that the event refuses ends the whole copy, with a message such as "field
            // 'onClick': entry 0: ...".
            if (!event.AddPersistent(Map(map_, target), entry.operation, std::move(argument), error))
                return Fail(name, "entry " + std::to_string(i) + ": " + error);
        }
    }
    void EnumField(std::string_view name, int& value, std::span<const EnumValue>, EnumNumbers) override {
        if (const EnumNumber* number = Take<EnumNumber>(name)) value = number->value;
    }
    void Reference(std::string_view name, const ReferenceAccess& reference) override {
        const ReferenceValue* read = Take<ReferenceValue>(name);
        if (read) Set(name, reference, read->object, std::string());
    }
    void ReferenceList(std::string_view name, const ReferenceListAccess& list) override {
        const ReferenceRange* range = Take<ReferenceRange>(name);
        if (!range) return;
        // The list gets its full size before any item is accessed, so each access refers to an
        // element that exists. The loop stops at the first item that does not fit.
        list.resize(list.list, range->count);
        for (std::size_t i = 0; i < range->count && error_.empty(); ++i)
            Set(name, list.at(list.list, i), tape_.references[range->offset + i],
                "item " + std::to_string(i) + ": ");
    }
    void RecordList(std::string_view name, const RecordListAccess& records) override {
        const RecordCount* count = Take<RecordCount>(name);
        if (!count) return;
        // The records are made first and then filled from the values that follow the count, in the
        // same nested order in which Recorder wrote them.
        records.reset(records.list, count->count);
        for (std::size_t i = 0; i < count->count && error_.empty(); ++i)
            records.visit(records.list, i, *this);
    }

    // After the visit: true when every recorded value found its field.
    bool Finish() {
        // Take notices a field too many or one of another type; this notices the opposite. With
        // five values recorded and four taken, `next_` is 4 and the copy is rejected.
        if (error_.empty() && next_ != tape_.values.size())
            error_ = "the copy declares fewer fields than the original";
        return error_.empty();
    }
    const std::string& error() const { return error_; }

private:
    // Matches by position and type; the name only serves the message. The pointer leads into the
    // tape, which does not change during playback, so it stays valid for the caller. On a mismatch
    // the cursor does not move.
    template <class T>
    const T* Take(std::string_view name) {
        if (!error_.empty()) return nullptr;
        if (next_ >= tape_.values.size() || !std::holds_alternative<T>(tape_.values[next_])) {
            Fail(name, "the copy declares its fields differently from the original");
            return nullptr;
        }
        return &std::get<T>(tape_.values[next_++]);
    }
    template <class T>
    void Get(std::string_view name, T& value) {
        if (const T* read = Take<T>(name)) value = *read;
    }
    // Maps first, then lets the field decide whether it accepts the object. `item` is empty for a
    // single reference and like "item 2: " for a list.
    void Set(std::string_view name, const ReferenceAccess& reference, Object* original,
             const std::string& item) {
        Object* mapped = Map(map_, original);
        if (!reference.set(reference.handle, mapped))
            Fail(name, item + "the reference names a " + Describe(mapped) + ", not a " +
                           std::string(reference.typeName));
    }
    // Keeps the first error, since it names the field where things went wrong.
    void Fail(std::string_view name, const std::string& message) {
        if (error_.empty()) error_ = "field '" + std::string(name) + "': " + message;
    }

    const Tape& tape_;
    const CopyMap& map_;
    std::size_t next_ = 0;
    std::string error_;
};

// Buffers kept from one copy to the next, so that a steady stream of copies reuses them.
struct Scratch {
    // One component and its copy, noted while the tree is built so that their fields can be copied
    // once the tree is complete.
    struct Pair {
        Component* original;
        Component* copy;
        bool plainTransform;  // visit Transform's own fields, not an override's
    };
    CopyMap map;
    std::vector<Pair> pairs;
    Tape tape;
    // True while a copy is using these buffers; CopyTree reads it to choose between the shared set
    // and a fresh one.
    bool busy = false;
};

// Copies one tree using borrowed buffers. The tape is not cleared in the constructor because
// CopyFields does so before each component. The destructor empties everything, so that no pointers
// or handles to scene objects linger between copies, while the vectors' capacity remains.
class Copier {
public:
    explicit Copier(Scratch& scratch) : s_(scratch) {
        s_.map.clear();
        s_.pairs.clear();
    }
    ~Copier() {
        s_.tape.Clear();
        s_.map.clear();
        s_.pairs.clear();
    }

    // Works in three stages: build the whole tree, sort the map, copy the fields. Fields wait
    // because a component may refer to a sibling that is created after it, and the sort must come
    // before them because Map searches by bisection. After a failure the partial root stays in the
    // staging, which destroys it.
    GameObject* Copy(GameObject& original, Staging& staging, std::string& error) {
        GameObject* root = CopyObject(original, nullptr, &staging, 0, error);
        if (!root) return nullptr;
        std::sort(s_.map.begin(), s_.map.end(),
                  [](const auto& a, const auto& b) { return std::less<const Object*>()(a.first, b.first); });
        for (const Scratch::Pair& pair : s_.pairs)
            if (!CopyFields(pair, error)) return nullptr;
        return root;
    }

private:
    // Text for errors only. A rect transform is tested for before the general case, as its pair
    // has `plainTransform` false like that of an ordinary component.
    static std::string Context(const Component& original, bool plainTransform) {
        const std::string object = "object '" + original.gameObject()->name() + "'";
        if (plainTransform) return object + ", transform";
        if (dynamic_cast<const RectTransform*>(&original)) return object + ", rectTransform";
        return object + ", component " + std::string(TypeRegistry::NameOf(original));
    }

    // A root (with `staging`) or a child of `parent`.
    GameObject* CopyObject(GameObject& original, Transform* parent, Staging* staging, int depth,
                           std::string& error) {
        // The original itself has depth 0, and a depth equal to kMaxDepth is still copied.
        if (depth > kMaxDepth) {
            error = "object '" + original.name() + "': children nest too deep to copy";
            return nullptr;
        }
        GameObject* copy = nullptr;
        // Only the top object passes through the staging and is held inactive. Children get their
        // own flag directly, as the inactive root already keeps them from waking.
        if (staging) {
            copy = staging->AddRoot(original.name(), original.activeSelf());
        } else {
            copy = GameObject::Create(original.name(), parent);
            copy->SetActive(original.activeSelf());
        }
        copy->SetTag(original.tag());
        copy->SetLayer(original.layer());
        // The object, its transform and each copied component get entries of their own, since a
        // field can refer to any of them.
        s_.map.emplace_back(&original, copy);
        if (RectTransform* rect = original.rectTransform()) {
            RectTransform* copied = copy->EnsureRectTransform();
            // A rect transform is visited through its own virtual declaration; in the other branch
            // `plainTransform` restricts both sides to the fields of Transform.
            s_.pairs.push_back({rect, copied, false});
            s_.map.emplace_back(rect, copied);
        } else {
            s_.pairs.push_back({original.transform(), copy->transform(), true});
            s_.map.emplace_back(original.transform(), copy->transform());
        }
        for (const auto& c : original.components()) {
            // The transform was paired above, and attaching a second one here would duplicate it.
            // A component that is being destroyed is left out and gets no map entry.
            if (c.get() == original.transform() || c->IsDestroying()) continue;
            const std::string_view type = TypeRegistry::NameOf(*c);
            // An empty name means the type is not registered. That case and a failed Create both
            // give null and share the error below.
            std::unique_ptr<Component> created = type.empty() ? nullptr : TypeRegistry::Create(type);
            if (!created) {
                error = "object '" + original.name() + "': a component of an unregistered type (" +
                        std::string(c->TypeName()) + ")";
                return nullptr;
            }
            // Set before attaching, so the component joins the copy with the enabled state of the
            // original.
            created->SetEnabled(c->enabled());
            Component* attached = copy->AttachComponent(std::move(created));
            s_.pairs.push_back({c.get(), attached, false});
            s_.map.emplace_back(c.get(), attached);
        }
        Transform* from = original.transform();
        // Children are copied in order, so siblings keep their sequence. The null staging selects
        // the child branch, and copy->transform() is read only after the rect transform, if there
        // is one, has been ensured.
        for (int i = 0; i < from->childCount(); ++i)
            if (!CopyObject(*from->GetChild(i)->gameObject(), copy->transform(), nullptr, depth + 1, error))
                return nullptr;
        return copy;
    }

    bool CopyFields(const Scratch::Pair& pair, std::string& error) {
        // The tape holds one component at a time. The original is recorded completely before
        // playback starts, because the player's pointers into the tape rely on it no longer
        // growing.
        s_.tape.Clear();
        Recorder recorder(s_.tape);
        Player player(s_.tape, s_.map);
        try {
            if (pair.plainTransform) {
                // Both calls name Transform explicitly, so original and copy declare the same
                // fields even if one of them is a derived type.
                static_cast<Transform&>(*pair.original).Transform::VisitFields(recorder);
                static_cast<Transform&>(*pair.copy).Transform::VisitFields(player);
            } else {
                pair.original->VisitFields(recorder);
                pair.copy->VisitFields(player);
            }
        } catch (const std::exception& e) {
            error = Context(*pair.original, pair.plainTransform) + ": copying the fields threw: " + e.what();
            return false;
        }
        if (player.Finish()) return true;
        error = Context(*pair.original, pair.plainTransform) + ": " + player.error();
        return false;
    }

    Scratch& s_;
};

}  // namespace

GameObject* CopyTree(GameObject& original, Staging& staging, std::string& error) {
    // Kept between calls so that its buffers are reused. It has no lock, so copies are to be made
    // from one thread.
    static Scratch shared;
    // A copy made while another is under way (a field declaration that copies) gets
    // buffers of its own.
    Scratch own;
    Scratch& scratch = shared.busy ? own : shared;
    // Resets the flag on every way out, exceptions included. It is declared before the copier and
    // so destroyed after it, which means the buffers are emptied before they are marked free
    // again.
    struct Busy {
        Scratch& s;
        explicit Busy(Scratch& scratch) : s(scratch) { s.busy = true; }
        ~Busy() { s.busy = false; }
    } busy(scratch);
    Copier copier(scratch);
    return copier.Copy(original, staging, error);
}

}  // namespace Engine::SceneJson
