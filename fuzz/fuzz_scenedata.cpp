// Fuzzes scene data loading with arbitrary file bytes: the bytes are a scene file under a
// temporary assets folder, loaded into a new scene through the scene manager. A scene that
// loads is copied object by object and its events are invoked; the same bytes are also read
// as a template. Nothing may crash or leak, and a failed load must leave the scene empty.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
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
constexpr std::string_view kShapeNames[] = {"Circle", "Square", "Star"};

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
        v.Field("shape", shape, kShapeNames);
        v.Field("fallback", fallback);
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
    RegisterEngineTypes();
    TypeRegistry::Register<Probe>();
    TypeRegistry::RegisterOperation<Probe>("Poke", &Probe::Poke);
    TypeRegistry::RegisterOperation<Probe>("Add", &Probe::Add);
    TypeRegistry::RegisterOperation<Probe>("Scale", &Probe::Scale);
    TypeRegistry::RegisterOperation<Probe>("Say", &Probe::Say);
    TypeRegistry::RegisterOperation<Probe>("Flip", &Probe::Flip);
    TypeRegistry::RegisterOperation<Probe>("Hold", &Probe::Hold);
    TypeRegistry::RegisterOperation<Probe>("Vanish", &Probe::Vanish);
}

// A private assets folder, removed when the fuzzer exits normally (kept after a crash).
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-scenedata-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        path = pattern;
        fs::create_directories(path / "Scenes");
        // Every bad input logs an error; echoing them would slow the fuzzer down.
        Log::SetEchoToStderr(false);
        Log::SetCapture(false);
        RegisterTypes();
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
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
    static const Folder scratch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(scratch.path / "Scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    Runtime::InstallModules(EngineModules());
    Runtime::Reset();
    SceneManager::SetAssetsRoot(scratch.path.string());
    SceneManager::SetContentLoader(&SceneFile::LoadInto);
    SceneManager::SetBuildList({{"Fuzz", "Scenes/Fuzz.json"}});

    std::string error;
    Scene scene = SceneManager::LoadScene("Fuzz");
    Require(scene.IsValid(), "the scene was not created");
    if (!SceneFile::ValidateFile("Scenes/Fuzz.json", error))
        Require(scene.rootCount() == 0, "a failed load left objects behind");
    Exercise(scene.GetRootGameObjects());

    if (auto original = Template::Parse(bytes, "Fuzz.json", error)) {
        if (GameObject* copy = Instantiate(*original)) Exercise({copy});
    }

    Runtime::Reset();
    return 0;
}
