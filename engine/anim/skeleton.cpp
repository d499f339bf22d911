// The skeleton runtime: tracks and their entries, posing bones from timelines, slots and
// skins, drawing slots through the world pass, and the bone follower. A running skeleton
// allocates nothing per frame; setting or queueing an animation makes one entry.
#include "engine/anim/skeleton.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {
namespace {

constexpr float kDegrees = 57.29577951308232f;
// A loop shorter than this completes at most once a frame (a zero-length loop would
// otherwise complete without end).
constexpr int kMaxLoopsPerFrame = 64;

float Progress(const TimelineKey& key, float t) {
    switch (key.curve) {
        case KeyCurve::Stepped:
            return 0;
        case KeyCurve::Eased:
            return Ease::Evaluate(key.ease, t);
        case KeyCurve::Linear:
            break;
    }
    return t;
}

// The timeline's value at `time`: the first key's before it, the last key's after it.
std::array<float, 4> Sample(const Timeline& line, float time) {
    const auto& keys = line.keys;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= time) ++i;
    const TimelineKey& a = keys[i];
    const TimelineKey& b = keys[i + 1];
    float span = b.time - a.time;
    float p = span > 0 ? Progress(a, (time - a.time) / span) : 1.f;
    std::array<float, 4> out;
    for (int k = 0; k < 4; ++k) out[k] = a.value[k] + (b.value[k] - a.value[k]) * p;
    return out;
}

const TimelineKey& KeyAt(const Timeline& line, float time) {
    std::size_t i = 0;
    while (i + 1 < line.keys.size() && line.keys[i + 1].time <= time) ++i;
    return line.keys[i];
}

// Animation seconds from `time` until the timeline's value next starts to change, at most
// `end` - `time`: 0 when it is changing at `time`. A segment between keys of equal value, or
// after a stepped key, holds; a stepped key or two keys at one time change at the later key.
// Attachments change only at their keys (the first one shows only from its time on).
float UntilChange(const Timeline& line, float time, float end) {
    const auto& keys = line.keys;
    float next = end;
    if (line.property == TimelineProperty::Attachment) {
        for (const TimelineKey& key : keys)
            if (key.time > time) {
                next = std::min(next, key.time);
                break;
            }
        return std::max(0.f, next - time);
    }
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const TimelineKey& a = keys[i];
        const TimelineKey& b = keys[i + 1];
        if (a.value == b.value) continue;
        if (a.curve == KeyCurve::Stepped || b.time <= a.time) {
            if (b.time > time) next = std::min(next, b.time);
            continue;
        }
        if (time >= a.time && time < b.time) return 0;
        if (a.time > time) next = std::min(next, a.time);
    }
    return std::max(0.f, next - time);
}

// The time within an animation after `played` seconds of it: wrapped when looping, held at
// the end when not.
float WrapTime(const AnimationData& anim, bool loop, float played) {
    const float d = anim.duration;
    if (d <= 0) return 0;
    if (loop) return std::fmod(played, d);
    return std::min(played, d);
}

// Animation seconds from `time` for which the pose of every timeline holds, at most until
// the end of the animation (where a loop starts again).
float PoseHolds(const AnimationData& anim, float time) {
    float until = anim.duration - time;
    for (const Timeline& line : anim.timelines) {
        if (until <= 0) break;
        until = std::min(until, UntilChange(line, time, anim.duration));
    }
    return std::max(0.f, until);
}

// Animation seconds from `time` until the next named event or the end of the animation.
float UntilCallback(const AnimationData& anim, float time) {
    float until = anim.duration - time;
    for (const AnimationEventData& e : anim.events)
        if (e.time > time && e.time <= anim.duration) {
            until = std::min(until, e.time - time);
            break;
        }
    return std::max(0.f, until);
}

// The clock the animations with fewer poses a second are posed on: the same for every
// skeleton (game time, or unscaled time for a skeleton on unscaled time), so that they all
// take their new poses on the same frames.
double PoseClock(bool unscaled) {
    return unscaled ? Time::unscaledTime() : Time::time();
}

// The last instant of `rate` poses a second at or before `clock`. A frame a hair before an
// instant (the clock's rounding) counts as at it, so that the frame due then shows its pose.
double LastPoseTick(double clock, double rate) {
    return std::floor(clock * rate + 1e-3) / rate;
}

}  // namespace

float TrackEntry::animationTime() const {
    return WrapTime(*animation_, loop, trackTime_);
}

