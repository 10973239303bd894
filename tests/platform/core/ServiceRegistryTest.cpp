/*
 * Checks that a scene finds a service through the registry it was given, by the type used in
 * Provide, and no longer finds it once withdrawn.
 */
#include "platform/core/ServiceRegistry.h"

#include <gtest/gtest.h>

#include "platform/core/Scene.h"

namespace stackfort {
namespace {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Pulse() = 0;
};

class FakeHaptics : public Haptics {
public:
    void Pulse() override { ++pulses; }
    int pulses = 0;
};

TEST(ServiceRegistry, AScenesServicesAreTheOnesProvidedAndAbsentOtherwise) {
    FakeHaptics haptics;
    ServiceRegistry services;
    services.Provide<Haptics>(haptics);
    Scene scene(SceneContext{nullptr, 1, 1, &services});
    ASSERT_EQ(scene.FindService<Haptics>(), &haptics);
    scene.FindService<Haptics>()->Pulse();
    EXPECT_EQ(haptics.pulses, 1);
    EXPECT_EQ(scene.FindService<FakeHaptics>(), nullptr)
        << "found by the interface it was given as";

    // The scene already exists, so it must see the registry as it is now, not as it was at
    // construction.
    services.Withdraw<Haptics>();
    EXPECT_EQ(scene.FindService<Haptics>(), nullptr);
    EXPECT_EQ(Scene().FindService<Haptics>(), nullptr) << "a scene without services has none";
}

}  // namespace
}  // namespace stackfort
