// Player preferences: the in-memory store, its JSON form and the atomic file write.
#include "engine/core/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/core/log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using EntryMap = std::map<std::string, PlayerPrefs::Value, std::less<>>;

// Keeps typed key-value preferences in one process-wide map and moves them to and from a JSON
// file. Setters and deletes change only memory and mark the store dirty; Save writes the whole map
// and clears the mark, and Load replaces the whole map. Loading runs through ReadFile, Parse and
// EntryFromJson, saving through EntryToJson, ToJson and WriteAtomically. The public calls hold the
// store's mutex while they work; apart from Set, the helpers take no lock. The file path must be
// set before Load, and before Save once something has changed.
constexpr int FormatVersion = 1;
// Stops the search for a free .corrupt-<n> name on a folder that is full of them.
constexpr int MaxCorruptCopies = 10000;

struct Store {
    // Guards all the fields below, also during the disk work of Load and Save, so other threads'
    // calls wait until that is done.
    std::mutex mutex;
    EntryMap entries;
    fs::path path;
    // The entries changed since the last Load or successful Save. Save writes nothing while this
    // is false.
    bool dirty = false;
    // A corrupt file could not be renamed aside: saving would destroy it.
    bool fileKeptInPlace = false;
    // Stands in for the final rename in WriteAtomically when set. It runs with the mutex held, so
    // it must not call PlayerPrefs: the mutex is not recursive.
    PlayerPrefs::RenameHook renameHook;
};

// The local static is built on first use, even when several threads arrive at once, so callers
// don't depend on the order in which globals are initialised.
Store& TheStore() {
    static Store store;
    return store;
}

// Reads errno, so call it before any other system call can overwrite the failed one's code.
std::string ErrnoText() {
    return std::error_code(errno, std::system_category()).message();
}

// Keys may hold any bytes when refused; the log shows the odd ones as \xNN.
std::string Printable(std::string_view text) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes from 0x80 up don't turn negative and index before Digits. The bytes
    // c3 a9 come out as \xc3\xa9.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += Digits[c >> 4];
            out += Digits[c & 0xf];
        }
    }
    return out;
}

// Well-formed UTF-8 as the JSON writer accepts it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Range allowed for the second byte. Only some lead bytes narrow it; later bytes may use
        // all of 80..bf.
        unsigned char low = 0x80, high = 0xbf;
        // Leads c0 and c1 could only start overlong forms of ASCII, so they fall through to the
        // refusal.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            // e0 followed by less than a0 would be an overlong form; ed followed by more than 9f
            // would be a surrogate, so ed a0 80 is refused.
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            // The same for four bytes: f0 below 90 is overlong, and f4 above 8f passes U+10FFFF.
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text, such as e2 82 alone, stops here before the
        // reads below go past the end.
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xbf) return false;
        }
        i += length;
    }
    return true;
}

std::string ToHex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += Digits[c >> 4];
        out += Digits[c & 0xf];
    }
    return out;
}

// Takes lower case only, as ToHex writes it; an upper-case digit gives -1 and makes the whole
// entry bad.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Turns two digits into one byte: "0aff" gives the bytes 10 and 255. An odd length or a foreign
// character gives nullopt, and an empty text gives an empty string.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

// Floats compare by bits so that writing -0 over 0 counts as a change.
bool SameValue(const PlayerPrefs::Value& a, const PlayerPrefs::Value& b) {
    const float* fa = std::get_if<float>(&a);
    const float* fb = std::get_if<float>(&b);
    // Comparing bits also lets a NaN equal itself, so storing the same NaN again does not make the
    // store dirty.
    if (fa && fb) return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(*fb);
    // Values of different types are never equal here, so replacing int 1 by float 1 is a change.
    return a == b;
}

