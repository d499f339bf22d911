// Value animation: tweens of transforms and of any value reached through a getter and a
// setter, sequences of tweens, and delayed calls. Everything here runs on the game thread
// and is advanced once a frame in FramePhase::Tweens.
//
// A tween is created playing and, unless told otherwise, kills itself when it completes.
// A TweenHandle is a small value (pool index + generation): once its tween is gone it reads
// as inactive, and every call on it is a safe no-op.
//
// Extending: a module adds its own shortcut as a thin wrapper over Tween::To, e.g. a sprite
// fade is To([h]{ return h ? h->color.a : 0.f; }, [h](float a){ if (h) h->color.a = a; },
// 0.f, d).SetTarget(sprite); image fill amounts and camera sizes go the same way. The same
// hook serves rigid-body moves (a setter that calls MovePosition) and a game's own jump or
// curve (a Float tween that computes the value).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/ease.h"

namespace Engine {

// The components of the shortcuts below; the shortcuts are defined beside them, in
// engine/render (sprites, cameras) and engine/ui (graphics, canvas groups, images), which
// depend on this module and not the other way.
class SpriteRenderer;
class Graphic;
class Image;
class CanvasGroup;
class Camera;

enum class LoopType : std::uint8_t {
    Restart,      // every loop starts again from the start value
    Yoyo,         // every other loop plays backwards
    Incremental,  // every loop continues from where the previous one ended (tweeners only)
};

enum class PathType : std::uint8_t { Linear, CatmullRom, CubicBezier };

class TweenHandle {
public:
    TweenHandle() = default;

    // False once the tween was killed or completed (and auto-killed), or for a default handle.
    bool IsActive() const;
    // Active, not paused and not completed.
    bool IsPlaying() const;
    // Seconds played, after the delay, all loops included (one loop only when includeLoops is false).
    float Elapsed(bool includeLoops = true) const;
    // Seconds of one loop, or of all loops (infinity when looping endlessly). Speed-based tweens
    // report their speed until they start.
    float Duration(bool includeLoops = true) const;
    // Loops completed so far.
    int CompletedLoops() const;

    // Controls. Tweens nested in a sequence are controlled through the sequence only.
    void Pause() const;
    void Play() const;
    // Back to the start (delay included) and playing.
    void Restart() const;
    // Back to the start values, paused.
    void Rewind() const;
    // To the end value, firing what is left of the callbacks. An endless tween goes to its end
    // value with no OnComplete. The tween is then killed unless auto-kill is off.
    void Complete() const;
    // Removes the tween (OnKill fires); with `complete`, Complete() first.
    void Kill(bool complete = false) const;

    // Options, for the fluent style; each returns the same handle.
    TweenHandle SetEase(Ease::Type ease) const;
    // Back curves: how far they overshoot (1.70158 is the usual).
    TweenHandle SetEase(Ease::Type ease, float overshoot) const;
    // Elastic curves: amplitude (at least 1) and period (0 picks the usual).
    TweenHandle SetEase(Ease::Type ease, float amplitude, float period) const;
    // `loops`: how many times to play (-1 endless, 0 counts as 1).
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // Seconds to wait before starting; OnStart fires when it has passed.
    TweenHandle SetDelay(float seconds) const;
    // Read the duration as units per second (the distance decides the seconds at start).
    TweenHandle SetSpeedBased(bool speedBased = true) const;
    // The end value is start + the given value. Call before From().
    TweenHandle SetRelative(bool relative = true) const;
    // Go from the given end value to the current value instead; the value jumps there now.
    TweenHandle From() const;
    // Round the values to whole numbers.
    TweenHandle SetSnapping(bool snapping = true) const;
    // Ignore the time scale (true: unscaled time) or follow it (false, the default).
    TweenHandle SetUpdate(bool isIndependentUpdate) const;
    // Keep the tween in the pool when it completes, so that it can be restarted.
    TweenHandle SetAutoKill(bool autoKill) const;
    TweenHandle SetId(int id) const;
    TweenHandle SetId(std::string_view id) const;
    // A target for lookups (Tween::ByTarget). An Object target is watched too: once it is
    // destroyed the tween dies silently, with no callback.
    template <class T>
    TweenHandle SetTarget(T* target) const {
        if constexpr (std::is_base_of_v<Object, T>)
            return SetTargetImpl(target, Handle<Object>(static_cast<Object*>(target)));
        else
            return SetTargetImpl(target, Handle<Object>());
    }
    template <class T>
    TweenHandle SetTarget(const Handle<T>& target) const {
        return SetTarget(target.Get());
    }
    // The tween's owner: it dies silently (no callback) once this object is destroyed.
    TweenHandle SetLink(Handle<Object> owner) const;

