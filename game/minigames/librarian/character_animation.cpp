// The visiting kids' clip player behind character_animation.h.
#include "game/minigames/librarian/character_animation.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/typeregistry.h"

namespace Game::Librarian {

// Plays the clip named by an operation on a kid's skeleton. The clip operations in the class all
// go through Set, which reads the skeleton handle at each call, so a skeleton must be bound before
// a clip can play.
void CharacterAnimation::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
}

// The clips share track 0, so a new one takes the place of the last. Without a skeleton nothing
// plays and a warning names the object and the clip.
void CharacterAnimation::Set(std::string_view clip, bool loop) {
    if (Engine::SkeletonAnimation* s = skeleton.Get())
        s->SetAnimation(0, clip, loop);
    else
        Engine::Log::Warning("CharacterAnimation on '" + gameObject()->name() +
                             "': no skeleton for the clip '" + std::string(clip) + "'");
}

void CharacterAnimation::RegisterOperations() {
    using Engine::TypeRegistry;
    using C = CharacterAnimation;
    // The constant is both the operation's name and the clip's, so "jump" stays lower-case in
    // both.
    TypeRegistry::RegisterOperation<C>(JUMP, &C::jump);
    TypeRegistry::RegisterOperation<C>(WALKFOOTICECREAM, &C::WalkFootIceCream);
    TypeRegistry::RegisterOperation<C>(WALKFOOT, &C::WalkFoot);
    TypeRegistry::RegisterOperation<C>(SITLAUGH, &C::SitLaugh);
    TypeRegistry::RegisterOperation<C>(JOY, &C::Joy);
    TypeRegistry::RegisterOperation<C>(IDLESITTALK, &C::IdleSitTalk);
    TypeRegistry::RegisterOperation<C>(IDLESIT, &C::IdleSit);
    TypeRegistry::RegisterOperation<C>(IDLE, &C::Idle);
    TypeRegistry::RegisterOperation<C>(ICECREAMHANDUP, &C::IceCreamHandUp);
    TypeRegistry::RegisterOperation<C>(HANDUPSHORT, &C::HandUpShort);
    TypeRegistry::RegisterOperation<C>(HANDUPLOOP, &C::HandUpLoop);
    TypeRegistry::RegisterOperation<C>(HANDUP, &C::HandUp);
    TypeRegistry::RegisterOperation<C>(GETICECREAM, &C::GetIceCream);
}

}  // namespace Game::Librarian
