/*
 * Turns level geometry into a tiled Detour navigation mesh. Build lays one frame of square tiles
 * over the ground, divides Detour's reference bits between tiles and polygons, then has a
 * TileBaker run the Recast stages for each tile in turn and adds the resulting data to the mesh.
 * Both sides derive their cell sizes from MakeConfig, so the grid Detour expects and the grid
 * Recast voxelises agree. The error string steers the loop: null data with an empty error is a
 * tile without ground, while any text ends the bake.
 */
#include "platform/navigation/detail/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace stackfort {

// Defined here because the header only forward-declares dtNavMesh. Freeing the mesh also frees its
// tiles' data, which Build adds with DT_TILE_FREE_DATA.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}

namespace {

// Detour packs salt, tile and polygon into a 32-bit reference and wants at least 10 salt bits.
constexpr int kTileAndPolyBits = 22;
// Caps a tile at 65536 polygons even when few tiles leave more bits free: a single tile takes 0
// bits, and the 22 that remain are cut to 16.
constexpr int kMaxPolyBits = 16;

// Recast objects must go back through their own free functions, not delete. One overload per type
// lets a single deleter serve every RecastPtr, so an early return in Bake releases whatever was
// built so far.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Keeps Recast's first error message for the report.
class BuildContext : public rcContext {
public:
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(message, length);
    }
};

// The bits needed to number value items: 1 gives 0, 5 gives 3, and 8 also gives 3.
int CeilLog2(unsigned value) {
    int bits = 0;
    while ((1u << bits) < value)
        ++bits;
    return bits;
}

// Recast counts in cells, so world lengths are divided by the cell size. Height and radius round
// up and the climb rounds down, so rounding never grants the agent a tighter gap or a higher step
// than the settings do: a radius of 0.5 on cells of 0.3 becomes 2 cells. The bounds stay zero
// here; TileConfig fills them for each tile.
rcConfig MakeConfig(const NavigationSettings& s) {
    rcConfig config{};
    config.cs = s.cellSize;
    config.ch = s.cellHeight;
    config.walkableSlopeAngle = s.agentMaxSlope;
    config.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / config.ch));
    config.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / config.ch));
    config.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / config.cs));
    config.maxEdgeLen = static_cast<int>(s.edgeMaxLength / config.cs);
    config.maxSimplificationError = s.edgeMaxError;
    // The setting is the side of a square region in cells, while Recast wants its area: a side of
    // 8 becomes 64 cells.
    config.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    config.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    config.tileSize = s.tileSize;
    config.borderSize = config.walkableRadius + 3;  // the margin Recast needs to join tiles
    // The border lies on both sides: a tile of 64 cells with a walkable radius of 2 has a border
    // of 5 and a grid 74 cells wide.
    config.width = config.tileSize + config.borderSize * 2;
    config.height = config.width;
    // A setting below 0.9 becomes 0, which turns Recast's extra height samples off.
    config.detailSampleDist =
        s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    config.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    return config;
}

// The tiles' shared frame: the ground's extent, from the lowest to the highest geometry.
struct MeshFrame {
    // Both Detour's origin and the corner from which TileConfig measures each tile.
    float min[3];
    float max[3];
    int tilesX;
    int tilesZ;
};

// The horizontal extent comes from walkable triangles alone, so obstacles beyond the ground cost
// no tiles. The vertical extent covers all vertices, so tall obstacles still fit in the height
// field.
MeshFrame MakeFrame(const NavMeshGeometry& geometry, const rcConfig& config) {
    MeshFrame frame{};
    const glm::vec3 low{geometry.groundMin().x, geometry.boundsMin().y, geometry.groundMin().z};
    const glm::vec3 high{geometry.groundMax().x, geometry.boundsMax().y, geometry.groundMax().z};
    frame.min[0] = low.x;
    frame.min[2] = low.z;
    // A hair above a boundary of the cell-height grid, a cell below the lowest geometry:
    // ground at a multiple of the cell height then voxelises to its own height instead of
    // up to one cell above it.
    frame.min[1] = (std::floor(low.y / config.ch) - 1.0f) * config.ch + 0.01f * config.ch;
    frame.max[0] = high.x;
    frame.max[1] = high.y + config.ch;
    frame.max[2] = high.z;
    int cellsX = 0, cellsZ = 0;
    rcCalcGridSize(frame.min, frame.max, config.cs, &cellsX, &cellsZ);
    // Rounds up so that a partial tile at the far edge is baked too: 130 cells in tiles of 64 need
    // 3. The minimum of 1 covers ground so narrow that it rounds to no cells.
    frame.tilesX = std::max(1, (cellsX + config.tileSize - 1) / config.tileSize);
    frame.tilesZ = std::max(1, (cellsZ + config.tileSize - 1) / config.tileSize);
    return frame;
}

