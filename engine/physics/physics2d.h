// 2D physics on Box2D: rigid bodies, colliders, queries, and the engine's own trigger pass.
//
// Each fixed step (FramePhase::FixedStep): moved transforms move their bodies, Box2D steps,
// simulated bodies move their transforms, then the trigger pass runs and the step's solid
// contacts are reported. A collider joins the body of the nearest Rigidbody2D at or above
// its object; without one it sits on a static body of its own that follows its transform.
//
// Triggers: Box2D makes no contact unless one body is dynamic, and most game triggers are
// kinematic or body-less, so trigger reports come from our own pass after each step: every
// pair of overlapping colliders in which a trigger takes part (broad phase, then the exact
// overlap test) is entered once and exited once. Disabling or destroying either collider
// exits its pairs at once. Reports go to the components of both colliders' objects (and of
// the attached body's object, when that is another one) that implement ITriggerHandler2D;
// solid contacts go the same way to ICollisionHandler2D.
//
// Units: world units (metres for Box2D), degrees for angles, seconds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/enabled_list.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;

namespace Engine {

class Rigidbody2D;
class Collider2D;

// A solid contact between two colliders, as seen from `collider`'s side.
struct Collision2D {
    Collider2D* collider = nullptr;
    // Null when the other collider was destroyed before the report.
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
};

class ITriggerHandler2D {
public:
    virtual ~ITriggerHandler2D() = default;
    virtual void OnTriggerEnter2D(Collider2D& other) = 0;
    virtual void OnTriggerExit2D(Collider2D& other) = 0;
};

class ICollisionHandler2D {
public:
    virtual ~ICollisionHandler2D() = default;
    virtual void OnCollisionEnter2D(const Collision2D& collision) = 0;
    virtual void OnCollisionExit2D(const Collision2D& collision) = 0;
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

// Bit flags of Rigidbody2D::constraints.
enum RigidbodyConstraints2D : int {
    FreezeNone = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezeRotation = 4,
    FreezeAll = 7
};

class Rigidbody2D : public EnabledKind<Rigidbody2D> {
public:
    ENGINE_COMPONENT(Rigidbody2D)
    ~Rigidbody2D() override;
    void VisitFields(FieldVisitor& visitor) override;
    void OnDisable() override;

    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    // Multiplies the world's gravity for this body.
    float gravityScale = 1;
    // Kilograms; the colliders' shapes give the distribution (at least 0.0001).
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    // RigidbodyConstraints2D flags.
    int constraints = FreezeNone;

    // World position and rotation (degrees about z) of the body; the transform's until the
    // body exists.
    Vector2 position() const;
    float rotation() const;
    // Units per second and degrees per second.
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // Moves the body to `position` (or turns it to `degrees`) during the next step, sweeping
    // through what lies between, as a kinematic move does; the last call before a step wins.
    void MovePosition(Vector2 position);
    void MoveRotation(float degrees);
    // Newtons at the centre of mass; wakes the body.
    void AddForce(Vector2 force);

    b2Body* body() const { return body_; }

private:
    friend class Physics2D;
    friend class Collider2D;
    void EnsureBody();
    void DestroyBody();
    void Configure();
    void PushTransform();
    void PullTransform();

    b2Body* body_ = nullptr;
    std::uint64_t world_ = 0;
    // What was last applied, so that only changes reach the body.
    RigidbodyType2D builtType_ = RigidbodyType2D::Dynamic;
    float builtGravity_ = 1, builtMass_ = 1, builtDrag_ = 0, builtAngularDrag_ = 0;
    int builtConstraints_ = -1;
    // The pose last synchronised with the transform: a transform that differs has been moved
    // by someone else, and the body follows it.
    Vector2 syncedPosition_;
    float syncedAngle_ = 0;
    Vector2 preStepPosition_;
    Vector2 pendingVelocity_;
    float pendingAngularVelocity_ = 0;
    bool hasPendingVelocity_ = false, hasPendingAngularVelocity_ = false;
    Vector2 movePosition_;
    float moveRotation_ = 0;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
};

// Base of the collider kinds. `offset` and the kind's size are in the object's local units.
class Collider2D : public EnabledKind<Collider2D> {
public:
    ~Collider2D() override;
    void VisitFields(FieldVisitor& visitor) override;
    void OnDisable() override;

    Vector2 offset;
    // A trigger reports overlaps and stops nothing.
    bool isTrigger = false;
    float density = 1;
    float friction = 0.4f;
    float bounciness = 0;

    // The body this collider moves with; null for a body-less one.
    Rigidbody2D* attachedRigidbody() const;
    // The object's layer (queries filter by it).
    int layer() const;
    // Whether the collider's shape holds the world point (its current placement).
    bool OverlapPoint(Vector2 point) const;
    // The middle of the shape in the object's local units (the offset, plus the mean of the
    // points for polygons and edges).
    virtual Vector2 LocalCentre() const { return offset; }

