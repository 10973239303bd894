#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace stackfort {

Component::~Component() = default;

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
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!awoken_) return;
    if (enabled) {
        scene().EnableComponent(*this);
    } else {
        scene().DisableComponent(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (destroying_) return {};
    return scene().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    scene().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    scene().routines().StopAll(*this);
}

void Component::CallLater(float delay, std::function<void()> call) {
    scene().CallLater(*this, delay, {}, std::move(call));
}

void Component::CancelInvoke() {
    scene().CancelCalls(*this);
}

bool Component::IsInvoking() const {
    return scene().HasCalls(*this);
}

}  // namespace stackfort
