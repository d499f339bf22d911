// The taxi game's road: three horizontal lanes (the top one drawn behind, the bottom one in
// front), the bot cars that cross it and stop and beep when the taxi blocks them, the taxi
// with its three ways of changing lanes (a tap above or below it, a swipe, the up and down
// buttons), the six dashboard buttons with the car animations and sounds they trigger, the
// finger hints for buttons and swipes, and the coins that ride on coin lines and bot cars.
//
// Every repeated beep, lane move, press tween and coin delay is owned by the object that
// starts it, so leaving the scene leaves nothing running.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/controller/sound.h"
#include "engine/anim/animator.h"
#include "engine/core/delegate.h"
#include "engine/physics/physics2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "game/toolkit/sound_components.h"

namespace Kormo_Tutorials {
class FingerTutorial;
class TutorialPrimitiveBase;
}  // namespace Kormo_Tutorials

namespace Game::Taxi {

// A lane.
enum class Position : std::int32_t { UP = 0, MIDDLE = 1, DOWN = 2 };
enum class MoveDirection : std::int32_t { FROM_LEFT_TO_RIGHT = 0, FROM_RIGHT_TO_LEFT = 1 };

inline constexpr Engine::EnumValue kPositionValues[] = {{"UP", 0}, {"MIDDLE", 1}, {"DOWN", 2}};
inline constexpr Engine::EnumValue kMoveDirectionValues[] = {{"FROM_LEFT_TO_RIGHT", 0},
                                                             {"FROM_RIGHT_TO_LEFT", 1}};

// The end of a swipe as the touch-gesture recogniser reports it.
enum class SwipeDirection { Left, Right, Up, Down, UpLeft, UpRight, DownLeft, DownRight, Other };
// The direction of a pointer's move from press to release in screen pixels (y up), in eight
// sectors of 45 degrees; nullopt when it moved less than `minDistance` pixels (not a swipe).
std::optional<SwipeDirection> ClassifySwipe(Engine::Vector2 from, Engine::Vector2 to, float minDistance);

// One lane's drawing: the sorting layer of everything on it and its anchor's world position.
struct Data {
    std::string orderName;
    Engine::Vector3 position;
};

// The base sorting order of a lane: -5, 0 and 5 (ORDER_STEP apart).
int BaseOrder(Position lane);

class CarController;
class MainCarController;
class PlayerInputController;

// The road: the lane table, the pool of bot cars and which lane holds one.
class CarTrafficBehaviour : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CarTrafficBehaviour, "Game.Taxi.CarTrafficBehaviour")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { BuildPositionData(); }

    static constexpr float START_VALUE = -15;
    static constexpr float END_VALUE = 15;

    // A free bot car placed 15 units off the lane's anchor on the side it enters from, still
    // inactive; the task shows it. An older car still holding that lane is taken off the road
    // first; null (logged) only when the pool has no car at all to give.
    CarController* GetRandomCar(Position position, MoveDirection moveDirection);
    // False when a car in that lane is within 4.5 units of the taxi in x; that car beeps.
    bool IsCanMoveTo(Position toPosition);
    // The lane for the next coin line, away from the bot cars around the taxi.
    Position GetPositionForCoins();
    // Forgets a car that left the road.
    void EndMoveCar(CarController* car);
    const std::map<Position, Data>& PositionData();
    MainCarController* Player() const { return player.Get(); }
    // Whether a bot car is recorded in the lane.
    bool IsHeld(Position lane) const;

    std::vector<Engine::Handle<Engine::GameObject>> avaibleCars;
    Engine::Handle<MainCarController> player;
    Engine::Handle<Engine::Transform> topLine;
    Engine::Handle<Engine::Transform> middleLine;
    Engine::Handle<Engine::Transform> bottomLine;

    std::map<Position, Data> _positionData;
    std::map<const Engine::Transform*, Engine::Handle<CarController>> data;
    std::map<Position, Engine::Handle<CarController>> traffic;

private:
    void BuildPositionData();
};

class BotCarEngine;

