/*
 * Exercises the navigation system end to end: ground, obstacles and agents are put into a scene,
 * the mesh is baked from them, and agents are stepped frame by frame while their positions are
 * checked. The scene tests share a fixture whose helpers build objects and advance time; the
 * remaining tests read settings and scene data from JSON. The order of calls matters: objects come
 * first, then a bake, either by world.Bake() or by the first scene.Step(), and only then path
 * queries or mesh checks. Agents enabled before the bake join the mesh when it exists, while later
 * ones join at once. Many checks watch a value on every frame, since a wrong move halfway would
 * not show in the end position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/scene/SceneLoader.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Distance on the ground plane: y is dropped, so a flyer at height 11 straight above its goal is
// at distance 0.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// A scene with ground, obstacles and agents built in code, stepped at 60 frames a second.
class Navigation : public ::testing::Test {
protected:
    Scene scene;
    // Bound from scene, so it must stay declared after it: members are initialised in order of
    // declaration.
    NavigationWorld& world = scene.System<NavigationWorld>();

    // Ground: a plane of size.x by size.z whose top is at center.y.
    GameObject& AddGround(glm::vec3 center, glm::vec2 size) {
        GameObject& ground = scene.CreateObject("Ground");
        ground.transform().SetPosition(center);
        // size is a vec2, so its y is the extent along z: {20, 10} covers 20 in x and 10 in z.
        ground.transform().SetLocalScale({size.x, 1.0f, size.y});
        ground.AddComponent<NavMeshSurface>();
        return ground;
    }

    // center is the middle of the box and size its full extents. To stand on ground at y = 0 a box
    // needs center.y at half its height, as with 1.5 for a height of 3.
    GameObject& AddObstacle(glm::vec3 center, glm::vec3 size) {
        GameObject& wall = scene.CreateObject("Wall");
        wall.transform().SetPosition(center);
        wall.transform().SetLocalScale(size);
        wall.AddComponent<NavMeshObstacle>();
        return wall;
    }

    // Returns the component, not the object. Before the first bake the agent is not on the mesh
    // yet; once a mesh exists it joins during this call if it is close enough.
    NavMeshAgent& AddAgent(glm::vec3 position, const std::string& name = "Unit") {
        GameObject& unit = scene.CreateObject(name);
        unit.transform().SetPosition(position);
        return unit.AddComponent<NavMeshAgent>();
    }

    // The cast drops the fraction, and kFrame as a float lies slightly above 1/60, so Run(1.0f)
    // makes 59 steps and not 60. Leave a margin in times rather than count on an exact number of
    // frames. eachFrame runs after the step and so sees the positions that step produced.
    void Run(float seconds, const std::function<void()>& eachFrame = {}) {
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
            scene.Step(kFrame);
            if (eachFrame) eachFrame();
        }
    }

    // Steps until done() holds; false if it never does within the time.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        // done() is asked only after a step, so at least one frame passes even if the condition
        // already holds. On success the scene is left at the very frame that met it.
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
            scene.Step(kFrame);
            if (done()) return true;
        }
        return false;
    }

    // Standing at its destination; an agent brakes to a halt once it arrives, so it may coast
    // a little past the stopping distance.
    static bool Arrived(const NavMeshAgent& agent) {
        // An agent without a path never counts as arrived, whatever its remaining distance says.
        // Speed is tested as well, because an agent passing close to its goal is not yet standing
        // there. With a stoppingDistance of 1 the limit is 1.15.
        return agent.hasPath() && agent.remainingDistance() <= agent.stoppingDistance + 0.15f &&
               glm::length(agent.velocity()) < 0.05f;
    }
};

TEST_F(Navigation, AgentWalksAroundAWallToItsDestination) {
    AddGround({0, 0, 0}, {40, 40});
    AddObstacle({0, 1.5f, 0}, {2, 3, 16});  // x in [-1, 1], z in [-8, 8]
    NavMeshAgent& agent = AddAgent({-6, 0, 0});
    // The first step bakes the mesh and puts the agent on it.
    scene.Step(kFrame);
    ASSERT_TRUE(world.isBaked()) << world.bakeError();
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));

    float widest = 0.0f;
    bool enteredWall = false;
    const bool arrived = RunUntil(
        [&] {
            const glm::vec3 p = agent.transform().position();
            widest = std::max(widest, std::abs(p.z));
            // Kept once set: the end position alone could not tell a walk round the wall from one
            // through it.
            enteredWall = enteredWall || (std::abs(p.x) < 1.0f && std::abs(p.z) < 8.0f);
            return Arrived(agent);
        },
        20.0f);

    EXPECT_TRUE(arrived);
    EXPECT_LT(Flat(agent.transform().position(), {6, 0, 0}), 0.2f);
    EXPECT_FALSE(enteredWall);
    // The wall ends at z = -8 and z = 8, so a way round must at some moment have |z| above 8.
    // Either end will do, as both ways are equally long.
    EXPECT_GT(widest, 8.0f) << "the path must go round an end of the wall";
}

TEST_F(Navigation, PathQueryGoesAroundTheWall) {
    AddGround({0, 0, 0}, {40, 40});
    AddObstacle({0, 1.5f, 0}, {2, 3, 16});
    // Baked directly, without a step: path queries need the mesh but no agent.
    ASSERT_TRUE(world.Bake()) << world.bakeError();

    const std::vector<glm::vec3> corners = world.FindPath({-6, 0, 0}, {6, 0, 0});
    // A straight line has two corners, its ends; any bend round the wall adds at least one more.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_LT(Flat(corners.front(), {-6, 0, 0}), 0.01f);
    EXPECT_LT(Flat(corners.back(), {6, 0, 0}), 0.01f);
    for (const glm::vec3& corner : corners)
        EXPECT_FALSE(std::abs(corner.x) < 1.0f && std::abs(corner.z) < 8.0f);
}

TEST_F(Navigation, NothingInsideOrOnTopOfAnObstacleIsWalkable) {
    AddGround({0, 0, 0}, {40, 40});
    GameObject& block = AddObstacle({0, 2, 0}, {6, 4, 6});
    // Turned so that the block's sides do not line up with the world axes, and a bake using only
    // an axis-aligned outline would not match it.
    block.transform().SetEulerAngles({0, 30, 0});
    ASSERT_TRUE(world.Bake()) << world.bakeError();

    for (float x = -2.5f; x <= 2.5f; x += 0.5f) {
        for (float z = -2.5f; z <= 2.5f; z += 0.5f) {
            // Height 0 is the ground the block stands on and 4 is its top, as its centre is at 2
            // and it is 4 high.
            for (float y : {0.0f, 4.0f}) {
                // The reach of 50 is far larger than the block, so a nearest point must exist for
                // every probe, and what is tested is where it lies.
                const auto nearest = world.NearestPoint({x, y, z}, 50.0f);
                ASSERT_TRUE(nearest.has_value());
                // The inverse transform undoes position, rotation and scale, so in local space the
                // block spans -0.5 to 0.5 on each axis. A point beyond 0.5 in x or z is outside
                // its footprint, whatever the angle.
                const glm::vec3 local = block.transform().InverseTransformPoint(*nearest);
                EXPECT_GT(std::max(std::abs(local.x), std::abs(local.z)), 0.5f)
                    << "(" << x << ", " << y << ", " << z << ") snapped into the block";
                // Ground level, not 4: the top of the block must not become a walkable island of
                // its own.
                EXPECT_NEAR(nearest->y, 0.0f, 0.05f);
            }
        }
    }
}

TEST_F(Navigation, LongWalkThroughABuiltUpFieldTakesTheShortWay) {
    AddGround({0, 0, 0}, {200, 200});
    // Nine by nine blocks, 81 in all, each turned by an angle of its own: at x = 20, z = -40 it is
    // 14 - 40 = -26 degrees. The field therefore has no straight lanes that a path could simply
    // follow.
    for (float x = -80; x <= 80; x += 20) {
        for (float z = -80; z <= 80; z += 20) {
            AddObstacle({x + 3.0f, 2, z - 2.0f}, {7, 4, 5})
                .transform()
                .SetEulerAngles({0, x * 0.7f + z, 0});
        }
    }
    NavMeshAgent& agent = AddAgent({-95, 0, -95});
    agent.speed = 8.0f;
    scene.Step(kFrame);
    const glm::vec3 goal{92, 0, 94};
    float shortest = 0.0f;
    // Taken before the agent moves, so it is the planned route for the whole trip and the measure
    // for the walk below.
    const std::vector<glm::vec3> corners = world.FindPath(agent.transform().position(), goal);
    for (size_t i = 1; i < corners.size(); ++i)
        shortest += Flat(corners[i - 1], corners[i]);
    ASSERT_TRUE(agent.SetDestination(goal));

    float walked = 0.0f;
    glm::vec3 last = agent.transform().position();
    const bool arrived = RunUntil(
        [&] {
            // Adds up the move of each frame, so detours, weaving and backtracking all lengthen
            // it.
            walked += Flat(last, agent.transform().position());
            last = agent.transform().position();
            return Arrived(agent);
        },
        60.0f);

    EXPECT_TRUE(arrived);
    EXPECT_LT(Flat(agent.transform().position(), goal), 0.2f);
    // The straight line is 187 by 189, about 265.9 long, and no path can be shorter. An empty or
    // broken-off path would give a small sum and fail here, before the comparison below loses its
    // meaning.
    EXPECT_GT(shortest, 260.0f);
    EXPECT_LT(walked, shortest * 1.03f) << "shortest " << shortest;
}

TEST_F(Navigation, RemainingDistanceShrinksAndEndsWithinStoppingDistance) {
    AddGround({0, 0, 0}, {40, 40});
    AddObstacle({0, 1.5f, 0}, {2, 3, 16});
    NavMeshAgent& agent = AddAgent({-6, 0, 0});
    agent.stoppingDistance = 1.0f;
    scene.Step(kFrame);
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    scene.Step(kFrame);
    const float start = agent.remainingDistance();
    // The remaining distance is measured along the path. The straight line is 12, while the way by
    // a wall end at z = 8 is at least 9.4 + 2 + 9.4, about 20.9.
    EXPECT_GT(start, 12.0f + 2.0f) << "the way round is longer than the straight line";

    float previous = start;
    bool grew = false;
    Run(15.0f, [&] {
        // Compared with the frame before, not with the start, so a brief growth anywhere along the
        // way is caught. The 0.02 leaves room for small corrections of the path.
        grew = grew || agent.remainingDistance() > previous + 0.02f;
        previous = agent.remainingDistance();
    });

    EXPECT_FALSE(grew);
    EXPECT_LT(agent.remainingDistance(), agent.stoppingDistance);
    EXPECT_GT(agent.remainingDistance(), 0.8f) << "it brakes to stand at the stopping distance";
    EXPECT_LT(glm::length(agent.velocity()), 0.01f);
    // Arriving does not clear the path, and Arrived() relies on that.
    EXPECT_TRUE(agent.hasPath());
}

TEST_F(Navigation, StopHoldsTheAgentAndResumeContinues) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    scene.Step(kFrame);
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    Run(1.0f);

    agent.Stop();
    EXPECT_TRUE(agent.isStopped());
    Run(1.0f);  // brakes
    // Read only after the braking second, since Stop() lets the agent slow down and does not
    // freeze it on the spot.
    const glm::vec3 held = agent.transform().position();
    Run(2.0f);
    EXPECT_LT(glm::distance(agent.transform().position(), held), 0.01f);
    // Still far from the goal, so it stands because of Stop() and not because it has arrived.
    EXPECT_GT(Flat(held, {10, 0, 0}), 5.0f);
    EXPECT_LT(glm::length(agent.velocity()), 0.01f);

    agent.Resume();
    EXPECT_FALSE(agent.isStopped());
    // No new SetDestination(): the destination outlives the stop.
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 15.0f));
    EXPECT_LT(Flat(agent.transform().position(), {10, 0, 0}), 0.2f);
}

struct OffMeshCase {
    const char* name;
    glm::vec3 requested;
    glm::vec3 expected;  // on the ground, 0.6 (the radius in whole cells) inside its edge
};

TEST_F(Navigation, DestinationOffTheMeshGoesToTheNearestPointOnIt) {
    AddGround({0, 0, 0}, {20, 20});  // x and z in [-10, 10]
    NavMeshAgent& agent = AddAgent({0, 0, 0});
    scene.Step(kFrame);
    // The cases run in order with one agent, each starting where the one before ended. The ground
    // ends at 10, so a target beyond +x comes out at 10 - 0.6 = 9.4 with its z kept. Even a target
    // 390 beyond the edge is accepted.
    const OffMeshCase cases[] = {
        {"beyond +x", {30, 0, 2}, {9.4f, 0, 2}},
        {"far beyond -z", {-3, 0, -400}, {-3, 0, -9.4f}},
        {"high above", {4, 60, 4}, {4, 0, 4}},
        {"below", {-4, -25, 4}, {-4, 0, 4}},
    };
    for (const OffMeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(agent.SetDestination(c.requested));
        // destination() gives the point the request was moved to, not the one asked for. The
        // distance is in three dimensions here, so a target at height 60 must also have come down
        // to the ground.
        EXPECT_LT(glm::distance(agent.destination(), c.expected), 0.35f);
        EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
        EXPECT_LT(glm::distance(agent.transform().position(), c.expected), 0.4f);
    }
}

// Unlike a point off the mesh, this destination lies on it, but on a piece that no path connects
// to the agent's own: the gap runs from x = -2 to x = 2.
TEST_F(Navigation, UnreachableDestinationEndsAtTheNearestReachablePoint) {
    AddGround({-10, 0, 0}, {16, 10});  // x in [-18, -2]
    AddGround({10, 0, 0}, {16, 10});   // an island: x in [2, 18]
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    scene.Step(kFrame);
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));

    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
    const glm::vec3 p = agent.transform().position();
    // The near ground ends at x = -2 and the mesh 0.6 inside that, which gives -2.6.
    EXPECT_NEAR(p.x, -2.6f, 0.3f);
    EXPECT_NEAR(p.z, 0.0f, 0.4f);
    // The destination is replaced by the reachable point; otherwise the remaining distance would
    // never fall low enough to count as arrived.
    EXPECT_LT(glm::distance(agent.destination(), p), 0.2f);
}

TEST_F(Navigation, DisabledAgentNeitherMovesNorCountsAsOnTheMesh) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    scene.Step(kFrame);
    ASSERT_TRUE(agent.isOnNavMesh());
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    Run(0.5f);

    agent.SetEnabled(false);
    const glm::vec3 frozen = agent.transform().position();
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath());
    // Refused, and not remembered for later: the agent has no path once it is enabled again.
    EXPECT_FALSE(agent.SetDestination({0, 0, 10}));
    Run(2.0f);
    // Compared exactly, since nothing may write to the transform of a disabled agent.
    EXPECT_EQ(agent.transform().position(), frozen);
    EXPECT_EQ(world.agentCount(), 0u);

    agent.SetEnabled(true);
    // Holds straight after SetEnabled(), with no step between, because the mesh is already baked.
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath()) << "a re-enabled agent starts without a path";
    ASSERT_TRUE(agent.SetDestination({0, 0, 10}));
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
}

TEST_F(Navigation, GroundAgentsStandOnTheGroundAndFlyingOnesHoverAtTheirOffset) {
    AddGround({0, 0, 0}, {40, 40});
    AddGround({0, 2.0f, 30}, {20, 20});  // a raised field, reached by no path
    // Spawned 0.7 above the ground, and High below 0.3 above its field: both must be brought down
    // to the surface they belong to.
    NavMeshAgent& walker = AddAgent({-10, 0.7f, -5}, "Walker");
    NavMeshAgent& flyer = AddAgent({-10, 0, 5}, "Flyer");  // spawned on the ground
    flyer.baseOffset = 11.0f;
    NavMeshAgent& high = AddAgent({0, 2.3f, 30}, "High");
    scene.Step(kFrame);
    ASSERT_TRUE(walker.SetDestination({10, 0, -5}));
    ASSERT_TRUE(flyer.SetDestination({10, 0, 5}));

    // Start values out of the expected range, so that the first frame replaces them.
    float lowestFlight = 100.0f, highestFlight = 0.0f, walkerSpread = 0.0f;
    Run(10.0f, [&] {
        const float y = flyer.transform().position().y;
        lowestFlight = std::min(lowestFlight, y);
        highestFlight = std::max(highestFlight, y);
        walkerSpread = std::max(walkerSpread, std::abs(walker.transform().position().y));
    });

    // Measured flat, as the flyer hovers 11 above a destination given at ground height.
    EXPECT_LT(Flat(flyer.transform().position(), {10, 0, 5}), 0.2f);
    // The lowest height equals the highest, so the flyer is at its offset from the first sampled
    // frame on and does not climb there from its spawn point.
    EXPECT_NEAR(lowestFlight, 11.0f, 0.05f);
    EXPECT_NEAR(highestFlight, 11.0f, 0.05f);
    EXPECT_LT(walkerSpread, 0.05f);
    EXPECT_NEAR(high.transform().position().y, 2.0f, 0.05f);

    flyer.baseOffset = 4.5f;  // changed at run time, as spawners do
    Run(0.1f);
    EXPECT_NEAR(flyer.transform().position().y, 4.5f, 0.05f);
    // The offset lifts only the transform; for the mesh the agent still moves on the ground.
    EXPECT_TRUE(flyer.isOnNavMesh());
}

// Both walk the same line in opposite directions, so without avoidance their distance would drop
// to nearly 0.
TEST_F(Navigation, AgentsSentThroughEachOtherPassWithoutOverlapping) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& a = AddAgent({-6, 0, 0}, "A");
    NavMeshAgent& b = AddAgent({6, 0, 0}, "B");
    scene.Step(kFrame);
    ASSERT_TRUE(a.SetDestination({6, 0, 0}));
    ASSERT_TRUE(b.SetDestination({-6, 0, 0}));

    float closest = 100.0f;
    const bool crossed = RunUntil(
        [&] {
            closest = std::min(closest, Flat(a.transform().position(), b.transform().position()));
            return Arrived(a) && Arrived(b);
        },
        20.0f);

    EXPECT_TRUE(crossed);
    // Touching agents are a.radius + b.radius apart; a fifth of that is allowed for being squeezed
    // while they pass.
    EXPECT_GT(closest, 0.8f * (a.radius + b.radius));
    EXPECT_LT(Flat(a.transform().position(), {6, 0, 0}), 0.3f);
    EXPECT_LT(Flat(b.transform().position(), {-6, 0, 0}), 0.3f);
}

// Two files crossing through a gap shove each other off their paths, and still all get there.
// (Their goals lie further apart than the crowd's separation reaches.)
TEST_F(Navigation, CrowdsCrossingThroughAGapAllArrive) {
    AddGround({0, 0, 0}, {60, 60});
    // The two walls cover x from -31 to -3 and from 3 to 31. The ground ends at 30, so the gap of
    // 6 in the middle is the only way across.
    AddObstacle({-17, 1.5f, 0}, {28, 3, 2});
    AddObstacle({17, 1.5f, 0}, {28, 3, 2});
    std::vector<NavMeshAgent*> agents;
    std::vector<glm::vec3> goals;
    for (int i = 0; i < 8; ++i) {
        const float x = -12.25f + 3.5f * static_cast<float>(i);
        agents.push_back(&AddAgent({x, 0, -12}, "South" + std::to_string(i)));
        // Mirroring x as well as z sends each agent to the opposite corner, so the paths cross in
        // the gap instead of running side by side.
        goals.push_back({-x, 0, 12});
        agents.push_back(&AddAgent({x, 0, 12}, "North" + std::to_string(i)));
        goals.push_back({-x, 0, -12});
    }
    scene.Step(kFrame);
    for (size_t i = 0; i < agents.size(); ++i)
        ASSERT_TRUE(agents[i]->SetDestination(goals[i]));

    const bool arrived = RunUntil(
        [&] {
            // All must stand at their goals in the same frame: one that is shoved away after
            // arriving holds up the result until it is back.
            return std::all_of(agents.begin(), agents.end(), [](auto* a) { return Arrived(*a); });
        },
        60.0f);

    EXPECT_TRUE(arrived);
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_LT(Flat(agents[i]->transform().position(), goals[i]), 0.3f)
            << agents[i]->gameObject().name();
    }
}

// A crowd this large is laid out anew every two seconds by where its agents stand, its agents
// swapping places in the crowd: none may jump, lose its way or walk into another as they do.
TEST_F(Navigation, ALargeCrowdRelaidInMemoryWalksOnUndisturbed) {
    AddGround({0, 0, 0}, {90, 90});
    // Blocks between the two crowds: small polygons, which an agent can only leave for a
    // neighbouring one.
    for (float x = -35.0f; x < 36.0f; x += 10.0f) {
        for (float z = -15.0f; z < 16.0f; z += 10.0f)
            AddObstacle({x, 1.5f, z}, {4, 3, 4});
    }
    struct Walker {
        NavMeshAgent* agent;
        glm::vec3 goal;
    };
    std::vector<Walker> walkers;
    // Created in a scattered order, so that the crowd's own order is far from the field's.
    for (int i = 0; i < 320; ++i) {
        // 97 and 320 share no factor, so k takes each value from 0 to 319 once, in the order 0,
        // 97, 194, 291, 68 and so on. Changing either number may put two agents on one spot.
        const int k = (i * 97) % 320;
        const float x = -38.0f + 2.5f * static_cast<float>(k % 32);
        const float z = 24.0f + 2.5f * static_cast<float>(k / 32 % 5);
        // The first 160 values of k start on the +z side, the rest on the -z side, and each goal
        // is straight across. For k = 200 the column is 8 and the row 1: it starts at (-18, -26.5)
        // and goes to (-18, 26.5).
        const float side = k < 160 ? 1.0f : -1.0f;
        walkers.push_back({&AddAgent({x, 0, side * z}), {x, 0, -side * z}});
    }
    scene.Step(kFrame);
    for (const Walker& w : walkers)
        ASSERT_TRUE(w.agent->SetDestination(w.goal));

    std::vector<glm::vec3> last;
    // Filled after the first step, when the agents have been placed on the mesh, so that placing
    // them does not count as a jump.
    for (const Walker& w : walkers)
        last.push_back(w.agent->transform().position());
    float largestStep = 0.0f;
    float closest = 100.0f;
    // Five seconds take in two of the two-second layouts, and are too short for anyone to cross
    // the 48 or more units to a goal.
    Run(5.0f, [&] {
        for (size_t i = 0; i < walkers.size(); ++i) {
            const glm::vec3 at = walkers[i].agent->transform().position();
            largestStep = std::max(largestStep, Flat(at, last[i]));
            last[i] = at;
            // Entries below i have already been updated in this frame, so both positions of a pair
            // belong to the same moment, and each pair is measured once.
            for (size_t j = 0; j < i; ++j)
                closest = std::min(closest, Flat(at, last[j]));
        }
    });
    // At 3.5 units a second a frame covers about 0.058; half as much again, 0.0875, is allowed for
    // being pushed by others.
    EXPECT_LT(largestStep, 3.5f * kFrame * 1.5f) << "nobody jumps";
    EXPECT_GT(closest, 0.8f * 2.0f * walkers[0].agent->radius);
    for (const Walker& w : walkers) {
        EXPECT_TRUE(w.agent->hasPath());
        // Each agent must still have its own goal; state mixed up while places are swapped would
        // show here as somebody else's.
        EXPECT_LT(Flat(w.agent->destination(), w.goal), 0.1f);
        EXPECT_GT(glm::length(w.agent->velocity()), 1.0f) << "walking on";
    }
}

TEST_F(Navigation, AgentsSentToOnePointStandApart) {
    AddGround({0, 0, 0}, {40, 40});
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i)
        agents.push_back(&AddAgent({-8.0f + 3.0f * i, 0, -8}, "U" + std::to_string(i)));
    scene.Step(kFrame);
    for (NavMeshAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    // A fixed time rather than a wait for Arrived(): six agents cannot all stand on one point, so
    // some may never come within its limit.
    Run(15.0f);

    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_LT(Flat(agents[i]->transform().position(), {0, 0, 6}), 3.0f);
        for (size_t j = i + 1; j < agents.size(); ++j) {
            EXPECT_GT(Flat(agents[i]->transform().position(), agents[j]->transform().position()),
                      0.9f)
                << i << " and " << j;
        }
    }
}

// Agents that stand overlapping, in the open or squeezed against a wall, are pushed apart until
// they no longer overlap, and none is pushed off the mesh.
TEST_F(Navigation, OverlappingAgentsArePushedApartAndStayOnTheMesh) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> positions;
    };
    // The wall's face is at x = 2, the mesh's edge a radius before it.
    const std::vector<Case> cases = {
        {"two in the open", {{-6, 0, 0}, {-5.8f, 0, 0}}},
        {"three in a row", {{-6, 0, 6}, {-5.7f, 0, 6}, {-5.4f, 0, 6}}},
        {"two against the wall", {{1.45f, 0, 0}, {1.45f, 0, 0.3f}}},
        {"one pushed into the wall", {{1.0f, 0, -6}, {1.3f, 0, -6}}},
    };
    AddGround({0, 0, 0}, {30, 30});
    AddObstacle({3, 1.5f, 0}, {2, 3, 20});
    std::vector<std::vector<NavMeshAgent*>> groups;
    for (const Case& c : cases) {
        // One group per case in the same order, so that index k below names the right case.
        groups.emplace_back();
        for (const glm::vec3 position : c.positions)
            groups.back().push_back(&AddAgent(position, c.name));
    }
    scene.Step(kFrame);
    // No agent was given a destination: standing ones must be pushed apart too.
    Run(1.0f);

    for (size_t k = 0; k < cases.size(); ++k) {
        const std::vector<NavMeshAgent*>& group = groups[k];
        for (size_t i = 0; i < group.size(); ++i) {
            const glm::vec3 at = group[i]->transform().position();
            const std::optional<glm::vec3> onMesh = world.NearestPoint(at, 1.0f);
            ASSERT_TRUE(onMesh.has_value()) << cases[k].name;
            // The nearest mesh point to a place on the mesh is that place itself, so any distance
            // between them means the agent is off it.
            EXPECT_LT(Flat(*onMesh, at), 0.01f) << cases[k].name << ": off the mesh";
            EXPECT_LT(at.x, 1.51f) << cases[k].name << ": into the wall";
            for (size_t j = 0; j < i; ++j) {
                EXPECT_GT(Flat(at, group[j]->transform().position()),
                          0.95f * (group[i]->radius + group[j]->radius))
                    << cases[k].name << ": " << i << " and " << j;
            }
        }
    }
}

// A crowd sent to one point by a wall shoves its members along and against the wall: none ever
// stands off the mesh.
TEST_F(Navigation, ACrowdPressingAgainstAWallNeverLeavesTheMesh) {
    AddGround({0, 0, 0}, {40, 40});
    // The wall's near face is at z = 3, so the shared goal at z = 2.5 lies right before it and the
    // crowd piles up against the wall.
    AddObstacle({0, 1.5f, 4}, {20, 3, 2});
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 24; ++i) {
        const float x = -7.0f + 2.0f * static_cast<float>(i % 8);
        const float z = -10.0f + 2.0f * static_cast<float>(i / 8);
        agents.push_back(&AddAgent({x, 0, z}, "U" + std::to_string(i)));
    }
    scene.Step(kFrame);
    for (NavMeshAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination({0, 0, 2.5f}));

    // The mesh's edge along the wall.
    const float edge = world.NearestPoint({0, 0, 3}, 2.0f).value().z;
    float furthestOff = 0.0f;
    float closestToWall = -100.0f;
    Run(10.0f, [&] {
        for (const NavMeshAgent* agent : agents) {
            const glm::vec3 at = agent->transform().position();
            const std::optional<glm::vec3> onMesh = world.NearestPoint(at, 1.0f);
            // Finding no mesh within reach counts as 1.0 off, which fails the check below instead
            // of being passed over.
            furthestOff = std::max(furthestOff, onMesh ? Flat(*onMesh, at) : 1.0f);
            closestToWall = std::max(closestToWall, at.z);
        }
    });

    EXPECT_LT(furthestOff, 0.01f);
    EXPECT_LT(closestToWall, edge + 0.01f);
    // Without this the test would also pass if the crowd never got near the wall.
    EXPECT_GT(closestToWall, edge - 0.05f) << "the crowd reached the wall";
}

TEST_F(Navigation, TimeScaleZeroFreezesAgents) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    // Two more on top of each other: only time passing pushes them apart.
    NavMeshAgent& lower = AddAgent({5, 0, 5}, "Lower");
    NavMeshAgent& upper = AddAgent({5.1f, 0, 5}, "Upper");
    scene.Step(kFrame);
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    Run(0.5f);

    scene.time().timeScale = 0.0f;
    // The half second above has already pushed the two apart, so they are put back 0.1 from each
    // other. Teleports are taken up even while time stands still, but separation is not.
    upper.transform().SetPosition({5.1f, 0, 5});
    lower.transform().SetPosition({5, 0, 5});
    scene.Step(kFrame);  // they teleport back into each other, and stay so
    const glm::vec3 frozen = agent.transform().position();
    const glm::quat facing = agent.transform().rotation();
    Run(2.0f);
    // Exact equality, as a step of no time must leave position and rotation untouched and not
    // merely close.
    EXPECT_EQ(agent.transform().position(), frozen);
    EXPECT_EQ(agent.transform().rotation(), facing);
    EXPECT_LT(Flat(lower.transform().position(), upper.transform().position()), 0.11f);

    scene.time().timeScale = 1.0f;
    Run(0.5f);
    // The agent walks on without a new destination, so its path has lasted through the freeze.
    EXPECT_GT(Flat(agent.transform().position(), frozen), 0.5f);
    EXPECT_GT(Flat(lower.transform().position(), upper.transform().position()), 0.8f);
}

TEST_F(Navigation, AgentTurnsTowardsItsHeadingUnlessRotationIsLeftAlone) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& turning = AddAgent({-10, 0, -3}, "Turning");
    NavMeshAgent& fixed = AddAgent({-10, 0, 3}, "Fixed");
    fixed.updateRotation = false;
    scene.Step(kFrame);
    ASSERT_TRUE(turning.SetDestination({10, 0, -3}));
    ASSERT_TRUE(fixed.SetDestination({10, 0, 3}));
    Run(2.0f);

    // The dot product is the cosine of the angle between the directions: 0.99 allows about 8
    // degrees and 0.999 below about 2.6. Both agents walk along +x, so the fixed one would come
    // out near 0 had it turned as well.
    EXPECT_GT(glm::dot(turning.transform().forward(), math::kRight), 0.99f);
    EXPECT_GT(glm::dot(fixed.transform().forward(), math::kForward), 0.999f);
}

TEST_F(Navigation, MovingTheTransformTeleportsTheAgent) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    scene.Step(kFrame);
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    Run(0.5f);

    agent.transform().SetPosition({5, 0, 12});  // as when a unit is put back on its point
    // The move is noticed in the next step, which takes the new place over instead of pulling the
    // agent back to its old one.
    scene.Step(kFrame);
    EXPECT_LT(Flat(agent.transform().position(), {5, 0, 12}), 0.2f);
    // The destination survives the teleport, and the agent finds its way there from the new place.
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
    EXPECT_LT(Flat(agent.transform().position(), {10, 0, 0}), 0.2f);
}

TEST_F(Navigation, WarpPlacesTheAgentOnTheMeshOrRefusesFarFromIt) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    scene.Step(kFrame);

    // Takes effect within the call and puts the agent on the surface: the height of 0.5 becomes 0.
    EXPECT_TRUE(agent.Warp({3, 0.5f, 4}));
    EXPECT_LT(glm::distance(agent.transform().position(), {3, 0, 4}), 0.05f);
    EXPECT_TRUE(agent.isOnNavMesh());

    EXPECT_FALSE(agent.Warp({300, 0, 0}));
    // A refused warp does not leave the agent where it was on the mesh: it is off the mesh until a
    // later warp succeeds.
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_TRUE(agent.Warp({-3, 0, -4}));
    EXPECT_TRUE(agent.isOnNavMesh());
}

TEST_F(Navigation, AgentsEnabledBeforeTheBakeJoinTheMeshWithTheirDestination) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    EXPECT_FALSE(world.isBaked());
    // Enables the components without a step, which gives the state between enabling and baking.
    scene.Activate();
    EXPECT_TRUE(agent.SetDestination({10, 0, 0}));  // remembered until the mesh exists
    EXPECT_FALSE(agent.isOnNavMesh());

    scene.Step(kFrame);
    EXPECT_TRUE(world.isBaked());
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
}

TEST_F(Navigation, BakingAgainReplacesTheMeshAndAgentsKeepGoing) {
    AddGround({0, 0, 0}, {40, 40});
    NavMeshAgent& agent = AddAgent({-10, 0, 0});
    scene.Step(kFrame);
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    Run(0.5f);

    AddObstacle({0, 1.5f, 0}, {2, 3, 16});  // a wall goes up across the way
    // Bake() replaces the mesh within the call, and the agents are on the new one before another
    // step is made.
    ASSERT_TRUE(world.Bake()) << world.bakeError();
    EXPECT_TRUE(agent.isOnNavMesh());
    bool enteredWall = false;
    // The old path led straight through the new wall, so arriving without entering it means the
    // path was found anew.
    EXPECT_TRUE(RunUntil(
        [&] {
            const glm::vec3 p = agent.transform().position();
            enteredWall = enteredWall || (std::abs(p.x) < 1.0f && std::abs(p.z) < 8.0f);
            return Arrived(agent);
        },
        20.0f));
    EXPECT_LT(Flat(agent.transform().position(), {10, 0, 0}), 0.2f);
    EXPECT_FALSE(enteredWall);
}

TEST_F(Navigation, AgentFarFromTheMeshStaysOffIt) {
    AddGround({0, 0, 0}, {20, 20});
    NavMeshAgent& agent = AddAgent({0, 0, 80});
    scene.Step(kFrame);
    EXPECT_TRUE(world.isBaked());
    EXPECT_FALSE(agent.isOnNavMesh());
    // Refused because a mesh exists and the agent is not on it; before any bake the same call is
    // accepted and remembered.
    EXPECT_FALSE(agent.SetDestination({0, 0, 0}));
    Run(0.5f);
    EXPECT_EQ(agent.transform().position(), glm::vec3(0, 0, 80));
}

TEST_F(Navigation, SceneWithoutGroundBakesNothingAndKeepsRunning) {
    AddObstacle({0, 1, 0}, {2, 2, 2});
    NavMeshAgent& agent = AddAgent({0, 0, 0});
    EXPECT_FALSE(world.Bake());
    // The message names the missing component, so that whoever builds the scene knows what to add.
    EXPECT_NE(world.bakeError().find("NavMeshSurface"), std::string::npos) << world.bakeError();
    Run(0.2f);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({1, 0, 1}));
    // Without a mesh, queries answer with an empty result and do not fail.
    EXPECT_FALSE(world.NearestPoint({0, 0, 0}, 10.0f).has_value());
    EXPECT_TRUE(world.FindPath({0, 0, 0}, {1, 0, 1}).empty());
}

TEST_F(Navigation, ObstacleCoveringTheGroundLeavesNothingWalkable) {
    AddGround({0, 0, 0}, {10, 10});
    // One unit wider than the ground on each side. There is a surface here, so the bake fails for
    // a different reason than in a scene without ground, and its message must say so.
    AddObstacle({0, 1, 0}, {12, 2, 12});
    EXPECT_FALSE(world.Bake());
    EXPECT_NE(world.bakeError().find("walkable"), std::string::npos) << world.bakeError();
}

TEST_F(Navigation, InactiveAndDisabledMarkersAreLeftOutOfTheBake) {
    AddGround({0, 0, 0}, {40, 40});
    // Two ways of being left out: here the whole object is inactive, on the next line only the
    // component is disabled. The third obstacle shows that the bake does take in active ones.
    AddObstacle({0, 1, 0}, {4, 2, 4}).SetActive(false);
    AddObstacle({10, 1, 0}, {4, 2, 4}).GetComponent<NavMeshObstacle>()->SetEnabled(false);
    AddObstacle({-10, 1, 0}, {4, 2, 4});
    ASSERT_TRUE(world.Bake()) << world.bakeError();

    // With a reach of only 0.1 the query answers whether this very spot is walkable.
    EXPECT_TRUE(world.NearestPoint({0, 0, 0}, 0.1f).has_value());
    EXPECT_TRUE(world.NearestPoint({10, 0, 0}, 0.1f).has_value());
    EXPECT_FALSE(world.NearestPoint({-10, 0, 0}, 0.1f).has_value());
}

TEST_F(Navigation, ManySpawnedAndDestroyedAgentsReuseCrowdSlots) {
    NavigationSettings settings;
    settings.maxAgents = 64;
    // Set before the first step, which bakes the mesh with these settings.
    world.SetSettings(settings);
    AddGround({0, 0, 0}, {60, 60});
    // A template outside the scene: it is not counted as an agent, as the count of 0 after each
    // wave shows.
    GameObject& unit = scene.CreateDetachedObject("Unit");
    unit.AddComponent<NavMeshAgent>();
    scene.Step(kFrame);
    ASSERT_TRUE(world.isBaked());

    for (int wave = 0; wave < 5; ++wave) {
        std::vector<GameObject*> spawned;
        for (int i = 0; i < 60; ++i) {
            // Ten columns and six rows, 5 apart. For i = 37 the place is (10, -10) and the goal,
            // its mirror image, (-10, 10).
            const glm::vec3 at{-25.0f + static_cast<float>(i % 10) * 5.0f, 0,
                               -25.0f + static_cast<float>(i / 10) * 5.0f};
            GameObject& copy = scene.Instantiate(unit, at, math::Identity());
            ASSERT_TRUE(copy.GetComponent<NavMeshAgent>()->isOnNavMesh());
            ASSERT_TRUE(copy.GetComponent<NavMeshAgent>()->SetDestination(-at));
            spawned.push_back(&copy);
        }
        Run(0.25f);
        EXPECT_EQ(world.agentsOnMeshCount(), 60u);
        for (GameObject* copy : spawned)
            scene.Destroy(*copy);
        // The counts are read after one more step, once the destroyed agents have left the world.
        scene.Step(kFrame);
        EXPECT_EQ(world.agentCount(), 0u);
    }
    // Five waves make 300 agents. If slots were not given back, the second wave would already need
    // 120 and force the crowd to grow past 64.
    EXPECT_EQ(world.crowdCapacity(), 64) << "freed slots are reused";
}

TEST_F(Navigation, FullCrowdGrowsAndKeepsItsAgentsWalking) {
    NavigationSettings settings;
    // Exactly the number of early agents, so the first late one already finds the crowd full. The
    // setting is where the capacity starts and not a limit on agents.
    settings.maxAgents = 4;
    world.SetSettings(settings);
    AddGround({0, 0, 0}, {60, 60});
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 4; ++i)
        agents.push_back(&AddAgent({-20.0f, 0, -15.0f + 10.0f * i}, "Early" + std::to_string(i)));
    scene.Step(kFrame);
    for (NavMeshAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination(agent->transform().position() + glm::vec3(40, 0, 0)));
    Run(1.0f);

    for (int i = 0; i < 9; ++i) {
        // The late agents stand still at x = 10, and those at z = -15, -5, 5 and 15 are right in
        // the way of the four early ones, which have to get round them.
        NavMeshAgent& late = AddAgent({10.0f, 0, -20.0f + 5.0f * i}, "Late" + std::to_string(i));
        ASSERT_TRUE(late.isOnNavMesh());
        agents.push_back(&late);
    }
    // Four early and nine late agents make 13.
    EXPECT_GE(world.crowdCapacity(), 13);
    Run(15.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(Flat(agents[i]->transform().position(), {20.0f, 0, -15.0f + 10.0f * i}), 0.3f)
            << i;
    }
    EXPECT_EQ(world.agentsOnMeshCount(), agents.size());
}

TEST(NavigationSettingsReader, ReadsKnownSettingsAndReportsBadOnes) {
    struct Case {
        const char* json;
        std::vector<std::string> errors;  // fragments, one per expected message
    };
    // An unknown key is an error and is not skipped, which catches misspelt names. The case with
    // two bad values expects two messages, so reading goes on after the first.
    const Case cases[] = {
        {R"({"cellSize": 0.25, "agentRadius": 0.6, "tileSize": 64, "maxAgents": 2000})", {}},
        {R"({"cellSise": 0.25})", {"unknown navigation setting \"cellSise\""}},
        {R"({"agentHeight": "tall"})", {"\"agentHeight\": expected a number"}},
        {R"({"tileSize": 64.5})", {"\"tileSize\": expected an integer"}},
        {R"({"cellSize": -1, "agentMaxSlope": 95})", {"\"cellSize\"", "\"agentMaxSlope\""}},
        {R"([1, 2])", {"expected an object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        NavigationSettings settings;
        std::vector<std::string> errors;
        const bool valid = ReadNavigationSettings(Json::parse(c.json), settings,
                                                  [&](std::string e) { errors.push_back(e); });
        EXPECT_EQ(valid, c.errors.empty());
        // The count must match as well, so an extra message fails even if all expected fragments
        // are found.
        ASSERT_EQ(errors.size(), c.errors.size());
        for (const std::string& fragment : c.errors) {
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
                return e.find(fragment) != std::string::npos;
            })) << fragment;
        }
    }
    NavigationSettings read;
    ReadNavigationSettings(Json::parse(cases[0].json), read, [](std::string) {});
    EXPECT_FLOAT_EQ(read.cellSize, 0.25f);
    EXPECT_FLOAT_EQ(read.agentRadius, 0.6f);
    EXPECT_EQ(read.tileSize, 64);
    EXPECT_EQ(read.maxAgents, 2000);
    // A setting that is not given keeps its default.
    EXPECT_FLOAT_EQ(read.agentHeight, NavigationSettings{}.agentHeight);

    NavigationSettings untouched;
    ReadNavigationSettings(Json::parse(R"({"cellSize": -1})"), untouched, [](std::string) {});
    // A rejected value is reported and the field keeps what it held.
    EXPECT_FLOAT_EQ(untouched.cellSize, NavigationSettings{}.cellSize);
}

TEST(NavigationSceneFile, BuildsGroundObstaclesAndAgentsFromData) {
    ComponentRegistry registry;
    // The loader creates components by type name, so each type used in the scene text has to be
    // registered.
    registry.Add<NavMeshSurface>().Add<NavMeshObstacle>().Add<NavMeshAgent>();
    SceneLoader loader(registry, std::filesystem::temp_directory_path());
    // Hands the top-level "navigation" object to Configure, which stores the settings in the
    // scene's world.
    loader.AddSection("navigation", &NavigationWorld::Configure);
    Scene scene;
    ASSERT_TRUE(loader.LoadText(scene, R"({
        "navigation": {"agentRadius": 0.4, "cellSize": 0.2},
        "objects": [
            {"name": "Ground", "components": [{"type": "NavMeshSurface", "size": [30, 0, 30]}]},
            {"name": "Wall", "position": [0, 1, 0],
             "components": [{"type": "NavMeshObstacle", "size": [1, 2, 20]}]},
            {"name": "Flyer", "position": [-8, 0, 0],
             "components": [{"type": "NavMeshAgent", "speed": 6, "baseOffset": 3,
                             "stoppingDistance": 0.5}]}
        ]})",
                                "navigation.json"))
        << (loader.errors().empty() ? "" : loader.errors().front());
    scene.Activate();
    NavMeshAgent* flyer = scene.Find("Flyer")->GetComponent<NavMeshAgent>();
    ASSERT_NE(flyer, nullptr);
    EXPECT_FLOAT_EQ(flyer->speed, 6.0f);
    // No step has been made, so there is no mesh yet; the destination is kept until the first step
    // bakes one.
    ASSERT_TRUE(flyer->SetDestination({8, 0, 0}));
    // 600 frames are ten seconds, or up to 60 units at speed 6, ample for the way round the wall's
    // end at z = 10.
    for (int frame = 0; frame < 600; ++frame)
        scene.Step(kFrame);

    EXPECT_FLOAT_EQ(scene.System<NavigationWorld>().settings().agentRadius, 0.4f);
    EXPECT_LT(flyer->remainingDistance(), 0.5f);
    EXPECT_NEAR(flyer->transform().position().y, 3.0f, 0.05f);
    EXPECT_GT(flyer->transform().position().x, 0.0f) << "got round the wall";
}

TEST(NavigationSceneFile, BadSettingsAreLoadErrors) {
    // Left empty, since the text holds settings and no components.
    ComponentRegistry registry;
    SceneLoader loader(registry, std::filesystem::temp_directory_path());
    loader.AddSection("navigation", &NavigationWorld::Configure);
    Scene scene;
    EXPECT_FALSE(loader.LoadText(scene, R"({"navigation": {"cellSize": "fine"}})", "bad.json"));
    // The message has to name both the setting and the file, as the loader's caller sees nothing
    // else of where it went wrong.
    ASSERT_EQ(loader.errors().size(), 1u);
    EXPECT_NE(loader.errors()[0].find("cellSize"), std::string::npos) << loader.errors()[0];
    EXPECT_NE(loader.errors()[0].find("bad.json"), std::string::npos) << loader.errors()[0];
}

TEST(NavigationSettingsReader, ConfigureHandsTheSettingsToTheScenesWorld) {
    Scene scene;
    std::vector<std::string> errors;
    NavigationWorld::Configure(scene, Json::parse(R"({"agentRadius": 0.8, "bogus": 1})"),
                               [&](std::string e) { errors.push_back(e); });
    // The scene starts without a navigation system in this test, so finding one shows that
    // Configure created it.
    ASSERT_NE(scene.FindSystem<NavigationWorld>(), nullptr);
    // The good setting is applied although the unknown one beside it is reported.
    EXPECT_FLOAT_EQ(scene.FindSystem<NavigationWorld>()->settings().agentRadius, 0.8f);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace stackfort
