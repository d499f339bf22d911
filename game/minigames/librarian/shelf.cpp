// The shelves, the shelf choice and its tip behind shelf.h.
#include "game/minigames/librarian/shelf.h"

#include <string>

#include "engine/core/log.h"
#include "engine/render/sprite.h"

namespace Game::Librarian {

// Shelf

void Shelf::VisitFields(Engine::FieldVisitor& v) {
    v.Field("bookCover", bookCover);
    v.Field("clickHandler", clickHandler);
}

void Shelf::OnEnable() {
    // OnDisable removes this listener with an equal delegate built from the same object and
    // method, so the two lines must stay a matching pair; otherwise the listener would outlast the
    // disabling.
    if (clickHandler) clickHandler->OnClick.Add(Engine::Action(this, &Shelf::Touch));
}

void Shelf::OnDisable() {
    if (clickHandler) clickHandler->OnClick.Remove(Engine::Action(this, &Shelf::Touch));
}

void Shelf::SetBook(const BookInfo& info) {
    Info = info;
    if (bookCover) bookCover->SetSprite(info.cover);
}

void Shelf::Touch() {
    OnTouch.Invoke(*this);
}

// TouchShelf

void TouchShelf::VisitFields(Engine::FieldVisitor& v) {
    v.Field("shelfs", shelfs);
    v.Field("mistakeSound", mistakeSound);
    v.Field("idleTimer", idleTimer);
    v.Field("tip", tip);
}

void TouchShelf::OnDestroy() {
    StopWaiting();
    onComplete = nullptr;
}

void TouchShelf::Run(Shelf* shelf, std::function<void()> callback) {
    target = Engine::Handle<Shelf>(shelf);
    onComplete = std::move(callback);
    if (!shelf) {
        // Nothing to look for: the stage ends at once rather than wait for ever.
        Engine::Log::Error("TouchShelf on '" + gameObject()->name() +
                           "': no target shelf; the choice ends at once");
        // The callback is moved out and the member cleared before the call, so a callback that
        // calls Run again keeps the one it has just set.
        auto done = std::move(onComplete);
        onComplete = nullptr;
        if (done) done();
        return;
    }
    if (idleTimer) {
        // The timer's callback holds a handle, not a bare pointer, and looks up the tip and target
        // at expiry, so a stage or shelf destroyed meanwhile is passed over.
        Engine::Handle<TouchShelf> self(this);
        idleTimer->Run(
            [self] {
                if (self && self->tip && self->target) self->tip->Run(self->target->transform());
            },
            gameObject());
    }
    for (const auto& s : shelfs)
        if (s) s->OnTouch.Add(Engine::Delegate<void(Shelf&)>(this, &TouchShelf::Touched));
}

void TouchShelf::Mistake() {
    if (mistakeSound) mistakeSound->Play();
}

void TouchShelf::Touched(Shelf& shelf) {
    // Shelves are matched by object, not by book. A wrong tap leaves the timer and the listeners
    // as they are.
    if (&shelf != target.Get()) {
        Mistake();
        return;
    }
    // Listening ends before the callback runs; the other way round, a callback that starts the
    // next choice would lose its new listeners here.
    StopWaiting();
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void TouchShelf::StopWaiting() {
    if (idleTimer) idleTimer->Stop();
    if (tip) tip->Stop();
    for (const auto& s : shelfs)
        if (s) s->OnTouch.Remove(Engine::Delegate<void(Shelf&)>(this, &TouchShelf::Touched));
}

// FindShelfTip

void FindShelfTip::Run(Engine::Transform* at) {
    // Stopping comes before the null check, so Run with null just ends a running tip.
    Stop();
    target = Engine::Handle<Engine::Transform>(at);
    if (!at) return;
    MakeFinger(at->position());
    PlayFinger();
}

}  // namespace Game::Librarian
