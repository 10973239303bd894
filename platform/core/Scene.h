#pragma once

// The running scene: its objects, their lifecycle and the frame loop.
//
// One frame (Step):
//   input -> pending Starts -> fixed steps (0.02 s each from an accumulator of scaled time; each
//   is FixedUpdate, then the physics step and its callbacks) -> Update -> routines waiting on
//   time, frames or conditions, and delayed calls -> LateUpdate -> render -> end-of-frame
//   routines -> deferred destruction.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Assert.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentIndex.h"
#include "platform/core/FrameClock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SceneSystem.h"
#include "platform/core/ServiceRegistry.h"

namespace stackfort {

class SaveStore;

// What the program hands a scene: the save, the services, its host and the run's seed. A scene
// with no host (a test's) is the whole application: its persistent state is its own.
struct SceneContext {
    SaveStore* store = nullptr;
    uint64_t seed = 0;
    int buildIndex = -1;
    const ServiceRegistry* services = nullptr;
    SceneManager* host = nullptr;
};

class Scene {
public:
    explicit Scene(SceneContext context = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    FrameClock& time() { return clock_; }
    const FrameClock& time() const { return clock_; }
    Random& random() { return random_; }
    SaveStore* store() const { return context_.store; }
    const SceneContext& context() const { return context_; }
    // The service behind `Interface`, or nullptr when none was provided.
    template <class Interface>
    Interface* FindService() const {
        return context_.services ? context_.services->Find<Interface>() : nullptr;
    }
    // State that lives as long as the host (the game's static service state).
    template <class T>
    T& Persistent() {
        return (context_.host ? context_.host->persistentState() : ownPersistentState_).Get<T>();
    }
    RoutineScheduler& routines() { return routines_; }

    // Named layers (at most 32); an object's layer is an index into this list.
    static constexpr int kMaxLayers = 32;
    const std::vector<std::string>& layers() const { return layers_; }
    void SetLayers(std::vector<std::string> names) {
        STACKFORT_ASSERT(!names.empty() && names.size() <= static_cast<size_t>(kMaxLayers),
                         "{} layers, not 1 to {}", names.size(), kMaxLayers);
        layers_ = std::move(names);
    }
    // -1 for a name that is not a layer of this scene.
    int LayerIndex(std::string_view name) const;

    // New objects are active. Once the scene runs, components added to them wake at once.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // An object outside the running scene: templates are built this way.
    GameObject& CreateDetachedObject(std::string name, Transform* parent = nullptr);

    // Copies an object tree (a template or a scene object): declared fields are copied, references
    // into the tree point at the copies, the copy keeps the original's names.
    GameObject& Instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                            Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);

    // Destruction takes effect at the end of the frame; the object gets no more updates and its
    // routines stop now.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void Destroy(GameObject& object, float delay);

    // Awakens and enables every active object in scene order; the first Starts follow in the
    // first frame. Called once when loading is done.
    void Activate();
    bool isActivated() const { return activated_; }

    void Step(float deltaTime);
    // Moves a top-level object's tree, live, into `destination` (between frames): its components
    // are disabled here and enabled there, so world services register them anew; started ones
    // keep updating, and their routines and delayed calls keep the time they still had to wait.
    void MoveObjectTo(GameObject& object, Scene& destination);
    void SendApplicationFocus(bool hasFocus);
    void SendApplicationPause(bool paused);

    // First enabled component of type T (or derived from T) on an active object, in scene order.
    // Looks only at the components whose type can match, not at every object.
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        VisitEnabled<T>([&](T& match) {
            found = &match;
            return false;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> found;
        VisitEnabled<T>([&](T& match) {
            found.push_back(&match);
            return true;
        });
        return found;
    }
    // An object of the running scene by path of names from the top ("Canvas/Window").
    GameObject* Find(std::string_view path) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // The scene's world services, created on first use in the order they are asked for.
    template <class T>
    T& System() {
        auto found = systemsByType_.find(typeid(T));
        if (found != systemsByType_.end()) return static_cast<T&>(*found->second);
        auto system = std::make_unique<T>(*this);
        T& created = *system;
        systemsByType_.emplace(typeid(T), system.get());
        systems_.push_back(std::move(system));
        return created;
    }
    template <class T>
    T* FindSystem() const {
        auto found = systemsByType_.find(typeid(T));
        return found == systemsByType_.end() ? nullptr : static_cast<T*>(found->second);
    }

    // Runs `action` after `delay` seconds of game time unless `owner` is destroyed first.
    void CallLater(Object& owner, float delay, std::string tag, std::function<void()> action);
    void CancelCalls(const Object& owner, std::string_view tag = {});
    bool HasCalls(const Object& owner) const;

private:
    friend class GameObject;
    friend class Component;

    // Enabled components of type T on active objects, in scene order, until `visit` says stop.
    template <class T, class Visit>
    void VisitEnabled(Visit&& visit) const {
        index_.ForEach<T>([&](Component& component) {
            if (!component.enabled() || !component.gameObject().activeInHierarchy()) return true;
            return visit(*dynamic_cast<T*>(&component));
        });
    }

    struct DelayedCall {
        Ref<Object> owner;
        double time;
        uint64_t frame;
        std::string tag;
        std::function<void()> action;
        bool cancelled = false;
    };

    GameObject& AddObject(std::string name, Transform* parent, bool inScene);
    void EnterScene(GameObject& object);
    void IndexComponent(Component& component);
    void ActivateComponent(Component& component);
    void DeactivateComponent(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void QueueStart(Component& component);
    void RunPendingStarts();
    void RunFixedSteps();
    void RunHook(std::vector<Component*>& list, unsigned hook, void (Component::*call)());
    void RunDelayedCalls();
    template <class Hook>
    void ForEachSystem(Hook&& hook);
    void MarkDestroying(GameObject& object);
    void DestroyQueued();
    void DestroySubtree(GameObject& object, std::vector<const GameObject*>& destroyed);
    void DestroyComponentNow(Component& component);
    void ForEachActiveComponent(const std::function<void(Component&)>& action);

    void MoveDelayedCalls(const std::vector<GameObject*>& tree, Scene& destination);

    SceneContext context_;
    PersistentState ownPersistentState_;
    FrameClock clock_;
    Random random_;
    RoutineScheduler routines_;
    double fixedAccumulator_ = 0.0;
    bool activated_ = false;
    bool stepping_ = false;
    std::vector<std::string> layers_{"Default"};

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<GameObject>> detached_;
    ComponentIndex index_;
    // Scene order starts high so that objects moved in from an earlier scene can come first.
    static constexpr uint64_t kFirstSceneOrder = uint64_t{1} << 32;
    uint64_t objectsEntered_ = kFirstSceneOrder;
    uint64_t survivorsFloor_ = kFirstSceneOrder;
    uint64_t componentsAttached_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Component*> fixedUpdates_;
    std::vector<Component*> updates_;
    std::vector<Component*> lateUpdates_;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<Ref<GameObject>> objectsToDestroy_;
    std::vector<Ref<Component>> componentsToDestroy_;

    std::vector<std::unique_ptr<SceneSystem>> systems_;
    std::unordered_map<std::type_index, SceneSystem*> systemsByType_;
};

}  // namespace stackfort
