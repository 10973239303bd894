/*
 * Keeps an object's position, rotation and scale relative to its parent and derives its world pose
 * lazily. Setters write the local values and mark the transform and its descendants dirty; the
 * world matrix and rotation are recomposed when a read needs them, from the highest dirty ancestor
 * down. World-space setters convert through the parent and end in the local ones. Everything rests
 * on one invariant: below a dirty transform all descendants are dirty too, so marking and updating
 * can both stop early.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <array>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/Assert.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace stackfort {

glm::vec3 Transform::localEulerAngles() const {
    return math::EulerAngles(localRotation_);
}

void Transform::SetLocalPosition(glm::vec3 position) {
    localPosition_ = position;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(glm::quat rotation) {
    // Kept at unit length because the direction methods and the composed matrix use it as a pure
    // rotation.
    localRotation_ = glm::normalize(rotation);
    MarkWorldDirty();
}

void Transform::SetLocalScale(glm::vec3 scale) {
    localScale_ = scale;
    MarkWorldDirty();
}

void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
    SetLocalRotation(math::Euler(degrees));
}

// A root's world pose is its local one, exactly as composed: read without its world matrix.
glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    UpdateWorld();
    return glm::vec3(world_[3]);
}

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    UpdateWorld();
    return worldRotation_;
}

glm::vec3 Transform::eulerAngles() const {
    return math::EulerAngles(rotation());
}

glm::vec3 Transform::lossyScale() const {
    // Multiplies scales axis by axis up the chain and ignores rotations between levels: x scales
    // of 2 on the parent and 3 here give 6. It is not cached, so each call walks to the root.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(glm::vec3 position) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(glm::quat rotation) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation);
}

void Transform::SetEulerAngles(glm::vec3 degrees) {
    SetRotation(math::Euler(degrees));
}

void Transform::SetPositionAndRotation(glm::vec3 position, glm::quat rotation) {
    // Either order works: each conversion reads the parent's pose, not this transform's own.
    SetPosition(position);
    SetRotation(rotation);
}

glm::vec3 Transform::forward() const {
    return rotation() * math::kForward;
}
glm::vec3 Transform::right() const {
    return rotation() * math::kRight;
}
glm::vec3 Transform::up() const {
    return rotation() * math::kUp;
}

void Transform::SetForward(glm::vec3 direction) {
    SetRotation(math::LookRotation(direction));
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    UpdateWorld();
    return glm::vec3(world_ * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    UpdateWorld();
    return glm::vec3(glm::inverse(world_) * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(glm::vec3 local) const {
    // Rotation only: translation and scale don't apply, so the length is kept, unlike with
    // TransformPoint.
    return rotation() * local;
}

glm::vec3 Transform::InverseTransformDirection(glm::vec3 world) const {
    return glm::inverse(rotation()) * world;
}

const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

void Transform::Rotate(glm::vec3 degrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's.
    SetLocalRotation(localRotation_ * math::Euler(degrees));
}

void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 worldUp) {
    const glm::vec3 direction = worldTarget - position();
    // A target practically at this position gives no direction to face, so the rotation stays as
    // it is.
    if (math::Magnitude(direction) < math::kDirectionEpsilon) return;
    SetRotation(math::LookRotation(direction, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Each scene owns and frees its own objects: a child across scenes would dangle.
    STACKFORT_ASSERT(!parent || &parent->gameObject().scene() == &gameObject().scene(),
                     "{} parented to {} of another scene", gameObject().name(),
                     parent->gameObject().name());
    STACKFORT_ASSERT(!parent || !parent->IsDestroyed(), "{} parented to the destroyed {}",
                     gameObject().name(), parent->gameObject().name());
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // The world pose must be read before detaching, while it still derives from the old parent.
    const glm::vec3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const glm::vec3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        // Divides out the new parent's scale per axis: a world scale of 6 under a parent scaled by
        // 2 becomes a local 3. The setters below convert through parent_, which therefore has to
        // be the new one by now.
        localScale_ = parent_ ? worldScale / parent_->lossyScale() : worldScale;
        SetRotation(worldRotation);
        SetPosition(worldPosition);
    }
    // Needed when the local values were kept: they now mean a different world pose. After the
    // setters above it returns at once.
    MarkWorldDirty();
    owner_->OnParentChanged();
}

Transform* Transform::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->gameObject().name() != head) continue;
        if (slash == std::string_view::npos) return child;
        // Siblings may share a name, so a branch lacking the rest of the path doesn't end the
        // search. For "A/B" with two children named A, the second is tried if the first has no B.
        if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

size_t Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), this) -
                               siblings.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    siblings.push_back(this);
}

void Transform::MarkWorldDirty() {
    // Descendants of a dirty transform are already dirty: they were marked with it.
    if (worldDirty_) return;
    worldDirty_ = true;
    if (children_.empty()) return;
    // A stack, not recursion: a hierarchy may be deeper than the call stack. Most subtrees are
    // a few objects (a unit's parts): those need no memory from the heap.
    std::array<Transform*, 32> shallow;
    size_t count = 0;
    std::vector<Transform*> deeper;
    const auto mark = [&](Transform* child) {
        // A child that is already dirty has a dirty subtree, so the walk can skip it whole.
        if (child->worldDirty_) return;
        child->worldDirty_ = true;
        if (child->children_.empty()) return;
        if (count < shallow.size())
            shallow[count++] = child;
        else
            deeper.push_back(child);
    };
    for (Transform* child : children_)
        mark(child);
    // Each transform is marked before it is stacked, so the order of popping doesn't matter. Only
    // the first `count` array entries are ever set and read.
    while (count > 0 || !deeper.empty()) {
        Transform* transform;
        if (deeper.empty()) {
            transform = shallow[--count];
        } else {
            transform = deeper.back();
            deeper.pop_back();
        }
        for (Transform* child : transform->children_)
            mark(child);
    }
}

// Leaves the local values and the dirty flag alone; SetParent marks the pose dirty once the new
// parent is in place.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
}

void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    // A clean parent means that all ancestors are clean, by the invariant, so composing this one
    // level is enough.
    if (!parent_ || !parent_->worldDirty_) {
        ComposeWorld();
        return;
    }
    // From the highest dirty ancestor down, without recursion. Most chains are a few objects
    // long (a moved unit's parts): those need no memory from the heap.
    std::array<const Transform*, 32> shallow;
    size_t nearest = 0;
    std::vector<const Transform*> deeper;
    // Collects from this transform upwards and stops at the first clean ancestor, whose world
    // matrix is usable as it stands.
    for (const Transform* t = this; t && t->worldDirty_; t = t->parent_) {
        if (nearest < shallow.size())
            shallow[nearest++] = t;
        else
            deeper.push_back(t);
    }
    // Parents must be composed before their children, so both lists run backwards, the vector
    // first as it holds the highest ancestors. With 40 dirty levels, the 8 topmost come from the
    // vector, then the 32 nearest from the array, ending with this transform at index 0.
    for (auto t = deeper.rbegin(); t != deeper.rend(); ++t)
        (*t)->ComposeWorld();
    while (nearest > 0)
        shallow[--nearest]->ComposeWorld();
}

// The parent must be clean already, since its cached world values are read directly. Children are
// not touched: they stay dirty until they are read themselves.
void Transform::ComposeWorld() const {
    // Translation * rotation * scale, written out.
    glm::mat4 local = glm::toMat4(localRotation_);
    // Scaling the columns equals multiplying by the scale matrix on the right, so scale applies
    // before rotation.
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = glm::vec4(localPosition_, 1.0f);
    if (parent_) {
        world_ = parent_->world_ * local;
        // Rotation is carried separately because the matrix mixes scale into its axes. Normalizing
        // at each level keeps rounding errors from building up down a long chain.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
}

}  // namespace stackfort
