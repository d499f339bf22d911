// The road, the bot cars, the taxi, the dashboard, the hints and the coins behind road.h.
#include "game/minigames/taxi/road.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "audio/facade/audio_facade.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/body_tween.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "framework/utility/utils.h"
#include "game/minigames/taxi/tasks.h"
#include "game/toolkit/small_helpers.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/finger.h"
#include "game/tutorials/primitives.h"

namespace Game::Taxi {

namespace {

using Varo::Extension::Extension;

// Builds the start of a log message, for example "CarTrafficBehaviour on 'Road'", so that a
// wrongly set up object can be found in the scene by its name.
std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

// Null is accepted because the tween callbacks below pass what a handle still holds, and the
// button may be gone by then.
void SetInteractable(Engine::Button* button, bool on) {
    if (button) button->SetInteractable(on);
}

// Every renderer under the car to a lane's layer: its sprites and sorting groups, and the kids'
// skeletons, which a sorting group orders by their own layer within it.
void ToLaneLayer(Engine::Transform* car, std::string_view layer) {
    Extension::ChangeChildrenSortingLayer(car, layer);
    for (auto* kid : car->gameObject()->GetComponentsInChildren<Engine::SkeletonAnimation>(true))
        kid->SetSortingLayerName(layer);
}

}  // namespace

// Returns nothing for a movement shorter than `minDistance`; a movement of exactly that length
// counts. From (0, 0) to (100, 50) the length is about 112 and the angle about 26.6 degrees, which
// falls into sector 1, UpRight.
std::optional<SwipeDirection> ClassifySwipe(Engine::Vector2 from, Engine::Vector2 to, float minDistance) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    if (std::sqrt(dx * dx + dy * dy) < minDistance) return std::nullopt;
    // Eight sectors of 45 degrees centred on the axes and the diagonals, counter-clockwise
    // from the right.
    const float degrees = std::atan2(dy, dx) * 180 / std::numbers::pi_v<float>;
    // Adding 22.5 turns the sector centres into the middle of each 45-degree step, and adding 360
    // keeps the value positive for the negative angles of atan2. Straight down is -90: (-90 +
    // 382.5) / 45 = 6.5, so sector 6. Straight right gives 8.5, and the remainder brings 8 back to
    // 0.
    const int sector = static_cast<int>(std::floor((degrees + 22.5f + 360) / 45)) % 8;
    // The order of this table must follow the sector numbers, counter-clockwise from Right.
    constexpr SwipeDirection kSectors[] = {
        SwipeDirection::Right, SwipeDirection::UpRight,  SwipeDirection::Up,   SwipeDirection::UpLeft,
        SwipeDirection::Left,  SwipeDirection::DownLeft, SwipeDirection::Down, SwipeDirection::DownRight};
    return kSectors[sector];
}

// The steps of five leave room between lanes: bot cars sit one above or below their lane's value
// and the taxi sits right on it, so a lower lane is drawn over the one above it.
int BaseOrder(Position lane) {
    switch (lane) {
        case Position::UP:
            return -5;
        case Position::MIDDLE:
            return 0;
        case Position::DOWN:
            return 5;
    }
    return 0;
}

// Searches the collider's own object and its parents first, then those of the rigidbody it is
// attached to, which may sit elsewhere in the hierarchy. Null means the collider does not belong
// to a taxi.
MainCarController* TaxiOf(Engine::Collider2D& collider) {
    if (auto* own = collider.gameObject()->GetComponentInParent<MainCarController>()) return own;
    if (Engine::Rigidbody2D* body = collider.attachedRigidbody())
        return body->gameObject()->GetComponentInParent<MainCarController>();
    return nullptr;
}

// The road.

void CarTrafficBehaviour::VisitFields(Engine::FieldVisitor& v) {
    v.Field("avaibleCars", avaibleCars);
    v.Field("player", player);
    v.Field("topLine", topLine);
    v.Field("middleLine", middleLine);
    v.Field("bottomLine", bottomLine);
}

// Pairs each lane with its sorting layer and its anchor's position. A missing anchor is logged and
// replaced by the origin, so the map still holds all three lanes and the `at` lookups elsewhere do
// not throw.
void CarTrafficBehaviour::BuildPositionData() {
    _positionData.clear();
    const auto anchor = [&](const Engine::Handle<Engine::Transform>& t, const char* name) {
        if (t) return t->position();
        Engine::Log::Error(Where(*this, "CarTrafficBehaviour") + ": no " + name +
                           "; the lane sits at the origin");
        return Engine::Vector3{};
    };
    _positionData[Position::UP] = {"Back", anchor(topLine, "topLine")};
    _positionData[Position::MIDDLE] = {"Middle", anchor(middleLine, "middleLine")};
    _positionData[Position::DOWN] = {"Front", anchor(bottomLine, "bottomLine")};
}

// The map is built on the first request, so MainCarController::Start can ask for it whichever
// component starts first. Later calls reuse it without reading the anchors again.
const std::map<Position, Data>& CarTrafficBehaviour::PositionData() {
    if (_positionData.empty()) BuildPositionData();
    return _positionData;
}

// An entry whose car has been destroyed counts as free, as its handle is empty.
bool CarTrafficBehaviour::IsHeld(Position lane) const {
    auto it = traffic.find(lane);
    return it != traffic.end() && it->second;
}