// Recast's area per triangle: ground not steeper than the agent may climb, or blocked.
std::vector<unsigned char> TriangleAreas(const NavMeshGeometry& geometry, float maxSlope) {
    // The upward part of a unit normal is the cosine of the slope, so no angle is computed per
    // triangle. For a limit of 45 degrees it must exceed about 0.707.
    const float minUp = std::cos(glm::radians(maxSlope));
    const auto& v = geometry.vertices();
    const auto& idx = geometry.indices();
    // Triangles start out blocked, and those skipped below stay so. They are still rasterised,
    // because they take up space the agent cannot pass through.
    std::vector<unsigned char> areas(geometry.triangleCount(), RC_NULL_AREA);
    for (size_t t = 0; t < areas.size(); ++t) {
        if (!geometry.walkable()[t]) continue;
        auto at = [&](size_t corner) {
            const int i = idx[t * 3 + corner] * 3;
            return glm::vec3{v[i], v[i + 1], v[i + 2]};
        };
        const glm::vec3 normal = glm::cross(at(1) - at(0), at(2) - at(0));
        const float length = glm::length(normal);
        // The length test comes first so that a triangle without area stays blocked instead of
        // dividing by zero.
        if (length > 0.0f && normal.y / length > minUp) areas[t] = RC_WALKABLE_AREA;
    }
    return areas;
}

// Bakes the tiles of one Build. Triangle areas and bounds are computed once in the constructor,
// and each Bake then picks the triangles its tile needs. The picked lists are shared by all calls,
// so tiles must be baked one after another. The settings, geometry and frame are held by reference
// and must outlive the baker.
class TileBaker {
public:
    TileBaker(const NavigationSettings& settings, const NavMeshGeometry& geometry,
              const MeshFrame& frame)
        : settings_(settings),
          config_(MakeConfig(settings)),
          geometry_(geometry),
          frame_(frame),
          areas_(TriangleAreas(geometry, settings.agentMaxSlope)) {
        ComputeTriangleBounds();
    }

    // The tile's Detour data (owned by the caller, freed with dtFree), or null with an empty
    // error when nothing in the tile is walkable.
    unsigned char* Bake(int tileX, int tileZ, int& size, std::string& error) {
        rcConfig config = TileConfig(tileX, tileZ);
        BuildContext context;
        // Fills error, which is what tells a failed stage from an empty tile, since Bake returns
        // null for both.
        auto fail = [&](const char* stage) -> unsigned char* {
            error = fmt::format("tile ({}, {}): {} failed{}{}", tileX, tileZ, stage,
                                context.firstError.empty() ? "" : ": ", context.firstError);
            return nullptr;
        };
        PickTriangles(config);
        if (pickedAreas_.empty()) return nullptr;

        RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
        if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height,
                                           config.bmin, config.bmax, config.cs, config.ch)) {
            return fail("creating the height field");
        }
        if (!rcRasterizeTriangles(&context, geometry_.vertices().data(),
                                  static_cast<int>(geometry_.vertices().size() / 3),
                                  pickedTriangles_.data(), pickedAreas_.data(),
                                  static_cast<int>(pickedAreas_.size()), *solid,
                                  config.walkableClimb)) {
            return fail("rasterising");
        }
        // This filter can make blocked spans walkable again, so it runs before the ledge filter,
        // whose result it would otherwise undo.
        rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
        rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

        RecastPtr<rcCompactHeightfield> compact(rcAllocCompactHeightfield());
        if (!compact || !rcBuildCompactHeightfield(&context, config.walkableHeight,
                                                   config.walkableClimb, *solid, *compact)) {
            return fail("compacting the height field");
        }
        // Later stages read only the compact field, so the solid one is released before they
        // allocate their own memory.
        solid.reset();
        // Must come before the erosion: only then does the agent's radius also shrink the ground
        // around the areas cleared here.
        ClearObstacles(context, *compact);
        if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) {
            return fail("eroding by the agent radius");
        }
        // The regions grow from the distance field, so it has to be built first. The border is
        // kept out of them, which leaves only the tile itself to be traced.
        if (!rcBuildDistanceField(&context, *compact) ||
            !rcBuildRegions(&context, *compact, config.borderSize, config.minRegionArea,
                            config.mergeRegionArea)) {
            return fail("building regions");
        }
        RecastPtr<rcContourSet> contours(rcAllocContourSet());
        if (!contours || !rcBuildContours(&context, *compact, config.maxSimplificationError,
                                          config.maxEdgeLen, *contours)) {
            return fail("tracing contours");
        }
        // Ground may be picked and still vanish through filtering, erosion or the minimum region
        // size. That is an empty tile, not an error.
        if (contours->nconts == 0) return nullptr;
        RecastPtr<rcPolyMesh> polys(rcAllocPolyMesh());
        if (!polys || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys)) {
            return fail("building polygons");
        }
        RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
        if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist,
                                              config.detailSampleMaxError, *detail)) {
            return fail("building the height detail");
        }
        if (polys->npolys == 0) return nullptr;
        // The flags must be set before CreateTileData, which packs them into the tile.
        MarkWalkablePolygons(*polys);
        return CreateTileData(*polys, *detail, tileX, tileZ, size, error);
    }

