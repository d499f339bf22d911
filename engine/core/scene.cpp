// Scene bookkeeping: the build list, loads and unloads over frames, the active scene.
#include "engine/core/scene.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Engine {

// A queued scene load, shared so that it stays alive after it leaves the queue and while it
// activates. `read` separates its two scene-load steps: the first sets it, a later one activates.
struct SceneManager::PendingLoad {
    std::shared_ptr<AsyncOperation> operation;
    std::string name;
    std::string path;
    int buildIndex;
    LoadSceneMode mode;
    bool read = false;
};

// Holds the handle and not a pointer, so a scene that is already gone when the step runs is simply
// not found.
struct SceneManager::PendingUnload {
    std::shared_ptr<AsyncOperation> operation;
    int handle;
};

// The queue is built on the first call, so it exists whatever order static objects are initialised
// in.
std::vector<std::shared_ptr<SceneManager::PendingLoad>>& SceneManager::Loads() {
    static std::vector<std::shared_ptr<PendingLoad>> loads;
    return loads;
}

std::vector<std::shared_ptr<SceneManager::PendingUnload>>& SceneManager::Unloads() {
    static std::vector<std::shared_ptr<PendingUnload>> unloads;
    return unloads;
}

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (isDone_)
        callback(*this);
    else
        completed_.push_back(std::move(callback));
}

// Marks the operation done before any callback runs, so a callback that registers another one gets
// it called at once instead of stored in a list nobody will run again.
void AsyncOperation::Finish() {
    progress_ = 1;
    isDone_ = true;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& cb : callbacks) {
        // A callback that throws a standard exception is logged, and the ones after it still run.
        try {
            cb(*this);
        } catch (const std::exception& e) {
            Log::Exception(std::string("AsyncOperation completed callback: ") + e.what());
        }
    }
}

// ---------------------------------------------------------------- Scene

SceneData* SceneManager::FindData(int handle) {
    // Handles start at 1, so 0 stands for no scene; a default Scene resolves to null here.
    if (handle == 0) return nullptr;
    if (persistent_ && persistent_->handle == handle) return persistent_.get();
    for (auto& s : scenes_)
        if (s->handle == handle) return s.get();
    return nullptr;
}

bool Scene::IsValid() const {
    return SceneManager::FindData(handle) != nullptr;
}
SceneData* Scene::data() const {
    return SceneManager::FindData(handle);
}
std::string Scene::name() const {
    return data() ? data()->name : std::string();
}
std::string Scene::path() const {
    return data() ? data()->path : std::string();
}
// Gives -1 both for an invalid scene and for one made outside the build list.
int Scene::buildIndex() const {
    return data() ? data()->buildIndex : -1;
}
bool Scene::isLoaded() const {
    return data() && data()->isLoaded;
}
int Scene::rootCount() const {
    return data() ? static_cast<int>(data()->roots.size()) : 0;
}

// The pointers are a snapshot in root order; the scene keeps ownership of the objects.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    if (SceneData* d = data())
        for (auto& r : d->roots) out.push_back(r.get());
    return out;
}

// ---------------------------------------------------------------- build list

void SceneManager::SetBuildList(std::vector<BuildEntry> entries) {
    buildList_ = std::move(entries);
}

bool SceneManager::LoadBuildList(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        Log::Error("Scene build list not found: " + file);
        return false;
    }
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        std::vector<BuildEntry> entries;
        // Iterating a JSON object would walk its values, so anything but an array is turned into
        // an error first.
        if (!j.at("scenes").is_array()) throw std::invalid_argument("\"scenes\" is not an array");
        // A missing "name" throws and ends in the catch below. A missing "path" becomes an empty
        // string, and Activate then makes the scene without calling the content loader.
        for (const auto& s : j.at("scenes"))
            entries.push_back({s.at("name"), s.value("path", std::string())});
        // The program starts in the first entry, so a list without one cannot run at all.
        if (entries.empty()) {
            Log::Error("Scene build list " + file + " has no scenes");
            return false;
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name.empty()) {
                Log::Error("Scene build list " + file + ": scene " + std::to_string(i) + " has no name");
                return false;
            }
        // The list is replaced after all checks have passed, so a bad file leaves the previous one
        // in use.
        SetBuildList(std::move(entries));
        return true;
    } catch (const std::exception& e) {
        Log::Error("Scene build list " + file + " is unreadable: " + e.what());
        return false;
    }
}

