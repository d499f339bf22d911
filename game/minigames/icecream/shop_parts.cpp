// The smaller shop parts behind shop_parts.h.
#include "game/minigames/icecream/shop_parts.h"

#include "engine/tween/tween.h"

namespace Game::IceCream {

// Implements stand-alone shop components that play clips, walk a customer, pass on tray taps and
// show an ice cream. Seller and Customer hold no clip names themselves: they read them from their
// animations component and play them through it, and do nothing when it is not set. That component
// finds its skeleton in Awake, so clips asked for earlier have no effect. A customer's walk joins
// clip, footsteps and movement, and reports its end through a callback.
void IceCreamData::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Sprite", Sprite);
}

void SellerAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idle", idle);
    v.Field("offer", offer);
    v.Field("give", give);
}

void SellerAnimations::Awake() {
    state = gameObject()->GetComponent<Engine::SkeletonAnimation>();
}

void SellerAnimations::PlayAnimation(std::string_view name, bool loop) {
    if (state) state->SetAnimation(0, name, loop);
}

void CustomerAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idle", idle);
    v.Field("move", move);
    v.Field("moveOut", moveOut);
    v.Field("joy", joy);
    v.Field("take", take);
}

void CustomerAnimations::Awake() {
    skeleton = gameObject()->GetComponent<Engine::SkeletonAnimation>();
    // Both handles refer to the same skeleton; PlayAnimation goes through state.
    state = skeleton;
}

void CustomerAnimations::PlayAnimation(std::string_view name, bool loop) {
    if (state) state->SetAnimation(0, name, loop);
}

void Seller::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animations", animations);
    v.Field("iceCreamRoot", iceCreamRoot);
}

void Seller::Idle() {
    if (animations) animations->PlayAnimation(animations->idle, true);
}

void Seller::Offer() {
    // Played once, with nothing queued behind it: going back to idle takes a separate call to
    // Idle.
    if (animations) animations->PlayAnimation(animations->offer, false);
}

void Seller::Give() {
    if (animations) animations->PlayAnimation(animations->give, false);
}

void Customer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animations", animations);
    v.Field("footsteepsSound", footsteepsSound);
    v.Field("cloudRoot", cloudRoot);
    v.Field("iceCreamRoot", iceCreamRoot);
}

void Customer::OnDestroy() {
    // A walk cut short by destruction may not reach its arrival callback, so the footsteps are
    // stopped here too.
    if (footsteepsSound) footsteepsSound->Stop();
}

void Customer::MoveTo(Engine::Transform* target, float time, std::function<void()> onComplete) {
    // The empty clip name is only a filler: without animations Walk does not play it.
    Walk(animations ? std::string_view(animations->move) : std::string_view(), target, time,
         std::move(onComplete));
}

void Customer::MoveOut(Engine::Transform* target, float time, std::function<void()> onComplete) {
    Walk(animations ? std::string_view(animations->moveOut) : std::string_view(), target, time,
         std::move(onComplete));
}

void Customer::Walk(std::string_view clip, Engine::Transform* target, float time,
                    std::function<void()> onComplete) {
    if (animations) animations->PlayAnimation(clip, true);
    if (footsteepsSound) footsteepsSound->Play();
    Engine::Handle<Customer> self(this);
    // The footsteps stop before the callback runs, so a callback that starts another walk keeps
    // that walk's sound. The handle is tested because the customer may be gone by then.
    const auto arrived = [self, done = std::move(onComplete)] {
        if (self && self->footsteepsSound) self->footsteepsSound->Stop();
        if (done) done();
    };
    // Without a target the walk ends at once, so onComplete runs before MoveTo or MoveOut returns.
    if (!target) {
        arrived();
        return;
    }
    // The target's position is read once here; if the target moves later, the walk does not follow
    // it.
    Engine::Tween::Move(transform(), target->position(), time)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()))
        .OnComplete(arrived);
}

void Customer::Show() {
    gameObject()->SetActive(true);
}

void Customer::Hide() {
    gameObject()->SetActive(false);
}

void Customer::Take() {
    if (animations) animations->PlayAnimation(animations->take, false);
}

void Customer::Joy() {
    if (animations) animations->PlayAnimation(animations->joy, true);
}

void Customer::Idle() {
    if (animations) animations->PlayAnimation(animations->idle, true);
}

void Tray::VisitFields(Engine::FieldVisitor& v) {
    v.Field("icreCreamData", icreCreamData);
    v.Field("clickHandler", clickHandler);
}

void Tray::OnEnable() {
    if (clickHandler) clickHandler->OnClick.Add(Engine::Action(this, &Tray::Clicked));
}

// Removal works by building an action equal to the one added, so object and method must stay the
// same as in OnEnable. The pairing keeps one tap from being reported twice after the tray is
// switched off and on.
void Tray::OnDisable() {
    if (clickHandler) clickHandler->OnClick.Remove(Engine::Action(this, &Tray::Clicked));
}

void IceCream::VisitFields(Engine::FieldVisitor& v) {
    v.Field("iceCreamSprite", iceCreamSprite);
}

void IceCream::Show(const IceCreamData* data) {
    // Without data the previous picture stays, but the object is still shown.
    if (iceCreamSprite && data) iceCreamSprite->SetSprite(data->Sprite);
    gameObject()->SetActive(true);
}

void IceCream::Hide() {
    gameObject()->SetActive(false);
}

void IceCream::AttachTo(Engine::Transform* parent) {
    transform()->SetParent(parent, false);
    transform()->SetLocalPosition({});
}

}  // namespace Game::IceCream
