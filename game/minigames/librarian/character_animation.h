// The clip player of a visiting kid: one operation per clip of the kids' skeletons, each
// setting its clip on track 0 with the loop flag; scene data binds the operations by clip name.
#pragma once

#include <string_view>

#include "engine/anim/skeleton.h"
#include "game/scenes/player.h"

namespace Game::Librarian {

class CharacterAnimation : public Quillo::Skeleton::SkeletonAnimationHandler {
    ENGINE_COMPONENT_NAMED(CharacterAnimation, "Game.Librarian.CharacterAnimation")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    static constexpr std::string_view JUMP = "jump";
    static constexpr std::string_view WALKFOOTICECREAM = "WalkFootIceCream";
    static constexpr std::string_view WALKFOOT = "WalkFoot";
    static constexpr std::string_view SITLAUGH = "SitLaugh";
    static constexpr std::string_view JOY = "Joy";
    static constexpr std::string_view IDLESITTALK = "IdleSitTalk";
    static constexpr std::string_view IDLESIT = "IdleSit";
    static constexpr std::string_view IDLE = "Idle";
    static constexpr std::string_view ICECREAMHANDUP = "IceCreamHandUp";
    static constexpr std::string_view HANDUPSHORT = "HandUpShort";
    static constexpr std::string_view HANDUPLOOP = "HandUpLoop";
    static constexpr std::string_view HANDUP = "HandUp";
    static constexpr std::string_view GETICECREAM = "GetIceCream";

    void jump(bool loop) { Set(JUMP, loop); }
    void WalkFootIceCream(bool loop) { Set(WALKFOOTICECREAM, loop); }
    void WalkFoot(bool loop) { Set(WALKFOOT, loop); }
    void SitLaugh(bool loop) { Set(SITLAUGH, loop); }
    void Joy(bool loop) { Set(JOY, loop); }
    void IdleSitTalk(bool loop) { Set(IDLESITTALK, loop); }
    void IdleSit(bool loop) { Set(IDLESIT, loop); }
    void Idle(bool loop) { Set(IDLE, loop); }
    void IceCreamHandUp(bool loop) { Set(ICECREAMHANDUP, loop); }
    void HandUpShort(bool loop) { Set(HANDUPSHORT, loop); }
    void HandUpLoop(bool loop) { Set(HANDUPLOOP, loop); }
    void HandUp(bool loop) { Set(HANDUP, loop); }
    void GetIceCream(bool loop) { Set(GETICECREAM, loop); }

    // Registers every clip operation for scene data (the module's type list calls it).
    static void RegisterOperations();

    Engine::Handle<Engine::SkeletonAnimation> skeleton;

private:
    void Set(std::string_view clip, bool loop);
};

}  // namespace Game::Librarian
