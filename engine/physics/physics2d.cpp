// The Box2D world behind physics2d.h: body and collider synchronisation, the step, the
// trigger pass, contact reports and the queries.
#include "engine/physics/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"

namespace Engine {

namespace {

// Differences up to this on either axis count as no move, so float noise from passing a pose
// through Box2D and back does not cause a rewrite.
constexpr float kPoseEpsilon = 1e-5f;

b2Vec2 ToB2(Vector2 v) {
    return {v.x, v.y};
}
Vector2 FromB2(b2Vec2 v) {
    return {v.x, v.y};
}
// Turns counterclockwise for positive degrees: (1, 0) by 90 gives (0, 1).
Vector2 Rotate(Vector2 v, float degrees) {
    const float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// The difference of two angles in degrees, in (-180, 180].
float AngleDelta(float a, float b) {
    // fmod keeps the sign of a - b and leaves a value between -360 and 360, so one correction is
    // enough: 350 against 10 gives 340, then -20; 10 against 350 gives -340, then 20. Exactly -180
    // becomes 180.
    float d = std::fmod(a - b, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}
// Angles go through AngleDelta, so 359.9999 and 0 count as the same pose although the numbers are
// far apart. The angle tolerance is in degrees and coarser than the one for position.
bool Moved(Vector2 p, float angle, Vector2 syncedP, float syncedAngle) {
    return std::fabs(p.x - syncedP.x) > kPoseEpsilon || std::fabs(p.y - syncedP.y) > kPoseEpsilon ||
           std::fabs(AngleDelta(angle, syncedAngle)) > 1e-3f;
}

// The index takes the high half, so keys sort by index first and by generation second: index 2,
// generation 5 gives 0x0000000200000005.
std::uint64_t Key(ObjectId id) {
    return (std::uint64_t{id.index} << 32) | id.generation;
}
// The pointer is compared and not followed, so it may point to a collider that is already freed.
// The id must have been taken while the collider lived, which is why Pair carries both.
bool Alive(const Collider2D* c, ObjectId id) {
    return c && ResolveObject(id) == c;
}

// One pair of overlapping colliders, the lower key first.
struct Pair {
    // Order and equality rest on these two keys alone; the pointers and ids are carried along for
    // the later Alive checks.
    std::uint64_t ka = 0, kb = 0;
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    ObjectId ia, ib;
    friend bool operator<(const Pair& x, const Pair& y) { return x.ka != y.ka ? x.ka < y.ka : x.kb < y.kb; }
    friend bool operator==(const Pair& x, const Pair& y) { return x.ka == y.ka && x.kb == y.kb; }
};
// Sorting the two sides makes (x, y) and (y, x) the same pair. Two triggers that overlap each find
// the other, and this lets the duplicate be removed. Both colliders must be alive here, since
// their ids are read.
Pair MakePair(Collider2D* x, Collider2D* y) {
    Pair p;
    const std::uint64_t kx = Key(x->Id()), ky = Key(y->Id());
    if (ky < kx) std::swap(x, y);
    p.a = x;
    p.b = y;
    p.ia = x->Id();
    p.ib = y->Id();
    p.ka = Key(p.ia);
    p.kb = Key(p.ib);
    return p;
}

struct Report {
    Pair pair;
    bool enter = false;
};

// The fixture's user data is the Collider2D pointer that Collider2D::Sync stores when it builds
// the fixture. The const_cast is there because Box2D's GetUserData is not a const method.
Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Box2D calls this from inside the step, when the world is locked and bodies can be neither
// created nor destroyed, and also when a touching fixture is destroyed. So nothing is sent from
// here: the reports are queued and ContactPass delivers them after the step.
class ContactListener final : public b2ContactListener {
public:
    std::vector<Report>* out = nullptr;
    void BeginContact(b2Contact* contact) override { Queue(contact, true); }
    void EndContact(b2Contact* contact) override { Queue(contact, false); }

private:
    void Queue(b2Contact* contact, bool begin) {
        const b2Fixture* fa = contact->GetFixtureA();
        const b2Fixture* fb = contact->GetFixtureB();
        // Sensors are left to TriggerPass; reporting them here would tell of the same overlap
        // twice.
        if (fa->IsSensor() || fb->IsSensor()) return;
        Collider2D* a = ColliderOf(fa);
        Collider2D* b = ColliderOf(fb);
        if (!a || !b) return;
        out->push_back({MakePair(a, b), begin});
    }
};

struct PhysicsState {
    std::unique_ptr<b2World> world;
    // Changes with every new world, so that components notice pointers into an old one.
    std::uint64_t serial = 1;
    // Kept outside the world, so that gravity set before the first body exists still reaches the
    // world when World() creates it.
    Vector2 gravity{0, -9.81f};
    ContactListener listener;
    // `pairs` holds the overlaps known from the last trigger pass, sorted and without duplicates;
    // TriggerPass and ColliderLeaving both rely on that order. `found` collects the new ones and
    // is swapped with it, so both keep their memory.
    std::vector<Pair> pairs, found;
    // The listener appends to contactReports at any time, while ContactPass walks contactDispatch;
    // with two lists a handler that ends a contact does not change the list being walked.
    std::vector<Report> triggerReports, contactReports, contactDispatch;
    // Scratch space shared by OverlapPoint and PickAtScreen; the next call of either overwrites
    // it.
    std::vector<Collider2D*> hits;
    bool hookInstalled = false;
};

PhysicsState& State() {
    // Never freed: components freed during static destruction may still ask it.
    static PhysicsState& state = *new PhysicsState;
    return state;
}

// Body and fixture pointers may be followed only when this returns non-null for the serial stored
// beside them: freeing a b2World frees its bodies and fixtures, and the serial is the one sign
// that this happened.
b2World* LiveWorld(std::uint64_t serial) {
    auto& s = State();
    return s.world && serial == s.serial ? s.world.get() : nullptr;
}

b2World& World() {
    auto& s = State();
    if (!s.world) {
        s.world = std::make_unique<b2World>(ToB2(s.gravity));
        s.listener.out = &s.contactReports;
        s.world->SetContactListener(&s.listener);
    }
    return *s.world;
}

template <class Handler, class F>
void SendTo(GameObject* object, F&& fn) {
    if (!object || !object->activeInHierarchy()) return;
    const auto& components = object->components();
    // The loop goes by index and reads the size again each time round, because a handler may add
    // components and make the list reallocate, which would break an iterator.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        auto* h = dynamic_cast<Handler*>(c);
        // Tested just before each call, since an earlier handler in the same loop may have
        // disabled or destroyed this component.
        if (!h || !c->isActiveAndEnabled() || c->IsDestroying()) continue;
        // An exception is logged and goes no further, so one failing handler does not keep the
        // others, or the rest of the physics pass, from running.
        try {
            fn(*h);
        } catch (const std::exception& e) {
            Log::Exception(std::string("Physics2D: ") + std::string(c->TypeName()) + ": " + e.what());
        } catch (...) {
            Log::Exception("Physics2D: " + std::string(c->TypeName()) + ": unknown exception");
        }
    }
}

// Calls fn on the collider's object and on its body's object when that is another one.
template <class Handler, class F>
void SendToSide(Collider2D& self, F&& fn) {
    GameObject* own = self.gameObject();
    SendTo<Handler>(own, fn);
    // The body is looked up after the collider's own object was told, so a change of parent made
    // by those handlers counts. The comparison keeps handlers on a shared object from being called
    // twice.
    if (Rigidbody2D* rb = self.attachedRigidbody(); rb && rb->gameObject() != own)
        SendTo<Handler>(rb->gameObject(), fn);
}

void SendTrigger(Collider2D& self, Collider2D& other, bool enter) {
    SendToSide<ITriggerHandler2D>(self, [&](ITriggerHandler2D& h) {
        if (enter)
            h.OnTriggerEnter2D(other);
        else
            h.OnTriggerExit2D(other);
    });
}

// Both colliders must be alive on entry. The handlers on the first side may destroy either one, so
// the second side is told only after another check.
void SendTriggerPair(const Pair& p, bool enter) {
    SendTrigger(*p.a, *p.b, enter);
    if (Alive(p.a, p.ia) && Alive(p.b, p.ib)) SendTrigger(*p.b, *p.a, enter);
}

// `other` is null when the second collider is gone by the time of delivery; the collision then
// carries neither a collider nor a body for that side.
void SendCollision(Collider2D& self, Collider2D* other, bool enter) {
    const Collision2D collision{&self, other, other ? other->attachedRigidbody() : nullptr};
    SendToSide<ICollisionHandler2D>(self, [&](ICollisionHandler2D& h) {
        if (enter)
            h.OnCollisionEnter2D(collision);
        else
            h.OnCollisionExit2D(collision);
    });
}

bool InMask(const Collider2D& c, int layerMask) {
    const int layer = c.layer();
    // Layer 3 is tested against bit 8 of the mask. The range test comes first because shifting by
    // a negative amount or by 32 and more is undefined.
    return layer >= 0 && layer < 32 && (layerMask & (1 << layer)) != 0;
}

// Collects every collider one of whose shape children overlaps `shape` at `xf`.
class ShapeQuery final : public b2QueryCallback {
public:
    // The shape and the transform are held by reference, so both must outlive the query.
    ShapeQuery(const b2Shape& shape, const b2Transform& xf, int mask, std::vector<Collider2D*>& out)
        : shape_(shape), xf_(xf), mask_(mask), out_(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        Collider2D* c = ColliderOf(fixture);
        // Returning true means "go on with the next fixture"; false would end the whole query.
        if (!c || !c->isActiveAndEnabled() || !InMask(*c, mask_)) return true;
        // A chain has one broad-phase proxy for each segment, so the same fixture can be reported
        // several times; the collider is taken once.
        if (std::find(out_.begin(), out_.end(), c) != out_.end()) return true;
        const b2Shape* other = fixture->GetShape();
        const b2Transform& oxf = fixture->GetBody()->GetTransform();
        // The broad phase compares bounding boxes only, so the shapes themselves are tested here,
        // child by child, and the first overlap settles it.
        for (int32 i = 0; i < other->GetChildCount(); ++i)
            if (b2TestOverlap(&shape_, 0, other, i, xf_, oxf)) {
                out_.push_back(c);
                break;
            }
        return true;
    }

private:
    const b2Shape& shape_;
    const b2Transform& xf_;
    int mask_;
    std::vector<Collider2D*>& out_;
};

// `out` is emptied even when there is no world, so callers never see old results. Only child 0 of
// `shape` is tested, so it must be a single-child shape such as a circle or a box. The caller has
// to run SyncTransforms first.
void QueryShape(const b2Shape& shape, const b2Transform& xf, int mask, std::vector<Collider2D*>& out) {
    out.clear();
    if (!State().world) return;
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    ShapeQuery query(shape, xf, mask, out);
    State().world->QueryAABB(&query, box);
}

// The trigger pass's broad-phase callback: the colliders overlapping one trigger's child.
class TriggerQuery final : public b2QueryCallback {
public:
    TriggerQuery(Collider2D& trigger, const b2Fixture& fixture, int32 child, std::vector<Pair>& out)
        : trigger_(trigger), fixture_(fixture), child_(child), out_(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        // Colliders on the same body do not trigger each other.
        if (fixture == &fixture_ || fixture->GetBody() == fixture_.GetBody()) return true;
        Collider2D* other = ColliderOf(fixture);
        if (!other || !other->isActiveAndEnabled()) return true;
        const b2Shape* shape = fixture->GetShape();
        for (int32 i = 0; i < shape->GetChildCount(); ++i)
            if (b2TestOverlap(fixture_.GetShape(), child_, shape, i, fixture_.GetBody()->GetTransform(),
                              fixture->GetBody()->GetTransform())) {
                out_.push_back(MakePair(&trigger_, other));
                break;
            }
        return true;
    }

private:
    Collider2D& trigger_;
    const b2Fixture& fixture_;
    int32 child_;
    std::vector<Pair>& out_;
};

// Box2D makes no contacts between two bodies when neither is dynamic, so a static trigger would
// not notice a kinematic body through the listener. This pass asks the broad phase about each
// enabled trigger instead and compares the result with the previous pass. The world must exist:
// Simulate checks that before it calls this.
void TriggerPass() {
    auto& s = State();
    s.found.clear();
    b2World* world = s.world.get();
    Collider2D::ForEachEnabled([&](Collider2D& c) {
        b2Fixture* f = c.fixture();
        if (!c.isTrigger || !f) return;
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
            TriggerQuery query(c, *f, child, s.found);
            world->QueryAABB(&query, box);
        }
    });
    // A pair may be found more than once, by two triggers or by several children. Sorting puts the
    // copies side by side for unique and also gives the order that the merge and the later binary
    // search need.
    std::sort(s.found.begin(), s.found.end());
    s.found.erase(std::unique(s.found.begin(), s.found.end()), s.found.end());

    // Both lists are sorted: one merge finds the pairs that ended and those that began.
    s.triggerReports.clear();
    auto old = s.pairs.begin();
    auto now = s.found.begin();
    while (old != s.pairs.end() || now != s.found.end()) {
        // With A, B in the old list and B, C in the new one: A is smaller than B, so its exit is
        // reported; B is in both and is passed over; then the old list is used up and C is
        // reported as an enter.
        if (now == s.found.end() || (old != s.pairs.end() && *old < *now)) {
            s.triggerReports.push_back({*old++, false});
        } else if (old == s.pairs.end() || *now < *old) {
            s.triggerReports.push_back({*now++, true});
        } else {
            ++old;
            ++now;
        }
    }
    // Swapped before the reports go out, so that a collider disabled by a handler is taken out of
    // the new list by ColliderLeaving, not out of the outdated one.
    s.pairs.swap(s.found);

    // A report may disable or destroy colliders; what left since is not reported again.
    for (std::size_t i = 0; i < s.triggerReports.size(); ++i) {
        // A copy, not a reference: a handler that disables a collider makes ColliderLeaving append
        // to this same vector, which may move its contents.
        const Report r = s.triggerReports[i];
        if (!Alive(r.pair.a, r.pair.ia) || !Alive(r.pair.b, r.pair.ib)) continue;
        // An enter whose pair is no longer in the list was withdrawn by ColliderLeaving during an
        // earlier report. The binary search stays valid because that erase keeps the order.
        if (r.enter && !std::binary_search(s.pairs.begin(), s.pairs.end(), r.pair)) continue;
        SendTriggerPair(r.pair, r.enter);
    }
}

// Besides those of the step just done, the queue holds the ends of contacts whose fixtures were
// destroyed since the last pass, so a collider named in a report may be gone by now. A surviving
// side is still told, with null for the other.
void ContactPass() {
    auto& s = State();
    // Contacts that end during the reports (a handler disables a collider) wait for the next step.
    s.contactDispatch.swap(s.contactReports);
    for (std::size_t i = 0; i < s.contactDispatch.size(); ++i) {
        const Report r = s.contactDispatch[i];
        const bool aliveA = Alive(r.pair.a, r.pair.ia), aliveB = Alive(r.pair.b, r.pair.ib);
        if (aliveA) SendCollision(*r.pair.a, aliveB ? r.pair.b : nullptr, r.enter);
        // Checked a second time because the handlers of side a have just run and may have
        // destroyed b, or a itself.
        if (aliveB && Alive(r.pair.b, r.pair.ib))
            SendCollision(*r.pair.b, Alive(r.pair.a, r.pair.ia) ? r.pair.a : nullptr, r.enter);
    }
    s.contactDispatch.clear();
}

void InstallPointerHook() {
    State().hookInstalled = true;
    // A tap aimed at an object by name lands on its first enabled collider, wherever the
    // object's pivot is (a character's is at its feet).
    EventSystem::SetWorldAimer([](GameObject& object) -> std::optional<Vector3> {
        // The local centre goes through TransformPoint, so the aim follows the object's position,
        // turn and scale. Without an enabled collider the result is nullopt, leaving the choice of
        // a point to the event system.
        for (Collider2D* c : object.GetComponents<Collider2D>())
            if (c->isActiveAndEnabled()) {
                const Vector2 centre = c->LocalCentre();
                return object.transform()->TransformPoint({centre.x, centre.y, 0});
            }
        return std::nullopt;
    });
    EventSystem::SetWorldRaycaster([](Vector2 screen) {
        RaycastHit hit;
        Component* camera = nullptr;
        hit.object = Physics2D::PickAtScreen(screen, &camera);
        hit.camera = hit.object ? camera : nullptr;
        return hit;
    });
}

void FixedStep() {
    // Covers the first run, before any reset has installed the hooks.
    if (!State().hookInstalled) InstallPointerHook();
    Physics2D::Simulate(Time::deltaTime());
}

void ResetState() {
    auto& s = State();
    s.world.reset();
    // world.reset() has just freed each body and fixture, while components still hold pointers to
    // them. Raising the serial makes LiveWorld return null for those, so they are dropped instead
    // of being destroyed a second time.
    ++s.serial;
    s.gravity = {0, -9.81f};
    s.pairs.clear();
    s.found.clear();
    s.triggerReports.clear();
    s.contactReports.clear();
    s.contactDispatch.clear();
    s.hits.clear();
    // The event system's reset (earlier in the reverse order) dropped every hook.
    InstallPointerHook();
}

constexpr EnumValue kBodyTypeValues[] = {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}};

// Any value outside the enumerators is treated as dynamic.
b2BodyType ToB2(RigidbodyType2D type) {
    switch (type) {
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
        case RigidbodyType2D::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

}  // namespace

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D() {
    DestroyBody();
}

void Rigidbody2D::VisitFields(FieldVisitor& v) {
    v.Field("bodyType", bodyType, kBodyTypeValues);
    v.Field("gravityScale", gravityScale);
    v.Field("mass", mass);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    v.Field("constraints", constraints);
}

// The colliders lose their fixtures along with the body. At the next SyncTransforms those still
// enabled get a static body of their own, because this one no longer counts as a target.
void Rigidbody2D::OnDisable() {
    DestroyBody();
}

Vector2 Rigidbody2D::position() const {
    if (LiveWorld(world_) && body_) return FromB2(body_->GetPosition());
    return transform()->position();
}

float Rigidbody2D::rotation() const {
    if (LiveWorld(world_) && body_) return body_->GetAngle() * kRad2Deg;
    return transform()->eulerAngles().z;
}

// A velocity set while there is no body is remembered and returned from here until EnsureBody
// hands it over.
Vector2 Rigidbody2D::velocity() const {
    if (LiveWorld(world_) && body_ && !hasPendingVelocity_) return FromB2(body_->GetLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (LiveWorld(world_) && body_) {
        body_->SetLinearVelocity(ToB2(v));
        return;
    }
    pendingVelocity_ = v;
    hasPendingVelocity_ = true;
}

float Rigidbody2D::angularVelocity() const {
    if (LiveWorld(world_) && body_ && !hasPendingAngularVelocity_)
        return body_->GetAngularVelocity() * kRad2Deg;
    return pendingAngularVelocity_;
}

// The interface speaks degrees per second and Box2D radians, so the value is converted here on the
// way in and in angularVelocity() on the way out.
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (LiveWorld(world_) && body_) {
        body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
        return;
    }
    pendingAngularVelocity_ = degreesPerSecond;
    hasPendingAngularVelocity_ = true;
}

// This only notes the goal. The next Simulate turns it into a velocity for one step, so a second
// call before that step replaces the first.
void Rigidbody2D::MovePosition(Vector2 p) {
    movePosition_ = p;
    hasMovePosition_ = true;
}

void Rigidbody2D::MoveRotation(float degrees) {
    moveRotation_ = degrees;
    hasMoveRotation_ = true;
}

// The body is created at once if need be, since forces, unlike velocities, have no pending store.
// On a disabled component without a body the call does nothing.
void Rigidbody2D::AddForce(Vector2 force) {
    EnsureBody();
    if (body_) body_->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::EnsureBody() {
    if (!isActiveAndEnabled()) return;
    if (body_ && LiveWorld(world_)) return;
    // A pointer that gets this far belongs to a world already freed, so it is forgotten, not
    // destroyed.
    body_ = nullptr;
    b2BodyDef def;
    def.type = ToB2(bodyType);
    const Vector2 p = transform()->position();
    const float a = transform()->eulerAngles().z;
    def.position = ToB2(p);
    def.angle = a * kDeg2Rad;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    body_ = World().CreateBody(&def);
    world_ = State().serial;
    // The body starts at the transform's pose, so that pose counts as synchronised and
    // PushTransform has nothing to write.
    syncedPosition_ = p;
    syncedAngle_ = a;
    // The mark for a fresh body: while it is negative, Configure writes each setting, whatever was
    // written to the previous body.
    builtConstraints_ = -1;
    Configure();
    if (hasPendingVelocity_) body_->SetLinearVelocity(ToB2(pendingVelocity_));
    if (hasPendingAngularVelocity_) body_->SetAngularVelocity(pendingAngularVelocity_ * kDeg2Rad);
    hasPendingVelocity_ = hasPendingAngularVelocity_ = false;
}

void Rigidbody2D::DestroyBody() {
    if (!body_) return;
    if (b2World* world = LiveWorld(world_)) {
        // Destroying the body frees its fixtures: their colliders let go of them first.
        for (b2Fixture* f = body_->GetFixtureList(); f;) {
            // Read before DropFixture, which destroys `f` and its link to the next one.
            b2Fixture* next = f->GetNext();
            if (Collider2D* c = ColliderOf(f)) c->DropFixture();
            f = next;
        }
        world->DestroyBody(body_);
    }
    body_ = nullptr;
}

// Writes a setting to Box2D only when it differs from the last one written, or when the body is
// fresh. It needs a live body_, and SyncTransforms runs it after the colliders are in place.
void Rigidbody2D::Configure() {
    if (bodyType != builtType_ || builtConstraints_ < 0) body_->SetType(ToB2(bodyType));
    // Must be worked out before the next line overwrites builtType_, or a change of type would go
    // unnoticed by the mass step.
    const bool massChanged = mass != builtMass_ || bodyType != builtType_ || builtConstraints_ < 0;
    builtType_ = bodyType;
    if (gravityScale != builtGravity_ || builtConstraints_ < 0) body_->SetGravityScale(gravityScale);
    if (drag != builtDrag_ || builtConstraints_ < 0) body_->SetLinearDamping(std::max(0.f, drag));
    if (angularDrag != builtAngularDrag_ || builtConstraints_ < 0)
        body_->SetAngularDamping(std::max(0.f, angularDrag));
    // The -1 of a fresh body differs from any non-negative set of flags, so the flag is written
    // then too. SetFixedRotation and SetType make Box2D compute the mass anew from the shapes,
    // which is why the mass is set after them.
    if (constraints != builtConstraints_) body_->SetFixedRotation((constraints & FreezeRotation) != 0);
    builtGravity_ = gravityScale;
    builtDrag_ = drag;
    builtAngularDrag_ = angularDrag;
    builtConstraints_ = constraints;
    // Dynamic bodies are looked at each time even if `mass` is unchanged, because a fixture added
    // or removed in between resets the body to the mass of its shapes.
    if (massChanged || body_->GetType() == b2_dynamicBody) {
        // Box2D derives mass from the shapes' density; the body's own mass scales it.
        b2MassData data;
        body_->GetMassData(&data);
        const float target = std::max(mass, 0.0001f);
        if (data.mass > 0 && std::fabs(data.mass - target) > 1e-6f) {
            // Inertia grows in step with mass, so it is scaled alike: shapes giving mass 4 with
            // `mass` at 2 make a ratio of 0.5 and halve the inertia. The centre of mass stays
            // where the shapes put it.
            const float ratio = target / data.mass;
            data.mass = target;
            data.I *= ratio;
            body_->SetMassData(&data);
        } else if (data.mass <= 0 && body_->GetType() == b2_dynamicBody) {
            // No shape gives this body any mass, so there is nothing to scale: it takes the target
            // directly. With zero inertia, torques do not turn it.
            data.mass = target;
            data.I = 0;
            body_->SetMassData(&data);
        }
        builtMass_ = mass;
    }
}

// Carries moves made on the transform, by a script or a parent, over to the body, which jumps
// there without sweeping. Comparing with the last synchronised pose keeps an untouched transform
// from being written on each step.
void Rigidbody2D::PushTransform() {
    const Vector2 p = transform()->position();
    const float a = transform()->eulerAngles().z;
    if (Moved(p, a, syncedPosition_, syncedAngle_)) {
        body_->SetTransform(ToB2(p), a * kDeg2Rad);
        syncedPosition_ = p;
        syncedAngle_ = a;
    }
    // Taken after the push, so a frozen axis is held at the place the transform was last moved to,
    // not at the one before it.
    preStepPosition_ = FromB2(body_->GetPosition());
}

void Rigidbody2D::PullTransform() {
    if (body_->GetType() == b2_staticBody) return;
    b2Vec2 p = body_->GetPosition();
    // Box2D can lock rotation but not a single axis, so frozen axes are put back after the step.
    // With X frozen, a body that went from (2, 5) to (2.3, 4.8) ends at (2, 4.8), and its x
    // velocity is cleared so it does not build up.
    if (constraints & (FreezePositionX | FreezePositionY)) {
        b2Vec2 v = body_->GetLinearVelocity();
        if (constraints & FreezePositionX) p.x = preStepPosition_.x, v.x = 0;
        if (constraints & FreezePositionY) p.y = preStepPosition_.y, v.y = 0;
        body_->SetTransform(p, body_->GetAngle());
        body_->SetLinearVelocity(v);
    }
    Transform* t = transform();
    const Vector3 old = t->position();
    const float degrees = body_->GetAngle() * kRad2Deg;
    if (Moved(FromB2(p), degrees, syncedPosition_, syncedAngle_)) {
        // Box2D knows nothing of depth, so the old z is kept; below, the turns about x and y are
        // kept in the same way.
        t->SetPosition({p.x, p.y, old.z});
        const Vector3 e = t->eulerAngles();
        if (std::fabs(AngleDelta(degrees, e.z)) > 1e-3f) t->SetRotation(Quaternion::Euler(e.x, e.y, degrees));
        // Read back from the transform and not taken from the body, so that rounding in the parent
        // chain does not look like a move to the next PushTransform.
        syncedPosition_ = t->position();
        syncedAngle_ = t->eulerAngles().z;
    }
}

// ---- Collider2D ----

Collider2D::~Collider2D() {
    // No exits are sent from the destructor: the derived part is already gone, and handlers would
    // get a half-destroyed collider. Its pairs still have to leave the list. If OnDisable ran
    // before, there are none left.
    Physics2D::ColliderLeaving(*this, false);
    DropFixture();
    DropOwnBody();
}

void Collider2D::VisitFields(FieldVisitor& v) {
    v.Field("offset", offset);
    v.Field("isTrigger", isTrigger);
    v.Field("density", density);
    v.Field("friction", friction);
    v.Field("bounciness", bounciness);
}

void Collider2D::OnDisable() {
    // Comes before the fixture is dropped, so that handlers of the exit still see a complete
    // collider.
    Physics2D::ColliderLeaving(*this, true);
    DropFixture();
    DropOwnBody();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody2D>() : nullptr;
}

int Collider2D::layer() const {
    return gameObject() ? gameObject()->layer() : 0;
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    // Brings the fixture up to date with the fields and transforms, so the answer holds even
    // between steps. Edges enclose nothing, so for them the result is false.
    Physics2D::SyncTransforms();
    if (!fixture_ || !LiveWorld(world_)) return false;
    return fixture_->TestPoint(ToB2(point));
}

namespace {
Vector2 MeanOf(const std::vector<Vector2>& points) {
    Vector2 sum;
    for (Vector2 p : points) sum = sum + p;
    // The mean of the corners, not the centre of the area: (0, 0), (4, 0), (4, 2), (0, 2) give (2,
    // 1). An empty list gives the zero sum and avoids dividing by zero.
    return points.empty() ? sum : sum / static_cast<float>(points.size());
}
}  // namespace

Vector2 PolygonCollider2D::LocalCentre() const {
    return offset + MeanOf(points);
}

Vector2 EdgeCollider2D::LocalCentre() const {
    return offset + MeanOf(points);
}

void Collider2D::DropFixture() {
    if (fixture_) {
        // In a live world this also ends the fixture's contacts, which queues their exit reports
        // for the next ContactPass. In a dead world the fixture is already freed and only the
        // pointer is cleared.
        if (LiveWorld(world_)) fixture_->GetBody()->DestroyFixture(fixture_);
        fixture_ = nullptr;
    }
}

void Collider2D::DropOwnBody() {
    if (!ownBody_) return;
    // The fixture goes first, because destroying its body would free it and leave fixture_
    // dangling.
    if (fixture_ && fixture_->GetBody() == ownBody_) DropFixture();
    if (b2World* world = LiveWorld(world_)) world->DestroyBody(ownBody_);
    ownBody_ = nullptr;
}

Collider2D::Frame Collider2D::CurrentFrame(b2Body* body) const {
    Frame f;
    const Vector3 s = transform()->lossyScale();
    f.scale = {s.x, s.y};
    // The collider's own body sits exactly at its transform, so position and angle stay zero and
    // moving the collider moves the body without rebuilding the shape. Scale is still passed on,
    // since Box2D bodies have none.
    if (body == ownBody_) return f;
    const Vector2 bp = FromB2(body->GetPosition());
    const float ba = body->GetAngle() * kRad2Deg;
    // The collider's place as seen from the body: with the body at (1, 0) turned by 90 and the
    // collider at (1, 2), the difference (0, 2) turned by -90 gives (2, 0).
    f.position = Rotate(Vector2(transform()->position()) - bp, -ba);
    f.angle = AngleDelta(transform()->eulerAngles().z, ba);
    return f;
}

// Attaches the collider to the enabled body above it or else to a static body of its own, then
// rebuilds the fixture if anything that shapes it has changed. Rigidbodies must have their Box2D
// bodies by now, or the collider would be built on a static one.
void Collider2D::Sync() {
    auto& s = State();
    if (world_ != s.serial) {
        // A new world: pointers into the old one are gone with it.
        fixture_ = nullptr;
        ownBody_ = nullptr;
        world_ = s.serial;
    }
    // Looked for only when some body is enabled: a shape otherwise always has its own.
    Rigidbody2D* rb = Rigidbody2D::AnyEnabled() ? attachedRigidbody() : nullptr;
    b2Body* target =
        rb && rb->isActiveAndEnabled() && rb->body_ && LiveWorld(rb->world_) ? rb->body_ : nullptr;
    if (target) {
        // Covers a collider that gained a rigidbody: its old static body would otherwise stay
        // behind in the world.
        DropOwnBody();
    } else {
        const Vector2 p = transform()->position();
        const float a = transform()->eulerAngles().z;
        if (!ownBody_) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = ToB2(p);
            def.angle = a * kDeg2Rad;
            ownBody_ = World().CreateBody(&def);
            ownSyncedPosition_ = p;
            ownSyncedAngle_ = a;
        } else if (Moved(p, a, ownSyncedPosition_, ownSyncedAngle_)) {
            ownBody_->SetTransform(ToB2(p), a * kDeg2Rad);
            ownSyncedPosition_ = p;
            ownSyncedAngle_ = a;
        }
        target = ownBody_;
    }
    const Frame f = CurrentFrame(target);
    // Called outside the condition below because it also records the current values. Inside the ||
    // chain it could be skipped, and the same change would then cause a second rebuild at the next
    // sync.
    const bool kindChanged = KindChanged();
    const bool frameChanged = Moved(f.position, f.angle, built_.position, built_.angle) ||
                              std::fabs(f.scale.x - built_.scale.x) > kPoseEpsilon ||
                              std::fabs(f.scale.y - built_.scale.y) > kPoseEpsilon;
    // A rebuild ends the fixture's contacts, so changing a field while touching something gives
    // collision handlers an exit and then, after the next step, an enter. Trigger pairs are not
    // affected, since they go by collider id.
    const bool changed = !fixture_ || fixture_->GetBody() != target || kindChanged || frameChanged ||
                         !(offset == builtOffset_) || isTrigger != builtTrigger_ || layer() != builtLayer_ ||
                         density != builtDensity_ || friction != builtFriction_ ||
                         bounciness != builtBounciness_;
    if (!changed) return;
    DropFixture();
    b2FixtureDef def;
    def.isSensor = isTrigger;
    def.density = std::max(0.f, density);
    def.friction = std::max(0.f, friction);
    def.restitution = std::max(0.f, bounciness);
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    // Null when the shape cannot be built, as with a polygon without area. The collider then takes
    // part in nothing, and the missing fixture makes the next sync try again.
    fixture_ = Build(*target, def, f);
    built_ = f;
    builtOffset_ = offset;
    builtTrigger_ = isTrigger;
    builtLayer_ = layer();
    builtDensity_ = density;
    builtFriction_ = friction;
    builtBounciness_ = bounciness;
}

namespace {
// The shape's points in the body's frame: scaled, offset, turned and placed.
b2Vec2 Place(Vector2 local, Vector2 offset, const Vector2& scale, Vector2 position, float angle) {
    // The offset is scaled along with the point, before turning and placing: local (1, 0) with
    // offset (1, 0), scale (2, 2), angle 90 and position (0, 1) becomes (4, 0), then (0, 4), then
    // (0, 5).
    const Vector2 scaled{(local.x + offset.x) * scale.x, (local.y + offset.y) * scale.y};
    return ToB2(position + Rotate(scaled, angle));
}
}  // namespace

void BoxCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v.Field("size", size);
}

b2Fixture* BoxCollider2D::Build(b2Body& body, b2FixtureDef& def, const Frame& f) const {
    b2PolygonShape shape;
    // Box2D wants half extents. The absolute value allows for mirrored scales, and the floor keeps
    // a box of zero size from becoming degenerate: size 2 by 1 at scale (-3, 1) gives 3 and 0.5.
    const float hx = std::max(0.0005f, std::fabs(size.x * f.scale.x) * 0.5f);
    const float hy = std::max(0.0005f, std::fabs(size.y * f.scale.y) * 0.5f);
    shape.SetAsBox(hx, hy, Place({0, 0}, offset, f.scale, f.position, f.angle), f.angle * kDeg2Rad);
    // The shape may be a local variable because CreateFixture makes its own copy.
    def.shape = &shape;
    return body.CreateFixture(&def);
}

// Compares and records in one go, so a second call without a change returns false. Sync is to call
// it once per pass.
bool BoxCollider2D::KindChanged() {
    const bool changed = !(size == builtSize_);
    builtSize_ = size;
    return changed;
}

void CircleCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v.Field("radius", radius);
}

