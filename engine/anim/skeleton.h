// The skeletal-animation component: a skeleton posed by an animation state with tracks,
// drawn in the world pass at its sorting layer and order (slots in draw order within), and
// the bone follower that puts another object on one of its bones.
//
// Each frame (the Animation phase, after the tweens): every track advances by the frame's
// delta (scaled, or unscaled with `unscaledTime`) times the state's and the entry's time
// scale; bones start from the setup pose and tracks apply over it in track order, a new
// entry cross-fading from the one it replaced over its mix duration. Callbacks (start,
// event, complete, end) run while the tracks advance, before the frame's pose is applied,
// so an animation set from a completion shows in the same frame.
//
// Unknown animation, skin, slot or attachment names are logged with the name and change
// nothing.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton_data.h"
#include "engine/core/delegate.h"
#include "engine/core/enabled_list.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {

class SkeletonAnimation;

// One animation playing (or waiting) on a track. Held by shared pointer, so a caller's copy
// stays valid after the entry has ended; an ended entry only reads.
class TrackEntry {
public:
    const AnimationData& animation() const { return *animation_; }
    const std::string& animationName() const { return animation_->name; }
    int trackIndex() const { return track_; }
    bool loop = false;
    // Multiplies the state's time scale for this entry.
    float timeScale = 1;
    // Seconds over which this entry fades in from the one it replaces (0: at once).
    float mixDuration = 0;
    // Seconds before it starts playing, counted from when it became current.
    float delay = 0;
    // Seconds played (not wrapped by loops).
    float trackTime() const { return trackTime_; }
    // The time within the animation (wrapped when looping, held at the end when not).
    float animationTime() const;
    bool ended() const { return ended_; }

    // When it starts playing, on each completed loop (once for an entry without loop, when
    // it reaches the end), on each named event passed, and when it is replaced or cleared.
    Event<void(TrackEntry&)> Start;
    Event<void(TrackEntry&)> Complete;
    Event<void(TrackEntry&, std::string_view)> EventFired;
    Event<void(TrackEntry&)> End;

private:
    friend class SkeletonAnimation;
    const AnimationData* animation_ = nullptr;
    int track_ = 0;
    float trackTime_ = 0;
    float mixTime_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::shared_ptr<TrackEntry> mixingFrom_;
    // The pose shown, for an animation with fewer poses a second: the seconds played at the
    // shared instant numbered `poseTick_` (kNoPoseTick: the entry is posed every frame).
    static constexpr std::int64_t kNoPoseTick = INT64_MIN;
    std::int64_t poseTick_ = kNoPoseTick;
    float posePlayed_ = 0;
};

class SkeletonAnimation : public EnabledKind<SkeletonAnimation> {
public:
    SkeletonAnimation();
    ENGINE_COMPONENT(SkeletonAnimation)
    void VisitFields(FieldVisitor& visitor) override;
    void Awake() override;

    // The skeleton file (SkeletonData::Load path); setting it rebuilds the skeleton in its
    // setup pose and clears the tracks.
    void SetSkeletonDataAsset(std::string_view path);
    const std::string& skeletonDataAsset() const { return dataPath_; }
    const SkeletonData* skeletonData() const { return data_.get(); }
    // Uses data made in code (tests).
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);

    // Tracks. Null (and a log line) when the animation is unknown.
    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
    // Plays after the track's last entry: when a looping one completes its current loop or
    // one without loop reaches its end (plus `delay`); at once when the track is empty or its
    // last entry, without loop, has already reached its end.
    std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view name, bool loop, float delay = 0);
    // The entry playing on a track (null when none).
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks();
    // Seconds of an animation of this skeleton; 0 (logged) when unknown.
    float AnimationDuration(std::string_view name) const;
    bool HasAnimation(std::string_view name) const;
    // Multiplies every track's time (0 holds the pose).
    float timeScale = 1;
    // Advances by unscaled time, so it plays on while the game is paused.
    bool unscaledTime = false;
    // The entry mix used when none is set on the entry.
    float defaultMix = 0;

    // Skins and slots.
    bool SetSkin(std::string_view name);
    const std::string& skinName() const;
    // Bones, or slots (attachment and colour), or both back to the setup pose.
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void SetToSetupPose();
    // Shows the named attachment (looked up in the skin, then the default skin) on the named
    // slot; an empty attachment name hides the slot.
    bool SetAttachment(std::string_view slot, std::string_view attachment);
    // The attachment name a slot shows ("" for none or an unknown slot).
    std::string_view SlotAttachment(std::string_view slot) const;
    Color SlotColor(std::string_view slot) const;
    void SetSlotColor(std::string_view slot, Color color);

    // Bones after the last update: world position and rotation (degrees about z), and the
    // bone's local values.
    Vector3 BoneWorldPosition(std::string_view bone) const;
    float BoneWorldRotation(std::string_view bone) const;
    Vector2 BoneLocalPosition(std::string_view bone) const;
    float BoneLocalRotation(std::string_view bone) const;
    // The bone's placement in the world (object's matrix times the bone's), for followers.
    Matrix4x4 BoneWorldMatrix(int bone) const;

    // Multiplies every slot's colour.
    Color color = Color::White();
    int sortingOrder = 0;
    const std::string& sortingLayerName() const { return layer_.name(); }
    void SetSortingLayerName(std::string_view name) { layer_.SetName(name); }

    // Advances the tracks by `delta` seconds and poses the skeleton (the module's step
    // calls it with the frame's delta; tests and tools may too).
    void Advance(float delta);

    // Seconds of the skeleton's own delta (before its and its entries' time scales) until its
    // pose next changes or a callback is due: 0 when a timeline moves now, an entry is about to
    // start or a cross-fade runs; infinity when nothing will change. Between two keys of equal
    // value, or after a stepped key, a timeline holds; the next change is the soonest key where
    // a timeline starts to move, a named event, or the end of the loop or of the animation.
    // This is the animations' own motion: an animation with fewer poses a second takes it
    // only on its shared instants (SecondsUntilDue).
    double SecondsUntilChange() const;
    // The same in unscaled seconds, for the frame loop (the game's time scale applied unless
    // the skeleton runs on unscaled time), with the pose changes of an animation with fewer
    // poses a second put off to the instant that shows them.
    double SecondsUntilDue() const;

    // The module's step and draw collector.
    static void StepAll();
    static void CollectDrawables(std::vector<struct WorldDrawItem>& out);