// Takes a car from the pool and puts it at the edge of the lane where its direction begins. The
// result is null when the pool is empty or the picked object has no CarController, so callers must
// check it.
CarController* CarTrafficBehaviour::GetRandomCar(Position position, MoveDirection moveDirection) {
    // One car per lane: a car still on the road there leaves it before another comes.
    if (auto it = traffic.find(position); it != traffic.end()) {
        // Hide reaches EndMoveCar, which can remove this very entry and so invalidate `it`. That
        // is why the next line erases by key; it also clears an entry whose car no longer exists.
        if (CarController* older = it->second.Get()) older->Hide();
        traffic.erase(position);
    }
    std::vector<Engine::GameObject*> pool;
    for (const auto& car : avaibleCars)
        if (car) pool.push_back(car.Get());
    if (pool.empty()) {
        Engine::Log::Error(Where(*this, "CarTrafficBehaviour") + ": no bot cars in the pool");
        return nullptr;
    }
    Engine::GameObject* picked =
        Kormo::Utils::GetRandomElement(pool, [](Engine::GameObject* o) { return !o->activeSelf(); });
    if (picked->activeSelf()) {
        // Every car is on the road: the one driving longest (first placed) makes way.
        Engine::Log::Warning(Where(*this, "CarTrafficBehaviour") +
                             ": no free bot car; one leaves the road early");
        // Hide takes the car out of its old lane's records and deactivates it, so the placement
        // below starts from the same state as with a free car.
        if (auto* busy = picked->GetComponent<CarController>()) busy->Hide();
    }
    auto* car = picked->GetComponent<CarController>();
    if (!car) {
        Engine::Log::Error(Where(*this, "CarTrafficBehaviour") + ": '" + picked->name() +
                           "' is not a bot car");
        return nullptr;
    }
    const Data& lane = PositionData().at(position);
    Engine::Vector3 at = lane.position;
    car->SetMoveDirection(moveDirection);
    // The car enters at the edge opposite to the one where FixedUpdate retires it: the start value
    // when driving right, the end value when driving left.
    at.x += moveDirection == MoveDirection::FROM_LEFT_TO_RIGHT ? START_VALUE : END_VALUE;
    // Placed while still inactive, so the body appears there instead of sweeping across.
    car->transform()->SetPosition(at);
    Extension::ChangeChildrenSortingLayer(car->transform(), lane.orderName);
    car->Launch(this);
    car->Position = position;
    car->isBussy = false;
    // Two records are kept in step: `traffic` finds the car of a lane, and `data` lists the cars
    // that IsCanMoveTo measures against. EndMoveCar clears both.
    traffic[position] = Engine::Handle<CarController>(car);
    data[car->transform()] = Engine::Handle<CarController>(car);
    return car;
}

// The lane is blocked when one of its cars is less than 4.5 away from the taxi along x: with the
// taxi at 0, a car at 4.4 blocks and one at 4.5 does not. The question has a side effect, as the
// blocking car beeps.
bool CarTrafficBehaviour::IsCanMoveTo(Position toPosition) {
    MainCarController* taxi = player.Get();
    const float taxiX = taxi ? taxi->X() : 0;
    for (const auto& [t, handle] : data) {
        CarController* car = handle.Get();
        if (!car || car->Position != toPosition) continue;
        if (std::fabs(car->X() - taxiX) < 4.5f) {
            car->Beep();
            return false;
        }
    }
    return true;
}

// Keeps the coins within the taxi's reach when a neighbouring lane is occupied. In the middle with
// a car above, for example, they come in the middle or below.
Position CarTrafficBehaviour::GetPositionForCoins() {
    const Position taxiLane = player ? player->CurrentPosition : Position::MIDDLE;
    const bool up = IsHeld(Position::UP), middle = IsHeld(Position::MIDDLE), down = IsHeld(Position::DOWN);
    const auto pick = [](std::vector<Position> lanes) { return Kormo::Utils::GetRandomElement(lanes); };
    if (taxiLane == Position::DOWN && middle) return Position::DOWN;
    // Both neighbours must be tested before either one alone, or the next line would catch this
    // case and could put the coins in the occupied lower lane.
    if (taxiLane == Position::MIDDLE && up && down) return Position::MIDDLE;
    if (taxiLane == Position::MIDDLE && up) return pick({Position::MIDDLE, Position::DOWN});
    if (taxiLane == Position::MIDDLE && down) return pick({Position::MIDDLE, Position::UP});
    if (taxiLane == Position::UP && middle) return Position::UP;
    return pick({Position::UP, Position::MIDDLE, Position::DOWN});
}

// Removes the car from both records, together with lane entries whose car has been destroyed. Hide
// calls this for each car that leaves, including one that was never placed, for which there is
// nothing to erase.
void CarTrafficBehaviour::EndMoveCar(CarController* car) {
    if (!car) return;
    data.erase(car->transform());
    for (auto it = traffic.begin(); it != traffic.end();) {
        if (!it->second || it->second.Get() == car)
            it = traffic.erase(it);
        else
            ++it;
    }
}

// A bot car.

void CarController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sortingGroup", sortingGroup);
    v.Field("rb", rb);
    v.Field("animator", animator);
    v.Field("coins", coins);
    v.Field("smoke", smoke);
    v.Field("outSpeed", outSpeed);
    v.Field("inSpeed", inSpeed);
    v.Field("beepInterval", beepInterval);
    v.Field("beepSound", beepSound);
    v.Field("picture", picture);
}

void CarController::Face() {
    if (!picture) return;
    Engine::Vector3 scale = picture->localScale();
    // Taking the absolute value first makes repeated calls harmless to the result: a scale of -0.8
    // becomes 0.8 when driving right and stays -0.8 when driving left.
    scale.x = std::fabs(scale.x) * (direction.x >= 0 ? 1.f : -1.f);
    picture->SetLocalScale(scale);
}

