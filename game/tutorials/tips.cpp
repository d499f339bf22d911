// The idle tips behind tips.h.
#include "game/tutorials/tips.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/time.h"
#include "game/toolkit/records.h"

namespace Game::Tutorials {

namespace {

// The handle is set in Awake and read by the static functions below. Apart from AddTip, which goes
// through Instance, they do nothing when it is empty, so a tip destroyed after the manager does
// not bring a new one to life.
Engine::Handle<Tutorial>& InstanceHandle() {
    static Engine::Handle<Tutorial> instance;
    return instance;
}

// Does nothing without a gesture or without a finger, as when the pool could not supply one.
void SetFingerScale(Kormo_Tutorials::FingerTutorial* tutorial, float scale) {
    if (!tutorial) return;
    if (Kormo_Tutorials::Finger* f = tutorial->FingerTransform())
        f->transform()->SetLocalScale(Engine::Vector3{scale, scale, scale});
}

// The scene-data fields every finger tip shares, and their defaults.
void ResetFingerTip(FingerTip& tip) {
    // Timers of 0 show the tip on its first advance. The scale defaults to 1 because it is written
    // straight to the finger's local scale, where 0 would shrink it to nothing.
    tip.IdleTime = tip.HidenTime = 0;
    tip.Loops = 0;
    tip.ScaleMultiplier = 1;
}

void VisitFingerTip(FingerTip& tip, Engine::FieldVisitor& v) {
    // The strings are the field names in scene data, so respelling one, HidenTime included, would
    // stop it matching data stored under the old name.
    v.Field("IdleTime", tip.IdleTime);
    v.Field("HidenTime", tip.HidenTime);
    v.Field("Loops", tip.Loops);
    v.Field("ScaleMultiplier", tip.ScaleMultiplier);
}

void ResetTapTip(TapTip& tip) {
    ResetFingerTip(tip);
    tip.offset = {};
}

void VisitTapTip(TapTip& tip, Engine::FieldVisitor& v) {
    VisitFingerTip(tip, v);
    v.Field("offset", tip.offset);
}

void ResetDragTip(DragTip& tip) {
    ResetFingerTip(tip);
    tip.dragDuration = 1;
}

void VisitDragTip(DragTip& tip, Engine::FieldVisitor& v) {
    VisitFingerTip(tip, v);
    v.Field("dragDuration", tip.dragDuration);
}

}  // namespace

// TipBase

TipBase::~TipBase() {
    // The manager keeps raw pointers, so the entry must go before the memory does.
    Tutorial::Forget(this);
}
void TipBase::Register() {
    Tutorial::AddTip(this);
}
void TipBase::Remove() {
    Tutorial::RemoveTip(this);
}

// FingerTip

FingerTip::~FingerTip() {
    // The state changes before the gesture is torn down. If the teardown completes the gesture,
    // HideNow then returns early and no hide callback runs on a half-destroyed tip.
    state_ = State::Stopped;
    Finger.reset();
}

// Only the two waiting states count time. A visible tip ends through its gesture's completion,
// which calls HideNow. With IdleTime 3 and frames of 0.01 the tip shows after about 300 calls;
// overshoot is dropped, since each wait starts from its full length.
void FingerTip::Procceed(float delta) {
    switch (state_) {
        case State::Idle:
            idleTimer -= delta;
            if (idleTimer <= 0) ShowNow();
            break;
        case State::Hiden:
            hidenTimer -= delta;
            if (hidenTimer <= 0) ShowNow();
            break;
        case State::Visible:
        case State::Stopped:
            break;
    }
}

void FingerTip::Run() {
    Register();
    Idle();
}

// Hiding first sets the Hiden state, which Idle then overwrites, so the next wait is IdleTime and
// not HidenTime.
void FingerTip::Reset() {
    TryHide();
    Idle();
}

void FingerTip::Stop() {
    TryHide();
    Stopped();
}

// The entry outlives this call until the manager's Tick ends. The Stopped state keeps Procceed
// from acting on it meanwhile.
void FingerTip::Stopped() {
    state_ = State::Stopped;
    Remove();
}

void FingerTip::Idle() {
    state_ = State::Idle;
    idleTimer = IdleTime;
}

void FingerTip::TryHide() {
    if (state_ == State::Visible) HideNow();
}

// The state is set before Show because HideNow ignores a tip that is not Visible, and a gesture
// could otherwise complete unheard. The callback runs last, when the finger is already playing.
void FingerTip::ShowNow() {
    state_ = State::Visible;
    Show();
    if (showCallback) showCallback();
}

void FingerTip::HideNow() {
    // Makes hiding happen once per showing. The state also changes before Finger is stopped, so a
    // completion raised by that stop returns here.
    if (state_ != State::Visible) return;
    hidenTimer = HidenTime;
    state_ = State::Hiden;
    if (Finger) {
        // The scale goes back to 1 before Stop, while the tip still holds the finger. The next
        // user of the pooled finger would otherwise inherit it.
        SetFingerScale(Finger.get(), 1);
        Finger->Stop();
    }
    if (hideCallback) hideCallback();
}

// TapTip

TapTip& TapTip::Start(ITapTipTarget* target) {
    // The target is captured as a raw pointer and asked at each showing, so it must outlive the
    // tip or be replaced by another Start.
    return Start(TapTargetCallback([target] { return target ? target->TapPosition() : Engine::Vector3{}; }));
}
// The other overloads end up here. The callback is kept and called anew for each showing, so a
// moving target is followed from one showing to the next.
TapTip& TapTip::Start(TapTargetCallback cb) {
    callback = std::move(cb);
    Run();
    return *this;
}
TapTip& TapTip::Start(Engine::Vector3 position) {
    return Start(TapTargetCallback([position] { return position; }));
}
TapTip& TapTip::Start(Engine::Transform* transform) {
    // A handle is captured so that a transform destroyed later yields the origin instead of a
    // dangling read.
    Engine::Handle<Engine::Transform> t(transform);
    return Start(TapTargetCallback([t] { return t ? t->position() : Engine::Vector3{}; }));
}
TapTip& TapTip::OnTap(Callback cb) {
    tapCallback = std::move(cb);
    return *this;
}
TapTip& TapTip::OnShow(Callback cb) {
    showCallback = std::move(cb);
    return *this;
}
TapTip& TapTip::OnHide(Callback cb) {
    hideCallback = std::move(cb);
    return *this;
}

// The position is sampled once per showing: a target at (1, 1, 0) with offset (0, 0.5, 0) is
// tapped at (1, 1.5, 0) even if it moves during the gesture.
void TapTip::Show() {
    const Engine::Vector3 target = (callback ? callback() : Engine::Vector3{}) + offset;
    auto tap = std::make_shared<::Tap>(target, false);
    // tapCallback is looked up when the tap happens, so a callback set after the showing began
    // still counts.
    tap->SetLoops(Loops).OnTap([this] {
        if (tapCallback) tapCallback();
    });
    tap->OnComplete([this] { HideNow(); });
    // The assignment destroys the previous showing's FingerTutorial, so each showing starts with a
    // fresh one.
    Finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(tap);
    SetFingerScale(Finger.get(), ScaleMultiplier);
    Finger->Play();
}

// DragTip

DragTip& DragTip::Start(DragTargetCallback cb) {
    callback = std::move(cb);
    Run();
    return *this;
}
DragTip& DragTip::OnShow(Callback cb) {
    showCallback = std::move(cb);
    return *this;
}
DragTip& DragTip::OnHide(Callback cb) {
    hideCallback = std::move(cb);
    return *this;
}

void DragTip::Show() {
    // Without a callback the path is empty. Otherwise it is asked for anew at each showing and
    // moved into the gesture.
    DragData data = callback ? callback() : DragData({}, nullptr);
    tip = std::make_shared<::Drag>(std::move(data.path), dragDuration, Engine::PathType::Linear);
    tip->SetLoops(Loops, Engine::LoopType::Restart).OnComplete([this] { HideNow(); });
    Finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(tip);
    Finger->Play();
}

// DragNDropTip

DragNDropTip& DragNDropTip::Start(DragNDropTargetCallback cb) {
    callback = std::move(cb);
    Run();
    return *this;
}
DragNDropTip& DragNDropTip::Start(Engine::Transform* fromTransform, Engine::Transform* toTransform) {
    Engine::Handle<Engine::Transform> a(fromTransform), b(toTransform);
    // Positions are read at each showing. An end that is null or destroyed is left out, so the
    // path may hold two points, one or none.
    return Start(DragNDropTargetCallback([a, b] {
        std::vector<Engine::Vector3> path;
        if (a) path.push_back(a->position());
        if (b) path.push_back(b->position());
        return DragNDropData(std::move(path), nullptr);
    }));
}
DragNDropTip& DragNDropTip::OnShow(Callback cb) {
    showCallback = std::move(cb);
    return *this;
}
DragNDropTip& DragNDropTip::OnHide(Callback cb) {
    hideCallback = std::move(cb);
    return *this;
}

void DragNDropTip::Show() {
    DragNDropData data = callback ? callback() : DragNDropData({}, nullptr);
    tip = std::make_shared<::DragNDrop>(std::move(data.path), dragDuration, Engine::PathType::CatmullRom);
    tip->SetLoops(Loops, Engine::LoopType::Restart).OnComplete([this] { HideNow(); });
    // The carried object is optional and not owned. It must stay alive while the gesture runs,
    // because the three lambdas hold its raw pointer.
    if (IDraggable* carried = data.target) {
        tip->OnPickUp([carried] { carried->BeginDrag(); })
            .OnDrag([carried](Engine::Vector3 p) { carried->Drag(p); })
            .OnDrop([carried] { carried->EndDrag(); });
    }
    Finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(tip);
    Finger->Play();
}

// Tutorial (the manager)

Tutorial* Tutorial::Instance() {
    // A manager already being destroyed counts as absent, so a new one is made. Awake, not this
    // function, stores the new one in the handle.
    if (Tutorial* t = InstanceHandle().Get(); t && !t->IsDestroying()) return t;
    Engine::GameObject* object = Engine::GameObject::Create(std::string(kObjectName));
    Engine::GameObject::DontDestroyOnLoad(object);
    return object->AddComponent<Tutorial>();
}

void Tutorial::Awake() {
    Tutorial* current = InstanceHandle().Get();
    // The first live manager wins and a later duplicate destroys itself, which keeps the
    // registered tips in one list.
    if (current && current != this && !current->IsDestroying()) {
        Engine::Object::Destroy(this);
        return;
    }
    InstanceHandle() = Engine::Handle<Tutorial>(this);
    Engine::GameObject::DontDestroyOnLoad(gameObject());
}

void Tutorial::AddTip(TipBase* tip) {
    if (!tip) return;
    Tutorial* m = Instance();
    // Cancels a pending removal. A tip stopped and run again in the same frame is still in tips,
    // and without this line the end of Tick would drop it although it is running.
    std::erase(m->stopped, tip);
    if (IsRegistered(tip)) return;
    m->tips.push_back({tip, Engine::SceneManager::GetActiveScene()});
}

// Removal waits for the end of Tick because a tip may stop itself while the list is being walked.
void Tutorial::RemoveTip(TipBase* tip) {
    Tutorial* m = InstanceHandle().Get();
    if (m && tip) m->stopped.push_back(tip);
}

// Unlike RemoveTip this erases at once, from both lists, because the pointer is about to become
// invalid.
void Tutorial::Forget(TipBase* tip) {
    Tutorial* m = InstanceHandle().Get();
    if (!m) return;
    std::erase_if(m->tips, [tip](const Entry& e) { return e.tip == tip; });
    std::erase(m->stopped, tip);
}

// Compares addresses without reading through them, so it can be asked about a tip that no longer
// exists.
bool Tutorial::IsRegistered(const TipBase* tip) {
    Tutorial* m = InstanceHandle().Get();
    return m && std::any_of(m->tips.begin(), m->tips.end(), [tip](const Entry& e) { return e.tip == tip; });
}

std::size_t Tutorial::TipCount() {
    Tutorial* m = InstanceHandle().Get();
    return m ? m->tips.size() : 0;
}

void Tutorial::Update() {
    // This delta follows the time scale, so at scale 0 the timers of all tips stand still.
    Tick(Engine::Time::deltaTime());
}

// The order matters: drop entries of unloaded scenes, advance the rest, then apply the queued
// removals. An entry whose scene handle is 0 belongs to no scene that can unload and is kept.
void Tutorial::Tick(float delta) {
    // Tips of a scene that has unloaded are gone with it.
    std::erase_if(tips, [](const Entry& e) { return e.scene.handle != 0 && !e.scene.IsValid(); });
    // A tip may register or stop others while it advances: walk a snapshot, skipping any
    // that left meanwhile.
    const std::vector<Entry> snapshot = tips;
    // The check comes before e.tip is used, so a tip destroyed by an earlier one in this walk is
    // skipped. One registered during the walk is not in the snapshot and first advances next
    // frame.
    for (const Entry& e : snapshot)
        if (IsRegistered(e.tip)) e.tip->Procceed(delta);
    for (TipBase* tip : stopped) {
        // A tip stopped twice is queued twice, so the second search may find nothing.
        auto it = std::find_if(tips.begin(), tips.end(), [tip](const Entry& e) { return e.tip == tip; });
        if (it != tips.end()) tips.erase(it);
    }
    stopped.clear();
}

// Tip records

Engine::RecordListAccess TipRecord(TapTip& tip) {
    return OneRecordAccess<TapTip, ResetTapTip, VisitTapTip>(tip);
}

Engine::RecordListAccess TipRecord(DragTip& tip) {
    return OneRecordAccess<DragTip, ResetDragTip, VisitDragTip>(tip);
}

// TapTipComponent

void TapTipComponent::VisitFields(Engine::FieldVisitor& v) {
    v.Field("idleTime", settigns.idleTime);
    v.Field("hidenTime", settigns.hidenTime);
    v.Field("repeats", settigns.repeats);
    v.Field("scaleMultiplier", settigns.scaleMultiplier);
    v.Field("offset", settigns.offset);
}

void TapTipComponent::OnDestroy() {
    // The delayed calls and the gesture capture this, so they must end with the component.
    Stop();
}

void TapTipComponent::Show(Engine::Transform* target) {
    tapTransform = Engine::Handle<Engine::Transform>(target);
    ResetTip();
}

void TapTipComponent::ResetTip() {
    Stop();
    finger.reset();
    if (!tapTransform) return;
    // The position is fixed here and reused by later showings. A target that moves is picked up
    // only by another Show or ResetTip.
    tapPosition_ = tapTransform->position() + settigns.offset;
    idle = Engine::Tween::DelayedCall(
        settigns.idleTime, [this] { PlayFinger(); }, true, gameObject());
}

void TapTipComponent::BuildFinger() {
    auto tap = std::make_shared<::Tap>(tapPosition_, false);
    tap->SetLoops(settigns.repeats).OnTap([this] {
        if (onTap) onTap();
    });
    tap->OnComplete([this] { HideFinger(); });
    finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(tap);
}

void TapTipComponent::PlayFinger() {
    // A finger handed back to the pool is never replayed: each showing takes one anew.
    BuildFinger();
    finger->Play();
}

// Closes the cycle: PlayFinger runs the taps, their completion comes here, and after hidenTime
// PlayFinger runs again until Stop kills the delayed call.
void TapTipComponent::HideFinger() {
    if (finger) finger->Stop();
    hiden = Engine::Tween::DelayedCall(
        settigns.hidenTime, [this] { PlayFinger(); }, true, gameObject());
}

void TapTipComponent::Hide() {
    Stop();
    // With the target cleared, a later ResetTip schedules nothing until Show names a new one.
    tapTransform.Reset();
}

void TapTipComponent::Stop() {
    // Both waits are killed, since either one left running would bring the finger back after the
    // stop.
    Kormo_Tutorials::FingerUtils::KillAndClear(idle);
    Kormo_Tutorials::FingerUtils::KillAndClear(hiden);
    if (finger) finger->Stop();
}

TapTipComponent& TapTipComponent::OnTap(Callback cb) {
    onTap = std::move(cb);
    return *this;
}

// DragNDropTipComponent

void DragNDropTipComponent::VisitFields(Engine::FieldVisitor& v) {
    v.Field("from", from);
    v.Field("to", to);
    v.Field("IdleTime", tip.IdleTime);
    v.Field("HidenTime", tip.HidenTime);
    v.Field("Loops", tip.Loops);
    v.Field("dragDuration", tip.dragDuration);
}

void DragNDropTipComponent::Show() {
    tip.Start(from.Get(), to.Get());
}

void DragNDropTipComponent::Show(Engine::Transform* fromTransform, Engine::Transform* toTransform) {
    // The handles are stored so that a later Show without arguments repeats the same pair.
    from = Engine::Handle<Engine::Transform>(fromTransform);
    to = Engine::Handle<Engine::Transform>(toTransform);
    Show();
}

void DragNDropTipComponent::Hide() {
    tip.Stop();
}

void TipRunner::Run(ITipProvider* provider) {
    // A missing provider or tip is passed over. Tip() is called twice, so it must give the same
    // answer both times.
    if (provider && provider->Tip()) provider->Tip()->Enable();
}

void TipRunner::Stop(ITipProvider* provider) {
    if (provider && provider->Tip()) provider->Tip()->Disable();
}

}  // namespace Game::Tutorials

