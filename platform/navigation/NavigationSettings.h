#pragma once

#include <functional>
#include <string>

#include "platform/core/JsonFwd.h"

namespace stackfort {

// How a scene's navigation mesh is baked and its crowd is run, read from the scene file's
// "navigation" section over these defaults. Lengths are world units, angles degrees.
struct NavigationSettings {
    // The voxels the ground is sampled into: smaller bakes finer and slower. Ground whose height
    // is a multiple of cellHeight gets a mesh at exactly that height.
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    // The agent the mesh is shaped for: walls are kept agentRadius away, ceilings lower than
    // agentHeight block, steps up to agentMaxClimb and slopes up to agentMaxSlope are walkable.
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    // Cells along a side of one tile of the mesh.
    int tileSize = 128;
    // Walkable islands narrower than regionMinSize cells are dropped; regions narrower than
    // regionMergeSize cells are merged into their neighbours.
    float regionMinSize = 8.0f;
    float regionMergeSize = 20.0f;
    // Outline simplification: the longest polygon edge and how far it may stray from the voxels.
    float edgeMaxLength = 12.0f;
    float edgeMaxError = 1.3f;
    // Height detail: sample spacing in cells and tolerated error in cell heights.
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 1.0f;

    // Crowd capacity to start with; it doubles when more agents enable.
    int maxAgents = 256;
    // Paths planned per frame; further requests wait for the next frames.
    int maxPathsPerFrame = 64;
    // How far (in agent radii) an agent looks for neighbours and walls to steer around.
    float neighbourRange = 6.0f;
    // Avoidance sampling: directions per ring, rings and refinement passes. More samples steer
    // better around crowds and cost proportionally more.
    int avoidanceDivisions = 5;
    int avoidanceRings = 2;
    int avoidanceDepth = 1;
    // An agent beyond this distance from the mesh when it enables stays off the mesh.
    float maxPlacementDistance = 5.0f;
};

// Reads a "navigation" section into settings. Unknown keys, wrong types and out-of-range values
// are each reported through error and leave that setting at its previous value.
bool ReadNavigationSettings(const Json& section, NavigationSettings& settings,
                            const std::function<void(std::string)>& error);

}  // namespace stackfort
