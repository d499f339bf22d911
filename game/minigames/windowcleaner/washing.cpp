// The bubbles, the dirt, the instruments and the washing stages behind washing.h.
#include "game/minigames/windowcleaner/washing.h"

#include <algorithm>
#include <array>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "framework/utility/pause_manager.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Cleaner {

namespace {

// Handle to the object that holds a component, passed to SetLink so a tween ends with that object.
Engine::Handle<Engine::Object> Owner(const Engine::Component& c) {
    return Engine::Handle<Engine::Object>(c.gameObject());
}

// The numbers must match the values of BubbleState. Both BubbleWash::state and
// WashingStage::acrtiveBubbleState are visited through this table, so a new state needs an entry
// here too.
constexpr std::array<Engine::EnumValue, 3> kBubbleStates = {{{"Empty", 0}, {"Soap", 1}, {"Water", 2}}};

}  // namespace

// The span stays valid for the whole run, because it views a constant array with static storage.
std::span<const Engine::EnumValue> BubbleStateValues() {
    return kBubbleStates;
}

// BubbleWash

void BubbleWash::VisitFields(Engine::FieldVisitor& v) {
    v.Field("soapRoot", soapRoot);
    v.Field("waterRoot", waterRoot);
    RecordField(v, "soapShowTime", soapShowTime);
    RecordField(v, "waterShowTime", waterShowTime);
    v.Field("soapVisibleScale", soapVisibleScale);
    v.Field("waterVisibleScale", waterVisibleScale);
    v.Field("soapShownClip", soapShownClip);
    v.Field("state", state, BubbleStateValues());
}

// The tweens are linked to the object, but the clip is played through the audio controller, so it
// has to be stopped by hand.
void BubbleWash::OnDestroy() {
    if (clip_) clip_->Stop();
    clip_.reset();
}

// Picks the pictures from the old state and stores `next` afterwards. Stages that pass Soap, Water
// and Empty in turn therefore show the soap, swap it for water, then remove the water.
void BubbleWash::UpdateState(BubbleState next) {
    switch (state) {
        case BubbleState::Empty:
            ShowSoap();
            break;
        case BubbleState::Soap:
            // The two calls use separate tweens, so they overlap: the soap stays up while the
            // water appears over it.
            HideSoap();
            ShowWater();
            break;
        case BubbleState::Water:
            HideWater();
            break;
    }
    // Stored last, because the switch has to see the state the bubble is leaving.
    state = next;
}

// `running` is the caller's own slot (soapTween_ or waterTween_), so soap and water never cancel
// each other. `root` must be live, which the callers check first. The handle is returned so that a
// caller can attach OnComplete.
Engine::TweenHandle BubbleWash::ScaleRoot(const Engine::Handle<Engine::GameObject>& root,
                                          Engine::TweenHandle& running, Engine::Vector3 scale,
                                          float seconds) {
    running.Kill();
    running = Engine::Tween::Scale(root->transform(), scale, seconds).SetLink(Owner(*this));
    return running;
}

// Without a soapRoot nothing happens, not even the sound. The clip plays when the scaling ends,
// not when it starts.
void BubbleWash::ShowSoap() {
    if (!soapRoot) return;
    soapRoot->SetActive(true);
    Engine::Handle<BubbleWash> self(this);
    // The callback holds a handle instead of a bare `this`, so it can tell when the bubble has
    // gone before the tween ends.
    ScaleRoot(soapRoot, soapTween_, soapVisibleScale, soapShowTime.Next()).OnComplete([self] {
        if (!self) return;
        // Stops this bubble's previous clip first, so one bubble never has two sounding at once.
        if (self->clip_) self->clip_->Stop();
        self->clip_ =
            Kormo::AudioController::PlaySound(self->soapShownClip, Kormo::StreamGroup::FX, 1, false);
        if (self->clip_) self->clip_->Volume(0.3f);
    });
}