void CarController::Awake() {
    brain = std::make_unique<BotCarEngine>(this);
}

void CarController::OnDestroy() {
    // Destroying the brain unsubscribes it from the taxi's move event, so the taxi no longer calls
    // into this car.
    brain.reset();
    RoutineHost::OnDestroy();
}

// Derived from the direction vector, so there is no second value to keep in step when Return flips
// it.
Taxi::MoveDirection CarController::MoveDirection() const {
    return direction.x >= 0 ? MoveDirection::FROM_LEFT_TO_RIGHT : MoveDirection::FROM_RIGHT_TO_LEFT;
}

void CarController::SetMoveDirection(Taxi::MoveDirection value) {
    direction =
        value == MoveDirection::FROM_LEFT_TO_RIGHT ? Engine::Vector3{1, 0, 0} : Engine::Vector3{-1, 0, 0};
}

// The body comes first because FixedUpdate moves the body when there is one, and the distance
// check should see that position.
float CarController::X() const {
    return rb ? rb->position().x : transform()->position().x;
}

// Drives the car by one physics step unless it is busy. The speed is per second: 5 with a step of
// 0.02 s moves it 0.1. Cars driving right use outSpeed, those driving left inSpeed.
void CarController::FixedUpdate() {
    if (isBussy) return;
    const float speed = direction.x > 0 ? outSpeed : inSpeed;
    const float step = speed * Engine::Time::fixedDeltaTime();
    float x = 0;
    if (Engine::Rigidbody2D* body = rb.Get()) {
        const Engine::Vector2 next = body->position() + Engine::Vector2{direction.x, direction.y} * step;
        body->MovePosition(next);
        // The edge check uses the position just requested, so it does not depend on when the body
        // actually gets there.
        x = next.x;
    } else {
        Engine::Vector3 p = transform()->position() + direction * step;
        transform()->SetPosition(p);
        x = p.x;
    }
    // Only the edge ahead is tested. The car starts at the edge behind it and must not be retired
    // there.
    if ((direction.x > 0 && x > CarTrafficBehaviour::END_VALUE) ||
        (direction.x < 0 && x < CarTrafficBehaviour::START_VALUE))
        Hide();
}

// The order is set before activation, so the car appears correctly sorted. In the lower lane, with
// a base of 5, a car driving left gets 6 and one driving right gets 4, on either side of the
// taxi's 5.
void CarController::Show() {
    if (sortingGroup)
        sortingGroup->sortingOrder =
            BaseOrder(Position) + (MoveDirection() == MoveDirection::FROM_RIGHT_TO_LEFT ? 1 : -1);
    Face();
    gameObject()->SetActive(true);
}

// Puts everything back for the next use from the pool: smoke off, beeping stopped, the lane
// released. Deactivation comes last, after the clean-up that works on the running car.
void CarController::Hide() {
    DisableSmoke();
    ContinueMove();
    if (CarTrafficBehaviour* road = trafficBehaviour.Get()) road->EndMoveCar(this);
    gameObject()->SetActive(false);
}

// Stops the car, as FixedUpdate does nothing while the flag is set, and starts the repeated
// beeping. The first check keeps a second call from starting another beeping routine.
void CarController::Bussy() {
    if (isBussy) return;
    isBussy = true;
    if (gameObject()->activeInHierarchy()) beeping_ = StartCoroutine(Beeping());
}

Engine::Routine CarController::Beeping() {
    for (;;) {
        // The wait comes first, so a car that is held up only briefly does not beep at all. The
        // loop ends when ContinueMove stops the routine.
        co_yield Engine::WaitForSeconds(beepInterval);
        Beep();
    }
}

// Also called for cars that are not busy, for example by Hide; then the handle is empty and only
// the flag is written.
void CarController::ContinueMove() {
    isBussy = false;
    if (beeping_) StopCoroutine(beeping_);
    beeping_ = {};
}

// After the turn FixedUpdate uses the speed of the other direction and watches the other edge.
void CarController::Return() {
    direction = direction * -1.f;
    Face();
    ContinueMove();
}

void CarController::Beep() {
    // The lights play on layer 2 and the smoke on layer 1, so a smoking car can beep without one
    // animation replacing the other.
    if (animator) animator->Play(STATE_LIGHTS, 2);
    PlayBeepSound();
}

void CarController::PlayBeepSound() {
    if (beepSound) beepSound->Play();
}

void CarController::EnableSmoke() {
    if (smoke) smoke->SetActive(true);
    if (animator) animator->Play(STATE_SMOKE, 1);
}

void CarController::DisableSmoke() {
    if (smoke) smoke->SetActive(false);
}

bool CarController::IsSmoke() const {
    return smoke && smoke->activeSelf();
}

void CarController::PickUpCoins() {
    if (coins) coins->MoveTo();
}

