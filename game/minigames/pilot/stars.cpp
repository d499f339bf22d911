// The stars, their pools, the collector and the counter, behind stars.h.
#include "game/minigames/pilot/stars.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "game/minigames/pilot/traffic.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Pilot {

// A star.

void Star::VisitFields(Engine::FieldVisitor& v) {
    v.Field("_rigidbody", _rigidbody);
    RecordField(v, "speed", speed);
}

void Star::FixedUpdate() {
    Engine::Rigidbody2D* body = _rigidbody.Get();
    if (!body) return;
    // The step starts from the body's own position and is the speed times the fixed step: at 2.5
    // units per second and a 0.02 s step the star moves 0.05 to the left. The speed stays the one
    // Show drew.
    body->MovePosition(body->position() +
                       Engine::Vector2{-speed.Value() * Engine::Time::fixedDeltaTime(), 0});
}

void Star::Show() {
    speed.Next();
    gameObject()->SetActive(true);
}

void Star::Show(Engine::Vector2 position) {
    // The place is set before the object turns on, so a reused star does not appear where its last
    // flight ended.
    transform()->SetPosition({position.x, position.y, 0});
    Show();
}

void Star::Hide() {
    // Lets OnHide run once per flight, however many callers hide the star. The listeners run while
    // it is still active, so StarsPool::Get cannot hand it out again before they are done.
    if (!IsActive()) return;
    OnHide.Invoke(this);
    gameObject()->SetActive(false);
}

Engine::Vector2 Star::Position() const {
    if (_rigidbody) return _rigidbody->position();
    const Engine::Vector3 p = transform()->position();
    return {p.x, p.y};
}

// The star pool.

void StarsPool::VisitFields(Engine::FieldVisitor& v) {
    v.Field("prefab", prefab);
    v.Field("initialPoolSize", initialPoolSize);
}

void StarsPool::Awake() {
    items.clear();
    for (int i = 0; i < initialPoolSize; ++i) Make();
}

Star* StarsPool::Make() {
    if (!prefab) {
        Engine::Log::Error("StarsPool on '" + gameObject()->name() + "': no star template");
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(prefab.Get(), transform());
    if (!copy) return nullptr;
    // Being inactive is what marks a star as free for Get, so a new copy must start hidden.
    copy->SetActive(false);
    Star* star = copy->GetComponent<Star>();
    if (!star) {
        Engine::Log::Error("StarsPool on '" + gameObject()->name() + "': the template has no Star");
        Engine::GameObject::Destroy(copy);
        return nullptr;
    }
    items.push_back(Engine::Handle<Star>(star));
    return star;
}

// Nothing is reserved here: a star counts as taken once Show turns it on, so a caller must show it
// before asking for the next one.
Star* StarsPool::Get() {
    for (const auto& s : items)
        if (s && !s->IsActive()) return s.Get();
    return Make();
}

// The stars' launches.

void StarsController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("maxActiveStars", maxActiveStars);
    RecordField(v, "starsSpawnInterval", starsSpawnInterval);
    v.Field("traffic", traffic);
    v.Field("pool", pool);
    v.Field("leftBorder", leftBorder);
}

void StarsController::Awake() {
    activeStars.clear();
    // A negative cap is raised to 0 first; cast straight to an unsigned size it would ask for an
    // enormous reserve.
    activeStars.reserve(static_cast<std::size_t>(std::max(maxActiveStars, 0)));
    takedLines.clear();
}

void StarsController::OnEnable() {
    if (gameObject()->activeInHierarchy()) spawnRoutine = StartCoroutine(Spawn());
}

void StarsController::OnDisable() {
    // The handle is cleared along with the routine, and OnEnable starts a new one, so turning the
    // controller off and on leaves a single launch loop.
    StopCoroutine(spawnRoutine);
    spawnRoutine = {};
    RoutineHost::OnDisable();
}

