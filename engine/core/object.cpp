// Object identity (the registry behind weak handles), components, game objects and
// their hierarchy, transforms and rectangle transforms.
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace Engine {

// Slots of live objects; a handle's generation must match its slot's to resolve.
class ObjectRegistry {
public:
    // Reuses the slot freed last, or grows the table, and raises the slot's generation, so handles
    // to an earlier occupant stop resolving. The first slot starts at 0 and hands out {0, 1};
    // after Remove the next Add returns {0, 2}, and {0, 1} finds nothing.
    static ObjectId Add(Object* object) {
        auto& s = Slots();
        std::uint32_t index;
        if (!Free().empty()) {
            index = Free().back();
            Free().pop_back();
        } else {
            index = static_cast<std::uint32_t>(s.size());
            s.push_back({nullptr, 0});
        }
        s[index].object = object;
        // On wrap-around 0 is skipped, so a handle with generation 0 matches no object.
        if (++s[index].generation == 0) s[index].generation = 1;
        return {index, s[index].generation};
    }
    static void Remove(ObjectId id) {
        auto& s = Slots();
        if (id.index < s.size() && s[id.index].generation == id.generation) {
            // The generation stays as it is; until the slot is reused, old handles match it and
            // get this null.
            s[id.index].object = nullptr;
            Free().push_back(id.index);
        }
    }
    static Object* Find(ObjectId id) {
        auto& s = Slots();
        if (id.index >= s.size()) return nullptr;
        const Slot& slot = s[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }

private:
    struct Slot {
        Object* object;
        std::uint32_t generation;
    };
    static std::vector<Slot>& Slots() {
        static std::vector<Slot> slots;
        return slots;
    }
    static std::vector<std::uint32_t>& Free() {
        static std::vector<std::uint32_t> free;
        return free;
    }
};

Object* ResolveObject(ObjectId id) {
    return ObjectRegistry::Find(id);
}

Object::Object() : id_(ObjectRegistry::Add(this)) {}
Object::~Object() {
    ObjectRegistry::Remove(id_);
}

void Object::Destroy(Object* object, float delay) {
    if (!object) return;
    World::QueueDestroy(*object, delay);
}

void Object::DestroyImmediate(Object* object) {
    if (object) World::DestroyNow(*object);
}

// ---------------------------------------------------------------- Component

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}
const std::string& Component::tag() const {
    return gameObject_->tag();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !pendingDelete_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the World calls, so that code they run sees the new value. On an inactive
    // object only the flag changes.
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
    if (enabled)
        World::Activate(*this);
    else
        World::Deactivate(*this);
}

// ---------------------------------------------------------------- GameObject

GameObject* GameObject::Create(std::string_view name) {
    SceneData* scene = SceneManager::CreationScene();
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* object = owned.get();
    object->SetName(name);
    object->scene_ = scene;
    object->AttachComponent(std::make_unique<Transform>());
    scene->roots.push_back(std::move(owned));
    // Comes last, when the object has its Transform and the scene owns it, so code run on
    // activation meets a whole object.
    object->UpdateActiveInHierarchy(scene->activated);
    return object;
}

GameObject* GameObject::Create(std::string_view name, Transform* parent) {
    if (!parent) return Create(name);
    GameObject* p = parent->gameObject();
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* object = owned.get();
    object->SetName(name);
    object->scene_ = p->scene_;
    object->parent_ = p;
    // Keeps AttachComponent from activating the transform too early, and lets the update below see
    // a change if the parent is active.
    object->activeInHierarchy_ = false;
    if (p->rectTransform())
        object->AttachComponent(std::make_unique<RectTransform>());
    else
        object->AttachComponent(std::make_unique<Transform>());
    p->children_.push_back(std::move(owned));
    object->UpdateActiveInHierarchy(p->activeInHierarchy_);
    return object;
}

GameObject::~GameObject() {
    // Children and components go first, while this object is still whole.
    children_.clear();
    components_.clear();
}

RectTransform* GameObject::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform_);
}

