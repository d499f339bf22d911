// Idle tips: after a while without action a finger shows the child what to do (a tap, a
// drag, a drag-and-drop), goes away, and comes back until the mini-game resets or stops
// the tip. Manager-driven tips are plain objects in a mini-game's components, advanced
// once a frame by the persistent manager "Tutorial Manager" on scaled time; the hint
// components time themselves.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"
#include "game/tutorials/finger.h"
#include "game/tutorials/primitives.h"

namespace Game {

// An object that a drag-and-drop hint carries along.
class IDraggable {
public:
    virtual ~IDraggable() = default;
    virtual void BeginDrag() = 0;
    virtual void Drag(Engine::Vector3 position) = 0;
    virtual void EndDrag() = 0;
};

}  // namespace Game

namespace Game::Tutorials {

using Kormo_Tutorials::Callback;

struct DragData {
    DragData(std::vector<Engine::Vector3> p, IDraggable* t) : path(std::move(p)), target(t) {}
    std::vector<Engine::Vector3> path;
    IDraggable* target = nullptr;
};
struct DragNDropData {
    DragNDropData(std::vector<Engine::Vector3> p, IDraggable* t) : path(std::move(p)), target(t) {}
    std::vector<Engine::Vector3> path;
    IDraggable* target = nullptr;
};
struct SwipeData {
    SwipeData(Engine::Vector3 s, Engine::Vector3 e) : start(s), end(e) {}
    Engine::Vector3 start, end;
};

class ITapTipTarget {
public:
    virtual ~ITapTipTarget() = default;
    virtual Engine::Vector3 TapPosition() const = 0;
};
class ITipComponent {
public:
    virtual ~ITipComponent() = default;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
};
class ITipProvider {
public:
    virtual ~ITipProvider() = default;
    virtual ITipComponent* Tip() = 0;
};

using TapTargetCallback = std::function<Engine::Vector3()>;
using DragTargetCallback = std::function<DragData()>;
using DragNDropTargetCallback = std::function<DragNDropData()>;

class TipBase {
public:
    TipBase() = default;
    TipBase(const TipBase&) = delete;
    TipBase& operator=(const TipBase&) = delete;
    // Leaves the manager, so it never advances a tip that is gone.
    virtual ~TipBase();

    virtual void Procceed(float delta) = 0;
    virtual void Run() = 0;
    virtual void Reset() = 0;
    virtual void Stop() = 0;
    // Adds the tip to the manager once; registering it again changes nothing.
    void Register();
    void Remove();
};

class FingerTip : public TipBase {
public:
    enum class State { Idle, Visible, Hiden, Stopped };
    // Stops the finger without hiding: no callback reaches a tip being destroyed.
    ~FingerTip() override;

    float IdleTime = 0;
    float HidenTime = 0;
    int Loops = 0;
    float ScaleMultiplier = 1;
    Callback showCallback;
    Callback hideCallback;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> Finger;

    void Procceed(float delta) override;
    void Run() override;
    void Reset() override;
    void Stop() override;
    virtual void Show() = 0;
    void Stopped();
    void Idle();
    void TryHide();
    void ChangeState(State value) { state_ = value; }
    State state() const { return state_; }

protected:
    void ShowNow();
    // Hides only a visible finger: a completion that arrives while hiding is ignored.
    void HideNow();
    float idleTimer = 0;
    float hidenTimer = 0;

private:
    State state_ = State::Idle;
};

class TapTip : public FingerTip {
public:
    Engine::Vector3 offset;
    TapTargetCallback callback;
    Callback tapCallback;

    TapTip& Start(ITapTipTarget* target);
    TapTip& Start(TapTargetCallback cb);
    TapTip& Start(Engine::Vector3 position);
    TapTip& Start(Engine::Transform* transform);
    TapTip& OnTap(Callback cb);
    TapTip& OnShow(Callback cb);
    TapTip& OnHide(Callback cb);
    void Show() override;
};

class DragTip : public FingerTip {
public:
    DragTargetCallback callback;
    float dragDuration = 1;
    std::shared_ptr<::Drag> tip;

