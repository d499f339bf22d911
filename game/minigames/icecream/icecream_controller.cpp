// The ice-cream seller's flow behind icecream_controller.h.
#include "game/minigames/icecream/icecream_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/tween/tween.h"
#include "framework/utility/utils.h"
#include "game/minigames/icecream/customer_behaviour.h"
#include "game/scenes/player.h"
#include "game/scenes/scenes.h"
#include "game/toolkit/records.h"

namespace Game::IceCream {

namespace {

using Engine::WaitForSeconds;

// Runs the rounds of the game: a customer walks up, an order is shown, a tray is tapped, the
// customer is served and leaves. Awake settles how many rounds the data supports, Start draws that
// many orders and launches Arrival, and Arrival ends by raising waiting_. A tap on the right tray
// lowers it and launches Serving, which ends by starting the next Arrival or by leaving the scene.
// The two routines share quest, current, customerSkeleton and gameLoopCount without overlapping,
// because each begins only once the other has done its work. The quest must be advanced before
// Arrival reads it.
std::string Where(const Engine::Component& c) {
    return "IceCreamController on '" + c.gameObject()->name() + "'";
}

}  // namespace

// Seller

void IceCreamController::Seller::Idle() {
    SetAnimation(idleAnimation, true);
}

// The completion callback holds copies of the handle and the clip name instead of this record, and
// tests the handle because the skeleton may be gone when the clip ends. If the clip could not
// start there is no entry to hook, so no return to idle is arranged.
void IceCreamController::Seller::ReactOnCustomer() {
    if (auto entry = SetAnimation(reactsOnCustomerAnimation, false)) {
        Engine::Handle<Engine::SkeletonAnimation> rig = skeleton;
        std::string idle = idleAnimation;
        entry->Complete.Add([rig, idle](Engine::TrackEntry&) {
            if (rig) rig->SetAnimation(0, idle, true);
        });
    }
}

void IceCreamController::Seller::GiveIcecream(const std::string& sprite) {
    if (auto entry = SetAnimation(giveIcecreamAnimation, false)) {
        Engine::Handle<Engine::SkeletonAnimation> rig = skeleton;
        std::string idle = idleAnimation;
        entry->Complete.Add([rig, idle](Engine::TrackEntry&) {
            if (rig) rig->SetAnimation(0, idle, true);
        });
    }
    // Outside the clip's branch, so the ice cream is handed over even when the give clip is
    // missing. With the defaults the hiding comes 0.5 + 0.5 = 1 s from now, about when Serving
    // shows the customer's own ice cream (takeDelay + wait05sec).
    ShowIcecream(sprite);
    // The record lives in its controller, which owns the call: no call outlives it.
    Engine::Tween::DelayedCall(
        takeDelay + hideIcecreamDelay, [this] { HideIscream(); }, true, owner.Get());
}

void IceCreamController::Seller::ShowIcecream(const std::string& sprite) {
    if (iceCreamHead) iceCreamHead->SetSprite(sprite);
    if (icecream) icecream->SetActive(true);
}

void IceCreamController::Seller::HideIscream() {
    // The puff takes the ice cream's place, so without an ice cream it is not played.
    if (poofPartices && icecream) {
        poofPartices->transform()->SetPosition(icecream->transform()->position());
        poofPartices->Play();
    }
    if (icecream) icecream->SetActive(false);
}

std::shared_ptr<Engine::TrackEntry> IceCreamController::Seller::SetAnimation(std::string_view name,
                                                                             bool loop) {
    if (!skeleton) return nullptr;
    return skeleton->SetAnimation(0, name, loop);
}

// IceCreamController

void IceCreamController::VisitFields(Engine::FieldVisitor& v) {
    // Only what scene data supplies is visited. Run-time state such as cloudScale,
    // customerStartPos, quest and seller.owner is filled in by Awake and Start.
    v.Field("maxGameLoops", maxGameLoops);
    v.Field("progressIndicator", progressIndicator);
    v.RecordList("selectCaseTip", Tutorials::TipRecord(selectCaseTip));
    v.RecordList("seller", OneRecord(seller));
    v.Field("awaibleItems", awaibleItems);
    v.Field("customerHolder", customerHolder);
    v.Field("customersPoofParitcles", customersPoofParitcles);
    v.Field("poofSound", poofSound);
    v.Field("characters", characters);
    v.Field("cloud", cloud);
    v.Field("cloudICHead", cloudICHead);
    v.Field("customerIC", customerIC);
    v.Field("customerICHead", customerICHead);
    v.Field("customerEnterTarget", customerEnterTarget);
    v.Field("customerMoveTime", customerMoveTime);
    v.Field("mistakeSound", mistakeSound);
    v.Field("customerOutTarget", customerOutTarget);
    v.Field("moveOutTime", moveOutTime);
    v.Field("happySound", happySound);
}

int IceCreamController::PlayableLoops() const {
    const std::string where = Where(*this);
    int loops = std::max(maxGameLoops, 0);
    // Each check compares with the count already lowered by the checks before it. With 3 loops, 2
    // kids and 1 progress item it logs 2 customers for 3, then 1 progress item for 2; with 2 kids
    // and 2 ice creams only the kids are reported.
    const auto shortOf = [&](long have, const std::string& what) {
        if (have >= loops) return;
        Engine::Log::Error(where + ": " + std::to_string(have) + " " + what + " for " +
                           std::to_string(loops) + " customers; serving " + std::to_string(have));
        loops = static_cast<int>(have);
    };
    const CharacterID player = PlayerCharacter::ID();
    shortOf(std::count_if(characters.begin(), characters.end(),
                          [player](const Character& c) { return c.id != player && c.skeletonAnimation; }),
            "customers other than the player's kid");
    // An order the child can serve has a tray; each customer orders a different one.
    std::vector<IcecreamQuestItem> distinct;
    // Items are the same only when both tray and sprite match, so a repeated entry adds no further
    // order to the count.
    for (const IcecreamQuestItem& item : awaibleItems)
        if (item.tray && std::find(distinct.begin(), distinct.end(), item) == distinct.end())
            distinct.push_back(item);
    shortOf(static_cast<long>(distinct.size()), "ice creams with a tray");
    // Serving passes the round's number to the panel as an item index, so the rounds may not
    // outnumber the items. Without a panel nothing is ticked and there is no limit.
    if (progressIndicator) shortOf(static_cast<long>(progressIndicator->items.size()), "progress items");
    return loops;
}

void IceCreamController::Awake() {
    // The lowered count replaces the configured one, so that Start and Serving work with the same
    // limit.
    maxGameLoops = PlayableLoops();
    // Items without a tray could never be served: only the others are ordered.
    std::erase_if(awaibleItems, [](const IcecreamQuestItem& item) { return !item.tray; });
    // GiveIcecream hands this owner to its delayed call, so it has to be set before the first
    // serving.
    seller.owner = Engine::Handle<Engine::Object>(gameObject());
}

void IceCreamController::Start() {
    // Must be read before Arrival shrinks the cloud to zero: this is the scale it later opens to.
    if (cloud) cloudScale = cloud->localScale();
    if (customerHolder) customerStartPos = customerHolder->position();
    gameLoopCount = 0;
    SetTraysActive(false);
    if (customerIC) customerIC->gameObject()->SetActive(false);
    RandomQuestGenerator<IcecreamQuestItem> generator(awaibleItems);
    quest.emplace(generator.GenerateUnique(maxGameLoops, gameObject()));
    seller.Idle();
    if (progressIndicator) progressIndicator->Show();
    // Steps onto the first order, which Arrival then reads. If none was drawn, for instance
    // because PlayableLoops came down to 0, the game leaves at once.
    if (!quest->MoveNext()) {
        Engine::Log::Error(Where(*this) + ": nothing to serve; back to the school room");
        switched_ = true;
        Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
        return;
    }
    StartCoroutine(Arrival());
}

void IceCreamController::OnDestroy() {
    // A tap that still comes in during teardown is dropped by OnCaseSelected.
    waiting_ = false;
    selectCaseTip.Stop();
    StopSteps();
    for (const auto& sound : effects_)
        if (sound) sound->Stop();
    effects_.clear();
    RoutineHost::OnDestroy();
}

void IceCreamController::OnCaseSelected(Engine::GameObject* tray) {
    if (!waiting_ || !tray) return;
    // A wrong tray leaves waiting_ set, so the child can go on trying.
    if (tray != current.tray.Get()) {
        PlayEffect(WRONG);
        if (mistakeSound) mistakeSound->Play();
        return;
    }
    // Lowered before Serving starts, so a quick second tap cannot serve the same customer twice.
    waiting_ = false;
    PlayEffect(RIGHT);
    StartCoroutine(Serving());
}

Engine::Routine IceCreamController::Arrival() {
    current = quest->Current();
    if (cloudICHead) cloudICHead->SetSprite(current.sprite);

    // customerSkeleton still refers to the previous round's kid here, and is null in the first
    // round.
    if (customerSkeleton) customerSkeleton->gameObject()->SetActive(false);
    const CharacterID player = PlayerCharacter::ID();
    const auto fresh = [this, player](const Character& c) {
        return c.id != player && c.skeletonAnimation &&
               std::find(previousCustomers.begin(), previousCustomers.end(), c) == previousCustomers.end();
    };
    // A kid sitting at the table does not also come to the counter while another kid can.
    const auto* table = Engine::GameObject::FindObjectOfType<CustomerBehaviour>();
    const auto standing = [&](const Character& c) {
        return fresh(c) && !(table && table->IsSeated(c.skeletonAnimation->skeletonDataAsset()));
    };
    // Falls back to the seated kids when nobody else is left. If only Cat and Dog have not come
    // yet and both sit at the table, one of them is still picked.
    const Character customer = std::ranges::any_of(characters, standing)
                                   ? Kormo::Utils::GetRandomElement(characters, standing)
                                   : Kormo::Utils::GetRandomElement(characters, fresh);
    previousCustomers.push_back(customer);
    customerSkeleton = customer.skeletonAnimation;
    if (customerSkeleton) customerSkeleton->gameObject()->SetActive(true);
    // The ice cream is put in the kid's hand while still hidden (by Start, or by the end of
    // Serving), so Serving only has to switch it on.
    if (customerIC && customer.itemPlace) {
        customerIC->SetParent(customer.itemPlace.Get(), false);
        customerIC->SetLocalPosition({});
    }

    CloudTo({}, Engine::Ease::InBack);

    Customer(WALK);
    PlayEffect(STEPS, true);
    const Engine::Vector3 counter = customerEnterTarget ? customerEnterTarget->position() : customerStartPos;
    const Engine::TweenHandle walk = MoveHolder(counter, customerMoveTime);
    // Without a holder MoveHolder returns an empty handle, which counts as finished, so the
    // routine goes straight on.
    co_yield Engine::WaitUntil([walk] { return !walk.IsActive(); });

    Customer(IDLE);
    StopSteps();
    seller.ReactOnCustomer();
    co_yield WaitForSeconds(1);

    PlayEffect(ORDER);
    CloudTo(cloudScale, Engine::Ease::OutBack);
    SetTraysActive(true);
    if (Engine::GameObject* tray = current.tray.Get()) selectCaseTip.Start(tray->transform());
    // Raised last, once the order and the trays are on show; taps during the walk and the seller's
    // reaction are ignored.
    waiting_ = true;
}

// With the default takeDelay of 0.5 s the steps after the tap are: the take clip at 0.5 s, the
// puff and the ice cream in hand at 1 s, joy and the progress tick at 1.5 s, and the walk away at
// 1.5 + 1.48 = 2.98 s.
Engine::Routine IceCreamController::Serving() {
    SetTraysActive(false);
    selectCaseTip.Stop();
    CloudTo({}, Engine::Ease::InBack);
    seller.GiveIcecream(current.sprite);
    if (customerICHead) customerICHead->SetSprite(current.sprite);
    co_yield WaitForSeconds(seller.takeDelay);

    Customer(GET_ICE_CREAM);
    co_yield WaitForSeconds(wait05sec);

    if (poofSound) poofSound->Play();
    if (customersPoofParitcles && customerIC) {
        customersPoofParitcles->transform()->SetPosition(customerIC->position());
        customersPoofParitcles->Play();
    }
    if (customerIC) customerIC->gameObject()->SetActive(true);
    co_yield WaitForSeconds(wait05sec);

    Customer(JOY);
    if (happySound) happySound->Play();
    // The count is raised only after the walk away, so it is still the zero-based index of this
    // customer: the first one ticks item 0.
    if (progressIndicator) progressIndicator->Complete(gameLoopCount);
    co_yield WaitForSeconds(waitJoyDuration);

    Customer(WALK_ICE_CREAM);
    PlayEffect(STEPS, true);
    Engine::Vector3 away = customerHolder ? customerHolder->position() : Engine::Vector3{};
    // Only x comes from the target; the holder keeps its height and depth. From (-2, -3, 0) with a
    // target at (-9, 0, 0) it walks to (-9, -3, 0).
    if (customerOutTarget) away.x = customerOutTarget->position().x;
    const Engine::TweenHandle walk = MoveHolder(away, moveOutTime);
    co_yield Engine::WaitUntil([walk] { return !walk.IsActive(); });

    StopSteps();
    if (customerIC) {
        // Taken out of the kid's hand, because Arrival moves it only for a customer with an
        // itemPlace; otherwise it would stay with the previous kid.
        customerIC->SetParent(customerHolder.Get(), false);
        if (customerICHead) customerICHead->SetSprite(Engine::Sprite());
        customerIC->gameObject()->SetActive(false);
    }
    if (customerHolder) customerHolder->SetPosition(customerStartPos);

    gameLoopCount += 1;
    // The count is tested first, so the quest is not advanced after the last round. ResetGameLoops
    // can set the count back to 0 mid-game, and then running out of orders ends the game.
    if (gameLoopCount >= maxGameLoops || !quest->MoveNext()) {
        if (!switched_) Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
        switched_ = true;
        co_return;
    }
    StartCoroutine(Arrival());
}

void IceCreamController::Customer(std::string_view clip) {
    if (customerSkeleton) customerSkeleton->SetAnimation(0, clip, true);
}

// No caller waits for this half-second tween. In Arrival the closing one has at least the 1 s
// pause after the walk to finish in before the cloud opens.
void IceCreamController::CloudTo(Engine::Vector3 scale, Engine::Ease::Type ease) {
    if (!cloud) return;
    Engine::Tween::Scale(cloud.Get(), scale, 0.5f)
        .SetEase(ease)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

void IceCreamController::SetTraysActive(bool active) {
    for (const IcecreamQuestItem& item : awaibleItems)
        if (item.tray) item.tray->SetActive(active);
}

void IceCreamController::PlayEffect(std::string_view name, bool loop) {
    // Finished sounds are dropped before each new one, so the list does not grow with every tap.
    // What remains is what OnDestroy has to stop.
    std::erase_if(effects_, [](const Kormo::AudioController::Ref& s) { return !s || !s->IsPlaying(); });
    effects_.push_back(Kormo::AudioController::PlaySound(name, Kormo::StreamGroup::FX, 1, loop));
}

Engine::TweenHandle IceCreamController::MoveHolder(Engine::Vector3 to, float seconds) {
    if (!customerHolder) {
        Engine::Log::Error(Where(*this) + ": no customer holder to move; the customer is there at once");
        return {};
    }
    return Engine::Tween::Move(customerHolder.Get(), to, seconds)
        .SetEase(Engine::Ease::Linear)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

void IceCreamController::StopSteps() {
    // Stops the loop by name, not through its reference; the stale entry in effects_ goes at the
    // next PlayEffect.
    Kormo::AudioController::StopSound(STEPS, Kormo::StreamGroup::FX);
}

}  // namespace Game::IceCream
