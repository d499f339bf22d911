// Makes the character rigs at build time: the six kids of the class, the teacher, and the
// sprites they are drawn with (emoji heads, shape bodies), in the engine's skeleton and
// sprite JSON formats, under the folder given as the first argument (the build's content
// root, which the resources find after the shipped folder).
//
// Every kid has the same bones, slots and clips; what differs is the head, the colours and
// the length of the resting loops (so that the class does not move in step), so that scenes
// can swap kids freely. Skins: "default" (school clothes) and
// one per profession that adds a hat, a vest or a tool.
//
// Bones (names other code may follow): root (feet), hip, torso, head, armL, armR (shoulders),
// handL, handR (the ends of the arms), legL, legR.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

fs::path outRoot;

void Write(const std::string& resourcePath, const json& value) {
    const fs::path file = outRoot / (resourcePath + ".json");
    fs::create_directories(file.parent_path());
    const std::string text = value.dump(1);
    // Unchanged files keep their time, so that nothing downstream rebuilds for nothing.
    if (std::ifstream in(file); in) {
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return;
    }
    std::ofstream(file) << text;
}

// ---- Sprites --------------------------------------------------------------------------------

json Shape(const std::string& kind, const std::string& color, int w, int h, json pivot, float radius = 8) {
    json source = {{"shape", kind}, {"color", color}, {"size", {w, h}}};
    if (kind == "roundedRect") source["radius"] = radius;
    return {{"source", source}, {"pivot", pivot}, {"pixelsPerUnit", 100}};
}

json Polygon(const std::string& color, int w, int h, json points, json pivot) {
    return {{"source", {{"shape", "polygon"}, {"color", color}, {"size", {w, h}}, {"points", points}}},
            {"pivot", pivot},
            {"pixelsPerUnit", 100}};
}

json Ring(const std::string& color, int size, json pivot) {
    return {{"source", {{"shape", "circle"}, {"color", color}, {"size", {size, size}}, {"outline", 6}}},
            {"pivot", pivot},
            {"pixelsPerUnit", 100}};
}

json Emoji(const std::string& glyph, int size, json pivot) {
    return {{"source", {{"emoji", glyph}, {"size", size}}}, {"pivot", pivot}, {"pixelsPerUnit", 100}};
}

// A half disc (a helmet or cap crown) as a polygon, flat side down.
json Dome(const std::string& color, int w, int h, json pivot) {
    json points = json::array();
    for (int i = 0; i <= 16; ++i) {
        const double a = M_PI * i / 16.0;
        points.push_back({std::round(w / 2.0 + std::cos(a) * (w / 2.0)), std::round(std::sin(a) * h)});
    }
    return Polygon(color, w, h + 1, points, pivot);
}

// ---- Characters -----------------------------------------------------------------------------

struct Look {
    std::string name;
    std::string head;  // emoji
    std::string shirt, trousers, hands, shoes;
};

const std::vector<Look> kKids = {
    {"Zumbel", "🧒", "#e8553f", "#34507f", "#f3c79c", "#4a3426"},
    {"Rhino", "🦏", "#4caf50", "#6d4c41", "#a7a9ac", "#3b3b3b"},
    {"Cat", "🐱", "#ff9d2e", "#3f51b5", "#ffd49a", "#5a3d2b"},
    {"Dog", "🐶", "#3b8fe0", "#7b5a44", "#e0b483", "#3e2a1e"},
    {"Pig", "🐷", "#f27aa6", "#7e57c2", "#f9c5d6", "#6a3b50"},
    {"Raccoon", "🦝", "#9c4dcc", "#4c5f6b", "#b0bec5", "#2e2e2e"},
};

const Look kTeacher = {"Teacher", "👩", "#2e9c8f", "#5b4a8a", "#f1c6a0", "#3a2a22"};

struct Profession {
    std::string skin;  // skin name
    std::string file;  // sprite folder name
};

