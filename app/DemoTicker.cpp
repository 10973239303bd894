/*
 * Turns its object every frame and, in a coroutine begun by Start, adds one to a saved integer
 * after each interval.
 */
#include "app/DemoTicker.h"

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

void DemoTicker::Declare(Declaration<DemoTicker>& d) {
    d.Field("interval", &DemoTicker::interval)
        .Field("degreesPerSecond", &DemoTicker::degreesPerSecond)
        .Field("key", &DemoTicker::key);
}

void DemoTicker::Start() {
    StartRoutine(TickCoroutine());
}

void DemoTicker::Update() {
    transform().Rotate({0.0f, degreesPerSecond * scene().time().deltaTime, 0.0f});
}

Routine DemoTicker::TickCoroutine() {
    while (true) {
        // Waiting first puts the first count one interval after the start; without a store the
        // loop simply continues.
        co_await Wait(interval);
        if (SaveStore* store = scene().store()) store->SetInt(key, store->GetInt(key) + 1);
    }
}

}  // namespace stackfort
