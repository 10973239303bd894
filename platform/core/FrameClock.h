#pragma once

#include <cstdint>

namespace stackfort {

// The scene's time. Scaled values stand still while timeScale is 0.
struct FrameClock {
    float deltaTime = 0.0f;          // scaled, of the current frame
    float unscaledDeltaTime = 0.0f;  // of the current frame
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long hitch is not replayed as many fixed steps
    float timeScale = 1.0f;
    double time = 0.0;  // scaled seconds since the scene started
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = 60;
    int vSyncCount = 1;
};

}  // namespace stackfort
