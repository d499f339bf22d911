// Player preferences: a small typed key-value store (int, float, string) kept in one
// JSON file in the data folder. Saves are atomic (temporary file, fsync, rename), a
// corrupt file is kept aside under another name, and every call is thread-safe.
//
// File format (version 1):
//   {"version":1,"entries":{"volume":{"t":"float","v":0.5},"level":{"t":"int","v":3},
//                           "name":{"t":"string","v":"Ann"},"raw":{"t":"bytes","v":"ff00"}}}
// "bytes" holds a string value that is not valid UTF-8, as lowercase hex; it reads back
// as a string. A non-finite float is written as "v":"nan", "inf" or "-inf". Anything else
// in the file (other members, types, versions, out-of-range numbers) makes it corrupt.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

class PlayerPrefs {
public:
    using Value = std::variant<int, float, std::string>;
    // Runs in place of the final rename of a save, with the store locked; false fails the save.
    using RenameHook =
        std::function<bool(const std::filesystem::path& temp, const std::filesystem::path& target)>;

    // The file name the app puts in its data folder.
    static constexpr std::string_view FileName = "preferences.json";

    // A key must be valid UTF-8; an invalid key is refused with a logged error.
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    // Any bytes, including invalid UTF-8 and NUL.
    static void SetString(std::string_view key, std::string_view value);
    // The getters return the default when the key is missing or holds another type.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Copy of every entry, sorted by key, for tools, tests and the fuzz target.
    static std::map<std::string, Value, std::less<>> Entries();

    // Picks the file for Load and Save; the store itself is kept.
    static void SetFilePath(const std::filesystem::path& path);
    static std::filesystem::path FilePath();
    // Replaces the store with the file's entries. A missing file is an empty store (true).
    // An unreadable or corrupt file is logged, renamed to <path>.corrupt-<n> and the store
    // left empty (false); if it cannot be renamed, Save refuses to overwrite it. A <path>.tmp
    // left by a save that was cut off is removed.
    static bool Load();
    // Writes the store if it changed since the last Load or Save. False (logged) when the
    // write fails; the old file then stays whole and the store stays unsaved.
    static bool Save();

    // For tests: forgets the store, the file path and the hook; no file is touched.
    static void Reset();
    // For tests: simulates a save cut off before the rename (nullptr restores the rename).
    static void SetRenameHookForTests(RenameHook hook);
};

}  // namespace Engine