    b2Fixture* fixture() const { return fixture_; }

protected:
    struct Frame {
        // The shape's placement in the body's frame, and the object's scale.
        Vector2 position;
        float angle = 0;
        Vector2 scale{1, 1};
    };
    // Builds this kind's shape into the body; the fixture definition holds the common parts.
    virtual b2Fixture* Build(b2Body& body, b2FixtureDef& def, const Frame& frame) const = 0;
    // True when the kind's own fields differ from those of the last Build (and remembers them).
    virtual bool KindChanged() = 0;

private:
    friend class Physics2D;
    friend class Rigidbody2D;
    // Attaches to the right body and rebuilds the fixture when something changed.
    void Sync();
    void DropFixture();
    void DropOwnBody();
    Frame CurrentFrame(b2Body* body) const;

    b2Fixture* fixture_ = nullptr;
    // The static body of a body-less collider.
    b2Body* ownBody_ = nullptr;
    std::uint64_t world_ = 0;
    Frame built_;
    Vector2 builtOffset_;
    bool builtTrigger_ = false;
    int builtLayer_ = 0;
    float builtDensity_ = 0, builtFriction_ = 0, builtBounciness_ = 0;
    Vector2 ownSyncedPosition_;
    float ownSyncedAngle_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    ENGINE_COMPONENT(BoxCollider2D)
    void VisitFields(FieldVisitor& visitor) override;
    Vector2 size{1, 1};

protected:
    b2Fixture* Build(b2Body& body, b2FixtureDef& def, const Frame& frame) const override;
    bool KindChanged() override;

private:
    Vector2 builtSize_;
};

class CircleCollider2D : public Collider2D {
public:
    ENGINE_COMPONENT(CircleCollider2D)
    void VisitFields(FieldVisitor& visitor) override;
    float radius = 0.5f;

protected:
    b2Fixture* Build(b2Body& body, b2FixtureDef& def, const Frame& frame) const override;
    bool KindChanged() override;

private:
    float builtRadius_ = 0;
};

// A convex polygon of 3 to 8 points (Box2D takes their convex hull); more are ignored.
class PolygonCollider2D : public Collider2D {
public:
    ENGINE_COMPONENT(PolygonCollider2D)
    void VisitFields(FieldVisitor& visitor) override;
    std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    Vector2 LocalCentre() const override;

protected:
    b2Fixture* Build(b2Body& body, b2FixtureDef& def, const Frame& frame) const override;
    bool KindChanged() override;

private:
    std::vector<Vector2> builtPoints_;
};

// An open line through two or more points. Two points make a line solid from both sides;
// more make a chain solid on the left of its direction (above, for points left to right).
class EdgeCollider2D : public Collider2D {
public:
    ENGINE_COMPONENT(EdgeCollider2D)
    void VisitFields(FieldVisitor& visitor) override;
    std::vector<Vector2> points{{-0.5f, 0}, {0.5f, 0}};
    Vector2 LocalCentre() const override;

protected:
    b2Fixture* Build(b2Body& body, b2FixtureDef& def, const Frame& frame) const override;
    bool KindChanged() override;

private:
    std::vector<Vector2> builtPoints_;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

// The world's settings, the step and the queries. Queries see the transforms as they are
// now (moved transforms are synchronised first) and include triggers; `layerMask` selects
// object layers (bit n for layer n).
class Physics2D {
public:
    static constexpr int kAllLayers = ~0;

    static Vector2 gravity();
    static void SetGravity(Vector2 gravity);

    // The collider at a world point that is checked first (the last enabled); null when none.
    static Collider2D* OverlapPoint(Vector2 point, int layerMask = kAllLayers);
    // Replaces what `out` holds with the colliders at the point, keeping its storage.
    static void OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, int layerMask = kAllLayers);
    static void OverlapCircleAll(Vector2 center, float radius, std::vector<Collider2D*>& out,
                                 int layerMask = kAllLayers);
    // A box of `size` turned by `angle` degrees about its centre.
    static void OverlapBoxAll(Vector2 center, Vector2 size, float angle, std::vector<Collider2D*>& out,
                              int layerMask = kAllLayers);
    // The nearest collider along the ray within `distance`; a ray starting inside a collider
    // does not hit it.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e6f,
                                int layerMask = kAllLayers);

    // Moves every body and body-less collider to its transform (queries do this themselves).
    static void SyncTransforms();
    // One step of `seconds`: the frame loop calls it at each fixed step.
    static void Simulate(float seconds);

    // The object of the top-most collider under a screen point, over every camera (the
    // event system's world hook): the sorting layer and order of the object's sprite
    // renderer decide, then the depth (smaller z is nearer the camera).
    static GameObject* PickAtScreen(Vector2 screen, Component** camera = nullptr);

private:
    friend class Rigidbody2D;
    friend class Collider2D;
    // Ends the trigger pairs of a collider that leaves (disabled or destroyed), reporting
    // each exit once when `report`.
    static void ColliderLeaving(Collider2D& collider, bool report);
};

// The physics module: the fixed step, the pointer hook of the event system, and the reset.
struct ModuleDef;
ModuleDef PhysicsModule();

// The component types of this module.
void RegisterPhysicsTypes();

}  // namespace Engine