const std::vector<Profession> kProfessions = {
    {"taxi_driver", "TaxiDriver"},
    {"road_repair", "RoadRepair"},
    {"ice_cream", "IceCream"},
    {"doctor", "Doctor"},
    {"fireman", "Fireman"},
    {"librarian", "Librarian"},
    {"astronaut", "Astronaut"},
    {"pilot", "Pilot"},
    {"window_cleaner", "WindowCleaner"},
};

// The profession items: sprites under Sprites/Characters/Professions/<file>_<slot>, and which
// slots each skin fills.
std::map<std::string, json> ProfessionItems(const std::string& file) {
    const json bottom = {0.5, 0.0}, centre = {0.5, 0.5}, grip = {0.5, 0.75};
    if (file == "TaxiDriver")
        return {{"hat", Dome("#ffd21f", 96, 40, {0.5, 0.0})},
                {"hatBadge", Shape("rect", "#222222", 96, 12, bottom)},
                {"tool", Emoji("🚕", 60, grip)}};
    if (file == "RoadRepair")
        return {{"hat", Dome("#ff8f1a", 104, 48, {0.5, 0.0})},
                {"hatBadge", Shape("roundedRect", "#ff8f1a", 120, 10, bottom, 5)},
                {"vest", Shape("roundedRect", "#ff7a00", 72, 70, bottom, 10)},
                {"tool", Emoji("⛏️", 64, grip)}};
    if (file == "IceCream")
        return {{"hat", Shape("roundedRect", "#ffffff", 74, 34, bottom, 6)},
                {"hatBadge", Shape("rect", "#f48fb1", 74, 8, bottom)},
                {"vest", Shape("roundedRect", "#fce4ec", 64, 72, bottom, 8)},
                {"tool", Emoji("🍦", 60, grip)}};
    if (file == "Doctor")
        return {{"hat", Shape("roundedRect", "#ffffff", 70, 30, bottom, 6)},
                {"hatBadge", Emoji("➕", 26, {0.5, -0.1})},
                {"vest", Shape("roundedRect", "#f4f8fb", 80, 78, bottom, 8)},
                {"tool", Emoji("🩺", 60, grip)}};
    if (file == "Fireman")
        return {{"hat", Dome("#d32f2f", 104, 50, {0.5, 0.0})},
                {"hatBadge", Shape("roundedRect", "#ffc400", 122, 12, bottom, 6)},
                {"vest", Shape("rect", "#ffd54f", 80, 10, {0.5, -3.0})},
                {"tool", Emoji("🧯", 60, grip)}};
    if (file == "Librarian") return {{"face", Emoji("👓", 56, centre)}, {"tool", Emoji("📚", 58, grip)}};
    if (file == "Astronaut")
        return {{"hat", Shape("circle", "#cfe8ff66", 124, 124, {0.5, 0.42})},
                {"hatBadge", Ring("#ffffff", 124, {0.5, 0.42})},
                {"vest", Shape("roundedRect", "#eceff1", 80, 80, bottom, 12)},
                {"tool", Emoji("🚀", 56, grip)}};
    if (file == "Pilot")
        return {{"hat", Shape("roundedRect", "#1f3a68", 88, 30, bottom, 10)},
                {"hatBadge", Emoji("⭐", 22, {0.5, -0.2})},
                {"vest", Shape("rect", "#ffd54f", 70, 8, {0.5, -8.0})},
                {"tool", Emoji("✈️", 58, grip)}};
    // WindowCleaner
    return {{"hat", Dome("#29b6f6", 92, 34, {0.5, 0.0})},
            {"hatBadge", Shape("roundedRect", "#0288d1", 112, 10, bottom, 5)},
            {"vest", Shape("roundedRect", "#4fc3f7", 70, 72, bottom, 8)},
            {"tool", Emoji("🧽", 52, grip)}};
}

// Setup pose, in world units.
constexpr float kLeg = 0.7f, kTorso = 0.8f, kArm = 0.55f;