// A bot car: drives across its lane on the physics step, stops and beeps every beepInterval
// seconds while the taxi blocks it, and may smoke or carry coins.
class CarController : public Engine::RoutineHost, public Engine::ITriggerHandler2D {
    ENGINE_COMPONENT_NAMED(CarController, "Game.Taxi.CarController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
    void OnTriggerExit2D(Engine::Collider2D& other) override;

    static constexpr std::string_view STATE_LIGHTS = "light";
    static constexpr std::string_view STATE_SMOKE = "smoke";

    // Sorting order from the lane and direction, then active.
    void Show();
    // Smoke off, forgotten by the road, inactive.
    void Hide();
    // Stops and beeps every beepInterval seconds, the first after one interval.
    void Bussy();
    void ContinueMove();
    // Turns around and drives on; the sorting order stays.
    void Return();
    // The lights and the horn.
    void Beep();
    void PlayBeepSound();
    void EnableSmoke();
    void DisableSmoke();
    bool IsSmoke() const;
    void PickUpCoins();
    void Launch(CarTrafficBehaviour* behaviour) {
        trafficBehaviour = Engine::Handle<CarTrafficBehaviour>(behaviour);
    }
    float GetDistanceTo(const Engine::Transform* target) const;
    Engine::Transform* Transform() const { return transform(); }
    Taxi::MoveDirection MoveDirection() const;
    void SetMoveDirection(Taxi::MoveDirection value);
    float X() const;

    Engine::Handle<Engine::SortingGroup> sortingGroup;
    Engine::Handle<Engine::Rigidbody2D> rb;
    Engine::Handle<Engine::Animator> animator;
    Engine::Handle<class CarCoins> coins;
    Engine::Handle<Engine::GameObject> smoke;
    float outSpeed = 3;
    float inSpeed = 3;
    float beepInterval = 1.5f;
    Engine::Handle<Game::Sound> beepSound;
    // The car's picture, turned to face the way it drives.
    Engine::Handle<Engine::Transform> picture;
    std::unique_ptr<BotCarEngine> brain;
    Engine::Handle<CarTrafficBehaviour> trafficBehaviour;
    bool isBussy = false;
    Engine::Vector3 direction{1, 0, 0};
    Taxi::Position Position = Taxi::Position::MIDDLE;

private:
    void Face();
    Engine::Routine Beeping();
    Engine::Coroutine beeping_;
};

// The reactions of a bot car to the taxi.
class BotCarEngine {
public:
    explicit BotCarEngine(CarController* controller);
    ~BotCarEngine();
    BotCarEngine(const BotCarEngine&) = delete;
    BotCarEngine& operator=(const BotCarEngine&) = delete;

    static constexpr std::string_view SIMPLE_CAR_TAG = "TaxiDriver/Car";
    static constexpr std::string_view PLAYER_CAR_TAG = "car";

    // The taxi's collider touching the car in its own lane makes it busy.
    void EnterCollider(Engine::Collider2D& collider);
    // The contact ending in the same lane lets it drive on.
    void ExitCollider(Engine::Collider2D& collider);
    // The taxi heading for another lane lets a busy car drive on.
    void MovePlayerCarReaction(Position position);
    void BeepAgainIfBusy();

private:
    MainCarController* TaxiOf(Engine::Collider2D& collider) const;
    Engine::Handle<CarController> _controller;
    Engine::Handle<MainCarController> _mainCar;
};

// A car that changes between the three lanes.
class TripleRoadSwipeController : public Engine::Component {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Update() override;

    // A swipe's end: up-ish moves up unless on UP, down-ish moves down unless on DOWN.
    void Swipe(SwipeDirection gesture);
    virtual void MoveUp() {}
    virtual void MoveDown() {}
    void ChangePosition(TripleRoadSwipeController* controller) { OnChangePosition.Invoke(controller); }
    Taxi::Position GetPosition() const { return CurrentPosition; }

    Taxi::Position CurrentPosition = Taxi::Position::MIDDLE;
    Engine::Handle<Engine::Rigidbody2D> _rigidbody2D;
    Engine::Vector3 _clickPosition;
    bool _isClick = false;
    Engine::Handle<CarTrafficBehaviour> TrafficBehaviour;
    Engine::Event<void(TripleRoadSwipeController*)> OnChangePosition;
    // Pixels a press must travel to count as a swipe.
    float swipeDistance = 40;

protected:
    // The press and release of the primary pointer: the taps and swipes of a derived car.
    virtual void OnPress(Engine::Vector2 screen);
    virtual void OnRelease(Engine::Vector2 screen);
    Engine::Vector2 pressScreen_;
    int pointerId_ = 0;
};

// The taxi.
class MainCarController : public TripleRoadSwipeController {
    ENGINE_COMPONENT_NAMED(MainCarController, "Game.Taxi.MainCarController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void MoveUp() override;
    void MoveDown() override;
    void BipAction();
    void WindowAction();
    void RadioAction();
    void RoofAction();
    void EngineAction();
    void WindowCleanAction();
    float GetDistanceTo(const Engine::Transform* target) const;
    const Engine::Transform* GetReadOnlyTransform() const { return transform(); }
    float X() const;

    static constexpr float TAP_ZONE = 4;

    Engine::Handle<Engine::SortingGroup> sortingGroup;
    Engine::Handle<Engine::Animator> _animator;
    std::vector<std::string> _radioMusicClipsNames;
    bool _isRadioOn = false;
    Engine::Handle<Engine::Button> moveUpBtn;
    Engine::Handle<Engine::Button> moveDownBtn;
    Engine::Event<void(Taxi::Position)> OnPlayerMove;
    bool IsRoofOpen = false;
    bool IsWindowOpen = false;
    Engine::Event<void(Engine::Vector3)> OnMainCarChangePosition;
    Kormo::Audio::PlayingSound::Ref _radio;

protected:
    void OnRelease(Engine::Vector2 screen) override;

private:
    void MoveTo(Taxi::Position target);
    void PlayState(std::string_view state, int layer);
    Engine::TweenHandle move_;
    bool listening_ = false;
};

// The dashboard: the horn, the three toggle buttons (window, radio, roof) and the two
// one-shot buttons (engine, window water); a pressed button is wider.
class PlayerInputController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlayerInputController, "Game.Taxi.PlayerInputController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;
    void OnDestroy() override;

