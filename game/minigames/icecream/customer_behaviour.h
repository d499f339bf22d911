// The two seated customers in the back of the shop: they sit, talk in turns and laugh at each
// other for as long as the scene lasts. Their state machines take the flags "Sit" and
// "SitTalk" and the trigger "SitLaugh"; their pictures sit on the sorting layer "Back". The
// player's kid is behind the counter, so a seat given to it in scene data goes to another kid.
#pragma once

#include "engine/anim/animator.h"
#include "engine/routine/routine.h"
#include "game/toolkit/sound_components.h"

namespace Game::IceCream {

class CustomerBehaviour : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(CustomerBehaviour, "Game.IceCream.CustomerBehaviour")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A seated kid who is the player's kid changes places with a kid not in the scene yet, before
    // any customer is chosen.
    void Awake() override;
    // Seats both, moves them to the back and starts the chat (scaled time).
    void Start() override;
    void OnDestroy() override;

    static constexpr std::string_view SIT = "Sit";
    static constexpr std::string_view SIT_TALK = "SitTalk";
    static constexpr std::string_view SIT_LAUGH = "SitLaugh";
    static constexpr std::string_view LAYER = "Back";

    Engine::Handle<Engine::Animator> customer1;
    Engine::Handle<Engine::Animator> customer2;
    Engine::Handle<SoundBase> speakingSound;
    Engine::Handle<SoundBase> laughDogSound;
    Engine::Handle<SoundBase> launghingSound;

    static constexpr float wait1sec = 1;
    static constexpr float wait2sec = 2;

    // True when one of the two seated kids wears the rig `skeleton` (a kid path such as
    // "Characters/Kids/Cat"): the counter then sends another kid, so no kid is in two places.
    bool IsSeated(std::string_view skeleton) const;

private:
    Engine::Routine Chat();
    static void Talk(const Engine::Handle<Engine::Animator>& who, bool on);
    static void Laugh(const Engine::Handle<Engine::Animator>& who);
    static void Play(const Engine::Handle<SoundBase>& sound);
    void SeatOthersThanThePlayer();
};

}  // namespace Game::IceCream