private:
    struct Bone {
        Vector2 position;
        float rotation = 0;
        Vector2 scale{1, 1};
        // Skeleton space: x' = a x + b y + tx, y' = c x + d y + ty.
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };
    struct Slot {
        std::string attachmentName;
        const SkeletonAttachment* attachment = nullptr;
        Color color = Color::White();
    };
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::vector<std::shared_ptr<TrackEntry>> queue;
    };

    void Rebuild();
    const SkeletonAttachment* Resolve(int slot, std::string_view name) const;
    std::shared_ptr<TrackEntry> NewEntry(int track, const AnimationData& animation, bool loop);
    void MakeCurrent(Track& track, std::shared_ptr<TrackEntry> entry);
    void EndEntry(TrackEntry& entry);
    void AdvanceTrack(std::size_t index, float delta);
    void Apply(const TrackEntry& entry, float alpha, bool slots);
    // The time within the entry's animation its pose is sampled at (AnimationData::posesPerSecond),
    // taken by SamplePose after the entry advanced.
    void SamplePose(TrackEntry& entry) const;
    float PoseTime(const TrackEntry& entry) const;
    double SecondsUntil(bool onPoseTicks) const;
    void FadeOut(const TrackEntry& from, const TrackEntry& to, float alpha);
    void UpdateWorld();
    // The bone's placement in skeleton space.
    Matrix4x4 BoneMatrix(int bone) const;
    int BoneIndex(std::string_view name, const char* what) const;
    int SlotIndex(std::string_view name, const char* what) const;
    static void Draw(const Component& self, RenderTarget& target, const class Camera& camera);

    std::string dataPath_;
    std::shared_ptr<const SkeletonData> data_;
    const SkinData* skin_ = nullptr;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<Track> tracks_;
    SortingLayerRef layer_;
    std::string initialSkin_;
    std::string initialAnimation_;
    bool initialLoop_ = true;
    std::uint64_t creation_;
    // What the skeleton was last drawn with besides its pose: while they stay, its drawing
    // changes only with the pose, on the module's due instants.
    mutable Matrix4x4 drawnMatrix_;
    mutable Color drawnColor_;
    mutable bool drawn_ = false;
};

// Puts its object on a bone of a skeleton every frame, after the skeleton was posed.
class BoneFollower : public EnabledKind<BoneFollower> {
public:
    ENGINE_COMPONENT(BoneFollower)
    void VisitFields(FieldVisitor& visitor) override;

    enum class Mode { PositionOnly, PositionAndRotation, PositionRotationAndScale };

    Handle<SkeletonAnimation> skeleton;
    std::string boneName;
    Mode mode = Mode::PositionAndRotation;
    // Off: the follower keeps its own placement until switched on again.
    bool followBone = true;
    Vector2 offset;

    // Places the object now (the module's step calls it every frame).
    void Follow();
    static void StepAll();

private:
    bool warned_ = false;
};

}  // namespace Engine
