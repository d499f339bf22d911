// Reading timeline files, the clips' weights and times, and the registry of kinds.
#include "engine/timeline/timeline_asset.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"

namespace Engine::Sequencer {
namespace {

using json = nlohmann::json;

// One registry entry: the C++ type behind a name and the factory that builds it. The type is kept
// only so that Add can tell a repeated registration from a clash. std::type_index has no default
// constructor, hence the typeid(void) initializer.
template <class Make>
struct Kind {
    std::type_index type = typeid(void);
    Make make;
};

using TrackKinds = std::map<std::string, Kind<std::function<std::unique_ptr<TrackAsset>()>>, std::less<>>;
using AssetKinds = std::map<std::string, Kind<std::function<std::shared_ptr<PlayableAsset>()>>, std::less<>>;

// The maps are function-local statics, built on first use, so a registration that runs during
// static initialization still finds a constructed map.
TrackKinds& Tracks() {
    static TrackKinds kinds;
    return kinds;
}
AssetKinds& Assets() {
    static AssetKinds kinds;
    return kinds;
}

// Registering the same type again under its name succeeds and keeps the first factory. A different
// type under a taken name is logged and returns false, leaving the old entry in place.
template <class Kinds, class Make>
bool Add(Kinds& kinds, std::string_view what, std::string_view name, std::type_index type, Make make) {
    auto it = kinds.find(name);
    if (it != kinds.end()) {
        if (it->second.type == type) return true;
        Log::Error("Timeline: the " + std::string(what) + " kind '" + std::string(name) +
                   "' is already registered for another type; refused");
        return false;
    }
    kinds.emplace(std::string(name), typename Kinds::mapped_type{type, std::move(make)});
    return true;
}

// Reads the keys of `j` into a parser's fields; the first failure, or an unknown key, is
// put in `error` as "<key>: ...".
class Reader {
public:
    explicit Reader(const json& j, std::string& error) : j_(j), error_(error) {}

    // Must run before the other readers. find() on a JSON value that isn't an object just reports
    // the key as missing, so without this check a number or an array would pass as an object with
    // every key left out.
    bool Object(std::initializer_list<std::string_view> keys) {
        if (!j_.is_object()) return Fail("expected an object, found " + std::string(j_.type_name()));
        for (const auto& item : j_.items())
            if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
                return Fail("unknown key '" + item.key() + "'");
        return true;
    }
    // A missing key is a success that leaves `out` alone, so whatever the caller stored there
    // beforehand is the default. Text and Flag work the same way. `out` is written before the
    // finite check, so its value counts only when the result is true.
    bool Number(const char* key, double& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_number()) return Fail(std::string(key) + ": expected a number, found " + it->type_name());
        out = it->get<double>();
        if (!std::isfinite(out)) return Fail(std::string(key) + ": not a finite number");
        return true;
    }
    bool Text(const char* key, std::string& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_string()) return Fail(std::string(key) + ": expected a string, found " + it->type_name());
        out = it->get<std::string>();
        return true;
    }
    bool Flag(const char* key, bool& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_boolean())
            return Fail(std::string(key) + ": expected true or false, found " + it->type_name());
        out = it->get<bool>();
        return true;
    }
    // Null means either that the key is absent or that its value isn't an array; only the second
    // sets the error. Callers tell them apart by testing the error string, which therefore has to
    // be empty before the call.
    const json* Array(const char* key) {
        auto it = j_.find(key);
        if (it == j_.end()) return nullptr;
        if (!it->is_array()) {
            Fail(std::string(key) + ": expected an array, found " + it->type_name());
            return nullptr;
        }
        return &*it;
    }
    // Returns false so that callers can report and leave in one statement. It overwrites the
    // string, so nested readers get a string of their own and the caller adds the prefix, which
    // builds up paths such as "track 0 'Walk': clip 1: asset: fields: ...".
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

private:
    // Both members are references: the JSON value and the error string must outlive the Reader.
    const json& j_;
    std::string& error_;
};

bool ReadAsset(const json& j, std::shared_ptr<PlayableAsset>& out, std::string& error) {
    Reader r(j, error);
    if (!r.Object({"type", "name", "fields"})) return false;
    std::string type;
    if (!r.Text("type", type)) return false;
    if (type.empty()) return r.Fail("no \"type\"");
    out = TimelineTypes::CreateAsset(type);
    if (!out) return r.Fail("unknown asset type '" + type + "'");
    // The type name is the default; a "name" key replaces it on the next line.
    out->name = type;
    if (!r.Text("name", out->name)) return false;
    if (auto it = j.find("fields"); it != j.end()) {
        std::string fieldError;
        if (!ReadPlainFields(
                *it, [&](FieldVisitor& v) { out->VisitFields(v); }, fieldError))
            return r.Fail("fields: " + fieldError);
    }
    // Runs last, once the name and all fields hold their values from the file.
    out->OnLoaded();
    return true;
}

