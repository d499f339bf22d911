// Reading skeleton files: every error names the file and the part of it that is wrong.
#include "engine/anim/skeleton_data.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"

namespace Engine {

using Json = nlohmann::json;

// An index outside the skin's slot lists, such as -1 from a failed lookup, gives null instead of
// reading past them. If a slot lists the same attachment name twice, the first in file order wins.
// The pointer leads into this skin's own vectors, so it lasts only as long as they stay unchanged.
const SkeletonAttachment* SkinData::Find(int slot, std::string_view name) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return nullptr;
    for (const SkeletonAttachment& a : slots[static_cast<std::size_t>(slot)])
        if (a.name == name) return &a;
    return nullptr;
}

namespace {

// Built on the first call, so its start does not depend on the order of other static objects. The
// transparent std::less<> lets Load search with a string_view without first making a string.
std::map<std::string, std::shared_ptr<const SkeletonData>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const SkeletonData>, std::less<>> cache;
    return cache;
}

// Carries a finished message from deep inside the reading code up to Parse, which logs it and
// returns null.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it can end functions that return a value, as in ColorValue and ParseCurve, and
// code after a failed check can rely on the check.
[[noreturn]] void Fail(const std::string& what) {
    throw ParseError(what);
}

// Only an absent key takes the fallback; a key that is present but null is an error. On a value
// that is not an object, contains is false, so that takes the fallback too.
float Number(const Json& j, const char* key, float fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) Fail(where + ": \"" + key + "\" is not a number");
    return j[key].get<float>();
}

// The array and its size are tested before its elements are touched, so [1] or [1, 2, 3] fails
// with a message rather than being cut or padded.
Vector2 Pair(const Json& j, const char* key, Vector2 fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(where + ": \"" + key + "\" is not a pair of numbers");
    return {v[0].get<float>(), v[1].get<float>()};
}

// Null counts as absent here, unlike in Number and Pair. An empty string is accepted even when the
// text is required, and an optional text that is absent also comes back empty.
std::string Text(const Json& j, const char* key, const std::string& where, bool required) {
    if (!j.contains(key) || j[key].is_null()) {
        if (required) Fail(where + ": \"" + key + "\" is missing");
        return {};
    }
    if (!j[key].is_string()) Fail(where + ": \"" + key + "\" is not a text");
    return j[key].get<std::string>();
}

Color ColorValue(const Json& v, const std::string& where) {
    Color c;
    // A string that ParseColor refuses falls through both tests to the error at the end.
    if (v.is_string() && ParseColor(v.get<std::string>(), c)) return c;
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Starts at ones so that a list of three keeps an alpha of 1: [1, 0, 0] becomes (1, 0, 0,
        // 1).
        float p[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) Fail(where + ": a colour component is not a number");
            p[i] = v[i].get<float>();
        }
        return {p[0], p[1], p[2], p[3]};
    }
    Fail(where + ": not a colour (\"#rrggbb\" or [r, g, b, a])");
}

// The key keeps its default, linear, when no curve is given. Each accepted form returns true, and
// an unknown one throws rather than returning false.
bool ParseCurve(const Json& key, TimelineKey& out, const std::string& where) {
    if (!key.contains("curve")) return true;
    if (!key["curve"].is_string()) Fail(where + ": \"curve\" is not a text");
    std::string name = key["curve"].get<std::string>();
    if (name == "linear") return true;
    if (name == "stepped") {
        out.curve = KeyCurve::Stepped;
        return true;
    }
    // Walks the enum by number, so the easing types must stay contiguous with Linear first and
    // InOutBounce last; a type added outside that range would be refused as unknown.
    for (int e = Ease::Linear; e <= Ease::InOutBounce; ++e)
        if (name == Ease::Name(static_cast<Ease::Type>(e))) {
            out.curve = KeyCurve::Eased;
            out.ease = static_cast<Ease::Type>(e);
            return true;
        }
    Fail(where + ": unknown curve \"" + name + "\"");
}

}  // namespace

