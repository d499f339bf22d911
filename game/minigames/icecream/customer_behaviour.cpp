// The seated customers' chat behind customer_behaviour.h.
#include "game/minigames/icecream/customer_behaviour.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/random.h"
#include "game/scenes/player.h"
#include "game/toolkit/small_helpers.h"

namespace Game::IceCream {

using Engine::WaitForSeconds;

// Before the chat begins, a seated kid with the player's rig is given another one, so later
// IsSeated queries see the final pair. Both customers are then set sitting, and one endless
// coroutine drives their talk flags, laugh triggers and sounds in a fixed order with partly random
// pauses. A missing customer or sound is skipped while the timing runs on. Destroying the
// component stops all three sounds.
void CustomerBehaviour::VisitFields(Engine::FieldVisitor& v) {
    v.Field("customer1", customer1);
    v.Field("customer2", customer2);
    v.Field("speakingSound", speakingSound);
    v.Field("laughDogSound", laughDogSound);
    v.Field("launghingSound", launghingSound);
}

// Rigs are compared by their full asset path, so the folder and name joined here must match the
// scene's paths exactly.
void CustomerBehaviour::SeatOthersThanThePlayer() {
    const auto rigOf = [](CharacterID id) {
        return std::string(PlayerCharacter::kKidSkeletonFolder) + std::string(CharacterName(id));
    };
    const std::string player = rigOf(PlayerCharacter::ID());
    std::vector<Engine::SkeletonAnimation*> seated;
    for (const auto* who : {&customer1, &customer2})
        if (*who)
            if (auto* rig = (*who)->gameObject()->GetComponent<Engine::SkeletonAnimation>())
                seated.push_back(rig);
    for (Engine::SkeletonAnimation* rig : seated) {
        if (rig->skeletonDataAsset() != player) continue;
        for (CharacterID id : {CharacterID::Zumbel, CharacterID::Rhino, CharacterID::Cat, CharacterID::Dog,
                               CharacterID::Pig, CharacterID::Raccoon}) {
            const std::string other = rigOf(id);
            // The rig being replaced is still in the list, which rules out the player's kid as its
            // own substitute. Each swap shows up in the next check: if the player is Cat and both
            // seats hold Cat, the first becomes Zumbel and the second, finding Zumbel taken,
            // becomes Rhino.
            if (std::ranges::none_of(seated, [&other](auto* s) { return s->skeletonDataAsset() == other; })) {
                rig->SetSkeletonDataAsset(other);
                break;
            }
        }
    }
}

void CustomerBehaviour::Awake() {
    SeatOthersThanThePlayer();
}

bool CustomerBehaviour::IsSeated(std::string_view skeleton) const {
    for (const auto* who : {&customer1, &customer2})
        if (*who)
            if (auto* rig = (*who)->gameObject()->GetComponent<Engine::SkeletonAnimation>())
                if (rig->skeletonDataAsset() == skeleton) return true;
    return false;
}

void CustomerBehaviour::Start() {
    for (const auto* who : {&customer1, &customer2})
        if (Engine::Animator* animator = who->Get()) {
            animator->SetBool(SIT, true);
            Varo::Extension::Extension::ChangeChildrenSortingLayer(animator->transform(), LAYER);
        }
    StartCoroutine(Chat());
}

void CustomerBehaviour::OnDestroy() {
    // A sound started by the chat may still be playing, since the coroutine itself stops only
    // speakingSound.
    for (const auto* sound : {&speakingSound, &laughDogSound, &launghingSound})
        if (*sound) (*sound)->Stop();
    RoutineHost::OnDestroy();
}

void CustomerBehaviour::Talk(const Engine::Handle<Engine::Animator>& who, bool on) {
    if (who) who->SetBool(SIT_TALK, on);
}

void CustomerBehaviour::Laugh(const Engine::Handle<Engine::Animator>& who) {
    if (who) who->SetTrigger(SIT_LAUGH);
}

void CustomerBehaviour::Play(const Engine::Handle<SoundBase>& sound) {
    if (sound) sound->Play();
}

// One round lasts 12 to 22 seconds plus a frame: 5 seconds of fixed waits and four random ones.
// Talking is a flag that holds until cleared, so each turn needs its matching off call; laughing
// is a trigger and needs none.
Engine::Routine CustomerBehaviour::Chat() {
    for (;;) {
        // Gives up one frame at the start of each round, so the first talk flag isn't set in the
        // same step as the sit flag from Start.
        co_yield nullptr;
        Talk(customer1, true);
        Play(speakingSound);
        co_yield WaitForSeconds(wait2sec);

        Talk(customer1, false);
        // Cut off here so the speech doesn't run on under the answering laugh.
        if (speakingSound) speakingSound->Stop();
        Laugh(customer2);
        Play(launghingSound);
        co_yield WaitForSeconds(wait2sec);

        Talk(customer2, true);
        co_yield WaitForSeconds(wait1sec);

        Talk(customer2, false);
        Laugh(customer1);
        Play(laughDogSound);
        Laugh(customer2);
        Play(launghingSound);
        co_yield WaitForSeconds(Engine::Random::Range(2.f, 4.f));

        // The remaining turns are silent: speakingSound accompanies only the opening one.
        Talk(customer1, true);
        co_yield WaitForSeconds(Engine::Random::Range(2.f, 5.f));

        Talk(customer1, false);
        Talk(customer2, true);
        co_yield WaitForSeconds(Engine::Random::Range(2.f, 5.f));

        Talk(customer2, false);
        co_yield WaitForSeconds(Engine::Random::Range(1.f, 3.f));
    }
}

}  // namespace Game::IceCream