// A missing target gives 0, the same as standing right on it, so a caller that must tell the two
// apart has to check the target itself.
float CarController::GetDistanceTo(const Engine::Transform* target) const {
    if (!target) return 0;
    const Engine::Vector3 d = target->position() - transform()->position();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void CarController::OnTriggerEnter2D(Engine::Collider2D& other) {
    if (brain) brain->EnterCollider(other);
}

void CarController::OnTriggerExit2D(Engine::Collider2D& other) {
    if (brain) brain->ExitCollider(other);
}

// A bot car's reactions.

BotCarEngine::BotCarEngine(CarController* controller) : _controller(controller) {
    if (auto* taxi = Engine::GameObject::FindObjectOfType<MainCarController>(true)) {
        _mainCar = Engine::Handle<MainCarController>(taxi);
        taxi->OnPlayerMove.Add({this, &BotCarEngine::MovePlayerCarReaction});
    }
}

BotCarEngine::~BotCarEngine() {
    if (MainCarController* taxi = _mainCar.Get())
        taxi->OnPlayerMove.Remove({this, &BotCarEngine::MovePlayerCarReaction});
}

// The tag must be on the collider's own object. This is stricter than the shared TaxiOf, which
// also finds the taxi from an untagged child.
MainCarController* BotCarEngine::TaxiOf(Engine::Collider2D& collider) const {
    if (!collider.gameObject()->CompareTag(PLAYER_CAR_TAG)) return nullptr;
    return Taxi::TaxiOf(collider);
}

void BotCarEngine::EnterCollider(Engine::Collider2D& collider) {
    CarController* car = _controller.Get();
    MainCarController* taxi = TaxiOf(collider);
    // Touching is not enough: the car stops only for a taxi in its own lane and drives on past one
    // whose collider reaches over from another.
    if (car && taxi && car->Position == taxi->CurrentPosition) car->Bussy();
}

void BotCarEngine::ExitCollider(Engine::Collider2D& collider) {
    CarController* car = _controller.Get();
    MainCarController* taxi = TaxiOf(collider);
    // This handles a taxi that leaves the trigger within the same lane. When it leaves by changing
    // lanes, the lanes already differ here, and MovePlayerCarReaction has let the car go.
    if (car && taxi && car->Position == taxi->CurrentPosition) car->ContinueMove();
}

// Receives the lane the taxi is moving to. The taxi sends it before updating CurrentPosition, so
// the argument must be used and not the taxi's field.
void BotCarEngine::MovePlayerCarReaction(Position position) {
    CarController* car = _controller.Get();
    if (car && car->isBussy && position != car->Position) car->ContinueMove();
}

void BotCarEngine::BeepAgainIfBusy() {
    CarController* car = _controller.Get();
    if (car && car->isBussy) car->Beep();
}

// A car on three lanes.

void TripleRoadSwipeController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("CurrentPosition", CurrentPosition, kPositionValues);
    v.Field("swipeDistance", swipeDistance);
}

void TripleRoadSwipeController::Awake() {
    // The body may be missing; the taxi then moves and measures through its transform.
    _rigidbody2D = Engine::Handle<Engine::Rigidbody2D>(GetComponent<Engine::Rigidbody2D>());
}

// The diagonals count as vertical swipes, so an imprecise gesture still changes the lane. Sideways
// swipes do nothing.
void TripleRoadSwipeController::Swipe(SwipeDirection gesture) {
    switch (gesture) {
        case SwipeDirection::Up:
        case SwipeDirection::UpLeft:
        case SwipeDirection::UpRight:
            if (CurrentPosition != Position::UP) MoveUp();
            break;
        case SwipeDirection::Down:
        case SwipeDirection::DownLeft:
        case SwipeDirection::DownRight:
            if (CurrentPosition != Position::DOWN) MoveDown();
            break;
        default:
            break;
    }
}

void TripleRoadSwipeController::Update() {
    // The frame's pointer events in their order: a release and the next press may fall in
    // one frame, and each must count.
    for (const Engine::PointerEvent& e : Engine::Input::PointerEvents()) {
        if (e.button != 0) continue;
        // One pointer is followed at a time. Further presses are ignored until the first pointer
        // is released, and only the release of that same pointer ends the gesture.
        if (e.phase == Engine::PointerPhase::Down && !_isClick) {
            pointerId_ = e.pointerId;
            OnPress(e.position);
        } else if (e.phase == Engine::PointerPhase::Up && _isClick && e.pointerId == pointerId_) {
            OnRelease(e.position);
        }
    }
}

// The press is kept twice: in screen coordinates for measuring the swipe and in world coordinates
// for the taxi's tap test.
void TripleRoadSwipeController::OnPress(Engine::Vector2 screen) {
    _isClick = true;
    pressScreen_ = screen;
    Engine::Camera* camera = Engine::Camera::main();
    _clickPosition = camera ? camera->ScreenToWorldPoint({screen.x, screen.y, 0}) : Engine::Vector3{};
}

void TripleRoadSwipeController::OnRelease(Engine::Vector2 screen) {
    _isClick = false;
    if (auto swipe = ClassifySwipe(pressScreen_, screen, swipeDistance)) Swipe(*swipe);
}

// The taxi.

void MainCarController::VisitFields(Engine::FieldVisitor& v) {
    // The base class goes first so that the current lane and the swipe distance are visited too.
    TripleRoadSwipeController::VisitFields(v);
    v.Field("sortingGroup", sortingGroup);
    v.Field("_animator", _animator);
    v.Field("_radioMusicClipsNames", _radioMusicClipsNames);
    v.Field("moveUpBtn", moveUpBtn);
    v.Field("moveDownBtn", moveDownBtn);
    v.Field("TrafficBehaviour", TrafficBehaviour);
}

