// The missing-asset check: every shipped scene and object template is walked, and each sprite,
// rig, clip, skin and sound name it refers to must exist, shipped or made by the build. Fields
// are recognised by their kind, not by the component that holds them, so new scenes are checked
// without changes here:
//   - sprites: a field whose name says "sprite", or any text that starts with "Sprites/";
//   - rigs: "skeletonDataAsset" and any field whose name says "skeleton" holding a path; the
//     rig's "animationName" and "initialSkinName", and the clip ("animation", "clip") and skin
//     ("skin") texts of every component that refers to that rig's component;
//   - sounds: texts and lists of texts in fields whose name says "sound" or "clipNames"; a
//     sound is language-independent when Sounds/NonLanguage has it, otherwise it is a voice and
//     every language of the game must have it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/skeleton_data.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/testing/harness.h"
#include "framework/localization/languages.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Lower-cases byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes of non-ASCII names can have.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Compares as is, so both arguments must be lower case already: a part such as "clipName" would
// never match.
bool Has(const std::string& lowerKey, std::string_view part) {
    return lowerKey.find(part) != std::string::npos;
}

// The clip names (lower case, without extension) of a sound folder in the shipped resources and
// in the built root.
std::set<std::string> ClipNames(const std::string& folder) {
    std::set<std::string> names;
    for (const std::string& root : {Engine::Resources::Root(), Engine::Resources::BuiltRoot()}) {
        // An empty root would turn the folder into a path relative to the working directory, so it
        // is skipped.
        if (root.empty()) continue;
        // With the error code a missing folder ends the loop instead of throwing. A language
        // without a folder therefore gets an empty set, and every voice counts as missing in it.
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(root) / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string extension = Lower(it->path().extension().string());
            if (extension == ".wav" || extension == ".ogg" || extension == ".flac")
                names.insert(Lower(it->path().stem().string()));
        }
    }
    return names;
}

// The array member `key` of an object, by reference (json::value would copy it), or an empty one.
const json& List(const json& object, const char* key) {
    // Static, because the function returns a reference and a local array would be gone by the time
    // the caller loops over it.
    static const json empty = json::array();
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : empty;
}

// Gathers the problems of many files in one object. The sound sets are read once at construction
// and the sprite and rig results are kept between files, while the component table belongs to the
// file being checked. File is the entry for scenes and templates: it collects the components, then
// walks the objects, and each finding ends in problems_.
class AssetCheck {
public:
    // The folders are listed here and never again, so both resource roots must be set before an
    // AssetCheck is made.
    AssetCheck() {
        shared_ = ClipNames("Sounds/NonLanguage");
        for (Languages::Language language : Languages::All()) {
            const std::string name = Languages::Name(language);
            voices_[name] = ClipNames("Sounds/MultiLanguage/" + name);
        }
    }

    // Checks one scene or template file, named in the problems by `label`.
    void File(const fs::path& file, const std::string& label) {
        std::ifstream in(file);
        // With exceptions off, bad JSON gives a discarded value. A file that cannot be opened ends
        // the same way and is reported too.
        const json data = json::parse(in, nullptr, false);
        if (data.is_discarded()) return Problem(label, "is not JSON");
        // The table points into the JSON of the previous file, which no longer exists, and ids are
        // only looked up within one file.
        components_.clear();
        // JSON without an "objects" list, such as build.json, passes without a problem.
        if (data.is_object() && data.contains("objects") && data["objects"].is_array()) {
            // Two passes, because a component may refer to one that stands later in the file or
            // under another object. All ids must be known before the first reference is followed.
            for (const json& object : data["objects"]) Collect(object);
            for (const json& object : data["objects"]) Object(object, label);
        }
    }

    // The settings asset's click sound.
    void Settings(const fs::path& file, const std::string& label) {
        std::ifstream in(file);
        // Bad JSON is not reported here: CheckAssets also passes the same file to File, which does
        // that.
        const json data = json::parse(in, nullptr, false);
        if (data.is_object() && data.contains("click_btn_sound") && data["click_btn_sound"].is_string())
            Sound(data["click_btn_sound"].get<std::string>(), label + " click_btn_sound");
    }

