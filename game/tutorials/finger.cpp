// The finger, its pool, the clip lengths, the gesture base and the chain.
#include "game/tutorials/finger.h"

#include <array>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/render/camera.h"
#include "engine/render/draw.h"
#include "engine/render/sprite_renderer.h"
#include "framework/core/service_container.h"

namespace Kormo_Tutorials {

namespace {

// Lends pooled finger objects to tutorials and plays gestures with them. A FingerTutorial takes a
// finger in its constructor, hands it to its gestures and links their completions, so that in a
// chain the end of one starts the next; Stop and Finish give the finger back. Gestures build on
// TutorialPrimitiveBase, which stores their settings and passes them to a tween in tParams. The
// pool is one static state, and the first request for a finger also measures the clip lengths in
// FingerUtils. Once its finger is released, a tutorial does not play again.
constexpr std::array<std::string_view, 27> kAnimationNames = {"Tap_Down",
                                                              "Tap",
                                                              "Tap_Up",
                                                              "Tap_Down_Idle",
                                                              "Idle",
                                                              "Zoom_In",
                                                              "Zoom_Out",
                                                              "Double_Tap",
                                                              "Tap_Scaling",
                                                              "Point_Up",
                                                              "Point_Down",
                                                              "Point_Left",
                                                              "Point_Right",
                                                              "Swipe_Up",
                                                              "Swipe_Down",
                                                              "Swipe_Left",
                                                              "Swipe_Right",
                                                              "Swipe_Up_Stationary",
                                                              "Swipe_Down_Stationary",
                                                              "Swipe_Left_Stationary",
                                                              "Swipe_Right_Stationary",
                                                              "Twist_ClockWise",
                                                              "Twist_AntiClockWise",
                                                              "Shake",
                                                              "Clean",
                                                              "Wipe",
                                                              "None"};

struct PoolState {
    std::vector<Engine::Handle<Finger>> fingerList;
    bool initialized = false;
    std::shared_ptr<const Engine::Template> original;
    bool passRegistered = false;
};

PoolState& Pool() {
    static PoolState state;
    return state;
}

// Draws the fingers' skeletons again after the user interface, so a hand pointing at a
// button is seen over it.
void DrawFingersOnTop(Engine::RenderTarget& target) {
    const Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return;
    std::vector<Engine::WorldDrawItem> items;
    Engine::SkeletonAnimation::CollectDrawables(items);
    for (const Engine::WorldDrawItem& item : items) {
        if (!item.component || !item.draw) continue;
        // CollectDrawables is not limited to fingers, so items whose object has no Finger
        // component are skipped here.
        if (!item.component->gameObject()->GetComponent<Finger>()) continue;
        item.draw(*item.component, target, *camera);
    }
}

void Initialize() {
    PoolState& pool = Pool();
    if (pool.initialized) return;
    // Set before loading, so a missing template is looked for once and not on every request. Later
    // calls then find original empty, and GetAvaliableFinger warns and returns null.
    pool.initialized = true;
    if (Engine::Resources::Exists(FingerManager::kTemplatePath))
        pool.original = Engine::Resources::Load<Engine::Template>(FingerManager::kTemplatePath);
    if (!pool.original) return;
    // The lengths come from a throw-away copy's rig, so no finger enters the pool here.
    Engine::GameObject* probe = Engine::Instantiate(*pool.original);
    if (!probe) return;
    if (Finger* finger = probe->GetComponent<Finger>(); finger && finger->skeleton)
        FingerUtils::Init(*finger->skeleton);
    Engine::Object::DestroyImmediate(probe);
}

}  // namespace

std::string_view FingerAnimationName(FingerAnimations animation) {
    // The enum's value is the index into kAnimationNames, so the two must keep the same order. A
    // value past the end gives "None".
    const auto index = static_cast<std::size_t>(animation);
    return index < kAnimationNames.size() ? kAnimationNames[index] : "None";
}

std::string_view DirectionName(Directions direction) {
    switch (direction) {
        case Directions::Up:
            return "Up";
        case Directions::Down:
            return "Down";
        case Directions::Left:
            return "Left";
        case Directions::Right:
            return "Right";
    }
    // Reached only by a value outside the four directions.
    return "Up";
}

void Finger::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
    v.Field("avaliable", avaliable);
}

