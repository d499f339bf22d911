// The roller and the line painter behind roll_pits.h.
#include "game/minigames/roadrepair/roll_pits.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "game/tutorials/primitives.h"

namespace Game::RoadRepair {

namespace {

// Runs the two stages the player plays by dragging: a roller over each pit in turn, then a line
// painter across the road. In both, the vehicle drives to an origin, Arrived adds the drag
// handlers, and dragging moves it until it reaches its goal. The handlers then come off before it
// drives out by itself, or the pointer would go on moving it. The idle timer, reset by dragging,
// plays a finger tutorial, and the completion callback is called once the last drive is over.
std::unique_ptr<Kormo_Tutorials::FingerTutorial> FingerDrag(Engine::Vector3 from, Engine::Vector3 to,
                                                            float time) {
    auto drag = std::make_shared<::Drag>(from, to, time);
    auto tutorial = std::make_unique<Kormo_Tutorials::FingerTutorial>(drag);
    tutorial->Play();
    return tutorial;
}

}  // namespace

void RollPitsTutorial::VisitFields(Engine::FieldVisitor& v) {
    v.Field("fingerMoveTime", fingerMoveTime);
    v.Field("fingerOffset", fingerOffset);
    v.Field("roller", roller);
    v.Field("leftPoint", leftPoint);
    v.Field("rightPoint", rightPoint);
    v.Field("beepSound", beepSound);
}

void RollPitsTutorial::Play(bool fromLeftToRight) {
    if (beepSound) beepSound->Play();
    // The finger points the way the roller must go. It keeps the roller's height and takes x and z
    // from the far point, so the gesture is level even if that point lies higher or lower.
    const Engine::Handle<Engine::Transform>& point = fromLeftToRight ? rightPoint : leftPoint;
    if (!roller || !point) return;
    const Engine::Vector3 start = roller->position();
    const Engine::Vector3 far = point->position();
    // Destroys the old finger before the new one is built; assignment alone would have both alive
    // for a moment.
    tutorial.reset();
    tutorial = FingerDrag(start + fingerOffset, Engine::Vector3{far.x, start.y, far.z} + fingerOffset,
                          fingerMoveTime);
}

void RollPitsTutorial::Stop() {
    if (tutorial) tutorial->Stop();
}

void RollPits::VisitFields(Engine::FieldVisitor& v) {
    v.Field("roller", roller);
    v.Field("dragger", dragger);
    v.Field("leftOrigin", leftOrigin);
    v.Field("rightOrigin", rightOrigin);
    v.Field("idleTimer", idleTimer);
    v.Field("tutorial", tutorial);
    v.Field("fromLeftToRight", fromLeftToRight);
}

void RollPits::Run(const std::vector<Engine::Handle<Pit>>& list, std::function<void()> completeCallback) {
    pits = list;
    std::erase_if(pits, [](const Engine::Handle<Pit>& p) { return !p; });
    onComplete = std::move(completeCallback);
    index = 0;
    if (!roller || !leftOrigin || !rightOrigin || !dragger) {
        Engine::Log::Error("RollPits on '" + gameObject()->name() +
                           "' lacks its roller, its dragger or an origin; the pits are left as they are");
        // Emptying the list leads into the branch below, so a stage that isn't fully set up still
        // calls its callback and the game goes on.
        pits.clear();
    }
    if (pits.empty()) {
        Finish();
        return;
    }
    roller->Show();
    Enter();
}

void RollPits::Enter() {
    current = pits[index];
    const Engine::Vector3 at = roller->Position();
    const float y = current->Position().y;
    // The roller is put on the pit's row before it drives, so it comes in level. For a roller at
    // (12, 0) and a pit at y -2, it starts from (12, -2) and heads for the origin's x at y -2.
    roller->UpdatePosition({at.x, y});
    const Engine::Vector3 origin = (fromLeftToRight ? leftOrigin : rightOrigin)->position();
    Engine::Handle<RollPits> self(this);
    roller->MoveTo({origin.x, y, origin.z}).OnComplete([self] {
        if (self) self->Arrived();
    });
}

void RollPits::Arrived() {
    if (idleTimer) {
        idleTimer->Reset();
        idleTimer->Run({this, &RollPits::PlayTutorial}, gameObject());
    }
    roller->Stop();
    // Removing first keeps each handler registered once, however often Arrived runs.
    StopListening();
    dragger->On_DragBegin.Add({this, &RollPits::DragBegin});
    dragger->On_Drag.Add({this, &RollPits::Drag});
    dragger->On_DragEnd.Add({this, &RollPits::DragEnd});
}

void RollPits::StopListening() {
    if (!dragger) return;
    dragger->On_DragBegin.Remove({this, &RollPits::DragBegin});
    dragger->On_Drag.Remove({this, &RollPits::Drag});
    dragger->On_DragEnd.Remove({this, &RollPits::DragEnd});
}

void RollPits::DragBegin(PointerDragHandler&, Engine::Vector3 pointer) {
    // Keeps the grip where the player took hold, so the roller doesn't jump to the pointer. Roller
    // at x 2 and pointer at 3 give an offset of -1; a pointer moved to 5 then puts the roller at
    // 4.
    dragOffset = roller->Position() - pointer;
    roller->Move();
}

void RollPits::Drag(PointerDragHandler&, Engine::Vector3 pointer) {
    if (idleTimer) idleTimer->Reset();
    // Held between the origins, which needs the left one to lie at or below the right one in x.
    // With origins at -6 and 6, a wanted x of 8 becomes 6.
    const float x = std::clamp(pointer.x + dragOffset.x, leftOrigin->position().x, rightOrigin->position().x);
    roller->UpdatePosition({x, roller->Position().y});
    if (!current) return;
    const float pitX = current->Position().x;
    // The roller has to pass the pit's centre in the direction of travel: going right over a pit
    // at x 1, reaching 1 isn't enough but 1.1 is. A pit at or beyond the far origin could not be
    // passed.
    if ((fromLeftToRight && x > pitX) || (!fromLeftToRight && x < pitX)) Rolled();
}

void RollPits::DragEnd(PointerDragHandler&, Engine::Vector3) {
    roller->Stop();
}

void RollPits::Rolled() {
    if (idleTimer) idleTimer->Stop();
    StopListening();
    // Read before Complete, so nothing Complete does to the pit can alter the row the roller
    // leaves on.
    const float y = current->Position().y;
    current->Complete();
    // Ends 5 units past the far origin: with the right origin at x 6, a pass to the right ends at
    // 11.
    const float x = fromLeftToRight ? rightOrigin->position().x + 5 : leftOrigin->position().x - 5;
    Engine::Handle<RollPits> self(this);
    roller->MoveTo({x, y, roller->Position().z}).OnComplete([self] {
        if (self) self->DrivenOut();
    });
}

void RollPits::DrivenOut() {
    // The roller now stands on the far side, so the next pass starts there and runs back. Three
    // pits begun from the left go right, left, right. The flag and the roller's Flip must change
    // together, or it would drive backwards.
    fromLeftToRight = !fromLeftToRight;
    roller->Flip();
    ++index;
    if (index < pits.size()) {
        Enter();
        return;
    }
    roller->Hide();
    Finish();
}

void RollPits::Finish() {
    if (idleTimer) idleTimer->Stop();
    // The callback is taken out before it is called, so a second Finish calls nothing and a
    // callback that starts the stage again keeps its new one.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void RollPits::PlayTutorial() {
    if (tutorial) tutorial->Play(fromLeftToRight);
}

void DrawLinesTutorial::VisitFields(Engine::FieldVisitor& v) {
    v.Field("fingerMoveTime", fingerMoveTime);
    v.Field("fingerOffset", fingerOffset);
    v.Field("drawer", drawer);
    v.Field("rightPoint", rightPoint);
    v.Field("beepSound", beepSound);
}

void DrawLinesTutorial::Play() {
    if (beepSound) beepSound->Play();
    if (!drawer || !rightPoint) return;
    tutorial.reset();
    tutorial =
        FingerDrag(drawer->position() + fingerOffset, rightPoint->position() + fingerOffset, fingerMoveTime);
}

void DrawLinesTutorial::Stop() {
    if (tutorial) tutorial->Stop();
}

void DrawLines::VisitFields(Engine::FieldVisitor& v) {
    v.Field("painter", painter);
    v.Field("dragger", dragger);
    v.Field("lineMaskConnector", lineMaskConnector);
    v.Field("linesMaskTransform", linesMaskTransform);
    v.Field("leftOrigin", leftOrigin);
    v.Field("rightOrigin", rightOrigin);
    v.Field("idleTimer", idleTimer);
    v.Field("tutorial", tutorial);
}

void DrawLines::Run(std::function<void()> completeCallback) {
    onComplete = std::move(completeCallback);
    if (!painter || !dragger || !leftOrigin || !rightOrigin) {
        Engine::Log::Error("DrawLines on '" + gameObject()->name() +
                           "' lacks its painter, its dragger or an origin; no line is painted");
        // Uses the normal ending, which is why DrivenOut checks the painter and the timer before
        // touching them.
        DrivenOut();
        return;
    }
    painter->Show();
    if (linesMaskTransform && lineMaskConnector) {
        // The mask sits exactly on the connector and moves along with it from here on.
        linesMaskTransform->SetParent(lineMaskConnector.Get(), false);
        linesMaskTransform->SetLocalPosition({});
    }
    Engine::Handle<DrawLines> self(this);
    painter->MoveTo(leftOrigin->position()).OnComplete([self] {
        if (self) self->Arrived();
    });
}

void DrawLines::Arrived() {
    if (idleTimer) idleTimer->Run({this, &DrawLines::PlayTutorial}, gameObject());
    painter->Stop();
    StopListening();
    dragger->On_DragBegin.Add({this, &DrawLines::DragBegin});
    dragger->On_Drag.Add({this, &DrawLines::Drag});
    dragger->On_DragEnd.Add({this, &DrawLines::DragEnd});
}

void DrawLines::StopListening() {
    if (!dragger) return;
    dragger->On_DragBegin.Remove({this, &DrawLines::DragBegin});
    dragger->On_Drag.Remove({this, &DrawLines::Drag});
    dragger->On_DragEnd.Remove({this, &DrawLines::DragEnd});
}

void DrawLines::DragBegin(PointerDragHandler&, Engine::Vector3 pointer) {
    dragOffset = painter->Position() - pointer;
    painter->Move();
}

void DrawLines::Drag(PointerDragHandler&, Engine::Vector3 pointer) {
    if (idleTimer) idleTimer->Reset();
    const float right = rightOrigin->position().x;
    const float x = std::clamp(pointer.x + dragOffset.x, leftOrigin->position().x, right);
    painter->UpdatePosition({x, painter->Position().y});
    // Exact comparison works because clamp returns the bound itself once the painter is pulled to
    // it or beyond: with right at 6, a wanted 6.4 gives 6 and ends the stage, while 5.9 goes on.
    if (x != right) return;
    // Taken off before the last drive, so letting go of the pointer no longer stops the painter on
    // its way out.
    StopListening();
    Engine::Handle<DrawLines> self(this);
    const Engine::Vector3 end = rightOrigin->position();
    painter->MoveTo({end.x + 5, end.y, end.z}).OnComplete([self] {
        if (self) self->DrivenOut();
    });
}

void DrawLines::DragEnd(PointerDragHandler&, Engine::Vector3) {
    painter->Stop();
}

void DrawLines::DrivenOut() {
    if (idleTimer) idleTimer->Stop();
    if (painter) painter->Hide();
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void DrawLines::PlayTutorial() {
    if (tutorial) tutorial->Play();
}

}  // namespace Game::RoadRepair
