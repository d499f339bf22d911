// The kid the child plays as: which kid it is (kept in memory for the whole run), the
// component that dresses that kid in the skin of the scene's profession, and the player kid's
// clip player, whose operations scene data binds by clip name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/skeleton.h"
#include "game/scenes/professions.h"

namespace Quillo::Skeleton {

// The base of components that offer a skeleton's clips as operations named after them.
class SkeletonAnimationHandler : public Engine::Component {};

}  // namespace Quillo::Skeleton

namespace Game {

class PlayerCharacter : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlayerCharacter, "Game.PlayerCharacter")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Dresses the kid once, when created.
    void Awake() override;

    // The kid chosen in the hub; Zumbel until it chooses, in every new run.
    static CharacterID ID() { return id_; }
    static void SetID(CharacterID id) { id_ = id; }
    // Forgets the choice (the module's reset: a new run).
    static void ResetID() { id_ = CharacterID::Zumbel; }

    // Each kid has a rig of its own (kKidSkeletonFolder + the kid's name): a skeleton showing
    // one of the kids' rigs is given the chosen kid's first (a missing rig is logged and the
    // current one stays). Then it sets the skin the table gives for ID and this scene's
    // profession and puts the slots back to their setup pose. A kid or profession missing
    // from the table keeps the current skin and is logged with both names.
    void UpdateSkin();

    static constexpr std::string_view kKidSkeletonFolder = "Characters/Kids/";

    std::shared_ptr<const PlayerSkinData> selector;
    std::shared_ptr<const Profession> profession;
    Engine::Handle<Engine::SkeletonAnimation> skeleton;

private:
    void ShowChosenKid(Engine::SkeletonAnimation& kid, const std::string& where);

    static inline CharacterID id_ = CharacterID::Zumbel;
};

class PlayerAnimations : public Quillo::Skeleton::SkeletonAnimationHandler {
    ENGINE_COMPONENT_NAMED(PlayerAnimations, "Game.PlayerAnimations")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The first clip's name is two Cyrillic letters (U+0443 U+043A).
    static constexpr std::string_view УК = "ук";
    static constexpr std::string_view TAXI_IDLE = "taxi_idle";
    static constexpr std::string_view SPACEMAN_WALK = "spaceman_walk";
    static constexpr std::string_view RUN = "run";
    static constexpr std::string_view LIBRARIAN_TAKE = "librarian_take";
    static constexpr std::string_view LIBRARIAN_GIVE = "librarian_give";
    static constexpr std::string_view FIREMAN_RUN = "fireman_run";
    static constexpr std::string_view DOCTOR_IDLE = "doctor_idle";
    static constexpr std::string_view DOCTOR_ACTION = "doctor_action";
    static constexpr std::string_view CLEANER_IDLE_2 = "cleaner_idle_2";
    static constexpr std::string_view CLEANER_IDLE = "cleaner_idle";
    static constexpr std::string_view AVIATOR_IDLE2 = "aviator_idle2";
    static constexpr std::string_view AVIATOR_IDLE1 = "aviator_idle1";
    static constexpr std::string_view WALK2 = "Walk2";
    static constexpr std::string_view WALK = "Walk";
    static constexpr std::string_view IDLE1 = "Idle1";
    static constexpr std::string_view IDLE = "Idle";

    // Each sets its clip on track 0 of the skeleton with the loop flag.
    void ук(bool loop) { Set(УК, loop); }
    void taxi_idle(bool loop) { Set(TAXI_IDLE, loop); }
    void spaceman_walk(bool loop) { Set(SPACEMAN_WALK, loop); }
    void run(bool loop) { Set(RUN, loop); }
    void librarian_take(bool loop) { Set(LIBRARIAN_TAKE, loop); }
    void librarian_give(bool loop) { Set(LIBRARIAN_GIVE, loop); }
    void fireman_run(bool loop) { Set(FIREMAN_RUN, loop); }
    void doctor_idle(bool loop) { Set(DOCTOR_IDLE, loop); }
    void doctor_action(bool loop) { Set(DOCTOR_ACTION, loop); }
    void cleaner_idle_2(bool loop) { Set(CLEANER_IDLE_2, loop); }
    void cleaner_idle(bool loop) { Set(CLEANER_IDLE, loop); }
    void aviator_idle2(bool loop) { Set(AVIATOR_IDLE2, loop); }
    void aviator_idle1(bool loop) { Set(AVIATOR_IDLE1, loop); }
    void Walk2(bool loop) { Set(WALK2, loop); }
    void Walk(bool loop) { Set(WALK, loop); }
    void Idle1(bool loop) { Set(IDLE1, loop); }
    void Idle(bool loop) { Set(IDLE, loop); }

    // Registers every clip operation for scene data (the module's type list calls it).
    static void RegisterOperations();

    Engine::Handle<Engine::SkeletonAnimation> skeleton;

private:
    void Set(std::string_view clip, bool loop);
};

}  // namespace Game