void MainCarController::Start() {
    IsRoofOpen = false;
    IsWindowOpen = false;
    // An animator on the taxi's own object takes precedence over the assigned one.
    if (auto* own = GetComponent<Engine::Animator>()) _animator = Engine::Handle<Engine::Animator>(own);
    if (!TrafficBehaviour)
        TrafficBehaviour =
            Engine::Handle<CarTrafficBehaviour>(Engine::GameObject::FindObjectOfType<CarTrafficBehaviour>());
    if (CarTrafficBehaviour* road = TrafficBehaviour.Get())
        ToLaneLayer(transform(), road->PositionData().at(Position::MIDDLE).orderName);
    if (moveUpBtn) moveUpBtn->onClick.AddListener({this, &MainCarController::MoveUp});
    if (moveDownBtn) moveDownBtn->onClick.AddListener({this, &MainCarController::MoveDown});
    // Tells OnDestroy that the listeners were added; a taxi destroyed before its Start has none to
    // remove.
    listening_ = true;
}

void MainCarController::OnDestroy() {
    if (listening_) {
        if (moveUpBtn) moveUpBtn->onClick.RemoveListener({this, &MainCarController::MoveUp});
        if (moveDownBtn) moveDownBtn->onClick.RemoveListener({this, &MainCarController::MoveDown});
    }
    if (_radio) _radio->Stop();
    _radio.reset();
}

float MainCarController::X() const {
    return _rigidbody2D ? _rigidbody2D->position().x : transform()->position().x;
}

void MainCarController::Update() {
    // Input is handled first, so listeners get the position after this frame's lane decision.
    TripleRoadSwipeController::Update();
    OnMainCarChangePosition.Invoke(transform()->position());
}

// The base class handles the swipe; the rest turns a motionless press into a lane change towards
// the side of the taxi that was touched.
void MainCarController::OnRelease(Engine::Vector2 screen) {
    const Engine::Vector2 press = pressScreen_;
    TripleRoadSwipeController::OnRelease(screen);
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return;
    const Engine::Vector3 release = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    // Press and release must hit exactly the same world point, so a drag too short for a swipe
    // does not count as a tap either.
    if (!(release == _clickPosition)) return;
    // A press on a dashboard button is the button's, not a lane change.
    if (Engine::EventSystem::RaycastUI(press)) return;
    const Engine::Vector3 at = transform()->position();
    // Taps count only within TAP_ZONE to the left or right of the taxi. One above its centre moves
    // it up; one level with it or below moves it down.
    if (std::fabs(_clickPosition.x - at.x) > TAP_ZONE) return;
    if (_clickPosition.y > at.y)
        MoveUp();
    else
        MoveDown();
}

// The lanes are numbered from the top down, so up means one less. Stopping at the top keeps the
// cast from producing a value outside the enumeration.
void MainCarController::MoveUp() {
    if (CurrentPosition == Position::UP) return;
    MoveTo(static_cast<Position>(static_cast<int>(CurrentPosition) - 1));
}

void MainCarController::MoveDown() {
    if (CurrentPosition == Position::DOWN) return;
    MoveTo(static_cast<Position>(static_cast<int>(CurrentPosition) + 1));
}

// Changes the lane unless a bot car blocks it. The listeners hear of the move before
// CurrentPosition changes. The lane changes at once, while the taxi still slides towards it, so
// the next swipe already starts from the new lane.
void MainCarController::MoveTo(Position target) {
    CarTrafficBehaviour* road = TrafficBehaviour.Get();
    if (road && !road->IsCanMoveTo(target)) return;
    OnPlayerMove.Invoke(target);
    CurrentPosition = target;
    ChangePosition(this);
    if (!road) return;
    const Data& lane = road->PositionData().at(target);
    // A quick second swipe comes while the first slide is running. Without this, both would pull
    // the taxi towards different lanes.
    move_.Kill();
    if (Engine::Rigidbody2D* body = _rigidbody2D.Get())
        move_ = Engine::MoveBody(*body, {body->position().x, lane.position.y}, 1.5f)
                    .SetLink(Engine::Handle<Engine::Object>(gameObject()));
    else
        move_ = Engine::Tween::MoveY(transform(), lane.position.y, 1.5f)
                    .SetLink(Engine::Handle<Engine::Object>(gameObject()));
    // Layer and order switch at the start of the slide, so the taxi is already drawn among the
    // cars of its new lane on the way there.
    ToLaneLayer(transform(), lane.orderName);
    if (sortingGroup) sortingGroup->sortingOrder = BaseOrder(target);
}