    void ShowTips(int btn);
    Engine::Button* GetButton(int btn) const;
    Engine::Button* BtnBip() const { return _btnBip.Get(); }
    Engine::Button* BtnWindow() const { return _btnWindow.Get(); }
    Engine::Button* BtnRadio() const { return _btnRadio.Get(); }
    Engine::Button* BtnRoof() const { return _btnRoof.Get(); }
    Engine::Button* BtnEngine() const { return _btnEngine.Get(); }
    Engine::Button* BtnWindowWater() const { return _btnWindowWater.Get(); }
    bool IsPressed(const Engine::Button* button) const;
    // Plays a finger hint; the one playing before stops.
    void PlayTip(std::shared_ptr<Kormo_Tutorials::TutorialPrimitiveBase> primitive);
    Kormo_Tutorials::FingerTutorial* CurrentTip() const { return tip_.get(); }

    float buttonDefaultWidth = 150;
    float buttonPressedWidth = 190;
    float pressAnimationTime = 0.2f;
    Engine::Ease::Type pressAnimationEase = Engine::Ease::OutQuad;
    Engine::Handle<Engine::Button> _btnBip;
    Engine::Handle<Engine::Button> _btnWindow;
    Engine::Handle<Engine::Button> _btnRadio;
    Engine::Handle<Engine::Button> _btnRoof;
    Engine::Handle<Engine::Button> _btnEngine;
    Engine::Handle<Engine::Button> _btnWindowWater;
    Engine::Handle<MainCarController> _carController;
    std::map<const Engine::Button*, bool> _isClickedButton;

private:
    void TogglePress(Engine::Button* button, void (MainCarController::*action)());
    void OneShotPress(Engine::Button* button, float timer, void (MainCarController::*action)());
    void RunAction(void (MainCarController::*action)());
    std::vector<std::pair<Engine::Handle<Engine::Button>, Engine::Action>> bound_;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tip_;
};

// The finger hints of the road tasks, over the scene's dashboard.
class InputTips {
public:
    enum class Btn : std::int32_t { BIP = 0, WINDOW = 1, RADIO = 2, ROOF = 3, ENGINE = 4, WINDOW_WATER = 5 };

    // The one instance; it finds the scene's dashboard again when the one it knew is gone.
    static InputTips& Instance();
    // The button hint on the dashboard button of that kind; a value outside Btn throws
    // std::out_of_range naming "btn".
    void ShowTips(Btn btn);
    // A tap half a unit left of the button, scaling, two loops.
    static void TipsAnimation(Engine::Button* btn);
    // A half-second drag between two lane heights towards a free-looking lane.
    void SwipeDirectionTip(CarTrafficBehaviour* trafficData, Position curretCarPosition);
    PlayerInputController* Controller();

private:
    Engine::Handle<PlayerInputController> _playerInputController;
};

inline constexpr Engine::EnumValue kBtnValues[] = {{"BIP", 0},  {"WINDOW", 1}, {"RADIO", 2},
                                                   {"ROOF", 3}, {"ENGINE", 4}, {"WINDOW_WATER", 5}};

// Reports a trigger contact of its collider with the taxi.
class CollisionDetector : public Engine::Component, public Engine::ITriggerHandler2D {
    ENGINE_COMPONENT_NAMED(CollisionDetector, "Game.Taxi.CollisionDetector")
    // Takes its collider (a box when there is none) and makes it a trigger.
    void Awake() override;
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
    void OnTriggerExit2D(Engine::Collider2D&) override {}
    Engine::Collider2D* Collider() const { return collider_.Get(); }

    Engine::Event<void(Engine::Collider2D*)> OnTriggerEnter;

private:
    Engine::Handle<Engine::Collider2D> collider_;
};

// A line of coins rolling along a lane from the right edge to the left.
class CoinMove : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CoinMove, "Game.Taxi.CoinMove")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;
    void OnDestroy() override;

    void Move(CarTrafficBehaviour* trafficBehaviour, Position position, float timeMove);

    Engine::Handle<Engine::SortingGroup> sortingGroup;

private:
    void Listen(bool on);
    bool listening_ = false;
};

// The coins riding on a bot car.
class CarCoins : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CarCoins, "Game.Taxi.CarCoins")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    // Each coin flies to the score after its own delay of 0 to 0.4 s (real time).
    void MoveTo();

    std::vector<Engine::Handle<Engine::GameObject>> coins;
};

// The taxi a collider belongs to (its own object, its body's or a parent's), or null.
MainCarController* TaxiOf(Engine::Collider2D& collider);

}  // namespace Game::Taxi