    DragTip& Start(DragTargetCallback cb);
    DragTip& OnShow(Callback cb);
    DragTip& OnHide(Callback cb);
    void Show() override;
};

class DragNDropTip : public FingerTip {
public:
    DragNDropTargetCallback callback;
    float dragDuration = 1;
    std::shared_ptr<::DragNDrop> tip;

    DragNDropTip& Start(DragNDropTargetCallback cb);
    DragNDropTip& Start(Engine::Transform* from, Engine::Transform* to);
    DragNDropTip& OnShow(Callback cb);
    DragNDropTip& OnHide(Callback cb);
    void Show() override;
};

// A manager-driven tip's settings as one scene-data record (a tip cannot be copied): the
// finger's timing and size, and the tap's offset or the drag's duration.
Engine::RecordListAccess TipRecord(TapTip& tip);
Engine::RecordListAccess TipRecord(DragTip& tip);

// The tip manager on the persistent object "Tutorial Manager".
class Tutorial : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(Tutorial, "Game.Tutorials.Tutorial")
    static constexpr std::string_view kObjectName = "Tutorial Manager";

    // The manager, created (and kept across scene loads) when there is none.
    static Tutorial* Instance();
    // Registers once per tip; the tip belongs to the scene active now and is dropped when
    // that scene unloads.
    static void AddTip(TipBase* tip);
    // Dropped after the current tick.
    static void RemoveTip(TipBase* tip);
    // Dropped now (a tip being destroyed).
    static void Forget(TipBase* tip);
    static bool IsRegistered(const TipBase* tip);
    static std::size_t TipCount();

    void Awake() override;
    void Update() override;
    // One tick of `delta` seconds.
    void Tick(float delta);

private:
    struct Entry {
        TipBase* tip;
        Engine::Scene scene;
    };
    std::vector<Entry> tips;
    std::vector<TipBase*> stopped;
};

struct TapTipSettings {
    float idleTime = 0;
    float hidenTime = 0;
    int repeats = 1;
    float scaleMultiplier = 1;
    Engine::Vector3 offset;
};

// A tap hint that times itself on real time.
class TapTipComponent : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(TapTipComponent, "Game.Tutorials.TapTipComponent")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    TapTipSettings settigns;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> finger;
    Engine::Handle<Engine::Transform> tapTransform;
    Callback onTap;

    void Show(Engine::Transform* target);
    void ResetTip();
    void Hide();
    void Stop();
    TapTipComponent& OnTap(Callback cb);

private:
    void BuildFinger();
    void PlayFinger();
    void HideFinger();
    Engine::TweenHandle idle, hiden;
    Engine::Vector3 tapPosition_;
};

class DragNDropTipComponent : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(DragNDropTipComponent, "Game.Tutorials.DragNDropTipComponent")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Handle<Engine::Transform> from, to;
    DragNDropTip tip;

    void Show();
    void Show(Engine::Transform* fromTransform, Engine::Transform* toTransform);
    void Hide();
};

class TipRunner : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(TipRunner, "Game.Tutorials.TipRunner")
    void Run(ITipProvider* provider);
    void Stop(ITipProvider* provider);
};

}  // namespace Game::Tutorials

namespace Game {

// A tap hint that counts its own idle time each frame on scaled time.
class TapTutorial : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(TapTutorial, "Game.TapTutorial")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Update() override;
    void OnDestroy() override;

    float fingerScale = 1;
    float maxIdleTime = 2;
    float showInterval = 2;
    float visibleTime = 1;
    float time = 0;
    bool isPlaying = false;
    Tutorials::TapTargetCallback callback;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> finger;

    void Enable(Tutorials::TapTargetCallback cb);
    void Disable();
    void Stop();
    // Idle count back to 0; a running hint is stopped first, so only one ever runs.
    void Reset();
    void ResetTime() { time = 0; }
    void CheckTime();

private:
    enum class Phase { Visible, Away, Frame };
    void ShowFinger();
    Phase phase_ = Phase::Visible;
    float phaseTime_ = 0;
};

}  // namespace Game