// Writes a value as an object of type tag "t" and value "v". The tag keeps int 1 and float 1 apart
// on the way back; EntryFromJson must know every tag written here.
Json EntryToJson(const PlayerPrefs::Value& value) {
    if (const int* i = std::get_if<int>(&value)) return {{"t", "int"}, {"v", *i}};
    if (const float* f = std::get_if<float>(&value)) {
        // JSON has no NaN or infinity; the writer would turn them into null.
        if (std::isnan(*f)) return {{"t", "float"}, {"v", "nan"}};
        if (std::isinf(*f)) return {{"t", "float"}, {"v", *f > 0 ? "inf" : "-inf"}};
        // Widening to double is exact, so the number read back narrows to the same float.
        return {{"t", "float"}, {"v", static_cast<double>(*f)}};
    }
    const std::string& s = std::get<std::string>(value);
    // The JSON writer throws on malformed UTF-8, so such strings go out as hex under their own tag
    // and come back as ordinary strings.
    if (IsValidUtf8(s)) return {{"t", "string"}, {"v", s}};
    return {{"t", "bytes"}, {"v", ToHex(s)}};
}

Json ToJson(const EntryMap& entries) {
    Json items = Json::object();
    for (const auto& [key, value] : entries) items[key] = EntryToJson(value);
    Json root = Json::object();
    root["version"] = FormatVersion;
    root["entries"] = std::move(items);
    return root;
}

// Strict inverse of EntryToJson: a missing or extra member, an unknown tag or a value out of range
// gives nullopt, which makes Parse reject the whole file.
std::optional<PlayerPrefs::Value> EntryFromJson(const Json& entry) {
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("t") || !entry.contains("v")) {
        return std::nullopt;
    }
    const Json& type = entry["t"];
    const Json& v = entry["v"];
    if (!type.is_string()) return std::nullopt;
    const std::string& name = type.get_ref<const std::string&>();
    if (name == "int") {
        // The parser stores non-negative whole numbers as unsigned. They are checked first because
        // a huge one could wrap negative when read as int64. For example, 3000000000 is above
        // 2147483647 and is refused.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
            return static_cast<int>(u);
        }
        // Only negative whole numbers are left to pass here; a number written with a fraction,
        // even 1.0, is not an int.
        if (!v.is_number_integer()) return std::nullopt;
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(i);
    }
    if (name == "float") {
        // Any JSON number will do, so a float written as plain 2 is accepted too.
        if (v.is_number()) {
            const auto d = v.get<double>();
            // Converting a double beyond the float range is undefined, so such a file is corrupt.
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
            return static_cast<float>(d);
        }
        if (v == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (v == "inf") return std::numeric_limits<float>::infinity();
        if (v == "-inf") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }
    if (!v.is_string()) return std::nullopt;
    if (name == "string") return v.get<std::string>();
    if (name == "bytes") {
        std::optional<std::string> bytes = FromHex(v.get_ref<const std::string&>());
        if (bytes) return std::move(*bytes);
    }
    return std::nullopt;
}

// The entries of a file's text, or nullopt with the reason in `problem`.
std::optional<EntryMap> Parse(const std::string& text, std::string& problem) {
    // No callback and no exceptions: a syntax error comes back as a discarded value, tested next.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        problem = "not valid JSON";
        return std::nullopt;
    }
    // The contains tests must come before the look-ups below, since indexing a const JSON object
    // with an absent key is undefined.
    if (!root.is_object() || root.size() != 2 || !root.contains("version") || !root.contains("entries")) {
        problem = "expected an object with exactly \"version\" and \"entries\"";
        return std::nullopt;
    }
    const Json& version = root["version"];
    // Any other version counts as a corrupt file, which Load then moves aside. Raising
    // FormatVersion therefore needs code here that still reads the older form.
    if (!version.is_number_integer() || version.get<std::int64_t>() != FormatVersion) {
        problem = "unknown version " + version.dump();
        return std::nullopt;
    }
    const Json& items = root["entries"];
    if (!items.is_object()) {
        problem = "\"entries\" is not an object";
        return std::nullopt;
    }
    EntryMap entries;
    for (const auto& [key, item] : items.items()) {
        std::optional<PlayerPrefs::Value> value = EntryFromJson(item);
        // One bad entry fails the whole file, so a partly read map never reaches the store, where
        // the next save would drop the rest.
        if (!value) {
            problem = "bad entry \"" + Printable(key) + "\"";
            return std::nullopt;
        }
        entries.emplace(key, std::move(*value));
    }
    return entries;
}