json Bones() {
    return json::array({
        {{"name", "root"}},
        {{"name", "hip"}, {"parent", "root"}, {"position", {0, kLeg}}},
        {{"name", "torso"}, {"parent", "hip"}, {"position", {0, 0}}},
        {{"name", "head"}, {"parent", "torso"}, {"position", {0, kTorso - 0.04f}}},
        {{"name", "armL"}, {"parent", "torso"}, {"position", {-0.34f, kTorso - 0.12f}}},
        {{"name", "armR"}, {"parent", "torso"}, {"position", {0.34f, kTorso - 0.12f}}},
        {{"name", "handL"}, {"parent", "armL"}, {"position", {0, -kArm}}},
        {{"name", "handR"}, {"parent", "armR"}, {"position", {0, -kArm}}},
        {{"name", "legL"}, {"parent", "hip"}, {"position", {-0.15f, 0.02f}}},
        {{"name", "legR"}, {"parent", "hip"}, {"position", {0.15f, 0.02f}}},
    });
}

// Slots in draw order: legs, the back arm, body, head and hats, the front arm and what the
// hands hold.
json Slots() {
    auto slot = [](const char* name, const char* bone, json attachment) {
        return json{{"name", name}, {"bone", bone}, {"attachment", attachment}};
    };
    json slots = json::array({
        slot("legL", "legL", "leg"),
        slot("legR", "legR", "leg"),
        slot("shoeL", "legL", "shoe"),
        slot("shoeR", "legR", "shoe"),
        slot("armL", "armL", "arm"),
        slot("handL", "handL", "hand"),
        slot("item", "handL", nullptr),
        slot("torso", "torso", "torso"),
        slot("vest", "torso", "vest"),
        slot("collar", "torso", "collar"),
        slot("head", "head", "head"),
        slot("face", "head", "face"),
        slot("hat", "head", "hat"),
        slot("hatBadge", "head", "hatBadge"),
        slot("armR", "armR", "arm"),
        slot("handR", "handR", "hand"),
        slot("tool", "handR", "tool"),
    });
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i]["order"] = i;
    return slots;
}

json Attachment(const char* slot, const char* name, const std::string& sprite, json offset = {0, 0}) {
    return {{"slot", slot}, {"name", name}, {"sprite", sprite}, {"offset", offset}};
}

// A colour "#rrggbb" darkened by `factor` (0.85: 15 % darker), for sleeves that stand out
// from the shirt.
std::string Darker(const std::string& hex, double factor) {
    char out[8];
    const auto channel = [&](int at) {
        return static_cast<int>(std::lround(std::stoi(hex.substr(at, 2), nullptr, 16) * factor));
    };
    std::snprintf(out, sizeof out, "#%02x%02x%02x", channel(1), channel(3), channel(5));
    return out;
}

// The look's own sprites under Sprites/Characters/<name>/ and the default skin over them.
json DefaultSkin(const Look& look) {
    const std::string dir = "Sprites/Characters/" + look.name + "/";
    Write(dir + "Head", Emoji(look.head, 112, {0.5, 0.1}));
    Write(dir + "Torso", Shape("roundedRect", look.shirt, 76, 84, {0.5, 0.0}, 18));
    Write(dir + "Collar", Shape("roundedRect", "#ffffff", 40, 12, {0.5, 0.0}, 6));
    Write(dir + "Arm", Shape("roundedRect", Darker(look.shirt, 0.82), 22, 58, {0.5, 0.93}, 10));
    Write(dir + "Hand", Shape("circle", look.hands, 22, 22, {0.5, 0.5}));
    Write(dir + "Leg", Shape("roundedRect", look.trousers, 26, 74, {0.5, 1.0}, 9));
    Write(dir + "Shoe", Shape("ellipse", look.shoes, 36, 18, {0.35, 0.5}));
    Write(dir + "IceCream", Emoji("🍦", 52, {0.5, 0.2}));
    // The doctor's patients wear a gown over the shirt (set by the doctor's room on the vest slot).
    Write(dir + "Pacient", Shape("roundedRect", "#a8dcf7", 84, 90, {0.5, 0.04}, 20));
    json attachments = json::array({
        Attachment("legL", "leg", dir + "Leg"),
        Attachment("legR", "leg", dir + "Leg"),
        Attachment("shoeL", "shoe", dir + "Shoe", {-0.03, -kLeg + 0.04}),
        Attachment("shoeR", "shoe", dir + "Shoe", {0.03, -kLeg + 0.04}),
        Attachment("armL", "arm", dir + "Arm"),
        Attachment("armR", "arm", dir + "Arm"),
        Attachment("handL", "hand", dir + "Hand"),
        Attachment("handR", "hand", dir + "Hand"),
        Attachment("item", "icecream", dir + "IceCream"),
        Attachment("torso", "torso", dir + "Torso"),
        Attachment("collar", "collar", dir + "Collar", {0, kTorso - 0.1}),
        Attachment("head", "head", dir + "Head"),
        Attachment("vest", "Pacient", dir + "Pacient"),
    });
    // The shoes of the left leg point the other way.
    attachments[2]["scale"] = {-1, 1};
    return {{"name", "default"}, {"attachments", attachments}};
}