void Finger::Show() {
    gameObject()->SetActive(true);
}
void Finger::Hide() {
    gameObject()->SetActive(false);
}

void Finger::Pause() {
    if (skeleton) skeleton->timeScale = 0;
}

void Finger::Resume() {
    if (skeleton) skeleton->timeScale = 1;
}

void Finger::Ocupy() {
    avaliable = false;
}

void Finger::Release() {
    // A finger already in the pool is left as it is; otherwise it is marked free and hidden.
    if (avaliable) return;
    avaliable = true;
    Hide();
}

void Finger::SetAnimation(FingerAnimations first, FingerAnimations then, bool loop) {
    SetAnimation(FingerAnimationName(first),
                 then == FingerAnimations::None ? std::string_view() : FingerAnimationName(then), loop);
}

void Finger::SetAnimation(std::string_view first, std::string_view then, bool loop) {
    // Both overloads end up here with "None" turned into an empty name. An empty first clip makes
    // SetSkeletonAnimation return at once, so the clip now playing goes on.
    if (first == "None") first = {};
    if (then == "None") then = {};
    if (skeleton) FingerUtils::SetSkeletonAnimation(*skeleton, first, then, loop);
}

Finger* FingerManager::GetAvaliableFinger() {
    Initialize();
    PoolState& pool = Pool();
    auto& list = pool.fingerList;
    // Reuses the first free finger and drops dead handles on the way. After an erase the next
    // entry has moved into slot i, so i advances only past a live, occupied finger.
    for (std::size_t i = 0; i < list.size();) {
        Finger* finger = list[i].Get();
        if (!finger || finger->IsDestroying()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (finger->isAvaliable()) {
            // Marked as taken before it is returned, so the next request cannot get the same
            // finger.
            finger->Ocupy();
            return finger;
        }
        ++i;
    }
    if (!pool.original) {
        Engine::Log::Warning("FingerManager: Prefab not found to path " + std::string(kTemplatePath));
        return nullptr;
    }
    Engine::GameObject* made = Kormo::ServiceContainer::Instantiate(*pool.original);
    Finger* finger = made ? made->GetComponent<Finger>() : nullptr;
    if (!finger || !finger->skeleton) {
        Engine::Log::Warning("FingerManager: the finger template has no finger with a skeleton");
        // The copy has no usable finger and never entered the list, so it is destroyed here.
        if (made) Engine::Object::Destroy(made);
        return nullptr;
    }
    // The extra draw pass is added with the first finger that enters the pool, and the flag keeps
    // later fingers from adding it again.
    if (!pool.passRegistered) {
        pool.passRegistered = true;
        Engine::AddDrawPass(DrawFingersOnTop, 2000);
    }
    list.emplace_back(finger);
    // Release does nothing on a free finger, so the flag is cleared first to make it hide the new
    // one. Ocupy then takes it again: the caller gets a finger that is occupied and hidden until a
    // gesture's Play shows it.
    finger->avaliable = false;
    finger->Release();
    finger->Ocupy();
    return finger;
}

std::vector<Finger*> FingerManager::Fingers() {
    std::vector<Finger*> out;
    for (const auto& handle : Pool().fingerList)
        if (Finger* finger = handle.Get(); finger && !finger->IsDestroying()) out.push_back(finger);
    return out;
}

// Empties the list and clears the initialized flag, so the next request loads the template and
// measures the clips again.
void FingerManager::Reset() {
    Pool() = PoolState{};
}

// One clip stands for its whole family: Swipe_Up gives the length for swipes in every direction,
// Twist_ClockWise for both twists. The lengths are set only here, so code that waits on them needs
// a finger to have been requested first.
void FingerUtils::Init(const Engine::SkeletonAnimation& s) {
    SWIPE_ANIM_LEENGTH = GetAnimLength(s, "Swipe_Up");
    TAP_ANIM_LENGTH = GetAnimLength(s, "Tap");
    TAP_DOWN_ANIM_LENGTH = GetAnimLength(s, "Tap_Down");
    TAP_UP_ANIM_LENGTH = GetAnimLength(s, "Tap_Up");
    SHAKE_ANIM_LENGTH = GetAnimLength(s, "Shake");
    ZOOM_ANIM_LENGTH = GetAnimLength(s, "Zoom_In");
    DOUBLE_TAP_ANIM_LENGTH = GetAnimLength(s, "Double_Tap");
    TWIST_ANIM_LENGTH = GetAnimLength(s, "Twist_ClockWise");
    POINT_ANIM_LENGTH = GetAnimLength(s, "Point_Up");
    WIPE_ANIM_LENGTH = GetAnimLength(s, "Wipe");
}

void FingerUtils::SetSkeletonAnimation(Engine::SkeletonAnimation& skeleton, std::string_view clip1,
                                       std::string_view clip2, bool loop) {
    if (clip1.empty()) return;
    // The first clip loops only when nothing follows it; otherwise the loop passes to the second.
    // With "Tap_Down", "Tap_Down_Idle" and loop true, the press plays once and the idle clip
    // repeats.
    skeleton.SetAnimation(0, clip1, loop && clip2.empty());
    if (!clip2.empty()) skeleton.AddAnimation(0, clip2, loop, 0);
}

float FingerUtils::GetAnimLength(const Engine::SkeletonAnimation& skeleton, std::string_view name) {
    return skeleton.AnimationDuration(name);
}

void FingerUtils::KillAndClear(Engine::TweenHandle& tween) {
    if (tween.IsActive()) tween.Kill(false);
    tween = {};
}

void FingerUtils::KillAndClear(Engine::Sequence& sequence) {
    // Unlike the single tween above, a sequence is killed with true, so it is completed first and
    // its completion callbacks can run during the kill.
    if (sequence.IsActive()) sequence.Kill(true);
    sequence = {};
}

TutorialPrimitiveBase& TutorialPrimitiveBase::SetEase(Engine::Ease::Type value) {
    ease = value;
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::OnStart(Callback cb) {
    onStartCallbacks.push_back(std::move(cb));
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::OnComplete(Callback cb) {
    onCompleteCallbacks.push_back(std::move(cb));
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::OnStepComplete(Callback cb) {
    onStepCompleteCallbacks.push_back(std::move(cb));
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::OnPause(Callback cb) {
    onPauseCallbacks.push_back(std::move(cb));
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::OnUpdate(Callback cb) {
    onUpdateCallbacks.push_back(std::move(cb));
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::OnWayPointChange(Callback cb) {
    onWaypointChangeCallbacks.push_back(std::move(cb));
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::SetLoops(int cycles, Engine::LoopType type) {
    loops = cycles;
    loopType = type;
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::SetDelay(float seconds) {
    delay = seconds;
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::SetSpeedBase() {
    speedBased = true;
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::SetUpdate(bool realTime) {
    unscaledTime = realTime;
    return *this;
}
TutorialPrimitiveBase& TutorialPrimitiveBase::SetFinger(Finger* value) {
    // Null is ignored, so a gesture keeps the finger it already has.
    if (value) finger = Engine::Handle<Finger>(value);
    return *this;
}

void TutorialPrimitiveBase::Play() {
    // Without a live finger the gesture builds no tweens, so this call leads to no completion, and
    // a chain waiting on it does not move on.
    if (!finger) return;
    finger->Show();
    DefineAnimation();
    CreateTweens();
}

// Copies the stored settings onto a tween and routes its events to the callback lists. The lambdas
// hold this, so the gesture must outlive the tween or kill it first. Setters called afterwards
// change only tweens set up later, while callbacks added afterwards are still seen, because the
// lists are read when an event fires. The pause and waypoint lists are not connected here.
void TutorialPrimitiveBase::tParams(Engine::TweenHandle tween) {
    tween.OnStart([this] { StartCallbacks(onStartCallbacks); })
        .OnUpdate([this] { StartCallbacks(onUpdateCallbacks); })
        .OnStepComplete([this] { StartCallbacks(onStepCompleteCallbacks); })
        .OnComplete([this] { StartCallbacks(onCompleteCallbacks); })
        .SetLoops(loops, loopType)
        .SetEase(ease)
        .SetUpdate(unscaledTime)
        .SetDelay(delay)
        .SetSpeedBased(speedBased);
}

void TutorialPrimitiveBase::StartCallbacks(const std::vector<Callback>& list) {
    // A callback may add to the list it runs from; index so growth is safe.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The copy keeps the function alive while it runs, since a callback that adds to the list
        // may make the vector move its elements. The size is read afresh each time, so callbacks
        // added on the way run in the same pass.
        Callback cb = list[i];
        if (cb) cb();
    }
}

Engine::Object* TutorialPrimitiveBase::Owner() const {
    return finger ? static_cast<Engine::Object*>(finger->gameObject()) : nullptr;
}

FingerTutorial::FingerTutorial(std::shared_ptr<TutorialPrimitiveBase> primitive)
    : FingerTutorial(std::vector<std::shared_ptr<TutorialPrimitiveBase>>{std::move(primitive)}) {}

FingerTutorial::FingerTutorial(std::vector<std::shared_ptr<TutorialPrimitiveBase>> primitives)
    : primitiveList(std::move(primitives)) {
    if (primitiveList.empty()) {
        Engine::Log::Error("FingerTutorial: a chain needs at least one gesture");
        return;
    }
    // The only place a tutorial takes a finger. If none is to be had, ownsFinger_ is not set and
    // Play, Hide and Show return without doing anything.
    if (Finger* finger = FingerManager::GetAvaliableFinger()) {
        finger_ = Engine::Handle<Finger>(finger);
        ownsFinger_ = true;
        for (auto& p : primitiveList) p->SetFinger(finger);
    }
    // With three gestures, 0 starts 1 and 1 starts 2, while the last one gets LoopStep below. The
    // callbacks hold this, so the tutorial must stay at its address while its gestures can still
    // fire.
    for (std::size_t i = 0; i + 1 < primitiveList.size(); ++i)
        primitiveList[i]->OnComplete([this, i] {
            if (!halting_) PlayPrimitive(i + 1);
        });
    if (primitiveList.size() > 1) {
        primitiveList.back()->OnComplete([this] {
            if (!halting_) LoopStep();
        });
    } else {
        // A lone gesture repeats through its own SetLoops, not through the tutorial's loops; when
        // it completes, the tutorial stops and the finger goes back.
        primitiveList.back()->OnComplete([this] {
            if (!halting_) Stop();
        });
    }
}

FingerTutorial::~FingerTutorial() {
    Stop();
}

void FingerTutorial::PlayPrimitive(std::size_t index) {
    if (index >= primitiveList.size()) return;
    // A plain pointer is enough because primitiveList keeps the gesture alive.
    activePrimitive_ = primitiveList[index].get();
    activePrimitive_->Play();
}

void FingerTutorial::LoopStep() {
    // Counts the round just finished. Starting from 2, the first round leaves 1 and replays the
    // chain, the second leaves 0 and finishes; a start of 1 gives a single round.
    --loops;
    if (loops > 0) {
        PlayPrimitive(0);
        return;
    }
    // Killing a gesture may complete it and fire its callbacks. While halting_ is set, those added
    // in the constructor do nothing, so the kill cannot start another gesture or re-enter Stop or
    // LoopStep.
    halting_ = true;
    if (activePrimitive_) activePrimitive_->Kill();
    halting_ = false;
    Finish();
}

void FingerTutorial::Finish() {
    FingerUtils::KillAndClear(hideFingerTween);
    // The finger goes back before the callbacks run, so a callback that builds another tutorial
    // can be given this same finger.
    ReleaseFinger();
    TutorialPrimitiveBase::StartCallbacks(OnCompleteCallbacks);
    isPlaying = false;
}

void FingerTutorial::ReleaseFinger() {
    if (!ownsFinger_) return;
    // Ownership ends with the first release. The pool may since have lent the finger to another
    // tutorial, and the Stop in the destructor must not take it away from there.
    ownsFinger_ = false;
    if (Finger* finger = finger_.Get()) finger->Release();
}

void FingerTutorial::Play() {
    if (primitiveList.empty() || !ownsFinger_) return;
    FingerUtils::KillAndClear(hideFingerTween);
    // Playing again restarts the chain at its first gesture, so the running one is killed without
    // letting its completion advance the chain.
    halting_ = true;
    if (activePrimitive_) activePrimitive_->Kill();
    halting_ = false;
    PlayPrimitive(0);
    // A pause may have left the skeleton's time scale at 0, and the finger would show but stand
    // still.
    if (Finger* finger = finger_.Get()) finger->Resume();
    isPlaying = true;
}

// Kills every gesture, not just the active one, and may be called repeatedly, since the finger is
// released only while owned. The destructor relies on it to end tweens whose callbacks hold this.
void FingerTutorial::Stop() {
    FingerUtils::KillAndClear(hideFingerTween);
    halting_ = true;
    for (auto& p : primitiveList) p->Kill();
    halting_ = false;
    ReleaseFinger();
    isPlaying = false;
}

void FingerTutorial::Hide() {
    Finger* finger = finger_.Get();
    if (!finger || !ownsFinger_) return;
    // Only hides the object. The finger stays occupied, so the pool does not lend it out while the
    // tutorial waits for Show.
    finger->Hide();
    halting_ = true;
    if (activePrimitive_) activePrimitive_->Kill();
    halting_ = false;
    FingerUtils::KillAndClear(hideFingerTween);
    // Animates nothing: this endless tween keeps onUpdateCallback running while the finger is
    // hidden and no gesture is there to call it. It holds this, so Show, Play, Stop, NextStep and
    // Finish each kill it.
    hideFingerTween = Engine::Tween::Float(0, 1, FingerUtils::INFINITY_,
                                           [this](float) {
                                               if (onUpdateCallback) onUpdateCallback();
                                           })
                          .SetLoops(-1)
                          .SetLink(Engine::Handle<Engine::Object>(finger->gameObject()));
    isPlaying = false;
}

void FingerTutorial::Show() {
    if (!ownsFinger_) return;
    FingerUtils::KillAndClear(hideFingerTween);
    // A gesture paused before it was hidden left the finger's skeleton stopped; it plays again.
    if (Finger* finger = finger_.Get()) {
        finger->Show();
        finger->Resume();
    }
    // Hide left activePrimitive_ set, so the chain goes on with the gesture that was hidden,
    // played from its start, and not with the first one.
    if (activePrimitive_) activePrimitive_->Play();
    isPlaying = true;
}

void FingerTutorial::NextStep() {
    FingerUtils::KillAndClear(hideFingerTween);
    // halting_ is not set here, unlike around the kills, so a completion fired by this call moves
    // the chain on just as a natural end would.
    if (activePrimitive_) activePrimitive_->Complete();
}

FingerTutorial& FingerTutorial::SetLoops(int value) {
    loops = value;
    return *this;
}

FingerTutorial& FingerTutorial::OnComplete(Callback cb) {
    OnCompleteCallbacks.push_back(std::move(cb));
    return *this;
}

FingerTutorial& FingerTutorial::OnUpdate(Callback cb) {
    // Each gesture gets its own copy for the time it plays; the original is moved last, into the
    // callback that Hide's tween uses.
    for (auto& p : primitiveList) p->OnUpdate(cb);
    onUpdateCallback = std::move(cb);
    return *this;
}

Finger* FingerTutorial::FingerTransform() const {
    // Null once the finger is released, because it may by then be serving another tutorial.
    return ownsFinger_ ? finger_.Get() : nullptr;
}

}  // namespace Kormo_Tutorials
