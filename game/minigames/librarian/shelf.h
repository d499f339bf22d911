// The shelves of the library and the shelf choice: a shelf shows the cover of the book it
// holds and reports taps; the stage listens to every shelf while the child looks for the
// wanted book (a wrong shelf only sounds) and, after a while without the right tap, shows a
// finger tapping the right shelf.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "game/minigames/librarian/library_records.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/blinking_tap.h"

namespace Game::Librarian {

class Shelf : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Shelf, "Game.Librarian.Shelf")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // While enabled, a tap on the click handler raises OnTouch with this shelf.
    void OnEnable() override;
    void OnDisable() override;

    // Keeps the book and shows its upright cover.
    void SetBook(const BookInfo& info);

    Engine::Handle<Engine::SpriteRenderer> bookCover;
    Engine::Handle<PointerClickHandler> clickHandler;
    BookInfo Info;
    Engine::Event<void(Shelf&)> OnTouch;

private:
    void Touch();
};

class FindShelfTip;

class TouchShelf : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TouchShelf, "Game.Librarian.TouchShelf")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A stage left mid-run stops its timer and tip and leaves the shelves.
    void OnDestroy() override;

    // Waits for a tap on `target`: starts the idle timer (its expiry starts the tip on the
    // target) and listens to every shelf; taps on the others play the mistake sound. The
    // right tap stops the timer, the tip and the listening, then calls onComplete once.
    void Run(Shelf* target, std::function<void()> onComplete);
    void Mistake();

    std::vector<Engine::Handle<Shelf>> shelfs;
    Engine::Handle<SoundBase> mistakeSound;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<FindShelfTip> tip;

    Engine::Handle<Shelf> target;
    std::function<void()> onComplete;

private:
    void Touched(Shelf& shelf);
    void StopWaiting();
};

// The idle tip of the shelf choice: a finger tapping the shelf, shown for tapRepeats taps,
// hidden for hidenTime, again, until stopped.
class FindShelfTip : public Tutorials::BlinkingTapTip {
    ENGINE_COMPONENT_NAMED(FindShelfTip, "Game.Librarian.FindShelfTip")
    // At the target's position at this moment; a running tip is stopped first.
    void Run(Engine::Transform* target);

    Engine::Handle<Engine::Transform> target;
};

}  // namespace Game::Librarian