b2Fixture* CircleCollider2D::Build(b2Body& body, b2FixtureDef& def, const Frame& f) const {
    b2CircleShape shape;
    shape.m_p = Place({0, 0}, offset, f.scale, f.position, f.angle);
    // Box2D has no ellipses, so an uneven scale uses the larger axis: radius 0.5 at scale (2, -3)
    // gives 1.5.
    shape.m_radius =
        std::max(0.0005f, std::fabs(radius) * std::max(std::fabs(f.scale.x), std::fabs(f.scale.y)));
    def.shape = &shape;
    return body.CreateFixture(&def);
}

bool CircleCollider2D::KindChanged() {
    const bool changed = radius != builtRadius_;
    builtRadius_ = radius;
    return changed;
}

void PolygonCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v.Field("points", points);
}

b2Fixture* PolygonCollider2D::Build(b2Body& body, b2FixtureDef& def, const Frame& f) const {
    b2Vec2 placed[b2_maxPolygonVertices];
    // Points beyond Box2D's limit per polygon are left out.
    const int count = static_cast<int>(std::min<std::size_t>(points.size(), b2_maxPolygonVertices));
    for (int i = 0; i < count; ++i)
        placed[i] = Place(points[static_cast<std::size_t>(i)], offset, f.scale, f.position, f.angle);
    // Box2D falls back to a 2 by 2 box when the points enclose no area: refuse them instead.
    bool area = false;
    for (int i = 0; i < count && !area; ++i)
        for (int j = i + 1; j < count && !area; ++j)
            for (int k = j + 1; k < count && !area; ++k)
                area = std::fabs(b2Cross(placed[j] - placed[i], placed[k] - placed[i])) >
                       4 * b2_linearSlop * b2_linearSlop;
    if (!area) {
        Log::Warning("PolygonCollider2D: '" + gameObject()->name() +
                     "' needs 3 to 8 points enclosing an area");
        return nullptr;
    }
    b2PolygonShape shape;
    // Set builds the convex hull of the points, so their order does not matter and dents are
    // filled in.
    shape.Set(placed, count);
    def.shape = &shape;
    return body.CreateFixture(&def);
}

