// Smaller parts of the ice-cream shop that scene data may use on their own: a seller and a
// customer driven by their clip players, a tray that reports taps with its ice cream, an ice
// cream that can be shown and carried, and the ice cream's picture. The controller of the game
// does not use them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/anim/skeleton.h"
#include "engine/core/delegate.h"
#include "engine/render/sprite_renderer.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"

namespace Game::IceCream {

// One ice cream's picture (a sprite asset path).
class IceCreamData : public Engine::Component {
    ENGINE_COMPONENT_NAMED(IceCreamData, "Game.IceCream.IceCreamData")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    std::string Sprite;
};

// Clip players on track 0 of the skeleton on the same object, taken when the scene starts.
class SellerAnimations : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SellerAnimations, "Game.IceCream.SellerAnimations")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void PlayAnimation(std::string_view name, bool loop);

    std::string idle = "Idle";
    std::string offer = "HandUpShort";
    std::string give = "librarian_give";
    Engine::Handle<Engine::SkeletonAnimation> state;
};

class CustomerAnimations : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CustomerAnimations, "Game.IceCream.CustomerAnimations")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void PlayAnimation(std::string_view name, bool loop);
    // The named clip looping, or once: for animation-state events in scene data.
    void PlayLoop(std::string name) { PlayAnimation(name, true); }
    void PlayOnce(std::string name) { PlayAnimation(name, false); }

    std::string idle = "Idle";
    std::string move = "WalkFoot";
    std::string moveOut = "WalkFootIceCream";
    std::string joy = "Joy";
    std::string take = "GetIceCream";
    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    Engine::Handle<Engine::SkeletonAnimation> state;
    std::function<void()> onTakeAnimationComplete;  // not used
};

class Seller : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Seller, "Game.IceCream.Seller")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override { Idle(); }
    void Idle();
    void Offer();
    void Give();

    Engine::Handle<SellerAnimations> animations;
    Engine::Handle<Engine::Transform> iceCreamRoot;
};

class Customer : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Customer, "Game.IceCream.Customer")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // The move (or move-out) clip looping and the footsteps, a straight move to the target's
    // position over `time`; then the footsteps stop and onComplete runs.
    void MoveTo(Engine::Transform* target, float time, std::function<void()> onComplete);
    void MoveOut(Engine::Transform* target, float time, std::function<void()> onComplete);
    void Show();
    void Hide();
    void Take();
    void Joy();
    void Idle();

    Engine::Handle<CustomerAnimations> animations;
    Engine::Handle<SoundBase> footsteepsSound;
    Engine::Handle<Engine::Transform> cloudRoot;
    Engine::Handle<Engine::Transform> iceCreamRoot;

private:
    void Walk(std::string_view clip, Engine::Transform* target, float time, std::function<void()> onComplete);
};

// Reports a tap on its click handler, while enabled, with its ice cream.
class Tray : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Tray, "Game.IceCream.Tray")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    Engine::Handle<IceCreamData> icreCreamData;
    Engine::Handle<PointerClickHandler> clickHandler;
    Engine::Event<void(IceCreamData*)> OnSelected;

private:
    void Clicked() { OnSelected.Invoke(icreCreamData.Get()); }
};

class IceCream : public Engine::Component {
    ENGINE_COMPONENT_NAMED(IceCream, "Game.IceCream.IceCream")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Takes the data's picture and shows the object.
    void Show(const IceCreamData* data);
    void Hide();
    // Under `parent` at local zero.
    void AttachTo(Engine::Transform* parent);

    Engine::Handle<Engine::SpriteRenderer> iceCreamSprite;
};

}  // namespace Game::IceCream
