#pragma once

#include "platform/core/Component.h"

namespace stackfort {

// The demonstration scene's heartbeat: turns its object and counts ticks into the save, so a
// run shows the loop, a routine and the store at work.
class DemoTicker : public Component {
public:
    static constexpr std::string_view kTypeName = "DemoTicker";
    static void Declare(Declaration<DemoTicker>& d);

    void Start() override;
    void Update() override;

private:
    Routine TickCoroutine();

    float interval = 1.0f;
    float degreesPerSecond = 45.0f;
    std::string key = "DemoTicks";
};

}  // namespace stackfort
