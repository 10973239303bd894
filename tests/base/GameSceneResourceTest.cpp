// The game scene's resource field and first sites: the hero walks into nodes, carries what they
// give to the first site of the build order and sees it become the mine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

#include "app/GameComponents.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
#include "base/PartController.h"
#include "base/ResourceController.h"
#include "base/SpawnResource.h"
#include "hero/DynamicJoysctick.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "hero/TouchDynamicJoystick.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/input/InputState.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "tests/waves/GameSceneFixture.h"
#include "ui/OffscreenMarker.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// Plays the real scene by steering the hero with the stick, so movement, collisions, collecting
// and building run together as in the game. The scene check is fatal, since everything after it
// dereferences the scene.
class GameSceneResources : public GameSceneFixture {
protected:
    void SetUp() override {
        LoadGame(3);
        ASSERT_TRUE(scene);
        Frames(2);
        AcceptTerms();
    }

    // Walks the hero toward a point, as the joystick would, until `done` or the time runs out.
    bool WalkUntil(glm::vec3 target, const std::function<bool()>& done, float limitSeconds) {
        InputState& input = scene->System<InputState>();
        // The time limit is turned into frames, and the condition is tested before each step, so a
        // goal already reached costs no movement.
        for (int i = 0; i < static_cast<int>(limitSeconds / kFrame); ++i) {
            if (done()) return true;
            // The direction is worked out anew each frame, so the hero still heads for the target
            // after being pushed aside. Height is dropped because the stick steers only on the
            // ground: world x and z become the stick's x and y.
            glm::vec3 way = target - Object("Hero").transform().position();
            way.y = 0.0f;
            // Within 0.05 of the target the stick is released. This avoids dividing by a length of
            // zero and jittering back and forth over the point.
            const float length = glm::length(way);
            // The keyboard's stick: the same joystick value a drag produces.
            input.SetKeyboardStick(length > 0.05f ? glm::vec2(way.x, way.z) / length
                                                  : glm::vec2(0.0f));
            scene->Step(kFrame);
        }
        // Asked once more, because the last step may have met the condition.
        return done();
    }
    // Walking leaves the stick at its last value, so without this call the hero would keep going
    // in the frames that follow.
    void StandStill() { scene->System<InputState>().SetKeyboardStick(glm::vec2(0.0f)); }
};

// At the start only the first site of the build order is open: the mine's counts to 10, while the
// exchanger's is still hidden. The guidance tracks a single object, recognised as a node by its
// ResourceController.
TEST_F(GameSceneResources, TheFieldStandsAndTheGuidanceLeadsToItsNearestNode) {
    EXPECT_EQ(hero().Resources().size(), 9u);
    EXPECT_EQ(hero().BuildControllers().size(), 7u);
    EXPECT_EQ(Object("PlayerBase/Sites/BuildMine/Label/Count").GetComponent<UiText>()->text(),
              "0/10");
    EXPECT_FALSE(Object("PlayerBase/Sites/BuildExchanger").activeSelf());
    EXPECT_FALSE(Object("PlayerBase/Mine").activeSelf());
    const auto& tracked =
        Object("GuidanceMarker").GetComponent<OffscreenMarker>()->TrackedObjects();
    ASSERT_EQ(tracked.size(), 1u);
    ASSERT_TRUE(tracked.front());
    EXPECT_NE(tracked.front()->GetComponent<ResourceController>(), nullptr);
}

