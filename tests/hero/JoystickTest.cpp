/*
 * Feeds pointer events and keyboard directions to an on-screen stick in a small hand-built canvas
 * and checks the values it publishes, where it and its ring stand, its opacity and its hint. Build
 * wires the scene and runs one frame; after that a test queues input, steps the scene and compares
 * the last published value. The screen size, the keyboard flag and any saved key have to be set
 * before Build, because the stick starts up inside it. The fixture's temporary save carries the
 * record of the first move, which decides whether the hint shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "hero/TouchDynamicJoystick.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/InputState.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRange = 100.0f;
// An opacity other than 1 shows that the stick puts back the value it found, not simply full
// opacity.
constexpr float kIdleAlpha = 0.9f;
// The stick's own rectangle (canvas units): the lower half of a 1080 x 1920 canvas.
const glm::vec2 kStickHome{540.0f, 480.0f};

// With the anchors at the parent's lower left corner and the pivot in the middle, anchoredPosition
// is the centre of the rectangle measured from that corner. That lets the tests compare it
// directly with touch positions in canvas units.
RectTransform& AnchorLowerLeft(GameObject& object, glm::vec2 at, glm::vec2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
    rect.pivot = glm::vec2(0.5f);
    rect.anchoredPosition = at;
    rect.sizeDelta = size;
    return rect;
}

// A portrait canvas with the stick over its lower half, a ring, a knob and a hint; every value
// the stick publishes is kept.
class Joystick : public ::testing::Test {
protected:
    void Build(bool withCamera = true) {
        GameObject& cameraObject = scene.CreateObject("Camera");
        auto& camera = cameraObject.AddComponent<Camera>();

        GameObject& canvasObject = scene.CreateObject("Canvas");
        canvas = &canvasObject.AddComponent<Canvas>();
        canvasObject.AddComponent<RectTransform>();

        back = &scene.CreateObject("Back", &canvasObject.transform());
        AnchorLowerLeft(*back, {0, 0}, {200, 200});
        // The ring is brought to the touch, so it is kept from being a pointer target itself; the
        // stick has to receive the touch.
        back->AddComponent<UiImage>().raycastTarget = false;

        GameObject& stickObject = scene.CreateObject("Stick", &canvasObject.transform());
        rect = &AnchorLowerLeft(stickObject, kStickHome, {1080, 960});
        // Fully transparent, but still an image on the stick's rectangle, which gives touches
        // something to land on. The rectangle spans 0 to 1080 across and 0 to 960 up, so the
        // touches in these tests begin inside it.
        stickObject.AddComponent<UiImage>().colour = glm::vec4(0.0f);
        group = &stickObject.AddComponent<CanvasGroup>();
        group->alpha = kIdleAlpha;
        knob = &scene.CreateObject("Knob", &stickObject.transform());
        knob->SetActive(false);
        hint = &scene.CreateObject("Hint", &canvasObject.transform());
        keysHint = &scene.CreateObject("Keys", &hint->transform());
        // The flag is passed on before Activate, so a test that wants no keyboard must clear
        // hasKeyboard before it calls Build.
        scene.System<InputState>().SetHasKeyboard(hasKeyboard);

        stick = &stickObject.AddComponent<TouchDynamicJoystick>();
        if (withCamera) stick->TargetCamera = &camera;
        stick->MaxRange = kRange;
        stick->canvas = canvas;
        stick->JoystickBackImage = back->GetComponent<RectTransform>();
        stick->JoystickKnobImage = back->GetComponent<UiImage>();
        stick->KnobDynamic = knob;
        stick->iconJoystick = hint;
        stick->keyboardHint = keysHint;
        // Listening starts before activation, so values published during Build are kept too; a
        // test that counts publications has to clear the list first.
        stick->JoystickValue.AddListener([this](glm::vec2 value) { published.push_back(value); });
        scene.Activate();
        scene.Step(kFrame);
    }

    // Positions are in pixels. Tests that leave the screen size alone use them as canvas units,
    // which works because the scale there is 1. Each event gets a frame of its own, and the same
    // pointer id 0 makes successive calls one touch.
    void Pointer(glm::vec2 pixels, PointerPhase phase) {
        ui.QueuePointer(0, pixels, phase);
        scene.Step(kFrame);
    }
    // Before anything is published this gives (-9, -9), which lies outside the stick's range of -1
    // to 1 and so cannot pass for a real value or for rest.
    glm::vec2 Last() const { return published.empty() ? glm::vec2(-9.0f) : published.back(); }

    // The order of these members matters: the scene is built from the save and ui refers to a
    // system inside the scene. Destruction runs the other way, so the save outlives the scene.
    TempSave save;
    Scene scene{SceneContext{save.get()}};
    UiSystem& ui = scene.System<UiSystem>();
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    GameObject* back = nullptr;
    GameObject* knob = nullptr;
    GameObject* hint = nullptr;
    GameObject* keysHint = nullptr;
    bool hasKeyboard = true;
    TouchDynamicJoystick* stick = nullptr;
    std::vector<glm::vec2> published;
};

struct DragCase {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    std::string name;
    glm::vec2 screen;  // pixels; the canvas stays 1080 units wide
    glm::vec2 offset;  // canvas units from the touch
    glm::vec2 value;
    glm::vec2 knobOffset;
};

class JoystickDrag : public Joystick, public ::testing::WithParamInterface<DragCase> {};

TEST_P(JoystickDrag, ValueAndKnobFollowTheDragWithinMaxRange) {
    const DragCase& c = GetParam();
    // The screen size must come before Build so that the scale factor read below belongs to this
    // screen. At 2160 pixels wide the scale is 2, and the touch at 300 units is sent as pixel 600.
    ui.SetScreenSize(c.screen);
    Build();
    const float scale = canvas->scaleFactor();
    const glm::vec2 touch{300.0f, 300.0f};  // canvas units
    Pointer(touch * scale, PointerPhase::Down);
    EXPECT_EQ(Last(), glm::vec2(0.0f)) << "a touch alone does not steer";
    // The drag is cut to a length of 100 and divided by 100 for the value. 200 to the right gives
    // value 1 and knob offset 100; (50, -25) is inside the circle and gives (0.5, -0.25) with the
    // knob right under the finger.
    Pointer((touch + c.offset) * scale, PointerPhase::Move);

    EXPECT_NEAR(Last().x, c.value.x, 1e-5f);
    EXPECT_NEAR(Last().y, c.value.y, 1e-5f);
    EXPECT_NEAR(rect->anchoredPosition.x, touch.x + c.knobOffset.x, 1e-3f);
    EXPECT_NEAR(rect->anchoredPosition.y, touch.y + c.knobOffset.y, 1e-3f);
    EXPECT_LE(glm::length(Last()), 1.0f + 1e-5f);
}

// One coordinate of the point at 45 degrees on the circle of radius 100, about 70.71. Limiting
// each axis separately would give 100 instead, and a value longer than 1.
const float kDiagonal = kRange / std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, JoystickDrag,
    ::testing::Values(
        DragCase{"TwiceMaxRangeRight", {1080, 1920}, {2 * kRange, 0}, {1, 0}, {kRange, 0}},
        DragCase{
            "TwiceMaxRangeRightOnADenseScreen", {2160, 3840}, {2 * kRange, 0}, {1, 0}, {kRange, 0}},
        DragCase{"DiagonalBeyondTheRadius",
                 {1080, 1920},
                 {3 * kRange, 3 * kRange},
                 {0.70710677f, 0.70710677f},
                 {kDiagonal, kDiagonal}},
        DragCase{"InsideTheRadius", {1080, 1920}, {50, -25}, {0.5f, -0.25f}, {50, -25}},
        DragCase{"OnePixelHasNoDeadZone", {1080, 1920}, {0, 1}, {0, 0.01f}, {0, 1}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Joystick, TouchPlacesTheRingAndReleaseRestoresPositionAndOpacity) {
    Build();
    EXPECT_FALSE(back->activeSelf()) << "the ring waits for a touch";
    EXPECT_TRUE(hint->activeSelf());

    Pointer({300, 300}, PointerPhase::Down);
    EXPECT_TRUE(back->activeSelf());
    EXPECT_EQ(back->GetComponent<RectTransform>()->anchoredPosition, glm::vec2(300, 300));
    EXPECT_TRUE(knob->activeSelf());
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_FLOAT_EQ(group->alpha, stick->PressedOpacity);

    Pointer({380, 300}, PointerPhase::Move);
    EXPECT_NEAR(Last().x, 0.8f, 1e-5f);
    Pointer({380, 300}, PointerPhase::Up);

    EXPECT_EQ(Last(), glm::vec2(0.0f));
    EXPECT_EQ(rect->anchoredPosition, kStickHome);
    EXPECT_FLOAT_EQ(group->alpha, kIdleAlpha);
    EXPECT_FALSE(back->activeSelf());
    EXPECT_FALSE(knob->activeSelf());

    // This second touch is away from the first one and is there to show that a new press does not
    // bring the hint back.
    Pointer({700, 200}, PointerPhase::Down);
    EXPECT_FALSE(hint->activeSelf()) << "the hint does not come back";
}

TEST_F(Joystick, WithoutRestoreTheStickStaysWhereTheTouchBegan) {
    Build();
    stick->RestorePosition = false;
    Pointer({300, 300}, PointerPhase::Down);
    Pointer({350, 300}, PointerPhase::Move);
    Pointer({350, 300}, PointerPhase::Up);
    // The drag offset of 50 is dropped on release even here: the stick rests at 300, where the
    // touch began, not at 350 and not at its home.
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(300, 300));
    EXPECT_EQ(Last(), glm::vec2(0.0f));
}

TEST_F(Joystick, ReleasedByTheGameMidDragItStopsAndIgnoresTheRestOfThatTouch) {
    Build();
    Pointer({300, 300}, PointerPhase::Down);
    Pointer({400, 300}, PointerPhase::Move);
    ASSERT_EQ(Last(), glm::vec2(1, 0));

    stick->Release();  // the game pausing or losing focus
    scene.Step(kFrame);
    EXPECT_EQ(Last(), glm::vec2(0.0f));
    // No Up was sent, so this move still belongs to the touch that was let go. If the stick still
    // followed it, the value would be (0, 1).
    Pointer({300, 400}, PointerPhase::Move);
    EXPECT_EQ(Last(), glm::vec2(0.0f));
    EXPECT_FLOAT_EQ(group->alpha, kIdleAlpha);
}

struct AxisCase {
    bool horizontal;
    bool vertical;
    glm::vec2 published;  // after a drag to (1, 1) * MaxRange / 2
};

class JoystickAxes : public Joystick, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(JoystickAxes, DisabledAxesAreNotPublished) {
    const AxisCase& c = GetParam();
    Build();
    stick->HorizontalAxisEnabled = c.horizontal;
    stick->VerticalAxisEnabled = c.vertical;
    // Drops what Build published, so an empty list below means that neither the touch nor the drag
    // published anything.
    published.clear();
    Pointer({300, 300}, PointerPhase::Down);
    Pointer({350, 350}, PointerPhase::Move);
    // With both axes off there is no last value to compare, so the published field of that case is
    // not used.
    if (!c.horizontal && !c.vertical) {
        EXPECT_TRUE(published.empty()) << "nothing reaches the hero";
        return;
    }
    EXPECT_EQ(Last(), c.published);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoystickAxes,
                         ::testing::Values(AxisCase{true, true, {0.5f, 0.5f}},
                                           AxisCase{true, false, {0.5f, 0.0f}},
                                           AxisCase{false, true, {0.0f, 0.5f}},
                                           AxisCase{false, false, {}}));

TEST_F(Joystick, KeyboardSteersWhileIdleAndATouchWins) {
    Build();
    InputState& input = scene.System<InputState>();
    // The direction stays set in InputState until it is changed, so the key counts as held
    // throughout the touch below. That is what makes the zero after the touch a proof of priority.
    input.SetKeyboardStick({0.0f, 1.0f});
    scene.Step(kFrame);
    EXPECT_EQ(Last(), glm::vec2(0, 1));

    Pointer({300, 300}, PointerPhase::Down);
    EXPECT_EQ(Last(), glm::vec2(0.0f)) << "the touch in progress wins";
    Pointer({250, 300}, PointerPhase::Move);
    EXPECT_EQ(Last(), glm::vec2(-0.5f, 0.0f));

    Pointer({250, 300}, PointerPhase::Up);
    scene.Step(kFrame);
    EXPECT_EQ(Last(), glm::vec2(0, 1)) << "the keyboard again once the touch ends";
    input.SetKeyboardStick({0.0f, 0.0f});
    scene.Step(kFrame);
    EXPECT_EQ(Last(), glm::vec2(0.0f));
}

TEST_F(Joystick, TheHintNamesTheKeysOnlyWhereThereIsAKeyboard) {
    hasKeyboard = false;
    Build();
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(keysHint->activeSelf());
}

TEST_F(Joystick, TheHintGoesOnceTheKeyboardMovesTheHeroAndStaysGone) {
    Build();
    EXPECT_TRUE(keysHint->activeSelf());
    InputState& input = scene.System<InputState>();
    scene.Step(kFrame);
    EXPECT_TRUE(hint->activeSelf()) << "standing still keeps it";
    input.SetKeyboardStick({1.0f, 0.0f});
    scene.Step(kFrame);
    EXPECT_FALSE(hint->activeSelf());
    input.SetKeyboardStick({0.0f, 0.0f});
    scene.Step(kFrame);
    EXPECT_FALSE(hint->activeSelf());
}

enum class Device { Touch, Keys };

class JoystickFirstMove : public Joystick, public ::testing::WithParamInterface<Device> {};

TEST_P(JoystickFirstMove, TheHintGoesAndTheSaveKeepsItGoneForLaterGames) {
    Build();
    EXPECT_FALSE(save.store().HasKey("TutorialJoystick")) << "nothing saved before a move";
    if (GetParam() == Device::Touch) {
        // A press without a drag already counts as the first move here, although its value is
        // still zero.
        Pointer({300, 300}, PointerPhase::Down);
    } else {
        scene.System<InputState>().SetKeyboardStick({0.0f, -1.0f});
        scene.Step(kFrame);
    }
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_EQ(save.store().GetInt("TutorialJoystick"), 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, JoystickFirstMove, ::testing::Values(Device::Touch, Device::Keys),
                         [](const auto& info) {
                             return std::string(info.param == Device::Touch ? "Touch" : "Keys");
                         });

TEST_F(Joystick, AfterAnEarlierGamesMoveTheHintIsGoneFromTheStart) {
    // Stored before Build so that the stick finds it when it starts. This is the same key and
    // value that the first move writes in the test above.
    save.store().SetInt("TutorialJoystick", 1);
    Build();
    EXPECT_FALSE(hint->activeSelf());
    Pointer({300, 300}, PointerPhase::Down);
    Pointer({350, 300}, PointerPhase::Move);
    EXPECT_EQ(Last(), glm::vec2(0.5f, 0.0f)) << "the stick steers as ever";
}

TEST_F(Joystick, DisabledMidTouchItLetsGo) {
    Build();
    Pointer({300, 300}, PointerPhase::Down);
    Pointer({400, 300}, PointerPhase::Move);
    // No frame is stepped between this call and the checks, so the value and the pressed state
    // must be cleared within the call itself.
    stick->SetEnabled(false);
    EXPECT_EQ(stick->Value(), glm::vec2(0.0f));
    EXPECT_FALSE(stick->IsPressed());
    stick->SetEnabled(true);
    // The stick was disabled while it showed its pressed opacity; enabling it again must not take
    // that for the idle one.
    EXPECT_FLOAT_EQ(group->alpha, kIdleAlpha) << "the idle opacity is not lost";
}

// A scene file without the camera does not load (the game's scene tests); a stick built in code
// without one still steers.
TEST_F(Joystick, AStickBuiltWithoutACameraStillSteers) {
    Build(/*withCamera=*/false);
    Pointer({300, 300}, PointerPhase::Down);
    Pointer({400, 300}, PointerPhase::Move);
    EXPECT_EQ(Last(), glm::vec2(1, 0));
}

TEST_F(Joystick, AxisValueIsTheSignedFractionOfMaxRange) {
    Build();
    stick->MaxRange = 2.0f;
    EXPECT_FLOAT_EQ(stick->EvaluateInputValue(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(stick->EvaluateInputValue(-1.0f), -0.5f);
    // -7 / 2 is -3.5, which is limited to -1.
    EXPECT_FLOAT_EQ(stick->EvaluateInputValue(-7.0f), -1.0f);
    // Negative zero compares equal to zero, so an ordinary comparison would miss it and the sign
    // bit is read instead.
    EXPECT_FALSE(std::signbit(stick->EvaluateInputValue(0.0f))) << "zero is +0";
    // A plain division by this range would give infinity; zero is expected instead.
    stick->MaxRange = 0.0f;
    EXPECT_FLOAT_EQ(stick->EvaluateInputValue(3.0f), 0.0f) << "no range, no value";
}

}  // namespace
}  // namespace stackfort
