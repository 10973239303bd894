#pragma once

#include <cassert>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Assert.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/TypeInfo.h"

namespace stackfort {

class Collider;
class GameObject;
class Scene;
class Transform;

// A behaviour attached to a scene object. The scene calls the hooks in this order:
// Awake (once, when the object is first active) -> OnEnable (each time it becomes active and
// enabled) -> Start (once, before its first update) -> FixedUpdate / Update / LateUpdate ->
// OnDisable -> OnDestroy. A component disabled with SetEnabled(false) gets no updates but keeps
// its routines; deactivating its object stops them.
class Component : public Object {
public:
    virtual ~Component();

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Timed routines. A routine runs at once up to its first wait; it is owned by this component
    // and never resumes after the component's object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Calls one of this component's own member functions (of its class or a base) after
    // `delay` seconds of game time: Invoke(&WaveController::EnableBanner, 2.0f).
    template <class C>
    void Invoke(void (C::*function)(), float delay) {
        static_assert(std::is_base_of_v<Component, C>, "Invoke calls a component's own function");
        C* self = dynamic_cast<C*>(this);
        STACKFORT_ASSERT(self, "Invoke of a member function of a class {} is not", type_->Name());
        if (self) CallLater(delay, [self, function] { (self->*function)(); });
    }
    void CancelInvoke();
    bool IsInvoking() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults report themselves unused so the scene stops calling them.
    virtual void FixedUpdate() { hooksUnused_ |= kFixedUpdateHook; }
    virtual void Update() { hooksUnused_ |= kUpdateHook; }
    virtual void LateUpdate() { hooksUnused_ |= kLateUpdateHook; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Its object moved to another layer.
    virtual void OnLayerChanged() {}

    // Physics callbacks, delivered after each fixed step to both objects' components; the
    // defaults report themselves unused too, so objects none of whose components listen are
    // passed over.
    virtual void OnTriggerEnter(Collider& /*other*/) { hooksUnused_ |= kTriggerEnterHook; }
    virtual void OnTriggerStay(Collider& /*other*/) { hooksUnused_ |= kTriggerStayHook; }
    virtual void OnTriggerExit(Collider& /*other*/) { hooksUnused_ |= kTriggerExitHook; }
    virtual void OnCollisionEnter(Collider& /*other*/) { hooksUnused_ |= kCollisionEnterHook; }
    virtual void OnCollisionStay(Collider& /*other*/) { hooksUnused_ |= kCollisionStayHook; }
    virtual void OnCollisionExit(Collider& /*other*/) { hooksUnused_ |= kCollisionExitHook; }

    static constexpr unsigned kFixedUpdateHook = 1;
    static constexpr unsigned kUpdateHook = 2;
    static constexpr unsigned kLateUpdateHook = 4;
    static constexpr unsigned kTriggerEnterHook = 8;
    static constexpr unsigned kTriggerStayHook = 16;
    static constexpr unsigned kTriggerExitHook = 32;
    static constexpr unsigned kCollisionEnterHook = 64;
    static constexpr unsigned kCollisionStayHook = 128;
    static constexpr unsigned kCollisionExitHook = 256;
    // Whether its default ran: the component does not implement the hook.
    bool HookUnused(unsigned hook) const { return (hooksUnused_ & hook) != 0; }

private:
    friend class GameObject;
    void CallLater(float delay, std::function<void()> call);

    friend class Scene;
    friend class RoutineScheduler;

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    unsigned hooksUnused_ = 0;
    uint64_t attachOrder_ = 0;  // its place among the components of its object
    std::vector<RoutineState*> routines_;
};

}  // namespace stackfort