TEST_F(GameSceneResources, WalkingThroughNodesAndIntoTheFirstSiteBuildsTheMine) {
    std::vector<Ref<GameObject>> rocks;
    for (int node = 0; node < 9; ++node)
        rocks.emplace_back(&Object("ResourceField/ResourceNode" + std::to_string(node) + "/Rock"));
    // A rock counts as broken whether it was destroyed, which leaves the reference empty, or only
    // switched off.
    auto broken = [&](const Ref<GameObject>& rock) { return !rock || !rock->activeSelf(); };
    auto brokenCount = [&] { return std::count_if(rocks.begin(), rocks.end(), broken); };
    // Nodes on the way break too: each broken node is worth its three real pieces.
    while (hero().CurrentResource() < 10) {
        auto next = std::find_if_not(rocks.begin(), rocks.end(), broken);
        ASSERT_NE(next, rocks.end()) << "the field ran out";
        const Ref<GameObject> rock = *next;
        ASSERT_TRUE(WalkUntil(
            rock->transform().position(), [&] { return broken(rock); }, 8.0f))
            << rock->transform().parent()->gameObject().name() << " did not break";
        StandStill();
        // Counted over all broken rocks and not per walk, because the hero may run through others
        // on the way: two new ones in a single walk raise the expected total by 6.
        const int expected = 3 * static_cast<int>(brokenCount());
        // The pieces need time to reach the hero, so this waits up to 240 frames but stops as soon
        // as the total is right. The 20 frames after it would reveal anything credited too much.
        for (int i = 0; i < 240 && hero().CurrentResource() < expected; ++i)
            Frames(1);
        EXPECT_EQ(hero().CurrentResource(), expected);
        Frames(20);  // the fake pieces land too, crediting nothing
        EXPECT_EQ(hero().CurrentResource(), expected);
    }
    // The visible stack must match the number: one carried object for each unit.
    EXPECT_EQ(hero().ResourceControllers().size(), static_cast<size_t>(hero().CurrentResource()));

    BuildController& site = *Object("PlayerBase/Sites/BuildMine").GetComponent<BuildController>();
    const glm::vec3 plot = Object("PlayerBase/Sites/BuildMine").transform().position();
    // Standing at the plot is what hands the units over, so the walk ends when the site holds its
    // 10 and not when the hero arrives.
    ASSERT_TRUE(WalkUntil(
        plot, [&] { return site.CurrentResource() == 10; }, 12.0f));
    StandStill();
    EXPECT_EQ(Object("PlayerBase/Sites/BuildMine/Label/Count").GetComponent<UiText>()->text(),
              "10/10");
    // The site does not become the mine at once; the wait covers its completion delay. After it
    // the site gives way to the mine, the next site opens, the new building's window appears, and
    // the progress is both in the hero and in the save.
    Frames(130);
    EXPECT_FALSE(Object("PlayerBase/Sites/BuildMine").activeSelf());
    EXPECT_TRUE(Object("PlayerBase/Mine").activeSelf());
    EXPECT_TRUE(Object("PlayerBase/Sites/BuildExchanger").activeSelf());
    EXPECT_TRUE(Object("Canvas/NewBuildingWindows/Mine").activeSelf());
    EXPECT_EQ(hero().CurrentBuild(), 1);
    EXPECT_EQ(save.store().GetInt("CurrentBuild"), 1);
    EXPECT_EQ(save.store().GetInt("BuildMine"), 1);
}

// The finger goes down in the middle of the joystick and is dragged 300 to the right, which pushes
// the stick almost fully over. It is never lifted, so the zero after death comes from the death
// itself and not from a release. That value is read without stepping a frame, so the reset has to
// happen inside the damage call.
TEST_F(GameSceneResources, DeathStopsTheStickAndTheWalkUntilTheRevive) {
    auto& movement = *Object("Hero").GetComponent<MovementPlayer>();
    auto& stick = *Object("Canvas/Joystick").GetComponent<TouchDynamicJoystick>();
    UiSystem& ui = scene->System<UiSystem>();
    const glm::vec2 press =
        Object("Canvas/Joystick").GetComponent<RectTransform>()->ScreenRect().center();
    ui.QueuePointer(0, press, PointerPhase::Down);
    Frames(1);
    ui.QueuePointer(0, press + glm::vec2(300.0f, 0.0f), PointerPhase::Move);
    Frames(2);
    ASSERT_GT(stick.Value().x, 0.9f);

    // Far more damage than the hero can have, so one call is certain to kill. Death switches the
    // movement component off, and the revive must switch it on again or the hero would stand still
    // for good.
    hero().GetDamage(100000);
    EXPECT_TRUE(hero().IsDie());
    EXPECT_EQ(stick.Value(), glm::vec2(0.0f)) << "no stale input";
    EXPECT_FALSE(movement.enabled());
    hero().Revive();
    EXPECT_TRUE(movement.enabled());
}

// Touches in any order (a release with no press, a move of an unknown finger, two fingers, a
// press off the screen) leave the game running and the stick's value within reach.
TEST_F(GameSceneResources, OddTouchSequencesNeverBreakTheStick) {
    auto& stick = *Object("Canvas/Joystick").GetComponent<TouchDynamicJoystick>();
    UiSystem& ui = scene->System<UiSystem>();
    // The fixed seed gives the same touches on every run, so the frame number in a failure message
    // leads back to the same sequence.
    Random random(11);
    const PointerPhase phases[] = {PointerPhase::Down, PointerPhase::Move, PointerPhase::Up};
    for (int frame = 0; frame < 900; ++frame) {
        // The upper bound is excluded, as the index into the three phases below shows: up to three
        // events a frame, from fingers 0 to 2. Positions start at -200, so some touches land off
        // the screen.
        const int events = random.Range(0, 4);
        for (int e = 0; e < events; ++e) {
            const glm::vec2 at{random.Range(-200.0f, 1300.0f), random.Range(-200.0f, 2100.0f)};
            ui.QueuePointer(random.Range(0, 3), at, phases[random.Range(0, 3)]);
        }
        Frames(1);
        // The value may never be longer than 1, because a longer one would exceed a full push of
        // the stick. The small allowance is for rounding when a direction is normalised.
        ASSERT_LE(glm::length(stick.Value()), 1.0f + 1e-5f) << "frame " << frame;
    }
    // All three fingers are released, whether or not they are down at this point. Whatever the
    // random run left behind, the stick must then be free and centred, with no finger still
    // holding it.
    for (int id = 0; id < 3; ++id)
        ui.QueuePointer(id, {0, 0}, PointerPhase::Up);
    Frames(2);
    EXPECT_FALSE(stick.IsPressed());
    EXPECT_EQ(stick.Value(), glm::vec2(0.0f));
}

}  // namespace
}  // namespace stackfort