// The position in the list is the build index, and the first entry wins when a name occurs twice.
int SceneManager::BuildIndexOf(std::string_view name) {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- scenes

SceneData* SceneManager::NewScene(std::string_view name, std::string_view path, int buildIndex) {
    // Each scene has its own allocation, so the returned pointer stays valid while scenes_ grows
    // or shrinks around it. The scene starts neither loaded nor activated; the caller sets both.
    auto scene = std::make_unique<SceneData>();
    scene->handle = nextHandle_++;
    scene->name = name;
    scene->path = path;
    scene->buildIndex = buildIndex;
    SceneData* raw = scene.get();
    scenes_.push_back(std::move(scene));
    return raw;
}

// Made on first use and kept outside scenes_, so counting, lookup by name or index, and Single
// loads pass it by, while FindData still resolves its handle.
SceneData* SceneManager::PersistentScene() {
    if (!persistent_) {
        persistent_ = std::make_unique<SceneData>();
        persistent_->handle = nextHandle_++;
        persistent_->name = "DontDestroyOnLoad";
        persistent_->isLoaded = true;
        persistent_->activated = true;
        persistent_->persistent = true;
    }
    return persistent_.get();
}

SceneData* SceneManager::CreationScene() {
    // A scene under construction comes first, so objects the content loader makes land in it and
    // not in the active scene.
    if (buildingScene_) return buildingScene_;
    if (SceneData* active = FindData(activeHandle_)) return active;
    // Objects made before any scene exists go into an untitled scene, as a fresh engine has one.
    SceneData* scene = NewScene("Untitled", "", -1);
    scene->isLoaded = true;
    scene->activated = true;
    activeHandle_ = scene->handle;
    return scene;
}

Scene SceneManager::CreateScene(std::string_view name) {
    if (GetSceneByName(name).IsValid()) {
        Log::Error("A scene named '" + std::string(name) + "' already exists");
        return {};
    }
    SceneData* scene = NewScene(name, "", -1);
    scene->isLoaded = true;
    scene->activated = true;
    // The new scene becomes active when there is no active one; otherwise the active scene stays
    // as it is.
    if (!FindData(activeHandle_)) activeHandle_ = scene->handle;
    sceneLoaded.Invoke(Scene{scene->handle}, LoadSceneMode::Additive);
    return {scene->handle};
}

Scene SceneManager::GetActiveScene() {
    return {FindData(activeHandle_) ? activeHandle_ : 0};
}

bool SceneManager::SetActiveScene(Scene scene) {
    SceneData* d = scene.data();
    // The persistent scene can't be made active, nor can a scene that is still being built,
    // because isLoaded is set after its content is in.
    if (!d || !d->isLoaded || d->persistent) return false;
    // Choosing the scene that is already active succeeds without raising the event.
    if (d->handle == activeHandle_) return true;
    Scene previous{activeHandle_};
    activeHandle_ = d->handle;
    activeSceneChanged.Invoke(previous, scene);
    return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
    // Scenes still being built or being unloaded have isLoaded false and are skipped, so their
    // names do not match.
    for (auto& s : scenes_)
        if (s->name == name && s->isLoaded) return {s->handle};
    return {};
}

Scene SceneManager::GetSceneByBuildIndex(int index) {
    for (auto& s : scenes_)
        if (s->buildIndex == index && s->isLoaded) return {s->handle};
    return {};
}

int SceneManager::sceneCount() {
    return static_cast<int>(scenes_.size());
}

// Positions follow creation order and shift down when an earlier scene is unloaded, so keep the
// returned Scene and not the index.
Scene SceneManager::GetSceneAt(int index) {
    if (index < 0 || index >= sceneCount()) return {};
    return {scenes_[index]->handle};
}

// ---------------------------------------------------------------- loads

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log::Error("Scene '" + std::string(name) +
                   "' couldn't be loaded because it has not been added to the build list");
        return nullptr;
    }
    auto load = std::make_shared<PendingLoad>();
    load->operation = std::make_shared<AsyncOperation>();
    load->name = std::string(name);
    // The path is copied at the time of the request, so replacing the build list later does not
    // affect this load.
    load->path = buildList_[index].path;
    load->buildIndex = index;
    load->mode = mode;
    Loads().push_back(load);
    return load->operation;
}

Scene SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    if (!op) return {};
    // Run this load (and any queued before it) to completion now.
    auto& loads = Loads();
    // Works through the queue from the front, skipping the wait at 0.9. With a held load A queued,
    // LoadScene("B") allows and activates A first, then B, and stops there; loads queued behind B
    // stay for ProcessLoads.
    while (!loads.empty()) {
        auto load = loads.front();
        load->operation->allowSceneActivation = true;
        // Removed before activation, so event handlers and callbacks that queue or run further
        // loads do not meet this one again.
        loads.erase(loads.begin());
        Activate(*load);
        if (load->operation == op) break;
    }
    return GetSceneByName(name);
}