RectTransform* GameObject::EnsureRectTransform() {
    if (auto* rt = rectTransform()) return rt;
    auto rect = std::make_unique<RectTransform>();
    Transform* old = transform_;
    // Must be set before the setters: SetLocalPosition looks up the parent rectangle through the
    // owner.
    rect->gameObject_ = this;
    rect->SetLocalPosition(old->localPosition());
    rect->SetLocalEulerAngles(old->localEulerAngles());
    rect->SetLocalScale(old->localScale());
    RectTransform* result = rect.get();
    // The next line destroys the old transform, so World has to let go of it first. Pointers to it
    // held elsewhere dangle after that; fetch transform() again.
    World::Forget(*old);
    // Slot 0 is the transform because both Create functions attach it before anything else.
    components_[0] = std::move(rect);
    transform_ = result;
    if (activeInHierarchy_) World::Activate(*result);
    return result;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    if (!transform_) {
        transform_ = dynamic_cast<Transform*>(c);
    }
    components_.push_back(std::move(component));
    if (activeInHierarchy_) World::Activate(*c);
    return c;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root takes its scene's activated flag in place of a parent; without a scene it counts as
    // inactive.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->activated);
    UpdateActiveInHierarchy(parentActive);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = activeSelf_ && parentActive && !IsDestroying();
    // No change ends the walk here, so a child switched off by itself shields its whole subtree
    // from changes above it.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (!now) ++deactivations_;
    // Callbacks may add components or children: walk by index and over a snapshot.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->pendingDelete_) continue;
        if (now)
            World::Activate(*c);
        else
            World::Deactivate(*c);
        // The nested call has already passed the newer state on to components and children; going
        // on would repeat or undo that.
        if (activeInHierarchy_ != now) return;  // a callback flipped this object again
    }
    std::vector<GameObject*> children;
    children.reserve(children_.size());
    for (auto& child : children_) children.push_back(child.get());
    for (GameObject* child : children) child->UpdateActiveInHierarchy(activeInHierarchy_);
}

void GameObject::ForEachInHierarchy(const std::function<void(GameObject&)>& fn) {
    // Parents come before their children. fn must not add or remove children, as the loops run
    // over the live lists.
    fn(*this);
    for (auto& child : children_) child->ForEachInHierarchy(fn);
}

namespace {
void CollectFrom(GameObject& object, std::vector<GameObject*>& out, bool includeInactive) {
    if (!includeInactive && !object.activeInHierarchy()) return;
    out.push_back(&object);
    Transform* t = object.transform();
    for (int i = 0; i < t->childCount(); ++i)
        CollectFrom(*t->GetChild(i)->gameObject(), out, includeInactive);
}

std::vector<SceneData*> AllLoadedScenes() {
    std::vector<SceneData*> scenes;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) scenes.push_back(SceneManager::GetSceneAt(i).data());
    if (SceneData* p = SceneManager::PersistentScene()) scenes.push_back(p);
    return scenes;
}
}  // namespace

void GameObject::CollectAll(std::vector<GameObject*>& out, bool includeInactive) {
    for (SceneData* scene : AllLoadedScenes())
        for (auto& root : scene->roots) CollectFrom(*root, out, includeInactive);
}

GameObject* GameObject::Find(std::string_view name) {
    std::vector<GameObject*> all;
    CollectAll(all, false);
    for (GameObject* o : all)
        if (o->name() == name && !o->IsDestroying()) return o;
    return nullptr;
}

GameObject* GameObject::FindByPath(std::string_view path) {
    // For "Menu/Panel/Title" the root name is "Menu" and the rest "Panel/Title"; for "Menu" the
    // rest is empty and the root itself is the result.
    std::string_view rootName = path.substr(0, path.find('/'));
    std::string_view rest =
        rootName.size() < path.size() ? path.substr(rootName.size() + 1) : std::string_view{};
    for (SceneData* scene : AllLoadedScenes())
        for (auto& root : scene->roots) {
            if (root->name() != rootName) continue;
            if (rest.empty()) return root.get();
            // Root names may repeat, so a failed search below one root goes on to the next of the
            // same name.
            if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
        }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    std::vector<GameObject*> all;
    CollectAll(all, false);
    for (GameObject* o : all)
        if (o->tag() == tag) return o;
    return nullptr;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    if (object->parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects: '" + object->name() + "'");
        return;
    }
    SceneData* from = object->scene_;
    SceneData* to = SceneManager::PersistentScene();
    if (from == to) return;
    auto it =
        std::find_if(from->roots.begin(), from->roots.end(), [&](auto& r) { return r.get() == object; });
    if (it == from->roots.end()) return;
    auto owned = std::move(*it);
    from->roots.erase(it);
    to->roots.push_back(std::move(owned));
    object->ForEachInHierarchy([to](GameObject& o) { o.scene_ = to; });
    // The persistent scene counts as active, so an object from a scene not yet activated becomes
    // active here, provided its own flag is set.
    object->UpdateActiveInHierarchy(true);
}

// ---------------------------------------------------------------- Transform

void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    // Angles read back from a quaternion lie in [0, 360): full turns and the original choice of
    // angles are lost.
    localEuler_ = q.EulerAngles();
}

