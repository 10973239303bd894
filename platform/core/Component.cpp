#include "platform/core/Component.h"

#include <cassert>
#include <cstdio>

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

void Component::Invoke(std::string_view operation, float delay) {
    const OperationInfo* found = type_->FindOperation(operation);
    assert(found && found->argument == ValueKind::None && "Invoke of an undeclared operation");
    if (!found || found->argument != ValueKind::None) {
        std::fprintf(stderr, "stackfort: %s has no operation \"%.*s\" to invoke\n",
                     type_->Name().c_str(), static_cast<int>(operation.size()), operation.data());
        return;
    }
    scene().CallLater(*this, delay, std::string(operation),
                      [this, found] { found->call(*this, Value{}); });
}

void Component::CancelInvoke() {
    scene().CancelCalls(*this);
}

bool Component::IsInvoking() const {
    return scene().HasCalls(*this);
}

}  // namespace stackfort