bool ReadFile(const fs::path& path, std::string& text, std::string& problem) {
    std::error_code ec;
    // Checked before opening, because opening a named pipe could block and a folder can't be read
    // as text.
    if (!fs::is_regular_file(path, ec)) {
        problem = ec ? ec.message() : "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot open: " + ErrnoText();
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = "read error";
        return false;
    }
    return true;
}

// Renames the file to the first free <path>.corrupt-<n>; returns the new name.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& problem) {
    for (int n = 1; n <= MaxCorruptCopies; ++n) {
        fs::path aside = path;
        aside += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as taken and is not
        // replaced by the rename. If the status can't be read, the name is skipped as well.
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        fs::rename(path, aside, ec);
        if (ec) {
            problem = ec.message();
            return std::nullopt;
        }
        return aside;
    }
    problem = "no free .corrupt-<n> name";
    return std::nullopt;
}

// A write may take only part of the text, so the loop drops what was written and sends the rest; a
// call interrupted by a signal is tried again. On false, errno still holds the cause.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself survive a power cut. Best effort: some file systems refuse
// fsync on a folder, and the new file is already complete by then.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces the target in one step: write a temporary file, flush it, rename it over the target. A
// failure before the rename leaves the target as it was.
bool WriteAtomically(const fs::path& target, std::string_view text, const PlayerPrefs::RenameHook& hook,
                     std::string& problem) {
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) {
            problem = "cannot create folder " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    // Same folder as the target, so that the rename stays on one file system and is atomic.
    fs::path temp = target;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = "cannot create " + temp.string() + ": " + ErrnoText();
        return false;
    }
    // The data must be on disk before the rename; otherwise a power cut could leave the target's
    // name on an incomplete file.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Taken before close, which may change errno.
    if (!ok) problem = "cannot write " + temp.string() + ": " + ErrnoText();
    // Some file systems report a failed write only at close, so that counts as a failure too,
    // unless an earlier error is already recorded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        problem = "cannot write " + temp.string() + ": " + ErrnoText();
    }
    if (ok) {
        if (hook) {
            ok = hook(temp, target);
            if (!ok) problem = "the save was cut off before the rename";
        } else {
            fs::rename(temp, target, ec);
            ok = !ec;
            if (!ok) problem = "cannot rename " + temp.string() + ": " + ec.message();
        }
    }
    if (!ok) {
        fs::remove(temp, ec);
        return false;
    }
    SyncFolder(folder);
    return true;
}

// Shared by the typed setters. The log is declared before the lock and so is destroyed after the
// mutex is released. Keys must be UTF-8 because they become JSON names as they are, while string
// values have the hex form to fall back on.
void Set(std::string_view key, PlayerPrefs::Value value) {
    DeferredLog log;
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (!IsValidUtf8(key)) {
        log.Error("PlayerPrefs: a key must be valid UTF-8; not stored: \"" + Printable(key) + "\"");
        return;
    }
    auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        store.entries.emplace(std::string(key), std::move(value));
        store.dirty = true;
    } else if (!SameValue(it->second, value)) {
        it->second = std::move(value);
        store.dirty = true;
    }
}

// The stored value of type T, or nullptr.
template <typename T>
const T* Find(const Store& store, std::string_view key) {
    // A key stored under another type also gives nullptr, so GetInt on a float returns the
    // default. The pointer leads into the map and holds only while the caller keeps the mutex.
    auto it = store.entries.find(key);
    return it == store.entries.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const int* value = Find<int>(store, key);
    return value ? *value : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const float* value = Find<float>(store, key);
    return value ? *value : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const std::string* value = Find<std::string>(store, key);
    return value ? *value : std::string(defaultValue);
}

// True whatever the stored type, so a getter of another type can still return its default.
bool PlayerPrefs::HasKey(std::string_view key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.entries.find(key) != store.entries.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    auto it = store.entries.find(key);
    if (it == store.entries.end()) return;
    store.entries.erase(it);
    store.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (store.entries.empty()) return;
    store.entries.clear();
    store.dirty = true;
}