void SkeletonAnimation::SamplePose(TrackEntry& entry) const {
    const double rate = entry.animation_->posesPerSecond;
    const float speed = timeScale * entry.timeScale;
    if (rate <= 0 || speed <= 0) {
        entry.poseTick_ = TrackEntry::kNoPoseTick;
        entry.posePlayed_ = entry.trackTime_;
        return;
    }
    // The pose of the last shared instant: as far back as the clock has run since then. It is
    // taken once an instant and kept, so that it stays exactly the same until the next one.
    const double clock = PoseClock(unscaledTime);
    const double tick = LastPoseTick(clock, rate);
    const auto index = static_cast<std::int64_t>(std::llround(tick * rate));
    if (index == entry.poseTick_) return;
    entry.poseTick_ = index;
    const double since = std::max(0.0, clock - tick);
    entry.posePlayed_ = std::max(0.f, entry.trackTime_ - static_cast<float>(since * speed));
}

float SkeletonAnimation::PoseTime(const TrackEntry& entry) const {
    if (entry.poseTick_ == TrackEntry::kNoPoseTick) return entry.animationTime();
    return WrapTime(*entry.animation_, entry.loop, entry.posePlayed_);
}

SkeletonAnimation::SkeletonAnimation() : creation_(NextSortingCreation()) {}

void SkeletonAnimation::VisitFields(FieldVisitor& v) {
    std::string path = dataPath_;
    v.Field("skeletonDataAsset", path);
    if (path != dataPath_) SetSkeletonDataAsset(path);
    v.Field("initialSkinName", initialSkin_);
    v.Field("animationName", initialAnimation_);
    v.Field("loop", initialLoop_);
    v.Field("timeScale", timeScale);
    v.Field("unscaledTime", unscaledTime);
    v.Field("defaultMix", defaultMix);
    v.Field("color", color);
    layer_.Visit(v);
    v.Field("sortingOrder", sortingOrder);
}

void SkeletonAnimation::Awake() {
    if (!data_) return;
    if (!initialSkin_.empty()) SetSkin(initialSkin_);
    if (!initialAnimation_.empty()) SetAnimation(0, initialAnimation_, initialLoop_);
}

void SkeletonAnimation::SetSkeletonDataAsset(std::string_view path) {
    dataPath_ = path;
    SetSkeletonData(path.empty() ? nullptr : SkeletonData::Load(path));
}

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    if (data_) dataPath_ = data_->path();
    Rebuild();
}

void SkeletonAnimation::Rebuild() {
    ClearTracks();
    tracks_.clear();
    bones_.assign(data_ ? data_->bones().size() : 0, Bone{});
    slots_.assign(data_ ? data_->slots().size() : 0, Slot{});
    skin_ = data_ ? &data_->defaultSkin() : nullptr;
    SetToSetupPose();
    UpdateWorld();
}

int SkeletonAnimation::BoneIndex(std::string_view name, const char* what) const {
    int i = data_ ? data_->FindBone(name) : -1;
    if (i < 0)
        Log::Warning("SkeletonAnimation: " + std::string(what) + ": unknown bone '" + std::string(name) +
                     "'");
    return i;
}

int SkeletonAnimation::SlotIndex(std::string_view name, const char* what) const {
    int i = data_ ? data_->FindSlot(name) : -1;
    if (i < 0)
        Log::Warning("SkeletonAnimation: " + std::string(what) + ": unknown slot '" + std::string(name) +
                     "'");
    return i;
}

// Tracks ------------------------------------------------------------------------------------