void BubbleWash::HideSoap() {
    if (!soapRoot) return;
    Engine::Handle<Engine::GameObject> root = soapRoot;
    // The tween runs towards the visible scale, so on fully shown soap it only serves as a timer
    // before the root is turned off. Using soapTween_ lets a later ShowSoap kill it before it
    // turns the root off again.
    ScaleRoot(soapRoot, soapTween_, soapVisibleScale, soapShowTime.Next()).OnComplete([root] {
        if (root) root->SetActive(false);
    });
}

void BubbleWash::ShowWater() {
    if (!waterRoot) return;
    waterRoot->SetActive(true);
    ScaleRoot(waterRoot, waterTween_, waterVisibleScale, waterShowTime.Next());
}

void BubbleWash::HideWater() {
    if (!waterRoot) return;
    Engine::Handle<Engine::GameObject> root = waterRoot;
    ScaleRoot(waterRoot, waterTween_, waterVisibleScale, waterShowTime.Next()).OnComplete([root] {
        if (root) root->SetActive(false);
    });
}

// Dirt

void Dirt::VisitFields(Engine::FieldVisitor& v) {
    v.Field("bubblesRoot", bubblesRoot);
    v.Field("dirtEffect", dirtEffect);
    v.Field("dirtEffectHideDuration", dirtEffectHideDuration);
    v.Field("bubbles", bubbles);
}

void Dirt::Activate() {
    if (bubblesRoot) bubblesRoot->SetActive(true);
}

void Dirt::Deactivate() {
    if (bubblesRoot) bubblesRoot->SetActive(false);
}

void Dirt::Show() {
    gameObject()->SetActive(true);
}

void Dirt::Hide() {
    gameObject()->SetActive(false);
}

void Dirt::Clear() {
    if (!dirtEffect) return;
    // Copies the current colour and changes only its alpha, so the tint stays the same during the
    // fade.
    Engine::Color clear = dirtEffect->color;
    clear.a = 0;
    Engine::Tween::ToColor(dirtEffect.Get(), clear, dirtEffectHideDuration).SetLink(Owner(*this));
}

// WashInstrument

void WashInstrument::VisitFields(Engine::FieldVisitor& v) {
    v.Field("onBubbleEnter", onBubbleEnter);
    v.Field("onTouched", onTouched);
    v.Field("trigger", trigger);
    v.Field("_camera", _camera);
    v.Field("visiblePoint", visiblePoint);
    v.Field("hidenPoint", hidenPoint);
    v.Field("showTime", showTime);
    v.Field("hideTime", hideTime);
    v.Field("resetTime", resetTime);
    v.Field("showEase", showEase, EaseValues());
    v.Field("hideEase", hideEase, EaseValues());
}

// The one gate for all three drag callbacks. `ready` is set by Show and cleared by Hide.
bool WashInstrument::Accepts() const {
    return ready && !Kormo::PauseManager::IsPaused();
}

// Callers use only x and y of the result. Without a _camera of its own the instrument falls back
// on the event's world position.
Engine::Vector3 WashInstrument::PointerWorld(const Engine::PointerEventData& data) const {
    if (_camera) return _camera->ScreenToWorldPoint({data.position.x, data.position.y, 0});
    return PointerEventDataUtils::GetWorldPosition(data, 0.f);
}

void WashInstrument::OnBeginDrag(Engine::PointerEventData& data) {
    if (!Accepts()) return;
    // A show still moving in would pull the instrument away from the finger.
    showTween.Kill();
    const Engine::Vector3 pointer = PointerWorld(data);
    const Engine::Vector3 at = transform()->position();
    // Keeps the point where the finger took hold. With the instrument at (3, 2) and the pointer at
    // (2.5, 1) the offset is (0.5, 1), so moving the pointer to (4, 1) puts the instrument at
    // (4.5, 2) and it doesn't jump to the finger.
    offset = {at.x - pointer.x, at.y - pointer.y};
    ActivateTrigger();
    BeginDrag();
    OnUserStartDrag.Invoke();
}

void WashInstrument::OnDrag(Engine::PointerEventData& data) {
    if (!Accepts()) return;
    // A bounce still running from the last release would pull the instrument off the finger.
    resetTween.Kill();
    const Engine::Vector3 pointer = PointerWorld(data);
    transform()->SetPosition({pointer.x + offset.x, pointer.y + offset.y, 0});
    Drag();
}

