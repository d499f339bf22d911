// The kids, the profession assets and the skin table behind professions.h.
#include "game/scenes/professions.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace Game {

namespace {

using Json = nlohmann::json;

// Loads profession assets and skin tables from JSON and keeps each in a map by path, so repeated
// loads share one object. Loading a table also loads the professions its rows name, through the
// profession cache. GetSkin then searches the rows by kid and compares professions by path. Failed
// loads are not stored, so the same path is tried again on the next call. The two caches are
// cleared separately, and a table still in use keeps its professions alive through shared
// pointers.
std::map<std::string, std::shared_ptr<const Profession>, std::less<>>& ProfessionCache() {
    static std::map<std::string, std::shared_ptr<const Profession>, std::less<>> cache;
    return cache;
}

std::map<std::string, std::shared_ptr<const PlayerSkinData>, std::less<>>& SkinCache() {
    // The std::less<> comparator lets find take a string_view without building a string for each
    // lookup.
    static std::map<std::string, std::shared_ptr<const PlayerSkinData>, std::less<>> cache;
    return cache;
}

// An enumeration member given by name or number; nothing when it is neither a name nor the
// number of a value.
std::optional<int> ReadEnum(const Json& value, std::span<const Engine::EnumValue> values) {
    // Names must match exactly, including case: "Dog" gives 3, while "dog" gives nothing.
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        for (const auto& v : values)
            if (v.name == text) return v.value;
    } else if (value.is_number_integer()) {
        // Only JSON integers get here, so 3.0 is refused; for a kid 5 is accepted and 6 matches no
        // value.
        const int number = value.get<int>();
        for (const auto& v : values)
            if (v.value == number) return number;
    }
    return std::nullopt;
}

}  // namespace

const std::array<Engine::EnumValue, 6> kCharacterIDValues{
    {{"Zumbel", 0}, {"Rhino", 1}, {"Cat", 2}, {"Dog", 3}, {"Pig", 4}, {"Raccoon", 5}}};

std::string_view CharacterName(CharacterID id) {
    for (const auto& v : kCharacterIDValues)
        if (v.value == static_cast<int>(id)) return v.name;
    return "";
}

const std::array<CharacterID, 6>& AllCharacters() {
    static constexpr std::array<CharacterID, 6> all = {CharacterID::Zumbel, CharacterID::Rhino,
                                                       CharacterID::Cat,    CharacterID::Dog,
                                                       CharacterID::Pig,    CharacterID::Raccoon};
    return all;
}

Profession::Profession(std::string path, Engine::Sprite icon, Kormo::Scenes targetScene)
    : path_(std::move(path)), icon_(std::move(icon)), targetScene_(targetScene) {}

