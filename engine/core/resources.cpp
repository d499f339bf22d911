// Assets by path behind resources.h: path checks, the text extensions and the template cache.
#include "engine/core/resources.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace Engine {

namespace {

// Listed in search order: LoadText without an extension returns the first one it can read. The
// overloads that take an extension accept only these.
constexpr std::array<std::string_view, 4> kTextExtensions = {".txt", ".json", ".xml", ".bytes"};

// Exact match, dot and case included: ".txt" passes, "txt" and ".TXT" do not.
bool IsTextExtension(std::string_view extension) {
    return std::ranges::find(kTextExtensions, extension) != kTextExtensions.end();
}

// std::less<> lets find take a string_view without building a string. Only successful loads are
// stored, so a failed path is tried again on the next call.
std::map<std::string, std::shared_ptr<const Template>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Template>, std::less<>> cache;
    return cache;
}

// Why the path is refused, or empty when it is a relative path inside the folder.
std::string PathProblem(std::string_view path) {
    // Must come first, since front() on an empty view is undefined.
    if (path.empty()) return "the path is empty";
    if (path.front() == '/') return "the path is absolute";
    if (path.find('\\') != std::string_view::npos) return "the path uses '\\'";
    if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    // The <= lets a trailing slash show up as an empty last segment. For "Levels/" (size 7) the
    // first segment ends at 6, start becomes 7, and the empty rest is refused; with < it would
    // pass.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        // Whole segments are compared, so a name such as "a..b" is still accepted.
        if (segment == "..") return "the path leaves the resources folder";
        if (segment.empty() || segment == ".") return "the path has an empty or '.' segment";
        start = end + 1;
    }
    return {};
}

// The logging form of PathProblem, for the loaders. Exists and FindFile call PathProblem
// themselves to stay silent.
bool Allowed(std::string_view path, std::string_view call) {
    std::string problem = PathProblem(path);
    if (problem.empty()) return true;
    Log::Error("Resources::" + std::string(call) + " refused '" + std::string(path) + "': " + problem);
    return false;
}

std::string& BuiltRootValue() {
    static std::string root;
    return root;
}

// The file to read for a path and extension: the shipped one, else the built one, else the
// shipped name (so that messages name where the file was expected).
std::string FileFor(std::string_view path, std::string_view extension) {
    // Callers check the path first, because the fallback name is joined without a check.
    std::string file = Resources::FindFile(std::string(path) + std::string(extension));
    return file.empty() ? Resources::Root() + "/" + std::string(path) + std::string(extension) : file;
}

// An empty file gives an empty string; only a file that is missing, not regular or cannot be
// opened gives nullopt.
std::optional<std::string> ReadFile(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // Binary mode keeps the bytes as stored, with no newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Worked out on each call, so a changed assets root takes effect at once. Without one, the folder
// is relative to the working directory.
std::string Resources::Root() {
    const std::string& assets = SceneManager::AssetsRoot();
    return assets.empty() ? std::string("Resources") : assets + "/Resources";
}

// Templates already cached are kept, so a new root affects only paths not loaded yet.
void Resources::SetBuiltRoot(std::string root) {
    BuiltRootValue() = std::move(root);
}

const std::string& Resources::BuiltRoot() {
    return BuiltRootValue();
}

std::string Resources::FindFile(std::string_view pathWithExtension) {
    if (!PathProblem(pathWithExtension).empty()) return {};
    std::error_code ec;
    std::string shipped = Root() + "/" + std::string(pathWithExtension);
    if (std::filesystem::is_regular_file(shipped, ec)) return shipped;
    // An empty root would otherwise turn "Levels/Farm.txt" into the absolute "/Levels/Farm.txt".
    if (BuiltRootValue().empty()) return {};
    std::string built = BuiltRootValue() + "/" + std::string(pathWithExtension);
    if (std::filesystem::is_regular_file(built, ec)) return built;
    return {};
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    if (!Allowed(path, "LoadText")) return std::nullopt;
    // Extension outranks folder: FileFor looks in both folders for one extension before the next
    // is tried, so a built Farm.txt wins over a shipped Farm.json.
    for (std::string_view extension : kTextExtensions)
        if (auto text = ReadFile(FileFor(path, extension))) return text;
    Log::Error("Resources::LoadText: no text asset at '" + std::string(path) + "'");
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path, std::string_view extension) {
    if (!Allowed(path, "LoadText")) return std::nullopt;
    if (!IsTextExtension(extension)) {
        Log::Error("Resources::LoadText refused the extension '" + std::string(extension) + "' of '" +
                   std::string(path) + "'");
        return std::nullopt;
    }
    if (auto text = ReadFile(FileFor(path, extension))) return text;
    Log::Error("Resources::LoadText: no text asset at '" + std::string(path) + std::string(extension) + "'");
    return std::nullopt;
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view path) {
    if (!Allowed(path, "LoadJson")) return std::nullopt;
    auto text = ReadFile(FileFor(path, ".json"));
    if (!text) {
        Log::Error("Resources::LoadJson: no settings asset at '" + std::string(path) + "'");
        return std::nullopt;
    }
    // parse throws on malformed text; catching it here means callers only have to test for
    // nullopt.
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        Log::Error("Resources::LoadJson: '" + std::string(path) + "' is not valid JSON: " + e.what());
        return std::nullopt;
    }
}

template <>
std::shared_ptr<const Template> Resources::Load<Template>(std::string_view path) {
    auto& cache = Cache();
    // Looking up before the path check is fine, because only paths that passed it are ever stored.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (!Allowed(path, "Load")) return nullptr;
    // A label for parse errors, not the file opened: it reads the same when the built root
    // supplied the text.
    const std::string source = "Resources/" + std::string(path) + ".json";
    auto text = ReadFile(FileFor(path, ".json"));
    if (!text) {
        Log::Error("Resources::Load: no template at '" + std::string(path) + "'");
        return nullptr;
    }
    std::string error;
    auto parsed = Template::Parse(*text, source, error);
    if (!parsed) {
        Log::Error("Resources::Load: " + error);
        return nullptr;
    }
    cache.emplace(std::string(path), parsed);
    return parsed;
}

// FileFor may return a shipped name that does not exist, so the file is tested again here.
bool Resources::Exists(std::string_view path) {
    if (!PathProblem(path).empty()) return false;
    std::error_code ec;
    for (std::string_view extension : kTextExtensions)
        if (std::filesystem::is_regular_file(FileFor(path, extension), ec)) return true;
    return false;
}

bool Resources::Exists(std::string_view path, std::string_view extension) {
    if (!PathProblem(path).empty() || !IsTextExtension(extension)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(FileFor(path, extension), ec);
}

// Callers still holding a template keep it alive; the next Load reads the file again. The built
// root stays set.
void Resources::Reset() {
    Cache().clear();
}

}  // namespace Engine