void WashInstrument::OnEndDrag(Engine::PointerEventData&) {
    // When a stage completes in the middle of a drag, Hide has already cleared `ready`, so the
    // later release doesn't bounce the instrument back into view.
    if (!Accepts()) return;
    ResetPosition();
    EndDrag();
    OnUserEndDrag.Invoke();
}

void WashInstrument::Show() {
    ready = true;
    // A hide still running would move the instrument out and deactivate it at its end, so it is
    // killed before the object is activated.
    hideTween_.Kill();
    gameObject()->SetActive(true);
    // Without a visiblePoint the instrument appears where it stands.
    if (!visiblePoint) return;
    showTween.Kill();
    showTween = Engine::Tween::Move(transform(), visiblePoint->position(), showTime)
                    .SetEase(showEase)
                    .SetLink(Owner(*this));
}

void WashInstrument::Hide() {
    ready = false;
    // Called directly because OnEndDrag is ignored once `ready` is false. It also runs when no
    // drag was going on, so each kind's EndDrag must cope with that. OnUserEndDrag is not raised
    // here.
    EndDrag();
    DeactivateTrigger();
    // All three movement tweens act on the same transform, so none may be left running beside the
    // move out.
    resetTween.Kill();
    showTween.Kill();
    hideTween_.Kill();
    Engine::Handle<Engine::GameObject> self(gameObject());
    // With no place to move to, the instrument is deactivated at once.
    if (!hidenPoint) {
        gameObject()->SetActive(false);
        return;
    }
    hideTween_ = Engine::Tween::Move(transform(), hidenPoint->position(), hideTime)
                     .SetEase(hideEase)
                     .SetLink(Owner(*this))
                     .OnComplete([self] {
                         if (self) self->SetActive(false);
                     });
}

void WashInstrument::ResetPosition() {
    resetTween.Kill();
    if (!visiblePoint) return;
    resetTween = Engine::Tween::Move(transform(), visiblePoint->position(), resetTime)
                     .SetEase(Engine::Ease::OutBounce)
                     .SetLink(Owner(*this));
}

void WashInstrument::ActivateTrigger() {
    if (trigger) trigger->Activate();
}

void WashInstrument::DeactivateTrigger() {
    if (trigger) trigger->Deactivate();
}

// Objects without a BubbleWash are ignored. The scene's bindings receive the object, then code
// listeners such as WashingStage receive the component.
void WashInstrument::OnBubbleEnterTrigger(Engine::GameObject* object) {
    if (!object) return;
    auto* bubble = object->GetComponent<BubbleWash>();
    if (!bubble) return;
    onBubbleEnter.Invoke(Engine::Handle<Engine::GameObject>(object));
    OnBubbleEnter.Invoke(bubble);
}

// Sponge

void Sponge::VisitFields(Engine::FieldVisitor& v) {
    // The shared instrument fields are visited first; without this call they would be left out for
    // the sponge.
    WashInstrument::VisitFields(v);
    v.Field("spongeTransform", spongeTransform);
    v.Field("onDragTweenPunch", onDragTweenPunch);
    v.Field("onDragTweenTime", onDragTweenTime);
    v.Field("onDragTweenEase", onDragTweenEase, EaseValues());
}

void Sponge::BeginDrag() {
    if (!spongeTransform) return;
    onDragTween.Kill();
    onDragTween = Engine::Tween::PunchScale(spongeTransform.Get(), onDragTweenPunch, onDragTweenTime, 2, 1)
                      .SetEase(onDragTweenEase)
                      .SetLoops(-1, Engine::LoopType::Restart)
                      .SetLink(Owner(*this));
}

void Sponge::EndDrag() {
    // Hide calls this without a drag too; then there is no punch to undo.
    if (!onDragTween.IsActive()) return;
    // Killing alone would leave the sponge at whatever scale the punch had reached.
    onDragTween.Rewind();
    onDragTween.Kill();
}

// Pistol

