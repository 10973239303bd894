/*
 * Wires the runtime's built-in parts into the objects that load and run a scene. The component
 * registry learns which types a scene file may name, the loader learns which top-level sections it
 * may meet, and a new scene gets its world services. The first two have to be done before a file
 * is read, since SceneLoader reports a type or section it cannot look up as an error; SceneHost
 * does the third for each scene it reads, before loading starts.
 */
#include "platform/scene/PlatformComponents.h"

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/animation/Tween.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/input/InputState.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ObjectSwitch.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiWindow.h"
#include "platform/view/BurstEffect.h"
#include "platform/view/Camera.h"
#include "platform/view/CameraRig.h"
#include "platform/view/Light.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/Silhouette.h"
#include "platform/view/VisualRegistry.h"

namespace stackfort {

void RegisterPlatformComponents(ComponentRegistry& registry) {
    registry.Add<Animator>().Add<ClipPlayer>().Add<Tween>().Add<AudioSource>();
    registry.Add<Camera>().Add<CameraRig>().Add<Light>().Add<MeshRenderer>().Add<BurstEffect>();
    registry.Add<Silhouette>();
    registry.Add<Canvas>().Add<CanvasGroup>().Add<RectTransform>().Add<ObjectSwitch>();
    registry.Add<UiImage>().Add<UiText>().Add<UiSlider>().Add<UiButton>().Add<UiWindow>();
    registry.Add<Rigidbody>().Add<BoxCollider>().Add<SphereCollider>().Add<CapsuleCollider>();
    registry.Add<NavMeshAgent>().Add<NavMeshObstacle>().Add<NavMeshSurface>();
}

// The names given here are the keys looked up at the top of a scene file. The readers run after
// the file's layers are set and before its objects are built, and get a callback that reports
// faults under the section's name.
void RegisterPlatformSections(SceneLoader& loader) {
    loader.AddSection("physics", [](Scene& scene, const Json& section, const auto& error) {
        PhysicsWorld::Configure(scene, section, error);
    });
    loader.AddSection("navigation", &NavigationWorld::Configure);
}

void CreateWorldSystems(Scene& scene) {
    // These lines set the order of the per-frame hooks, so a new service has to go in at its place
    // in the frame.
    scene.System<InputState>();
    scene.System<PhysicsWorld>();
    scene.System<NavigationWorld>();
    scene.System<UiSystem>();
    scene.System<AudioSystem>();
    scene.System<VisualRegistry>();
}

}  // namespace stackfort