float MainCarController::GetDistanceTo(const Engine::Transform* target) const {
    if (!target) return 0;
    const Engine::Vector3 d = target->position() - transform()->position();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Every dashboard action uses an animator layer of its own, from 1 for the window to 6 for the
// radio, so they can run side by side. Without an animator the sounds and flags still work.
void MainCarController::PlayState(std::string_view state, int layer) {
    if (_animator) _animator->Play(state, layer);
}

void MainCarController::BipAction() {
    Kormo::AudioController::PlaySound("taxi_beep", Kormo::StreamGroup::FX, 1, false);
    PlayState("lights", 5);
}

// The flag holds the old state until the last line, so an open window takes the closing branch.
// The sound of the opposite movement is stopped first, or a quick second press would play both at
// once.
void MainCarController::WindowAction() {
    if (IsWindowOpen) {
        Kormo::AudioController::StopSound("window_up");
        Kormo::AudioController::PlaySound("window_down", Kormo::StreamGroup::FX, 1, false);
        PlayState("close_window", 1);
    } else {
        Kormo::AudioController::StopSound("window_down");
        Kormo::AudioController::PlaySound("window_up", Kormo::StreamGroup::FX, 1, false);
        PlayState("open_window", 1);
    }
    IsWindowOpen = !IsWindowOpen;
}

// Works like WindowAction, with its own pair of sounds and layer 2.
void MainCarController::RoofAction() {
    if (IsRoofOpen) {
        Kormo::AudioController::StopSound("roof_up");
        Kormo::AudioController::PlaySound("roof_down", Kormo::StreamGroup::FX, 1, false);
        PlayState("close_roof", 2);
    } else {
        Kormo::AudioController::StopSound("roof_down");
        Kormo::AudioController::PlaySound("roof_up", Kormo::StreamGroup::FX, 1, false);
        PlayState("open_roof", 2);
    }
    IsRoofOpen = !IsRoofOpen;
}

void MainCarController::RadioAction() {
    const bool wasOn = _isRadioOn;
    _isRadioOn = !_isRadioOn;
    if (wasOn) {
        if (_radio) _radio->Stop(0.5f);
        _radio.reset();
        // The blend back lasts a fifth of the Default state's length; a state of 2 s gives 0.4.
        if (_animator) _animator->CrossFade("Default", 0.2f * _animator->StateLength("Default", 6), 6);
        return;
    }
    if (_radioMusicClipsNames.empty()) {
        // The radio still counts as on and its animation plays, so the next press switches it off
        // as usual.
        Engine::Log::Warning(Where(*this, "MainCarController") + ": no radio music; the radio stays silent");
    } else {
        const std::string& clip = Kormo::Utils::GetRandomElement(_radioMusicClipsNames);
        // The playing sound is kept because switching off and OnDestroy stop it through this
        // reference.
        _radio = Kormo::AudioController::PlaySound(clip, Kormo::StreamGroup::FX, 1, true);
    }
    PlayState("music", 6);
}

void MainCarController::EngineAction() {
    PlayState("engine", 4);
    Kormo::AudioController::PlaySound("restart_engine", Kormo::StreamGroup::FX, 1, false);
}

void MainCarController::WindowCleanAction() {
    PlayState("water_clean", 3);
    Kormo::AudioController::PlaySound("clean_window", Kormo::StreamGroup::FX, 1, false);
}

// The dashboard.

void PlayerInputController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("buttonDefaultWidth", buttonDefaultWidth);
    v.Field("buttonPressedWidth", buttonPressedWidth);
    v.Field("pressAnimationTime", pressAnimationTime);
    v.Field("pressAnimationEase", pressAnimationEase, EaseValues());
    v.Field("_btnBip", _btnBip);
    v.Field("_btnWindow", _btnWindow);
    v.Field("_btnRadio", _btnRadio);
    v.Field("_btnRoof", _btnRoof);
    v.Field("_btnEngine", _btnEngine);
    v.Field("_btnWindowWater", _btnWindowWater);
    v.Field("_carController", _carController);
}

// Connects each assigned button to its action. The callbacks hold handles instead of plain
// pointers, so a click after the dashboard is gone does nothing.
void PlayerInputController::Start() {
    Engine::Handle<PlayerInputController> self(this);
    const auto bind = [&](const Engine::Handle<Engine::Button>& button,
                          std::function<void(Engine::Button*)> press) {
        if (!button) return;
        Engine::Handle<Engine::Button> b = button;
        Engine::Action listener{[b, press] {
            if (b) press(b.Get());
        }};
        button->onClick.AddListener(listener);
        // The same listener object is stored for OnDestroy, which needs it to remove exactly what
        // was added here.
        bound_.emplace_back(button, listener);
    };
    bind(_btnBip, [self](Engine::Button*) {
        // The horn runs directly, without the press animation and without blocking the button, so
        // it can be sounded in quick succession.
        if (self) self->RunAction(&MainCarController::BipAction);
    });
    bind(_btnWindow, [self](Engine::Button* b) {
        if (self) self->TogglePress(b, &MainCarController::WindowAction);
    });
    bind(_btnRadio, [self](Engine::Button* b) {
        if (self) self->TogglePress(b, &MainCarController::RadioAction);
    });
    bind(_btnRoof, [self](Engine::Button* b) {
        if (self) self->TogglePress(b, &MainCarController::RoofAction);
    });
    bind(_btnEngine, [self](Engine::Button* b) {
        if (self) self->OneShotPress(b, 2, &MainCarController::EngineAction);
    });
    bind(_btnWindowWater, [self](Engine::Button* b) {
        if (self) self->OneShotPress(b, 2, &MainCarController::WindowCleanAction);
    });
}

void PlayerInputController::OnDestroy() {
    for (auto& [button, listener] : bound_)
        if (button) button->onClick.RemoveListener(listener);
    bound_.clear();
    if (tip_) tip_->Stop();
    tip_.reset();
}

void PlayerInputController::RunAction(void (MainCarController::*action)()) {
    if (MainCarController* car = _carController.Get())
        (car->*action)();
    else
        Engine::Log::Warning(Where(*this, "PlayerInputController") + ": no taxi; the button does nothing");
}

// A button that was never pressed has no entry and counts as released; asking does not add one.
bool PlayerInputController::IsPressed(const Engine::Button* button) const {
    auto it = _isClickedButton.find(button);
    return it != _isClickedButton.end() && it->second;
}