void Pistol::VisitFields(Engine::FieldVisitor& v) {
    WashInstrument::VisitFields(v);
    v.Field("waterSound", waterSound);
    v.Field("particles", particles);
}

void Pistol::BeginDrag() {
    PlaySound();
    PlayParticle();
}

// Hide ends here as well, so water sound and spray also stop when the stage completes during a
// drag.
void Pistol::EndDrag() {
    StopSound();
    StopParticles();
}

void Pistol::PlaySound() {
    if (waterSound) waterSound->Play();
}

void Pistol::PlayParticle() {
    if (particles) particles->Play();
}

void Pistol::StopSound() {
    if (waterSound) waterSound->Stop();
}

void Pistol::StopParticles() {
    if (particles) particles->Stop();
}

// Clean

void CleanAnimController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("_anim", _anim);
}

void CleanAnimController::Active() {
    if (_anim) _anim->SetTrigger("Active");
}

void CleanAnimController::Idle() {
    if (_anim) _anim->SetTrigger("Idle");
}

void Clean::VisitFields(Engine::FieldVisitor& v) {
    WashInstrument::VisitFields(v);
    v.Field("animationController", animationController);
    v.Field("particles", particles);
    v.Field("playSound", playSound);
}

void Clean::BeginDrag() {
    if (animationController) animationController->Active();
}

void Clean::EndDrag() {
    if (animationController) animationController->Idle();
}

void Clean::PlayParticle() {
    if (playSound) playSound->Play();
    if (particles) particles->Play();
}

// WashingStage

void WashingStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("onStart", onStart);
    v.Field("onComplete", onComplete);
    v.Field("onProgressChanged", onProgressChanged);
    v.RecordList("tip", Tutorials::TipRecord(tip));
    v.Field("fingerScale", fingerScale);
    v.Field("dragPath", dragPath);
    v.Field("acrtiveBubbleState", acrtiveBubbleState, BubbleStateValues());
    v.Field("instrument", instrument);
    v.Field("bubblesActiveForComplete", bubblesActiveForComplete);
}

void WashingStage::OnDestroy() {
    // The instrument is a separate object and may outlive the stage, so its events must not keep
    // delegates to it.
    Listen(false);
    tip.Stop();
}

// Must come before Run. Handles that are no longer live are dropped, so they don't count in the
// completion share. A null dirt leaves no bubbles, and Run then completes at once.
void WashingStage::SetDirt(Cleaner::Dirt* value) {
    dirt = Engine::Handle<Cleaner::Dirt>(value);
    bubbles.clear();
    if (value)
        for (const auto& b : value->Bubbles())
            if (b) bubbles.push_back(b);
    activeBubbles.clear();
    // Activate adds a bubble at most once, so the list never outgrows this.
    activeBubbles.reserve(bubbles.size());
}

// Builds the same three delegates for adding and removing, so that Remove can match what Add
// registered. A drag start hides the finger tip and a release brings it back.
void WashingStage::Listen(bool on) {
    WashInstrument* tool = instrument.Get();
    if (!tool) return;
    const Engine::Delegate<void(BubbleWash*)> enter(this, &WashingStage::BubbleEnter);
    const Engine::Delegate<void()> start(this, &WashingStage::StopTutorial);
    const Engine::Delegate<void()> end(this, &WashingStage::StartTutorial);
    if (on) {
        tool->OnBubbleEnter.Add(enter);
        tool->OnUserStartDrag.Add(start);
        tool->OnUserEndDrag.Add(end);
    } else {
        tool->OnBubbleEnter.Remove(enter);
        tool->OnUserStartDrag.Remove(start);
        tool->OnUserEndDrag.Remove(end);
    }
}

void WashingStage::Run() {
    // Set first, because StartTutorial and BubbleEnter return at once unless the stage is running.
    running_ = true;
    if (instrument)
        instrument->Show();
    else
        Engine::Log::Error("WashingStage on '" + gameObject()->name() + "': no instrument to wash with");
    Listen(true);
    StartTutorial();
    if (dirt) dirt->Activate();
    onStart.Invoke();
    OnStart.Invoke();
    if (bubbles.empty()) {
        // Nothing could ever be touched: the stage would wait for ever.
        Engine::Log::Error("WashingStage on '" + gameObject()->name() +
                           "': the window's dirt has no bubbles; the stage completes at once");
        Complete();
    }
}

