#pragma once

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Object.h"

namespace stackfort {

class GameObject;

// Position, rotation and scale of an object, relative to its parent. World values are derived
// on demand and cached until this transform or an ancestor changes.
class alignas(64) Transform : public Object {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const;
    void SetLocalPosition(glm::vec3 position);
    void SetLocalRotation(glm::quat rotation);
    void SetLocalScale(glm::vec3 scale);
    void SetLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const;
    glm::vec3 lossyScale() const;
    void SetPosition(glm::vec3 position);
    void SetRotation(glm::quat rotation);
    void SetEulerAngles(glm::vec3 degrees);
    void SetPositionAndRotation(glm::vec3 position, glm::quat rotation);

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    void SetForward(glm::vec3 direction);

    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const;
    glm::vec3 InverseTransformDirection(glm::vec3 world) const;
    const glm::mat4& localToWorldMatrix() const;

    void Translate(glm::vec3 worldOffset) { SetPosition(position() + worldOffset); }
    // Rotates by Euler angles about the object's own axes.
    void Rotate(glm::vec3 degrees);
    void LookAt(glm::vec3 worldTarget, glm::vec3 worldUp = {0.0f, 1.0f, 0.0f});

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform& GetChild(size_t index) const { return *children_[index]; }
    const std::vector<Transform*>& children() const { return children_; }
    // A child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    size_t GetSiblingIndex() const;
    void SetAsLastSibling();

private:
    friend class GameObject;
    friend class Scene;

    void MarkWorldDirty();
    void DetachFromParent();
    void UpdateWorld() const;
    void ComposeWorld() const;  // from a clean parent

    // The first cache line holds what a crowd's every step reads of a root object's transform
    // (its world pose is its local one) and what marking it moved reads.
    Transform* parent_ = nullptr;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool worldDirty_ = true;
    glm::vec3 localScale_{1.0f};
    std::vector<Transform*> children_;
    GameObject* owner_;

    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace stackfort
