// The list behind taxi_types.h: every component of the taxi game and the operations that
// scene data (buttons, timeline signals, event lists) may bind.
#include "game/minigames/taxi/taxi_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/taxi/road.h"
#include "game/minigames/taxi/scene.h"
#include "game/minigames/taxi/tasks.h"

namespace Game::Taxi {

// Enters the taxi game's components in the engine's TypeRegistry and, for some of them, methods
// that data can call by name. A component goes in by its class alone, while an operation pairs a
// text name with a member function pointer. The entries follow the game's parts: the road and the
// dashboard first, then the voice, timer, rain, score and tasks, then the clock and the stages of
// the scene. The function keeps no state of its own, and the tests hand it to their boot as the
// registerTypes hook.
void RegisterTaxiTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<CarTrafficBehaviour>();
    TypeRegistry::Register<CarController>();
    // The quoted name is what data binds to, and the pointer is what runs. Renaming the C++ method
    // changes only the pointer side, so the quoted name has to stay as it is for existing bindings
    // to keep working.
    TypeRegistry::RegisterOperation<CarController>("Show", &CarController::Show);
    TypeRegistry::RegisterOperation<CarController>("Hide", &CarController::Hide);
    TypeRegistry::RegisterOperation<CarController>("Bussy", &CarController::Bussy);
    TypeRegistry::RegisterOperation<CarController>("ContinueMove", &CarController::ContinueMove);
    TypeRegistry::RegisterOperation<CarController>("Return", &CarController::Return);
    TypeRegistry::RegisterOperation<CarController>("Beep", &CarController::Beep);
    TypeRegistry::RegisterOperation<CarController>("PlayBeepSound", &CarController::PlayBeepSound);
    TypeRegistry::RegisterOperation<CarController>("EnableSmoke", &CarController::EnableSmoke);
    TypeRegistry::RegisterOperation<CarController>("DisableSmoke", &CarController::DisableSmoke);
    TypeRegistry::RegisterOperation<CarController>("PickUpCoins", &CarController::PickUpCoins);
    TypeRegistry::Register<MainCarController>();
    TypeRegistry::RegisterOperation<MainCarController>("MoveUp", &MainCarController::MoveUp);
    TypeRegistry::RegisterOperation<MainCarController>("MoveDown", &MainCarController::MoveDown);
    TypeRegistry::RegisterOperation<MainCarController>("BipAction", &MainCarController::BipAction);
    TypeRegistry::RegisterOperation<MainCarController>("WindowAction", &MainCarController::WindowAction);
    TypeRegistry::RegisterOperation<MainCarController>("RadioAction", &MainCarController::RadioAction);
    TypeRegistry::RegisterOperation<MainCarController>("RoofAction", &MainCarController::RoofAction);
    TypeRegistry::RegisterOperation<MainCarController>("EngineAction", &MainCarController::EngineAction);
    TypeRegistry::RegisterOperation<MainCarController>("WindowCleanAction",
                                                       &MainCarController::WindowCleanAction);
    TypeRegistry::Register<PlayerInputController>();
    TypeRegistry::Register<CollisionDetector>();
    TypeRegistry::Register<CoinMove>();
    TypeRegistry::Register<CarCoins>();
    TypeRegistry::RegisterOperation<CarCoins>("MoveTo", &CarCoins::MoveTo);