void Transform::SetLocalEulerAngles(Vector3 degrees) {
    // Kept exactly as given: 450 reads back as 450, though the quaternion turns as for 90.
    localEuler_ = degrees;
    localRotation_ = Quaternion::Euler(degrees);
}

Transform* Transform::parent() const {
    GameObject* p = gameObject()->parent_;
    return p ? p->transform() : nullptr;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    // The parent matrix goes on the left, so the local transform is applied first. Nothing is
    // cached; each call climbs to the root.
    Matrix4x4 local = Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
    if (Transform* p = parent()) return p->localToWorldMatrix() * local;
    return local;
}

Vector3 Transform::position() const {
    if (Transform* p = parent()) return p->TransformPoint(localPosition());
    return localPosition();
}

void Transform::SetPosition(Vector3 world) {
    if (Transform* p = parent())
        SetLocalPosition(p->InverseTransformPoint(world));
    else
        SetLocalPosition(world);
}

Quaternion Transform::rotation() const {
    if (Transform* p = parent()) return p->rotation() * localRotation_;
    return localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    if (Transform* p = parent())
        SetLocalRotation(p->rotation().Inverse() * world);
    else
        SetLocalRotation(world);
}

Vector3 Transform::lossyScale() const {
    // Multiplies axis by axis and ignores rotations, so under a turned and unevenly scaled parent
    // it is an approximation.
    if (Transform* p = parent()) return Vector3::Scale(p->lossyScale(), localScale_);
    return localScale_;
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetPosition(position() + TransformDirection(delta));
    else
        SetPosition(position() + delta);
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // From z = 350 a turn of 20 gives 370 here; by way of the quaternion it would read 10.
        if (eulerDegrees.x == 0 && eulerDegrees.y == 0 && localEuler_.x == 0 && localEuler_.y == 0) {
            // Turning about z alone keeps the accumulated angle (past 360 degrees).
            SetLocalEulerAngles({0, 0, localEuler_.z + eulerDegrees.z});
        } else {
            SetLocalRotation(localRotation_ * q);
        }
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
    SetRotation(Quaternion::LookRotation(worldPoint - position(), up));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* self = gameObject();
    GameObject* target = newParent ? newParent->gameObject() : nullptr;
    if (target == self->parent_) return;
    // IsChildOf starts at the object itself, so being its own parent is refused too. A cycle would
    // make the walks up the parent chain endless.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("Cannot make '" + self->name() + "' a child of its own descendant '" + target->name() +
                   "'");
        return;
    }
    // Read before the move, because these follow the current parent chain.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    std::vector<std::unique_ptr<GameObject>>& from =
        self->parent_ ? self->parent_->children_ : self->scene_->roots;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& o) { return o.get() == self; });
    // Holding ownership here keeps the object alive between the two lists. Without a new parent it
    // becomes a root of its present scene.
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);

    SceneData* scene = target ? target->scene_ : self->scene_;
    std::vector<std::unique_ptr<GameObject>>& to = target ? target->children_ : scene->roots;
    to.push_back(std::move(owned));
    self->parent_ = target;
    if (scene != self->scene_) self->ForEachInHierarchy([scene](GameObject& o) { o.scene_ = scene; });

    if (worldPositionStays) {
        // The setters convert through parent_, which already points to the new parent, so the
        // object stays in place; without this step the local values stay and the object may move.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::One();
        // World scale 2 under a parent of scale 4 gives local 0.5. On an axis where the parent's
        // scale is 0 the world scale is stored instead.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    bool parentActive = target ? target->activeInHierarchy_ : scene->activated;
    self->UpdateActiveInHierarchy(parentActive);
}

int Transform::childCount() const {
    return static_cast<int>(gameObject()->children_.size());
}

Transform* Transform::GetChild(int index) const {
    auto& children = gameObject()->children_;
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[index]->transform();
}

int Transform::GetSiblingIndex() const {
    GameObject* self = gameObject();
    Transform* p = parent();
    if (p) {
        for (int i = 0; i < p->childCount(); ++i)
            if (p->GetChild(i) == this) return i;
        return 0;
    }
    auto& roots = self->scene_->roots;
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (roots[i].get() == self) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* self = gameObject();
    auto& list = self->parent_ ? self->parent_->children_ : self->scene_->roots;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == self; });
    if (it == list.end()) return;
    auto owned = std::move(*it);
    list.erase(it);
    // The index counts the list without this object: in A, B, C, moving A to 1 gives B, A, C.
    // Values out of range go to the nearest end.
    int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + clamped, std::move(owned));
}

