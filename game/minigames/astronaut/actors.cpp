// The astronaut, the cart, the ship, the shadow, the task panel and the drone behind actors.h.
#include "game/minigames/astronaut/actors.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween.h"

namespace Game::Astronaut {

namespace {

// Moves and animates the actors of the scene and shows the tasks on their panel. Flights and jumps
// are tweens linked through Owner to the component's game object, while the ufo's follow-up steps
// go through Later or a coroutine. The ufo's flight and pick-up methods start their work and
// return its length in seconds at once, so a caller can time its next step without a callback.
// Those follow-ups hold handles and check them, because an actor, rock or artifact may be gone by
// the time they run.
Engine::Handle<Engine::Object> Owner(Engine::Component& c) {
    return Engine::Handle<Engine::Object>(c.gameObject());
}

}  // namespace

// Astronaut

void Astronaut::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
    v.Field("walkAnimation", walkAnimation);
    v.Field("idleAnimation", idleAnimation);
    v.Field("jumpsCount", jumpsCount);
}

// Walking and idle both play looped on track 0, so starting one replaces the other.
void Astronaut::Move() {
    if (skeleton) skeleton->SetAnimation(0, walkAnimation, true);
}

void Astronaut::Stop() {
    if (skeleton) skeleton->SetAnimation(0, idleAnimation, true);
}

// The walk loop goes on after the jumps end; it takes a call to Stop to return to idle. The linear
// ease keeps the pace even over all jumpsCount jumps.
void Astronaut::MoveTo(Engine::Vector3 position, float time) {
    Move();
    Engine::Tween::JumpTowards(transform(), position, jumpsCount, time)
        .SetEase(Engine::Ease::Linear)
        .SetLink(Owner(*this));
}

void Astronaut::EnterSpaceShip(Engine::Transform* enterPoint, float animationTime) {
    MoveInsideShip(enterPoint, animationTime);
}

// Position and scale run side by side over the same time, so the astronaut reaches the point's
// size just as it arrives. A null point leaves it where it is.
void Astronaut::MoveInsideShip(Engine::Transform* t, float animationTime) {
    if (!t) return;
    Engine::Tween::Move(transform(), t->position(), animationTime).SetLink(Owner(*this));
    Engine::Tween::Scale(transform(), t->localScale(), animationTime).SetLink(Owner(*this));
}

void Astronaut::Show() {
    gameObject()->SetActive(true);
}

void Astronaut::Hide() {
    gameObject()->SetActive(false);
}

// Cart

void Cart::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animator", animator);
    v.Field("OutsideTransform", OutsideTransform);
    v.Field("InsideTransform", InsideTransform);
    v.Field("movingSound", movingSound);
}

void Cart::Move() {
    PlayMovingSound();
    if (animator) animator->SetBool(ANIM_BOOL_MOVING, true);
}

void Cart::Stop() {
    StopMovingSound();
    if (animator) animator->SetBool(ANIM_BOOL_MOVING, false);
}

void Cart::PlayMovingSound() {
    if (movingSound) movingSound->Play();
}

void Cart::StopMovingSound() {
    if (movingSound) movingSound->Stop();
}

// SpaceShip

void SpaceShip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animator", animator);
    v.Field("enterPoint", enterPoint);
    v.Field("exitPoint", exitPoint);
}

void SpaceShip::SetTrigger(const std::string& trigger) {
    if (animator) animator->SetTrigger(trigger);
}

// PlayerShadow

void PlayerShadow::Awake() {
    // The height is taken once, in world space, so the shadow must stand on its ground line when
    // it awakes.
    initialY = transform()->position().y;
}

// Runs after the frame's ordinary updates, so a jump that lifts the shadow along with its parent
// is undone before drawing. With initialY at -2, a shadow carried to -1.4 goes back to -2 and
// keeps its new x and z.
void PlayerShadow::LateUpdate() {
    Engine::Vector3 p = transform()->position();
    p.y = initialY;
    transform()->SetPosition(p);
}

// TargetIcon

void TargetIcon::VisitFields(Engine::FieldVisitor& v) {
    v.Field("mark", mark);
}

void TargetIcon::Awake() {
    image = GetComponent<Engine::Image>();
}

void TargetIcon::OnDestroy() {
    if (auto task = shown_.lock()) task->OnComplete.Remove(Engine::Action(this, &TargetIcon::Complete));
}

// The mark depends on the task's OnComplete alone, so it appears even if there is no image to
// fill. A task without an artifact leaves the sprite as it was but still enables the image.
void TargetIcon::Show(Task& target) {
    if (image) {
        if (auto* artifact = target.Artifact.Get()) image->sprite = artifact->Sprite().texture();
        image->SetEnabled(true);
    }
    target.OnComplete.Add(Engine::Action(this, &TargetIcon::Complete));
}