bool PolygonCollider2D::KindChanged() {
    const bool changed = points != builtPoints_;
    // The vector is copied only after a real change, which spares an allocation on each sync.
    if (changed) builtPoints_ = points;
    return changed;
}

void EdgeCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v.Field("points", points);
}

b2Fixture* EdgeCollider2D::Build(b2Body& body, b2FixtureDef& def, const Frame& f) const {
    std::vector<b2Vec2> placed;
    placed.reserve(points.size());
    for (Vector2 p : points) {
        const b2Vec2 q = Place(p, offset, f.scale, f.position, f.angle);
        // CreateChain requires neighbouring vertices to be further apart than the slop. Comparing
        // with the last point kept, not the last one read, also catches a run of tiny steps.
        if (placed.empty() || b2DistanceSquared(placed.back(), q) > b2_linearSlop * b2_linearSlop)
            placed.push_back(q);
    }
    if (placed.size() < 2) {
        Log::Warning("EdgeCollider2D: '" + gameObject()->name() + "' needs two distinct points");
        return nullptr;
    }
    // A single segment is solid from both sides, whereas the chain built for three or more points
    // blocks from one side only.
    if (placed.size() == 2) {
        b2EdgeShape shape;
        shape.SetTwoSided(placed[0], placed[1]);
        def.shape = &shape;
        return body.CreateFixture(&def);
    }
    // Box2D's chains collide on the right of their direction: reversed, the left is solid.
    std::reverse(placed.begin(), placed.end());
    b2ChainShape shape;
    // Ghost points that continue the first and last segments in a straight line; they smooth
    // collisions at the ends and are not solid themselves. For a chain starting (0, 0), (1, 0) the
    // one before is (-1, 0).
    const b2Vec2 prev = placed[0] + (placed[0] - placed[1]);
    const b2Vec2 next = placed.back() + (placed.back() - placed[placed.size() - 2]);
    shape.CreateChain(placed.data(), static_cast<int32>(placed.size()), prev, next);
    def.shape = &shape;
    return body.CreateFixture(&def);
}