void Transform::SetAsLastSibling() {
    GameObject* self = gameObject();
    auto& list = self->parent_ ? self->parent_->children_ : self->scene_->roots;
    SetSiblingIndex(static_cast<int>(list.size()));
}

Transform* Transform::Find(std::string_view path) const {
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    for (int i = 0; i < childCount(); ++i) {
        Transform* child = GetChild(i);
        if (child->gameObject()->name() != first) continue;
        if (rest.empty()) return child;
        // Sibling names may repeat, so a dead end under one child leads on to the next match.
        if (Transform* found = child->Find(rest)) return found;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() const {
    Transform* t = const_cast<Transform*>(this);
    while (Transform* p = t->parent()) t = p;
    return t;
}

// ---------------------------------------------------------------- RectTransform

Rect RectTransform::ParentRect() const {
    if (Transform* p = parent())
        if (auto* rp = dynamic_cast<RectTransform*>(p)) return rp->rect();
    // Without a RectTransform above, anchors have no effect and the size is sizeDelta alone.
    return {};
}

Rect RectTransform::rect() const {
    Rect pr = ParentRect();
    // Anchors take a share of the parent and sizeDelta is added: parent width 800, anchors 0 and 1
    // and sizeDelta -20 give 780. With pivot 0.5 the rectangle starts at -390, as the pivot is the
    // local origin.
    float w = pr.width * (anchorMax.x - anchorMin.x) + sizeDelta.x;
    float h = pr.height * (anchorMax.y - anchorMin.y) + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Vector3 RectTransform::localPosition() const {
    Rect pr = ParentRect();
    // The reference point lies between the anchors at the pivot's fraction. In a parent 800 wide
    // with pivot 0.5, x runs from -400, so anchors 0 and 1 with pivot 0.5 put it at 0.
    float refX = pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
    float refY = pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
    return {refX + anchoredPosition.x, refY + anchoredPosition.y, localPosition_.z};
}

void RectTransform::SetLocalPosition(Vector3 p) {
    Rect pr = ParentRect();
    // Must use the same reference point as localPosition(), or a value set would not read back.
    float refX = pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
    float refY = pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
    anchoredPosition = {p.x - refX, p.y - refY};
    // Only z is stored directly; x and y live in anchoredPosition and so follow the parent's size.
    localPosition_.z = p.z;
}

Vector2 RectTransform::offsetMin() const {
    Rect r = rect();
    Vector3 lp = localPosition();
    Rect pr = ParentRect();
    // Measured from the lower anchor corner to the lower left corner of the rectangle: -390 -
    // (-400) = 10 in the example of rect().
    return {lp.x + r.x - (pr.x + pr.width * anchorMin.x), lp.y + r.y - (pr.y + pr.height * anchorMin.y)};
}

Vector2 RectTransform::offsetMax() const {
    Rect r = rect();
    Vector3 lp = localPosition();
    Rect pr = ParentRect();
    return {lp.x + r.xMax() - (pr.x + pr.width * anchorMax.x),
            lp.y + r.yMax() - (pr.y + pr.height * anchorMax.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 delta = v - offsetMin();
    // Moves the lower left corner and keeps the upper right one. From 10 to 30 with pivot 0.5,
    // delta is 20: the width drops by 20 and the pivot shifts by 10, so the right edge stays.
    sizeDelta = sizeDelta - delta;
    anchoredPosition = anchoredPosition + Vector2::Scale(delta, Vector2::One() - pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 delta = v - offsetMax();
    // The size grows by delta and the pivot moves by its own fraction of it, which holds the lower
    // left corner. From -10 to -30 with pivot 0.5 the width drops by 20 and the pivot moves by
    // -10.
    sizeDelta = sizeDelta + delta;
    anchoredPosition = anchoredPosition + Vector2::Scale(delta, pivot);
}

void RectTransform::Stretch() {
    // With these values the rectangle covers the parent exactly whatever the pivot, and both
    // offsets are 0.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    Rect r = rect();
    Matrix4x4 m = localToWorldMatrix();
    // The order is lower left, upper left, upper right, lower right, in local axes before any
    // rotation.
    corners[0] = m.MultiplyPoint({r.xMin(), r.yMin(), 0});
    corners[1] = m.MultiplyPoint({r.xMin(), r.yMax(), 0});
    corners[2] = m.MultiplyPoint({r.xMax(), r.yMax(), 0});
    corners[3] = m.MultiplyPoint({r.xMax(), r.yMin(), 0});
}

}  // namespace Engine
