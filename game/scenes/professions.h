// The records that tie the hub to the mini-games: the kids of the class, the profession assets
// (a picture and the scene of the profession's mini-game) and the skin table that dresses each
// kid for each profession.
//
// Both are settings assets under assets/Resources, loaded by path and shared while cached:
//   Professions/Doctor.json:   {"Icon": "Sprites/Professions/Doctor", "TargetScene": "DoctorRoom"}
//   Settings/PlayerSkinData.json:
//     {"asset": "Characters/Kids/Zumbel",
//      "charactersData": [{"characterId": "Zumbel",
//                          "skins": [{"profession": "Professions/Doctor", "skin": "doctor"}]}]}
// A scene enumeration is given by name or by number; a kid by name or by number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/render/sprite.h"
#include "game/scenes/scenes.h"

namespace Game {

enum class CharacterID : std::int32_t { Zumbel = 0, Rhino = 1, Cat = 2, Dog = 3, Pig = 4, Raccoon = 5 };

extern const std::array<Engine::EnumValue, 6> kCharacterIDValues;
// "Zumbel", ...; "" for a number that is no kid.
std::string_view CharacterName(CharacterID id);
// Every kid, in the order of their numbers.
const std::array<CharacterID, 6>& AllCharacters();

class Profession {
public:
    // The asset at `path` (cached by path until the module's reset); null, logged, when it is
    // missing or unreadable.
    static std::shared_ptr<const Profession> Load(std::string_view path);
    // A profession made in code (tests); `path` is its identity.
    Profession(std::string path, Engine::Sprite icon, Kormo::Scenes targetScene);

    const Engine::Sprite& Icon() const { return icon_; }
    Kormo::Scenes TargetScene() const { return targetScene_; }
    // The resource path it was loaded from ("Professions/Doctor").
    const std::string& path() const { return path_; }
    // The asset's own name, the last part of its path ("Doctor").
    std::string_view name() const;
    // Two professions are the same asset when they come from the same path.
    bool IsSame(const Profession* other) const { return other && other->path_ == path_; }

    // Forgets the cached assets (the module's reset).
    static void ClearCache();

private:
    std::string path_;
    Engine::Sprite icon_;
    Kormo::Scenes targetScene_ = Kormo::Scenes::None;
};

// The resource folder of the profession assets and the nine identifiers shipped.
inline constexpr std::string_view kProfessionsFolder = "Professions/";
inline constexpr std::array<std::string_view, 9> kProfessionIdentifiers = {
    "TaxiDriver", "RoadRepair", "IceCream", "Doctor",       "Fireman",
    "Librarian",  "Astronaut",  "Pilot",    "WindowCleaner"};

class PlayerSkinData {
public:
    struct Skin {
        std::shared_ptr<const Profession> profession;
        std::string skin;
    };
    struct CharacterSkinData {
        CharacterID characterId = CharacterID::Zumbel;
        std::vector<Skin> skins;
    };

    // The shipped skin table.
    static constexpr std::string_view kResourcePath = "Settings/PlayerSkinData";

    // The table at `path` (cached like the professions); null, logged, when it is missing or
    // unreadable. An entry naming an unknown kid or a missing profession is logged and left out.
    static std::shared_ptr<const PlayerSkinData> Load(std::string_view path);

    // The skin of the first entry for `id`, in it the first skin of the same profession asset.
    // Nothing when the kid or the profession is missing from the table (or no profession is given).
    std::optional<std::string> GetSkin(CharacterID id, const Profession* profession) const;
    // The resource path it was loaded from ("" for a table made in code).
    const std::string& path() const { return path_; }

    // The skeleton data whose skin names the table uses (not read at run time).
    std::string asset;
    std::vector<CharacterSkinData> charactersData;

    static void ClearCache();

private:
    std::string path_;
};

}  // namespace Game
