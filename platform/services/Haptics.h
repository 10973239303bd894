#pragma once

namespace stackfort {

// Haptic feedback; a device without any does nothing.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void LightImpact() = 0;
};

}  // namespace stackfort
