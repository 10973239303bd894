/*
 * Turns collider contacts into delayed enter and exit events. A counted contact cancels the
 * pending coroutine, then starts a new one only if that would change isEntered.
 */
#include "waves/Trigger.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace stackfort {

void Trigger::Declare(Declaration<Trigger>& d) {
    d.Field("onTriggerEnter", &Trigger::onTriggerEnter)
        .Field("onTriggerExit", &Trigger::onTriggerExit)
        .Field("triggerInstance", &Trigger::triggerInstance)
        .Required("the kind of object that counts")
        .Field("enterInvokeTime", &Trigger::enterInvokeTime)
        .Min(0)
        .Field("exitInvokeTime", &Trigger::exitInvokeTime)
        .Min(0);
}

bool Trigger::Counts(const Collider& other) const {
    // Only the type of triggerInstance matters, not which object it belongs to; left unset,
    // nothing counts.
    return triggerInstance && other.gameObject().GetComponent(triggerInstance->type());
}

void Trigger::OnTriggerEnter(Collider& other) {
    if (!Counts(other)) return;
    StopRoutine(pending);
    if (!isEntered) pending = StartRoutine(EnterCoroutine());
}

void Trigger::OnTriggerExit(Collider& other) {
    if (!Counts(other)) return;
    StopRoutine(pending);
    // With an exit delay of 1 s, coming back after 0.4 s cancels this routine; isEntered is still
    // true, so no second enter event fires.
    if (isEntered) pending = StartRoutine(ExitCoroutine());
}

Routine Trigger::EnterCoroutine() {
    co_await Wait(enterInvokeTime);
    // Set before the event, so a listener that asks IsEntered sees the new state.
    isEntered = true;
    onTriggerEnter.Invoke();
}

Routine Trigger::ExitCoroutine() {
    co_await Wait(exitInvokeTime);
    isEntered = false;
    onTriggerExit.Invoke();
}

}  // namespace stackfort
