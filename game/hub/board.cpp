// The board behind board.h.
#include "game/hub/board.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "framework/utility/utils.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/primitives.h"

namespace Game::SchoolRoom {

// Runs the choice of a profession in the hub, from the board sliding in to one chosen profession
// handed to a callback. SelectProfession drives the steps: it filters and shuffles its
// professions, lets ShowBoard move the board, lets ShowButtons pop the buttons up one after
// another, and then waits for a tap or for the autoselect timer. Each step gets the next one as a
// callback, and a missing ShowBoard or ShowButtons is skipped. The profession held by each
// ProfessionButton is the shared state: waiting, the tap hint and the final picture all read it.
void ProfessionListField(Engine::FieldVisitor& v, std::string_view name, std::vector<ProfessionPtr>& list) {
    std::vector<std::string> paths;
    for (const ProfessionPtr& p : list) paths.push_back(p ? p->path() : std::string());
    const std::vector<std::string> before = paths;
    v.Field(name, paths);
    if (paths == before) return;
    list.clear();
    for (const std::string& path : paths)
        if (ProfessionPtr p = Profession::Load(path)) list.push_back(std::move(p));
}

// ---- ProfessionButton -----------------------------------------------------------------------

void ProfessionButton::VisitFields(Engine::FieldVisitor& v) {
    v.Field("button", button);
}

void ProfessionButton::OnDestroy() {
    // The listener is bound to this object, while the button is held by handle and may already be
    // gone, so it is unregistered only where the button still resolves.
    if (Engine::Button* b = button.Get(); b && clickListener_) b->onClick.RemoveListener(clickListener_);
}

void ProfessionButton::Show(ProfessionPtr profession) {
    // Stored before the button is checked, so even a slot without a button counts as holding a
    // profession in ShownButtons.
    profession_ = std::move(profession);
    Engine::Button* b = button.Get();
    if (!b) {
        Engine::Log::Warning("ProfessionButton on '" + gameObject()->name() + "': no button to show");
        return;
    }
    if (Engine::Image* image = b->GetComponent<Engine::Image>(); image && profession_) {
        image->sprite = profession_->Icon().texture();
        image->spriteRect = profession_->Icon().rect();
    }
    b->gameObject()->SetActive(true);
    gameObject()->SetActive(true);
    // The slot is named after what it shows ("Profession Librarian"), in the hierarchy and for
    // input scripts, since the board deals the professions out in a shuffled order.
    if (profession_) gameObject()->SetName("Profession " + std::string(profession_->name()));
    // The listener is made once and kept, so that the same one can be removed later. Removing it
    // before adding it leaves one registration however often Show runs; otherwise a slot shown
    // twice would report each tap twice.
    if (!clickListener_) clickListener_ = Engine::Action(this, &ProfessionButton::Select);
    b->onClick.RemoveListener(clickListener_);
    b->onClick.AddListener(clickListener_);
}

void ProfessionButton::Select() {
    OnSelected.Invoke(*this);
}

// ---- ShowBoard ------------------------------------------------------------------------------

void ShowBoard::VisitFields(Engine::FieldVisitor& v) {
    v.Field("boardTransform", boardTransform);
    v.Field("boardVisiblePoint", boardVisiblePoint);
    v.Field("showTime", showTime);
    v.Field("showDelay", showDelay);
    v.Field("showEase", showEase, EaseValues());
    v.Field("boardShowSound", boardShowSound);
    v.Field("onComplete", onComplete);
}

void ShowBoard::Run(std::function<void()> done) {
    // Both ways out of Run end here, so a board that cannot be moved still lets the caller's next
    // step happen. The scene's onComplete event goes before the caller's callback.
    auto finish = [this, done = std::move(done)] {
        onComplete.Invoke();
        if (done) done();
    };
    Engine::RectTransform* board = boardTransform.Get();
    Engine::RectTransform* visible = boardVisiblePoint.Get();
    if (!board || !visible) {
        Engine::Log::Warning("ShowBoard on '" + gameObject()->name() + "': no board or no visible point");
        finish();
        return;
    }
    tween_.Kill();
    // The handle is copied into the start callback and resolved only when the slide begins, after
    // showDelay, so a sound destroyed in the meantime is skipped.
    Engine::Handle<Game::Sound> sound = boardShowSound;
    tween_ = Engine::Tween::AnchorPos(board, visible->anchoredPosition, showTime)
                 .SetDelay(showDelay)
                 .SetEase(showEase)
                 .SetLink(this)
                 .OnStart([sound] {
                     if (Game::Sound* s = sound.Get()) s->Play();
                 })
                 .OnComplete(std::move(finish));
}

// ---- ShowButtons ----------------------------------------------------------------------------

void ShowButtons::VisitFields(Engine::FieldVisitor& v) {
    v.Field("showTime", showTime);
    v.Field("showEase", showEase, EaseValues());
    v.Field("buttons", buttons);
    v.Field("showSound", showSound);
    v.Field("onComplete", onComplete);
}

void ShowButtons::Run(std::vector<ProfessionPtr> data, std::function<void()> done) {
    // The old tween is stopped before the state is replaced, since its completion calls ShowNext
    // and would advance the new sequence out of turn.
    tween_.Kill();
    data_ = std::move(data);
    done_ = std::move(done);
    next_ = 0;
    // With 5 buttons and 3 professions, slots 0 to 2 are filled and slots 3 and 4 are not touched.
    // The flag limits the warning to once per component. In the opposite case the surplus
    // professions are left out without a message.
    if (buttons.size() > data_.size() && !warnedButtons_) {
        warnedButtons_ = true;
        Engine::Log::Warning("ShowButtons on '" + gameObject()->name() + "': " +
                             std::to_string(buttons.size()) + " buttons for " + std::to_string(data_.size()) +
                             " professions; the buttons without one stay hidden");
    }
    ShowNext();
}

void ShowButtons::ShowNext() {
    // Each call shows one button and returns; the end of its tween calls ShowNext again, with
    // next_ as the cursor between calls. A null button uses up its index and with it the
    // profession there: three slots with the middle one null show professions 0 and 2. When either
    // list runs out, the loop falls through to the completion below.
    while (next_ < buttons.size() && next_ < data_.size()) {
        const std::size_t i = next_++;
        ProfessionButton* button = buttons[i].Get();
        if (!button) continue;
        // Scaled to zero before Show activates the object, so that the button grows from nothing
        // and does not appear at its full size first.
        button->transform()->SetLocalScale(Engine::Vector3::Zero());
        button->Show(data_[i]);
        if (Game::Sound* s = showSound.Get()) s->Play();
        tween_ = Engine::Tween::Scale(button->transform(), 1.f, showTime)
                     .SetEase(showEase)
                     .SetLink(this)
                     .OnComplete([this] { ShowNext(); });
        return;
    }
    onComplete.Invoke();
    // Moved into a local so that the callback stays alive while it runs, even if it calls Run
    // again and done_ is replaced.
    if (auto done = std::move(done_)) done();
}

// ---- ScaleSelectedButton --------------------------------------------------------------------

void ScaleSelectedButton::VisitFields(Engine::FieldVisitor& v) {
    v.Field("roots", roots);
    v.Field("professionIcon", professionIcon);
    v.Field("targetScale", targetScale);
    v.Field("scaleTime", scaleTime);
    v.Field("scaleEase", scaleEase, EaseValues());
    v.Field("onComplete", onComplete);
}

void ScaleSelectedButton::Run(ProfessionButton& target) {
    Engine::Image* icon = professionIcon.Get();
    if (icon && target.Profession()) {
        icon->sprite = target.Profession()->Icon().texture();
        icon->spriteRect = target.Profession()->Icon().rect();
    }
    // The roots are hidden before the icon is activated, so an icon that is itself one of the
    // roots still ends up active.
    for (const auto& root : roots)
        if (Engine::RectTransform* r = root.Get()) r->gameObject()->SetActive(false);
    if (!icon) {
        Engine::Log::Warning("ScaleSelectedButton on '" + gameObject()->name() + "': no icon to show");
        return;
    }
    icon->gameObject()->SetActive(true);
    tween_.Kill();
    tween_ = Engine::Tween::Scale(icon->transform(), targetScale, scaleTime)
                 .SetEase(scaleEase)
                 .SetLink(this)
                 .OnComplete([this] { onComplete.Invoke(); });
}

// ---- SelectProfessionTip --------------------------------------------------------------------

void SelectProfessionTip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("buttons", buttons);
    TapHint::VisitFields(v);
}

