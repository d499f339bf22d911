// The plain records of the ice-cream scene: one ice cream on offer with its tray and one
// possible customer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/anim/skeleton.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/render/sprite_renderer.h"
#include "game/scenes/professions.h"

namespace Game::IceCream {

// An ice cream on offer: the tray the child taps and the picture (a sprite asset path) shown
// in the thinking cloud and in the hands. Two items are the same item when both are.
struct IcecreamQuestItem {
    Engine::Handle<Engine::GameObject> tray;
    std::string sprite;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("tray", tray);
        v.Field("sprite", sprite);
    }
    friend bool operator==(const IcecreamQuestItem&, const IcecreamQuestItem&) = default;
};

// A possible customer. `id` names the kid, so that the player's own kid never queues up.
struct Character {
    // Kept in scene data, not read.
    Engine::Handle<Engine::Animator> anim;
    // Its object is shown while the kid is the customer.
    Engine::Handle<Engine::SkeletonAnimation> skeletonAnimation;
    // Where the customer holds the ice cream.
    Engine::Handle<Engine::Transform> itemPlace;
    CharacterID id = CharacterID::Zumbel;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("anim", anim);
        v.Field("skeletonAnimation", skeletonAnimation);
        v.Field("itemPlace", itemPlace);
        v.Field("id", id, kCharacterIDValues, Engine::EnumNumbers::Accepted);
    }
    // The same customer: the same skeleton.
    friend bool operator==(const Character& a, const Character& b) {
        return a.skeletonAnimation == b.skeletonAnimation;
    }
};

}  // namespace Game::IceCream