// Returns a copy, so the caller can walk it without the lock and sees no later changes.
std::map<std::string, PlayerPrefs::Value, std::less<>> PlayerPrefs::Entries() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.entries;
}

// Changes only where Load and Save go; entries and the dirty mark stay. With nothing pending, a
// following Save does not create the new file.
void PlayerPrefs::SetFilePath(const std::filesystem::path& path) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.path = path;
    store.fileKeptInPlace = false;
}

std::filesystem::path PlayerPrefs::FilePath() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.path;
}

// Returns true when the file was read or does not exist yet, and false without a path or on a bad
// file. Except when there is no path, the old entries are gone in either case.
bool PlayerPrefs::Load() {
    DeferredLog log;
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (store.path.empty()) {
        log.Error("PlayerPrefs: Load without a file path");
        return false;
    }
    if (store.dirty) log.Warning("PlayerPrefs: Load replaces changes that were not saved");
    store.entries.clear();
    store.dirty = false;
    store.fileKeptInPlace = false;

    std::error_code ec;
    // A temporary file is only left behind by a save that was cut off before its rename;
    // the file it was meant to replace is still whole, so the leftover is dropped.
    fs::path leftover = store.path;
    leftover += ".tmp";
    if (fs::symlink_status(leftover, ec).type() != fs::file_type::not_found) {
        // remove gives false without an error when the file has vanished meanwhile, which needs no
        // message.
        if (fs::remove(leftover, ec))
            log.Info("PlayerPrefs: removed " + leftover.string() + ", left by an interrupted save");
        else if (ec)
            log.Warning("PlayerPrefs: cannot remove " + leftover.string() + ": " + ec.message());
    }
    // A first run has no file: the empty store is the right result, not an error.
    if (fs::symlink_status(store.path, ec).type() == fs::file_type::not_found) return true;
    std::string text;
    std::string problem;
    std::optional<EntryMap> entries;
    try {
        if (ReadFile(store.path, text, problem)) entries = Parse(text, problem);
    } catch (const std::exception& e) {
        // Running out of memory, for one, ends here and is handled like a corrupt file; entries
        // stays unset.
        problem = e.what();
    }
    if (entries) {
        store.entries = std::move(*entries);
        return true;
    }

    const std::string what =
        "PlayerPrefs: " + store.path.string() + " is unreadable or corrupt (" + problem + "); ";
    std::string moveProblem;
    if (std::optional<fs::path> aside = MoveAside(store.path, moveProblem)) {
        log.Error(what + "kept as " + aside->string() + ", starting with empty preferences");
    } else {
        store.fileKeptInPlace = true;
        log.Error(what + "it could not be renamed aside (" + moveProblem +
                  "), so it will not be saved over; starting with empty preferences");
    }
    return false;
}

// A clean store succeeds at once, even without a path. On failure the dirty mark stays set, so a
// later Save tries again.
bool PlayerPrefs::Save() {
    DeferredLog log;
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (!store.dirty) return true;
    if (store.path.empty()) {
        log.Error("PlayerPrefs: Save without a file path; the changes stay in memory only");
        return false;
    }
    if (store.fileKeptInPlace) {
        log.Error("PlayerPrefs: not saving over the unreadable " + store.path.string() +
                  "; move it away and Load again");
        return false;
    }
    std::string text;
    std::string problem;
    try {
        text = ToJson(store.entries).dump(2);
        if (WriteAtomically(store.path, text, store.renameHook, problem)) {
            store.dirty = false;
            return true;
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }
    log.Error("PlayerPrefs: saving " + store.path.string() + " failed (" + problem +
              "); the previous file is unchanged");
    return false;
}

// Returns the store to its initial state and drops unsaved changes; the file on disk is not
// touched.
void PlayerPrefs::Reset() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.entries.clear();
    store.path.clear();
    store.dirty = false;
    store.fileKeptInPlace = false;
    store.renameHook = nullptr;
}

void PlayerPrefs::SetRenameHookForTests(RenameHook hook) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.renameHook = std::move(hook);
}

}  // namespace Engine
