#pragma once

namespace stackfort {

// A world service of a scene (physics, navigation, user interface, audio, rendering) that runs
// at fixed points of the frame, around the components' own hooks.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void OnFrameStart() {}                 // input
    virtual void OnFixedStep(float /*step*/) {}    // after the components' FixedUpdate
    virtual void OnUpdate(float /*deltaTime*/) {}  // after Update, before the routines
    virtual void OnLateUpdate() {}                 // after LateUpdate
    virtual void OnRender() {}
    virtual void OnEndOfFrame() {}
};

}  // namespace stackfort