std::string_view Profession::name() const {
    const std::string_view path = path_;
    // In "Professions/Doctor" the last slash is at index 11, so the name starts at 12. The result
    // is a view into path_ and must not outlive the profession.
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<const Profession> Profession::Load(std::string_view path) {
    auto& cache = ProfessionCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    const std::optional<Json> json = Engine::Resources::LoadJson(path);
    if (!json) return nullptr;
    if (!json->is_object()) {
        Engine::Log::Error("Profession '" + std::string(path) + "': the asset is not a JSON object");
        return nullptr;
    }
    // The icon is optional: without the key the sprite stays default and nothing is logged, and a
    // value of the wrong type is logged but does not stop the load.
    Engine::Sprite icon;
    if (auto it = json->find("Icon"); it != json->end()) {
        if (it->is_string())
            icon = Engine::Sprite::Load(it->get<std::string>());
        else
            Engine::Log::Error("Profession '" + std::string(path) + "': Icon is not a sprite path");
    }
    // None stands both for an absent TargetScene and for one that is logged as unknown; the
    // profession is still returned and cached.
    Kormo::Scenes target = Kormo::Scenes::None;
    if (auto it = json->find("TargetScene"); it != json->end()) {
        if (auto value = ReadEnum(*it, Kormo::kScenesValues))
            target = static_cast<Kormo::Scenes>(*value);
        else
            Engine::Log::Error("Profession '" + std::string(path) + "': TargetScene " + it->dump() +
                               " is not a scene of the game");
    }
    auto profession = std::make_shared<const Profession>(std::string(path), std::move(icon), target);
    cache.emplace(std::string(path), profession);
    return profession;
}

void Profession::ClearCache() {
    // Pointers handed out earlier stay valid, but a later Load makes a second object for the same
    // path. That is why IsSame compares paths and not addresses.
    ProfessionCache().clear();
}

std::shared_ptr<const PlayerSkinData> PlayerSkinData::Load(std::string_view path) {
    auto& cache = SkinCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    const std::optional<Json> json = Engine::Resources::LoadJson(path);
    if (!json) return nullptr;
    const std::string where = "PlayerSkinData '" + std::string(path) + "'";
    if (!json->is_object()) {
        Engine::Log::Error(where + ": the asset is not a JSON object");
        return nullptr;
    }
    // Kept non-const while it is being filled; the cache and the callers see it only as const.
    auto table = std::make_shared<PlayerSkinData>();
    table->path_ = std::string(path);
    if (auto it = json->find("asset"); it != json->end() && it->is_string())
        table->asset = it->get<std::string>();
    const auto characters = json->find("charactersData");
    // A missing list rejects the whole table, whereas a bad row further down costs only that row.
    if (characters == json->end() || !characters->is_array()) {
        Engine::Log::Error(where + ": charactersData is not a list");
        return nullptr;
    }
    for (const Json& entry : *characters) {
        // The checks come before the lookup because operator[] on a const JSON value requires the
        // key to exist.
        const auto id = entry.is_object() && entry.contains("characterId")
                            ? ReadEnum(entry["characterId"], kCharacterIDValues)
                            : std::nullopt;
        if (!id) {
            Engine::Log::Error(where + ": an entry without a known characterId is left out: " + entry.dump());
            continue;
        }
        CharacterSkinData data;
        data.characterId = static_cast<CharacterID>(*id);
        // A kid without a skins list is still added, with no skins, so GetSkin finds the kid and
        // returns nothing.
        if (auto skins = entry.find("skins"); skins != entry.end() && skins->is_array()) {
            for (const Json& skin : *skins) {
                // The order matters here too: each key is confirmed before its value is read, and
                // both values must be strings before get is called below.
                if (!skin.is_object() || !skin.contains("profession") || !skin["profession"].is_string() ||
                    !skin.contains("skin") || !skin["skin"].is_string()) {
                    Engine::Log::Error(
                        where + ": a skin of " + std::string(CharacterName(data.characterId)) +
                        " without a profession path and a skin name is left out: " + skin.dump());
                    continue;
                }
                auto profession = Profession::Load(skin["profession"].get<std::string>());
                // A profession that does not load drops this one skin, so the pointers stored by
                // this loop are never null.
                if (!profession) continue;
                data.skins.push_back({std::move(profession), skin["skin"].get<std::string>()});
            }
        }
        // Rows keep the order of the file, and a kid listed twice is stored twice.
        table->charactersData.push_back(std::move(data));
    }
    cache.emplace(std::string(path), table);
    return table;
}

std::optional<std::string> PlayerSkinData::GetSkin(CharacterID id, const Profession* profession) const {
    for (const CharacterSkinData& character : charactersData) {
        if (character.characterId != id) continue;
        // A null profession matches no skin, as IsSame is false for null.
        for (const Skin& skin : character.skins)
            if (skin.profession && skin.profession->IsSame(profession)) return skin.skin;
        // The search ends at the kid's first row: if Cat has two rows and only the second lists
        // the doctor, the result is still nothing.
        return std::nullopt;
    }
    return std::nullopt;
}

void PlayerSkinData::ClearCache() {
    SkinCache().clear();
}

}  // namespace Game