json ProfessionSkin(const Profession& p) {
    const std::string dir = "Sprites/Characters/Professions/" + p.file + "_";
    // Where each item sits on its bone.
    const std::map<std::string, json> offsets = {
        {"hat", {0, 0.8}},  {"hatBadge", {0, 0.8}}, {"face", {0, 0.5}},
        {"vest", {0, 0.0}}, {"tool", {0.04, 0}},
    };
    json attachments = json::array();
    for (const auto& [slot, sprite] : ProfessionItems(p.file)) {
        Write(dir + slot, sprite);
        attachments.push_back(Attachment(slot.c_str(), slot.c_str(), dir + slot, offsets.at(slot)));
    }
    return {{"name", p.skin}, {"attachments", attachments}};
}

// ---- Clips ----------------------------------------------------------------------------------

// One timeline of one bone property; keys as (time, value) with a smooth curve between.
json Track(const char* bone, const char* property, std::vector<std::pair<float, json>> keys,
           const char* curve = "InOutSine") {
    json k = json::array();
    for (auto& [time, value] : keys) k.push_back({{"time", time}, {"value", value}, {"curve", curve}});
    return {{"bone", bone}, {"property", property}, {"keys", k}};
}

json Rot(const char* bone, std::vector<std::pair<float, json>> keys) {
    return Track(bone, "rotation", std::move(keys));
}
json Pos(const char* bone, std::vector<std::pair<float, json>> keys) {
    return Track(bone, "position", std::move(keys));
}
json Scale(const char* bone, std::vector<std::pair<float, json>> keys) {
    return Track(bone, "scale", std::move(keys));
}

// A value that swings between a and b over the clip and back: keys at 0, d/2, d.
std::vector<std::pair<float, json>> Swing(float d, json a, json b) {
    return {{0, a}, {d / 2, b}, {d, a}};
}

// What the left hand holds through the clip ("" for nothing): every clip sets it, so that a
// clip never keeps the ice cream of the one before.
json Item(const char* name) {
    json value = std::string(name).empty() ? json(nullptr) : json(name);
    return {{"slot", "item"},
            {"property", "attachment"},
            {"keys", json::array({{{"time", 0}, {"value", value}}})}};
}

json Clip(const std::string& name, float duration, json timelines, const char* item = "") {
    timelines.push_back(Item(item));
    return {{"name", name}, {"duration", duration}, {"timelines", timelines}};
}

// Sitting, seen from the front: the hip drops and the thighs come towards the viewer.
void AddSitting(json& t, float d) {
    t.push_back(Pos("hip", {{0, {0, -0.36}}, {d, {0, -0.36}}}));
    t.push_back(Scale("legL", {{0, {1, 0.48}}, {d, {1, 0.48}}}));
    t.push_back(Scale("legR", {{0, {1, 0.48}}, {d, {1, 0.48}}}));
}

