// The non-player characters behind characters.h.
#include "game/scenes/characters.h"

#include <stdexcept>

#include "audio/controller/audio_controller.h"
#include "engine/core/random.h"
#include "game/toolkit/small_helpers.h"

namespace Game {

// Drives a character through two optional parts found in Awake, a state machine and a skeleton,
// both held as handles that may be empty. A base animation is turned into a state name and started
// by a delayed call, while speech runs on layer 1 beside it. Each of the two keeps its own tween
// handle, so a newer request cancels the older one's pending step. Presses go through
// ClickSimulate to the OnClick listeners.
const std::array<Engine::EnumValue, 7> kBaseAnimationsValues{
    {{"IDLE", 0}, {"MOVE", 1}, {"IDLE_SIT", 2}, {"RISE_HAND", 3}, {"PICKED", 4}, {"SAD", 5}, {"HAPPY", 6}}};

const std::map<BaseAnimations, std::string>& BaseAnimationsData::Animations() {
    // Built on the first call and kept for the whole run, so the references GetName returns stay
    // valid.
    static const std::map<BaseAnimations, std::string> animations = {
        {BaseAnimations::IDLE, "idle"},    {BaseAnimations::IDLE_SIT, "idle_sit"},
        {BaseAnimations::MOVE, "move"},    {BaseAnimations::RISE_HAND, "HandUp"},
        {BaseAnimations::SAD, "idle_sad"}, {BaseAnimations::HAPPY, "joy_2_footOUT_zor"},
    };
    return animations;
}

const std::string& BaseAnimationsData::GetName(BaseAnimations animation) {
    const auto& animations = Animations();
    const auto it = animations.find(animation);
    if (it == animations.end()) throw std::out_of_range("Animation not find");
    return it->second;
}

void BaseCharacterController::Awake() {
    _animator = GetComponent<Engine::Animator>();
    Engine::Collider2D* collider = GetComponent<Engine::Collider2D>();
    // Only a missing collider is replaced by a box; one of another shape is kept.
    if (!collider) collider = gameObject()->AddComponent<Engine::BoxCollider2D>();
    _collider = collider;
    SkeletonAnimation = GetComponent<Engine::SkeletonAnimation>();
}

void BaseCharacterController::Start() {
    if (_animator) PlayAnimation(BaseAnimations::IDLE);
}

float BaseCharacterController::PlayAnimation(BaseAnimations animation, std::optional<float> delay) {
    const std::string& state = BaseAnimationsData::GetName(animation);
    // Without this an older start could fire late: one that drew 1.5 s would override an animation
    // requested 0.1 s after it.
    _delayAnimation.Kill();
    const float wait = delay ? Engine::Random::Range(0.f, *delay) : 0.f;
    // The callback holds a handle and its own copy of the name, so it can run after the animator
    // is gone and then does nothing.
    Engine::Handle<Engine::Animator> animator = _animator;
    _delayAnimation = Engine::Tween::DelayedCall(
        wait,
        [animator, state] {
            if (Engine::Animator* a = animator.Get()) a->Play(state);
        },
        false, this);
    // The random wait is not included: with a wait of 0.5 s and a clip of 2 s this returns 2,
    // though the clip ends 2.5 s from now.
    return Varo::Extension::Extension::GetClipLenght(_animator.Get(), state);
}

void BaseCharacterController::PlayAnimation(std::string_view animName) {
    if (Engine::Animator* a = _animator.Get()) a->Play(animName);
}

std::shared_ptr<Engine::TrackEntry> BaseCharacterController::PlayAnimationSkeleton(int trackIndex,
                                                                                   std::string_view animName,
                                                                                   bool loop) {
    Engine::SkeletonAnimation* skeleton = SkeletonAnimation.Get();
    // The result is null without a skeleton, so callers check it before using the track entry.
    return skeleton ? skeleton->SetAnimation(trackIndex, animName, loop) : nullptr;
}

Engine::TweenHandle BaseCharacterController::MoveTo(Engine::Vector3 to, float time) {
    return Engine::Tween::Move(transform(), to, time).SetEase(Engine::Ease::Linear);
}

void BaseCharacterController::Rotate() {
    Engine::Vector3 angles = transform()->localEulerAngles();
    angles.y += 180;
    transform()->SetLocalEulerAngles(angles);
}

void BaseCharacterController::Speak(const std::string& sound) {
    _speakAniamtion.Kill();
    if (Engine::Animator* a = _animator.Get()) a->Play("only_mount_talk", 1);
    const auto voice = Kormo::Audio::AudioControllerBase::PlayVoice(sound, 1, false);
    // With no voice the time is 0, so the mouth is sent back to "default" by a call with no delay.
    const float talk = voice ? voice->TimeLeft() : 0.f;
    Engine::Handle<Engine::Animator> animator = _animator;
    _speakAniamtion = Engine::Tween::DelayedCall(
        talk,
        [animator] {
            if (Engine::Animator* a = animator.Get()) a->Play("default", 1);
        },
        false, this);
}

const std::string& BaseCharacterController::AttachName() {
    // The field starts as "Body", so the first read gives "Pacient" and the second "Body" again.
    attachName = attachName == "Body" ? "Pacient" : "Body";
    return attachName;
}

void BaseCharacterController::ClickSimulate() {
    OnClick.Invoke(*this);
}

void BaseCharacterController::OnPointerDown(Engine::PointerEventData& /*data*/) {
    ClickSimulate();
}

}  // namespace Game