// Fills a SkeletonData in the order of its references: bones, then slots that name bones, then
// skins that name slots, then animations that name both. Names become indices on the way, so a
// section can only refer to what has already been read. The first error throws and leaves the
// object half filled; Parse then drops it.
class SkeletonDataParser {
public:
    static void Fill(SkeletonData& d, const Json& root) {
        const std::string& file = d.path_;
        if (!root.is_object()) Fail(file + ": not a JSON object");
        for (const char* key : {"bones", "slots", "skins", "animations"})
            if (root.contains(key) && !root[key].is_array()) Fail(file + ": \"" + key + "\" is not a list");
        // The contains test must come first, since reading a missing key of a const JSON object is
        // undefined. At least one bone is required; the other sections may be absent.
        if (!root.contains("bones") || root["bones"].empty()) Fail(file + ": no \"bones\"");

        for (const Json& b : root["bones"]) {
            std::string where = file + ": bone " + std::to_string(d.bones_.size());
            BoneData bone;
            bone.name = Text(b, "name", where, true);
            where = file + ": bone '" + bone.name + "'";
            // The bone is not in the list yet, so a hit here means an earlier one has the name.
            // Unique names keep every later lookup by name unambiguous.
            if (d.FindBone(bone.name) >= 0) Fail(where + " is declared twice");
            std::string parent = Text(b, "parent", where, false);
            if (!parent.empty()) {
                // Searches only the bones already added, so a parent's index is always lower than
                // its child's and a bone cannot be its own parent. Cycles are thus impossible, and
                // one pass in index order meets each parent before its children.
                bone.parent = d.FindBone(parent);
                if (bone.parent < 0)
                    Fail(where + ": parent '" + parent + "' is not a bone declared before it");
            }
            bone.position = Pair(b, "position", {}, where);
            bone.rotation = Number(b, "rotation", 0, where);
            bone.scale = Pair(b, "scale", {1, 1}, where);
            d.bones_.push_back(std::move(bone));
        }

        if (root.contains("slots"))
            for (const Json& s : root["slots"]) {
                std::string where = file + ": slot " + std::to_string(d.slots_.size());
                SlotData slot;
                slot.name = Text(s, "name", where, true);
                where = file + ": slot '" + slot.name + "'";
                if (d.FindSlot(slot.name) >= 0) Fail(where + " is declared twice");
                std::string bone = Text(s, "bone", where, true);
                slot.bone = d.FindBone(bone);
                if (slot.bone < 0) Fail(where + ": unknown bone '" + bone + "'");
                slot.attachment = Text(s, "attachment", where, false);
                // The order is read as a float and cut towards zero, so 1.9 gives 1. Without the
                // key it is the slot's index in the file.
                slot.order = static_cast<int>(Number(s, "order", static_cast<float>(d.slots_.size()), where));
                if (s.contains("color")) slot.color = ColorValue(s["color"], where + ": \"color\"");
                d.slots_.push_back(std::move(slot));
            }
        // Sorts indices rather than the slots, because bones, skins and timelines refer to slots
        // by their index in the file. The sort is stable, so equal orders keep file order: orders
        // 0, 1, 0 give the draw order 0, 2, 1.
        d.drawOrder_.resize(d.slots_.size());
        for (std::size_t i = 0; i < d.slots_.size(); ++i) d.drawOrder_[i] = static_cast<int>(i);
        std::stable_sort(d.drawOrder_.begin(), d.drawOrder_.end(),
                         [&](int a, int b) { return d.slots_[a].order < d.slots_[b].order; });

        if (root.contains("skins"))
            for (const Json& s : root["skins"]) {
                std::string where = file + ": skin " + std::to_string(d.skins_.size());
                SkinData skin;
                skin.name = Text(s, "name", where, true);
                where = file + ": skin '" + skin.name + "'";
                if (d.FindSkin(skin.name)) Fail(where + " is declared twice");
                // One list for each slot, empty where the skin offers nothing, so a slot index
                // valid for the skeleton is also valid here. This is why slots are read before
                // skins.
                skin.slots.resize(d.slots_.size());
                if (s.contains("attachments")) {
                    if (!s["attachments"].is_array()) Fail(where + ": \"attachments\" is not a list");
                    for (const Json& a : s["attachments"]) {
                        SkeletonAttachment att;
                        std::string slotName = Text(a, "slot", where + ": an attachment", true);
                        int slot = d.FindSlot(slotName);
                        if (slot < 0) Fail(where + ": unknown slot '" + slotName + "'");
                        att.name =
                            Text(a, "name", where + ": an attachment of slot '" + slotName + "'", true);
                        std::string at = where + ": attachment '" + att.name + "' of slot '" + slotName + "'";
                        att.sprite = Sprite::Load(Text(a, "sprite", at, true));
                        att.offset = Pair(a, "offset", {}, at);
                        att.rotation = Number(a, "rotation", 0, at);
                        att.scale = Pair(a, "scale", {1, 1}, at);
                        // Computed once here from the three values above it; changing one of them
                        // later would need this matrix made again. Depth stays flat, with z offset
                        // 0 and z scale 1.
                        att.local = Matrix4x4::TRS({att.offset.x, att.offset.y, 0},
                                                   Quaternion::Euler({0, 0, att.rotation}),
                                                   {att.scale.x, att.scale.y, 1});
                        skin.slots[static_cast<std::size_t>(slot)].push_back(std::move(att));
                    }
                }
                d.skins_.push_back(std::move(skin));
            }
        // Looked up after the last skin was added, because push_back can move the vector's
        // elements and leave an older pointer dangling. For the same reason the added empty skin
        // is fetched again with back().
        const SkinData* def = d.FindSkin("default");
        if (!def) {
            SkinData empty;
            empty.name = "default";
            empty.slots.resize(d.slots_.size());
            d.skins_.push_back(std::move(empty));
            def = &d.skins_.back();
        }
        // Kept as an index, not a pointer, so it does not depend on where the vector's storage
        // lies.
        d.defaultSkin_ = static_cast<std::size_t>(def - d.skins_.data());

        if (root.contains("animations"))
            for (const Json& a : root["animations"]) ReadAnimation(d, a);
    }

private:
    // Builds the animation in a local and adds it only when complete. Each timeline's target name
    // is resolved to an index, its property is checked against the kind of target, and the latest
    // key or event time is gathered for the default duration.
    static void ReadAnimation(SkeletonData& d, const Json& a) {
        const std::string& file = d.path_;
        AnimationData anim;
        anim.name = Text(a, "name", file + ": animation " + std::to_string(d.animations_.size()), true);
        std::string where = file + ": animation '" + anim.name + "'";
        if (d.FindAnimation(anim.name)) Fail(where + " is declared twice");
        float last = 0;
        if (a.contains("timelines")) {
            if (!a["timelines"].is_array()) Fail(where + ": \"timelines\" is not a list");
            for (const Json& t : a["timelines"]) {
                Timeline line;
                std::string property = Text(t, "property", where + ": a timeline", true);
                // A timeline with both a "bone" and a "slot" is taken as a bone's. With neither,
                // the error reports "slot" as missing.
                bool bone = t.contains("bone");
                std::string target = Text(t, bone ? "bone" : "slot", where + ": a timeline", true);
                std::string at = where + ": timeline " + property + " of '" + target + "'";
                if (bone) {
                    line.target = d.FindBone(target);
                    if (line.target < 0) Fail(at + ": unknown bone");
                    if (property == "rotation")
                        line.property = TimelineProperty::Rotation;
                    else if (property == "position")
                        line.property = TimelineProperty::Position;
                    else if (property == "scale")
                        line.property = TimelineProperty::Scale;
                    else
                        Fail(at + ": a bone's property is rotation, position or scale");
                } else {
                    line.target = d.FindSlot(target);
                    if (line.target < 0) Fail(at + ": unknown slot");
                    if (property == "attachment")
                        line.property = TimelineProperty::Attachment;
                    else if (property == "color")
                        line.property = TimelineProperty::Color;
                    else
                        Fail(at + ": a slot's property is attachment or color");
                }
                if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
                    Fail(at + ": no \"keys\"");
                for (const Json& k : t["keys"]) {
                    TimelineKey key;
                    key.time = Number(k, "time", 0, at);
                    std::string kat = at + ": key at " + std::to_string(key.time);
                    // Keys are refused when out of order rather than sorted, as events are. Equal
                    // times pass, so two keys at 0.5 can make a jump at that instant.
                    if (!line.keys.empty() && key.time < line.keys.back().time)
                        Fail(kat + " comes before the key above it");
                    if (!k.contains("value")) Fail(kat + ": no \"value\"");
                    const Json& v = k["value"];
                    switch (line.property) {
                        case TimelineProperty::Rotation:
                            if (!v.is_number()) Fail(kat + ": the value is not a number");
                            key.value[0] = v.get<float>();
                            break;
                        case TimelineProperty::Position:
                        case TimelineProperty::Scale: {
                            // The presence of "value" was checked above, so the fallback is never
                            // used; Pair only checks the shape. The two unused components stay 0.
                            Vector2 p = Pair(k, "value", {}, kat);
                            key.value = {p.x, p.y, 0, 0};
                            break;
                        }
                        // Null leaves the key's attachment name empty, which stands for showing
                        // none.
                        case TimelineProperty::Attachment:
                            if (!v.is_null() && !v.is_string())
                                Fail(kat + ": the value is not a name or null");
                            if (v.is_string()) key.attachment = v.get<std::string>();
                            break;
                        case TimelineProperty::Color: {
                            Color c = ColorValue(v, kat);
                            key.value = {c.r, c.g, c.b, c.a};
                            break;
                        }
                    }
                    ParseCurve(k, key, kat);
                    last = std::max(last, key.time);
                    line.keys.push_back(std::move(key));
                }
                anim.timelines.push_back(std::move(line));
            }
        }
        if (a.contains("events")) {
            if (!a["events"].is_array()) Fail(where + ": \"events\" is not a list");
            for (const Json& e : a["events"]) {
                AnimationEventData ev;
                ev.time = Number(e, "time", 0, where + ": an event");
                ev.name = Text(e, "name", where + ": an event", true);
                last = std::max(last, ev.time);
                anim.events.push_back(std::move(ev));
            }
            // Events may be listed in any order in the file, but AnimationData promises them
            // sorted by time. Stable sorting keeps events at the same time in file order.
            std::stable_sort(anim.events.begin(), anim.events.end(),
                             [](const auto& x, const auto& y) { return x.time < y.time; });
        }
        // An explicit duration wins even if it is shorter or longer than the content. With keys at
        // 0 and 0.5 and an event at 0.8, leaving it out gives 0.8; an animation without keys or
        // events gets 0.
        anim.duration = Number(a, "duration", last, where);
        if (anim.duration < 0) Fail(where + ": a negative duration");
        anim.posesPerSecond = Number(a, "posesPerSecond", 0, where);
        // Written as a negated comparison so that NaN, for which every comparison is false, would
        // be refused as well.
        if (!(anim.posesPerSecond >= 0)) Fail(where + ": \"posesPerSecond\" is negative");
        d.animations_.push_back(std::move(anim));
    }
};