private:
    // Adds the border on every side, so neighbouring tiles voxelise the same strip and their edges
    // meet. With 64 cells of 0.25 a tile is 16 wide; a border of 5 cells adds 1.25, so tile 1 runs
    // from 14.75 to 33.25 past the frame's minimum.
    rcConfig TileConfig(int tileX, int tileZ) const {
        rcConfig config = config_;
        const float tileWidth = static_cast<float>(config.tileSize) * config.cs;
        const float border = static_cast<float>(config.borderSize) * config.cs;
        config.bmin[0] = frame_.min[0] + static_cast<float>(tileX) * tileWidth - border;
        config.bmin[1] = frame_.min[1];
        config.bmin[2] = frame_.min[2] + static_cast<float>(tileZ) * tileWidth - border;
        config.bmax[0] = frame_.min[0] + static_cast<float>(tileX + 1) * tileWidth + border;
        config.bmax[1] = frame_.max[1];
        config.bmax[2] = frame_.min[2] + static_cast<float>(tileZ + 1) * tileWidth + border;
        return config;
    }

    // Voxel merging lets walkable ground win over a solid resting on it, so the ground inside
    // and on top of an obstacle is cleared here, down to a step below it: ground that far
    // under an obstacle is covered by it.
    void ClearObstacles(BuildContext& context, rcCompactHeightfield& compact) const {
        std::vector<float> outline;
        for (const NavMeshGeometry::Volume& volume : geometry_.obstacles()) {
            outline.clear();
            // An outline point's y is world z. The height passed here is a filler, as Recast takes
            // the vertical range from separate arguments.
            for (glm::vec2 point : volume.outline)
                outline.insert(outline.end(), {point.x, 0.0f, point.y});
            // An obstacle from 0 to 2 with a climb of 0.4 and cells 0.2 high clears the ground
            // between -0.4 and 2.2. The extra cell at the top catches ground voxelised just above
            // the obstacle.
            rcMarkConvexPolyArea(&context, outline.data(), static_cast<int>(volume.outline.size()),
                                 volume.minY - settings_.agentMaxClimb, volume.maxY + config_.ch,
                                 RC_NULL_AREA, compact);
        }
    }

    // Kept in the horizontal plane only, since each tile spans the full height. PickTriangles then
    // tests four floats per triangle for every tile without looking up vertices.
    void ComputeTriangleBounds() {
        const auto& v = geometry_.vertices();
        const auto& idx = geometry_.indices();
        triangleBounds_.resize(geometry_.triangleCount());
        for (size_t t = 0; t < triangleBounds_.size(); ++t) {
            glm::vec4& b = triangleBounds_[t];  // min x, min z, max x, max z
            for (size_t corner = 0; corner < 3; ++corner) {
                const int i = idx[t * 3 + corner] * 3;
                const float x = v[i], z = v[i + 2];
                b = corner == 0 ? glm::vec4{x, z, x, z}
                                : glm::vec4{std::min(b.x, x), std::min(b.y, z), std::max(b.z, x),
                                            std::max(b.w, z)};
            }
        }
    }

    // Compares bounding rectangles, so a triangle may be picked that only passes near a corner of
    // the tile; rasterising clips it away. The indices still refer to the full vertex array, which
    // is why Bake hands over all vertices.
    void PickTriangles(const rcConfig& config) {
        pickedTriangles_.clear();
        pickedAreas_.clear();
        const auto& idx = geometry_.indices();
        for (size_t t = 0; t < triangleBounds_.size(); ++t) {
            const glm::vec4& b = triangleBounds_[t];
            if (b.z < config.bmin[0] || b.x > config.bmax[0] || b.w < config.bmin[2] ||
                b.y > config.bmax[2]) {
                continue;
            }
            pickedTriangles_.insert(pickedTriangles_.end(), idx.begin() + t * 3,
                                    idx.begin() + t * 3 + 3);
            // One area per three indices, in the same order, as the rasteriser pairs them by
            // position.
            pickedAreas_.push_back(areas_[t]);
        }
    }

    // Detour's query filters pass only polygons with a flag set.
    static void MarkWalkablePolygons(rcPolyMesh& polys) {
        for (int i = 0; i < polys.npolys; ++i)
            polys.flags[i] = polys.areas[i] == RC_WALKABLE_AREA ? kNavWalkableFlag : 0;
    }

    unsigned char* CreateTileData(const rcPolyMesh& polys, const rcPolyMeshDetail& detail,
                                  int tileX, int tileZ, int& size, std::string& error) const {
        dtNavMeshCreateParams params{};
        params.verts = polys.verts;
        params.vertCount = polys.nverts;
        params.polys = polys.polys;
        params.polyAreas = polys.areas;
        params.polyFlags = polys.flags;
        params.polyCount = polys.npolys;
        params.nvp = polys.nvp;
        params.detailMeshes = detail.meshes;
        params.detailVerts = detail.verts;
        params.detailVertsCount = detail.nverts;
        params.detailTris = detail.tris;
        params.detailTriCount = detail.ntris;
        // Detour takes these three in world units, unlike the cell counts in the Recast config.
        params.walkableHeight = settings_.agentHeight;
        params.walkableRadius = settings_.agentRadius;
        params.walkableClimb = settings_.agentMaxClimb;
        params.tileX = tileX;
        // Detour's tile grid calls its second horizontal axis y; here that is world z.
        params.tileY = tileZ;
        // The polygon mesh's bounds already leave out the border, so they are the tile's own
        // square.
        rcVcopy(params.bmin, polys.bmin);
        rcVcopy(params.bmax, polys.bmax);
        params.cs = config_.cs;
        params.ch = config_.ch;
        params.buildBvTree = true;
        unsigned char* data = nullptr;
        if (!dtCreateNavMeshData(&params, &data, &size)) {
            error = fmt::format("tile ({}, {}): creating the Detour data failed", tileX, tileZ);
            return nullptr;
        }
        return data;
    }

    const NavigationSettings& settings_;
    rcConfig config_;
    const NavMeshGeometry& geometry_;
    const MeshFrame& frame_;
    // One Recast area per triangle of the geometry, in its order.
    std::vector<unsigned char> areas_;
    std::vector<glm::vec4> triangleBounds_;
    // The current tile's selection, cleared by each PickTriangles.
    std::vector<int> pickedTriangles_;
    std::vector<unsigned char> pickedAreas_;
};

}  // namespace

