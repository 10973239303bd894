#pragma once

namespace stackfort {

class ComponentRegistry;
class Scene;
class SceneLoader;

// The runtime's own component types, by the names scene files use.
void RegisterPlatformComponents(ComponentRegistry& registry);
// The scene file sections the runtime's world services read ("physics", "navigation").
void RegisterPlatformSections(SceneLoader& loader);
// The world services of a new scene, in the one order their per-frame hooks run: input, physics,
// navigation, user interface, audio, visuals. The same headless and windowed.
void CreateWorldSystems(Scene& scene);

}  // namespace stackfort