void WashingStage::StartTutorial() {
    // Also reached from the instrument's release event, which must not bring the tip back once the
    // stage is complete.
    if (!running_) return;
    tip.OnShow([this] {
        Kormo_Tutorials::Finger* finger = tip.Finger ? tip.Finger->FingerTransform() : nullptr;
        if (!finger) return;
        initialFingerScale = finger->transform()->localScale();
        // Sets an absolute scale, not a factor: a fingerScale of 1.5 gives 1.5 on each axis
        // whatever the finger had before. OnHide puts the recorded scale back.
        finger->transform()->SetLocalScale(Engine::Vector3::One() * fingerScale);
    });
    tip.OnHide([this] {
        Kormo_Tutorials::Finger* finger = tip.Finger ? tip.Finger->FingerTransform() : nullptr;
        if (finger) finger->transform()->SetLocalScale(initialFingerScale);
    });
    Engine::Handle<WashingStage> self(this);
    tip.Start([self] {
        if (!self) return Tutorials::DragData({}, nullptr);
        // Asking for the drag data also raises the instrument's onTouched. Without a dragPath the
        // tip gets an empty path.
        if (self->instrument) self->instrument->TouchReaction();
        return Tutorials::DragData(
            self->dragPath ? self->dragPath->GetPath() : std::vector<Engine::Vector3>{}, nullptr);
    });
}

void WashingStage::StopTutorial() {
    tip.Stop();
}

// A bubble changes state once per run, however often the instrument crosses it. A second
// UpdateState would move its pictures on to the next step.
void WashingStage::Activate(BubbleWash* bubble) {
    const Engine::Handle<BubbleWash> handle(bubble);
    if (std::find(activeBubbles.begin(), activeBubbles.end(), handle) != activeBubbles.end()) return;
    activeBubbles.push_back(handle);
    bubble->UpdateState(acrtiveBubbleState);
    RaiseProgress();
}

// Reports the number of active bubbles, not the share.
void WashingStage::RaiseProgress() {
    const int done = static_cast<int>(activeBubbles.size());
    onProgressChanged.Invoke(Engine::EventArgument(done));
    OnProgressChanged.Invoke(done);
}

void WashingStage::BubbleEnter(BubbleWash* bubble) {
    if (!running_ || !bubble) return;
    // Only this window's bubbles count.
    if (std::find(bubbles.begin(), bubbles.end(), Engine::Handle<BubbleWash>(bubble)) == bubbles.end())
        return;
    Activate(bubble);
    if (bubbles.empty()) return;
    // With 10 bubbles and a threshold of 0.8, the seventh gives 0.7 and the stage goes on; the
    // eighth gives 0.8 and completes it.
    const float share = static_cast<float>(activeBubbles.size()) / static_cast<float>(bubbles.size());
    if (bubblesActiveForComplete <= share) Complete();
}

void WashingStage::Complete() {
    if (!running_) return;
    // Cleared before any event is raised, so a progress listener that calls Complete again gets
    // nowhere.
    running_ = false;
    // Gives the untouched bubbles the state too, so the next stage finds them all alike. With 8 of
    // 10 touched, the last two raise progress 9 and 10, and the call after the loop reports 10
    // once more.
    for (const auto& b : bubbles)
        if (BubbleWash* bubble = b.Get()) Activate(bubble);
    RaiseProgress();
    Listen(false);
    tip.Stop();
    if (instrument) instrument->Hide();
    if (dirt) dirt->Deactivate();
    // Raised last, when the stage no longer runs or listens and its instrument is on the way out.
    onComplete.Invoke();
    OnComplete.Invoke();
}

// Washing

void Washing::Run() {
    // Only starts the fade. The washing begins in the same call and doesn't wait for the picture
    // to vanish.
    if (dirt) dirt->Clear();
    WashingStage::Run();
}

}  // namespace Game::Cleaner