    TypeRegistry::Register<ZumbelSpeakController>();
    // Speak has no entry: it takes a phrase and returns the seconds it lasts, which its caller in
    // code needs.
    TypeRegistry::RegisterOperation<ZumbelSpeakController>("StopSpeak", &ZumbelSpeakController::StopSpeak);
    TypeRegistry::Register<TaskTimer>();
    TypeRegistry::RegisterOperation<TaskTimer>("Run", &TaskTimer::Run);
    TypeRegistry::RegisterOperation<TaskTimer>("Reset", &TaskTimer::Reset);
    // Unlike Run and Reset, Hide takes a bool that decides whether the time left goes to the game
    // clock, so a binding has to supply that argument.
    TypeRegistry::RegisterOperation<TaskTimer>("Hide", &TaskTimer::Hide);
    TypeRegistry::Register<TaxiDriverMessageSystem>();
    TypeRegistry::RegisterOperation<TaxiDriverMessageSystem>("RunTaskTimer",
                                                             &TaxiDriverMessageSystem::RunTaskTimer);
    TypeRegistry::RegisterOperation<TaxiDriverMessageSystem>("HideTaskTimer",
                                                             &TaxiDriverMessageSystem::HideTaskTimer);
    TypeRegistry::Register<RainEffect>();
    TypeRegistry::RegisterOperation<RainEffect>("Rain", &RainEffect::Rain);
    TypeRegistry::RegisterOperation<RainEffect>("Cloudy", &RainEffect::Cloudy);
    TypeRegistry::RegisterOperation<RainEffect>("Stop", &RainEffect::Stop);
    TypeRegistry::Register<ScorePanel>();
    TypeRegistry::RegisterOperation<ScorePanel>("Hit", &ScorePanel::Hit);
    TypeRegistry::RegisterOperation<ScorePanel>("UpdateScoreText", &ScorePanel::UpdateScoreText);
    TypeRegistry::Register<CoinsPool>();
    TypeRegistry::Register<TaxiTaskManager>();
    // The manager has a single Run, so its address is unambiguous. The task classes carry two Run
    // overloads, and a plain &Class::Run could not be deduced for them.
    TypeRegistry::RegisterOperation<TaxiTaskManager>("Run", &TaxiTaskManager::Run);
    TypeRegistry::RegisterOperation<TaxiTaskManager>("Stop", &TaxiTaskManager::Stop);
    TypeRegistry::RegisterOperation<TaxiTaskManager>("NextTask", &TaxiTaskManager::NextTask);
    TypeRegistry::RegisterOperation<TaxiTaskManager>("RunRandomTask", &TaxiTaskManager::RunRandomTask);
    TypeRegistry::RegisterOperation<TaxiTaskManager>("StopTasks", &TaxiTaskManager::StopTasks);
    TypeRegistry::RegisterOperation<TaxiTaskManager>("ShowCoinLine", &TaxiTaskManager::ShowCoinLine);
    // Only the concrete tasks are entered. TaxiTaskBase and TaxiTrafficTask have pure virtual
    // methods, so no object of either can be made. RainTask needs its own entry although it
    // derives from TaxiActionTask, and a new concrete task needs one too.
    TypeRegistry::Register<Tasks::TaxiActionTask>();
    TypeRegistry::Register<Tasks::RainTask>();
    TypeRegistry::Register<Tasks::OverTakeCarTask>();
    TypeRegistry::Register<Tasks::SkipCarTask>();
    TypeRegistry::Register<Tasks::SmokeCarTask>();

    TypeRegistry::Register<Timer>();
    // Pause takes a bool, so one operation both halts the clock and lets it go on.
    TypeRegistry::RegisterOperation<Timer>("Stop", &Timer::Stop);
    TypeRegistry::RegisterOperation<Timer>("Pause", &Timer::Pause);
    TypeRegistry::RegisterOperation<Timer>("AddTime", &Timer::AddTime);
    TypeRegistry::Register<TaxiDriverSceneController>();
    TypeRegistry::RegisterOperation<TaxiDriverSceneController>("Next", &TaxiDriverSceneController::Next);
    TypeRegistry::RegisterOperation<TaxiDriverSceneController>("Run", &TaxiDriverSceneController::Run);
    TypeRegistry::RegisterOperation<TaxiDriverSceneController>("StartTimer",
                                                               &TaxiDriverSceneController::StartTimer);
    TypeRegistry::Register<EnterFieldStage>();
    TypeRegistry::Register<ShowUIStage>();
    TypeRegistry::Register<ControllsTutorialStage>();
    TypeRegistry::RegisterOperation<ControllsTutorialStage>("Skip", &ControllsTutorialStage::Skip);
    TypeRegistry::Register<EndOfPrologue>();
}

}  // namespace Game::Taxi