    // Callbacks, one of each; setting one replaces the previous.
    TweenHandle OnStart(std::function<void()> callback) const;
    // After every update that moved the value.
    TweenHandle OnUpdate(std::function<void()> callback) const;
    // At the end of every loop, the last included, before OnComplete.
    TweenHandle OnStepComplete(std::function<void()> callback) const;
    // Path tweens: the index of the point just reached (0 is the start position).
    TweenHandle OnWaypointChange(std::function<void(int)> callback) const;
    TweenHandle OnComplete(std::function<void()> callback) const;
    TweenHandle OnKill(std::function<void()> callback) const;

    std::uint32_t index() const { return index_; }
    std::uint32_t generation() const { return generation_; }
    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

protected:
    friend class TweenSystem;
    TweenHandle(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}
    TweenHandle SetTargetImpl(const void* target, Handle<Object> watched) const;

private:
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0 is never handed out
};

// Tweens, callbacks and intervals laid out on one timeline. Appending to a sequence that is
// already playing puts the new part at its current end and lengthens it. A nested tween must
// be fresh (not yet updated, in no other sequence) and have finite loops.
class Sequence : public TweenHandle {
public:
    Sequence() = default;
    // At the end of the timeline.
    Sequence& Append(TweenHandle tween);
    // At the same time as the last tween appended, joined or inserted.
    Sequence& Join(TweenHandle tween);
    // At `atSeconds` from the start of the timeline.
    Sequence& Insert(float atSeconds, TweenHandle tween);
    Sequence& AppendInterval(float seconds);
    // Moves everything later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

private:
    friend class TweenSystem;
    Sequence(std::uint32_t index, std::uint32_t generation) : TweenHandle(index, generation) {}
};

// Controls for every top-level tween with an id or a target (Tween::ById, Tween::ByTarget).
class TweenSelection {
public:
    // How many active tweens match.
    int Count() const;
    void Pause() const;
    void Play() const;
    void Restart() const;
    void Rewind() const;
    void Complete() const;
    void Kill(bool complete = false) const;

private:
    friend class Tween;
    enum class By : std::uint8_t { IntId, StringId, Target };
    template <class F>
    void ForEach(F&& f) const;
    By by_ = By::IntId;
    int intId_ = 0;
    std::string stringId_;
    const void* target_ = nullptr;
};

template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
    std::is_same_v<T, Color>;

class Tween {
public:
    // Any float, Vector2, Vector3 or Color through a getter and a setter, from the value read at
    // start (after the delay) to `end`, in `duration` seconds.
    template <TweenValue T, class Getter, class Setter>
    static TweenHandle To(Getter&& getter, Setter&& setter, T end, float duration) {
        return ToValue(std::function<T()>(std::forward<Getter>(getter)),
                       std::function<void(T)>(std::forward<Setter>(setter)), end, duration);
    }
    // A value from `from` to `to`, handed to `onValue` on every update.
    static TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue);

    // Colour and alpha of sprites, images and texts (Graphic), and a canvas group's alpha;
    // the component is the tween's target, so destroying it ends the tween silently.
    static TweenHandle ToColor(SpriteRenderer* sprite, Color end, float duration);
    static TweenHandle ToColor(Graphic* graphic, Color end, float duration);
    static TweenHandle Fade(SpriteRenderer* sprite, float alpha, float duration);
    static TweenHandle Fade(Graphic* graphic, float alpha, float duration);
    static TweenHandle Fade(CanvasGroup* group, float alpha, float duration);
    // An image's fill amount, 0 to 1.
    static TweenHandle FillAmount(Image* image, float end, float duration);
    // A camera's orthographic size (half the view height in world units).
    static TweenHandle OrthoSize(Camera* camera, float end, float duration);

    // Transform shortcuts; the transform is the tween's target.
    static TweenHandle Move(Transform* t, Vector3 end, float duration);
    static TweenHandle MoveX(Transform* t, float end, float duration);
    static TweenHandle MoveY(Transform* t, float end, float duration);
    static TweenHandle LocalMove(Transform* t, Vector3 end, float duration);
    static TweenHandle LocalMoveX(Transform* t, float end, float duration);
    static TweenHandle LocalMoveY(Transform* t, float end, float duration);
    static TweenHandle Scale(Transform* t, float end, float duration);
    static TweenHandle Scale(Transform* t, Vector3 end, float duration);
    static TweenHandle ScaleX(Transform* t, float end, float duration);
    static TweenHandle ScaleY(Transform* t, float end, float duration);
    // Euler degrees, interpolated angle by angle: past 360 is honoured, never the short way.
    static TweenHandle Rotate(Transform* t, Vector3 endDegrees, float duration);
    static TweenHandle LocalRotate(Transform* t, Vector3 endDegrees, float duration);
    static TweenHandle AnchorPos(RectTransform* t, Vector2 end, float duration);
    static TweenHandle SizeDelta(RectTransform* t, Vector2 end, float duration);

