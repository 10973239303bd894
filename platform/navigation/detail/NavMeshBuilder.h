#pragma once

// Private to platform/: bakes geometry into a Detour mesh. Only a forward declaration of the
// Detour type appears here.

#include <memory>
#include <string>

#include "platform/navigation/NavigationSettings.h"
#include "platform/navigation/detail/NavMeshGeometry.h"

class dtNavMesh;

namespace stackfort {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// The one polygon flag: walkable ground. Queries include only flagged polygons.
inline constexpr unsigned short kNavWalkableFlag = 1;

// Runs Recast over the geometry one square tile at a time (tiles keep the voxel grids small on
// large maps) and assembles the tiles into one Detour mesh.
class NavMeshBuilder {
public:
    explicit NavMeshBuilder(const NavigationSettings& settings) : settings_(settings) {}

    // Null, with error saying why, when there is no ground, nothing of it is walkable or a
    // stage of the bake fails.
    NavMeshPtr Build(const NavMeshGeometry& geometry, std::string& error) const;

private:
    NavigationSettings settings_;
};

}  // namespace stackfort
