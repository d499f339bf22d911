// Scene objects and their components, with weak handles that read as null once
// the object is gone.
//
// Ownership: a scene owns its root objects, an object owns its components and its
// children. Destroy() is deferred to the end of the frame; until then the object is
// still there (and IsDestroying() tells it is on its way out). Everyone except the
// owner holds a Handle<T>.
//
// Lifecycle of a component, in this order: Awake (when its object is first active
// in the hierarchy), OnEnable, Start (before its first Update), Update / FixedUpdate /
// LateUpdate every frame while enabled and active, OnDisable, OnDestroy. OnApplicationPause,
// OnApplicationFocus and OnApplicationQuit reach every active component. A kind that
// needs the list of its enabled components derives from EnabledKind (enabled_list.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

// Inside a component class: declares the name it is known by (scene data's "type", logs and
// messages) once, as StaticTypeName() and the TypeName() override. The one way to name a
// component; TypeRegistry::Register<T>() takes the name from here. Leaves the access public.
// The named form is for a type whose data name is not its class name (a dotted legacy name).
#define ENGINE_COMPONENT_NAMED(Type, Name)               \
public:                                                  \
    using ComponentSelf = Type;                          \
    static constexpr std::string_view StaticTypeName() { \
        return Name;                                     \
    }                                                    \
    std::string_view TypeName() const override {         \
        return StaticTypeName();                         \
    }
#define ENGINE_COMPONENT(Type) ENGINE_COMPONENT_NAMED(Type, #Type)

namespace Engine {

class GameObject;
class Component;
class Transform;
class RectTransform;
class FieldVisitor;
class EnabledComponents;
struct SceneData;

// Index and generation of a live object; generation 0 is never issued.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
};

// Base of game objects and components: a name, an identity and deferred destruction.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return id_; }
    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    // True once Destroy() was asked for it (or its object); it goes at the end of the frame.
    bool IsDestroying() const { return destroying_; }

    // Destroys an object or component at the end of this frame, or after `delay` seconds
    // of scaled time. Destroying something already on its way out does nothing.
    static void Destroy(Object* object, float delay = 0.f);
    // Destroys at once, without waiting for the end of the frame (tests, shutdown).
    static void DestroyImmediate(Object* object);

protected:
    Object();
    std::string name_;

private:
    friend class ObjectRegistry;
    friend class World;
    ObjectId id_;
    bool destroying_ = false;
};

// Finds a live object by id; null once it has been destroyed.
Object* ResolveObject(ObjectId id);

// A weak reference: small, copyable, reads as null once its object is destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}                                       // NOLINT
    Handle(T* object) : id_(object ? object->Id() : ObjectId{}) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : id_(other.Id()) {}  // NOLINT

    T* Get() const { return id_.generation ? static_cast<T*>(ResolveObject(id_)) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

private:
    ObjectId id_;
};

enum class Space { World, Self };

// Base of every component. Override only the lifecycle calls you need.
class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& tag() const;

    // Enabled state of this component; a disabled component gets no updates.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Update order: lower first, equal orders in the order they were enabled.
    virtual int ExecutionOrder() const { return 0; }
    // The fields that scene data and templates set; the one declaration serves both.
    virtual void VisitFields(FieldVisitor&) {}
    // The name declared with ENGINE_COMPONENT, for scene data and messages.
    virtual std::string_view TypeName() const { return "Component"; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Not overridden, these mark the component so that the world calls them no more.
    virtual void Update() { hollow_ |= kHollowUpdate; }
    virtual void FixedUpdate() { hollow_ |= kHollowFixedUpdate; }
    virtual void LateUpdate() { hollow_ |= kHollowLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    friend class EnabledComponents;
    GameObject* gameObject_ = nullptr;
    // Its kind's list of enabled components (enabled_list.h), if its kind keeps one.
    EnabledComponents* enabledList_ = nullptr;
    std::uint32_t enabledSlot_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
    bool inUpdateList_ = false;
    bool inStartQueue_ = false;
    bool pendingDelete_ = false;
    // The per-frame callbacks this component's class leaves as they are in Component.
    static constexpr std::uint8_t kHollowUpdate = 1, kHollowFixedUpdate = 2, kHollowLateUpdate = 4;
    std::uint8_t hollow_ = 0;
};

// Position, rotation and scale, local to the parent, and the object hierarchy.
class Transform : public Component {
    ENGINE_COMPONENT(Transform)
    void VisitFields(FieldVisitor& visitor) override;

    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    // Euler angles as last set (kept so that tweens past 360 degrees keep their turns).
    Vector3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 degrees);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 lossyScale() const;

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint(world); }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }

    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    // Turns the forward (z) axis towards a point.
    void LookAt(Vector3 worldPoint, Vector3 up = Vector3::Up());

    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    // Hierarchy.
    Transform* parent() const;
    // Moves this object under a new parent (null: a root of the parent's scene, or of its
    // own scene). With worldPositionStays the world placement is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct or indirect child by slash-separated path of names.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    Transform* root() const;

