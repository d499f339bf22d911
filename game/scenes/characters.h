// Non-player characters: the base animations by name (states of the character's animation
// state machine), the character interface the hub and the mini-games drive, and its base
// component (delayed animation starts, skeleton clips, moves, turning round, speaking, taps).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/core/delegate.h"
#include "engine/core/fields.h"
#include "engine/physics/physics2d.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"

namespace Game {

enum class BaseAnimations : std::int32_t {
    IDLE = 0,
    MOVE = 1,
    IDLE_SIT = 2,
    RISE_HAND = 3,
    PICKED = 4,
    SAD = 5,
    HAPPY = 6,
};

extern const std::array<Engine::EnumValue, 7> kBaseAnimationsValues;

struct BaseAnimationsData {
    // The state name of each base animation; PICKED has none.
    static const std::map<BaseAnimations, std::string>& Animations();
    // The state name; throws std::out_of_range("Animation not find") for a value without one.
    static const std::string& GetName(BaseAnimations animation);
};

class ICharacterController {
public:
    using ClickCallback = Engine::Delegate<void(ICharacterController&)>;
    virtual ~ICharacterController() = default;

    virtual void AddOnClick(ClickCallback callback) = 0;
    virtual void RemoveOnClick(const ClickCallback& callback) = 0;
    virtual bool isStandardAnimExists() const = 0;
    virtual bool isSkeletonAnimExists() const = 0;
    virtual float PlayAnimation(BaseAnimations animation, std::optional<float> delay = std::nullopt) = 0;
    virtual std::shared_ptr<Engine::TrackEntry> PlayAnimationSkeleton(int trackIndex,
                                                                      std::string_view animName,
                                                                      bool loop) = 0;
    virtual Engine::TweenHandle MoveTo(Engine::Vector3 to, float time) = 0;
    virtual void Rotate() = 0;
    virtual void Speak(const std::string& sound) = 0;
};

class BaseCharacterController : public Engine::Component,
                                public ICharacterController,
                                public Engine::IPointerDownHandler {
    ENGINE_COMPONENT_NAMED(BaseCharacterController, "Game.BaseCharacterController")

    // Finds the state machine, the collider (adding a box collider when there is none) and
    // the skeleton on its own object.
    void Awake() override;
    // With a state machine: the idle state, from the next tween update on.
    void Start() override;

    void AddOnClick(ClickCallback callback) override { OnClick.Add(std::move(callback)); }
    void RemoveOnClick(const ClickCallback& callback) override { OnClick.Remove(callback); }
    bool isStandardAnimExists() const override { return static_cast<bool>(_animator); }
    bool isSkeletonAnimExists() const override { return static_cast<bool>(SkeletonAnimation); }
    // Plays the animation's state after a delay drawn uniformly from [0, delay] (0 without a
    // delay) on scaled time, cancelling a start still pending; returns the state's clip length
    // at once. An animation without a state throws before anything is cancelled or scheduled.
    float PlayAnimation(BaseAnimations animation, std::optional<float> delay = std::nullopt) override;
    // Plays the named state at once.
    void PlayAnimation(std::string_view animName);
    std::shared_ptr<Engine::TrackEntry> PlayAnimationSkeleton(int trackIndex, std::string_view animName,
                                                              bool loop) override;
    // A linear move of the position to `to` over `time` seconds.
    Engine::TweenHandle MoveTo(Engine::Vector3 to, float time) override;
    // Turns round: 180 degrees more about the vertical axis.
    void Rotate() override;
    // Mouth animation on layer 1 while the voice clip `sound` plays (scaled time), then back
    // to "default"; a new call cancels the pending end of the previous one.
    void Speak(const std::string& sound) override;

    // Every read flips between "Body" and "Pacient" and gives the new value.
    const std::string& AttachName();
    // Raises OnClick with this character, as a press on its collider does.
    void ClickSimulate();
    void OnPointerDown(Engine::PointerEventData& data) override;

    Engine::Handle<Engine::Animator> _animator;
    Engine::Handle<Engine::Collider2D> _collider;
    Engine::TweenHandle _delayAnimation;
    Engine::TweenHandle _speakAniamtion;
    Engine::Handle<Engine::SkeletonAnimation> SkeletonAnimation;
    Engine::Event<void(ICharacterController&)> OnClick;
    std::string attachName = "Body";
};

}  // namespace Game