void StarsController::OnDestroy() {
    // Stars still flying hold a listener bound to this controller, which must go before the
    // controller does.
    for (const auto& s : activeStars)
        if (s) s->OnHide.Remove({this, &StarsController::RemoveStar});
    RoutineHost::OnDestroy();
}

// The interval passes first, then the cap is checked: with 2 of 2 stars out, the next launch waits
// for one to go and follows at once. A cap of 0 or less holds the routine at the second wait. A
// launch that finds no line is not repeated; the loop draws a new interval.
Engine::Routine StarsController::Spawn() {
    for (;;) {
        co_yield Engine::WaitForSeconds(starsSpawnInterval.Next());
        co_yield Engine::WaitUntil([this] { return static_cast<int>(activeStars.size()) < maxActiveStars; });
        LaunchStar();
    }
}

void StarsController::LaunchStar() {
    Line* line = traffic ? traffic->GetFreeLine() : nullptr;
    if (!line) return;
    Star* star = pool ? pool->Get() : nullptr;
    if (!star) return;
    // The line is taken after both a line and a star are found, so an early return above leaves no
    // line held.
    line->Take();
    takedLines[star] = Engine::Handle<Line>(line);
    const Engine::Vector3 at = line->In();
    star->Show(Engine::Vector2{at.x, at.y});
    star->OnHide.Add({this, &StarsController::RemoveStar});
    activeStars.push_back(Engine::Handle<Star>(star));
}

void StarsController::RemoveStar(Star* star) {
    if (!star) return;
    // LaunchStar adds the listener at each launch, so a pooled star would collect one more per
    // flight if it were not removed here.
    star->OnHide.Remove({this, &StarsController::RemoveStar});
    std::erase_if(activeStars, [star](const Engine::Handle<Star>& s) { return !s || s.Get() == star; });
    if (auto it = takedLines.find(star); it != takedLines.end()) {
        if (it->second) it->second->Free();
        takedLines.erase(it);
    }
}

void StarsController::CheckStarsPosition() {
    if (!leftBorder) return;
    const float left = leftBorder->position().x;
    // Hide calls RemoveStar through OnHide, which erases from activeStars, so the loop walks a
    // copy.
    const std::vector<Engine::Handle<Star>> stars = activeStars;
    for (const auto& s : stars)
        if (s && s->IsActive() && s->Position().x < left) s->Hide();
}

// The flying star.

void CollectedStar::VisitFields(Engine::FieldVisitor& v) {
    v.Field("star", star);
    v.Field("particles", particles);
    RecordField(v, "moveSpeed", moveSpeed);
    v.Field("moveEase", moveEase, EaseValues());
}

void CollectedStar::MoveTo(Engine::Vector3 startPos, Engine::Vector3 endPos, Engine::Action onComplete) {
    const float distance = (endPos - startPos).Magnitude();
    const float speedNow = moveSpeed.Next();
    ResetPosition(startPos);
    Show();
    if (particles) particles->Play();
    move_.Kill();
    Engine::Transform* flying = star ? star->transform() : nullptr;
    Engine::Handle<CollectedStar> self(this);
    // The handle is checked on arrival, so onComplete still runs when the effect itself is gone.
    const auto arrive = [self, onComplete] {
        if (self) self->Hide();
        if (onComplete) onComplete();
    };
    // With nothing to fly or no speed to divide by, the star arrives at once and the caller still
    // gets its callback. Otherwise the time is distance over speed: 22 units at 11 per second take
    // 2 s.
    if (!flying || speedNow <= 0) {
        arrive();
        return;
    }
    move_ = Engine::Tween::Move(flying, endPos, distance / speedNow)
                .SetEase(moveEase)
                .SetLink(Engine::Handle<Engine::Object>(gameObject()))
                .OnComplete(arrive);
}

void CollectedStar::ResetPosition(Engine::Vector3 position) {
    transform()->SetPosition(position);
    // The last flight moved the child away from its parent, so its offset is zeroed to start
    // exactly at the new position.
    if (star) star->transform()->SetLocalPosition({});
}