std::shared_ptr<TrackEntry> SkeletonAnimation::NewEntry(int track, const AnimationData& animation,
                                                        bool loop) {
    auto entry = std::make_shared<TrackEntry>();
    entry->animation_ = &animation;
    entry->track_ = track;
    entry->loop = loop;
    entry->mixDuration = defaultMix;
    if (static_cast<std::size_t>(track) >= tracks_.size())
        tracks_.resize(static_cast<std::size_t>(track) + 1);
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimation::SetAnimation(int track, std::string_view name, bool loop) {
    const AnimationData* animation = data_ && track >= 0 ? data_->FindAnimation(name) : nullptr;
    if (!animation) {
        Log::Warning("SkeletonAnimation: SetAnimation: unknown animation '" + std::string(name) + "'" +
                     (data_ ? " in " + data_->path() : " (no skeleton data)"));
        return nullptr;
    }
    auto entry = NewEntry(track, *animation, loop);
    Track& t = tracks_[static_cast<std::size_t>(track)];
    auto queued = std::move(t.queue);
    t.queue.clear();
    for (auto& q : queued) q->ended_ = true;
    MakeCurrent(t, entry);
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimation::AddAnimation(int track, std::string_view name, bool loop,
                                                            float delay) {
    const AnimationData* animation = data_ && track >= 0 ? data_->FindAnimation(name) : nullptr;
    if (!animation) {
        Log::Warning("SkeletonAnimation: AddAnimation: unknown animation '" + std::string(name) + "'" +
                     (data_ ? " in " + data_->path() : " (no skeleton data)"));
        return nullptr;
    }
    auto entry = NewEntry(track, *animation, loop);
    entry->delay = delay;
    Track& t = tracks_[static_cast<std::size_t>(track)];
    // A non-looping entry that already reached its end completes no more, so nothing would
    // start the queue: the new entry follows at once, as on an empty track.
    const TrackEntry* last = t.queue.empty() ? t.current.get() : nullptr;
    const bool finished = last && !last->loop && last->started_ && last->delay <= 0 &&
                          last->trackTime_ >= last->animation_->duration;
    if (!t.current || finished)
        MakeCurrent(t, entry);
    else
        t.queue.push_back(entry);
    return entry;
}

void SkeletonAnimation::MakeCurrent(Track& track, std::shared_ptr<TrackEntry> entry) {
    std::shared_ptr<TrackEntry> previous = std::move(track.current);
    track.current = entry;
    if (previous) {
        // The new entry fades from what the old one showed; the old one fades no further.
        previous->mixingFrom_.reset();
        entry->mixingFrom_ = previous;
        EndEntry(*previous);
    }
}

void SkeletonAnimation::EndEntry(TrackEntry& entry) {
    if (entry.ended_) return;
    entry.ended_ = true;
    entry.End.Invoke(entry);
}

std::shared_ptr<TrackEntry> SkeletonAnimation::GetCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)].current;
}

void SkeletonAnimation::ClearTrack(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
    Track& t = tracks_[static_cast<std::size_t>(track)];
    for (auto& q : t.queue) q->ended_ = true;
    t.queue.clear();
    if (auto current = std::move(t.current)) EndEntry(*current);
}