void TargetIcon::Complete() {
    if (mark) mark->SetActive(true);
}

// TaskPanel

void TaskPanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("targetsIcons", targetsIcons);
    v.Field("Root", Root);
    v.Field("taskShowInterval", taskShowInterval);
    v.Field("showTaskSound", showTaskSound);
}

// Returns the full showing time even when the panel is inactive and no icons are started. Three
// tasks at an interval of 0.5 give 1.5 s.
float TaskPanel::Show(const std::vector<std::shared_ptr<Task>>& tasks) {
    if (gameObject()->activeInHierarchy()) StartCoroutine(ShowIcons(tasks));
    return taskShowInterval * static_cast<float>(tasks.size());
}

void TaskPanel::PlayTaskSound() {
    if (showTaskSound) showTaskSound->Play();
}

// Takes the list by value because the coroutine goes on after Show has returned, when the caller's
// vector may be gone.
Engine::Routine TaskPanel::ShowIcons(std::vector<std::shared_ptr<Task>> tasks) {
    std::size_t i = 0;
    for (const auto& task : tasks) {
        // The controller checked that there are icons enough; a lost one is skipped.
        if (i < targetsIcons.size() && targetsIcons[i] && task) {
            PlayTaskSound();
            targetsIcons[i]->Show(*task);
        }
        // Counted for skipped tasks too, so that icon and task stay paired by index. The wait
        // below is also taken each time, the last included, which keeps the length equal to what
        // Show returned.
        ++i;
        co_yield Engine::WaitForSeconds(taskShowInterval);
    }
}

// UFOController

void UFOController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("root", root);
    v.Field("ufo", ufo);
    v.Field("animator", animator);
    v.Field("_renderer", _renderer);
    v.Field("cart", cart);
    v.Field("laser", laser);
    v.Field("laserSpeed", laserSpeed);
    v.Field("moveAnimationTime", moveAnimationTime);
    v.Field("pickUpTime", pickUpTime);
    v.Field("onTargetPositionOffset", onTargetPositionOffset);
    v.Field("fireSound", fireSound);
    v.Field("movingSound", movingSound);
    v.Field("pickUpSound", pickUpSound);
}

void UFOController::Later(float seconds, std::function<void()> call) {
    Engine::Tween::DelayedCall(seconds, std::move(call), true, gameObject());
}

// Takes position and scale from t at the moment of the call, so a later move of t does not bend
// the flight. The returned handle is that of the move; it is an empty one when ufo or t is
// missing, which GoOutside tests with IsActive.
Engine::TweenHandle UFOController::Fly(Engine::Transform* t) {
    if (!ufo || !t) return {};
    Engine::Tween::Scale(ufo.Get(), t->localScale(), moveAnimationTime).SetLink(Owner(*this));
    return Engine::Tween::Move(ufo.Get(), t->position(), moveAnimationTime).SetLink(Owner(*this));
}

// The ufo stays a child of its old parent during the flight and passes to root only on arrival, so
// from then on it no longer travels with the cart. The animator and the sorting layer also change
// at the end, through a delay that runs even if there was no flight.
float UFOController::GoOutside() {
    PlayMovingSound();
    Engine::Transform* outside = cart ? cart->OutsideTransform.Get() : nullptr;
    if (auto move = Fly(outside); move.IsActive()) {
        Engine::Handle<UFOController> self(this);
        move.OnComplete([self] {
            if (self && self->ufo && self->root) self->ufo->SetParent(self->root.Get(), true);
        });
    }
    Engine::Handle<UFOController> self(this);
    Later(moveAnimationTime, [self] {
        if (!self) return;
        self->SetOnCart(false);
        self->SetFront();
    });
    return moveAnimationTime;
}

// The reverse of GoOutside, with the order turned round: the ufo drops to the middle layer before
// it flies, and the animator learns that it is on the cart only when the flight is over.
float UFOController::GoInside() {
    SetMiddle();
    PlayMovingSound();
    Engine::Transform* inside = cart ? cart->InsideTransform.Get() : nullptr;
    Fly(inside);
    // In the cart at once, so that it travels with the cart.
    if (ufo && cart) ufo->SetParent(cart->transform(), true);
    Engine::Handle<UFOController> self(this);
    Later(moveAnimationTime, [self] {
        if (self) self->SetOnCart(true);
    });
    return moveAnimationTime;
}

