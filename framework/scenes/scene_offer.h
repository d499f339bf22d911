// Scene offers: hooks that every scene transition asks once the screen is dark. An offer
// may act on the side, redirect the transition to a scene of its own or hold it while a
// full-screen advertisement shows. Also the catalogue of offer factories the loader
// creates its offers from, the offer base with its interval and internet rules, and the
// sleep offers that set the screen's sleep time per scene.
#pragma once

#include "engine/core/runtime.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kormo {

enum class OfferReply : std::uint8_t { Skipped = 0, ShownNoAds = 1, ShowWithAds = 2 };

class ISceneOffer {
public:
    virtual ~ISceneOffer() = default;
    // An empty offer is never registered.
    virtual bool IsEmpty() = 0;
    // Asked before each use; an invalid offer is removed from the loader's list for good.
    virtual bool IsValid() = 0;
    // Higher is asked first.
    virtual int priority() = 0;
    // The offer's decision for the transition from `current_scene` to `target_scene`.
    virtual OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) = 0;
    // The scenes the offer concerns.
    virtual std::set<std::string> ScenesList() = 0;
    // The offer's own scene; empty when it has none.
    virtual std::string OfferScene() = 0;
};

namespace SceneManagement {

// To be called by an offer when its own scene or dialog is finished: hands the completion
// to the running transition, or, with none running, switches to the scene it put aside.
void CompleteOffer(ISceneOffer& offer);

// The offers the loader creates the first time it needs its list (in place of scanning
// the game's types for a marker). Factories are kept in the order registered.
class OfferCatalogue {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using Factory = std::function<std::shared_ptr<ISceneOffer>()>;

    // Adds a factory; an empty one is ignored.
    static void Register(Factory factory);
    static const std::vector<Factory>& Factories();

private:
    static inline std::vector<Factory> factories_;
};

class SceneOfferBase : public ISceneOffer {
public:
    static constexpr float default_interval = 65.0f;  // seconds

    // The running transition's target, else the current scene.
    static std::string target_scene();

    bool IsEmpty() override;
    bool IsValid() override { return true; }
    OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) override;

    // The internet is reachable and ScenesList holds `current_scene`.
    virtual bool CanBeShown(const std::string& current_scene);
    // Seconds of scaled game time from the last completion before the offer fires again.
    virtual float Interval(const std::string& current_scene);
    // The reply when the offer fires; the base redirects (ShownNoAds).
    virtual OfferReply OnShow(const std::string& current_scene);
    // Notes the time, completes the offer (CompleteOffer), then OnClose().
    virtual void OnComplete();
    // Hook after completion; the base does nothing.
    virtual bool OnClose() { return false; }

protected:
    float last_show_time = std::numeric_limits<float>::lowest();
    bool allowOnSameScene = false;
};

// Sets the screen's sleep time on every transition: never in the listed scenes, 60 s elsewhere.
class SleeplessSceneBaseOffer : public ISceneOffer {
public:
    static constexpr int kSleepSeconds = 60;

    bool IsEmpty() override;
    bool IsValid() override;
    int priority() override { return 80; }
    OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) override;
    std::string OfferScene() override { return {}; }

    // True keeps the screen awake everywhere (and the offer is then not registered).
    virtual bool IsNeverSleepScreen() { return false; }
    virtual bool IsNotSleep(const std::string& target_scene);
};

// The game's sleep offer: the screen never sleeps in "MainMenu".
class SleeplessSceneOffer : public SleeplessSceneBaseOffer {
public:
    std::set<std::string> ScenesList() override { return slepless_scenes; }

private:
    std::set<std::string> slepless_scenes{"MainMenu"};
};

}  // namespace SceneManagement
}  // namespace Kormo
