// The main-menu kids of main_menu_character.h.
#include "game/shell/main_menu_character.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"

namespace Game::MainMenu {

// Runs each kid's tap reaction as a cycle. OnClick stops listening, starts the joy clip and sound
// and sets a delayed call; EndJoy listens again, stops the sound and returns to the idle clip.
// Both clips go to the same track, so starting one replaces the other.
void CharacterAnimationController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
    v.Field("idleAnimation", idleAnimation);
    v.Field("joyAnimation", joyAnimation);
}

void CharacterAnimationController::Start() {
    state = skeleton;
    Idle();
}

void CharacterAnimationController::PlayAnimation(const std::string& name, bool loop) {
    // Before the first frame the state is not taken yet; the skeleton is the same one.
    Engine::SkeletonAnimation* target = state ? state.Get() : skeleton.Get();
    if (!target) {
        Engine::Log::Warning("Game.MainMenu.CharacterAnimationController on '" + gameObject()->name() +
                             "': no skeleton to play '" + name + "'");
        return;
    }
    target->SetAnimation(0, name, loop);
}

void CharacterAnimationController::Joy() {
    PlayAnimation(joyAnimation, false);
}

void CharacterAnimationController::Idle() {
    PlayAnimation(idleAnimation, true);
}

void Character::VisitFields(Engine::FieldVisitor& v) {
    v.Field("joyTime", joyTime);
    v.Field("clickHandler", clickHandler);
    v.Field("animations", animations);
    v.Field("happySound", happySound);
}

void Character::Awake() {
    Listen(true);
}

void Character::OnDestroy() {
    Listen(false);
}

void Character::Listen(bool on) {
    PointerClickHandler* handler = clickHandler.Get();
    // Without a click handler the kid can't be tapped, but OnClick still works when called from
    // code.
    if (!handler) return;
    if (on)
        handler->OnClick.Add({this, &Character::OnClick});
    else
        handler->OnClick.Remove({this, &Character::OnClick});
}

void Character::OnClick() {
    // Removing the listener stops taps only; this check also covers direct calls, which would
    // otherwise start a second wait beside the first.
    if (rejoicing()) return;
    Listen(false);
    if (CharacterAnimationController* a = animations.Get()) a->Joy();
    if (SoundBase* sound = happySound.Get()) sound->Play();
    joyWait_ = Engine::Tween::DelayedCall(
        joyTime, [this] { EndJoy(); }, false, gameObject());
}

void Character::EndJoy() {
    // Emptied first, so that rejoicing() is already false when the listener is back and the next
    // tap is accepted.
    joyWait_ = {};
    Listen(true);
    if (SoundBase* sound = happySound.Get()) sound->Stop();
    if (CharacterAnimationController* a = animations.Get()) a->Idle();
}

}  // namespace Game::MainMenu
