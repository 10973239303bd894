#pragma once

// The damage zone the wave controller raises as a countdown starts and takes down on its first
// frame: every combat unit of either side that it finds in it then takes its damage.

#include <string_view>

#include "platform/core/Component.h"

namespace stackfort {

class WaveTriggerController : public Component {
public:
    static constexpr std::string_view kTypeName = "WaveTriggerController";
    static void Declare(Declaration<WaveTriggerController>& d);

    void OnTriggerEnter(Collider& other) override;

private:
    int damage = 0;
};

}  // namespace stackfort