namespace {

// The button's width tween, keeping the height it had when the tween began.
Engine::TweenHandle WidthTween(Engine::Button* button, float width, float time, Engine::Ease::Type ease) {
    auto* rect = dynamic_cast<Engine::RectTransform*>(button->transform());
    // The empty handle is not active, which tells TogglePress to unblock the button at once
    // instead of waiting for a tween.
    if (!rect) return {};
    const float height = rect->sizeDelta.y;
    return Engine::Tween::SizeDelta(rect, {width, height}, time)
        .SetEase(ease)
        .SetLink(Engine::Handle<Engine::Object>(button->gameObject()));
}

// The same button gives the same number each time, so a new press can find its earlier release
// timer. The mask keeps the value within 30 bits and therefore never negative as an int.
int ReleaseId(const Engine::Button* button) {
    return static_cast<int>(std::hash<const void*>{}(button)&0x3fffffff);
}

}  // namespace

void PlayerInputController::TogglePress(Engine::Button* button, void (MainCarController::*action)()) {
    Kormo::AudioController::PlaySound("button_on", Kormo::StreamGroup::FX, 1, false);
    const bool wasPressed = IsPressed(button);
    // The button stays blocked until its width has settled, so a press cannot land in the middle
    // of the animation.
    button->SetInteractable(false);
    Engine::Handle<Engine::Button> b(button);
    const auto unblock = [b] { SetInteractable(b.Get(), true); };
    if (auto t = WidthTween(button, wasPressed ? buttonDefaultWidth : buttonPressedWidth, pressAnimationTime,
                            pressAnimationEase);
        t.IsActive())
        t.OnComplete(unblock);
    else
        unblock();
    _isClickedButton[button] = !wasPressed;
    if (!wasPressed) {
        const int id = ReleaseId(button);
        // Removes the timer of an earlier press. Pressed at 0 s, released by hand at 3 and pressed
        // again at 4, the button would otherwise spring back at 5 instead of 9.
        Engine::Tween::ById(id).Kill();
        Engine::Handle<PlayerInputController> self(this);
        // The release presses the button again for the dashboard alone: the other listeners of
        // its click (a task waiting for the child's press) must not take it for the child's.
        Engine::Tween::DelayedCall(
            5,
            [self, b, action] {
                // A button released by hand in the meantime is left alone. Otherwise the second
                // call finds it pressed, so it runs the action again, which closes or switches off
                // what the press started, and sets no new timer.
                if (self && b && self->IsPressed(b.Get())) self->TogglePress(b.Get(), action);
            },
            false, gameObject())
            .SetId(id);
    }
    RunAction(action);
}

// For actions without an on and off state. The button narrows or widens to its pressed width,
// holds it and returns, blocked all the while: with an animation time of 0.2 and a timer of 2 that
// is 2.4 s. The action itself starts at once, not at the end.
void PlayerInputController::OneShotPress(Engine::Button* button, float timer,
                                         void (MainCarController::*action)()) {
    button->SetInteractable(false);
    Engine::Handle<Engine::Button> b(button);
    const auto unblock = [b] { SetInteractable(b.Get(), true); };
    auto* rect = dynamic_cast<Engine::RectTransform*>(button->transform());
    if (rect) {
        const float height = rect->sizeDelta.y;
        Engine::Sequence s = Engine::Tween::Sequence();
        s.Append(Engine::Tween::SizeDelta(rect, {buttonPressedWidth, height}, pressAnimationTime)
                     .SetEase(pressAnimationEase));
        s.AppendInterval(timer);
        s.Append(Engine::Tween::SizeDelta(rect, {buttonDefaultWidth, height}, pressAnimationTime)
                     .SetEase(pressAnimationEase));
        s.SetLink(Engine::Handle<Engine::Object>(button->gameObject()));
        s.OnComplete(unblock);
    } else {
        unblock();
    }
    RunAction(action);
    Kormo::AudioController::PlaySound("button_on", Kormo::StreamGroup::FX, 1, false);
}

// An unknown number throws, while a button that was not assigned gives null, which TipsAnimation
// ignores.
Engine::Button* PlayerInputController::GetButton(int btn) const {
    switch (static_cast<InputTips::Btn>(btn)) {
        case InputTips::Btn::BIP:
            return _btnBip.Get();
        case InputTips::Btn::WINDOW:
            return _btnWindow.Get();
        case InputTips::Btn::RADIO:
            return _btnRadio.Get();
        case InputTips::Btn::ROOF:
            return _btnRoof.Get();
        case InputTips::Btn::ENGINE:
            return _btnEngine.Get();
        case InputTips::Btn::WINDOW_WATER:
            return _btnWindowWater.Get();
    }
    throw std::out_of_range("btn");
}

void PlayerInputController::ShowTips(int btn) {
    InputTips::TipsAnimation(GetButton(btn));
}

// One hint shows at a time: the previous one is stopped before it is replaced. The dashboard owns
// the hint and stops it in OnDestroy.
void PlayerInputController::PlayTip(std::shared_ptr<Kormo_Tutorials::TutorialPrimitiveBase> primitive) {
    if (tip_) tip_->Stop();
    tip_ = std::make_unique<Kormo_Tutorials::FingerTutorial>(std::move(primitive));
    tip_->Play();
}

// The hints.

InputTips& InputTips::Instance() {
    static InputTips instance;
    return instance;
}

// Searches again whenever the handle is empty. The single instance outlives the scenes, so a
// dashboard it found earlier may be gone.
PlayerInputController* InputTips::Controller() {
    if (!_playerInputController)
        _playerInputController = Engine::Handle<PlayerInputController>(
            Engine::GameObject::FindObjectOfType<PlayerInputController>());
    return _playerInputController.Get();
}

