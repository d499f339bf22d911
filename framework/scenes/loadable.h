// Loadable units: work that a scene transition waits for before it loads its scene (a
// text table, a content package, the update check, an engine load operation). They are
// registered with the scene loader, which runs the unfinished ones behind the next fade.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/scene.h"
#include "engine/routine/routine.h"
#include "framework/scenes/scene_offer.h"

namespace Kormo {

class ILoadable {
public:
    virtual ~ILoadable() = default;
    virtual std::string identifier() const = 0;
    virtual bool isDone() const = 0;
    // 0 to 1.
    virtual float progress() const = 0;
    // The byte count to show; empty when there is nothing to show.
    virtual std::string GetProgressBytesString() const = 0;
    // The work as a routine of steps; null when there is none.
    virtual std::unique_ptr<Engine::IEnumerator> GetEnumerator() = 0;
    virtual void Dispose() = 0;
};

// The base of loadables with three ways to schedule the work: for the next transition,
// at once, or on the boot scene. Also an offer (priority 40) while bound to scenes, which
// makes it pending on transitions into them. Create it with std::make_shared: it
// registers itself with the loader.
class LoadableObject : public ILoadable,
                       private ISceneOffer,
                       public std::enable_shared_from_this<LoadableObject> {
public:
    static constexpr std::uint8_t modeNotLoad = 0;
    static constexpr std::uint8_t modeLoadAsync = 1;
    static constexpr std::uint8_t modeLoadForNextScene = 2;

    // A routine that waits frame by frame while its loadable is not done.
    class WaitUntilDone : public Engine::IEnumerator {
    public:
        explicit WaitUntilDone(std::shared_ptr<const ILoadable> loadable) : loadable_(std::move(loadable)) {}
        bool MoveNext() override { return !loadable_->isDone(); }
        Engine::YieldInstruction Current() const override { return nullptr; }

    private:
        std::shared_ptr<const ILoadable> loadable_;
    };

    explicit LoadableObject(std::string identifier) : identifier_(std::move(identifier)) {}

    std::string identifier() const override { return identifier_; }
    bool isDone() const override { return isDone_; }
    // Empty without a content length, else the byte text of the progress of the length.
    std::string GetProgressBytesString() const override;
    // The work for the loader: the default loader when not started, else a wait until done.
    std::unique_ptr<Engine::IEnumerator> GetEnumerator() override;
    // Marks it done.
    void Dispose() override { isDone_ = true; }

    // Registers it as pending with the loader (an error when done).
    std::shared_ptr<LoadableObject> LoadForNextScene();
    std::shared_ptr<LoadableObject> Preload() { return LoadForNextScene(); }
    std::shared_ptr<LoadableObject> SetNecessaryAll() { return LoadForNextScene(); }
    // Starts the work at once on the persistent routine host (nothing when done or started).
    std::shared_ptr<LoadableObject> LoadAsync();
    // On the boot scene the work waits for the first transition; elsewhere it starts at
    // once and the next transition waits for it. An error when done.
    std::shared_ptr<LoadableObject> LoadOnZeroScene();
    // Binds it to scenes (empty: every scene); a transition into one of them runs it.
    std::shared_ptr<LoadableObject> SetNecessaryFor(std::set<std::string> scenes);
    // Unbinds it and withdraws its offer and its pending registration.
    void ClearNecessaryAll();

    // The identifier is a well-formed absolute https address.
    bool IsValidURL() const;
    // "3.5/10 Mb": both values in the unit of `total` (b, Kb, Mb, Gb), 2 decimals at most.
    static std::string BytesToString(std::int64_t current, std::int64_t total);

    std::uint8_t loadMode() const { return loadMode_; }
    bool loadPrepared() const { return loadPrepared_; }

protected:
    // The routine that does the work.
    virtual Engine::Routine GetInstruction() = 0;

    std::int64_t content_length = 0;  // bytes; 0 when no download or no size
    bool isDone_ = false;
    bool loadPrepared_ = false;

private:
    bool IsEmpty() override { return false; }
    bool IsValid() override { return !isDone_ && dependent_scenes.has_value(); }
    int priority() override { return 40; }
    OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) override;
    std::set<std::string> ScenesList() override { return dependent_scenes.value_or(std::set<std::string>{}); }
    std::string OfferScene() override { return {}; }

    static Engine::Routine DefaultLoader(std::shared_ptr<LoadableObject> self);
    std::shared_ptr<ISceneOffer> AsOffer();

    std::string identifier_;
    std::uint8_t loadMode_ = modeNotLoad;
    std::optional<std::set<std::string>> dependent_scenes;
};

// An engine load operation as a loadable. Create it with std::make_shared.
class LoadableAsyncOperation : public ILoadable, public std::enable_shared_from_this<LoadableAsyncOperation> {
public:
    using Callback = std::function<void(Engine::AsyncOperation*)>;

    explicit LoadableAsyncOperation(std::shared_ptr<Engine::AsyncOperation> operation);

    // The operation's hash code in decimal; empty without an operation.
    std::string identifier() const override { return hashCode; }
    bool isDone() const override { return disposed || !operation || operation->isDone(); }
    float progress() const override { return operation ? operation->progress() : 1.f; }
    std::string GetProgressBytesString() const override { return {}; }
    // Goes on one frame per step while not disposed and the operation is not done.
    std::unique_ptr<Engine::IEnumerator> GetEnumerator() override;
    void Dispose() override { disposed = true; }
    void Reset() { disposed = false; }

    // Calls `onComplete` once the operation is done (at once when disposed or without
    // one). Throws std::invalid_argument naming "onComplete" when it is empty.
    std::shared_ptr<LoadableAsyncOperation> OnComplete(Callback onComplete);
    std::shared_ptr<LoadableAsyncOperation> LoadForNextScene();

private:
    std::shared_ptr<Engine::AsyncOperation> operation;
    bool disposed = false;
    std::string hashCode;
};

struct LoadableExtensions {
    // Wraps `operation` in a new LoadableAsyncOperation and attaches `callback`.
    static std::shared_ptr<LoadableAsyncOperation> OnComplete(
        std::shared_ptr<Engine::AsyncOperation> operation, LoadableAsyncOperation::Callback callback);
};

}  // namespace Kormo
