#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace stackfort {

class ComponentRegistry;
class Scene;
class SceneLoader;

// Every component type the program's scene files may name.
void RegisterComponents(ComponentRegistry& registry);
// What the loader knows beyond component types: the scene file sections owned by world services
// ("physics", "navigation"), and the game's fixed saved keys, which no object may be named.
void RegisterSections(SceneLoader& loader);
// Fills an empty scene, as the scene host does: the world services in their order, then the
// scene file with every component type and section the game knows; templates come from the
// file's folder's templates/. False, with every error, when it fails.
bool LoadScene(Scene& scene, const std::filesystem::path& file, std::vector<std::string>& errors);
// One line on how the game stands, for the headless progress and summary lines.
std::string DescribeProgress(Scene& scene);

}  // namespace stackfort