void AddBreathing(json& t, float d, float depth = 0.03f) {
    t.push_back(Scale("torso", Swing(d, {1, 1}, {1.0 + depth / 2, 1.0 + depth})));
    t.push_back(Pos("head", Swing(d, {0, 0}, {0, depth * 0.8})));
}

json Walk(const std::string& name, float d, float stride, float lean, const char* item = "") {
    json t = json::array();
    t.push_back(Rot("legL", {{0, stride}, {d / 2, -stride}, {d, stride}}));
    t.push_back(Rot("legR", {{0, -stride}, {d / 2, stride}, {d, -stride}}));
    if (std::string(item).empty())
        t.push_back(Rot("armL", {{0, -stride * 0.8}, {d / 2, stride * 0.8}, {d, -stride * 0.8}}));
    else {
        // The arm carries the ice cream forward; the hand keeps it upright.
        t.push_back(Rot("armL", {{0, -95}, {d, -95}}));
        t.push_back(Rot("handL", {{0, 95}, {d, 95}}));
    }
    t.push_back(Rot("armR", {{0, stride * 0.8}, {d / 2, -stride * 0.8}, {d, stride * 0.8}}));
    t.push_back(
        Pos("hip", {{0, {0, 0}}, {d / 4, {0, 0.05}}, {d / 2, {0, 0}}, {3 * d / 4, {0, 0.05}}, {d, {0, 0}}}));
    t.push_back(Rot("torso", {{0, -lean}, {d, -lean}}));
    t.push_back(Rot("head", Swing(d, 2, -2)));
    return Clip(name, d, t, item);
}

// A resting loop of `d` seconds: a short motion over the first `m` seconds (a breath of
// `depth`, the arms easing out by `armSwing` degrees from `arm`, a small head tilt one way and
// the other), then the rest pose held for the rest of the loop. Every timeline starts and ends
// at the rest pose, so the hold is exact (a still character needs no frames) and the loop
// wraps without a jump.
json Rest(float d, float m, float arm, float armSwing, float headTilt, float depth) {
    auto motion = [&](json rest, json peak) {
        return std::vector<std::pair<float, json>>{{0, rest}, {m / 2, peak}, {m, rest}, {d, rest}};
    };
    json t = json::array();
    t.push_back(Scale("torso", motion({1, 1}, {1.0 + depth / 2, 1.0 + depth})));
    t.push_back(Pos("head", motion({0, 0}, {0, depth * 0.8})));
    t.push_back(Rot("armL", motion(-arm, -arm - armSwing)));
    t.push_back(Rot("armR", motion(arm, arm + armSwing)));
    t.push_back(Rot("head", {{0, 0}, {m / 4, headTilt}, {3 * m / 4, -headTilt}, {m, 0}, {d, 0}}));
    return t;
}

// Resting loops are posed this often (on a clock every skeleton shares): their motions are a
// few pixels, smooth to the eye at this rate, and every pose shown is a redraw.
constexpr float kRestingPosesPerSecond = 15;

json Resting(json clip) {
    clip["posesPerSecond"] = kRestingPosesPerSecond;
    return clip;
}

json Idle(const std::string& name, float d, float armSwing, float headTilt, float m = 0.6f) {
    return Resting(Clip(name, d, Rest(d, m, 3, armSwing, headTilt, 0.03f)));
}

// A right arm that rises to `up` degrees over `rise` seconds and stays for the rest.
json HandUp(const std::string& name, float d, float rise, bool wave, bool down) {
    json t = json::array();
    AddSitting(t, d);
    AddBreathing(t, d, 0.02f);
    std::vector<std::pair<float, json>> arm;
    if (rise > 0)
        arm = {{0, 0}, {rise, 165}};
    else
        arm = {{0, 165}};
    if (wave)
        for (float time = rise + 0.25f; time < d; time += 0.25f)
            arm.push_back({time, arm.size() % 2 ? 150 : 172});
    if (down)
        arm.push_back({d, 0});
    else if (arm.back().first < d)
        arm.push_back({d, 165});
    t.push_back(Rot("armR", arm));
    t.push_back(Rot("torso", {{0, 0}, {rise, -5}, {d, down ? 0 : -5}}));
    t.push_back(Rot("head", {{0, 0}, {rise, 6}, {d, down ? 0 : 6}}));
    return Clip(name, d, t);
}

