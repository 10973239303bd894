#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace stackfort {

class Scene;

// A scene object: a name, an active flag, a transform and components.
class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and all its ancestors, and part of the running scene (not a template).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int layer() const { return layer_; }
    // Tells its components when the layer changes, so none of them needs to look every frame.
    void SetLayer(int layer);

    // Added to a running, active object, the component is awakened and enabled at once.
    template <class T>
    T& AddComponent() {
        auto component = std::make_unique<T>();
        T& added = *component;
        Attach(std::move(component), TypeInfo::Of<T>());
        return added;
    }
    Component& AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (const auto& component : components_) {
            if (auto* found = dynamic_cast<T*>(component.get())) return found;
        }
        return nullptr;
    }
    // The first component of that kind or of a kind derived from it.
    Component* GetComponent(const TypeInfo& kind) const;
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
        }
        return found;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
        if (T* found = GetComponent<T>()) return found;
        for (Transform* child : transform_.children()) {
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            if (T* found = t->gameObject().GetComponent<T>()) return found;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Hooks (Component::k...Hook) that none of its components implements, once each was
    // called; a component added since may implement them.
    bool HookUnused(unsigned hook) const { return (hooksUnused_ & hook) != 0; }
    void NoteHookUnused(unsigned hook) { hooksUnused_ |= hook; }

    // Part of the running scene, as opposed to a template waiting to be copied.
    bool inScene() const { return inScene_; }
    bool isDestroying() const { return destroying_; }

    // Scene operations callable by name from events ("SetActive").
    static constexpr std::string_view kTypeName = "GameObject";
    static void Declare(Declaration<GameObject>& d);

private:
    friend class Scene;
    friend class Transform;

    void Attach(std::unique_ptr<Component> component, const TypeInfo& type);
    void OnParentChanged();
    void RefreshActiveInHierarchy();

    Scene* scene_;
    std::string name_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    unsigned hooksUnused_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inScene_ = false;
    uint64_t sceneOrder_ = 0;  // when it entered the running scene: its place in scene order
    bool destroying_ = false;
};

// Shows or hides a scene reference; one left unset in the scene is skipped.
inline void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

template <class C>
Component* FindComponentOf(GameObject& object) {
    return object.GetComponent<C>();
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace stackfort