bool EdgeCollider2D::KindChanged() {
    const bool changed = points != builtPoints_;
    if (changed) builtPoints_ = points;
    return changed;
}

// ---- Physics2D ----

Vector2 Physics2D::gravity() {
    return State().gravity;
}

void Physics2D::SetGravity(Vector2 g) {
    State().gravity = g;
    if (State().world) State().world->SetGravity(ToB2(g));
}

// The order matters: bodies are created and posed first, because the colliders attach to them and
// measure their frame from them. The queries call this too, so they see transforms and fields as
// they are now, not as of the last step.
void Physics2D::SyncTransforms() {
    Rigidbody2D::ForEachEnabled([](Rigidbody2D& rb) {
        rb.EnsureBody();
        if (!rb.body_) return;
        rb.PushTransform();
    });
    Collider2D::ForEachEnabled([](Collider2D& c) { c.Sync(); });
    // After the shapes, since new shapes change the mass Box2D derives.
    Rigidbody2D::ForEachEnabled([](Rigidbody2D& rb) {
        if (rb.body_) rb.Configure();
    });
}

void Physics2D::Simulate(float seconds) {
    auto& s = State();
    SyncTransforms();
    // A zero or negative time still synchronises but does not step, which also protects the
    // divisions by `seconds` below.
    if (!s.world || seconds <= 0) return;
    Rigidbody2D::ForEachEnabled([seconds](Rigidbody2D& rb) {
        if (!rb.body_) return;
        if (rb.hasMovePosition_) {
            // The speed that covers the distance in exactly one step, so the body sweeps through
            // what lies between: from (1, 0) to (1.5, 0) in 0.02 seconds is 25 units per second.
            rb.body_->SetLinearVelocity(ToB2((rb.movePosition_ - FromB2(rb.body_->GetPosition())) / seconds));
            rb.body_->SetAwake(true);
        }
        if (rb.hasMoveRotation_) {
            // AngleDelta picks the shorter way round: from 350 to 10 degrees the body turns by 20,
            // not by -340.
            const float d = AngleDelta(rb.moveRotation_, rb.body_->GetAngle() * kRad2Deg);
            rb.body_->SetAngularVelocity(d * kDeg2Rad / seconds);
            rb.body_->SetAwake(true);
        }
    });
    // 8 velocity and 3 position iterations; more of them make stacks and joints stiffer at a
    // higher cost.
    s.world->Step(seconds, 8, 3);
    Rigidbody2D::ForEachEnabled([](Rigidbody2D& rb) {
        if (!rb.body_) return;
        // A move lasts one step: the body stops where it was sent.
        if (rb.hasMovePosition_) {
            // Gravity, damping, contacts or Box2D's speed limit may have kept the body from
            // arriving, so it is put exactly on the goal before PullTransform copies the pose out.
            rb.body_->SetTransform(ToB2(rb.movePosition_), rb.body_->GetAngle());
            rb.body_->SetLinearVelocity({0, 0});
            rb.hasMovePosition_ = false;
        }
        if (rb.hasMoveRotation_) {
            rb.body_->SetTransform(rb.body_->GetPosition(), rb.moveRotation_ * kDeg2Rad);
            rb.body_->SetAngularVelocity(0);
            rb.hasMoveRotation_ = false;
        }
        rb.PullTransform();
    });
    // Both passes run after the step has unlocked the world and the transforms are up to date, so
    // handlers may create, disable or destroy things and read current positions.
    TriggerPass();
    ContactPass();
}