void SkeletonAnimation::ClearTracks() {
    for (std::size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
}

float SkeletonAnimation::AnimationDuration(std::string_view name) const {
    const AnimationData* a = data_ ? data_->FindAnimation(name) : nullptr;
    if (!a) {
        Log::Warning("SkeletonAnimation: AnimationDuration: unknown animation '" + std::string(name) + "'");
        return 0;
    }
    return a->duration;
}

bool SkeletonAnimation::HasAnimation(std::string_view name) const {
    return data_ && data_->FindAnimation(name);
}

void SkeletonAnimation::AdvanceTrack(std::size_t index, float delta) {
    // Callbacks may set animations on this skeleton (and grow the track list), so the
    // track is found again by index after each and the entry is held here.
    std::shared_ptr<TrackEntry> entry = tracks_[index].current;
    if (!entry) return;
    if (entry->delay > 0) {
        float wait = std::min(entry->delay, delta);
        entry->delay -= wait;
        delta -= wait;
        if (entry->delay > 0) return;
    }
    const AnimationData& anim = *entry->animation_;
    bool justStarted = !entry->started_;
    if (justStarted) {
        entry->started_ = true;
        entry->Start.Invoke(*entry);
        if (tracks_[index].current != entry) return;
    }
    float scale = timeScale * entry->timeScale;
    float from = entry->trackTime_;
    float to = from + delta * scale;
    entry->trackTime_ = to;
    entry->mixTime_ += delta;
    if (auto& mix = entry->mixingFrom_) {
        mix->trackTime_ += delta * timeScale * mix->timeScale;
        if (entry->mixTime_ >= entry->mixDuration) mix.reset();
    }

    const float d = anim.duration;
    // Named events passed, in time order, over every loop crossed.
    if (!anim.events.empty()) {
        float lo = justStarted ? -1.f : from;
        int cycles = entry->loop && d > 0 ? std::min(static_cast<int>(std::floor(to / d)) -
                                                         static_cast<int>(std::floor(std::max(lo, 0.f) / d)),
                                                     kMaxLoopsPerFrame)
                                          : 0;
        float base = entry->loop && d > 0 ? std::floor(std::max(lo, 0.f) / d) * d : 0;
        for (int c = 0; c <= cycles; ++c, base += d) {
            for (const AnimationEventData& e : anim.events) {
                float at = base + e.time;
                if (at > lo && at <= to && (entry->loop || at <= d)) {
                    entry->EventFired.Invoke(*entry, e.name);
                    if (tracks_[index].current != entry) return;
                }
            }
            if (d <= 0) break;
        }
    }

    // Completion: once per loop crossed, or once on reaching the end.
    float leftover = -1;
    if (entry->loop && d > 0) {
        int crossed = std::min(static_cast<int>(std::floor(to / d)) - static_cast<int>(std::floor(from / d)),
                               kMaxLoopsPerFrame);
        for (int i = 0; i < crossed; ++i) {
            entry->Complete.Invoke(*entry);
            if (tracks_[index].current != entry) return;
        }
        if (crossed > 0) leftover = to - std::floor(to / d) * d;
    } else if ((from < d || (justStarted && from <= d)) && to >= d) {
        entry->Complete.Invoke(*entry);
        if (tracks_[index].current != entry) return;
        leftover = to - d;
    }

    // The next queued entry follows the end of a loop or of the animation.
    Track& track = tracks_[index];
    if (leftover >= 0 && !track.queue.empty()) {
        std::shared_ptr<TrackEntry> next = track.queue.front();
        track.queue.erase(track.queue.begin());
        MakeCurrent(tracks_[index], next);
        if (tracks_[index].current == next) AdvanceTrack(index, scale > 0 ? leftover / scale : 0.f);
    }
}

void SkeletonAnimation::Apply(const TrackEntry& entry, float alpha, bool slots) {
    const float time = PoseTime(entry);
    for (const Timeline& line : entry.animation_->timelines) {
        std::size_t target = static_cast<std::size_t>(line.target);
        switch (line.property) {
            case TimelineProperty::Rotation: {
                Bone& bone = bones_[target];
                float to = data_->bones()[target].rotation + Sample(line, time)[0];
                bone.rotation += (to - bone.rotation) * alpha;
                break;
            }
            case TimelineProperty::Position: {
                Bone& bone = bones_[target];
                auto v = Sample(line, time);
                Vector2 to = data_->bones()[target].position + Vector2{v[0], v[1]};
                bone.position = bone.position + (to - bone.position) * alpha;
                break;
            }
            case TimelineProperty::Scale: {
                Bone& bone = bones_[target];
                auto v = Sample(line, time);
                Vector2 setup = data_->bones()[target].scale;
                Vector2 to{setup.x * v[0], setup.y * v[1]};
                bone.scale = bone.scale + (to - bone.scale) * alpha;
                break;
            }
            case TimelineProperty::Attachment: {
                if (!slots || time < line.keys.front().time) break;
                const std::string& name = KeyAt(line, time).attachment;
                Slot& slot = slots_[target];
                if (slot.attachmentName != name) {
                    slot.attachmentName = name;
                    slot.attachment = Resolve(line.target, name);
                }
                break;
            }
            case TimelineProperty::Color: {
                if (!slots) break;
                auto v = Sample(line, time);
                Color to{v[0], v[1], v[2], v[3]};
                slots_[target].color = Color::Lerp(slots_[target].color, to, alpha);
                break;
            }
        }
    }
}

// What the old entry keys and the new one does not returns to the setup pose over the mix,
// instead of holding the old pose and jumping when the mix ends.
void SkeletonAnimation::FadeOut(const TrackEntry& from, const TrackEntry& to, float alpha) {
    for (const Timeline& line : from.animation_->timelines) {
        if (line.property == TimelineProperty::Attachment || line.property == TimelineProperty::Color)
            continue;
        bool keyed = false;
        for (const Timeline& other : to.animation_->timelines)
            if (other.target == line.target && other.property == line.property) keyed = true;
        if (keyed) continue;
        Bone& bone = bones_[static_cast<std::size_t>(line.target)];
        const BoneData& setup = data_->bones()[static_cast<std::size_t>(line.target)];
        switch (line.property) {
            case TimelineProperty::Rotation:
                bone.rotation += (setup.rotation - bone.rotation) * alpha;
                break;
            case TimelineProperty::Position:
                bone.position = bone.position + (setup.position - bone.position) * alpha;
                break;
            case TimelineProperty::Scale:
                bone.scale = bone.scale + (setup.scale - bone.scale) * alpha;
                break;
            case TimelineProperty::Attachment:
            case TimelineProperty::Color:
                break;
        }
    }
}

void SkeletonAnimation::Advance(float delta) {
    if (!data_) return;
    for (std::size_t i = 0; i < tracks_.size(); ++i) AdvanceTrack(i, delta);
    for (const Track& track : tracks_)
        if (track.current) {
            SamplePose(*track.current);
            if (track.current->mixingFrom_) SamplePose(*track.current->mixingFrom_);
        }
    SetBonesToSetupPose();
    for (const Track& track : tracks_) {
        const TrackEntry* entry = track.current.get();
        if (!entry) continue;
        if (!entry->started_) {
            // Waiting out its delay: the replaced entry's pose holds meanwhile.
            if (entry->mixingFrom_) Apply(*entry->mixingFrom_, 1, false);
            continue;
        }
        if (entry->mixingFrom_ && entry->mixDuration > 0 && entry->mixTime_ < entry->mixDuration) {
            float alpha = entry->mixTime_ / entry->mixDuration;
            Apply(*entry->mixingFrom_, 1, false);
            FadeOut(*entry->mixingFrom_, *entry, alpha);
            Apply(*entry, alpha, true);
        } else {
            Apply(*entry, 1, true);
        }
    }
    UpdateWorld();
}

double SkeletonAnimation::SecondsUntilChange() const {
    return SecondsUntil(false);
}

double SkeletonAnimation::SecondsUntil(bool onPoseTicks) const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (!data_) return kNever;
    double soonest = kNever;
    for (const Track& track : tracks_) {
        const TrackEntry* entry = track.current.get();
        if (!entry) continue;
        // An entry starts (and calls back) once its delay, counted in unscaled skeleton
        // seconds, is over; a cross-fade moves with every frame.
        if (!entry->started_) {
            soonest = std::min(soonest, static_cast<double>(std::max(0.f, entry->delay)));
            continue;
        }
        if (entry->mixingFrom_) return 0;
        const float scale = timeScale * entry->timeScale;
        if (scale == 0) continue;
        if (scale < 0) return 0;
        const AnimationData& anim = *entry->animation_;
        const float d = anim.duration;
        const bool looping = entry->loop && d > 0;
        const double rate = anim.posesPerSecond;
        if (onPoseTicks && rate > 0) {
            // Events and ends call back at their own times; the pose changes only on the
            // shared instants, at the first one after the pose it shows stops holding.
            if (looping || entry->trackTime_ < d)
                soonest = std::min(soonest,
                                   static_cast<double>(UntilCallback(anim, entry->animationTime()) / scale));
            const float poseTime = PoseTime(*entry);
            const double holds = PoseHolds(anim, poseTime);
            if (!looping && holds >= d - poseTime) continue;  // it holds to its end
            const double clock = PoseClock(unscaledTime), tick = LastPoseTick(clock, rate);
            const double next = tick + (std::floor(holds / scale * rate) + 1) / rate;
            soonest = std::min(soonest, std::max(0.0, next - clock));
            continue;
        }
        // An entry without loop holds its last pose once it has completed.
        if (!looping && entry->trackTime_ >= d) continue;
        // Within the loop or the animation; its end completes it (a loop then starts again,
        // so whatever moves at the start of the next loop is due then too).
        const float time = entry->animationTime();
        const float until = std::min(UntilCallback(anim, time), PoseHolds(anim, time));
        soonest = std::min(soonest, std::max(0.0, static_cast<double>(until) / scale));
        if (soonest <= 0) return 0;
    }
    return soonest;
}

