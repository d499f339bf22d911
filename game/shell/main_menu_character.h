// The main menu's kids: each rejoices with a sound when tapped, then goes back to idling.
#pragma once

#include <string>

#include "engine/anim/skeleton.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"

namespace Game::MainMenu {

// Plays the kid's two clips on track 0 of its skeleton.
class CharacterAnimationController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CharacterAnimationController, "Game.MainMenu.CharacterAnimationController")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Takes the skeleton's animation state and idles.
    void Start() override;

    void PlayAnimation(const std::string& name, bool loop);
    // The joy clip once.
    void Joy();
    // The idle clip looping.
    void Idle();

    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    std::string idleAnimation = "Idle";
    std::string joyAnimation = "Joy";
    // The animation state, taken before the first frame (the skeleton itself holds it).
    Engine::Handle<Engine::SkeletonAnimation> state;
};

// A tap plays the joy clip and the happy sound; taps are ignored for joyTime seconds of
// scaled time, then the sound stops and the kid idles again.
class Character : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Character, "Game.MainMenu.Character")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Listens to the click handler.
    void Awake() override;
    void OnDestroy() override;

    // What a tap does (also callable from code).
    void OnClick();
    // True from a tap until the joy has passed.
    bool rejoicing() const { return static_cast<bool>(joyWait_.IsActive()); }

    float joyTime = 2;
    Engine::Handle<PointerClickHandler> clickHandler;
    Engine::Handle<CharacterAnimationController> animations;
    Engine::Handle<SoundBase> happySound;

private:
    void Listen(bool on);
    void EndJoy();
    Engine::TweenHandle joyWait_;
};

}  // namespace Game::MainMenu
