// The x-ray card puzzle behind card_puzzle.h.
#include "game/minigames/doctor/card_puzzle.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "framework/utility/utils.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/primitives.h"

namespace Game::Doctor {

namespace {

using Engine::Handle;
using Engine::Vector3;

using DragDelegate = Engine::Delegate<void(PointerDragHandler&, Vector3)>;
using SnapshotDelegate = Engine::Delegate<void(XRaySnapshot&, Vector3)>;

// Wraps the component's game object as a handle, the form SetLink takes. Linking a tween to it
// ties the tween's life to that object.
Handle<Engine::Object> Owner(Engine::Component& c) {
    return Handle<Engine::Object>(c.gameObject());
}

// Sounds are optional in the scene data, so an unset handle is passed over and callers need no
// check of their own.
void Play(const Handle<SoundBase>& sound) {
    if (sound) sound->Play();
}

}  // namespace

// An empty sprite matches nothing, not even another empty one. This keeps a place that BuildQuest
// has cleared from accepting a snapshot.
bool SamePicture(const Engine::Sprite& a, const Engine::Sprite& b) {
    return a && b && a.path() == b.path();
}

// XRaySnapshot

void XRaySnapshot::VisitFields(Engine::FieldVisitor& v) {
    v.Field("_rigidbody2D", _rigidbody2D);
    v.Field("spriteRenderer", spriteRenderer);
    v.Field("dragHandler", dragHandler);
    v.Field("root", root);
}

// Subscribes to the three drag events of the handler and passes them on as the snapshot's own
// events, with the snapshot as sender. That lets CardPuzzle tell which snapshot moved without
// knowing the handler.
void XRaySnapshot::OnEnable() {
    if (!dragHandler) return;
    dragHandler->SetEnabled(true);
    dragHandler->On_DragBegin.Add(DragDelegate(this, &XRaySnapshot::BeginDrag));
    dragHandler->On_Drag.Add(DragDelegate(this, &XRaySnapshot::Dragging));
    dragHandler->On_DragEnd.Add(DragDelegate(this, &XRaySnapshot::EndDrag));
}

// Mirrors OnEnable. Each Remove builds its delegate anew, so object and method must be the same
// pair that was added. The subscriptions go before the handler is switched off, so anything it
// raises while stopping is no longer forwarded.
void XRaySnapshot::OnDisable() {
    if (!dragHandler) return;
    dragHandler->On_DragBegin.Remove(DragDelegate(this, &XRaySnapshot::BeginDrag));
    dragHandler->On_Drag.Remove(DragDelegate(this, &XRaySnapshot::Dragging));
    dragHandler->On_DragEnd.Remove(DragDelegate(this, &XRaySnapshot::EndDrag));
    dragHandler->SetEnabled(false);
}

void XRaySnapshot::BeginDrag(PointerDragHandler&, Vector3 at) {
    OnBeginDrag.Invoke(*this, at);
}

void XRaySnapshot::Dragging(PointerDragHandler&, Vector3 at) {
    OnDrag.Invoke(*this, at);
}

void XRaySnapshot::EndDrag(PointerDragHandler&, Vector3 at) {
    OnEndDrag.Invoke(*this, at);
}

// Without a renderer the result is an empty sprite, which SamePicture treats as no match.
Engine::Sprite XRaySnapshot::Sprite() const {
    return spriteRenderer ? spriteRenderer->sprite() : Engine::Sprite();
}

void XRaySnapshot::SetSprite(const Engine::Sprite& sprite) {
    if (spriteRenderer) spriteRenderer->SetSprite(sprite);
}

// Undoes the reparenting done by Put. Without a root the snapshot keeps its present parent, but
// position and scale are still reset. Position and scale are set after the parent because both are
// local to it.
void XRaySnapshot::ResetParent() {
    Engine::Transform* t = transform();
    if (root) t->SetParent(root.Get(), false);
    t->SetLocalPosition({});
    t->SetLocalScale(Vector3::One());
}

// XRayTarget

void XRayTarget::VisitFields(Engine::FieldVisitor& v) {
    v.Field("spriteRenderer", spriteRenderer);
}

Engine::Sprite XRayTarget::Sprite() const {
    return spriteRenderer ? spriteRenderer->sprite() : Engine::Sprite();
}

void XRayTarget::SetSprite(const Engine::Sprite& sprite) {
    if (spriteRenderer) spriteRenderer->SetSprite(sprite);
}

// ShowCard

void ShowCard::VisitFields(Engine::FieldVisitor& v) {
    v.Field("showCard", showCard);
    v.Field("snapshots", snapshots);
    v.Field("snapshotsLocalOffsetX", snapshotsLocalOffsetX);
    v.Field("showSnapshotTime", showSnapshotTime);
    v.Field("showSnapshotEase", showSnapshotEase, EaseValues());
    v.Field("showSnapshotSound", showSnapshotSound);
    v.Field("showCardSound", showCardSound);
}

// Keeps the callback in onComplete until Done, because the work runs through a chain of later
// calls. Without a card object the snapshots start to slide at once, so the callback still comes.
void ShowCard::Run(std::function<void()> callback) {
    onComplete = std::move(callback);
    // The callbacks hold a handle rather than a bare pointer, so one that arrives after this
    // component is gone does nothing.
    Handle<ShowCard> self(this);
    const auto shown = [self] {
        if (self) self->SlideFrom(0);
    };
    Play(showCardSound);
    if (showCard)
        showCard->Show(shown);
    else
        shown();
}

// Moves one snapshot and calls itself with the next index when that tween completes, which makes
// them slide in turn. Empty slots are skipped: with slots A, empty, B it moves A at index 0, then
// goes from index 1 to 2 and moves B, and index 3 ends in Done. At the default 0.2 seconds that
// takes about 0.4 seconds.
void ShowCard::SlideFrom(std::size_t index) {
    while (index < snapshots.size() && !snapshots[index]) ++index;
    // Also reached at once when the list is empty or holds only unset handles.
    if (index >= snapshots.size()) {
        Done();
        return;
    }
    Play(showSnapshotSound);
    Handle<ShowCard> self(this);
    Engine::Tween::LocalMoveX(snapshots[index].Get(), snapshotsLocalOffsetX, showSnapshotTime)
        .SetEase(showSnapshotEase)
        .SetLink(Owner(*this))
        .OnComplete([self, index] {
            if (self) self->SlideFrom(index + 1);
        });
}

void ShowCard::Done() {
    // The member is emptied before the call, so a callback that starts Run again stores its new
    // callback without having it wiped here.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

// HideCard

void HideCard::VisitFields(Engine::FieldVisitor& v) {
    v.Field("hideCard", hideCard);
    v.Field("hideSnapshotTime", hideSnapshotTime);
    v.Field("hideSnapshotEase", hideSnapshotEase, EaseValues());
    v.Field("hideSnapshotSound", hideSnapshotSound);
    v.Field("hideCardSound", hideCardSound);
}

// Takes the transforms that CardPuzzle::Complete found unplaced. Null entries are dropped first,
// and if none remain the card hides straight away without the snapshot sound.
void HideCard::Run(std::function<void()> callback, const std::vector<Engine::Transform*>& snapshots) {
    onComplete = std::move(callback);
    std::vector<Engine::Transform*> live;
    for (Engine::Transform* t : snapshots)
        if (t) live.push_back(t);
    if (live.empty()) {
        HideTheCard();
        return;
    }
    PlayShowSnapshotSound();
    // Joined tweens start together, so the whole step takes hideSnapshotTime however many
    // snapshots there are, and a single completion callback covers them all.
    Engine::Sequence together = Engine::Tween::Sequence();
    for (Engine::Transform* t : live) {
        together.Join(Engine::Tween::LocalMove(t, {}, hideSnapshotTime).SetEase(hideSnapshotEase));
        // Brings back to normal size a snapshot that still has another scale, alongside its move
        // to local zero.
        together.Join(Engine::Tween::Scale(t, 1.f, hideSnapshotTime));
    }
    Handle<HideCard> self(this);
    together.SetLink(Owner(*this)).OnComplete([self] {
        if (self) self->HideTheCard();
    });
}

// Plays hideSnapshotSound, once for the whole group, since all the transforms move at the same
// time.
void HideCard::PlayShowSnapshotSound() {
    Play(hideSnapshotSound);
}

// Second half of Run, reached directly or when the joined tweens complete. The stored callback is
// released only once the card has hidden, or at once if no card is set.
void HideCard::HideTheCard() {
    Play(hideCardSound);
    Handle<HideCard> self(this);
    const auto hidden = [self] {
        if (!self) return;
        // Taken out of the member before the call, so the callback can safely find this component
        // ready for another Run.
        auto done = std::move(self->onComplete);
        self->onComplete = nullptr;
        if (done) done();
    };
    if (hideCard)
        hideCard->Hide(hidden);
    else
        hidden();
}

// Fader

void Fader::VisitFields(Engine::FieldVisitor& v) {
    v.Field("image", image);
    v.Field("visibleColor", visibleColor);
    v.Field("invisibleColor", invisibleColor);
}

// The overlay starts clear whatever colour the scene gave it, so the first Fade has a dark colour
// to move towards.
void Fader::Awake() {
    if (image) image->color = invisibleColor;
}

void Fader::Fade(float time) {
    To(visibleColor, time);
}

void Fader::Unfade(float time) {
    To(invisibleColor, time);
}

void Fader::To(Engine::Color color, float time) {
    if (!image) return;
    // A fade still running is ended first. Otherwise an Unfade soon after a Fade would leave two
    // tweens writing the same colour.
    tween_.Kill();
    tween_ = Engine::Tween::ToColor(image.Get(), color, time).SetLink(Owner(*this));
}

// SnapshotPickupFeedback

void SnapshotPickupFeedback::VisitFields(Engine::FieldVisitor& v) {
    v.Field("feedbackTime", feedbackTime);
    v.Field("pickedScale", pickedScale);
    v.Field("shakeRotationStrength", shakeRotationStrength);
}

void SnapshotPickupFeedback::Do(XRaySnapshot& snapshot) {
    // Ends the previous wobble while picked_ still names its snapshot, so that one is set upright
    // before the handle moves on to the new one.
    Stop(false);
    picked_ = Handle<XRaySnapshot>(&snapshot);
    Engine::Transform* t = snapshot.transform();
    pickupTween = Engine::Tween::Sequence();
    pickupTween.Join(Engine::Tween::Scale(t, pickedScale, feedbackTime).SetEase(Engine::Ease::OutBack))
        .Join(Engine::Tween::ShakeRotation(t, feedbackTime, {0, 0, shakeRotationStrength}, 10, 90));
    // Linked to the snapshot rather than to this component, because the snapshot's transform is
    // what the sequence changes.
    pickupTween.SetLink(Owner(snapshot));
}

// With no wobble running, only the stale handle is cleared and the snapshot's rotation is left
// alone. When one is running, the rotation is set to zero after the kill, so that the kill cannot
// write over it.
void SnapshotPickupFeedback::Stop(bool complete) {
    if (!pickupTween.IsActive()) {
        pickupTween = {};
        return;
    }
    pickupTween.Kill(complete);
    pickupTween = {};
    if (XRaySnapshot* s = picked_.Get()) s->transform()->SetLocalEulerAngles({});
}

// CardPuzzleTip

void CardPuzzleTip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("hidenTimer", hidenTimer);
    v.Field("targets", targets);
    v.Field("pickupFeedback", pickupFeedback);
    v.Field("returnBackTime", returnBackTime);
    v.Field("dragTime", dragTime);
}

void CardPuzzleTip::OnDisable() {
    Stop(nullptr);
}

void CardPuzzleTip::OnDestroy() {
    Stop(nullptr);
}

// Copies the list, so the puzzle can go on changing its own quest while a demonstration runs. The
// copy is renewed only by the next Run, and repeats after the pause use it as it stands.
void CardPuzzleTip::Run(const std::vector<Handle<XRaySnapshot>>& snapshots) {
    quest = snapshots;
    CreateTutorial();
}

// Plays one round: picks a snapshot, finds the place with its picture, and runs the finger and the
// snapshot's movement side by side. On completion the pause timer calls this method again, which
// makes the tip repeat until Stop.
void CardPuzzleTip::CreateTutorial() {
    KillTween(true);
    StopFinger();
    // Snapshots may have been destroyed during the pause. Dropping their handles first ensures
    // that the random pick below yields a live one.
    std::erase_if(quest, [](const Handle<XRaySnapshot>& s) { return !s; });
    if (quest.empty() || !gameObject()->activeInHierarchy()) return;
    target = Kormo::Utils::GetRandomElement(quest);
    XRaySnapshot* shown = target.Get();
    // Remembered before anything moves, because the last part of the sequence brings the snapshot
    // back to this point.
    const Vector3 start = shown->Position();
    Vector3 place = start;
    bool found = false;
    for (const auto& t : targets)
        if (t && SamePicture(t->Sprite(), shown->Sprite())) {
            place = t->transform()->position();
            found = true;
            break;
        }
    if (!found) {
        Engine::Log::Error("CardPuzzleTip on '" + gameObject()->name() +
                           "': no place shows the picture of the snapshot '" + shown->gameObject()->name() +
                           "'; no demonstration");
        return;
    }
    // The snapshot keeps its own depth during the demonstration and moves only in x and y. The
    // finger's path is laid at depth zero instead.
    place.z = start.z;

    // The finger first: the pool reads the clip lengths from the finger's rig on first use.
    auto drag =
        std::make_shared<DragNDrop>(Vector3{start.x, start.y, 0}, Vector3{place.x, place.y, 0}, dragTime);
    tutorial = std::make_unique<Kormo_Tutorials::FingerTutorial>(drag);
    tutorial->Play();
    const float press = Kormo_Tutorials::FingerUtils::TAP_DOWN_ANIM_LENGTH;
    const float release = Kormo_Tutorials::FingerUtils::TAP_UP_ANIM_LENGTH;

    Engine::Transform* moved = shown->transform();
    Handle<CardPuzzleTip> self(this);
    tween = Engine::Tween::Sequence();
    // The pauses of press and release length keep the snapshot in step with the finger: it waits
    // for the tap down, travels for dragTime, waits for the tap up and returns. With the defaults
    // this lasts press + 1 + release + 0.5 seconds.
    tween.AppendInterval(press)
        .AppendCallback([self, target = target] {
            // The wobble runs as a sequence of its own beside the move, so the 0.2 second default
            // fits inside the 1 second drag. The handles are checked again because the press pause
            // lies between creation and this call.
            if (self && self->pickupFeedback && target) self->pickupFeedback->Do(*target);
        })
        .Append(Engine::Tween::Move(moved, place, dragTime).SetEase(Engine::Ease::Linear))
        .AppendInterval(release)
        .Append(Engine::Tween::Move(moved, start, returnBackTime))
        .Join(Engine::Tween::Scale(moved, 1.f, returnBackTime).SetEase(Engine::Ease::OutBack));
    tween.SetLink(Owner(*this)).OnComplete([self] {
        if (!self) return;
        self->StopFinger();
        // Without a pause timer the demonstration plays once and is not repeated.
        if (self->hidenTimer)
            self->hidenTimer->Run(
                [self] {
                    if (self) self->CreateTutorial();
                },
                self->gameObject());
    });
}

// Affects the finger alone. The sequence that moves the snapshot and the pause timer carry on,
// unlike in Stop.
void CardPuzzleTip::Hide() {
    if (tutorial) tutorial->Hide();
}

void CardPuzzleTip::Stop(XRaySnapshot* snapshot) {
    // Completing the sequence would throw the snapshot back to its start, so it is not completed
    // when the child has just picked that same snapshot. With null or another snapshot it is
    // completed. This must come before target is reset, as the comparison needs it.
    KillTween(!(snapshot && snapshot == target.Get()));
    StopFinger();
    if (pickupFeedback) pickupFeedback->Stop();
    // Stopped after the sequence, because the sequence's completion callback is what starts this
    // timer.
    if (hidenTimer) hidenTimer->Stop();
    target.Reset();
}

void CardPuzzleTip::KillTween(bool complete) {
    if (tween.IsActive()) tween.Kill(complete);
    tween = {};
}

// Stopping comes before the reset, since releasing the object first would leave nothing to stop.
// Calling it with no finger present does nothing.
void CardPuzzleTip::StopFinger() {
    if (tutorial) tutorial->Stop();
    tutorial.reset();
}

// CardPuzzle

void CardPuzzle::VisitFields(Engine::FieldVisitor& v) {
    v.Field("showCard", showCard);
    v.Field("hideCard", hideCard);
    v.Field("fader", fader);
    v.Field("targets", targets);
    v.Field("snapshots", snapshots);
    v.Field("dropOnTargetCheckRadius", dropOnTargetCheckRadius);
    v.Field("defaultOffsetFromOrigin", defaultOffsetFromOrigin);
    v.Field("resetPositionTime", resetPositionTime);
    v.Field("completedScale", completedScale);
    v.Field("pickupFeedback", pickupFeedback);
    v.Field("idleTimer", idleTimer);
    v.Field("tip", tip);
    v.Field("completeSound", completeSound);
    v.Field("mistakeSound", mistakeSound);
    v.Field("putSound", putSound);
}

// Clearing the callback makes IsRunning false and keeps CheckCompletion from completing a puzzle
// that is being torn down.
void CardPuzzle::OnDestroy() {
    StopTimer();
    if (tip) tip->Stop(nullptr);
    for (XRaySnapshot* s : LiveSnapshots()) Unlisten(*s);
    onComplete = nullptr;
}

// Skips unset and destroyed entries, so the loops over snapshots can use plain pointers. The
// result is meant for immediate use, not for keeping across frames.
std::vector<XRaySnapshot*> CardPuzzle::LiveSnapshots() const {
    std::vector<XRaySnapshot*> live;
    for (const auto& s : snapshots)
        if (s) live.push_back(s.Get());
    return live;
}

// Disables the snapshots first, so none can be dragged while the card is still coming in. Ready
// enables them once ShowCard calls back. The pictures are dealt before the card is shown, so the
// child never sees them change.
void CardPuzzle::Run(std::function<void()> callback) {
    for (XRaySnapshot* s : LiveSnapshots()) s->SetEnabled(false);
    onComplete = std::move(callback);
    completing_ = false;
    BuildQuest();
    if (fader) fader->Fade(0.5f);
    Handle<CardPuzzle> self(this);
    const auto shown = [self] {
        if (self) self->Ready();
    };
    if (showCard)
        showCard->Run(shown);
    else
        shown();
}

// Deals the shuffled pictures to the snapshots, then gives each place the picture of a snapshot
// not drawn before. With 4 snapshots and 3 places, 3 enter the quest and 1 is left over as a
// decoy. With 2 snapshots and 3 places, the third place is cleared and the error reports 2 places.
void CardPuzzle::BuildQuest() {
    completed.clear();
    quest.clear();
    const std::vector<XRaySnapshot*> live = LiveSnapshots();
    std::vector<Engine::Sprite> pictures;
    for (XRaySnapshot* s : live) pictures.push_back(s->Sprite());
    Kormo::Utils::ShuffleThis(pictures);
    for (std::size_t i = 0; i < live.size(); ++i) live[i]->SetSprite(pictures[i]);

    std::vector<Handle<XRaySnapshot>> pool;
    for (XRaySnapshot* s : live) pool.emplace_back(s);
    std::size_t places = 0;
    for (const auto& t : targets) {
        if (!t) continue;
        // A place without its own snapshot could never be filled: it stays empty.
        if (quest.size() >= pool.size()) {
            t->SetSprite(Engine::Sprite());
            continue;
        }
        ++places;
        // The filter accepts only snapshots not yet in the quest. The size check above guarantees
        // that at least one such snapshot is left in the pool.
        const Handle<XRaySnapshot>& drawn = Kormo::Utils::GetRandomElement(
            pool, [this](const auto& s) { return std::find(quest.begin(), quest.end(), s) == quest.end(); });
        t->SetSprite(drawn->Sprite());
        quest.push_back(drawn);
    }
    const auto liveTargets =
        std::count_if(targets.begin(), targets.end(), [](const auto& t) { return bool(t); });
    if (static_cast<std::size_t>(liveTargets) > places)
        Engine::Log::Error("CardPuzzle on '" + gameObject()->name() + "': " + std::to_string(pool.size()) +
                           " snapshots for " + std::to_string(liveTargets) + " places; playing " +
                           std::to_string(places) + " places");
}

void CardPuzzle::Ready() {
    for (XRaySnapshot* s : LiveSnapshots()) Listen(*s);
    for (XRaySnapshot* s : LiveSnapshots()) s->SetEnabled(true);
    StartIdleTimer();
    // With nothing to place the puzzle is solved as soon as the card is in.
    CheckCompletion();
}

// Removing first keeps a single subscription per event even if the snapshot was already listened
// to. A double one would handle every drag twice.
void CardPuzzle::Listen(XRaySnapshot& s) {
    Unlisten(s);
    s.OnBeginDrag.Add(SnapshotDelegate(this, &CardPuzzle::BeginDrag));
    s.OnDrag.Add(SnapshotDelegate(this, &CardPuzzle::Drag));
    s.OnEndDrag.Add(SnapshotDelegate(this, &CardPuzzle::EndDrag));
}

void CardPuzzle::Unlisten(XRaySnapshot& s) {
    s.OnBeginDrag.Remove(SnapshotDelegate(this, &CardPuzzle::BeginDrag));
    s.OnDrag.Remove(SnapshotDelegate(this, &CardPuzzle::Drag));
    s.OnEndDrag.Remove(SnapshotDelegate(this, &CardPuzzle::EndDrag));
}

void CardPuzzle::StartIdleTimer() {
    if (!idleTimer) return;
    Handle<CardPuzzle> self(this);
    // The quest is read when the timer fires, not when it starts, so snapshots placed in the
    // meantime are not demonstrated.
    idleTimer->Run(
        [self] {
            if (self && self->tip) self->tip->Run(self->quest);
        },
        gameObject());
}

void CardPuzzle::StopTimer() {
    if (idleTimer) idleTimer->Stop();
}

// Any touch of a snapshot ends the idle wait and the tip before the pickup wobble starts. The
// order matters, as stopping the tip also stops the wobble when both share one feedback component.
void CardPuzzle::BeginDrag(XRaySnapshot& snapshot, Vector3) {
    StopTimer();
    if (tip) tip->Stop(&snapshot);
    if (pickupFeedback) pickupFeedback->Do(snapshot);
}

void CardPuzzle::Drag(XRaySnapshot& snapshot, Vector3 at) {
    // The body follows its transform at the next physics step.
    Engine::Transform* t = snapshot.transform();
    const Vector3 now = t->position();
    // Only x and y follow the pointer. Keeping z preserves the snapshot's depth among the other
    // sprites.
    t->SetPosition({at.x, at.y, now.z});
}

// Decides between three outcomes: no place under the snapshot flies it back silently, a place with
// the same picture takes it, and a place with another picture flies it back with the mistake
// sound. The idle wait begins anew in each case.
void CardPuzzle::EndDrag(XRaySnapshot& snapshot, Vector3) {
    StartIdleTimer();
    // The wobble is completed before Put or FlyBack begins its own scale tween, so the two do not
    // fight over the snapshot's scale.
    if (pickupFeedback) pickupFeedback->Stop(true);
    XRayTarget* place = TargetUnder(snapshot);
    if (!place) {
        FlyBack(snapshot);
        return;
    }
    if (SamePicture(place->Sprite(), snapshot.Sprite())) {
        Put(snapshot);
        return;
    }
    FlyBack(snapshot);
    Play(mistakeSound);
}

// Searches around the snapshot's own position, not the pointer's. Colliders whose object carries
// no XRayTarget are passed over, so other things within the radius do not hide a place.
XRayTarget* CardPuzzle::TargetUnder(const XRaySnapshot& snapshot) const {
    const Vector3 at = snapshot.Position();
    std::vector<Engine::Collider2D*> hits;
    Engine::Physics2D::OverlapCircleAll({at.x, at.y}, dropOnTargetCheckRadius, hits);
    for (Engine::Collider2D* c : hits)
        if (c)
            if (auto* place = c->gameObject()->GetComponent<XRayTarget>()) return place;
    return nullptr;
}

void CardPuzzle::FlyBack(XRaySnapshot& snapshot) {
    Engine::Transform* t = snapshot.transform();
    Engine::Tween::Scale(t, 1.f, 0.1f).SetEase(Engine::Ease::OutBack).SetLink(Owner(snapshot));
    // The goal is local to the snapshot's parent, so the snapshot returns to its slot wherever the
    // card stands.
    Engine::Tween::LocalMove(t, {defaultOffsetFromOrigin, 0, 0}, resetPositionTime).SetLink(Owner(snapshot));
}

// Fixes a matching snapshot on its place and takes it out of play. The quest shrinks at once, but
// completion is checked only when the 0.2 second scale tween ends, which gives the snapshot time
// to settle.
void CardPuzzle::Put(XRaySnapshot& snapshot) {
    Unlisten(snapshot);
    XRayTarget* place = nullptr;
    for (const auto& t : targets)
        if (t && SamePicture(t->Sprite(), snapshot.Sprite())) {
            place = t.Get();
            break;
        }
    Engine::Transform* moved = snapshot.transform();
    // Reparented with its world position kept, so it does not jump. The move to local zero then
    // glides it to the middle of the place, and needs the new parent to be set first.
    if (place) moved->SetParent(place->transform(), true);
    Engine::Tween::LocalMove(moved, {}, 0.2f).SetLink(Owner(snapshot));
    Handle<CardPuzzle> self(this);
    Engine::Tween::Scale(moved, 1.f, 0.2f).SetLink(Owner(snapshot)).OnComplete([self] {
        if (self) self->CheckCompletion();
    });
    Play(putSound);
    snapshot.SetEnabled(false);
    const Handle<XRaySnapshot> handle(&snapshot);
    std::erase(quest, handle);
    completed.push_back(handle);
}

// Destroyed snapshots are dropped from the quest, so they cannot hold the puzzle open. If two
// snapshots are put within 0.2 seconds, both tweens find the quest empty, and completing_ lets
// only the first call go on.
void CardPuzzle::CheckCompletion() {
    std::erase_if(quest, [](const Handle<XRaySnapshot>& s) { return !s; });
    if (quest.empty() && onComplete && !completing_) Complete();
}

void CardPuzzle::Complete() {
    completing_ = true;
    Play(completeSound);
    StopTimer();
    if (tip) tip->Stop(nullptr);
    if (fader) fader->Unfade(0.5f);
    std::vector<Engine::Transform*> leftovers;
    for (XRaySnapshot* s : LiveSnapshots()) {
        if (!s->enabled()) s->SetEnabled(true);
        // Snapshots that were placed stopped being listened to in Put. This covers the leftovers,
        // which must not follow a drag while the card is hiding.
        Unlisten(*s);
        if (std::find(completed.begin(), completed.end(), Handle<XRaySnapshot>(s)) == completed.end())
            leftovers.push_back(s->root ? s->root.Get() : s->transform());
    }
    Handle<CardPuzzle> self(this);
    const auto hidden = [self] {
        if (self) self->Finish();
    };
    if (hideCard)
        hideCard->Run(hidden, leftovers);
    else
        hidden();
}

// Placed snapshots stay on their places until the card has hidden, and only then go back under
// their roots. The callback comes last, after the state is cleared, so it may start a new Run.
void CardPuzzle::Finish() {
    for (const auto& s : completed)
        if (s) s->ResetParent();
    completed.clear();
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

}  // namespace Game::Doctor