json Joy(const std::string& name, float d, float height) {
    json t = json::array();
    t.push_back(Pos("root", {{0, {0, 0}}, {d * 0.45f, {0, height}}, {d * 0.9f, {0, 0}}, {d, {0, 0}}}));
    t.push_back(Rot("armL", Swing(d, -140, -165)));
    t.push_back(Rot("armR", Swing(d, 140, 165)));
    t.push_back(Rot("legL", Swing(d, 0, -12)));
    t.push_back(Rot("legR", Swing(d, 0, 12)));
    t.push_back(
        Scale("torso",
              {{0, {1.04, 0.95}}, {d * 0.45f, {0.98, 1.04}}, {d * 0.9f, {1.04, 0.95}}, {d, {1.04, 0.95}}}));
    t.push_back(Rot("head", Swing(d, -5, 5)));
    return Clip(name, d, t);
}

json Jump(float d) {
    json t = json::array();
    t.push_back(
        Pos("root", {{0, {0, 0}}, {0.15f, {0, -0.12}}, {0.4f, {0, 0.6}}, {0.65f, {0, 0}}, {d, {0, 0}}}));
    t.push_back(Scale("legL", {{0, {1, 1}}, {0.15f, {1, 0.8}}, {0.4f, {1, 1}}, {d, {1, 1}}}));
    t.push_back(Scale("legR", {{0, {1, 1}}, {0.15f, {1, 0.8}}, {0.4f, {1, 1}}, {d, {1, 1}}}));
    t.push_back(Rot("armL", {{0, 0}, {0.15f, 20}, {0.4f, -150}, {0.65f, -20}, {d, 0}}));
    t.push_back(Rot("armR", {{0, 0}, {0.15f, -20}, {0.4f, 150}, {0.65f, 20}, {d, 0}}));
    return Clip("jump", d, t);
}

// Reaching forward with one arm and back (taking or giving something).
json Reach(const std::string& name, float d, const char* bone, float angle) {
    json t = json::array();
    AddBreathing(t, d);
    t.push_back(Rot(bone, {{0, 0}, {d * 0.4f, angle}, {d * 0.6f, angle}, {d, 0}}));
    t.push_back(Rot("torso", {{0, 0}, {d * 0.4f, angle > 0 ? -4 : 4}, {d, 0}}));
    return Clip(name, d, t);
}

// Sitting and talking (`talk`) or laughing (`laugh`): loops that move throughout.
json SitIdle(const std::string& name, float d, bool talk, bool laugh) {
    json t = json::array();
    AddSitting(t, d);
    AddBreathing(t, d, laugh ? 0.06f : 0.025f);
    if (talk) {
        t.push_back(Rot("head", {{0, 0}, {d / 4, 6}, {d / 2, -3}, {3 * d / 4, 5}, {d, 0}}));
        t.push_back(Rot("armR", {{0, 0}, {d / 3, 45}, {2 * d / 3, 25}, {d, 0}}));
        t.push_back(Scale("head", {{0, {1, 1}},
                                   {d / 8, {1, 1.04}},
                                   {d / 4, {1, 1}},
                                   {d * 3 / 8, {1, 1.04}},
                                   {d / 2, {1, 1}},
                                   {d * 5 / 8, {1, 1.04}},
                                   {d, {1, 1}}}));
    } else if (laugh) {
        std::vector<std::pair<float, json>> shake;
        for (int i = 0; i <= 8; ++i) shake.push_back({d * i / 8, i % 2 ? 9 : -9});
        t.push_back(Rot("head", shake));
        t.push_back(Rot("armL", Swing(d, -20, -35)));
        t.push_back(Rot("armR", Swing(d, 20, 35)));
    }
    return Clip(name, d, t);
}