// Leaves the parent as it is. ON_CART is cleared at the end of the flight, since the ufo may come
// here straight from the cart.
float UFOController::EnterSpaceShip(Engine::Transform* point) {
    SetMiddle();
    Engine::Handle<UFOController> self(this);
    Later(moveAnimationTime, [self] {
        if (self) self->SetOnCart(false);
    });
    PlayMovingSound();
    Fly(point);
    return moveAnimationTime;
}

// The result is the sum of the two waits in PickUpRoutine; a step added there must be added here
// too, as ActionStage blocks taps for this long.
float UFOController::PickUp(Artifact* artifact) {
    StartCoroutine(PickUpRoutine(Engine::Handle<Artifact>(artifact)));
    return moveAnimationTime + pickUpTime;
}

// Flies to the artifact, plays the pick-up animation and only then takes the artifact. It is
// looked up again after the waits because it may have been destroyed meanwhile; the sound and the
// animation play all the same.
Engine::Routine UFOController::PickUpRoutine(Engine::Handle<Artifact> artifact) {
    PlayMovingSound();
    if (ufo && artifact) {
        const Engine::Vector2 at = artifact->Position() + onTargetPositionOffset;
        Engine::Tween::Move(ufo.Get(), {at.x, at.y, 0}, moveAnimationTime).SetLink(Owner(*this));
    }
    co_yield Engine::WaitForSeconds(moveAnimationTime);
    PlayPickUpSound();
    if (animator) animator->SetTrigger(PICK_UP);
    co_yield Engine::WaitForSeconds(pickUpTime);
    if (artifact) artifact->PickUp();
}

// The hit is timed by distance, not by collision. From (0, 0) to a rock at (3, 4) the distance is
// 5, so a laserSpeed of 10 gives 0.5 s and the beam turns to about 53 degrees. Without a laser
// object the rock is still hit after the same time.
void UFOController::Fire(Rock* rock) {
    if (!rock) return;
    PlayFireSound();
    const Engine::Vector3 p = rock->transform()->position();
    targetPositon = {p.x, p.y};
    const Engine::Vector3 from = ufo ? ufo->position() : transform()->position();
    const float d = Engine::Vector2::Distance({from.x, from.y}, targetPositon);
    // A speed of zero or less would give an endless or negative flight, so the hit then comes with
    // no delay.
    const float seconds = laserSpeed > 0 ? d / laserSpeed : 0.f;
    if (laser) {
        // The beam's picture lies along its x axis.
        const float degrees =
            std::atan2(targetPositon.y - from.y, targetPositon.x - from.x) * Engine::kRad2Deg;
        laser->SetEulerAngles({0, 0, degrees});
        ShowLaser();
        MoveLaser(seconds);
    }
    Engine::Handle<UFOController> self(this);
    Engine::Handle<Rock> hit(rock);
    // The beam is put away before Hit runs, and the rock is checked separately because it may
    // vanish while the beam is on its way.
    Later(seconds, [self, hit] {
        if (self) self->ResetLaser();
        if (hit) hit->Hit();
    });
}

// Switches the ufo's object, as Hide does, rather than going through this component's own
// gameObject, which the tweens, delayed calls and coroutines are tied to.
void UFOController::Show() {
    if (ufo) ufo->gameObject()->SetActive(true);
}

void UFOController::Hide() {
    if (ufo) ufo->gameObject()->SetActive(false);
}

void UFOController::SetOnCart(bool onCart) {
    if (animator) animator->SetBool(ON_CART, onCart);
}

void UFOController::SetFront() {
    if (_renderer) _renderer->SetSortingLayerName(FRONT_LAYER);
}

void UFOController::SetMiddle() {
    if (_renderer) _renderer->SetSortingLayerName(MIDDLE_LAYER);
}

void UFOController::ShowLaser() {
    if (laser) laser->gameObject()->SetActive(true);
}

void UFOController::HideLaser() {
    if (laser) laser->gameObject()->SetActive(false);
}

// MoveLaser leaves the beam at the rock in world space. Zeroing its local position brings it back
// to its parent's origin, where the next shot starts.
void UFOController::ResetLaser() {
    HideLaser();
    if (laser) laser->SetLocalPosition({});
}

void UFOController::PlayFireSound() {
    if (fireSound) fireSound->Play();
}

void UFOController::PlayMovingSound() {
    if (movingSound) movingSound->Play();
}

void UFOController::PlayPickUpSound() {
    if (pickUpSound) pickUpSound->Play();
}

// Needs targetPositon, which Fire sets first. The time comes from the same distance, so the beam
// arrives as the hit is due.
void UFOController::MoveLaser(float time) {
    if (!laser) return;
    Engine::Tween::Move(laser.Get(), {targetPositon.x, targetPositon.y, 0}, time).SetLink(Owner(*this));
}

}  // namespace Game::Astronaut