std::shared_ptr<Tap> SelectProfessionTip::NextTap() {
    std::vector<ProfessionButton*> shown;
    // Stricter than ShownButtons: the button must also be active in the hierarchy, so the hint
    // does not point at one that is hidden. With no candidate the result is null.
    for (const auto& b : buttons)
        if (ProfessionButton* button = b.Get();
            button && button->Profession() && button->gameObject()->activeInHierarchy())
            shown.push_back(button);
    if (shown.empty()) return nullptr;
    return std::make_shared<Tap>(Kormo::Utils::GetRandomElement(shown)->gameObject(), scaleOnTap);
}

// ---- SelectProfession -----------------------------------------------------------------------

void SelectProfession::VisitFields(Engine::FieldVisitor& v) {
    ProfessionListField(v, "professions", professions);
    v.Field("buttons", buttons);
    v.Field("showBoard", showBoard);
    v.Field("showButtons", showButtons);
    v.Field("scaleSelected", scaleSelected);
    v.Field("tip", tip);
    v.Field("idleTimer", idleTimer);
    v.Field("autoselectTimer", autoselectTimer);
}

void SelectProfession::OnDestroy() {
    StopListening();
}

std::vector<ProfessionPtr> SelectProfession::Offered() {
    std::vector<ProfessionPtr> offered;
    for (const ProfessionPtr& p : professions) {
        if (!p) continue;
        const std::string_view scene = Kormo::SceneName(p->TargetScene());
        // A profession needs a target scene other than None that is also in the build list. The
        // others are logged once per path: insert reports true only for a path not yet in
        // leftOut_, so later visits stay quiet.
        if (p->TargetScene() != Kormo::Scenes::None && Engine::SceneManager::BuildIndexOf(scene) >= 0) {
            offered.push_back(p);
        } else if (leftOut_.insert(p->path()).second) {
            Engine::Log::Info("SelectProfession: " + p->path() + " is not offered: its scene '" +
                              std::string(scene) + "' is not in the build");
        }
    }
    return offered;
}