void CollectedStar::Show() {
    if (star) star->SetActive(true);
}

void CollectedStar::Hide() {
    if (star) star->SetActive(false);
}

// The ring of flying stars.

void CollectedStarsPool::VisitFields(Engine::FieldVisitor& v) {
    v.Field("prefab", prefab);
    v.Field("poolSize", poolSize);
}

void CollectedStarsPool::Awake() {
    pool.clear();
    next_ = 0;
    if (!prefab) {
        Engine::Log::Error("CollectedStarsPool on '" + gameObject()->name() + "': no flying-star template");
        return;
    }
    for (int i = 0; i < poolSize; ++i) {
        Engine::GameObject* copy = Engine::Instantiate(prefab.Get(), transform());
        CollectedStar* effect = copy ? copy->GetComponent<CollectedStar>() : nullptr;
        if (!effect) continue;
        // The copy itself stays active; Hide turns off its star child alone.
        copy->SetActive(true);
        effect->Hide();
        pool.push_back(Engine::Handle<CollectedStar>(effect));
    }
}

CollectedStar* CollectedStarsPool::Get() {
    // Also keeps the remainder below from dividing by zero. With 5 effects the index runs 0 to 4
    // and then (4 + 1) % 5 = 0.
    if (pool.empty()) return nullptr;
    CollectedStar* effect = pool[next_ % pool.size()].Get();
    next_ = (next_ + 1) % pool.size();
    return effect;
}

// The counter.

void StarsCounter::VisitFields(Engine::FieldVisitor& v) {
    v.Field("pool", pool);
    v.Field("counter", counter);
    v.Field("starIconTransform", starIconTransform);
    v.Field("textTransform", textTransform);
    v.Field("punchSrength", punchSrength);
    v.Field("puncTime", puncTime);
    v.Field("puncEase", puncEase, EaseValues());
    v.Field("throwSound", throwSound);
    v.Field("hitSound", hitSound);
}

void StarsCounter::AddStar(Engine::Vector3 startPosition) {
    // The count rises at the throw, while the shown number waits for Hit.
    collected += 1;
    if (throwSound) throwSound->Play();
    CollectedStar* effect = pool ? pool->Get() : nullptr;
    if (!effect || !starIconTransform) {
        Hit();
        return;
    }
    effect->MoveTo(startPosition, starIconTransform->position(), {this, &StarsCounter::Hit});
}

void StarsCounter::Hit() {
    // Shows the whole count, not one more: if three stars are thrown before the first lands, that
    // first landing already shows all three.
    if (counter) counter->UpdateValue(collected);
    const Engine::Vector3 strength = Engine::Vector3{1, 1, 1} * punchSrength;
    const auto punchOf = [&](const Engine::Handle<Engine::Transform>& t) {
        return Engine::Tween::PunchScale(t.Get(), strength, puncTime, 10, 1).SetEase(puncEase);
    };
    if (starIconTransform && textTransform) {
        if (punch.IsActive()) {
            punch.Append(punchOf(starIconTransform)).Join(punchOf(textTransform));
        } else {
            punch = Engine::Tween::Sequence();
            punch.Append(punchOf(starIconTransform)).Join(punchOf(textTransform));
            punch.SetLink(Engine::Handle<Engine::Object>(gameObject()));
        }
    }
    if (hitSound) hitSound->Play();
}

// The collector.

void StarsCollector::VisitFields(Engine::FieldVisitor& v) {
    v.Field("counter", counter);
}

void StarsCollector::OnTriggerEnter2D(Engine::Collider2D& other) {
    Engine::Rigidbody2D* body = other.attachedRigidbody();
    Star* star = body ? body->GetComponent<Star>() : nullptr;
    // Several colliders can touch the same star; once it is hidden, later contacts are ignored and
    // it counts once.
    if (!star || !star->IsActive()) return;
    const Engine::Vector2 at = star->Position();
    if (counter) counter->AddStar({at.x, at.y, 0});
    star->Hide();
}

}  // namespace Game::Pilot
