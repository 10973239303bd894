/*
 * Checks how a scene is turned into batches of instances to draw: solid, see-through, silhouettes
 * and shadow casters. A test builds objects with renderers, animators, clips or bursts, activates
 * the scene, steps it where time matters, and then calls Collect, which rebuilds the lists from
 * the scene's current state. Without a DrawView the collection neither culls nor lowers detail;
 * with one it does both, using the view, the sun and the shadow map's resolution. Poses are
 * applied to the drawn matrices and leave the objects' transforms alone, so the expected places
 * are worked out from the transforms and the poses together.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Scene.h"
#include "platform/view/BurstEffect.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/Silhouette.h"
#include "render/DrawList.h"
#include "render/Poses.h"

namespace stackfort {
namespace {

struct DrawListFixture : ::testing::Test {
    Scene scene;
    DrawList list;

    // The position is local to the parent when one is given. The renderer is returned so that a
    // test can change further settings, such as size or castShadows, before collecting.
    MeshRenderer& Add(const std::string& name, PrimitiveShape shape, glm::vec3 position,
                      glm::vec4 colour = {1, 1, 1, 1}, Transform* parent = nullptr) {
        GameObject& object = scene.CreateObject(name, parent);
        object.transform().SetLocalPosition(position);
        auto& mesh = object.AddComponent<MeshRenderer>();
        mesh.shape = shape;
        mesh.colour = colour;
        return mesh;
    }
    // Collects without a view from an eye at (0, 10, -10), the point from which the see-through
    // order is measured.
    void Collect() { list.Collect(scene, glm::vec3(0, 10, -10)); }
    // Gives the first match or null. The pointer leads into the given vector, so it should not be
    // kept across another Collect.
    const DrawBatch* Find(const std::vector<DrawBatch>& batches, PrimitiveShape shape,
                          bool castShadows = true) {
        for (const DrawBatch& batch : batches) {
            if (batch.mesh.shape == shape && batch.castShadows == castShadows) return &batch;
        }
        return nullptr;
    }
};

// glm matrices are stored by column, and the fourth column holds the translation.
glm::vec3 Origin(const DrawInstance& instance) {
    return glm::vec3(instance.model[3]);
}

TEST_F(DrawListFixture, SolidInstancesAreGroupedByMeshAndShadowCasting) {
    Add("A", PrimitiveShape::Box, {0, 0, 0});
    Add("B", PrimitiveShape::Box, {1, 0, 0});
    Add("C", PrimitiveShape::Sphere, {2, 0, 0});
    Add("Ground", PrimitiveShape::Box, {0, -1, 0}).castShadows = false;
    scene.Activate();
    Collect();
    // Two casting boxes share a batch, the sphere has its own, and the ground, a box as well, is
    // kept apart because it casts no shadow: 2 + 1 + 1 = 4 instances.
    ASSERT_EQ(list.solid().size(), 3u);
    ASSERT_NE(Find(list.solid(), PrimitiveShape::Box), nullptr);
    EXPECT_EQ(Find(list.solid(), PrimitiveShape::Box)->instances.size(), 2u);
    EXPECT_EQ(Find(list.solid(), PrimitiveShape::Sphere)->instances.size(), 1u);
    EXPECT_EQ(Find(list.solid(), PrimitiveShape::Box, false)->instances.size(), 1u);
    EXPECT_EQ(list.instanceCount(), 4u);
    EXPECT_TRUE(list.seeThrough().empty());
}

TEST_F(DrawListFixture, OnlyActiveEnabledRenderersAreDrawnAndEachFrameStartsAfresh) {
    MeshRenderer& a = Add("A", PrimitiveShape::Box, {0, 0, 0});
    MeshRenderer& parentMesh = Add("Parent", PrimitiveShape::Cone, {0, 0, 0});
    Add("Child", PrimitiveShape::Cylinder, {0, 1, 0}, {1, 1, 1, 1}, &parentMesh.transform());
    scene.Activate();
    Collect();
    EXPECT_EQ(list.instanceCount(), 3u);

    // Two ways of hiding are mixed here: disabling a renderer hides that one, while deactivating
    // the parent object hides its child too.
    a.SetEnabled(false);
    parentMesh.gameObject().SetActive(false);
    Collect();
    EXPECT_EQ(list.instanceCount(), 0u);
    EXPECT_TRUE(list.solid().empty()) << "no empty batches are kept";

    a.SetEnabled(true);
    Collect();
    EXPECT_EQ(list.instanceCount(), 1u);
    scene.Destroy(a.gameObject());
    // The step between Destroy and Collect gives the scene the chance to carry out the removal.
    scene.Step(1.0f / 60.0f);
    Collect();
    EXPECT_EQ(list.instanceCount(), 0u);
}

TEST_F(DrawListFixture, SeeThroughInstancesGoFromFarToNear) {
    Add("Near", PrimitiveShape::Sphere, {0, 0, -8}, {1, 0, 0, 0.5f});
    Add("Far", PrimitiveShape::Sphere, {0, 0, 30}, {0, 1, 0, 0.5f});
    Add("Middle", PrimitiveShape::Box, {0, 0, 5}, {0, 0, 1, 0.5f});
    Add("Invisible", PrimitiveShape::Box, {0, 0, 6}, {0, 0, 1, 0.0f});
    scene.Activate();
    Collect();
    // From the eye the distances are about 41.2 for Far, 18.0 for Middle and 10.2 for Near. The
    // box lies between the two spheres, so these cannot share a batch without breaking the order.
    // The instance with alpha 0 is dropped.
    ASSERT_EQ(list.seeThrough().size(), 3u) << "runs of one mesh only";
    EXPECT_EQ(list.seeThrough()[0].instances[0].colour, glm::vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(list.seeThrough()[1].mesh.shape, PrimitiveShape::Box);
    EXPECT_EQ(list.seeThrough()[2].instances[0].colour, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_TRUE(list.solid().empty());
}

TEST_F(DrawListFixture, SizesScaleTheUnitMeshUnderTheWorldMatrix) {
    MeshRenderer& box = Add("Box", PrimitiveShape::Box, {3, 0, 0});
    box.size = {2, 4, 6};
    box.transform().SetLocalScale({2, 1, 1});
    scene.Activate();
    Collect();
    const DrawInstance& instance = list.solid()[0].instances[0];
    EXPECT_EQ(Origin(instance), glm::vec3(3, 0, 0));
    // The length of a column is the scale along that axis: size 2 times local scale 2 gives 4,
    // while the other two axes keep their sizes of 4 and 6.
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(instance.model[0])), 4.0f);
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(instance.model[1])), 4.0f);
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(instance.model[2])), 6.0f);
}

TEST(DrawList, CapsulesKeepRoundEndsByChoosingAMeshOfTheirProportions) {
    struct Case {
        glm::vec3 size;
        int quarters;
        float yScale;
    };
    // The mesh is chosen by height / width in quarters, held between 4 and 32, and the rest is
    // made up by scaling. For {0.5, 2, 0.5} the ratio 4 gives 16 quarters, and 2 / 4 = 0.5 is the
    // y scale. A ratio of 100 stops at 32 quarters, a mesh 8 high, stretched by 100 / 8 = 12.5.
    for (const Case& c : std::vector<Case>{{{1, 2, 1}, 8, 1.0f},
                                           {{0.5f, 2, 0.5f}, 16, 0.5f},
                                           {{1, 0.2f, 1}, 4, 0.2f},  // shorter than wide: a ball
                                           {{1, 100, 1}, 32, 100.0f / 8.0f}}) {
        MeshKey key;
        const DrawInstance placed =
            DrawList::Place(glm::mat4(1.0f), PrimitiveShape::Capsule, c.size, glm::vec4(1), key);
        EXPECT_EQ(key.capsuleQuarters, c.quarters) << c.size.y;
        EXPECT_NEAR(placed.model[1][1], c.yScale, 1e-5f) << c.size.y;
        EXPECT_FLOAT_EQ(placed.model[0][0], c.size.x);
    }
    MeshKey plane;
    // The height of 9 is ignored, so y keeps a scale of 1.
    const DrawInstance flat =
        DrawList::Place(glm::mat4(1.0f), PrimitiveShape::Plane, {4, 9, 5}, glm::vec4(1), plane);
    EXPECT_FLOAT_EQ(flat.model[1][1], 1.0f) << "a plane has no height";
}

// Gives the object one layer driven by the integer "State": 0 stands idle and 4 plays Die, which
// lasts a second and doesn't loop, so the unit stays down. Callers add it before activating the
// scene.
Animator& AddAnimator(GameObject& object) {
    auto& animator = object.AddComponent<Animator>();
    AnimatorLayer layer;
    layer.parameter = "State";
    AnimatorState idle, die;
    idle.name = "Idle";
    idle.value = 0;
    die.name = "Die";
    die.value = 4;
    die.length = 1.0f;
    die.loop = false;
    layer.states = {idle, die};
    animator.layers.list = {layer};
    return animator;
}

TEST_F(DrawListFixture, AnimatorPosesMoveTheWholeSubtreeAboutTheAnimatedObject) {
    GameObject& unit = scene.CreateObject("Unit");
    unit.transform().SetLocalPosition({5, 0, 5});
    Animator& animator = AddAnimator(unit);
    Add("Head", PrimitiveShape::Sphere, {0, 2, 0}, {1, 1, 1, 1}, &unit.transform());
    scene.Activate();
    scene.Step(1.0f / 60.0f);
    Collect();
    const glm::vec3 standing = Origin(list.solid()[0].instances[0]);
    EXPECT_NEAR(standing.x, 5.0f, 1e-4f);
    EXPECT_GT(standing.y, 1.9f);

    animator.SetInteger("State", 4);
    // 90 steps are 1.5 s, longer than Die's one second, so the pose has reached its end. The head,
    // 2 above the unit, swings back about the unit's origin from z = 5 towards z = 3.
    for (int i = 0; i < 90; ++i)
        scene.Step(1.0f / 60.0f);
    Collect();
    const glm::vec3 fallen = Origin(list.solid()[0].instances[0]);
    EXPECT_LT(fallen.y, 0.3f) << "the head lies on the ground";
    EXPECT_LT(fallen.z, 4.0f) << "fallen backwards";
    EXPECT_NEAR(fallen.x, 5.0f, 1e-3f);
    EXPECT_EQ(unit.transform().position(), glm::vec3(5, 0, 5)) << "poses never move objects";
}

TEST_F(DrawListFixture, ADisabledAnimatorOrAStoppedClipHoldsStill) {
    GameObject& unit = scene.CreateObject("Unit");
    Animator& animator = AddAnimator(unit);
    auto& clip = unit.AddComponent<ClipPlayer>();
    clip.clip = "Spin";
    clip.playAutomatically = false;
    Add("Part", PrimitiveShape::Box, {1, 0, 0}, {1, 1, 1, 1}, &unit.transform());
    scene.Activate();
    animator.SetInteger("State", 4);
    // The state that would make the unit fall is set first, so the part stays put because the
    // animator is disabled and not for want of a pose to play.
    animator.SetEnabled(false);
    for (int i = 0; i < 60; ++i)
        scene.Step(1.0f / 60.0f);
    Collect();
    EXPECT_EQ(Origin(list.solid()[0].instances[0]), glm::vec3(1, 0, 0));

    clip.Play();
    // A quarter of a second of the clip is enough to move the part visibly. The animator on the
    // same object is still disabled, so the movement comes from the clip alone.
    for (int i = 0; i < 15; ++i)
        scene.Step(1.0f / 60.0f);
    Collect();
    EXPECT_GT(glm::distance(Origin(list.solid()[0].instances[0]), glm::vec3(1, 0, 0)), 0.1f)
        << "a spinning clip turns its children";
}

TEST_F(DrawListFixture, BurstsGrowAndFadeAsSeeThroughSpheres) {
    GameObject& object = scene.CreateObject("Boom");
    object.transform().SetLocalPosition({0, 1, 0});
    auto& burst = object.AddComponent<BurstEffect>();
    burst.startRadius = 0.5f;
    burst.endRadius = 3.0f;
    burst.duration = 1.0f;
    burst.colour = {1, 0.5f, 0, 1};
    scene.Activate();
    scene.Step(0.25f);
    Collect();
    ASSERT_EQ(list.seeThrough().size(), 1u);
    const DrawBatch& early = list.seeThrough()[0];
    EXPECT_TRUE(early.glow);
    EXPECT_EQ(early.mesh.shape, PrimitiveShape::Sphere);
    // These two values are copied out because the next Collect rebuilds the batches that `early`
    // refers to. The sphere mesh is one unit across, so its x scale is the diameter: it starts at
    // 2 * 0.5 = 1 and must already be larger.
    const float earlyDiameter = early.instances[0].model[0][0];
    const float earlyAlpha = early.instances[0].colour.a;
    EXPECT_GT(earlyDiameter, 1.0f);
    EXPECT_LT(earlyAlpha, 1.0f);

    scene.Step(0.25f);
    Collect();
    EXPECT_GT(list.seeThrough()[0].instances[0].model[0][0], earlyDiameter);
    EXPECT_LT(list.seeThrough()[0].instances[0].colour.a, earlyAlpha);

    // The steps now add up to 0.25 + 0.25 + 0.3 + 0.3 = 1.1 s, past the duration of 1 s. The
    // radius stops at its end value instead of growing on.
    scene.Step(0.3f);
    scene.Step(0.3f);
    Collect();
    EXPECT_NEAR(burst.CurrentRadius(), 3.0f, 1e-4f);
    EXPECT_TRUE(list.seeThrough().empty()) << "a finished burst is invisible";
}

TEST_F(DrawListFixture, SolidMeshesUnderASilhouetteAreListedAgainInItsColour) {
    GameObject& hero = scene.CreateObject("Hero");
    hero.transform().SetLocalPosition({5, 0, 0});
    auto& silhouette = hero.AddComponent<Silhouette>();
    silhouette.colour = {0, 0.5f, 1, 0.8f};
    Add("Body", PrimitiveShape::Capsule, {0, 1, 0}, {1, 1, 1, 1}, &hero.transform());
    Transform& arm =
        Add("Arm", PrimitiveShape::Box, {1, 1, 0}, {1, 1, 1, 1}, &hero.transform()).transform();
    Add("Hand", PrimitiveShape::Box, {0, -0.5f, 0}, {1, 1, 1, 1}, &arm);
    Add("Glow", PrimitiveShape::Sphere, {0, 2, 0}, {1, 1, 1, 0.5f}, &hero.transform());
    Add("Wall", PrimitiveShape::Box, {5, 0, -3});
    scene.Activate();
    Collect();

    // The parts are spread over batches by mesh, so they are counted across them. The wall also
    // stands at x = 5, which means the position check would let it through; the count of three is
    // what excludes it.
    size_t outlined = 0;
    for (const DrawBatch& batch : list.silhouettes()) {
        for (const DrawInstance& instance : batch.instances) {
            ++outlined;
            EXPECT_EQ(instance.colour, silhouette.colour);
            EXPECT_GT(Origin(instance).x, 4.0f) << "placed where the hero's parts are";
        }
    }
    EXPECT_EQ(outlined, 3u) << "body, arm and hand; not the see-through glow nor the wall";

    // The outline goes with its component, though the hero's meshes are still there to be drawn.
    silhouette.SetEnabled(false);
    Collect();
    EXPECT_TRUE(list.silhouettes().empty());
}

// A camera at the origin looking along +Z, 60 degrees high, square, 1000 pixels focal length;
// the sun straight down onto a shadow map over x and z in [-20, 20], 10 texels a metre.
DrawView TestView() {
    DrawView view;
    view.viewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 500.0f) *
                          glm::lookAtLH(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    // The light looks along -Y, so +Z serves as its up vector; the usual +Y would be parallel to
    // the view direction and leave lookAt without a valid basis.
    view.lightViewProjection = glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, -50.0f, 50.0f) *
                               glm::lookAt(glm::vec3(0), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1));
    view.sunDirection = {0, -1, 0};
    // This drives the choice of detail and is set apart from the projection matrix, which does the
    // culling. The round number keeps sizes easy to work out: pixels = metres * 1000 / distance.
    view.focalPixels = 1000.0f;
    view.shadowTexelsPerMetre = 10.0f;
    return view;
}

// One primitive alone in a scene of its own, drawn from the origin.
struct OnePrimitive {
    Scene scene;
    DrawList drawn;
    // A scene and list for each case keep one case's primitive out of the next one's batches.
    OnePrimitive(PrimitiveShape shape, glm::vec3 at, glm::vec3 size) {
        GameObject& object = scene.CreateObject("Primitive");
        object.transform().SetLocalPosition(at);
        auto& mesh = object.AddComponent<MeshRenderer>();
        mesh.shape = shape;
        mesh.size = size;
        scene.Activate();
    }
    // Returns the list held by this object, so a reference from an earlier call shows the result
    // of the latest one. A null view turns off culling and reduced detail.
    DrawList& Collect(const DrawView* view) {
        drawn.Collect(scene, glm::vec3(0), view);
        return drawn;
    }
};

// Adds up over batches because one shape may be split among several, by detail or by shadow
// casting.
size_t Count(const std::vector<DrawBatch>& batches, PrimitiveShape shape) {
    size_t count = 0;
    for (const DrawBatch& batch : batches)
        count += batch.mesh.shape == shape ? batch.instances.size() : 0;
    return count;
}

TEST_F(DrawListFixture, WithAViewWhatLiesOutsideIsLeftOut) {
    Add("InView", PrimitiveShape::Box, {0, 0, 5});
    Add("Behind", PrimitiveShape::Box, {0, 0, -20});
    Add("BesideTheView", PrimitiveShape::Box, {10, 0, 10});
    // Above the view's top edge, its shadow falls straight down into the view.
    Add("AboveTheView", PrimitiveShape::Box, {0, 12, 12});
    Add("Far", PrimitiveShape::Box, {0, 0, 300}).castShadows = false;
    scene.Activate();
    const DrawView view = TestView();
    // The view is 30 degrees to each side, so at depth 10 it reaches 5.8 and a box at x = 10 is
    // outside. At depth 12 it reaches 6.9, which leaves the box at height 12 out of the solid
    // list, yet its shadow passes through the view and keeps it among the casters.
    list.Collect(scene, glm::vec3(0), &view);

    ASSERT_EQ(Count(list.solid(), PrimitiveShape::Box), 2u) << "in view and far: exactly";
    for (const DrawBatch& batch : list.solid()) {
        for (const DrawInstance& instance : batch.instances)
            EXPECT_GT(Origin(instance).z, 0.0f) << "nothing behind the camera";
    }
    std::vector<glm::vec3> casters;
    for (const DrawBatch& batch : list.shadowCasters()) {
        for (const DrawInstance& instance : batch.instances)
            casters.push_back(Origin(instance));
    }
    // The vectors are compared element by element, so the order of the casters counts as well as
    // their number.
    EXPECT_EQ(casters, (std::vector<glm::vec3>{{0, 0, 5}, {0, 12, 12}}))
        << "the casters whose shadows the view shows, not the far one beyond the map";

    // The same list is collected again without a view: five boxes come back, and four of them
    // cast, since the far one has castShadows off.
    list.Collect(scene, glm::vec3(0));
    EXPECT_EQ(list.instanceCount(), 5u) << "without a view everything";
    EXPECT_EQ(Count(list.shadowCasters(), PrimitiveShape::Box), 4u);
}

TEST_F(DrawListFixture, RoundShapesGetTheFacetsTheirRoundPartsSizeOnTheScreenCalls) {
    struct Case {
        const char* name;
        PrimitiveShape shape;
        glm::vec3 at, size;
        MeshDetail detail;
    };
    // 1000 pixels focal length: a metre at 10 m is 100 pixels across.
    const std::vector<Case> cases{
        {"near ball", PrimitiveShape::Sphere, {0, 0, 10}, {1, 1, 1}, MeshDetail::Full},
        {"ball at 30 m", PrimitiveShape::Sphere, {0, 0, 30}, {1, 1, 1}, MeshDetail::Coarse},
        {"far ball", PrimitiveShape::Sphere, {0, 0, 120}, {1, 1, 1}, MeshDetail::Tiny},
        {"ball far off", PrimitiveShape::Sphere, {0, 0, 250}, {1, 1, 1}, MeshDetail::Speck},
        {"pole", PrimitiveShape::Cylinder, {0, 0, 10}, {0.04f, 3, 0.04f}, MeshDetail::Speck},
        {"long thin rod", PrimitiveShape::Cylinder, {0, 0, 10}, {0.1f, 6, 0.1f}, MeshDetail::Tiny},
        {"wide flat disc", PrimitiveShape::Cylinder, {0, 0, 10}, {2, 0.1f, 2}, MeshDetail::Full},
        {"thin capsule", PrimitiveShape::Capsule, {0, 0, 10}, {0.3f, 1, 0.3f}, MeshDetail::Coarse},
    };
    // The size that counts is the width of the round part, not the length. The balls measure 100,
    // 33, 8 and 4 pixels. The rod is 6 m long but 0.1 * 1000 / 10 = 10 pixels wide, so Tiny will
    // do, while the flat disc is 200 pixels wide and needs Full.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnePrimitive one(c.shape, c.at, c.size);
        const DrawView view = TestView();
        const DrawList& drawn = one.Collect(&view);
        ASSERT_EQ(drawn.solid().size(), 1u);
        EXPECT_EQ(drawn.solid()[0].mesh.detail, c.detail);
        // `drawn` refers to the list inside `one`, so this second collection is what the next line
        // reads.
        one.Collect(nullptr);
        EXPECT_EQ(drawn.solid()[0].mesh.detail, MeshDetail::Full) << "without a view";
    }
}

TEST_F(DrawListFixture, ShadowCastersTakeTheDetailTheMapResolvesAndTheSmallestNone) {
    // 10 texels a metre: a caster 0.3 m across covers 3 texels, a round one under 0.8 m is a
    // blob a box casts as well.
    Add("WideBall", PrimitiveShape::Sphere, {-3, 0, 10}).size = glm::vec3(4.0f);
    // Half a metre is 5 texels: enough to cast, but below the 8 from which a ball keeps its round
    // mesh, so a box stands in for it. The 0.1 m speck covers a single texel and casts nothing.
    Add("SmallBall", PrimitiveShape::Sphere, {-1.5f, 0, 10}).size = glm::vec3(0.5f);
    Add("Speck", PrimitiveShape::Sphere, {0, 0, 10}).size = glm::vec3(0.1f);
    Add("SeeThrough", PrimitiveShape::Box, {1.5f, 0, 10}, {1, 1, 1, 0.5f});
    Add("Pebble", PrimitiveShape::Box, {3, 0, 10}).size = glm::vec3(0.6f);
    scene.Activate();
    DrawView view = TestView();
    list.Collect(scene, glm::vec3(0), &view);

    std::vector<std::pair<PrimitiveShape, float>> casters;
    for (const DrawBatch& batch : list.shadowCasters()) {
        if (batch.mesh.shape == PrimitiveShape::Sphere) {
            EXPECT_EQ(batch.mesh.detail, MeshDetail::Coarse) << "soft shadows hide fine facets";
        }
        for (const DrawInstance& instance : batch.instances)
            casters.emplace_back(batch.mesh.shape, Origin(instance).x);
    }
    // Sorting by x makes the comparison independent of the order of the batches; the objects stand
    // at distinct x so that each can be recognised.
    std::sort(casters.begin(), casters.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(casters, (std::vector<std::pair<PrimitiveShape, float>>{
                           {PrimitiveShape::Sphere, -3.0f},
                           {PrimitiveShape::Box, -1.5f},  // the small ball, as a box
                           {PrimitiveShape::Box, 3.0f}}))
        << "no speck, nothing see-through";
    EXPECT_EQ(Count(list.solid(), PrimitiveShape::Sphere), 3u) << "all of them show on screen";

    // The sizes in the message below are the diagonals of the cubes around the two: 0.5 * sqrt(3)
    // = 0.87 and 0.6 * sqrt(3) = 1.04. Both fall short of 1.1, while the ball 4 m across stays.
    view.smallestShadowCaster = 1.1f;  // metres across the middle extent
    list.Collect(scene, glm::vec3(0), &view);
    EXPECT_EQ(Count(list.shadowCasters(), PrimitiveShape::Sphere), 1u);
    EXPECT_EQ(Count(list.shadowCasters(), PrimitiveShape::Box), 0u)
        << "the small ball (0.87 m) and the pebble (1.04 m) leave it to their blob shadows";
}

TEST_F(DrawListFixture, CastersNarrowerThanTheSmallestLeaveNoShadowHoweverLongTheyAre) {
    struct Case {
        const char* name;
        glm::vec3 size;
        bool casts;
    };
    // The middle one of the three extents decides. The plank's are 0.1, 0.3 and 2.5, so 0.3 counts
    // and its length doesn't help; the slab's are 0.1, 2 and 2, so it casts although it is thin.
    const std::vector<Case> cases{
        {"pole", {0.1f, 3, 0.1f}, false},
        {"plank", {0.3f, 0.1f, 2.5f}, false},
        {"slab", {2, 0.1f, 2}, true},
        {"crate", {1.5f, 1.5f, 1.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnePrimitive one(PrimitiveShape::Box, {0, 0, 10}, c.size);
        DrawView view = TestView();
        view.smallestShadowCaster = 1.2f;
        const DrawList& drawn = one.Collect(&view);
        EXPECT_EQ(Count(drawn.shadowCasters(), PrimitiveShape::Box), c.casts ? 1u : 0u);
        EXPECT_EQ(Count(drawn.solid(), PrimitiveShape::Box), 1u) << "drawn all the same";
    }
}

TEST_F(DrawListFixture, SolidCastersAreListedNearestFirstAndGroundLayersTopFirst) {
    // Depths and heights are added out of order, so the expected lists can come only from sorting
    // and not from the order of creation.
    for (const float z : {30.0f, 5.0f, 60.0f, 12.0f})
        Add("Crate", PrimitiveShape::Box, {0, 0, z});
    // Seen from the origin, the plane at height 0 is marginally the nearest, so ordering by
    // distance would reverse this result. Ground layers follow their height instead, and the upper
    // ones come first.
    for (const float y : {0.0f, 0.02f, 0.01f})
        Add("Layer", PrimitiveShape::Plane, {0, y, 20}).castShadows = false;
    scene.Activate();
    const DrawView view = TestView();
    list.Collect(scene, glm::vec3(0), &view);
    std::vector<float> crates, layers;
    for (const DrawBatch& batch : list.solid()) {
        // The planes were added with castShadows off, so this flag is enough to tell layers from
        // crates.
        for (const DrawInstance& instance : batch.instances)
            (batch.castShadows ? crates : layers)
                .push_back(batch.castShadows ? Origin(instance).z : Origin(instance).y);
    }
    EXPECT_EQ(crates, (std::vector<float>{5, 12, 30, 60}));
    EXPECT_EQ(layers, (std::vector<float>{0.02f, 0.01f, 0.0f}));
}

TEST_F(DrawListFixture, PosesOfNestedObjectsAddUp) {
    // A unit falling over, and under it a banner that spins: the banner's tip goes with both.
    GameObject& unit = scene.CreateObject("Unit");
    unit.transform().SetLocalPosition({5, 0, 5});
    // The turn makes the unit's axes differ from the world's, so a pose applied in world space by
    // mistake would put the tip in another place.
    unit.transform().SetLocalEulerAngles({0, 90, 0});
    Animator& animator = AddAnimator(unit);
    GameObject& pole = scene.CreateObject("Pole", &unit.transform());
    pole.transform().SetLocalPosition({0, 2, 0});
    auto& spin = pole.AddComponent<ClipPlayer>();
    spin.clip = "Spin";
    Add("Tip", PrimitiveShape::Box, {1, 0, 0}, {1, 1, 1, 1}, &pole.transform());
    scene.Activate();
    animator.SetInteger("State", 4);
    // A third of a second leaves the unit in the middle of its fall, so both poses are at work at
    // once.
    for (int i = 0; i < 20; ++i)
        scene.Step(1.0f / 60.0f);
    Collect();

    const glm::mat4 fall = poses::Of(animator).Matrix();
    const glm::mat4 turn = poses::Of(spin).Matrix();
    // Read from right to left: the tip's offset, the spin about the pole, the pole's place on the
    // unit, the fall about the unit, and last the unit's place in the world. Each pose applies in
    // the space of the object that carries it.
    const glm::mat4 expected = unit.transform().localToWorldMatrix() * fall *
                               glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)) * turn *
                               glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0));
    // With an identity pose the comparison would pass without testing anything, so the test stops
    // here if either one is at rest.
    ASSERT_FALSE(poses::Of(animator).IsIdentity());
    ASSERT_FALSE(poses::Of(spin).IsIdentity());
    const glm::vec3 tip = Origin(list.solid()[0].instances[0]);
    const glm::vec3 want{expected[3]};
    EXPECT_NEAR(glm::distance(tip, want), 0.0f, 1e-4f)
        << tip.x << " " << tip.y << " " << tip.z << " against " << want.x << " " << want.y << " "
        << want.z;
}

// The fall of a unit's animator, as the draw list applies it to what lies under `unit`.
glm::mat4 Fallen(const Transform& unit, const Animator& animator, const Transform& part) {
    const glm::mat4& world = unit.localToWorldMatrix();
    // The inverse takes the part from world space into the unit's own space, where the pose
    // applies, and `world` brings the result back. With an identity pose the two cancel out and
    // the part's own matrix is left.
    return world * poses::Of(animator).Matrix() * glm::inverse(world) * part.localToWorldMatrix();
}

TEST_F(DrawListFixture, APoseAboveReachesThroughAnObjectThatHoldsStill) {
    GameObject& unit = scene.CreateObject("Unit");
    unit.transform().SetLocalPosition({5, 0, 5});
    Animator& animator = AddAnimator(unit);
    GameObject& pole = scene.CreateObject("Pole", &unit.transform());
    pole.transform().SetLocalPosition({0, 2, 0});
    auto& stopped = pole.AddComponent<ClipPlayer>();
    stopped.clip = "Spin";
    // The pole has a player that holds still, so the pose nearest above the tip is no pose at all.
    // The search must go on upwards to the falling unit instead of ending there.
    stopped.playAutomatically = false;
    Transform& tip =
        Add("Tip", PrimitiveShape::Box, {1, 0, 0}, {1, 1, 1, 1}, &pole.transform()).transform();
    scene.Activate();
    animator.SetInteger("State", 4);
    // Half a second into Die, the unit is part of the way down.
    for (int i = 0; i < 30; ++i)
        scene.Step(1.0f / 60.0f);
    Collect();
    ASSERT_FALSE(poses::Of(animator).IsIdentity());
    const glm::vec3 want{Fallen(unit.transform(), animator, tip)[3]};
    EXPECT_NEAR(glm::distance(Origin(list.solid()[0].instances[0]), want), 0.0f, 1e-4f);
}

TEST_F(DrawListFixture, PosesAndSilhouettesReachDownDeepHierarchies) {
    GameObject& unit = scene.CreateObject("Unit");
    unit.transform().SetLocalPosition({2, 0, 3});
    Animator& animator = AddAnimator(unit);
    unit.AddComponent<Silhouette>();
    Transform* parent = &unit.transform();
    std::vector<const Transform*> parts;
    // A chain of 40 links, each 0.1 above the last, with meshes on links 20 and 40 alone. They sit
    // 2 and 4 above the unit, and the links between have nothing to draw but must still pass on
    // the pose and the silhouette.
    for (int depth = 1; depth <= 40; ++depth) {
        GameObject& link = scene.CreateObject("Link", parent);
        link.transform().SetLocalPosition({0, 0.1f, 0});
        parent = &link.transform();
        if (depth == 20 || depth == 40) {
            auto& mesh = link.AddComponent<MeshRenderer>();
            mesh.shape = PrimitiveShape::Box;
            parts.push_back(&link.transform());
        }
    }
    scene.Activate();
    animator.SetInteger("State", 4);
    for (int i = 0; i < 30; ++i)
        scene.Step(1.0f / 60.0f);
    // Twice: the second frame finds what the first one learned about the ancestors.
    for (int frame = 0; frame < 2; ++frame) {
        Collect();
        ASSERT_EQ(list.solid().size(), 1u);
        const std::vector<DrawInstance>& drawn = list.solid()[0].instances;
        ASSERT_EQ(drawn.size(), 2u);
        // drawn[i] is held against parts[i], so the instances have to come in the order in which
        // the links were created.
        for (size_t i = 0; i < parts.size(); ++i) {
            const glm::vec3 want{Fallen(unit.transform(), animator, *parts[i])[3]};
            EXPECT_NEAR(glm::distance(Origin(drawn[i]), want), 0.0f, 1e-4f) << i;
        }
        // The silhouette sits on the unit at the top, 20 and 40 levels above the two meshes it has
        // to outline.
        ASSERT_EQ(list.silhouettes().size(), 1u);
        EXPECT_EQ(list.silhouettes()[0].instances.size(), 2u);
    }
}

// Many units, some fallen and some standing, each part under its own unit's pose; then the
// fallen ones go and new units stand in their places, under no animator at all.
TEST_F(DrawListFixture, EachPartTakesThePoseOfItsOwnUnitFrameAfterFrame) {
    // Unit i stands at x = i, which lets a drawn head be traced back to its unit by position
    // alone. Even units have their animator disabled and stay upright; odd ones are sent into Die.
    constexpr int kUnits = 1500;
    std::vector<GameObject*> units;
    for (int i = 0; i < kUnits; ++i) {
        GameObject& unit = scene.CreateObject("Unit");
        unit.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
        Animator& animator = AddAnimator(unit);
        if (i % 2 == 0) animator.SetEnabled(false);
        Add("Head", PrimitiveShape::Box, {0, 2, 0}, {1, 1, 1, 1}, &unit.transform());
        units.push_back(&unit);
    }
    scene.Activate();
    for (int i = 1; i < kUnits; i += 2)
        units[static_cast<size_t>(i)]->GetComponent<Animator>()->SetInteger("State", 4);
    for (int i = 0; i < 90; ++i)
        scene.Step(1.0f / 60.0f);
    const auto headsByUnit = [&] {
        Collect();
        // The -1 marks a unit whose head was not drawn and cannot be mistaken for a standing head
        // at height 2.
        std::vector<float> heights(kUnits, -1.0f);
        for (const DrawInstance& instance : list.solid().at(0).instances) {
            const glm::vec3 at = Origin(instance);
            // The fall turns about the X axis and leaves x unchanged, so rounding it gives the
            // unit's index. The bounds check below keeps a misplaced head from writing outside the
            // vector.
            const auto unit = static_cast<size_t>(std::lround(at.x));
            EXPECT_NEAR(at.x, static_cast<float>(unit), 1e-3f) << "falls backwards, not sideways";
            if (unit < heights.size()) heights[unit] = at.y;
        }
        return heights;
    };
    const std::vector<float> heights = headsByUnit();
    for (int i = 0; i < kUnits; ++i) {
        if (i % 2 == 0)
            EXPECT_FLOAT_EQ(heights[static_cast<size_t>(i)], 2.0f) << i;
        else
            EXPECT_LT(heights[static_cast<size_t>(i)], 0.3f) << i;
    }

    for (int i = 1; i < kUnits; i += 2)
        scene.Destroy(*units[static_cast<size_t>(i)]);
    // Lets the scene carry out the removals before new objects take the same places.
    scene.Step(1.0f / 60.0f);
    for (int i = 1; i < kUnits; i += 2) {
        GameObject& standIn = scene.CreateObject("StandIn");
        standIn.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
        Add("Head", PrimitiveShape::Box, {0, 2, 0}, {1, 1, 1, 1}, &standIn.transform());
    }
    const std::vector<float> after = headsByUnit();
    for (int i = 0; i < kUnits; ++i)
        EXPECT_FLOAT_EQ(after[static_cast<size_t>(i)], 2.0f) << i;
}

TEST_F(DrawListFixture, BurstsOutOfViewAreLeftOutAndFarOnesAreCoarse) {
    const auto addBurst = [&](glm::vec3 at) {
        GameObject& object = scene.CreateObject("Boom");
        object.transform().SetLocalPosition(at);
        auto& burst = object.AddComponent<BurstEffect>();
        // Equal radii keep the size fixed at 2 m across, and the long duration means that 0.1 s
        // hardly fades the burst. At 5 m that is 400 pixels, at 60 m about 33, which explains the
        // two levels of detail expected below.
        burst.startRadius = burst.endRadius = 1.0f;
        burst.duration = 10.0f;
        burst.colour = {1, 0.5f, 0, 0.8f};
    };
    addBurst({0, 0, 5});
    addBurst({0, 0, 60});
    addBurst({0, 0, -30});
    scene.Activate();
    scene.Step(0.1f);
    const DrawView view = TestView();
    list.Collect(scene, glm::vec3(0), &view);
    // The burst at z = -30 is behind the camera and is left out.
    ASSERT_EQ(list.seeThrough().size(), 2u);
    EXPECT_EQ(list.seeThrough()[0].mesh.detail, MeshDetail::Coarse) << "the far one first";
    EXPECT_EQ(list.seeThrough()[1].mesh.detail, MeshDetail::Full);
}

TEST(Poses, StatesMoveAsTheirNamesSay) {
    // An unknown state or an empty clip name gives the identity pose, so such an object is drawn
    // where its transform puts it.
    EXPECT_TRUE(poses::ForState("Unknown", 0.3f).IsIdentity());
    EXPECT_TRUE(poses::ForClip("", 0.3f).IsIdentity());
    // Attack lunges forward (+Z) at its peak and is back at rest at the end of the cycle.
    EXPECT_GT(poses::ForState("Attack", 0.3f).offset.z, 0.2f);
    EXPECT_NEAR(poses::ForState("Attack", 1.0f).offset.z, 0.0f, 1e-5f);
    // Run bobs up between steps.
    EXPECT_GT(poses::ForState("Run", 0.25f).offset.y, 0.05f);
    // Mining leans back, then strikes forward: a turn about X towards +Z tips up (+Y) forward.
    const glm::vec3 windup = poses::ForState("Mining", 0.5f).rotation * glm::vec3(0, 1, 0);
    const glm::vec3 strike = poses::ForState("Mining", 0.65f).rotation * glm::vec3(0, 1, 0);
    // The z part of the turned up vector is the sine of the lean: below -0.1 is more than about 6
    // degrees back, and above 0.3 more than about 17 degrees forward. The strike comes shortly
    // after the windup, at 0.65 against 0.5.
    EXPECT_LT(windup.z, -0.1f);
    EXPECT_GT(strike.z, 0.3f);
    // Die ends lying on the back.
    const glm::vec3 up = poses::ForState("Die", 1.0f).rotation * glm::vec3(0, 1, 0);
    // A y below 0.1 means a turn of at least 84 degrees, and the negative z shows that it goes
    // backwards, not onto the face.
    EXPECT_LT(up.y, 0.1f);
    EXPECT_LT(up.z, -0.9f);
}

}  // namespace
}  // namespace stackfort