double SkeletonAnimation::SecondsUntilDue() const {
    const double seconds = SecondsUntil(true);
    return unscaledTime ? seconds : UnscaledSecondsFor(seconds);
}

void SkeletonAnimation::UpdateWorld() {
    if (!data_) return;
    const auto& bones = data_->bones();
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        Bone& b = bones_[i];
        float r = b.rotation / kDegrees;
        float cs = std::cos(r), sn = std::sin(r);
        float la = cs * b.scale.x, lb = -sn * b.scale.y, lc = sn * b.scale.x, ld = cs * b.scale.y;
        if (bones[i].parent < 0) {
            b.a = la, b.b = lb, b.c = lc, b.d = ld, b.tx = b.position.x, b.ty = b.position.y;
            continue;
        }
        const Bone& p = bones_[static_cast<std::size_t>(bones[i].parent)];
        b.a = p.a * la + p.b * lc;
        b.b = p.a * lb + p.b * ld;
        b.c = p.c * la + p.d * lc;
        b.d = p.c * lb + p.d * ld;
        b.tx = p.a * b.position.x + p.b * b.position.y + p.tx;
        b.ty = p.c * b.position.x + p.d * b.position.y + p.ty;
    }
}

// Skins and slots ---------------------------------------------------------------------------

const SkeletonAttachment* SkeletonAnimation::Resolve(int slot, std::string_view name) const {
    if (name.empty() || !data_) return nullptr;
    if (skin_)
        if (const SkeletonAttachment* a = skin_->Find(slot, name)) return a;
    return data_->defaultSkin().Find(slot, name);
}