void SceneManager::Activate(PendingLoad& load) {
    if (load.mode == LoadSceneMode::Single) {
        // UnloadNow erases from scenes_, so the loop runs over a copy of the pointers.
        std::vector<SceneData*> old;
        for (auto& s : scenes_) old.push_back(s.get());
        for (SceneData* s : old) UnloadNow(s);
    }
    SceneData* scene = NewScene(load.name, load.path, load.buildIndex);
    if (loader_ && !load.path.empty()) {
        std::string error;
        // While this is set, CreationScene returns the new scene. The catch below makes sure it is
        // cleared again when the loader throws a standard exception.
        buildingScene_ = scene;
        bool ok = false;
        try {
            ok = loader_(load.path, Scene{scene->handle}, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        buildingScene_ = nullptr;
        // A failed load still goes live and completes: the error is logged, failed() turns true,
        // and the steps below run as for a good load.
        if (!ok) {
            Log::Error("Scene '" + load.name + "' (" + load.path + ") failed to load: " + error);
            load.operation->failed_ = true;
        }
    }
    scene->isLoaded = true;
    scene->activated = true;
    // Waking objects can run code that adds roots, so the loop uses a copy of the list.
    std::vector<GameObject*> roots;
    for (auto& r : scene->roots) roots.push_back(r.get());
    // Roots were built inactive in the hierarchy; wake them now that the scene is live.
    for (GameObject* r : roots) r->UpdateActiveInHierarchy(true);
    Scene s{scene->handle};
    if (load.mode == LoadSceneMode::Single || !FindData(activeHandle_)) {
        Scene previous{activeHandle_};
        activeHandle_ = scene->handle;
        activeSceneChanged.Invoke(previous, s);
    }
    sceneLoaded.Invoke(s, load.mode);
    // Comes last, so completion callbacks find the scene live, its roots awake and the scene
    // events already sent.
    load.operation->Finish();
}

void SceneManager::UnloadNow(SceneData* scene) {
    // The handle is copied because `scene` is destroyed by the erase below, and the lines after it
    // must not touch the pointer.
    int handle = scene->handle;
    std::vector<GameObject*> roots;
    for (auto& r : scene->roots) roots.push_back(r.get());
    // Roots are destroyed in reverse order, the last one first, from a copy, since destroying them
    // can change the scene's own list.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) World::DestroyNow(**it);
    scene->isLoaded = false;
    Scene unloaded{handle};
    if (activeHandle_ == handle) activeHandle_ = 0;
    // Sent before the erase, so handlers can still read the scene's name and path through the
    // handle, though isLoaded is already false.
    sceneUnloaded.Invoke(unloaded);
    std::erase_if(scenes_, [handle](auto& s) { return s->handle == handle; });
    // The oldest remaining scene takes over as active, without an activeSceneChanged event. With
    // scenes 1, 2 and 3 and 1 active, unloading 1 makes 2 active.
    if (activeHandle_ == 0 && !scenes_.empty()) activeHandle_ = scenes_.front()->handle;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
    SceneData* d = scene.data();
    if (!d || d->persistent || !d->isLoaded) {
        Log::Error("Unloading an invalid or unloaded scene");
        return nullptr;
    }
    // The persistent scene is not counted, so one ordinary scene has to remain.
    if (sceneCount() <= 1) {
        Log::Error("Unloading the last loaded scene '" + d->name + "' is not supported");
        return nullptr;
    }
    auto unload = std::make_shared<PendingUnload>();
    unload->operation = std::make_shared<AsyncOperation>();
    unload->handle = d->handle;
    Unloads().push_back(unload);
    return unload->operation;
}

void SceneManager::ProcessLoads() {
    auto& unloads = Unloads();
    if (!unloads.empty()) {
        // The queue is emptied before the work starts, so an unload requested by a handler or
        // callback waits for the next step.
        auto pending = std::move(unloads);
        unloads.clear();
        for (auto& u : pending) {
            // If the same scene was queued twice, the second entry finds nothing to unload and
            // just finishes.
            if (SceneData* d = FindData(u->handle)) {
                u->operation->progress_ = 0.5f;
                UnloadNow(d);
            }
            u->operation->Finish();
        }
    }
    // Loads run one at a time, in the order asked; a held load holds the ones behind it.
    auto& loads = Loads();
    while (!loads.empty()) {
        auto load = loads.front();
        // One stage per call. With A and B queued and not held, the first step marks A as read,
        // the second activates A, the third marks B and the fourth activates B. The data file
        // itself is opened by the content loader during Activate.
        if (!load->read) {
            load->read = true;
            load->operation->progress_ = 0.9f;
            return;
        }
        if (!load->operation->allowSceneActivation) return;
        loads.erase(loads.begin());
        Activate(*load);
        return;
    }
}

void SceneManager::Reset() {
    // Dropped operations are never finished, so their callbacks do not run.
    Loads().clear();
    Unloads().clear();
    std::vector<SceneData*> all;
    for (auto& s : scenes_) all.push_back(s.get());
    // Objects go first, while all scenes still resolve by handle; the scenes themselves are freed
    // afterwards. No sceneUnloaded event is sent.
    for (SceneData* s : all) {
        std::vector<GameObject*> roots;
        for (auto& r : s->roots) roots.push_back(r.get());
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) World::DestroyNow(**it);
    }
    if (persistent_) {
        std::vector<GameObject*> roots;
        for (auto& r : persistent_->roots) roots.push_back(r.get());
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) World::DestroyNow(**it);
    }
    scenes_.clear();
    persistent_.reset();
    // nextHandle_ keeps counting, so a Scene value held from before the reset does not match a new
    // scene. The build list, content loader and assets root are kept too.
    activeHandle_ = 0;
    buildingScene_ = nullptr;
    activeSceneChanged.Clear();
    sceneLoaded.Clear();
    sceneUnloaded.Clear();
}

}  // namespace Engine
