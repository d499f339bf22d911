// The finger tutorial core: the animated hand (a skeletal rig from the shipped template
// "FingerTutorial/Prefabs/FingerPrefab"), the pool of hands kept under the persistent
// service object and drawn above the scene and the user interface, the clip lengths read
// from the rig, the base of every gesture, and the chain that plays gestures one after
// another on one pooled hand.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Kormo_Tutorials {

using Callback = std::function<void()>;

// Each member's name is a clip of the finger's skeleton; None means no clip.
enum class FingerAnimations {
    Tap_Down,
    Tap,
    Tap_Up,
    Tap_Down_Idle,
    Idle,
    Zoom_In,
    Zoom_Out,
    Double_Tap,
    Tap_Scaling,
    Point_Up,
    Point_Down,
    Point_Left,
    Point_Right,
    Swipe_Up,
    Swipe_Down,
    Swipe_Left,
    Swipe_Right,
    Swipe_Up_Stationary,
    Swipe_Down_Stationary,
    Swipe_Left_Stationary,
    Swipe_Right_Stationary,
    Twist_ClockWise,
    Twist_AntiClockWise,
    Shake,
    Clean,
    Wipe,
    None
};
std::string_view FingerAnimationName(FingerAnimations animation);

enum class Directions { Up, Down, Left, Right };
std::string_view DirectionName(Directions direction);

// The component of a finger object.
class Finger : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(Finger, "Kormo_Tutorials.Finger")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    bool avaliable = true;

    void Show();
    void Hide();
    // Skeleton time scale 0 or 1.
    void Pause();
    void Resume();
    void Ocupy();
    // Available and hidden; a finger that is free already is left alone, so a second
    // release cannot hand it to two users.
    void Release();
    bool isAvaliable() const { return avaliable; }
    // None or "" as `then` means no follow-up clip.
    void SetAnimation(FingerAnimations first, FingerAnimations then, bool loop);
    void SetAnimation(std::string_view first, std::string_view then, bool loop);
};

// The pool of finger objects made from the one template.
class FingerManager {
public:
    static constexpr std::string_view kTemplatePath = "FingerTutorial/Prefabs/FingerPrefab";
    // A free finger, marked occupied; null (logged) when the template cannot be loaded.
    static Finger* GetAvaliableFinger();
    // Every live finger made so far, in creation order.
    static std::vector<Finger*> Fingers();
    // Forgets the pool's state (the module's reset).
    static void Reset();
};

// Clip lengths in seconds (0 until the pool is first used), and helpers.
struct FingerUtils {
    static inline float SWIPE_ANIM_LEENGTH = 0;
    static inline float TAP_ANIM_LENGTH = 0;
    static inline float TAP_DOWN_ANIM_LENGTH = 0;
    static inline float TAP_UP_ANIM_LENGTH = 0;
    static inline float SHAKE_ANIM_LENGTH = 0;
    static inline float ZOOM_ANIM_LENGTH = 0;
    static inline float DOUBLE_TAP_ANIM_LENGTH = 0;
    static inline float TWIST_ANIM_LENGTH = 0;
    static inline float POINT_ANIM_LENGTH = 0;
    static inline float WIPE_ANIM_LENGTH = 0;
    static constexpr float INFINITY_ = 1000;

    // Reads every length above from the rig's clips.
    static void Init(const Engine::SkeletonAnimation& skeleton);
    static void SetSkeletonAnimation(Engine::SkeletonAnimation& skeleton, std::string_view clip1,
                                     std::string_view clip2, bool loop);
    static float GetAnimLength(const Engine::SkeletonAnimation& skeleton, std::string_view name);
    // Stops an active tween without completing it.
    static void KillAndClear(Engine::TweenHandle& tween);
    // Stops an active sequence after completing it.
    static void KillAndClear(Engine::Sequence& sequence);
};

// One gesture: a configurable, chainable object that drives the finger with tweens.
class TutorialPrimitiveBase {
public:
    virtual ~TutorialPrimitiveBase() = default;

    std::vector<Callback> onStartCallbacks, onCompleteCallbacks, onStepCompleteCallbacks, onPauseCallbacks,
        onUpdateCallbacks, onWaypointChangeCallbacks;
    int loops = 1;
    Engine::LoopType loopType = Engine::LoopType::Restart;
    float duration = 1.0f;
    float delay = 0;
    Engine::Ease::Type ease = Engine::Ease::Type::Linear;
    bool speedBased = false;
    bool unscaledTime = false;
    Engine::Handle<Finger> finger;

    virtual void Kill() = 0;
    virtual void Pause() = 0;
    virtual void Complete() = 0;
    virtual void DefineAnimation() {}
    virtual void CreateTweens() {}
    virtual TutorialPrimitiveBase& SetEase(Engine::Ease::Type value);

    TutorialPrimitiveBase& OnStart(Callback cb);
    TutorialPrimitiveBase& OnComplete(Callback cb);
    TutorialPrimitiveBase& OnStepComplete(Callback cb);
    TutorialPrimitiveBase& OnPause(Callback cb);
    TutorialPrimitiveBase& OnUpdate(Callback cb);
    TutorialPrimitiveBase& OnWayPointChange(Callback cb);
    TutorialPrimitiveBase& SetLoops(int cycles, Engine::LoopType type = Engine::LoopType::Restart);
    TutorialPrimitiveBase& SetDelay(float seconds);
    TutorialPrimitiveBase& SetSpeedBase();
    TutorialPrimitiveBase& SetUpdate(bool realTime);
    // Keeps the finger unless it is none.
    TutorialPrimitiveBase& SetFinger(Finger* value);

    // With a finger: show it, choose the clip, build the tweens; without one nothing.
    void Play();
    // Applies the gesture's settings and callback lists to one of its own tweens.
    void tParams(Engine::TweenHandle tween);
    static void StartCallbacks(const std::vector<Callback>& list);

protected:
    Engine::Object* Owner() const;
};

// A chain of gestures played one after another on one pooled finger.
class FingerTutorial {
public:
    explicit FingerTutorial(std::shared_ptr<TutorialPrimitiveBase> primitive);
    explicit FingerTutorial(std::vector<std::shared_ptr<TutorialPrimitiveBase>> primitives);
    FingerTutorial(const FingerTutorial&) = delete;
    FingerTutorial& operator=(const FingerTutorial&) = delete;
    // Stops it, so no tween outlives the chain.
    ~FingerTutorial();

    std::vector<Callback> OnCompleteCallbacks;
    int loops = 1;

    void Play();
    void Stop();
    void Show();
    void Hide();
    void NextStep();
    FingerTutorial& SetLoops(int value);
    FingerTutorial& OnComplete(Callback cb);
    FingerTutorial& OnUpdate(Callback cb);
    bool IsPlaying() const { return isPlaying; }
    // The finger while the tutorial owns it (null without one).
    Finger* FingerTransform() const;
    TutorialPrimitiveBase* activePrimitive() const { return activePrimitive_; }

private:
    void PlayPrimitive(std::size_t index);
    void LoopStep();
    void Finish();
    void ReleaseFinger();

    Engine::Handle<Finger> finger_;
    bool ownsFinger_ = false;
    // Set while stopping or hiding: completions that killing fires do not move the chain on.
    bool halting_ = false;
    TutorialPrimitiveBase* activePrimitive_ = nullptr;
    bool isPlaying = false;
    Engine::TweenHandle hideFingerTween;
    Callback onUpdateCallback;
    std::vector<std::shared_ptr<TutorialPrimitiveBase>> primitiveList;
};

}  // namespace Kormo_Tutorials