bool SkeletonAnimation::SetSkin(std::string_view name) {
    const SkinData* skin = data_ ? data_->FindSkin(name) : nullptr;
    if (!skin) {
        Log::Warning("SkeletonAnimation: SetSkin: unknown skin '" + std::string(name) + "'");
        return false;
    }
    skin_ = skin;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        slots_[i].attachment = Resolve(static_cast<int>(i), slots_[i].attachmentName);
    return true;
}

const std::string& SkeletonAnimation::skinName() const {
    static const std::string none;
    return skin_ ? skin_->name : none;
}

void SkeletonAnimation::SetBonesToSetupPose() {
    if (!data_) return;
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& setup = data_->bones()[i];
        bones_[i].position = setup.position;
        bones_[i].rotation = setup.rotation;
        bones_[i].scale = setup.scale;
    }
}

void SkeletonAnimation::SetSlotsToSetupPose() {
    if (!data_) return;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const SlotData& setup = data_->slots()[i];
        slots_[i].attachmentName = setup.attachment;
        slots_[i].attachment = Resolve(static_cast<int>(i), setup.attachment);
        slots_[i].color = setup.color;
    }
}

void SkeletonAnimation::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
    UpdateWorld();
}

bool SkeletonAnimation::SetAttachment(std::string_view slot, std::string_view attachment) {
    int s = SlotIndex(slot, "SetAttachment");
    if (s < 0) return false;
    const SkeletonAttachment* a = Resolve(s, attachment);
    if (!attachment.empty() && !a) {
        Log::Warning("SkeletonAnimation: SetAttachment: unknown attachment '" + std::string(attachment) +
                     "' on slot '" + std::string(slot) + "'");
        return false;
    }
    slots_[static_cast<std::size_t>(s)].attachmentName = attachment;
    slots_[static_cast<std::size_t>(s)].attachment = a;
    return true;
}

std::string_view SkeletonAnimation::SlotAttachment(std::string_view slot) const {
    int s = data_ ? data_->FindSlot(slot) : -1;
    if (s < 0) return {};
    const Slot& st = slots_[static_cast<std::size_t>(s)];
    return st.attachment ? std::string_view(st.attachmentName) : std::string_view();
}

Color SkeletonAnimation::SlotColor(std::string_view slot) const {
    int s = data_ ? data_->FindSlot(slot) : -1;
    return s < 0 ? Color::White() : slots_[static_cast<std::size_t>(s)].color;
}

void SkeletonAnimation::SetSlotColor(std::string_view slot, Color c) {
    int s = SlotIndex(slot, "SetSlotColor");
    if (s >= 0) slots_[static_cast<std::size_t>(s)].color = c;
}

// Bones --------------------------------------------------------------------------------------

Matrix4x4 SkeletonAnimation::BoneMatrix(int bone) const {
    Matrix4x4 m;
    if (bone >= 0 && static_cast<std::size_t>(bone) < bones_.size()) {
        const Bone& b = bones_[static_cast<std::size_t>(bone)];
        m.m[0] = b.a, m.m[1] = b.c, m.m[4] = b.b, m.m[5] = b.d, m.m[12] = b.tx, m.m[13] = b.ty;
    }
    return m;
}

Matrix4x4 SkeletonAnimation::BoneWorldMatrix(int bone) const {
    return transform()->localToWorldMatrix() * BoneMatrix(bone);
}