// Sitting at rest: the resting loop on the sitting pose.
json SitRest(const std::string& name, float d, float m) {
    json t = json::array();
    AddSitting(t, d);
    for (json& line : Rest(d, m, 2, 4, 3, 0.025f)) t.push_back(std::move(line));
    return Resting(Clip(name, d, t));
}

// The resting loops of the kids (`kid`: its place in the class) are 3 s or 4.5 s long, every
// other kid the other way round, and the standing and the sitting ones opposite: the class
// does not breathe in step, yet the motions, each at the start of a loop, fall on a common
// beat of 1.5 s, so that a screen of resting kids moves on a few beats of every 9 s (four of
// six, about a quarter of the time) rather than nearly always, as loops of unrelated lengths
// would.
float RestLoop(int kid, bool sitting) {
    return (kid + (sitting ? 1 : 0)) % 2 == 0 ? 3.0f : 4.5f;
}

json KidClips(int kid) {
    json clips = json::array();
    // The class in the school room and the visitors of the mini-games.
    clips.push_back(SitRest("IdleSit", RestLoop(kid, true), 0.6f));
    clips.push_back(SitIdle("IdleSitTalk", 1.6f, true, false));
    clips.push_back(SitIdle("SitLaugh", 0.8f, false, true));
    clips.push_back(HandUp("HandUp", 0.5f, 0.35f, false, false));
    clips.push_back(HandUp("HandUpLoop", 1.0f, 0.0f, true, false));
    clips.push_back(HandUp("HandUpShort", 0.7f, 0.25f, false, true));
    clips.push_back(Joy("Joy", 0.7f, 0.35f));
    clips.push_back(Idle("Idle", RestLoop(kid, false), 3, 2));
    clips.push_back(Walk("WalkFoot", 0.7f, 24, 3));
    clips.push_back(Walk("WalkFootIceCream", 0.7f, 22, 3, "icecream"));
    clips.push_back(Reach("GetIceCream", 0.6f, "armL", -75));
    {
        // The ice cream is raised with the left hand: the right arm's keys, mirrored.
        json up = HandUp("IceCreamHandUp", 1.0f, 0.3f, false, false);
        for (auto& line : up["timelines"])
            if (line.value("bone", "") == "armR") {
                line["bone"] = "armL";
                for (auto& key : line["keys"]) key["value"] = -key["value"].get<float>();
            }
        up["timelines"].back() = Item("icecream");
        up["timelines"].push_back(Rot("handL", {{0, 0}, {0.3f, 165}, {1.0f, 165}}));
        clips.push_back(up);
    }
    clips.push_back(Jump(0.8f));
    // The player kid's clips.
    clips.push_back(Walk("Walk", 0.7f, 24, 3));
    clips.push_back(Walk("Walk2", 0.6f, 28, 5));
    clips.push_back(Walk("spaceman_walk", 1.2f, 14, 0));
    clips.push_back(Walk("run", 0.4f, 38, 10));
    clips.push_back(Walk("fireman_run", 0.45f, 34, 12));
    clips.push_back(Idle("Idle1", 4.0f, 6, 5, 0.8f));
    clips.push_back(Reach("librarian_take", 0.5f, "armR", 80));
    clips.push_back(Reach("librarian_give", 0.5f, "armR", 80));
    clips.push_back(Idle("doctor_idle", 3.5f, 4, 3, 0.7f));
    clips.push_back(Joy("doctor_action", 0.8f, 0.2f));
    {
        // Wiping a window in circles.
        json t = json::array();
        AddBreathing(t, 1.2f);
        t.push_back(Rot("armR", {{0, 110}, {0.3f, 140}, {0.6f, 110}, {0.9f, 140}, {1.2f, 110}}));
        t.push_back(Rot("handR", {{0, -20}, {0.3f, 20}, {0.6f, -20}, {0.9f, 20}, {1.2f, -20}}));
        clips.push_back(Clip("cleaner_idle", 1.2f, t));
        json t2 = json::array();
        AddBreathing(t2, 1.6f);
        t2.push_back(Rot("armL", Swing(1.6f, -100, -140)));
        t2.push_back(Rot("armR", Swing(1.6f, 100, 140)));
        clips.push_back(Clip("cleaner_idle_2", 1.6f, t2));
    }
    {
        // Arms out like wings, then a salute.
        json t = json::array();
        AddBreathing(t, 2.0f);
        t.push_back(Rot("armL", Swing(2.0f, -85, -95)));
        t.push_back(Rot("armR", Swing(2.0f, 85, 95)));
        t.push_back(Rot("torso", Swing(2.0f, -6, 6)));
        clips.push_back(Clip("aviator_idle1", 2.0f, t));
        json t2 = json::array();
        AddBreathing(t2, 1.5f);
        t2.push_back(Rot("armR", {{0, 0}, {0.3f, 150}, {1.1f, 150}, {1.5f, 0}}));
        t2.push_back(Rot("handR", {{0, 0}, {0.3f, 40}, {1.1f, 40}, {1.5f, 0}}));
        clips.push_back(Clip("aviator_idle2", 1.5f, t2));
    }
    {
        // Both hands on a steering wheel, turning a little.
        json t = json::array();
        AddSitting(t, 1.6f);
        AddBreathing(t, 1.6f, 0.02f);
        t.push_back(Rot("armL", Swing(1.6f, 55, 70)));
        t.push_back(Rot("armR", Swing(1.6f, -55, -40)));
        t.push_back(Rot("head", Swing(1.6f, -3, 3)));
        clips.push_back(Clip("taxi_idle", 1.6f, t));
    }
    {
        // A wave hello.
        json t = json::array();
        AddBreathing(t, 1.0f);
        t.push_back(Rot("armR", {{0, 0}, {0.2f, 140}, {0.4f, 115}, {0.6f, 145}, {0.8f, 115}, {1.0f, 0}}));
        clips.push_back(Clip("ук", 1.0f, t));
    }
    return clips;
}