    // Through `waypoints`, starting from the current position. CubicBezier reads the points in
    // threes: first control, second control, end of the segment. `resolution`: samples per
    // segment (at least 1) for the constant speed along the curve.
    static TweenHandle Path(Transform* t, std::vector<Vector3> waypoints, float duration,
                            PathType type = PathType::CatmullRom, int resolution = 10);
    static TweenHandle LocalPath(Transform* t, std::vector<Vector3> waypoints, float duration,
                                 PathType type = PathType::CatmullRom, int resolution = 10);

    // To `end` with `numJumps` parabolic arcs of `jumpPower` height; the ease applies to the
    // whole jump.
    static TweenHandle Jump(Transform* t, Vector3 end, float jumpPower, int numJumps, float duration);
    static TweenHandle LocalJump(Transform* t, Vector3 end, float jumpPower, int numJumps, float duration);
    // Jumps towards `point`: x and z move to the point's, while the height goes from the start
    // height up to the point's height and back on each of the `numJumps` jumps (up with OutQuad,
    // down with its mirror, each half taking duration / (2 * numJumps) with a linear ease), so
    // it lands at the point's x and z at its own start height.
    static TweenHandle JumpTowards(Transform* t, Vector3 point, int numJumps, float duration);

    // A push by `punch` that oscillates back to the start. `vibrato`: oscillations per second;
    // `elasticity` in [0, 1]: how far it swings past the start (0: never).
    static TweenHandle PunchPosition(Transform* t, Vector3 punch, float duration, float vibrato = 10,
                                     float elasticity = 1);
    static TweenHandle PunchScale(Transform* t, Vector3 punch, float duration, float vibrato = 10,
                                  float elasticity = 1);
    static TweenHandle PunchRotation(Transform* t, Vector3 punchDegrees, float duration, float vibrato = 10,
                                     float elasticity = 1);
    // Random offsets of up to `strength` per axis, fading out, ending at the start. `vibrato`:
    // direction changes per second; `randomness` in degrees (0: plain back and forth). The
    // directions come from Engine::Random (seed it with Random::InitState to replay a shake).
    static TweenHandle ShakePosition(Transform* t, float duration, Vector3 strength, float vibrato = 10,
                                     float randomness = 90);
    static TweenHandle ShakeScale(Transform* t, float duration, Vector3 strength, float vibrato = 10,
                                  float randomness = 90);
    static TweenHandle ShakeRotation(Transform* t, float duration, Vector3 strengthDegrees,
                                     float vibrato = 10, float randomness = 90);

    // An empty sequence, playing (it completes on the next update unless something is added).
    static Engine::Sequence Sequence();

    // Calls `callback` after `delay` seconds (0: on the next tween update). Equal due times fire
    // in the order the calls were made. `ignoreTimeScale`: count real (unscaled) seconds. With an
    // `owner`, the call is dropped unrun when the owner is destroyed (the tween's link).
    static TweenHandle DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = false,
                                   Object* owner = nullptr);

    static TweenSelection ById(int id);
    static TweenSelection ById(std::string_view id);
    static TweenSelection ByTarget(const void* target);

    // Pauses every playing top-level tween and returns exactly those.
    static std::vector<TweenHandle> PauseAll();
    // Every paused top-level tween.
    static std::vector<TweenHandle> PausedTweens();
    // Plays these tweens; the ones killed since are skipped.
    static void Play(std::span<const TweenHandle> tweens);
    static void KillAll(bool complete = false);
    // Active tweens, nested ones included.
    static int ActiveCount();

    // The ease of tweens created from now on without SetEase (OutQuad until changed; sequences
    // are always Linear).
    static void SetDefaultEase(Ease::Type ease);
    static Ease::Type DefaultEase();

private:
    static TweenHandle ToValue(std::function<float()> getter, std::function<void(float)> setter, float end,
                               float duration);
    static TweenHandle ToValue(std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                               Vector2 end, float duration);
    static TweenHandle ToValue(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                               Vector3 end, float duration);
    static TweenHandle ToValue(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                               float duration);
};

// The tween library's place in the frame (the tweens phase), its reset, and the silent end of
// the tweens a destroyed object watched or owned.
struct ModuleDef;
ModuleDef TweenModule();

}  // namespace Engine