Vector3 SkeletonAnimation::BoneWorldPosition(std::string_view bone) const {
    int i = BoneIndex(bone, "BoneWorldPosition");
    if (i < 0) return transform()->position();
    return BoneWorldMatrix(i).MultiplyPoint({});
}

float SkeletonAnimation::BoneWorldRotation(std::string_view bone) const {
    int i = BoneIndex(bone, "BoneWorldRotation");
    float own = transform()->eulerAngles().z;
    if (i < 0) return own;
    const Bone& b = bones_[static_cast<std::size_t>(i)];
    return own + std::atan2(b.c, b.a) * kDegrees;
}

Vector2 SkeletonAnimation::BoneLocalPosition(std::string_view bone) const {
    int i = BoneIndex(bone, "BoneLocalPosition");
    return i < 0 ? Vector2{} : bones_[static_cast<std::size_t>(i)].position;
}

float SkeletonAnimation::BoneLocalRotation(std::string_view bone) const {
    int i = BoneIndex(bone, "BoneLocalRotation");
    return i < 0 ? 0.f : bones_[static_cast<std::size_t>(i)].rotation;
}

// Drawing and stepping -----------------------------------------------------------------------

void SkeletonAnimation::Draw(const Component& self, RenderTarget& target, const Camera& camera) {
    const auto& s = static_cast<const SkeletonAnimation&>(self);
    if (!s.data_) return;
    const Matrix4x4 object = s.transform()->localToWorldMatrix();
    // Only the pose changed since the last draw: the pose changes on the module's due
    // instants, so such a change needs no look again a display frame later.
    const bool steady = s.drawn_ && std::equal(std::begin(object.m), std::end(object.m), s.drawnMatrix_.m) &&
                        s.color == s.drawnColor_;
    s.drawnMatrix_ = object;
    s.drawnColor_ = s.color;
    s.drawn_ = true;
    target.SetOnSchedule(steady);
    for (int index : s.data_->drawOrder()) {
        const Slot& slot = s.slots_[static_cast<std::size_t>(index)];
        const SkeletonAttachment* a = slot.attachment;
        if (!a || !a->sprite) continue;
        Color tint = s.color * slot.color;
        if (tint.a <= 0) continue;
        const Matrix4x4 m =
            object * s.BoneMatrix(s.data_->slots()[static_cast<std::size_t>(index)].bone) * a->local;
        DrawSpriteAt(target, camera, a->sprite, m, tint, s.transform());
    }
    target.SetOnSchedule(false);
}

void SkeletonAnimation::CollectDrawables(std::vector<WorldDrawItem>& out) {
    ForEachEnabled([&](SkeletonAnimation& s) {
        if (!s.data_ || s.color.a <= 0) return;
        out.push_back({&s, s.layer_.index(), s.sortingOrder, s.creation_, &Draw});
    });
}

void SkeletonAnimation::StepAll() {
    ForEachEnabled([](SkeletonAnimation& s) {
        s.Advance(s.unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    });
}

constexpr EnumValue kFollowModes[] = {
    {"PositionOnly", 0}, {"PositionAndRotation", 1}, {"PositionRotationAndScale", 2}};

void BoneFollower::VisitFields(FieldVisitor& v) {
    v.Field("skeleton", skeleton);
    v.Field("boneName", boneName);
    v.Field("mode", mode, kFollowModes);
    v.Field("followBone", followBone);
    v.Field("offset", offset);
}

void BoneFollower::Follow() {
    SkeletonAnimation* s = skeleton.Get();
    if (!followBone || !s || !s->skeletonData()) return;
    int bone = s->skeletonData()->FindBone(boneName);
    if (bone < 0) {
        if (!warned_)
            Log::Warning("BoneFollower '" + gameObject()->name() + "': unknown bone '" + boneName + "'");
        warned_ = true;
        return;
    }
    warned_ = false;
    Matrix4x4 m = s->BoneWorldMatrix(bone);
    transform()->SetPosition(m.MultiplyPoint({offset.x, offset.y, 0}));
    if (mode == Mode::PositionOnly) return;
    transform()->SetRotation(Quaternion::Euler({0, 0, std::atan2(m.m[1], m.m[0]) * kDegrees}));
    if (mode == Mode::PositionAndRotation) return;
    transform()->SetLocalScale(
        {std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1]), std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5]), 1});
}

void BoneFollower::StepAll() {
    ForEachEnabled([](BoneFollower& f) { f.Follow(); });
}

}  // namespace Engine