void Physics2D::ColliderLeaving(Collider2D& collider, bool report) {
    auto& s = State();
    const std::uint64_t key = Key(collider.Id());
    // Take the collider's pairs out first, so that a report that disables it again finds none.
    std::size_t first = s.triggerReports.size();
    for (std::size_t i = 0; i < s.pairs.size();) {
        if (s.pairs[i].ka == key || s.pairs[i].kb == key) {
            s.triggerReports.push_back({s.pairs[i], false});
            s.pairs.erase(s.pairs.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // The exits are reported from here, not by the pass, while the collider is whole.
    std::vector<Report> exits(s.triggerReports.begin() + static_cast<std::ptrdiff_t>(first),
                              s.triggerReports.end());
    s.triggerReports.resize(first);
    if (!report) return;
    for (const Report& r : exits)
        if (Alive(r.pair.a, r.pair.ia) && Alive(r.pair.b, r.pair.ib)) SendTriggerPair(r.pair, false);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    auto& hits = State().hits;
    OverlapPointAll(point, hits, layerMask);
    // With several hits this is the last one the broad phase happened to report, not the topmost;
    // PickAtScreen is the one that goes by drawing order.
    return hits.empty() ? nullptr : hits.back();
}

void Physics2D::OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, int layerMask) {
    SyncTransforms();
    b2CircleShape shape;
    shape.m_radius = 0.0001f;
    b2Transform xf;
    xf.Set(ToB2(point), 0);
    QueryShape(shape, xf, layerMask, out);
    // The exact test of a point: the tiny circle only found the candidates.
    std::erase_if(out, [&](Collider2D* c) {
        const b2Fixture* f = c->fixture();
        // Edges and chains have no inside and fail TestPoint for any point, so for them the touch
        // of the tiny circle counts as the hit.
        return !f || (f->GetShape()->GetType() != b2Shape::e_edge &&
                      f->GetShape()->GetType() != b2Shape::e_chain && !f->TestPoint(ToB2(point)));
    });
}

void Physics2D::OverlapCircleAll(Vector2 center, float radius, std::vector<Collider2D*>& out, int layerMask) {
    SyncTransforms();
    b2CircleShape shape;
    shape.m_radius = std::max(0.0001f, radius);
    b2Transform xf;
    xf.Set(ToB2(center), 0);
    QueryShape(shape, xf, layerMask, out);
}

void Physics2D::OverlapBoxAll(Vector2 center, Vector2 size, float angle, std::vector<Collider2D*>& out,
                              int layerMask) {
    SyncTransforms();
    b2PolygonShape shape;
    // `size` is the full width and height and is halved for SetAsBox. The floor keeps a zero size
    // usable as a thin probe.
    shape.SetAsBox(std::max(0.0001f, std::fabs(size.x) * 0.5f), std::max(0.0001f, std::fabs(size.y) * 0.5f));
    b2Transform xf;
    xf.Set(ToB2(center), angle * kDeg2Rad);
    QueryShape(shape, xf, layerMask, out);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    SyncTransforms();
    RaycastHit2D best;
    const Vector2 dir = direction.Normalized();
    // A zero direction or distance would make a ray without length, which Box2D does not accept,
    // so the default, empty hit is returned.
    if (!State().world || dir.SqrMagnitude() == 0 || distance <= 0) return best;
    struct Callback final : b2RayCastCallback {
        int mask = 0;
        RaycastHit2D* hit = nullptr;
        float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            Collider2D* c = ColliderOf(fixture);
            // -1 tells Box2D to pass through this fixture and leave the ray as it is.
            if (!c || !c->isActiveAndEnabled() || !InMask(*c, mask)) return -1;
            hit->collider = c;
            hit->point = FromB2(point);
            hit->normal = FromB2(normal);
            hit->distance = fraction;
            // Returning the fraction cuts the ray off at this hit, so a later report can only be
            // nearer and the last one written is the closest.
            return fraction;
        }
    } callback;
    callback.mask = layerMask;
    callback.hit = &best;
    State().world->RayCast(&callback, ToB2(origin), ToB2(origin + dir * distance));
    // Until here the field held a fraction of the ray. The direction is normalised, so multiplying
    // gives world units: 0.25 of a distance of 8 is 2.
    best.distance *= distance;
    return best;
}

GameObject* Physics2D::PickAtScreen(Vector2 screen, Component** camera) {
    auto& hits = State().hits;
    const std::vector<Camera*>& cameras = Camera::allCameras();
    // The camera drawn last is on top.
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        const Vector3 world = (*it)->ScreenToWorldPoint({screen.x, screen.y, 0});
        OverlapPointAll(world, hits);
        Collider2D* best = nullptr;
        int bestLayer = 0, bestOrder = 0;
        float bestZ = 0;
        for (Collider2D* c : hits) {
            const SpriteRenderer* r = c->GetComponentInParent<SpriteRenderer>();
            const int layer = r ? r->sortingLayerIndex() : 0;
            const int order = r ? r->sortingOrder : 0;
            const float z = c->transform()->position().z;
            // The higher sorting layer wins, then the higher order, then the smaller z; on a full
            // tie the first one found stays. A collider without a sprite at or above it counts as
            // layer 0, order 0.
            const bool above = !best || layer > bestLayer || (layer == bestLayer && order > bestOrder) ||
                               (layer == bestLayer && order == bestOrder && z < bestZ);
            if (above) best = c, bestLayer = layer, bestOrder = order, bestZ = z;
        }
        if (best) {
            // Written only on a hit; the caller's value stays untouched when nothing is found.
            if (camera) *camera = *it;
            return best->gameObject();
        }
    }
    return nullptr;
}

ModuleDef PhysicsModule() {
    return {.name = "physics",
            .phases = {{FramePhase::FixedStep, PhaseOrder::Physics, FixedStep}},
            .reset = ResetState,
            // A dynamic body may move on its own; kinematic and static ones move only when
            // something else moves them, which has its own due time.
            .secondsUntilDue = [] {
                bool dynamic = false;
                Rigidbody2D::ForEachEnabled([&](Rigidbody2D& b) {
                    // A dynamic body that has no Box2D body yet counts as moving, because it takes
                    // a step to create it and set it going. Once the dynamic bodies are all asleep
                    // the answer becomes infinity.
                    dynamic = dynamic ||
                              (b.bodyType == RigidbodyType2D::Dynamic && (!b.body() || b.body()->IsAwake()));
                });
                return dynamic ? 0.0 : std::numeric_limits<double>::infinity();
            }};
}

void RegisterPhysicsTypes() {
    TypeRegistry::Register<Rigidbody2D>();
    TypeRegistry::Register<BoxCollider2D>();
    TypeRegistry::Register<CircleCollider2D>();
    TypeRegistry::Register<PolygonCollider2D>();
    TypeRegistry::Register<EdgeCollider2D>();
}

}  // namespace Engine