namespace Game {

void TapTutorial::VisitFields(Engine::FieldVisitor& v) {
    v.Field("fingerScale", fingerScale);
    v.Field("maxIdleTime", maxIdleTime);
    v.Field("showInterval", showInterval);
    v.Field("visibleTime", visibleTime);
}

void TapTutorial::OnDestroy() {
    Stop();
}

void TapTutorial::Enable(Tutorials::TapTargetCallback cb) {
    // Stopping first returns the running finger and zeroes the idle time, so the new target waits
    // the full maxIdleTime.
    Stop();
    callback = std::move(cb);
    SetEnabled(true);
}

void TapTutorial::Disable() {
    Stop();
    SetEnabled(false);
}

void TapTutorial::Stop() {
    if (finger) finger->Stop();
    finger.reset();
    time = 0;
    isPlaying = false;
}

// The callback and the enabled state stay, so the hint comes back after another maxIdleTime.
void TapTutorial::Reset() {
    Stop();
}

void TapTutorial::CheckTime() {
    if (isPlaying || time < maxIdleTime) return;
    isPlaying = true;
    ShowFinger();
}

void TapTutorial::ShowFinger() {
    if (finger) finger->Stop();
    auto tap = std::make_shared<::Tap>(callback ? callback() : Engine::Vector3{}, true);
    // The taps loop without end, so the hint's length is set by visibleTime in Update and not by
    // the gesture.
    tap->SetLoops(-1);
    finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(tap);
    if (Kormo_Tutorials::Finger* f = finger->FingerTransform())
        f->transform()->SetLocalScale(Engine::Vector3{fingerScale, fingerScale, fingerScale});
    finger->Play();
    phase_ = Phase::Visible;
    phaseTime_ = 0;
}

void TapTutorial::Update() {
    const float delta = Engine::Time::deltaTime();
    // Idle time counts only while no hint runs. Once isPlaying is set, the phases below take over
    // until Stop clears it.
    if (!isPlaying) {
        time += delta;
        CheckTime();
        return;
    }
    // The hint's rhythm: shown for visibleTime, away for showInterval, one frame, again.
    phaseTime_ += delta;
    // With visibleTime 2 and showInterval 1 the finger leaves at 2 seconds, the Away phase ends at
    // 3, and the next update shows it again.
    switch (phase_) {
        case Phase::Visible:
            if (phaseTime_ >= visibleTime) {
                if (finger) finger->Stop();
                phase_ = Phase::Away;
                phaseTime_ = 0;
            }
            break;
        case Phase::Away:
            if (phaseTime_ >= showInterval) {
                phase_ = Phase::Frame;
                phaseTime_ = 0;
            }
            break;
        case Phase::Frame:
            // ShowFinger sets the phase back to Visible and its time to 0, so this phase lasts a
            // single update.
            ShowFinger();
            break;
    }
}

}  // namespace Game
