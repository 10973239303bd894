#pragma once

#include <string>

namespace stackfort {

class ComponentRegistry;
class Scene;
class SceneLoader;

// Every component type the program's scene files may name.
void RegisterComponents(ComponentRegistry& registry);
// The scene file sections owned by world services ("physics", "navigation").
void RegisterSections(SceneLoader& loader);
// One line on how the game stands, for the headless progress and summary lines.
std::string DescribeProgress(Scene& scene);

}  // namespace stackfort