bool ReadClip(const json& j, TimelineClip& clip, std::string& error) {
    Reader r(j, error);
    if (!r.Object({"start", "duration", "clipIn", "timeScale", "easeIn", "easeOut", "displayName", "asset"}))
        return false;
    // The asset is read ahead of the numbers because its duration is the default for the clip's.
    // With an asset of 3 seconds, a clip without "duration" gets 3, and one with "duration": 2
    // gets 2. A null "asset" counts as none.
    if (auto it = j.find("asset"); it != j.end() && !it->is_null()) {
        std::string assetError;
        if (!ReadAsset(*it, clip.asset, assetError)) return r.Fail("asset: " + assetError);
        clip.duration = clip.asset->duration();
    }
    if (!r.Number("start", clip.start) || !r.Number("duration", clip.duration) ||
        !r.Number("clipIn", clip.clipIn) || !r.Number("timeScale", clip.timeScale) ||
        !r.Number("easeIn", clip.easeInDuration) || !r.Number("easeOut", clip.easeOutDuration) ||
        !r.Text("displayName", clip.displayName))
        return false;
    if (clip.start < 0) return r.Fail("start: must not be negative");
    // This also covers the duration taken from the asset, so an asset that reports 0 is refused
    // unless the clip gives its own.
    if (clip.duration <= 0) return r.Fail("duration: must be above 0");
    if (clip.clipIn < 0) return r.Fail("clipIn: must not be negative");
    if (clip.easeInDuration < 0 || clip.easeOutDuration < 0)
        return r.Fail("easeIn/easeOut: must not be negative");
    if (clip.displayName.empty() && clip.asset) clip.displayName = clip.asset->name;
    return true;
}

bool ReadMarker(const json& j, SignalMarker& marker, std::string& error) {
    Reader r(j, error);
    if (!r.Object({"time", "operation", "argument"})) return false;
    if (!r.Number("time", marker.time) || !r.Text("operation", marker.operation)) return false;
    if (marker.time < 0) return r.Fail("time: must not be negative");
    if (marker.operation.empty()) return r.Fail("no \"operation\"");
    // An absent key leaves the optional unset, while an empty string sets it to "": the first
    // means a call without an argument, the second a call with an empty one.
    if (j.contains("argument")) {
        std::string argument;
        if (!r.Text("argument", argument)) return false;
        marker.argument = std::move(argument);
    }
    return true;
}

bool ReadTrack(const json& j, std::unique_ptr<TrackAsset>& out, std::string& error) {
    Reader r(j, error);
    if (!r.Object({"type", "name", "muted", "fields", "clips", "markers"})) return false;
    std::string type;
    if (!r.Text("type", type)) return false;
    // `out` is filled before the rest is read, and stays filled on a later failure, so that Parse
    // can put the track's name in its message.
    out = TimelineTypes::CreateTrack(type);
    if (!out) return r.Fail("unknown track type '" + type + "'");
    if (!r.Text("name", out->name) || !r.Flag("muted", out->muted)) return false;
    if (auto it = j.find("fields"); it != j.end()) {
        std::string fieldError;
        if (!ReadPlainFields(
                *it, [&](FieldVisitor& v) { out->VisitFields(v); }, fieldError))
            return r.Fail("fields: " + fieldError);
    }
    if (const json* clips = r.Array("clips")) {
        for (std::size_t i = 0; i < clips->size(); ++i) {
            TimelineClip clip;
            std::string clipError;
            if (!ReadClip((*clips)[i], clip, clipError))
                return r.Fail("clip " + std::to_string(i) + ": " + clipError);
            out->clips.push_back(std::move(clip));
        }
    } else if (!error.empty()) {
        // A wrong kind of value for "clips", as opposed to no "clips" at all.
        return false;
    }
    if (const json* markers = r.Array("markers")) {
        for (std::size_t i = 0; i < markers->size(); ++i) {
            SignalMarker marker;
            std::string markerError;
            if (!ReadMarker((*markers)[i], marker, markerError))
                return r.Fail("marker " + std::to_string(i) + ": " + markerError);
            out->markers.push_back(std::move(marker));
        }
        // Markers end up in time order whatever their order in the file, and the stable sort keeps
        // file order among markers at the same time. Clips are left in file order.
        std::stable_sort(out->markers.begin(), out->markers.end(),
                         [](const SignalMarker& a, const SignalMarker& b) { return a.time < b.time; });
    } else if (!error.empty()) {
        return false;
    }
    return true;
}

}  // namespace