void SelectProfession::Run(std::function<void(ProfessionPtr)> done) {
    onComplete = std::move(done);
    selected = nullptr;
    // The board and the buttons may live on other objects: the steps hold this one weakly.
    const Engine::Handle<SelectProfession> self(this);
    auto buttonsStep = [self] {
        SelectProfession* me = self.Get();
        if (!me) return;
        // A copy: the scene data's list keeps its order for the next visit.
        std::vector<ProfessionPtr> offered = me->Offered();
        Kormo::Utils::ShuffleThis(offered);
        if (offered.empty()) Engine::Log::Warning("SelectProfession: no profession to offer");
        // Without a ShowButtons step no professions are dealt out here, and waiting starts at once
        // on the buttons that already hold one.
        if (ShowButtons* show = me->showButtons.Get())
            show->Run(std::move(offered), [self] {
                if (SelectProfession* waiting = self.Get()) waiting->WaitForTouch();
            });
        else
            me->WaitForTouch();
    };
    if (ShowBoard* board = showBoard.Get())
        board->Run(std::move(buttonsStep));
    else
        buttonsStep();
}

std::vector<ProfessionButton*> SelectProfession::ShownButtons() const {
    std::vector<ProfessionButton*> shown;
    for (const auto& b : buttons)
        if (ProfessionButton* button = b.Get(); button && button->Profession()) shown.push_back(button);
    return shown;
}

void SelectProfession::WaitForTouch() {
    const std::vector<ProfessionButton*> shown = ShownButtons();
    // With nothing to tap, no listener is added and no timer is started, so onComplete is not
    // called from here.
    if (shown.empty()) return;
    // Set before the listeners and timers are in place, because OnSelected and AutoSelect ignore
    // everything while it is false.
    waiting_ = true;
    for (ProfessionButton* button : shown)
        button->OnSelected.Add(
            Engine::Delegate<void(ProfessionButton&)>(this, &SelectProfession::OnSelected));
    if (Components::Timer* t = idleTimer.Get())
        t->Run(Engine::Action([tipHandle = tip] {
                   if (SelectProfessionTip* hint = tipHandle.Get()) hint->Run();
               }),
               this);
    if (Components::Timer* t = autoselectTimer.Get())
        t->Run(Engine::Action(this, &SelectProfession::AutoSelect), this);
}

void SelectProfession::AutoSelect() {
    const std::vector<ProfessionButton*> shown = ShownButtons();
    if (!waiting_ || shown.empty()) return;
    // Takes the same path as a tap, so the timers, the hint and the listeners are wound up in one
    // place.
    OnSelected(*Kormo::Utils::GetRandomElement(shown));
}

void SelectProfession::OnSelected(ProfessionButton& button) {
    if (!waiting_) return;
    // Cleared first, so that the first choice wins: a second tap or a late autoselect returns at
    // the check above.
    waiting_ = false;
    if (Components::Timer* t = idleTimer.Get()) t->Stop();
    if (SelectProfessionTip* hint = tip.Get()) hint->Stop();
    if (Components::Timer* t = autoselectTimer.Get()) t->Stop();
    selected = button.Profession();
    if (ScaleSelectedButton* display = scaleSelected.Get()) display->Run(button);
    StopListening();
    // Comes last, so the receiver is called with selected set, the timers and the hint stopped and
    // the listeners removed.
    if (onComplete) onComplete(selected);
}

void SelectProfession::StopListening() {
    // Built from the same object and method as in WaitForTouch; the two must stay alike for Remove
    // to find the entry. It goes through all buttons, not just the shown ones, and also runs from
    // OnDestroy when nothing may have been added.
    const Engine::Delegate<void(ProfessionButton&)> listener(this, &SelectProfession::OnSelected);
    for (const auto& b : buttons)
        if (ProfessionButton* button = b.Get()) button->OnSelected.Remove(listener);
}

}  // namespace Game::SchoolRoom
