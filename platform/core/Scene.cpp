/*
 * Runs a scene: it owns the objects, wakes and starts their components, calls their hooks frame by
 * frame, and copies, moves and destroys object trees. Step is the frame and fixes the order:
 * starts, fixed steps, updates, routines, delayed calls, late updates, rendering, then deletions.
 * Destruction has two stages: Destroy marks and queues, and DestroyQueued later makes the
 * callbacks, clears the lists of plain pointers and frees the memory. Hooks may add to the lists
 * being walked, so those loops go by index.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace stackfort {

namespace {

// Float deltas summed into the accumulator must not lose a fixed step to rounding.
constexpr double kStepTolerance = 1e-7;

class MapRemap : public RefRemap {
public:
    // A reference to something inside the copied tree is turned to its copy; one that points
    // outside the tree, or is null, is returned unchanged.
    Object* Map(Object* original) const override {
        auto found = copies.find(original);
        return found == copies.end() ? original : found->second;
    }
    std::unordered_map<Object*, Object*> copies;
};

// Depth first, parents before children, without recursion (a hierarchy may be deeper than the
// call stack). Children are read when their parent's visit is over, as a recursive walk would.
template <class Visit>
void VisitTree(GameObject& root, Visit&& visit) {
    std::vector<GameObject*> pending{&root};
    while (!pending.empty()) {
        GameObject& object = *pending.back();
        pending.pop_back();
        visit(object);
        const auto& children = object.transform().children();
        // Pushed in reverse so that the first child is popped first: for children A and B, A and
        // all its descendants are visited before B. The stack holds plain pointers, so a visit
        // must not free objects.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(&(*child)->gameObject());
    }
}

bool Runs(const Component& component) {
    return component.enabled() && component.gameObject().activeInHierarchy();
}

}  // namespace

Scene::Scene(SceneContext context) : context_(context), random_(context.seed), routines_(clock_) {}

Scene::~Scene() {
    // Components see their OnDisable and OnDestroy, as on any unload, while the world services
    // they unregister from still exist.
    for (auto& object : objects_) {
        // Roots are enough, as MarkDestroying walks down each tree. Everything is marked before
        // the first callback runs, so no component that is about to go can be enabled or awoken by
        // another's OnDestroy.
        if (object->transform().parent() == nullptr) MarkDestroying(*object);
    }
    for (auto& object : objects_) {
        for (auto& component : object->components_)
            DestroyComponentNow(*component);
    }
    index_.Clear();
    objects_.clear();
    // Detached objects are just freed: the loops above walk objects_, so these get no OnDisable or
    // OnDestroy here.
    detached_.clear();
    systemsByType_.clear();
    systems_.clear();
}

// With duplicate names the lowest index wins; an unknown name gives -1.
int Scene::LayerIndex(std::string_view name) const {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// A detached object goes into detached_ and gets neither a scene order nor index entries. The
// parent is set before the active state is refreshed, so that the state is worked out in the
// object's final place.
GameObject& Scene::AddObject(std::string name, Transform* parent, bool inScene) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& added = *object;
    (inScene ? objects_ : detached_).push_back(std::move(object));
    if (inScene) EnterScene(added);
    if (parent) added.transform_.SetParent(parent, false);
    added.RefreshActiveInHierarchy();
    return added;
}

// Gives the object the next order number and indexes the components it already has, as a copy
// built by Instantiate does. Components attached later are indexed by IndexComponent.
void Scene::EnterScene(GameObject& object) {
    object.inScene_ = true;
    object.sceneOrder_ = objectsEntered_++;
    for (auto& component : object.components_)
        index_.Add(*component, object.sceneOrder_, component->attachOrder_);
}

void Scene::IndexComponent(Component& component) {
    // The number is given even while the object is detached, because EnterScene needs it when it
    // indexes the component later.
    component.attachOrder_ = componentsAttached_++;
    GameObject& object = component.gameObject();
    if (object.inScene_) index_.Add(component, object.sceneOrder_, component.attachOrder_);
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    return AddObject(std::move(name), parent, true);
}

GameObject& Scene::CreateDetachedObject(std::string name, Transform* parent) {
    return AddObject(std::move(name), parent, false);
}

// The pose is applied after parenting, so the copy stands where the original does even under
// another parent.
GameObject& Scene::Instantiate(const GameObject& original, Transform* parent) {
    return Instantiate(original, original.transform().position(), original.transform().rotation(),
                       parent);
}

// Works in three passes: build the tree of copies, copy the fields, then enter the scene and wake.
// Fields have to wait for the whole tree, since a component may refer to one that is copied after
// it. Without a parent the copy becomes a root, even if the original was a child.
GameObject& Scene::Instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                               Transform* parent) {
    MapRemap remap;
    std::vector<std::pair<const Component*, Component*>> componentPairs;
    std::vector<std::unique_ptr<GameObject>> copies;

    // Build the copy detached, so nothing wakes before every reference is in place.
    std::function<GameObject&(const GameObject&, GameObject*)> copyTree =
        [&](const GameObject& from, GameObject* copyParent) -> GameObject& {
        auto object = std::make_unique<GameObject>(*this, from.name());
        GameObject& copy = *object;
        copies.push_back(std::move(object));
        copy.activeSelf_ = from.activeSelf_;
        copy.layer_ = from.layer_;
        if (copyParent) copy.transform_.SetParent(&copyParent->transform_, false);
        copy.transform_.SetLocalPosition(from.transform_.localPosition());
        copy.transform_.SetLocalRotation(from.transform_.localRotation());
        copy.transform_.SetLocalScale(from.transform_.localScale());
        // The const_cast only makes a lookup key; the original is not changed. An object, its
        // transform and each component are separate reference targets, so each needs its own
        // entry.
        remap.copies[const_cast<GameObject*>(&from)] = &copy;
        remap.copies[const_cast<Transform*>(&from.transform_)] = &copy.transform_;
        for (const auto& component : from.components_) {
            Component& added = copy.AddComponent(component->type());
            added.enabled_ = component->enabled_;
            remap.copies[component.get()] = &added;
            componentPairs.emplace_back(component.get(), &added);
        }
        for (const Transform* child : from.transform_.children()) {
            copyTree(child->gameObject(), &copy);
        }
        return copy;
    };
    GameObject& root = copyTree(original, nullptr);
    for (auto& [from, to] : componentPairs)
        from->type().CopyFields(from, to, remap);

    // The parent comes first: attaching with the pose already set would let the parent's transform
    // shift the copy away from the requested position and rotation.
    if (parent) root.transform_.SetParent(parent, false);
    root.transform_.SetPosition(position);
    root.transform_.SetRotation(rotation);
    // The whole tree is in objects_ and the index before the refresh below, so an Awake that
    // searches the scene can find any part of it.
    for (auto& copy : copies) {
        EnterScene(*copy);
        objects_.push_back(std::move(copy));
    }
    root.RefreshActiveInHierarchy();
    return root;
}

void Scene::Activate() {
    if (activated_) return;
    // Set before anything wakes, so a nested call returns at once.
    activated_ = true;
    // Indexed: an Awake or OnEnable may create objects, which wake by themselves.
    const size_t loaded = objects_.size();
    for (size_t i = 0; i < loaded; ++i) {
        // The plain pointer stays good if an Awake creates objects and objects_ reallocates,
        // because the objects themselves do not move.
        GameObject* object = objects_[i].get();
        if (object->transform().parent() == nullptr) object->RefreshActiveInHierarchy();
    }
}

// Awake runs once in a component's life, and also for a component that is disabled;
// EnableComponent then decides whether OnEnable follows. The flag is set before the call, so an
// Awake that leads back here does not run twice.
void Scene::ActivateComponent(Component& component) {
    if (component.destroying_) return;
    if (!component.awoken_) {
        component.awoken_ = true;
        component.Awake();
    }
    EnableComponent(component);
}

// enableCalled_ pairs each OnEnable with one OnDisable. The conditions are checked here, after
// Awake, because Awake may itself have disabled the component or deactivated its object.
void Scene::EnableComponent(Component& component) {
    if (!component.enabled_ || component.enableCalled_ || component.destroying_) return;
    if (!component.gameObject().activeInHierarchy()) return;
    component.enableCalled_ = true;
    component.OnEnable();
    QueueStart(component);
}

// Does nothing unless OnEnable has been called, so a component that was never enabled gets no
// OnDisable. Its routines are left running; only DeactivateComponent stops them.
void Scene::DisableComponent(Component& component) {
    if (!component.enableCalled_) return;
    component.enableCalled_ = false;
    component.OnDisable();
}

void Scene::DeactivateComponent(Component& component) {
    DisableComponent(component);
    routines_.StopAll(component);
}

// The two flags allow one queue entry at a time and one Start per life. The queue holds weak
// references, so a component destroyed before its turn reads as null.
void Scene::QueueStart(Component& component) {
    if (component.started_ || component.startQueued_) return;
    component.startQueued_ = true;
    startQueue_.emplace_back(&component);
}

void Scene::RunPendingStarts() {
    // A Start may wake new components; they start in this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* component = startQueue_[i].get();
        if (!component) continue;
        // Cleared before the checks: a component that cannot run now drops out of the queue, and
        // its next OnEnable can queue it again.
        component->startQueued_ = false;
        if (component->started_ || component->destroying_ || !Runs(*component)) continue;
        component->started_ = true;
        // A component joins the update lists only here, so none is updated before its Start. The
        // lists therefore follow the order of starting.
        fixedUpdates_.push_back(component);
        updates_.push_back(component);
        lateUpdates_.push_back(component);
        component->Start();
    }
    startQueue_.clear();
}

// Calls one hook on each component in the list that can run. Disabled or inactive components are
// skipped but keep their place for when they run again.
void Scene::RunHook(std::vector<Component*>& list, unsigned hook, void (Component::*call)()) {
    bool removed = false;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* component = list[i];
        if (!component) {
            removed = true;
            continue;
        }
        if (component->destroying_ || !Runs(*component)) continue;
        (component->*call)();
        if (component->hooksUnused_ & hook) {
            // A component whose hook bit is set after the call is dropped from this list and not
            // called again. The entry is nulled rather than erased, so the positions after it do
            // not shift during the loop.
            list[i] = nullptr;
            removed = true;
        }
    }
    if (removed) std::erase(list, nullptr);
}

// Indexed: a hook may create a system (a first sound creates the audio), which joins next frame.
template <class Hook>
void Scene::ForEachSystem(Hook&& hook) {
    const size_t count = systems_.size();
    for (size_t i = 0; i < count; ++i)
        hook(*systems_[i]);
}

// Spends the frame's time in steps of fixedDeltaTime and carries the rest over. With a step of
// 0.02 a frame of 0.05 runs two steps and leaves 0.01; a frame of 0.01 may run none. The step must
// be greater than zero for the loop to end.
void Scene::RunFixedSteps() {
    fixedAccumulator_ += clock_.deltaTime;
    const float frameDelta = clock_.deltaTime;
    while (fixedAccumulator_ + kStepTolerance >= clock_.fixedDeltaTime) {
        fixedAccumulator_ -= clock_.fixedDeltaTime;
        clock_.fixedTime += clock_.fixedDeltaTime;
        clock_.inFixedStep = true;
        // Code that reads deltaTime inside a fixed step sees the length of the step. The frame's
        // own value is put back before pending starts run.
        clock_.deltaTime = clock_.fixedDeltaTime;
        RunHook(fixedUpdates_, Component::kFixedUpdateHook, &Component::FixedUpdate);
        ForEachSystem([&](SceneSystem& system) { system.OnFixedStep(clock_.fixedDeltaTime); });
        clock_.inFixedStep = false;
        clock_.deltaTime = frameDelta;
        RunPendingStarts();
    }
}

void Scene::Step(float deltaTime) {
    // A frame run from inside a hook would resume and destroy what the outer frame iterates.
    STACKFORT_ASSERT(!stepping_, "Scene::Step called from inside a frame");
    stepping_ = true;
    // Activation comes before the frame count goes up, so a wait or delayed call made in an Awake
    // belongs to the previous frame and can already come due in this one.
    if (!activated_) Activate();
    ++clock_.frameCount;
    clock_.unscaledDeltaTime = deltaTime;
    // The cap limits how much game time, and so how many fixed steps, a long frame can cause.
    // After a stall of 2 seconds with a maximum of 0.1 and a scale of 1, game time advances by
    // 0.1, while unscaledTime below takes the full 2 seconds.
    clock_.deltaTime = std::min(deltaTime, clock_.maximumDeltaTime) * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    clock_.unscaledTime += deltaTime;

    ForEachSystem([&](SceneSystem& system) { system.OnFrameStart(); });
    RunPendingStarts();
    RunFixedSteps();
    RunPendingStarts();
    RunHook(updates_, Component::kUpdateHook, &Component::Update);
    ForEachSystem([&](SceneSystem& system) { system.OnUpdate(clock_.deltaTime); });
    // Routines and delayed calls run between Update and LateUpdate, so LateUpdate and rendering
    // see what they changed in this frame.
    routines_.ResumeFramePhase();
    RunDelayedCalls();
    RunHook(lateUpdates_, Component::kLateUpdateHook, &Component::LateUpdate);
    ForEachSystem([&](SceneSystem& system) { system.OnLateUpdate(); });
    ForEachSystem([&](SceneSystem& system) { system.OnRender(); });
    routines_.ResumeEndOfFramePhase();
    ForEachSystem([&](SceneSystem& system) { system.OnEndOfFrame(); });
    // Comes last, so objects destroyed during the frame keep their memory through rendering and
    // the end-of-frame hooks.
    DestroyQueued();
    stepping_ = false;
}

namespace {

void CollectTree(GameObject& object, std::vector<GameObject*>& tree) {
    VisitTree(object, [&](GameObject& visited) { tree.push_back(&visited); });
}

}  // namespace

// Accepts only a root that is in this scene and not being destroyed; otherwise it quietly does
// nothing. OnDisable runs while the object still belongs to this scene, and OnEnable can follow
// once it belongs to the destination. A component that has already started keeps that state and is
// not started again.
void Scene::MoveObjectTo(GameObject& object, Scene& destination) {
    if (&destination == this || object.transform().parent() || object.destroying_ ||
        !object.inScene_) {
        return;
    }
    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    for (GameObject* moving : tree) {
        for (auto& component : moving->components_) {
            // DeactivateComponent would be wrong here: it also stops the routines, which are to
            // move along with their owner.
            DisableComponent(*component);
            routines_.MoveOwned(*component, destination.routines_);
            // Only started components are in the update lists, so only these have entries to carry
            // over.
            if (component->started_) {
                for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_})
                    std::erase(*list, component.get());
                destination.fixedUpdates_.push_back(component.get());
                destination.updates_.push_back(component.get());
                destination.lateUpdates_.push_back(component.get());
            }
            // Without this, QueueStart in the destination would take the component as already
            // queued, and its Start would not be queued there.
            component->startQueued_ = false;
            index_.Remove(*component);
        }
    }
    MoveDelayedCalls(tree, destination);
    // Survivors come first in their new scene: they were there before anything it loads.
    std::vector<std::unique_ptr<GameObject>> moved;
    for (GameObject* moving : tree) {
        auto owned = std::find_if(objects_.begin(), objects_.end(),
                                  [&](const auto& kept) { return kept.get() == moving; });
        moved.push_back(std::move(*owned));
        objects_.erase(owned);
        moving->scene_ = &destination;
        // Matches the components, which were all disabled above; the refresh at the end works the
        // state out anew in the destination.
        moving->activeInHierarchy_ = false;
    }
    destination.objects_.insert(destination.objects_.begin(),
                                std::make_move_iterator(moved.begin()),
                                std::make_move_iterator(moved.end()));
    // Numbers for arriving objects are handed out downwards. With a floor of 1000 and a tree of 3,
    // the floor becomes 997 and the objects get 997, 998 and 999. A group that arrives later sorts
    // before an earlier one, matching the insertion at the front of objects_.
    destination.survivorsFloor_ -= tree.size();
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i]->sceneOrder_ = destination.survivorsFloor_ + i;
        for (auto& component : tree[i]->components_)
            destination.index_.Add(*component, tree[i]->sceneOrder_, component->attachOrder_);
    }
    // Enabled now if the destination already runs, else when it activates.
    object.RefreshActiveInHierarchy();
}

// Each call keeps its remaining delay: due at 12 with this clock at 10, it becomes due at 52 on a
// clock at 50. The old entries are only flagged, since this may be called from an action that
// RunDelayedCalls is running, and erasing would disturb its loop.
void Scene::MoveDelayedCalls(const std::vector<GameObject*>& tree, Scene& destination) {
    std::unordered_set<const Object*> owners(tree.begin(), tree.end());
    for (GameObject* moving : tree) {
        for (auto& component : moving->components_)
            owners.insert(component.get());
    }
    for (auto& call : delayedCalls_) {
        if (call.cancelled || !owners.contains(call.owner.get())) continue;
        destination.delayedCalls_.push_back(
            DelayedCall{call.owner, destination.clock_.time + (call.time - clock_.time),
                        destination.clock_.frameCount, call.tag, std::move(call.action)});
        call.cancelled = true;
    }
}

// Components that have not started are left out, so one created by the action itself is not called
// in this pass.
void Scene::ForEachActiveComponent(const std::function<void(Component&)>& action) {
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject& object = *objects_[i];
        if (!object.activeInHierarchy() || object.destroying_) continue;
        for (size_t c = 0; c < object.components_.size(); ++c) {
            Component& component = *object.components_[c];
            if (component.started_ && Runs(component) && !component.destroying_) action(component);
        }
    }
}

void Scene::SendApplicationFocus(bool hasFocus) {
    ForEachActiveComponent([hasFocus](Component& c) { c.OnApplicationFocus(hasFocus); });
}

void Scene::SendApplicationPause(bool paused) {
    ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

// The first part of the path is matched against roots only, the rest below them: "Base/Gun/Muzzle"
// looks for a root "Base" and then "Gun/Muzzle" under it. If several roots share the name, each is
// tried until the rest resolves. Inactive objects are found too.
GameObject* Scene::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& object : objects_) {
        if (object->transform().parent() || object->name() != head) continue;
        if (slash == std::string_view::npos) return object.get();
        if (Transform* found = object->transform().Find(path.substr(slash + 1))) {
            return &found->gameObject();
        }
    }
    return nullptr;
}

// The delay counts scaled game time. The current frame is stored as well, so that even a delay of
// zero waits for a later frame.
void Scene::CallLater(Object& owner, float delay, std::string tag, std::function<void()> action) {
    delayedCalls_.push_back(DelayedCall{Ref<Object>(owner), clock_.time + delay, clock_.frameCount,
                                        std::move(tag), std::move(action)});
}

// An empty tag cancels all calls of the owner. Entries are only flagged, because an action may
// cancel calls while RunDelayedCalls is walking the list.
void Scene::CancelCalls(const Object& owner, std::string_view tag) {
    for (auto& call : delayedCalls_) {
        if (call.owner.get() == &owner && (tag.empty() || call.tag == tag)) call.cancelled = true;
    }
}

// A call that is being run is no longer counted, as RunDelayedCalls flags it before its action
// starts.
bool Scene::HasCalls(const Object& owner) const {
    return std::any_of(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& call) {
        return !call.cancelled && call.owner.get() == &owner;
    });
}

// Due calls run in the order they were scheduled, not by due time: if two come due in the same
// frame, the one added first goes first.
void Scene::RunDelayedCalls() {
    // Indexed: a call may schedule another, which waits at least until the next frame.
    for (size_t i = 0; i < delayedCalls_.size(); ++i) {
        DelayedCall& call = delayedCalls_[i];
        if (call.cancelled || call.frame >= clock_.frameCount) continue;
        if (clock_.time + kStepTolerance < call.time) continue;
        call.cancelled = true;
        if (!call.owner) continue;
        // The action is moved out before it runs, because it may add a call and reallocate the
        // list, leaving the reference to this entry dangling. Nothing may use that reference after
        // the action.
        auto action = std::move(call.action);
        action();
    }
    // Calls whose owner has died are dropped here too, even if they were not yet due.
    std::erase_if(delayedCalls_,
                  [](const DelayedCall& call) { return call.cancelled || !call.owner; });
}

// Takes effect at once for the whole tree: hooks skip marked components and their routines stop.
// The callbacks come later, in DestroyComponentNow.
void Scene::MarkDestroying(GameObject& root) {
    VisitTree(root, [this](GameObject& object) {
        object.destroying_ = true;
        for (auto& component : object.components_) {
            component->destroying_ = true;
            routines_.StopAll(*component);
        }
    });
}

void Scene::Destroy(GameObject& object) {
    if (object.destroying_) return;
    MarkDestroying(object);
    // The queue keeps a weak reference, and the first check makes a repeated Destroy harmless.
    // Destroying a child after its parent adds nothing, since the parent's call has already marked
    // it.
    objectsToDestroy_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
    if (component.destroying_) return;
    component.destroying_ = true;
    routines_.StopAll(component);
    componentsToDestroy_.emplace_back(&component);
}

// The object is also the owner of the call, so if it is gone before the delay is over the action
// does not run and the captured reference is not used.
void Scene::Destroy(GameObject& object, float delay) {
    CallLater(object, delay, "Destroy", [this, &object] { Destroy(object); });
}

// Makes the final callbacks and turns references to the component null, but leaves its memory in
// place. A component that never awoke gets neither OnDisable nor OnDestroy.
void Scene::DestroyComponentNow(Component& component) {
    // Destroyed by itself earlier in this pass, then again with its object.
    if (component.IsDestroyed()) return;
    component.destroying_ = true;
    routines_.StopAll(component);
    if (component.awoken_) {
        DisableComponent(component);
        component.OnDestroy();
    }
    // Its delayed calls and queued start now see a dead reference; the update lists and the
    // index by type drop it in one pass for the whole frame (see DestroyQueued).
    component.MarkDestroyed();
    GameObject& object = component.gameObject();
    if (object.inScene_)
        index_.NoteDestroyed(component, object.sceneOrder_, component.attachOrder_);
}

// Appends the tree's objects to `destroyed`.
void Scene::DestroySubtree(GameObject& root, std::vector<const GameObject*>& destroyed) {
    const size_t first = destroyed.size();
    // The callbacks run while references to the tree's objects and transforms still resolve, so an
    // OnDestroy can still reach them. A component's own references die right after its OnDestroy.
    VisitTree(root, [&](GameObject& object) {
        for (auto& component : object.components_)
            DestroyComponentNow(*component);
        destroyed.push_back(&object);
    });
    // Children go before their parents, so an object's references die after its descendants'.
    for (size_t i = destroyed.size(); i-- > first;) {
        auto* object = const_cast<GameObject*>(destroyed[i]);
        object->transform().MarkDestroyed();
        object->MarkDestroyed();
    }
}

void Scene::DestroyQueued() {
    // OnDestroy may destroy more; keep going until nothing is queued.
    while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
        // The queue is emptied into a local, so whatever an OnDestroy destroys lands in a fresh
        // queue and is handled in the next round.
        const auto components = std::move(componentsToDestroy_);
        componentsToDestroy_.clear();
        std::vector<std::pair<GameObject*, Component*>> removed;
        for (const auto& ref : components) {
            Component* component = ref.get();
            if (!component) continue;
            DestroyComponentNow(*component);
            removed.emplace_back(&component->gameObject(), component);
        }
        const auto objects = std::move(objectsToDestroy_);
        objectsToDestroy_.clear();
        std::vector<const GameObject*> destroyed;
        for (const auto& ref : objects) {
            GameObject* object = ref.get();
            if (!object) continue;
            DestroySubtree(*object, destroyed);
            // A surviving parent must not keep a child whose memory is about to go. It also
            // matters when an ancestor is queued later in the same pass: its walk then no longer
            // reaches this object and does not add it twice.
            object->transform().DetachFromParent();
        }
        // The memory is still there: drop the dead from the update lists, then free it.
        auto dead = [](const Component* c) { return c && c->IsDestroyed(); };
        std::erase_if(fixedUpdates_, dead);
        std::erase_if(updates_, dead);
        std::erase_if(lateUpdates_, dead);
        // Like the update lists, the index has to let go of dead components before the memory is
        // freed below.
        index_.Purge();
        // This must come before the objects are erased, as an owner may itself be among the
        // destroyed and would then be freed memory.
        for (auto [owner, component] : removed) {
            std::erase_if(owner->components_, [&](auto& c) { return c.get() == component; });
        }
        // By address, without touching every object of a large scene.
        std::sort(destroyed.begin(), destroyed.end());
        const auto gone = [&](const auto& o) {
            return std::binary_search(destroyed.begin(), destroyed.end(), o.get());
        };
        // When only components were destroyed, this avoids a pass over all the scene's objects.
        if (!destroyed.empty()) {
            std::erase_if(objects_, gone);
            std::erase_if(detached_, gone);
        }
    }
}

}  // namespace stackfort
