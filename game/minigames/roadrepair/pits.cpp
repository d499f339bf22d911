// The pits and the repair stages behind pits.h.
#include "game/minigames/roadrepair/pits.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "framework/utility/utils.h"
#include "game/minigames/roadrepair/fill_pit.h"

namespace Game::RoadRepair {

// Repairs a list of pits one after another in a loop driven by callbacks. FixPits hands the
// remaining pits to SelectPit, drops the chosen one from its list, has ClearPit drill it with taps
// reported by TapOnPit, lets the fill stage close it, and begins again until the list is empty.
// SelectPit, ClearPit and FixPits each hold their callback in a member and empty that member
// before the call, so one run reports once. Closures that may outlive their component carry a
// handle and test it before touching anything.
void Pit::VisitFields(Engine::FieldVisitor& v) {
    v.Field("cracks", cracks);
    v.Field("hideTimeWhenComplete", hideTimeWhenComplete);
    v.Field("steamParticles", steamParticles);
    v.Field("pitRenderer", pitRenderer);
    v.Field("clickHandler", clickHandler);
    v.Field("PlayerPosition", PlayerPosition);
}

void Pit::Awake() {
    if (!cracks.empty()) UpdateSprite(Kormo::Utils::GetRandomElement(cracks));
}

void Pit::OnEnable() {
    if (clickHandler) clickHandler->OnClick.Add({this, &Pit::Clicked});
}

void Pit::OnDisable() {
    if (clickHandler) clickHandler->OnClick.Remove({this, &Pit::Clicked});
}

void Pit::Clicked() {
    OnClick.Invoke(*this);
}

void Pit::Hide() {
    gameObject()->SetActive(false);
}

void Pit::Complete() {
    if (steamParticles) steamParticles->Play();
    // Switched off before the fade starts, so the pit takes no further taps while it is still
    // visible.
    if (clickHandler) clickHandler->Disable();
    // The closure holds the object's handle instead of this, so it can check that the object still
    // exists when the delay or the fade ends.
    Engine::Handle<Engine::GameObject> go(gameObject());
    const auto gone = [go] {
        if (go) go->SetActive(false);
    };
    // With no renderer there is nothing to fade, yet the object still goes after the same time.
    if (!pitRenderer) {
        Engine::Tween::DelayedCall(hideTimeWhenComplete, gone, false, gameObject());
        return;
    }
    Engine::Tween::Fade(pitRenderer.Get(), 0, hideTimeWhenComplete)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()))
        .OnComplete(gone);
}

void Pit::UpdateSprite(const std::string& sprite) {
    if (pitRenderer) pitRenderer->SetSprite(sprite);
}

void SelectPit::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tip", tip);
}

void SelectPit::OnDestroy() {
    StopListening();
}

void SelectPit::Run(const std::vector<Engine::Handle<Pit>>& avaiblePits, std::function<void(Pit*)> callback) {
    // Has to come before the list is cleared: the old list is the only record of which pits carry
    // this listener, and pits dropped from it unheard would go on calling Selected.
    StopListening();
    pits.clear();
    for (const auto& p : avaiblePits)
        if (p) pits.push_back(p);
    onSelected = std::move(callback);
    if (pits.empty()) {
        Engine::Log::Error("SelectPit on '" + gameObject()->name() + "': no pit to choose from");
        return;
    }
    if (tip) tip->Show(Kormo::Utils::GetRandomElement(pits)->transform());
    for (const auto& p : pits) p->OnClick.Add({this, &SelectPit::Selected});
}

void SelectPit::StopTip() {
    if (tip) tip->Hide();
}

void SelectPit::StopListening() {
    for (const auto& p : pits)
        if (p) p->OnClick.Remove({this, &SelectPit::Selected});
}

void SelectPit::Selected(Pit& pit) {
    StopListening();
    StopTip();
    // The callback may run the next selection, which sets a new one: move it out first.
    auto selected = std::move(onSelected);
    onSelected = nullptr;
    if (selected) selected(&pit);
}

void TapOnPit::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tip", tip);
}

void TapOnPit::Run(Pit* pit) {
    // Unhooks the previous pit while target still names it; after the assignment below its
    // listener could no longer be found. A null pit therefore leaves the stage stopped.
    Stop();
    target = Engine::Handle<Pit>(pit);
    if (!pit) return;
    if (tip) {
        tip->tapTransform = Engine::Handle<Engine::Transform>(pit->transform());
        tip->ResetTip();
    }
    pit->OnClick.Add({this, &TapOnPit::Tapped});
}

void TapOnPit::Stop() {
    if (tip) tip->Stop();
    if (target) target->OnClick.Remove({this, &TapOnPit::Tapped});
    target.Reset();
}

void TapOnPit::Tapped(Pit& pit) {
    if (target.Get() != &pit) return;
    // Done before the event, because a listener may call Stop, as ClearPit does, and that must
    // have the last word on the tip.
    if (tip) tip->ResetTip();
    OnTap.Invoke();
}

void ClearPit::VisitFields(Engine::FieldVisitor& v) {
    v.Field("oneTapWorkTime", oneTapWorkTime);
    v.Field("pitStages", pitStages);
    v.Field("player", player);
    v.Field("tapStage", tapStage);
    v.Field("particles", particles);
    v.Field("drillSound", drillSound);
}

void ClearPit::OnDestroy() {
    if (tapStage) tapStage->OnTap.Remove({this, &ClearPit::Tapped});
    if (drillSound) drillSound->Stop();
    RoutineHost::OnDestroy();
}

