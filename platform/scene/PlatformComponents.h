#pragma once

namespace stackfort {

class ComponentRegistry;
class SceneLoader;

// The runtime's own component types, by the names scene files use.
void RegisterPlatformComponents(ComponentRegistry& registry);
// The scene file sections the runtime's world services read ("physics", "navigation").
void RegisterPlatformSections(SceneLoader& loader);

}  // namespace stackfort
