// Fuzzes scene data loading with arbitrary file bytes: the bytes are loaded as a scene
// through the scene manager, validated as a scene file, and read as a template. A scene
// that loads is copied object by object and its events are invoked. Nothing may crash or
// leak, and a failed load must leave the scene empty.
//
// One engine serves every input: between inputs only what an input can leave behind is
// cleared (its scenes and their objects, the frame loop's queues, the poke budget), so an
// input costs its own work and not a start-up.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/core/world.h"
#include "engine/modules.h"

namespace {

namespace fs = std::filesystem;
using namespace Engine;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_scenedata: %s\n", what);
    std::abort();
}

enum class Shape { Circle, Square, Star };
constexpr EnumValue kShapeValues[] = {{"Circle", 0}, {"Square", 1}, {"Star", 2}};

// One component with a field of every kind, so that the fuzzer reaches every reader.
class Probe : public Component {
    ENGINE_COMPONENT(Probe)

    bool flag = false;
    int count = 0;
    float amount = 0;
    std::string text;
    Vector2 offset;
    Vector3 point;
    Color tint;
    Rect area;
    std::vector<bool> flags;
    std::vector<int> counts;
    std::vector<float> amounts;
    std::vector<std::string> words;
    std::vector<Vector2> path;
    std::vector<Vector3> points;
    std::vector<Color> colors;
    std::vector<Rect> areas;
    Shape shape = Shape::Circle;
    Shape fallback = Shape::Circle;
    Handle<GameObject> object;
    Handle<Probe> other;
    Handle<Transform> anchor;
    std::vector<Handle<GameObject>> objects;
    std::vector<Handle<Probe>> others;
    PersistentEvent onPoke;

    void VisitFields(FieldVisitor& v) override {
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("amount", amount);
        v.Field("text", text);
        v.Field("offset", offset);
        v.Field("point", point);
        v.Field("tint", tint);
        v.Field("area", area);
        v.Field("flags", flags);
        v.Field("counts", counts);
        v.Field("amounts", amounts);
        v.Field("words", words);
        v.Field("path", path);
        v.Field("points", points);
        v.Field("colors", colors);
        v.Field("areas", areas);
        v.Field("shape", shape, kShapeValues);
        v.Field("fallback", fallback, kShapeValues, EnumNumbers::Accepted);
        v.Field("object", object);
        v.Field("other", other);
        v.Field("anchor", anchor);
        v.Field("objects", objects);
        v.Field("others", others);
        v.Field("onPoke", onPoke);
    }

    // Pokes share one budget per input, so bindings that poke each other terminate quickly.
    static inline int pokesLeft = 0;
    void Poke() {
        if (pokesLeft <= 0) return;
        --pokesLeft;
        onPoke.Invoke();
    }
    void Add(int n) { count += n; }
    void Scale(float f) { amount *= f; }
    void Say(std::string word) { text = std::move(word); }
    void Flip(bool on) { flag = on; }
    void Hold(GameObject* o) { object = o; }
    void Vanish() { Object::Destroy(gameObject()); }
};

void RegisterTypes() {
    RegisterCoreTypes();
    TypeRegistry::Register<Probe>();
    TypeRegistry::RegisterOperation<Probe>("Poke", &Probe::Poke);
    TypeRegistry::RegisterOperation<Probe>("Add", &Probe::Add);
    TypeRegistry::RegisterOperation<Probe>("Scale", &Probe::Scale);
    TypeRegistry::RegisterOperation<Probe>("Say", &Probe::Say);
    TypeRegistry::RegisterOperation<Probe>("Flip", &Probe::Flip);
    TypeRegistry::RegisterOperation<Probe>("Hold", &Probe::Hold);
    TypeRegistry::RegisterOperation<Probe>("Vanish", &Probe::Vanish);
}

// The input being fuzzed, read by the scene loader from memory (no file per input).
std::string_view currentInput;
bool lastLoadSucceeded = false;

bool LoadCurrentInput(const std::string& path, Scene scene, std::string& error) {
    lastLoadSucceeded = SceneFile::LoadTextInto(currentInput, path, scene, error);
    return lastLoadSucceeded;
}

// The one engine of the run: types registered, the log quiet, the scene manager loading
// "Fuzz" from the current input, and a private assets folder for the file validator
// (in memory where the system has /dev/shm, so that writing an input costs no disk
// flush). The folder is removed when the fuzzer exits normally (kept after a crash).
class FuzzEngine {
public:
    FuzzEngine() {
        Runtime::InstallModules(EngineModules());
        Runtime::Reset();
        const fs::path shm = "/dev/shm";
        std::error_code ec;
        const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
        std::string pattern = (base / "fuzz-scenedata-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        path = pattern;
        fs::create_directories(path / "Scenes");
        // Every bad input logs an error; echoing them would slow the fuzzer down.
        Log::SetEchoToStderr(false);
        Log::SetCapture(false);
        RegisterTypes();
        SceneManager::SetAssetsRoot(path.string());
        SceneManager::SetContentLoader(&LoadCurrentInput);
        SceneManager::SetBuildList({{"Fuzz", "Scenes/Fuzz.json"}});
    }
    FuzzEngine(const FuzzEngine&) = delete;
    FuzzEngine& operator=(const FuzzEngine&) = delete;
    ~FuzzEngine() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }

    // Clears what an input can leave behind: its types (Probe and transforms) have no
    // time, routine, tween or service state, so its scenes with their objects and the
    // frame loop's queues are all of it.
    static void ClearInput() {
        SceneManager::Reset();
        World::Reset();
    }

    fs::path path;
};

void Exercise(const std::vector<GameObject*>& roots) {
    Probe::pokesLeft = 200;
    for (GameObject* root : roots) {
        for (Probe* probe : root->GetComponentsInChildren<Probe>(true)) probe->onPoke.Invoke();
    }
    for (GameObject* root : roots)
        if (Instantiate(root)) Runtime::RunFrame(1.0 / 60.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzEngine engine;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    currentInput = bytes;

    std::string error;
    lastLoadSucceeded = false;
    Scene scene = SceneManager::LoadScene("Fuzz");
    Require(scene.IsValid(), "the scene was not created");
    if (!lastLoadSucceeded) Require(scene.rootCount() == 0, "a failed load left objects behind");
    // The validator must refuse nothing that loaded; only a scene with objects can show that.
    if (scene.rootCount() > 0) {
        {
            std::ofstream out(engine.path / "Scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        Require(SceneFile::ValidateFile("Scenes/Fuzz.json", error), "a scene that loaded does not validate");
    }
    Exercise(scene.GetRootGameObjects());

    if (auto original = Template::Parse(bytes, "Fuzz.json", error)) {
        if (GameObject* copy = Instantiate(*original)) Exercise({copy});
    }

    FuzzEngine::ClearInput();
    return 0;
}
