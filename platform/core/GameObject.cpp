/*
 * Keeps the activation of components in step with their object's own flag, its ancestors and the
 * scene. SetActive and parent changes recompute the cached activeInHierarchy_, and a change goes
 * first to the components through the scene, then down to the children. Attach is the shared end
 * of both ways to add a component.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Assert.h"
#include "platform/core/Scene.h"

namespace stackfort {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::Declare(Declaration<GameObject>& d) {
    d.Operation("SetActive", &GameObject::SetActive);
}

void GameObject::SetActive(bool active) {
    STACKFORT_ASSERT(!IsDestroyed(), "SetActive on {} after its destruction", name_);
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

void GameObject::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    // Indexed: a hook may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& component = *components_[i];
        if (!component.IsDestroyed()) component.OnLayerChanged();
    }
}

void GameObject::OnParentChanged() {
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_.parent();
    const bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
    // An inactive parent outweighs activeSelf_: true under an inactive parent gives false here,
    // and the flag counts again once the parent turns active.
    const bool active =
        activeSelf_ && parentActive && inScene_ && scene_->isActivated() && !destroying_;
    if (active == activeInHierarchy_) return;
    activeInHierarchy_ = active;
    // Indexed: a hook may add components or children; each is then handled once.
    for (size_t i = 0; i < components_.size(); ++i) {
        // The nested refresh has already walked the components with the newer state, so going on
        // would apply a stale one.
        if (activeInHierarchy_ != active) return;  // a hook changed our state again
        Component& component = *components_[i];
        if (active) {
            scene_->ActivateComponent(component);
        } else {
            scene_->DeactivateComponent(component);
        }
    }
    // Children read the flag stored above, so it must be set before this walk.
    for (size_t i = 0; i < transform_.children().size(); ++i) {
        transform_.children()[i]->gameObject().RefreshActiveInHierarchy();
    }
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> component = type.Create();
    Component& added = *component;
    Attach(std::move(component), type);
    return added;
}

Component* GameObject::GetComponent(const TypeInfo& kind) const {
    for (const auto& component : components_) {
        if (component->type().IsA(kind)) return component.get();
    }
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo& type) {
    STACKFORT_ASSERT(!IsDestroyed(), "AddComponent<{}> on {} after its destruction", type.Name(),
                     name_);
    component->object_ = this;
    component->type_ = &type;
    // The new component may implement hooks that were noted as unused, so all notes are dropped.
    hooksUnused_ = 0;
    Component& attached = *component;
    // Stored before activation, so that hooks run from there can already find the component on its
    // object.
    components_.push_back(std::move(component));
    scene_->IndexComponent(attached);
    if (activeInHierarchy_) scene_->ActivateComponent(attached);
}

}  // namespace stackfort