float TimelineClip::EvaluateWeight(double t) const {
    if (t < start || t > end()) return 0.f;
    double w = 1;
    if (easeInDuration > 0) w = std::min(w, (t - start) / easeInDuration);
    if (easeOutDuration > 0) w = std::min(w, (end() - t) / easeOutDuration);
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

// With start 3, clipIn 1 and timeScale 2, t = 5 gives 1 + 2 * 2 = 5; a looping asset of length 3
// wraps that to 2, and a local time of exactly 3 to 0. Other assets get the time unclamped, even
// past their duration. The length test keeps fmod from a zero divisor, which would give NaN.
double TimelineClip::ToLocalTime(double t) const {
    double local = clipIn + (t - start) * timeScale;
    if (asset && HasCap(asset->clipCaps(), ClipCaps::Looping)) {
        const double length = asset->duration();
        if (length > 0 && local >= length) local = std::fmod(local, length);
    }
    return local;
}

std::unique_ptr<TimelineAsset> TimelineAsset::Parse(std::string_view text, std::string_view source,
                                                    std::string& error) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        error = std::string(source) + ": not valid JSON: " + e.what();
        return nullptr;
    }
    auto timeline = std::make_unique<TimelineAsset>();
    std::string inner;
    Reader r(j, inner);
    double fixed = -1;
    if (!r.Object({"name", "duration", "tracks"}) || !r.Text("name", timeline->name) ||
        !r.Number("duration", fixed)) {
        error = std::string(source) + ": " + inner;
        return nullptr;
    }
    // The presence of the key decides, not the value of `fixed`: without it fixedDuration stays
    // unset and duration() computes the length from the tracks.
    if (j.contains("duration")) {
        if (fixed <= 0) {
            error = std::string(source) + ": duration: must be above 0";
            return nullptr;
        }
        timeline->fixedDuration = fixed;
    }
    if (timeline->name.empty()) timeline->name = std::string(source);
    // `inner` is still empty here, since the reads above succeeded, so the test below sees only an
    // error from this call. A file without "tracks" gives a timeline with none.
    const json* tracks = r.Array("tracks");
    if (!tracks && !inner.empty()) {
        error = std::string(source) + ": " + inner;
        return nullptr;
    }
    for (std::size_t i = 0; tracks && i < tracks->size(); ++i) {
        std::unique_ptr<TrackAsset> track;
        std::string trackError;
        if (!ReadTrack((*tracks)[i], track, trackError)) {
            // The track is null when its type was unknown, and then only its index identifies it.
            const std::string name = track && !track->name.empty() ? " '" + track->name + "'" : "";
            error = std::string(source) + ": track " + std::to_string(i) + name + ": " + trackError;
            return nullptr;
        }
        timeline->AddTrack(std::move(track));
    }
    return timeline;
}

std::unique_ptr<TimelineAsset> TimelineAsset::Load(std::string_view path, std::string& error) {
    const std::string source = "Resources/" + std::string(path) + ".json";
    auto text = Resources::LoadText(path, ".json");
    if (!text) {
        error = source + ": no such timeline";
        return nullptr;
    }
    return Parse(*text, source, error);
}

// `track` must not be null. The back pointer is raw and refers to this object's address. The
// returned reference stays valid when more tracks are added, because the vector holds pointers.
TrackAsset& TimelineAsset::AddTrack(std::unique_ptr<TrackAsset> track) {
    track->timelineAsset = this;
    tracks_.push_back(std::move(track));
    return *tracks_.back();
}

// Names need not be unique: the first match in the order of adding wins. The timeline keeps
// ownership.
TrackAsset* TimelineAsset::FindTrack(std::string_view trackName) const {
    for (const auto& t : tracks_)
        if (t->name == trackName) return t.get();
    return nullptr;
}

// A fixed duration wins even when clips run past it. Otherwise a last clip end of 5 and a marker
// at 6 give 6. Muted tracks count too, and an empty timeline gives 0.
double TimelineAsset::duration() const {
    if (fixedDuration) return *fixedDuration;
    double end = 0;
    for (const auto& t : tracks_) {
        for (const auto& c : t->clips) end = std::max(end, c.end());
        for (const auto& m : t->markers) end = std::max(end, m.time);
    }
    return end;
}

bool TimelineTypes::AddTrack(std::string_view name, std::type_index type,
                             std::function<std::unique_ptr<TrackAsset>()> make) {
    return Add(Tracks(), "track", name, type, std::move(make));
}

bool TimelineTypes::AddAsset(std::string_view name, std::type_index type,
                             std::function<std::shared_ptr<PlayableAsset>()> make) {
    return Add(Assets(), "clip asset", name, type, std::move(make));
}

// Each call runs the factory. Null means an unregistered name, which ReadTrack turns into an
// error; CreateAsset and ReadAsset pair up likewise.
std::unique_ptr<TrackAsset> TimelineTypes::CreateTrack(std::string_view name) {
    auto it = Tracks().find(name);
    return it == Tracks().end() ? nullptr : it->second.make();
}

std::shared_ptr<PlayableAsset> TimelineTypes::CreateAsset(std::string_view name) {
    auto it = Assets().find(name);
    return it == Assets().end() ? nullptr : it->second.make();
}

// Until kinds are registered again, Parse refuses any file that lists a track.
void TimelineTypes::Reset() {
    Tracks().clear();
    Assets().clear();
}

}  // namespace Engine::Sequencer
