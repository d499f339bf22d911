// Assets by path under <assets>/Resources (SceneManager::AssetsRoot() + "/Resources"), and
// then under the built root: a second folder of the same layout that the build fills with
// generated content (character rigs, sound effects, voices), kept out of the source tree.
//
// Paths use '/', leave out the extension and are relative to the resources folder:
// "Levels/Farm" finds Resources/Levels/Farm.txt, .json, .xml or .bytes (first found).
// Absolute paths, '\' and ".." segments are refused with a logged error, so data cannot
// reach outside the folder. Parsed templates are cached by path until Reset() (which
// the core module's reset also runs); text and settings are read fresh each call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/scenedata.h"

namespace Engine {

class Resources {
public:
    // The contents of a text asset, or nothing (logged) when it is missing or refused.
    static std::optional<std::string> LoadText(std::string_view path);
    // The text asset <path><extension> only (one of ".txt", ".json", ".xml", ".bytes"), for
    // data whose format fixes the file: nothing (logged) when that file is missing or refused.
    static std::optional<std::string> LoadText(std::string_view path, std::string_view extension);
    // A settings asset (<path>.json) parsed, or nothing (logged) when missing, refused or invalid.
    static std::optional<nlohmann::json> LoadJson(std::string_view path);
    // Load<Template>("Prefabs/Star"): the object template <path>.json, cached; null (logged)
    // when missing, refused or not a template.
    template <class T>
    static std::shared_ptr<const T> Load(std::string_view path);
    // True when a text asset or template exists at the path (nothing is logged).
    static bool Exists(std::string_view path);
    // True when the text asset <path><extension> exists (nothing is logged).
    static bool Exists(std::string_view path, std::string_view extension);

    // The resources folder itself.
    static std::string Root();
    // The folder of content made at build time, searched after Root(); "" for none. It is
    // configuration like the assets root: set once by the program or a test, not reset.
    static void SetBuiltRoot(std::string root);
    static const std::string& BuiltRoot();
    // The file of a resource path with its extension ("Sprites/Star.json"): under Root() when
    // there, else under the built root when there, else "". Refused paths give "".
    static std::string FindFile(std::string_view pathWithExtension);
    // Forgets the cached templates.
    static void Reset();
};

template <>
std::shared_ptr<const Template> Resources::Load<Template>(std::string_view path);

}  // namespace Engine