json TeacherClips() {
    json clips = json::array();
    // On the kids' beat (see RestLoop).
    clips.push_back(Idle("Idle", 4.5f, 3, 2, 0.8f));
    json t = json::array();
    AddBreathing(t, 1.2f);
    t.push_back(Rot("head", {{0, 0}, {0.2f, 5}, {0.45f, -3}, {0.7f, 4}, {0.95f, -2}, {1.2f, 0}}));
    t.push_back(Scale("head", {{0, {1, 1}},
                               {0.15f, {1, 1.04}},
                               {0.3f, {1, 1}},
                               {0.45f, {1, 1.04}},
                               {0.6f, {1, 1}},
                               {0.75f, {1, 1.04}},
                               {0.9f, {1, 1}},
                               {1.2f, {1, 1}}}));
    t.push_back(Rot("armR", {{0, 10}, {0.3f, 75}, {0.6f, 55}, {0.9f, 80}, {1.2f, 10}}));
    t.push_back(Rot("armL", Swing(1.2f, -5, -15)));
    clips.push_back(Clip("talk", 1.2f, t));
    return clips;
}

json Rig(const Look& look, bool professions, json clips) {
    json skins = json::array({DefaultSkin(look)});
    if (professions)
        for (const Profession& p : kProfessions) skins.push_back(ProfessionSkin(p));
    return {{"bones", Bones()}, {"slots", Slots()}, {"skins", skins}, {"animations", clips}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_rigs OUTPUT_ROOT\n");
        return 2;
    }
    outRoot = argv[1];
    try {
        for (std::size_t i = 0; i < kKids.size(); ++i)
            Write("Characters/Kids/" + kKids[i].name, Rig(kKids[i], true, KidClips(static_cast<int>(i))));
        Write("Characters/Teacher", Rig(kTeacher, false, TeacherClips()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_rigs: %s\n", e.what());
        return 1;
    }
    return 0;
}
