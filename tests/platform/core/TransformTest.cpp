/*
 * Checks how world poses follow from local ones through a parent, and how reparenting, lookup and
 * active state behave along the hierarchy. The fixture holds a Parent at the root and a Child
 * under it; the pose tests set values on them and compare the results within a small tolerance.
 * The last test builds a chain of 20000 transforms and reads its end on a thread with a small
 * stack, so the pose code must not recurse once per level.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct TransformFixture : ::testing::Test {
    Scene scene;
    Transform& parent = scene.CreateObject("Parent").transform();
    Transform& child = scene.CreateObject("Child", &parent).transform();
};

TEST_F(TransformFixture, YawOfNinetyTurnsForwardIntoPlusX) {
    parent.SetEulerAngles({0, 90, 0});
    ExpectNear(parent.forward(), {1, 0, 0});
    ExpectNear(parent.right(), {0, 0, -1});
}

TEST_F(TransformFixture, PitchOfFortyPointsForwardDown) {
    parent.SetEulerAngles({40, 0, 0});
    const float r = glm::radians(40.0f);
    ExpectNear(parent.forward(), {0, -std::sin(r), std::cos(r)});
}

TEST_F(TransformFixture, ChildWorldPoseComposesParentPositionRotationAndScale) {
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    // Scale, then rotate, then move: (0, 0, 1) becomes (0, 0, 2), the yaw turns it to (2, 0, 0),
    // and the parent's position adds 10.
    ExpectNear(child.position(), {12, 0, 0});
    ExpectNear(child.forward(), {1, 0, 0});
    ExpectNear(child.lossyScale(), {2, 2, 2});
    ExpectNear(parent.InverseTransformPoint(child.position()), {0, 0, 1});
}

TEST_F(TransformFixture, MovingTheParentMovesTheCachedChild) {
    child.SetLocalPosition({1, 0, 0});
    // This read must come before the parent moves: a value cached here would be stale below unless
    // the move reaches the child.
    ExpectNear(child.position(), {1, 0, 0});
    parent.SetPosition({0, 5, 0});
    ExpectNear(child.position(), {1, 5, 0});
}

TEST_F(TransformFixture, SettingWorldValuesUnderARotatedParent) {
    parent.SetPosition({3, 0, 0});
    parent.SetEulerAngles({0, 180, 0});
    child.SetPosition({3, 0, 2});
    // The child is 2 ahead in world z; undoing the parent's half turn flips it to -2.
    ExpectNear(child.localPosition(), {0, 0, -2});
    child.SetRotation(math::Identity());
    ExpectNear(child.forward(), {0, 0, 1});
    ExpectNear(child.localEulerAngles(), {0, 180, 0});
}

TEST_F(TransformFixture, ReparentingKeepsTheWorldPoseUnlessToldOtherwise) {
    parent.SetPosition({5, 0, 0});
    Transform& other = scene.CreateObject("Other").transform();
    other.SetPosition({0, 0, 7});
    other.SetParent(&parent);
    ExpectNear(other.position(), {0, 0, 7});
    // World pose kept: (0, 0, 7) - (5, 0, 0). Passing false below keeps these local numbers
    // instead, and they become the world position.
    ExpectNear(other.localPosition(), {-5, 0, 7});
    other.SetParent(nullptr, false);
    ExpectNear(other.position(), {-5, 0, 7});
}

TEST_F(TransformFixture, ReparentingRefusesCycles) {
    parent.SetParent(&child);
    EXPECT_EQ(parent.parent(), nullptr);
    EXPECT_EQ(child.parent(), &parent);
}

TEST_F(TransformFixture, LookAtFacesTheTarget) {
    parent.SetPosition({1, 0, 1});
    parent.LookAt({1, 0, -4});
    ExpectNear(parent.forward(), {0, 0, -1});
    ExpectNear(parent.up(), {0, 1, 0});
}

TEST_F(TransformFixture, FindByNameAndPath) {
    scene.CreateObject("Grandchild", &child);
    ASSERT_NE(parent.Find("Child/Grandchild"), nullptr);
    EXPECT_EQ(parent.Find("Child/Grandchild")->gameObject().name(), "Grandchild");
    EXPECT_EQ(parent.Find("Nobody"), nullptr);
    EXPECT_EQ(scene.Find("Parent/Child"), &child.gameObject());
}

TEST_F(TransformFixture, ReparentingUnderAnInactiveParentDeactivatesTheHierarchy) {
    GameObject& loose = scene.CreateObject("Loose");
    scene.Activate();
    parent.gameObject().SetActive(false);
    loose.transform().SetParent(&parent);
    EXPECT_FALSE(loose.activeInHierarchy());
    loose.transform().SetParent(nullptr);
    // The object was not switched off itself, so leaving the inactive parent is enough to bring it
    // back.
    EXPECT_TRUE(loose.activeInHierarchy());
}

}  // namespace
}  // namespace stackfort

namespace stackfort {
namespace {

// Runs `work` on a thread with a small stack, where a walk that recurses once per level of a
// deep hierarchy overflows.
void OnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB over 20000 levels is about 13 bytes a level, too little for a call frame each.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function pointer, which only a lambda without captures converts
    // to; work travels through the void pointer.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
              0);
    // The thread holds the address of the caller's work, so wait for it to finish before
    // returning.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(TransformDepth, WorldPosesOfAVeryDeepHierarchyNeedNoDeepStack) {
    constexpr int kDepth = 20000;
    Scene scene;
    GameObject& root = scene.CreateObject("Root");
    Transform* leaf = &root.transform();
    for (int i = 0; i < kDepth; ++i) {
        GameObject& next = scene.CreateDetachedObject("Link");
        next.transform().SetLocalPosition({0.0f, 0.0f, 1.0f});
        // Keeps the local offset, so the links add up along z; keeping the world pose would leave
        // each link at z = 1.
        next.transform().SetParent(leaf, false);
        leaf = &next.transform();
    }
    glm::vec3 before{0.0f}, after{0.0f};
    OnSmallStack([&] {
        before = leaf->position();
        root.transform().SetLocalPosition({3.0f, 0.0f, 0.0f});  // dirties every level
        after = leaf->position();
    });
    EXPECT_FLOAT_EQ(before.z, static_cast<float>(kDepth));
    EXPECT_FLOAT_EQ(after.x, 3.0f);
    EXPECT_FLOAT_EQ(after.z, static_cast<float>(kDepth));
}

}  // namespace
}  // namespace stackfort