protected:
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localEuler_;
    Vector3 localScale_ = Vector3::One();
};

// A transform for the user interface: a rectangle placed against the parent's rectangle.
class RectTransform : public Transform {
    ENGINE_COMPONENT(RectTransform)
    void VisitFields(FieldVisitor& visitor) override;

    Vector2 anchorMin = {0.5f, 0.5f};
    Vector2 anchorMax = {0.5f, 0.5f};
    Vector2 pivot = {0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta = {100, 100};

    // The anchored position is the pivot's offset from the anchors' reference point.
    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 p) override;

    // The rectangle in local space (relative to the pivot), resolved against the parent.
    Rect rect() const;
    // The parent's rectangle this one is placed in; an empty rectangle at the origin when
    // the parent has none, so a root canvas sets its size through sizeDelta alone.
    Rect ParentRect() const;
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Makes the rectangle fill its parent exactly.
    void Stretch();
    // The four corners in world space: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vector3 corners[4]) const;
};

class GameObject : public Object {
public:
    // Creates an active root object in the active scene.
    static GameObject* Create(std::string_view name = "GameObject");
    // Creates an object under a parent (keeping local placement zero).
    static GameObject* Create(std::string_view name, Transform* parent);

    Transform* transform() const { return transform_; }
    RectTransform* rectTransform() const;
    // Replaces the plain transform by a rectangle transform (keeping placement).
    RectTransform* EnsureRectTransform();

    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view tag) { tag_ = tag; }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // Counts every time this object left the active hierarchy (routines notice it).
    std::uint32_t deactivationCount() const { return deactivations_; }

    SceneData* scene() const { return scene_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AttachComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDelete_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDelete_) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first active object with this name in any loaded scene.
    static GameObject* Find(std::string_view name);
    // An object by slash-separated path from a root ("Root/Child/Leaf"); inactive ones too.
    static GameObject* FindByPath(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    // Keeps a root object (and its children) alive across scene loads.
    static void DontDestroyOnLoad(GameObject* object);

    ~GameObject() override;

private:
    friend class Transform;
    friend class World;
    friend class SceneManager;
    GameObject() = default;

    void ForEachInHierarchy(const std::function<void(GameObject&)>& fn);
    void UpdateActiveInHierarchy(bool parentActive);
    static void CollectAll(std::vector<GameObject*>& out, bool includeInactive);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
    GameObject* parent_ = nullptr;
    SceneData* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    std::uint32_t deactivations_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : children_)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* c : GetComponents<T>()) out.push_back(c);
    for (const auto& child : children_)
        for (T* c : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(c);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* found = o->GetComponent<T>()) return found;
    return nullptr;
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
    std::vector<GameObject*> all;
    CollectAll(all, includeInactive);
    for (GameObject* o : all)
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<GameObject*> all;
    CollectAll(all, includeInactive);
    std::vector<T*> out;
    for (GameObject* o : all)
        for (T* c : o->GetComponents<T>()) out.push_back(c);
    return out;
}

}  // namespace Engine