    const std::vector<std::string>& problems() const { return problems_; }

private:
    void Problem(const std::string& where, const std::string& what) {
        problems_.push_back(where + ": " + what);
    }

    // Fills the id table for an object and all its descendants. It stores addresses inside the
    // parsed document, so it must walk by reference, and the table holds only as long as the data
    // of File. When an id is repeated, the last component wins.
    void Collect(const json& object) {
        if (!object.is_object()) return;
        for (const json& component : List(object, "components"))
            if (component.is_object() && component.contains("id") && component["id"].is_number_integer())
                components_[component["id"].get<int>()] = &component;
        for (const json& child : List(object, "children")) Collect(child);
    }

    // Checks an object's components, then its children. The place in a message holds the file, the
    // object's own name and the component type, as in "object 'Child' (Game.Audio.Music)", without
    // the parents' names.
    void Object(const json& object, const std::string& file) {
        if (!object.is_object()) return;
        const std::string name = file + " object '" + object.value("name", std::string("?")) + "'";
        for (const json& component : List(object, "components")) {
            if (!component.is_object()) continue;
            const std::string where = name + " (" + component.value("type", std::string("?")) + ")";
            const json fields = component.value("fields", json::object());
            // Fields looks at each text by itself at any depth. References then checks the texts
            // that only mean something together with a rig named by another component.
            Fields(fields, where);
            References(fields, where);
        }
        for (const json& child : List(object, "children")) Object(child, file);
    }

    // Sprites, rigs and sounds, at any depth of the fields (records and lists included).
    void Fields(const json& value, const std::string& where, const std::string& key = "") {
        const std::string lower = Lower(key);
        if (value.is_object()) {
            // Each member is judged by its own key, not by the key of the record around it. In
            // "book": {"cover": "Sprites/Books/Lost"} the key "cover" says nothing, and the start
            // of the text marks it as a sprite.
            for (const auto& [k, v] : value.items()) Fields(v, where, k);
            // A rig is checked at the level of its record, since its clip and skin names stand
            // beside the path. The string branch below leaves skeletonDataAsset out for that
            // reason, or a missing rig would be listed twice.
            if (value.contains("skeletonDataAsset") && value["skeletonDataAsset"].is_string())
                Rig(value, where);
            return;
        }
        if (value.is_array()) {
            // Items take over the key of their list, so each text in "clipNames" is checked as a
            // sound.
            for (const json& item : value) Fields(item, where, key);
            return;
        }
        if (!value.is_string()) return;
        const std::string text = value.get<std::string>();
        if (text.empty()) return;
        // The first match decides, so a text starting with "Sprites/" is a sprite under any key.
        // Keys with "group" are left out of the sounds, because a key such as "soundGroup" would
        // otherwise have its value looked up as a clip.
        if (text.starts_with("Sprites/") || Has(lower, "sprite"))
            SpriteRef(text, where + " " + key);
        else if (Has(lower, "skeleton") && key != "skeletonDataAsset")
            Skeleton(text, where + " " + key);
        else if ((Has(lower, "sound") || Has(lower, "clipname")) && !Has(lower, "group"))
            Sound(text, where + " " + key);
    }

    // Loads each path once, but reports a missing sprite at every place that uses it.
    void SpriteRef(const std::string& path, const std::string& where) {
        auto [it, fresh] = spriteFound_.try_emplace(path, false);
        // The entry starts as false and is settled by the first load; a placeholder sprite counts
        // as missing.
        if (fresh) it->second = !Engine::Sprite::Load(path).isPlaceholder();
        if (!it->second) Problem(where, "sprite '" + path + "' is missing or unreadable");
    }