void InputTips::ShowTips(Btn btn) {
    const int value = static_cast<int>(btn);
    // The check relies on WINDOW_WATER being the last value of the enumeration. A wrong number
    // throws even without a dashboard, while a missing dashboard just means no hint.
    if (value < 0 || value > static_cast<int>(Btn::WINDOW_WATER)) throw std::out_of_range("btn");
    if (PlayerInputController* dashboard = Controller()) dashboard->ShowTips(value);
}

void InputTips::TipsAnimation(Engine::Button* btn) {
    PlayerInputController* dashboard = Instance().Controller();
    if (!btn || !dashboard) return;
    auto tap = std::make_shared<::Tap>(btn->transform()->position() - Engine::Vector3{0.5f, 0, 0}, true);
    tap->SetLoops(2);
    dashboard->PlayTip(tap);
}

// Shows a drag from the taxi's lane to a neighbouring one, half a unit below the lanes' heights.
// From an outer lane that can only be the middle.
void InputTips::SwipeDirectionTip(CarTrafficBehaviour* trafficData, Position curretCarPosition) {
    PlayerInputController* dashboard = Controller();
    if (!trafficData || !dashboard) return;
    const auto& lanes = trafficData->PositionData();
    const auto height = [&](Position lane) { return lanes.at(lane).position.y - 0.5f; };
    Position from = curretCarPosition, to = Position::MIDDLE;
    if (curretCarPosition == Position::MIDDLE)
        to = Engine::Random::Range(0, 10) < 6 ? Position::UP : Position::DOWN;
    dashboard->PlayTip(std::make_shared<::DragNDrop>(Engine::Vector3{0, height(from), 0},
                                                     Engine::Vector3{0, height(to), 0}, 0.5f));
}

// Coins.

void CollisionDetector::Awake() {
    Engine::Collider2D* own = GetComponent<Engine::Collider2D>();
    // A coin without a collider gets a box. Making the collider a trigger lets the cars pass
    // through while the contact is still reported.
    if (!own) own = gameObject()->AddComponent<Engine::BoxCollider2D>();
    own->isTrigger = true;
    collider_ = Engine::Handle<Engine::Collider2D>(own);
}

void CollisionDetector::OnTriggerEnter2D(Engine::Collider2D& other) {
    // Only the taxi collects: contacts with bot cars and anything else are dropped here.
    if (Taxi::TaxiOf(other)) OnTriggerEnter.Invoke(&other);
}

void CoinMove::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sortingGroup", sortingGroup);
}

void CoinMove::Start() {
    Listen(true);
}

void CoinMove::OnDestroy() {
    Listen(false);
}

void CoinMove::Listen(bool on) {
    // Adding or removing twice has no effect, so OnDestroy may run without a Start before it.
    if (on == listening_) return;
    listening_ = on;
    for (CollisionDetector* detector : gameObject()->GetComponentsInChildren<CollisionDetector>(true)) {
        Engine::Handle<Engine::GameObject> coin(detector->gameObject());
        // One identity per coin, so that the same coin is never thrown twice.
        const auto token = reinterpret_cast<std::uintptr_t>(detector);
        auto listener =
            Engine::Delegate<void(Engine::Collider2D*)>::WithToken(token, [coin](Engine::Collider2D*) {
                // A coin that is already switched off is not thrown.
                if (coin && coin->activeSelf()) CoinsPool::Throw(coin.Get());
            });
        if (on)
            detector->OnTriggerEnter.Add(listener);
        else
            detector->OnTriggerEnter.Remove(listener);
    }
}

void CoinMove::Move(CarTrafficBehaviour* trafficBehaviour, Position position, float timeMove) {
    const int lane = static_cast<int>(position);
    // Lane values 0, 1 and 2 give -3, 2 and 7, each two above a step of BaseOrder. The coins are
    // thus drawn over the taxi and the bot cars of their lane, which reach at most one above it.
    const int order = lane >= 0 && lane <= 2 ? lane * 5 - 3 : 0;
    if (sortingGroup) sortingGroup->sortingOrder = order;
    float y = 0;
    if (trafficBehaviour) {
        const Data& data = trafficBehaviour->PositionData().at(position);
        Extension::ChangeChildrenSortingLayer(transform(), data.orderName);
        y = data.position.y;
    }
    // The coins run from x = 15 to -20 at an even speed: 35 units, so a time of 7 s means 5 units
    // per second. Without a road they keep their layer and run at height 0.
    transform()->SetPosition({15, y, 0});
    Engine::Handle<Engine::GameObject> self(gameObject());
    Engine::Tween::MoveX(transform(), -20, timeMove)
        .SetEase(Engine::Ease::Linear)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()))
        .OnComplete([self] {
            // The group removes itself once it has passed, whether or not its coins were
            // collected.
            if (self) Engine::Object::Destroy(self.Get());
        });
}

void CarCoins::VisitFields(Engine::FieldVisitor& v) {
    v.Field("coins", coins);
}

// Bot cars are reused from the pool, so the coins come back each time the car is activated.
void CarCoins::OnEnable() {
    for (const auto& coin : coins)
        if (coin) coin->SetActive(true);
}

void CarCoins::MoveTo() {
    for (const auto& coin : coins) {
        if (!coin || !coin->activeSelf()) continue;
        Engine::Handle<Engine::GameObject> c = coin;
        Engine::Tween::DelayedCall(
            Engine::Random::Range(0.f, 0.4f),
            [c] {
                // The random delay of up to 0.4 s scatters the throws. The coin is checked again
                // when its turn comes, as it may have been switched off or destroyed while
                // waiting.
                if (c && c->activeSelf()) CoinsPool::Throw(c.Get());
            },
            true, gameObject());
    }
}

}  // namespace Game::Taxi