// Does not touch the cache, so each call gives a new object. The data becomes visible to the
// caller only after it has been filled completely, and const from then on.
std::shared_ptr<const SkeletonData> SkeletonData::Parse(std::string_view json, std::string_view where) {
    auto data = std::make_shared<SkeletonData>();
    data->path_ = std::string(where);
    // The false turns off the library's exceptions; bad syntax gives a discarded value, tested
    // next.
    Json root = Json::parse(json, nullptr, false);
    if (root.is_discarded()) {
        Log::Error("Skeleton: " + std::string(where) + " is not valid JSON");
        return nullptr;
    }
    try {
        SkeletonDataParser::Fill(*data, root);
    } catch (const ParseError& e) {
        Log::Error(std::string("Skeleton: ") + e.what());
        return nullptr;
    }
    return data;
}

// Resolves a path to shared data, reading the file at most once between cache clearings. The
// cached pointer also keeps the data alive when no skeleton uses it.
std::shared_ptr<const SkeletonData> SkeletonData::Load(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::shared_ptr<const SkeletonData> data;
    // The test for \"..\" looks at the whole text, so a name such as \"a..b\" is refused as well
    // as a step to the parent folder.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) {
        Log::Error("Skeleton: the path '" + std::string(path) + "' is refused (empty, absolute or with ..)");
    } else {
        std::string file = Resources::FindFile(std::string(path) + ".json");
        // When FindFile gives no result, the path under the assets root is tried, and it is then
        // also the name shown if opening fails.
        if (file.empty()) file = SceneManager::AssetsRoot() + "/Resources/" + std::string(path) + ".json";
        std::ifstream in(file);
        if (!in) {
            Log::Error("Skeleton: " + file + " cannot be read");
        } else {
            std::stringstream text;
            text << in.rdbuf();
            auto parsed = Parse(text.str(), std::string(path));
            data = parsed;
        }
    }
    // Failures are stored too, as null: a bad path is logged once, and later calls return null
    // silently without trying the file again until ClearCache is called.
    cache.emplace(std::string(path), data);
    return data;
}

// Drops only the cache's own references. Whoever still holds a pointer keeps the old data, while
// the next Load of that path reads a separate copy.
void SkeletonData::ClearCache() {
    Cache().clear();
}

// A linear search, also used while the file is being read, when it sees only the bones added so
// far; the parent and duplicate checks rely on that.
int SkeletonData::FindBone(std::string_view name) const {
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the vector, so it is valid while the SkeletonData lives and no skin is
// added. A holder must keep the shared pointer to the data as well.
const SkinData* SkeletonData::FindSkin(std::string_view name) const {
    for (const SkinData& s : skins_)
        if (s.name == name) return &s;
    return nullptr;
}

// As with FindSkin, the result is borrowed from this object and must not outlive it.
const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (const AnimationData& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace Engine