void ClearPit::Run(Pit* pit, std::function<void()> completeCallback) {
    stages = 0;
    target = Engine::Handle<Pit>(pit);
    onComplete = std::move(completeCallback);
    Engine::Handle<ClearPit> self(this);
    // Shared by the normal walk and by the case without a repairman, in which it goes straight to
    // waiting for taps.
    const auto drillOut = [self] {
        if (!self) return;
        if (!self->player) {
            self->WaitForTap();
            return;
        }
        self->player->ShowDrill([self] {
            if (self) self->WaitForTap();
        });
    };
    if (!player || !pit) {
        Engine::Log::Error("ClearPit on '" + gameObject()->name() + "': " +
                           (pit ? "no repairman; the pit waits for taps at once" : "no pit to drill"));
        if (pit) drillOut();
        return;
    }
    player->MoveTo(pit->PlayerPosition.Get()).OnComplete(drillOut);
}

void ClearPit::Complete() {
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void ClearPit::WaitForTap() {
    if (stages >= pitStages.size()) {
        // No stage sprite is left to show (none in the data): the pit counts as drilled.
        if (player) player->HideDrill(nullptr);
        Complete();
        return;
    }
    if (!tapStage) {
        Engine::Log::Error("ClearPit on '" + gameObject()->name() +
                           "': no tap stage; drilling goes on by itself");
        Tapped();
        return;
    }
    tapStage->OnTap.Add({this, &ClearPit::Tapped});
    tapStage->Run(target.Get());
}

void ClearPit::Tapped() {
    if (tapStage) {
        // The listener goes before the work begins, so a tap during drilling cannot start a second
        // Work; WaitForTap adds it again for the next stage.
        tapStage->OnTap.Remove({this, &ClearPit::Tapped});
        tapStage->Stop();
    }
    StartCoroutine(Work());
}

Engine::Routine ClearPit::Work() {
    if (particles && target) {
        Engine::Transform* p = particles->transform();
        p->SetPosition(target->Position());
    }
    if (player) player->Drill();
    if (particles) particles->Play();
    if (drillSound) drillSound->Play();
    // Counts down by frame time, so the work ends on the first frame that reaches zero: 1 second
    // at 0.25 per frame takes four yields. A time of zero or less skips the loop.
    timer = oneTapWorkTime;
    while (timer > 0) {
        co_yield nullptr;
        timer -= Engine::Time::deltaTime();
    }
    if (player) player->Idle();
    if (particles) particles->Stop();
    if (drillSound) drillSound->Stop();
    // stages is both the number of finished taps and the index of the next sprite. With three
    // sprites the taps show 0, 1 and 2; the third raises stages to 3, which ends the drilling.
    if (target && stages < pitStages.size()) target->UpdateSprite(pitStages[stages]);
    ++stages;
    if (stages < pitStages.size()) {
        WaitForTap();
        co_return;
    }
    // No callback is passed, so Complete does not wait for the drill to be put away and the next
    // stage starts meanwhile.
    if (player) player->HideDrill(nullptr);
    Complete();
}

void FixPits::VisitFields(Engine::FieldVisitor& v) {
    v.Field("repairman", repairman);
    v.Field("selectPitStage", selectPitStage);
    v.Field("clearPitStage", clearPitStage);
    v.Field("fillPitStage", fillPitStage);
    v.Field("progress", progress);
}

void FixPits::Run(const std::vector<Engine::Handle<Pit>>& list, std::function<void()> completeCallback) {
    pits = list;
    // Empty handles are removed first, because EndLoop takes a non-empty list to mean that there
    // is another pit to choose.
    std::erase_if(pits, [](const Engine::Handle<Pit>& p) { return !p; });
    onComplete = std::move(completeCallback);
    filled_ = 0;
    if (progress) progress->Show();
    Select();
}

void FixPits::Select() {
    if (pits.empty() || !selectPitStage) {
        if (!pits.empty())
            Engine::Log::Error("FixPits on '" + gameObject()->name() +
                               "': no pit choice stage; the pits stay as they are");
        // Needed to end the loop: with pits left, EndLoop would call Select again, which would
        // come back here without end.
        pits.clear();
        EndLoop();
        return;
    }
    Engine::Handle<FixPits> self(this);
    selectPitStage->Run(pits, [self](Pit* pit) {
        if (self) self->Selected(pit);
    });
}

void FixPits::Selected(Pit* pit) {
    current = Engine::Handle<Pit>(pit);
    // The pit leaves the list when it is chosen, not when it is filled, so the next round cannot
    // offer it again; current keeps it for Fill.
    std::erase_if(pits, [pit](const Engine::Handle<Pit>& p) { return p.Get() == pit; });
    Engine::Handle<FixPits> self(this);
    if (!clearPitStage) {
        Fill();
        return;
    }
    clearPitStage->Run(pit, [self] {
        if (self) self->Fill();
    });
}

void FixPits::Fill() {
    Engine::Handle<FixPits> self(this);
    const auto filled = [self] {
        if (!self) return;
        // The index is the order of filling, not the pit's place in the list: the first pit
        // finished ticks 0 whichever one the child chose, the second ticks 1.
        if (self->progress) self->progress->Complete(self->filled_);
        ++self->filled_;
        self->EndLoop();
    };
    if (!fillPitStage) {
        filled();
        return;
    }
    fillPitStage->Run(current.Get(), filled);
}

void FixPits::EndLoop() {
    if (!pits.empty()) {
        Select();
        return;
    }
    if (repairman) repairman->MoveOut();
    if (progress) progress->Hide();
    // Moved out and cleared first, so the callback may call Run again without its new callback
    // being wiped afterwards.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

}  // namespace Game::RoadRepair
