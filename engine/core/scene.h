// Scenes: the build list, loaded scenes with their root objects, asynchronous loads
// and unloads, the active scene and the scene events.
//
// A load is read in the frame's scene-load step (progress 0.9) and activated in a
// later frame's step once allowSceneActivation is true (progress 1, isDone); loads
// run one at a time in the order asked. A name that is not in the build list fails at once: the
// call logs an error and returns null.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/object.h"

namespace Engine {

// What a scene owns: its root objects in order.
struct SceneData {
    int handle = 0;
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool isLoaded = false;
    // Objects in a scene that is being built stay inactive until it is activated.
    bool activated = false;
    bool persistent = false;  // the scene of objects kept across loads
    std::vector<std::unique_ptr<GameObject>> roots;
};

// A small value naming a loaded scene; invalid once the scene is unloaded.
struct Scene {
    int handle = 0;
    bool IsValid() const;
    std::string name() const;
    std::string path() const;
    int buildIndex() const;
    bool isLoaded() const;
    int rootCount() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    SceneData* data() const;
    bool operator==(const Scene&) const = default;
};

enum class LoadSceneMode { Single, Additive };

// A piece of work that finishes over several frames.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    // 0 to 1; a scene load stays at 0.9 until activation is allowed.
    float progress() const { return progress_; }
    bool isDone() const { return isDone_; }
    // For scene loads: the scene's content could not be read, so it was loaded empty.
    bool failed() const { return failed_; }
    // For scene loads: false holds the load before activation.
    bool allowSceneActivation = true;
    int priority = 0;
    // Called once when the operation is done (at once if it already is).
    void OnCompleted(std::function<void(AsyncOperation&)> callback);

protected:
    friend class SceneManager;
    void Finish();
    float progress_ = 0;
    bool isDone_ = false;
    bool failed_ = false;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

struct BuildEntry {
    std::string name;
    std::string path;  // scene data file, relative to the assets folder
};

class SceneManager {
public:
    // Fills a new scene's objects from its data file; returns false with an error text.
    using ContentLoader = std::function<bool(const std::string& path, Scene scene, std::string& error)>;

    static void SetBuildList(std::vector<BuildEntry> entries);
    // Reads the build list file ({"scenes":[{"name":..,"path":..}]}); logs and returns false on error,
    // also for a list without scenes or with a scene without a name (the list is then unchanged).
    static bool LoadBuildList(const std::string& file);
    static const std::vector<BuildEntry>& BuildList() { return buildList_; }
    static int BuildIndexOf(std::string_view name);
    static void SetContentLoader(ContentLoader loader) { loader_ = std::move(loader); }
    static void SetAssetsRoot(std::string root) { assetsRoot_ = std::move(root); }
    static const std::string& AssetsRoot() { return assetsRoot_; }

    // Null (with an error logged) when the name is not in the build list.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Loads and activates at once; returns an invalid scene when the name is unknown.
    static Scene LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Null when the scene is not loaded or is the last one.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);
    // A new empty scene, loaded additively at once; the name must be unused.
    static Scene CreateScene(std::string_view name);

    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneByBuildIndex(int index);
    // Loaded scenes, not counting the one that holds the objects kept across loads.
    static int sceneCount();
    static Scene GetSceneAt(int index);

    static inline Event<void(Scene, Scene)> activeSceneChanged;
    static inline Event<void(Scene, LoadSceneMode)> sceneLoaded;
    static inline Event<void(Scene)> sceneUnloaded;

    // Runs in the frame's scene-load step.
    static void ProcessLoads();
    // True while a load or unload waits for the scene-load step (held loads too).
    static bool loadsPending() { return !Loads().empty() || !Unloads().empty(); }
    // Unloads everything (tests and shutdown), objects kept across loads included.
    static void Reset();

    // Internal: the scene that new objects join, and the persistent scene.
    static SceneData* CreationScene();
    static SceneData* PersistentScene();
    static SceneData* FindData(int handle);

private:
    struct PendingLoad;
    struct PendingUnload;
    static void Activate(PendingLoad& load);
    static void UnloadNow(SceneData* scene);
    static SceneData* NewScene(std::string_view name, std::string_view path, int buildIndex);

    static inline std::vector<BuildEntry> buildList_;
    static inline ContentLoader loader_;
    static inline std::string assetsRoot_;
    static inline std::vector<std::unique_ptr<SceneData>> scenes_;
    static inline std::unique_ptr<SceneData> persistent_;
    static inline int activeHandle_ = 0;
    static inline int nextHandle_ = 1;
    static inline SceneData* buildingScene_ = nullptr;
    static std::vector<std::shared_ptr<PendingLoad>>& Loads();
    static std::vector<std::shared_ptr<PendingUnload>>& Unloads();
};

}  // namespace Engine