    // Returns the rig for further checks, or null after reporting that it does not load.
    const Engine::SkeletonData* Skeleton(const std::string& path, const std::string& where) {
        const auto data = Engine::SkeletonData::Load(path);
        if (!data) {
            Problem(where, "rig '" + path + "' is missing or unreadable");
            return nullptr;
        }
        // The pictures of a rig are checked at its first use only, so a broken skin is listed
        // once. A rig that does not load returns earlier and is reported at each use.
        if (!checkedRigs_.insert(path).second) return data.get();
        for (const auto& skin : data->skins())
            for (const auto& slot : skin.slots)
                for (const auto& attachment : slot)
                    if (attachment.sprite.isPlaceholder())
                        Problem(where, "rig '" + path + "' skin '" + skin.name +
                                           "' shows a placeholder for '" + attachment.sprite.path() + "'");
        return data.get();
    }

    // A missing rig ends the check, so it gives one problem and not two more for its clip and
    // skin. "Characters/Kids/Unicorn" in the test below is such a case.
    void Rig(const json& fields, const std::string& where) {
        const std::string path = fields["skeletonDataAsset"].get<std::string>();
        const Engine::SkeletonData* data = Skeleton(path, where + " skeletonDataAsset");
        if (!data) return;
        Clip(*data, path, fields.value("animationName", std::string()), where + " animationName");
        Skin(*data, path, fields.value("initialSkinName", std::string()), where + " initialSkinName");
    }

    // An empty name means that no clip is asked for; Skin treats its name the same way.
    void Clip(const Engine::SkeletonData& data, const std::string& path, const std::string& name,
              const std::string& where) {
        if (!name.empty() && !data.FindAnimation(name))
            Problem(where, "rig '" + path + "' has no clip '" + name + "'");
    }

    void Skin(const Engine::SkeletonData& data, const std::string& path, const std::string& name,
              const std::string& where) {
        if (!name.empty() && !data.FindSkin(name))
            Problem(where, "rig '" + path + "' has no skin '" + name + "'");
    }

    // Clip and skin texts of a component that refers to a skeleton component of the same file.
    void References(const json& fields, const std::string& where) {
        // If several fields lead to a rig, the last one in key order is used for all texts of the
        // component.
        const Engine::SkeletonData* rig = nullptr;
        std::string path;
        for (const auto& [key, value] : fields.items()) {
            // Only a direct field of the form {"ref": 12} counts here; references inside nested
            // records or lists are not followed.
            if (!value.is_object() || !value.contains("ref") || !value["ref"].is_number_integer()) continue;
            const auto it = components_.find(value["ref"].get<int>());
            // An id that is not in the file is passed over, as is a component without a
            // skeletonDataAsset text.
            if (it == components_.end()) continue;
            const json target = it->second->value("fields", json::object());
            if (!target.is_object() || !target.contains("skeletonDataAsset") ||
                !target["skeletonDataAsset"].is_string())
                continue;
            path = target["skeletonDataAsset"].get<std::string>();
            rig = Engine::SkeletonData::Load(path).get();
        }
        // Null means no reference to a rig, or a rig that does not load. The second case is
        // reported where the rig's own component is checked.
        if (!rig) return;
        for (const auto& [key, value] : fields.items()) {
            const std::string lower = Lower(key);
            // Sound keys go first, since a key such as "soundClip" would otherwise be looked up
            // among the rig's clips.
            if (!value.is_string() || Has(lower, "sound")) continue;
            // With a reference to the Cat rig, "walkAnimation": "Crawl" is looked up as a clip and
            // "visitorSkin": "wizard" as a skin.
            if (Has(lower, "animation") || Has(lower, "clip"))
                Clip(*rig, path, value.get<std::string>(), where + " " + key);
            else if (Has(lower, "skin"))
                Skin(*rig, path, value.get<std::string>(), where + " " + key);
        }
    }

