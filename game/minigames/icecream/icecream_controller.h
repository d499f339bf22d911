// The ice-cream seller: customers (kids of the class other than the player's kid) walk up to
// the counter one after another; a thinking cloud shows the ice cream each wants, the trays
// appear, and a tap on the right tray makes the seller hand it over; the customer takes it in
// a puff, rejoices, ticks one item of the progress panel and walks away. After the last
// customer the game goes back to the school room.
//
// Two routines on the controller (a customer's arrival, the serving) and the trays' tap
// operation drive it. Every tween, delayed call and routine it starts is owned by its object
// and the footsteps stop when it is destroyed, so leaving the scene mid-round leaves nothing
// running. Scene data short of customers, ice creams or progress items is logged when the
// controller is created, and the game serves as many customers as the data allows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/anim/particles.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "game/minigames/icecream/icecream_records.h"
#include "game/shell/progress_indicator.h"
#include "game/toolkit/quests.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/tips.h"

namespace Game::IceCream {

class IceCreamController : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(IceCreamController, "Game.IceCream.IceCreamController")
    // The seller: the player's kid behind the counter, with the ice cream it hands over.
    struct Seller {
        Engine::Handle<Engine::SkeletonAnimation> skeleton;
        std::string idleAnimation = "Idle";
        std::string reactsOnCustomerAnimation = "HandUpShort";
        std::string giveIcecreamAnimation = "librarian_give";
        // The ice cream in the seller's hand and the picture on its top.
        Engine::Handle<Engine::GameObject> icecream;
        Engine::Handle<Engine::SpriteRenderer> iceCreamHead;
        // Played where the ice cream in hand vanishes.
        Engine::Handle<Engine::ParticleSystem> poofPartices;
        float hideIcecreamDelay = 0.5f;
        float takeDelay = 0.5f;
        // Run time: owns the delayed hiding, so it dies with the scene.
        Engine::Handle<Engine::Object> owner;

        void VisitFields(Engine::FieldVisitor& v) {
            v.Field("skeleton", skeleton);
            v.Field("idleAnimation", idleAnimation);
            v.Field("reactsOnCustomerAnimation", reactsOnCustomerAnimation);
            v.Field("giveIcecreamAnimation", giveIcecreamAnimation);
            v.Field("icecream", icecream);
            v.Field("iceCreamHead", iceCreamHead);
            v.Field("poofPartices", poofPartices);
            v.Field("hideIcecreamDelay", hideIcecreamDelay);
            v.Field("takeDelay", takeDelay);
        }

        void Idle();
        // The reaction clip once, then idle.
        void ReactOnCustomer();
        // The give clip once (then idle) and the ice cream in hand with `sprite`; it vanishes in
        // a puff takeDelay + hideIcecreamDelay seconds later, on real time.
        void GiveIcecream(const std::string& sprite);
        void ShowIcecream(const std::string& sprite);
        void HideIscream();
        // The clip on track 0; null (logged by the skeleton) for an unknown clip or no skeleton.
        std::shared_ptr<Engine::TrackEntry> SetAnimation(std::string_view name, bool loop);
    };

    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Checks the data against maxGameLoops (lowering it to what the data allows).
    void Awake() override;
    // Draws the orders, starts the first arrival, the seller idles, the panel shows.
    void Start() override;
    void OnDestroy() override;

    // A tray's tap, bound in scene data with the tray's own object as argument.
    void OnCaseSelected(Engine::GameObject* tray);
    void ResetGameLoops() { gameLoopCount = 0; }
    // True while the trays wait for the child's choice.
    bool WaitingForTray() const { return waiting_; }

    // The clips of every customer's skeleton (track 0, looping) and the sound names of the game.
    static constexpr std::string_view WALK = "WalkFoot";
    static constexpr std::string_view IDLE = "Idle";
    static constexpr std::string_view GET_ICE_CREAM = "GetIceCream";
    static constexpr std::string_view JOY = "Joy";
    static constexpr std::string_view WALK_ICE_CREAM = "WalkFootIceCream";
    static constexpr std::string_view STEPS = "Icecream_stesps";
    static constexpr std::string_view ORDER = "Icecream_zakaz";
    static constexpr std::string_view RIGHT = "Icecream_right";
    static constexpr std::string_view WRONG = "Icecream_wrong";

    int maxGameLoops = 3;
    Engine::Handle<ProgressIndicator> progressIndicator;
    Tutorials::TapTip selectCaseTip;
    Seller seller;
    std::vector<IcecreamQuestItem> awaibleItems;
    Engine::Handle<Engine::Transform> customerHolder;
    Engine::Handle<Engine::ParticleSystem> customersPoofParitcles;
    Engine::Handle<SoundBase> poofSound;
    std::vector<Character> characters;
    Engine::Handle<Engine::Transform> cloud;
    Engine::Handle<Engine::SpriteRenderer> cloudICHead;
    Engine::Handle<Engine::Transform> customerIC;
    Engine::Handle<Engine::SpriteRenderer> customerICHead;
    Engine::Handle<Engine::Transform> customerEnterTarget;
    float customerMoveTime = 2.5f;
    Engine::Handle<SoundBase> mistakeSound;
    Engine::Handle<Engine::Transform> customerOutTarget;
    float moveOutTime = 2.5f;
    Engine::Handle<SoundBase> happySound;

    // Run time.
    Engine::Vector3 cloudScale{1, 1, 1};
    Engine::Vector3 customerStartPos;
    Engine::Handle<Engine::SkeletonAnimation> customerSkeleton;
    int gameLoopCount = 0;
    float joyDuartion = 0;  // not read
    std::optional<Quest<IcecreamQuestItem>> quest;
    static constexpr float wait05sec = 0.5f;
    static constexpr float waitJoyDuration = 1.48f;
    std::vector<Character> previousCustomers;
    IcecreamQuestItem current;

private:
    // The customers the data allows (at most maxGameLoops), each shortage logged.
    int PlayableLoops() const;
    Engine::Routine Arrival();
    Engine::Routine Serving();
    // The clip on the customer, looping.
    void Customer(std::string_view clip);
    void CloudTo(Engine::Vector3 scale, Engine::Ease::Type ease);
    void SetTraysActive(bool active);
    void PlayEffect(std::string_view name, bool loop = false);
    // The holder's move, linear over `seconds`; done once it ends (or at once without a holder).
    Engine::TweenHandle MoveHolder(Engine::Vector3 to, float seconds);
    void StopSteps();

    bool waiting_ = false;
    bool switched_ = false;
    std::vector<Kormo::AudioController::Ref> effects_;
};

}  // namespace Game::IceCream
