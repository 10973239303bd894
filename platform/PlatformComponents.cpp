/*
 * Tells a component registry which platform component types exist, and tells a scene loader which
 * functions handle two named sections of scene data. The two functions share no state and act only
 * on the object passed in, so each can be called without the other.
 */
#include "platform/PlatformComponents.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/BoxCollider.h"
#include "platform/BurstEffect.h"
#include "platform/Camera.h"
#include "platform/CameraRig.h"
#include "platform/Canvas.h"
#include "platform/CanvasGroup.h"
#include "platform/CapsuleCollider.h"
#include "platform/ClipPlayer.h"
#include "platform/ComponentRegistry.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshObstacle.h"
#include "platform/NavMeshSurface.h"
#include "platform/NavigationWorld.h"
#include "platform/PhysicsWorld.h"
#include "platform/RectTransform.h"
#include "platform/Rigidbody.h"
#include "platform/SceneLoader.h"
#include "platform/SphereCollider.h"
#include "platform/UiButton.h"
#include "platform/UiImage.h"
#include "platform/UiSlider.h"
#include "platform/UiText.h"

namespace stackfort {

// Types are passed as template arguments with no name beside them, so a type added here needs its
// full header included above.
void RegisterPlatformComponents(ComponentRegistry& registry) {
    registry.Add<Animator>().Add<ClipPlayer>().Add<AudioSource>();
    registry.Add<Camera>().Add<CameraRig>().Add<Light>().Add<MeshRenderer>().Add<BurstEffect>();
    registry.Add<Canvas>().Add<CanvasGroup>().Add<RectTransform>();
    registry.Add<UiImage>().Add<UiText>().Add<UiSlider>().Add<UiButton>();
    registry.Add<Rigidbody>().Add<BoxCollider>().Add<SphereCollider>().Add<CapsuleCollider>();
    registry.Add<NavMeshAgent>().Add<NavMeshObstacle>().Add<NavMeshSurface>();
}

void RegisterPlatformSections(SceneLoader& loader) {
    // The generic lambda accepts whatever error callable the loader supplies and discards any
    // result of Configure; navigation passes its function directly.
    loader.AddSection("physics", [](Scene& scene, const Json& section, const auto& error) {
        PhysicsWorld::Configure(scene, section, error);
    });
    loader.AddSection("navigation", &NavigationWorld::Configure);
}

}  // namespace stackfort
