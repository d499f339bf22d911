// Skeleton data: the shared, read-only description of a 2D rig and its animations, loaded
// from JSON under <assets>/Resources (path without ".json", cached by path):
//
//   {"bones": [{"name": "hip"},
//              {"name": "arm", "parent": "hip", "position": [0.2, 0.5], "rotation": 0, "scale": [1, 1]}],
//    "slots": [{"name": "arm", "bone": "arm", "attachment": "hand", "order": 1, "color": "#ffffff"}],
//    "skins": [{"name": "default",
//               "attachments": [{"slot": "arm", "name": "hand", "sprite": "Sprites/Hand",
//                                "offset": [0, 0], "rotation": 0, "scale": [1, 1]}]}],
//    "animations": [{"name": "wave", "duration": 1,
//                    "timelines": [{"bone": "arm", "property": "rotation",
//                                   "keys": [{"time": 0, "value": 0, "curve": "InOutSine"},
//                                            {"time": 0.5, "value": 90}]},
//                                  {"slot": "arm", "property": "attachment",
//                                   "keys": [{"time": 0.5, "value": "fist"}]}],
//                    "events": [{"time": 0.5, "name": "clap"}]}]}
//
// Bones come parents first; positions are in world units, rotations in degrees counter-
// clockwise. Bone properties are "rotation" (value: degrees added to the setup rotation),
// "position" ([x, y] added to the setup position) and "scale" ([x, y] multiplying the
// setup scale); slot properties are "attachment" (a name, or null for none) and "color".
// A key's "curve" shapes the way to the next key: "linear" (the default), "stepped" (hold
// the value until the next key) or an easing name ("OutQuad", as engine/tween/ease.h names
// them). A slot draws in "order" (lower first, default: its index). Attachments are found
// in the skeleton's current skin first, then in the skin named "default". An animation's
// duration is its "duration", or else the time of its last key or event. An animation with
// "posesPerSecond" (for small motions such as breathing, whose every frame costs a redraw) is
// posed only that often, on a clock shared by every skeleton, so that resting characters all
// change on the same frames; its events and loop ends still fall at their own times.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/tween/ease.h"

namespace Engine {

struct BoneData {
    std::string name;
    int parent = -1;
    Vector2 position;
    float rotation = 0;
    Vector2 scale{1, 1};
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;
    int order = 0;
    Color color = Color::White();
};

// A picture on a slot, placed relative to the slot's bone.
struct SkeletonAttachment {
    std::string name;
    Sprite sprite;
    Vector2 offset;
    float rotation = 0;
    Vector2 scale{1, 1};
    // Offset, rotation and scale as one placement on the bone (made when the file is read).
    Matrix4x4 local;
};

struct SkinData {
    std::string name;
    // By slot index: the attachments this skin offers for the slot.
    std::vector<std::vector<SkeletonAttachment>> slots;
    const SkeletonAttachment* Find(int slot, std::string_view name) const;
};

enum class KeyCurve : std::uint8_t { Linear, Stepped, Eased };
enum class TimelineProperty : std::uint8_t { Rotation, Position, Scale, Attachment, Color };

struct TimelineKey {
    float time = 0;
    std::array<float, 4> value{};
    std::string attachment;  // Attachment keys: the name shown ("" for none)
    KeyCurve curve = KeyCurve::Linear;
    Ease::Type ease = Ease::Linear;
};

struct Timeline {
    TimelineProperty property = TimelineProperty::Rotation;
    int target = 0;  // bone index, or slot index for slot properties
    std::vector<TimelineKey> keys;
};

struct AnimationEventData {
    float time = 0;
    std::string name;
};

struct AnimationData {
    std::string name;
    float duration = 0;
    // Poses a second on the shared clock; 0: a new pose every frame.
    float posesPerSecond = 0;
    std::vector<Timeline> timelines;
    std::vector<AnimationEventData> events;  // sorted by time
};

class SkeletonData {
public:
    // Loads and caches "Skeletons/Kid" from <AssetsRoot>/Resources/Skeletons/Kid.json. A
    // missing or malformed file is logged with the path and what is wrong, and gives null.
    static std::shared_ptr<const SkeletonData> Load(std::string_view path);
    // Parses a skeleton from JSON text; `where` names it in error messages. Null on error.
    static std::shared_ptr<const SkeletonData> Parse(std::string_view json, std::string_view where);
    // Empties the cache (Runtime::Reset does it too).
    static void ClearCache();

    const std::string& path() const { return path_; }
    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<SkinData>& skins() const { return skins_; }
    const std::vector<AnimationData>& animations() const { return animations_; }
    // Slot indices in draw order.
    const std::vector<int>& drawOrder() const { return drawOrder_; }

    // Index by name, or -1.
    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const SkinData* FindSkin(std::string_view name) const;
    const AnimationData* FindAnimation(std::string_view name) const;
    // The default skin; never null (an empty one when the file has none).
    const SkinData& defaultSkin() const { return skins_[defaultSkin_]; }

private:
    friend class SkeletonDataParser;
    std::string path_;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<SkinData> skins_;
    std::vector<AnimationData> animations_;
    std::vector<int> drawOrder_;
    std::size_t defaultSkin_ = 0;
};

}  // namespace Engine