    // Looks a name up without regard to case, first among the shared sounds, then in every
    // language. The outcome is nothing, a sound that exists nowhere, or a voice with the list of
    // languages that lack it.
    void Sound(const std::string& name, const std::string& where) {
        if (name.starts_with("||")) return;  // a pause in a sound queue
        const std::string lower = Lower(name);
        if (shared_.contains(lower)) return;
        std::vector<std::string> missing;
        for (const auto& [language, clips] : voices_)
            if (!clips.contains(lower)) missing.push_back(language);
        if (missing.empty()) return;
        // Absent from every language, the name is reported as no sound at all, which keeps a plain
        // misspelling from listing all the languages.
        if (missing.size() == voices_.size()) return Problem(where, "sound '" + name + "' does not exist");
        std::string list;
        for (const auto& language : missing) list += (list.empty() ? "" : ", ") + language;
        Problem(where, "voice '" + name + "' is missing in " + std::to_string(missing.size()) + " of " +
                           std::to_string(voices_.size()) + " languages: " + list);
    }

    // Lower-case names of the language-independent sounds.
    std::set<std::string> shared_;
    // Lower-case voice names by language. The map's order makes the languages in a message
    // alphabetical.
    std::map<std::string, std::set<std::string>> voices_;
    // Components of the current file by id, pointing into its parsed JSON.
    std::map<int, const json*> components_;
    // Whether each sprite path tried so far loads as a real picture.
    std::map<std::string, bool> spriteFound_;
    // Rigs whose skins have already been walked.
    std::set<std::string> checkedRigs_;
    std::vector<std::string> problems_;
};

// Every scene of assets/Scenes and every template or settings asset under Resources.
std::vector<std::string> CheckAssets(const fs::path& assets) {
    AssetCheck check;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(assets))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same report on every machine.
    std::ranges::sort(files);
    for (const fs::path& file : files) {
        const std::string label = fs::relative(file, assets).string();
        // The settings file goes through both checks: this one knows its click sound, and File
        // reports it if it is not JSON.
        if (file.filename() == "ProjectSettings.json") check.Settings(file, label);
        check.File(file, label);
    }
    return check.problems();
}

std::string Listing(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& p : problems) text += "  " + p + "\n";
    return text;
}

// The built root is set through a static call and outlives the fixture, so it is set before each
// test and replaced after it.
class MissingAssetsTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR); }
    void TearDown() override { Engine::Resources::SetBuiltRoot(""); }
    Engine::Testing::Harness harness;
};

TEST_F(MissingAssetsTest, EveryShippedSceneAndTemplateFindsWhatItNames) {
    // This comes before CheckAssets, whose AssetCheck lists the sound folders as soon as it is
    // made.
    harness.UseAssets(PROFESSIONS_ASSETS_DIR);
    const auto problems = CheckAssets(PROFESSIONS_ASSETS_DIR);
    EXPECT_TRUE(problems.empty()) << problems.size() << " missing:\n" << Listing(problems);
}

