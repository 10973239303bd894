/*
 * Drives a hero's stick-controlled walking one fixed step at a time and reads the outcome from its
 * rigidbody, animator and footstep source. A fixture builds the hero from JSON text; its tests
 * pass a stick vector to GetMovementVector, step the scene and compare velocity, turn, leg and
 * upper-body states or sound. The vector stays in force until another is given, so one call walks
 * for many steps and a zero vector is needed to stop. The ground tests load their own hero with
 * gravity on, and the final test sends pointer events to a joystick so that the vector arrives
 * through the scene's binding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "hero/MovementPlayer.h"
#include "hero/StateAnim.h"
#include "hero/TouchDynamicJoystick.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/UiSystem.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// One frame is one fixed step, so each Step below is one movement step.
constexpr float kStep = 0.02f;
// Has to equal maximumSpeed in kHero, because expected velocities are computed from this constant
// and not read from the component.
constexpr float kSpeed = 5.0f;

int State(StateAnim state) {
    return static_cast<int>(state);
}

// Takes the objects as comma-separated JSON without the enclosing brackets, which are added here,
// and fills the caller's scene. A component type can appear in the text only if it is registered
// below, so a new one in a test scene needs adding there.
Scene& LoadScene(Scene& scene, const std::string& objects) {
    ComponentRegistry registry;
    RegisterPlatformComponents(registry);
    registry.Add<TouchDynamicJoystick>().Add<MovementPlayer>();
    SceneLoader loader(registry, ::testing::TempDir());
    const bool loaded = loader.LoadText(scene, R"({"objects": [)" + objects + "]}", "test.json");
    // Each loader error becomes a failure of its own, so a mistake in the JSON shows its cause
    // beside the bare false checked below.
    for (const std::string& error : loader.errors())
        ADD_FAILURE() << error;
    EXPECT_TRUE(loaded);
    return scene;
}

// The hero with gravity off (so velocities read back exactly), an animator whose legs' run
// state calls the footstep 0.1 s in, and a looping footstep source.
constexpr const char* kHero = R"(
    {"name": "Hero", "components": [
        {"type": "Rigidbody", "useGravity": false,
         "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true},
        {"type": "CapsuleCollider"},
        {"type": "Animator", "layers": [{"name": "Legs", "parameter": "StateDown", "states": [
            {"name": "Idle", "value": 0},
            {"name": "Run", "value": 1, "length": 0.4,
             "events": [{"time": 0.1, "operation": "PlaySound", "component": "MovementPlayer"}]}
        ]}]},
        {"type": "AudioSource", "clip": "footstep", "loop": true},
        {"type": "MovementPlayer", "maximumSpeed": 5, "speedRotation": 5,
         "audioSourceStep": "Hero"}]})";

// The raw pointers refer to components of the hero inside scene and are filled by SetUp, so they
// are usable only from the test body on and only while the hero exists.
class Movement : public ::testing::Test {
protected:
    void SetUp() override {
        LoadScene(scene, kHero);
        GameObject& hero = *scene.Find("Hero");
        body = hero.GetComponent<Rigidbody>();
        animator = hero.GetComponent<Animator>();
        step = hero.GetComponent<AudioSource>();
        movement = hero.GetComponent<MovementPlayer>();
        // One step without stick input runs first, so the steps a test takes are counted from a
        // hero that has already been through a frame.
        scene.Step(kStep);
    }

    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            scene.Step(kStep);
    }
    int Up() const { return animator->GetInteger("StateUp"); }
    int Down() const { return animator->GetInteger("StateDown"); }

    // Declared before scene because the scene's context is given save.get(). Members are destroyed
    // in reverse order, so the store outlives the scene that uses it.
    TempSave save;
    Scene scene{SceneContext{save.get(), 1, 1}};
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;
    AudioSource* step = nullptr;
    MovementPlayer* movement = nullptr;
};

struct DeflectionCase {
    std::string name;
    glm::vec2 stick;
    glm::vec3 velocity;
};

class MovementDeflection : public Movement, public ::testing::WithParamInterface<DeflectionCase> {};

// The stick gives only a direction: its x becomes world x, its y becomes world z, and the length
// is scaled to full speed. {-0.3, 0.4} has length 0.5, so it is multiplied by 10 to reach (-3, 0,
// 4).
TEST_P(MovementDeflection, AnyDeflectionWalksAtFullSpeedAlongTheStick) {
    const DeflectionCase& c = GetParam();
    movement->GetMovementVector(c.stick);
    Steps(1);
    EXPECT_NEAR(body->velocity().x, c.velocity.x, 1e-4f);
    EXPECT_NEAR(body->velocity().y, c.velocity.y, 1e-4f);
    EXPECT_NEAR(body->velocity().z, c.velocity.z, 1e-4f);
    // These two checks hold for the 1e-7 case as well: a vector too short to yield a direction
    // leaves the velocity at zero, yet still counts as moving at speed 5.
    EXPECT_TRUE(movement->IsMoving());
    EXPECT_FLOAT_EQ(movement->CurrentSpeed(), kSpeed);
}

// One axis of a diagonal walk: 5 / sqrt(2) is about 3.54, and two such axes combine to a length of
// 5.
const float kHalf = kSpeed / std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, MovementDeflection,
    ::testing::Values(DeflectionCase{"TinyRight", {0.001f, 0.0f}, {kSpeed, 0, 0}},
                      DeflectionCase{"TinyDiagonal", {-0.002f, 0.002f}, {-kHalf, 0, kHalf}},
                      DeflectionCase{"FullDown", {0.0f, -1.0f}, {0, 0, -kSpeed}},
                      DeflectionCase{"HalfwayUpLeft", {-0.3f, 0.4f}, {-3.0f, 0.0f, 4.0f}},
                      DeflectionCase{"BelowAnyDirection", {1e-7f, 0.0f}, {0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// The turn eases out instead of running at a constant rate. Keeping four fifths of the angle on
// each step gives 72, 57.6, 46.08, 36.86 and 29.49 degrees left, so five steps do not complete it.
TEST_F(Movement, TurningClosesAFifthOfTheAnglePerStep) {
    movement->GetMovementVector({1.0f, 0.0f});  // toward world +X, a quarter turn away
    const glm::quat target = math::LookRotation({1, 0, 0});
    float remaining = 90.0f;
    for (int i = 0; i < 5; ++i) {
        Steps(1);
        remaining *= 0.8f;
        EXPECT_NEAR(math::Angle(movement->transform().rotation(), target), remaining, 0.05f)
            << "after step " << i + 1;
    }
    EXPECT_NEAR(movement->transform().eulerAngles().x, 0.0f, 1e-3f) << "stays upright";
}

// The field before is written to StateUp ahead of the walk; the other two are the values expected
// one step after the stick is pushed and one step after it is released.
struct UpperCase {
    std::string name;
    StateAnim before;
    StateAnim walking;
    StateAnim stopped;
};

class MovementUpperBody : public Movement, public ::testing::WithParamInterface<UpperCase> {};

// Walking and stopping overwrite the upper body's state unless it is Mining, which has to survive
// both. The legs have no such exception and go to Run and back to Idle in each case.
TEST_P(MovementUpperBody, WalkingAndStoppingKeepAMiningSwing) {
    const UpperCase& c = GetParam();
    animator->SetInteger("StateUp", State(c.before));
    movement->GetMovementVector({0.0f, 1.0f});
    Steps(1);
    EXPECT_EQ(Up(), State(c.walking));
    EXPECT_EQ(Down(), State(StateAnim::Run));
    movement->GetMovementVector({0.0f, 0.0f});
    Steps(1);
    EXPECT_EQ(Up(), State(c.stopped));
    EXPECT_EQ(Down(), State(StateAnim::Idle));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovementUpperBody,
    ::testing::Values(UpperCase{"Idle", StateAnim::Idle, StateAnim::Run, StateAnim::Idle},
                      UpperCase{"Mining", StateAnim::Mining, StateAnim::Mining, StateAnim::Mining},
                      UpperCase{"Attack", StateAnim::Attack, StateAnim::Run, StateAnim::Idle}),
    [](const auto& info) { return info.param.name; });

// The stick vector is not cleared while movement is blocked. The block alone has to zero the
// velocity, idle the legs and silence the steps, and lifting it resumes the walk without new
// input.
TEST_F(Movement, StoppedWhileWalkingItStandsButStillCountsAsMoving) {
    save.store().SetInt("SoundEnable", 1);
    movement->GetMovementVector({1.0f, 0.0f});
    // Ten steps make 0.2 s, past the footstep event at 0.1 s, so the looping source has been
    // started by now.
    Steps(10);
    ASSERT_TRUE(step->isPlaying());

    movement->SetIsCanMove(false);
    Steps(1);
    EXPECT_EQ(body->velocity(), glm::vec3(0.0f));
    EXPECT_TRUE(movement->IsMoving()) << "the auto-fire must not aim yet";
    EXPECT_EQ(Down(), State(StateAnim::Idle));
    EXPECT_EQ(Up(), State(StateAnim::Run)) << "the upper body keeps its state";
    EXPECT_FALSE(step->isPlaying());

    // Taken after the blocked step, so the ten steps that follow measure only drift while
    // standing.
    const glm::vec3 held = movement->transform().position();
    Steps(10);
    EXPECT_NEAR(glm::length(movement->transform().position() - held), 0.0f, 1e-5f);

    movement->SetIsCanMove(true);
    Steps(1);
    EXPECT_NEAR(body->velocity().x, kSpeed, 1e-4f);
}

struct FootstepCase {
    int soundEnable;
    bool playing;
};

class MovementFootsteps : public Movement, public ::testing::WithParamInterface<FootstepCase> {};

// The run state's event sits at 0.1 s. Three steps reach 0.06 s, where silence is expected for
// either setting; five more reach 0.16 s, where only the setting decides.
TEST_P(MovementFootsteps, TheRunAnimationPlaysStepsOnlyWithSoundOn) {
    // Written after SetUp has loaded and stepped the scene, so the setting must be looked up while
    // the game runs; a value kept from loading would miss it.
    save.store().SetInt("SoundEnable", GetParam().soundEnable);
    movement->GetMovementVector({0.0f, 1.0f});
    Steps(3);
    EXPECT_FALSE(step->isPlaying()) << "before the first footstep moment";
    Steps(5);
    EXPECT_EQ(step->isPlaying(), GetParam().playing);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovementFootsteps,
                         ::testing::Values(FootstepCase{1, true}, FootstepCase{0, false}));

// The footstep source loops and would go on by itself, so the step that sees the zero vector has
// to stop it as well as idle the legs and halt the body.
TEST_F(Movement, ReleasingTheStickIdlesTheLegsAndStopsTheStepsInTheSameStep) {
    save.store().SetInt("SoundEnable", 1);
    movement->GetMovementVector({0.0f, 1.0f});
    Steps(10);
    ASSERT_TRUE(step->isPlaying());
    ASSERT_EQ(Down(), State(StateAnim::Run));

    movement->GetMovementVector({0.0f, 0.0f});
    Steps(1);
    EXPECT_EQ(Down(), State(StateAnim::Idle));
    EXPECT_FALSE(step->isPlaying());
    EXPECT_FALSE(movement->IsMoving());
    EXPECT_EQ(body->velocity(), glm::vec3(0.0f));
}

TEST_F(Movement, TurnTowardTheCameraEndsFacingItAndCanBeStopped) {
    const glm::quat facingCamera = math::Euler(0.0f, 180.0f, 0.0f);
    movement->StartRotation();
    Steps(3);
    // The hero starts half a turn away from this rotation, so after three steps the angle must
    // have shrunk from 180 degrees without having passed the halfway mark.
    const float partway = math::Angle(movement->transform().rotation(), facingCamera);
    EXPECT_LT(partway, 180.0f);
    EXPECT_GT(partway, 90.0f);

    // Stopping freezes the hero where it is: ten more steps must leave the angle equal to partway,
    // and the turn can then be started again from there.
    movement->StopRotation();
    Steps(10);
    EXPECT_FLOAT_EQ(math::Angle(movement->transform().rotation(), facingCamera), partway);

    movement->StartRotation();
    // 600 steps are 12 s, ample for a turn that slows as it nears its end. The handle must then
    // report finished without a call to StopRotation.
    Steps(600);
    EXPECT_LT(math::Angle(movement->transform().rotation(), facingCamera), 0.2f);
    EXPECT_FALSE(movement->StartRotationHandle().IsRunning()) << "the turn ends by itself";
}

struct GroundCase {
    std::string name;
    float startHeight;
};

class MovementOnGround : public ::testing::TestWithParam<GroundCase> {};

// Setting the walking velocity must not cancel the fall. The box is 1 high and centred at -0.5, so
// its top is at 0 and the hero rests at height 1; the dropped case has 50 steps, one second, to
// come down 3 units while still covering 5 units forward.
TEST_P(MovementOnGround, WalksAtFullSpeedAndGravityStillHoldsItToTheGround) {
    Scene scene;
    // This hero has neither Animator nor AudioSource, so MovementPlayer also has to walk without
    // them.
    LoadScene(scene, R"(
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
        {"name": "Hero", "position": [0, )" +
                         std::to_string(GetParam().startHeight) + R"(, 0],
         "components": [
            {"type": "Rigidbody",
             "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true},
            {"type": "CapsuleCollider"},
            {"type": "MovementPlayer", "maximumSpeed": 5}]})");
    GameObject& hero = *scene.Find("Hero");
    hero.GetComponent<MovementPlayer>()->GetMovementVector({0.0f, 0.3f});
    for (int i = 0; i < 50; ++i)
        scene.Step(kStep);
    const glm::vec3 at = hero.transform().position();
    EXPECT_NEAR(at.z, 5.0f, 0.25f) << "speed 5 for one second";
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, 1.0f, 0.05f) << "standing on the ground";
}

INSTANTIATE_TEST_SUITE_P(Cases, MovementOnGround,
                         ::testing::Values(GroundCase{"Standing", 1.0f},
                                           GroundCase{"DroppedFromAbove", 4.0f}),
                         [](const auto& info) { return info.param.name; });

// The game's binding: the joystick's value event calls the hero's GetMovementVector, and the
// legs' run animation calls the footstep.
TEST(MovementScene, ADragOnTheStickWalksTheHeroThroughTheSceneBinding) {
    TempSave save;
    save.store().SetInt("SoundEnable", 1);
    Scene scene{SceneContext{save.get(), 1, 1}};
    // kHero ends without a comma, so the appended text begins with one to continue the same object
    // list.
    LoadScene(scene, std::string(kHero) + R"(,
        {"name": "Camera", "components": [{"type": "Camera"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
         "children": [
            {"name": "Stick", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                 "anchoredPosition": [540, 480], "sizeDelta": [1080, 960]},
                {"type": "UiImage", "colour": [1, 1, 1, 0]},
                {"type": "TouchDynamicJoystick", "TargetCamera": "Camera", "MaxRange": 120,
                 "canvas": "Canvas",
                 "JoystickValue": [{"target": "Hero", "component": "MovementPlayer",
                                    "operation": "GetMovementVector"}]}]}]})");
    UiSystem& ui = scene.System<UiSystem>();
    auto* body = scene.Find("Hero")->GetComponent<Rigidbody>();
    auto* step = scene.Find("Hero")->GetComponent<AudioSource>();

    // Press and move share x = 500 and differ only in y, so the walk has to run along +Z with no
    // sideways part. The step between them puts the two events in separate frames.
    ui.QueuePointer(0, {500, 300}, PointerPhase::Down);
    scene.Step(kStep);
    ui.QueuePointer(0, {500, 330}, PointerPhase::Move);  // a quarter of the range, up
    for (int i = 0; i < 10; ++i)
        scene.Step(kStep);
    EXPECT_NEAR(body->velocity().z, 5.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    EXPECT_TRUE(step->isPlaying());

    ui.QueuePointer(0, {500, 330}, PointerPhase::Up);
    scene.Step(kStep);  // the stick publishes (0, 0) after this frame's step
    // The movement sees the zero vector only in this step, which is why a release through the
    // stick takes two steps where a direct call takes one.
    scene.Step(kStep);
    EXPECT_EQ(body->velocity(), glm::vec3(0.0f));
    EXPECT_FALSE(step->isPlaying());
}

}  // namespace
}  // namespace stackfort