// The caller must pass error in empty: the tile loop takes any text in it as a failed bake.
// Returning early frees the mesh together with the tiles added so far.
NavMeshPtr NavMeshBuilder::Build(const NavMeshGeometry& geometry, std::string& error) const {
    if (!geometry.hasGround()) {
        error = "there is no ground to bake: no enabled NavMeshSurface on an active object";
        return nullptr;
    }
    const rcConfig config = MakeConfig(settings_);
    const MeshFrame frame = MakeFrame(geometry, config);
    // Tiles and polygons share 22 bits: 20 x 15 tiles are 300, which take 9 bits and leave 13, or
    // 8192 polygons per tile.
    const int tileBits = CeilLog2(static_cast<unsigned>(frame.tilesX * frame.tilesZ));
    // Keeps at least 8 bits, or 256 polygons, for each tile, so the ground may have at most 16384
    // tiles.
    if (tileBits > kTileAndPolyBits - 8) {
        error = fmt::format("the ground needs {} x {} tiles; raise tileSize or cellSize",
                            frame.tilesX, frame.tilesZ);
        return nullptr;
    }
    dtNavMeshParams params{};
    // The same origin and tile width as in TileConfig; otherwise Detour would look for a position
    // in the wrong tile.
    rcVcopy(params.orig, frame.min);
    params.tileWidth = static_cast<float>(config.tileSize) * config.cs;
    params.tileHeight = params.tileWidth;
    params.maxTiles = frame.tilesX * frame.tilesZ;
    params.maxPolys = 1 << std::min(kMaxPolyBits, kTileAndPolyBits - tileBits);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        error = "could not set up the navigation mesh";
        return nullptr;
    }

    TileBaker baker(settings_, geometry, frame);
    int tilesAdded = 0;
    for (int z = 0; z < frame.tilesZ; ++z) {
        for (int x = 0; x < frame.tilesX; ++x) {
            int size = 0;
            unsigned char* data = baker.Bake(x, z, size, error);
            // Tested before data, because null alone only means that the tile has nothing to walk
            // on.
            if (!error.empty()) return nullptr;
            if (!data) continue;
            // On success the mesh owns the data and frees it with the tile. A refused tile leaves
            // it with this loop, which must free it.
            if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                error = fmt::format("tile ({}, {}): Detour refused the tile", x, z);
                return nullptr;
            }
            ++tilesAdded;
        }
    }
    if (tilesAdded == 0) {
        error = "nothing of the ground is walkable: too steep, too low, or covered by obstacles";
        return nullptr;
    }
    return mesh;
}

}  // namespace stackfort