// A scene that names one thing of each kind that is missing, beside things that exist.
TEST_F(MissingAssetsTest, TheCheckListsEachMissingKindAndNothingThatExists) {
    const fs::path assets = Engine::Testing::TempDir() / "missing_assets";
    // Leftovers of an earlier run must go, because copying onto existing files fails.
    fs::remove_all(assets);
    fs::create_directories(assets / "Scenes");
    fs::create_directories(assets / "Resources/Sounds/MultiLanguage/English");
    fs::copy(fs::path(PROFESSIONS_ASSETS_DIR) / "Resources/Sprites", assets / "Resources/Sprites",
             fs::copy_options::recursive);
    // Any sound file would do, since only its name is looked at. It is put under English alone, so
    // the voice is missing in the other 42 languages.
    fs::copy_file(fs::path(PROFESSIONS_BUILT_CONTENT_DIR) / "Sounds/NonLanguage/Pop.wav",
                  assets / "Resources/Sounds/MultiLanguage/English/Only_English.wav");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(assets / "build.json")
        << R"({"scenes": [{"name": "Broken", "path": "Scenes/Broken.json"}]})";
    // "Fine" uses only things that exist, while "Broken" and its child hold ten faults. The
    // visitor refers to component 12, whose Cat rig loads although its own clip and skin names are
    // wrong, so "Crawl" and "wizard" can still be checked against it.
    std::ofstream(assets / "Scenes/Broken.json") << R"({"objects": [
      {"id": 1, "name": "Fine", "components": [
        {"type": "SpriteRenderer", "id": 2, "fields": {"sprite": "Sprites/Star"}},
        {"type": "SkeletonAnimation", "id": 3, "fields": {"skeletonDataAsset": "Characters/Kids/Cat",
          "animationName": "Joy", "initialSkinName": "doctor"}},
        {"type": "Game.Sound", "id": 4, "fields": {"soundName": "Button - Click"}},
        {"type": "Game.Sound", "id": 5, "fields": {"soundName": "Teacher_Ask_Doctor", "group": "VOICE"}},
        {"type": "Game.RandomSound", "id": 6, "fields": {"clipNames": ["Pop", "||0.5", "Whoosh"]}}]},
      {"id": 10, "name": "Broken", "components": [
        {"type": "SpriteRenderer", "id": 11, "fields": {"sprite": "Sprites/Nowhere"}},
        {"type": "SkeletonAnimation", "id": 12, "fields": {"skeletonDataAsset": "Characters/Kids/Cat",
          "animationName": "Moonwalk", "initialSkinName": "pirate"}},
        {"type": "SkeletonAnimation", "id": 13, "fields": {"skeletonDataAsset": "Characters/Kids/Unicorn"}},
        {"type": "Game.Librarian.Visitor", "id": 14, "fields": {"skeleton": {"ref": 12},
          "walkAnimation": "Crawl", "visitorSkin": "wizard",
          "book": {"cover": "Sprites/Books/Lost", "footsteepsSoundName": "Tiptoe"}}},
        {"type": "Game.Sound", "id": 15, "fields": {"soundName": "Only_English", "group": "VOICE"}}],
       "children": [{"id": 20, "name": "Child", "components": [
        {"type": "Game.Audio.Music", "id": 21, "fields": {"_clipNames": ["Music_Nowhere"]}}]}]}
    ]})";
    harness.UseAssets(assets.string());
    const auto problems = CheckAssets(assets);
    const std::string text = Listing(problems);
    // These are parts of lines, so the file label and the end of a message may change without
    // breaking the test.
    for (const char* expected :
         {"object 'Broken' (SpriteRenderer) sprite: sprite 'Sprites/Nowhere' is missing",
          "object 'Broken' (SkeletonAnimation) animationName: rig 'Characters/Kids/Cat' has no clip "
          "'Moonwalk'",
          "object 'Broken' (SkeletonAnimation) initialSkinName: rig 'Characters/Kids/Cat' has no skin "
          "'pirate'",
          "skeletonDataAsset: rig 'Characters/Kids/Unicorn' is missing",
          "(Game.Librarian.Visitor) walkAnimation: rig 'Characters/Kids/Cat' has no clip 'Crawl'",
          "(Game.Librarian.Visitor) visitorSkin: rig 'Characters/Kids/Cat' has no skin 'wizard'",
          "(Game.Librarian.Visitor) cover: sprite 'Sprites/Books/Lost' is missing",
          "footsteepsSoundName: sound 'Tiptoe' does not exist",
          "voice 'Only_English' is missing in 42 of 43 languages: Arabic, Basque",
          "object 'Child' (Game.Audio.Music) _clipNames: sound 'Music_Nowhere' does not exist"})
        EXPECT_NE(text.find(expected), std::string::npos) << "expected '" << expected << "' in:\n" << text;
    EXPECT_EQ(text.find("'Fine'"), std::string::npos) << "what exists is not listed:\n" << text;
    // The exact count catches what the searches above cannot: a fault listed twice, or one that is
    // not expected.
    EXPECT_EQ(problems.size(), 10u) << text;
}

}  // namespace
