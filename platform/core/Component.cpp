/*
 * Forwards a component's requests to the scene that owns the real work: enabling, routines and
 * delayed calls. Each reaches the scene through object_ and passes the component itself or a
 * handle, so the scene's services know whom the work belongs to. The calls that change something
 * first assert that the component is not destroyed.
 */
#include "platform/core/Component.h"

#include "platform/core/Assert.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace stackfort {

namespace {

// Destruction is deferred; once it has taken effect the component is gone, even where its memory
// lasts to the end of the frame's destruction pass.
void AssertAlive(const Component& component, [[maybe_unused]] const char* operation) {
    // With assertions off nothing is evaluated here and the caller simply carries on, which is
    // also why operation may go unused.
    STACKFORT_ASSERT(!component.IsDestroyed(), "{} on {} of {} after its destruction", operation,
                     component.type().Name(), component.gameObject().name());
}

}  // namespace

Component::~Component() = default;

// object_ starts out null and is not checked, so this accessor, scene() and name() need a
// component already attached to an object.
Transform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return object_->scene();
}
const std::string& Component::name() const {
    return object_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    AssertAlive(*this, "SetEnabled");
    // Setting the same value again must not reach the scene, or it would be asked to enable or
    // disable twice in a row.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before awoken_ is set, only the flag changes and the scene is not told.
    if (!awoken_) return;
    if (enabled) {
        scene().EnableComponent(*this);
    } else {
        scene().DisableComponent(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    AssertAlive(*this, "StartRoutine");
    // A component can be marked as being destroyed and still pass the assertion; the routine is
    // then dropped and the caller gets an empty handle.
    if (destroying_) return {};
    return scene().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    AssertAlive(*this, "StopRoutine");
    scene().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    AssertAlive(*this, "StopAllRoutines");
    scene().routines().StopAll(*this);
}

void Component::CallLater(float delay, std::function<void()> call) {
    // Reported as Invoke because that public template is what calls this private function.
    AssertAlive(*this, "Invoke");
    scene().CallLater(*this, delay, {}, std::move(call));
}

void Component::CancelInvoke() {
    AssertAlive(*this, "CancelInvoke");
    scene().CancelCalls(*this);
}

bool Component::IsInvoking() const {
    return scene().HasCalls(*this);
}

}  // namespace stackfort
