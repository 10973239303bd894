#pragma once

// A zone of the map that tells the scene when an object of a chosen kind walks in or out: the
// events fire only once the object has stayed in (or out) for a delay of game time, so walking
// through a corner, or stepping out and back, changes nothing. Building windows open and close
// this way.

#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace stackfort {

using TriggerEvent = Event;

class Trigger : public Component {
public:
    static constexpr std::string_view kTypeName = "Trigger";
    static void Declare(Declaration<Trigger>& d);

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // The enter event has fired and the exit event has not.
    bool IsEntered() const { return isEntered; }

private:
    // Only objects carrying a component of triggerInstance's kind count.
    bool Counts(const Collider& other) const;
    Routine EnterCoroutine();
    Routine ExitCoroutine();

    TriggerEvent onTriggerEnter;
    TriggerEvent onTriggerExit;
    Ref<Component> triggerInstance;
    float enterInvokeTime = 0.0f;
    float exitInvokeTime = 0.0f;

    bool isEntered = false;
    RoutineHandle pending;
};

}  // namespace stackfort
