// The school room's board: it slides in, pops its profession buttons in one by one in a new
// random order, waits for a tap (with a finger hint after a while, and a pick of its own
// after a longer while), and shows the chosen profession large.
//
// The board is a world-space canvas, so a button's position is a world point the finger can
// go to. Timings, easings, sounds and lists are scene data; the code's defaults are neutral.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/hub/tap_hint.h"
#include "game/scenes/professions.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/finger.h"

namespace Game::SchoolRoom {

using ProfessionPtr = std::shared_ptr<const Profession>;

// Scene data names profession assets by path ("Professions/Doctor").
void ProfessionListField(Engine::FieldVisitor& visitor, std::string_view name,
                         std::vector<ProfessionPtr>& list);

class ProfessionButton : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ProfessionButton, "Game.SchoolRoom.ProfessionButton")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // Shows the profession's icon on the button's image, activates the button and listens
    // to its clicks.
    void Show(ProfessionPtr profession);
    // Raises OnSelected with this button (a click on the button does).
    void Select();
    const ProfessionPtr& Profession() const { return profession_; }

    Engine::Handle<Engine::Button> button;
    Engine::Event<void(ProfessionButton&)> OnSelected;

private:
    ProfessionPtr profession_;
    Engine::Action clickListener_;
};

class ShowBoard : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ShowBoard, "Game.SchoolRoom.ShowBoard")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Moves the board to the visible point's anchored position over showTime after showDelay
    // (the sound plays when the move starts), then calls onComplete and the event.
    void Run(std::function<void()> onComplete);

    Engine::Handle<Engine::RectTransform> boardTransform;
    Engine::Handle<Engine::RectTransform> boardVisiblePoint;
    float showTime = 0;
    float showDelay = 0;
    Engine::Ease::Type showEase = Engine::Ease::Linear;
    Engine::Handle<Game::Sound> boardShowSound;
    Engine::PersistentEvent onComplete;

private:
    Engine::TweenHandle tween_;
};

class ShowButtons : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ShowButtons, "Game.SchoolRoom.ShowButtons")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Button i gets profession i: its scale goes from 0 to 1 over showTime, one button after
    // the other. Professions beyond the buttons are not shown; buttons beyond the professions
    // stay hidden (logged once).
    void Run(std::vector<ProfessionPtr> data, std::function<void()> onComplete);

    float showTime = 0;
    Engine::Ease::Type showEase = Engine::Ease::Linear;
    std::vector<Engine::Handle<ProfessionButton>> buttons;
    Engine::Handle<Game::Sound> showSound;
    Engine::PersistentEvent onComplete;

private:
    void ShowNext();

    std::vector<ProfessionPtr> data_;
    std::size_t next_ = 0;
    std::function<void()> done_;
    Engine::TweenHandle tween_;
    bool warnedButtons_ = false;
};

class ScaleSelectedButton : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ScaleSelectedButton, "Game.SchoolRoom.ScaleSelectedButton")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The chosen profession's icon, alone and growing to targetScale.
    void Run(ProfessionButton& target);

    std::vector<Engine::Handle<Engine::RectTransform>> roots;
    Engine::Handle<Engine::Image> professionIcon;
    float targetScale = 0;
    float scaleTime = 0;
    Engine::Ease::Type scaleEase = Engine::Ease::Linear;
    Engine::PersistentEvent onComplete;

private:
    Engine::TweenHandle tween_;
};

class SelectProfessionTip : public TapHint {
    ENGINE_COMPONENT_NAMED(SelectProfessionTip, "Game.SchoolRoom.SelectProfessionTip")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Taps a random shown button.
    std::vector<Engine::Handle<ProfessionButton>> buttons;

protected:
    std::shared_ptr<Tap> NextTap() override;
};

class SelectProfession : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SelectProfession, "Game.SchoolRoom.SelectProfession")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // Shows the board and its buttons, then waits for a profession; calls onComplete with it.
    // Only professions whose scenes are in the build are offered.
    void Run(std::function<void(ProfessionPtr)> onComplete);
    // The professions offered on this visit: those of the list whose scenes are built.
    std::vector<ProfessionPtr> Offered();

    std::vector<ProfessionPtr> professions;
    std::vector<Engine::Handle<ProfessionButton>> buttons;
    Engine::Handle<ShowBoard> showBoard;
    Engine::Handle<ShowButtons> showButtons;
    Engine::Handle<ScaleSelectedButton> scaleSelected;
    Engine::Handle<SelectProfessionTip> tip;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<Components::Timer> autoselectTimer;
    ProfessionPtr selected;
    std::function<void(ProfessionPtr)> onComplete;

private:
    void WaitForTouch();
    void AutoSelect();
    void OnSelected(ProfessionButton& button);
    void StopListening();
    std::vector<ProfessionButton*> ShownButtons() const;

    bool waiting_ = false;
    std::set<std::string> leftOut_;
};

}  // namespace Game::SchoolRoom
