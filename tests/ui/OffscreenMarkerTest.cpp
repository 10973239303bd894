/*
 * Tests the marker that draws an icon over a tracked target, or holds it at the edge of the view
 * with an arrow when the target projects outside the icon's bounds. The fixture builds a camera
 * and a marker; tests register targets, step a frame and read the UI overlay's draw list, icon
 * first and arrow second. Save flags and the presence of a camera decide whether anything is
 * drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "tests/progress/TempSave.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// On a 1920 x 1080 view: the icon's size and half size, the arrow's size, and the bounds of
// the icon's centre.
constexpr float kIcon = 43.2f;
constexpr float kHalf = 21.6f;
constexpr float kArrowWidth = 34.56f;
constexpr float kArrowHeight = 43.2f / 1.4f;
// The arrow lies beyond the icon's edge, so the bounds leave room for half an icon and an arrow's
// height: 21.6 + 30.857 = 52.457 px. Adding 75 px gives 127.457 at the sides, adding 160 px gives
// 212.457 above and below.
constexpr float kMinX = 127.457f, kMaxX = 1792.543f, kMinY = 212.457f, kMaxY = 867.543f;

// A landscape camera at the origin looking along +Z, the marker with its five textures.
class Marker : public ::testing::Test {
protected:
    // The marker's fields are set before Activate, and the Step runs its first frame. Save flags
    // it must see at startup have to be written before this call.
    void Build(bool withCamera = true) {
        if (withCamera) AddCamera();
        GameObject& object = scene.CreateObject("Marker");
        marker = &object.AddComponent<OffscreenMarker>();
        marker->iconBuildings = "icon_building";
        marker->iconResource = "icon_resource";
        marker->iconInteractionBuildingExchange = "icon_exchange";
        marker->iconInteractionBuildingLeveling = "icon_leveling";
        marker->arrow = "arrow";
        scene.Activate();
        scene.Step(kFrame);
    }
    void AddCamera() {
        camera = &scene.CreateObject("Camera").AddComponent<Camera>();
        camera->SetPixelSize(1920, 1080);
    }
    GameObject& Target(glm::vec3 at) {
        GameObject& target = scene.CreateObject("Target" + std::to_string(++targets));
        target.transform().SetPosition(at);
        return target;
    }
    // Steps before reading, so changes a test has just made are drawn. The reference is to the
    // overlay's own list.
    const std::vector<OverlayDraw>& Frame() {
        scene.Step(kFrame);
        return ui.overlay().draws();
    }

    TempSave save;
    Scene scene{SceneContext{save.get(), 1, 1}};
    UiSystem& ui = scene.System<UiSystem>();
    Camera* camera = nullptr;
    OffscreenMarker* marker = nullptr;
    int targets = 0;
};

TEST(MarkerBounds, KeepTheIconAndArrowInsideTheMargins) {
    const OffscreenMarker::Bounds bounds = OffscreenMarker::IconBounds({1920, 1080});
    EXPECT_NEAR(bounds.min.x, kMinX, 1e-2f);
    EXPECT_NEAR(bounds.max.x, kMaxX, 1e-2f);
    EXPECT_NEAR(bounds.min.y, kMinY, 1e-2f);
    EXPECT_NEAR(bounds.max.y, kMaxY, 1e-2f);
}

glm::vec2 Apply(const glm::mat4& matrix, glm::vec2 point) {
    const glm::vec4 mapped = matrix * glm::vec4(point, 0.0f, 1.0f);
    return {mapped.x, mapped.y};
}

struct PlaceCase {
    std::string name;
    glm::vec3 target;
    glm::vec2 iconCentre;  // overlay pixels, origin upper left
    bool arrow;
    glm::vec2 arrowDirection;  // where the arrow's top points; (0, 0): toward the target
};

class MarkerPlacement : public Marker, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MarkerPlacement, IconIsOverTheTargetOrHeldAtTheEdgeWithAnArrow) {
    const PlaceCase& c = GetParam();
    Build();
    marker->Register(&Target(c.target), TypeIcon::Building);
    const std::vector<OverlayDraw> draws = Frame();
    ASSERT_EQ(draws.size(), c.arrow ? 2u : 1u);

    const OverlayDraw& icon = draws[0];
    EXPECT_EQ(icon.texture, "icon_building");
    // With an identity matrix the icon's rect is already in overlay pixels; the arrow's must be
    // mapped through its matrix.
    EXPECT_EQ(icon.matrix, glm::mat4(1.0f));
    EXPECT_NEAR(icon.rect.center().x, c.iconCentre.x, 0.05f);
    EXPECT_NEAR(icon.rect.center().y, c.iconCentre.y, 0.05f);
    EXPECT_NEAR(icon.rect.size.x, kIcon, 1e-3f);
    EXPECT_NEAR(icon.rect.size.y, kIcon, 1e-3f);
    if (!c.arrow) return;

    const OverlayDraw& arrow = draws[1];
    EXPECT_EQ(arrow.texture, "arrow");
    EXPECT_NEAR(arrow.rect.size.x, kArrowWidth, 1e-3f);
    EXPECT_NEAR(arrow.rect.size.y, kArrowHeight, 1e-3f);
    const glm::vec3 seen = camera->WorldToScreenPoint(marker->FixBehindCamera(c.target));
    // Screen points have Y up and the overlay has Y down, hence 1080 - y. Targets behind the
    // camera are compared by their mirrored position.
    const glm::vec2 towardTarget = glm::vec2(seen.x, 1080.0f - seen.y) - c.iconCentre;
    const glm::vec2 direction =
        c.arrowDirection == glm::vec2(0.0f) ? glm::normalize(towardTarget) : c.arrowDirection;
    EXPECT_GT(glm::dot(direction, towardTarget), 0.0f);
    // The arrow's centre sits just outside the icon on the target's side ...
    const glm::vec2 centre = Apply(arrow.matrix, arrow.rect.center());
    // Half an icon plus half an arrow is 21.6 + 15.43 = 37.03 px, so FarRight expects the arrow's
    // centre at x = 1829.57.
    const glm::vec2 expected = c.iconCentre + (kHalf + kArrowHeight / 2) * direction;
    EXPECT_NEAR(centre.x, expected.x, 0.05f);
    EXPECT_NEAR(centre.y, expected.y, 0.05f);
    // ... and its top edge's middle is the point nearest the target.
    const glm::vec2 top = Apply(arrow.matrix, {kArrowWidth / 2, 0.0f});
    // The unmapped arrow is taken to start at (0, 0), so its top middle is (17.28, 0) and the
    // matrix does all the turning and moving.
    const glm::vec2 pointing = glm::normalize(top - centre);
    EXPECT_NEAR(pointing.x, direction.x, 1e-3f);
    EXPECT_NEAR(pointing.y, direction.y, 1e-3f);
    EXPECT_NEAR(glm::distance(top, centre), kArrowHeight / 2, 1e-3f) << "not stretched";
}

const glm::vec2 kRight{1, 0}, kLeft{-1, 0}, kUp{0, -1};

// At depth 10 one world unit covers 540 / 5.7735 = 93.53 px, so FarRight projects about 9353 px
// right of centre and is held at kMaxX. The corner case gives no direction, as both coordinates
// are held and the slope depends on the target.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerPlacement,
    ::testing::Values(
        PlaceCase{"Centre", {0, 0, 10}, {960, 540}, false, {}},
        // tan 30 deg * 10 world units up is the top edge; half of that is 270 px above centre.
        PlaceCase{"OnScreenOffCentre", {0, 5.7735f * 0.5f, 10}, {960, 270}, false, {}},
        PlaceCase{"FarRight", {100, 0, 10}, {kMaxX, 540}, true, kRight},
        PlaceCase{"AboveTheTopMargin", {0, 100, 10}, {960, kMinY}, true, kUp},
        PlaceCase{"BelowAndLeftInTheCorner", {-100, -100, 10}, {kMinX, kMaxY}, true, {}},
        // Behind the camera and to its right: mirrored to the front, so still on the right.
        PlaceCase{"BehindAndRight", {100, 0, -10}, {kMaxX, 540}, true, kRight},
        PlaceCase{"BehindAndLeft", {-100, 0, -10}, {kMinX, 540}, true, kLeft},
        // Exactly in the camera's plane: nudged in front, far off to the right.
        PlaceCase{"InTheCameraPlane", {10, 0, 0}, {kMaxX, 540}, true, kRight}),
    [](const auto& info) { return info.param.name; });

// The depth is reflected and the side kept: (5, 0, -10) becomes (5, 0, 10), which projects to
// about 960 + 468 = 1428 px. That is inside the bounds, so there is no arrow. A point already in
// front is left unchanged.
TEST_F(Marker, BehindTheCameraStaysOnItsSideInsteadOfJumpingAcross) {
    Build();
    // Slightly behind and to the right: naively projected it would land on the left half.
    marker->Register(&Target({5, 0, -10}), TypeIcon::Resource);
    const std::vector<OverlayDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_GT(draws[0].rect.center().x, 960.0f);
    EXPECT_NEAR(draws[0].rect.center().y, 540.0f, 0.05f);
    const glm::vec3 mirrored = marker->FixBehindCamera({5, 0, -10});
    EXPECT_NEAR(mirrored.z, 10.0f, 1e-4f);
    EXPECT_NEAR(mirrored.x, 5.0f, 1e-4f);
    EXPECT_NEAR(marker->FixBehindCamera({3, 1, 0}).z, 0.00001f, 1e-7f);
    EXPECT_EQ(marker->FixBehindCamera({3, 1, 2}), glm::vec3(3, 1, 2));
}

// The destroyed target would add one draw at the centre, making three with the other's icon and
// arrow.
TEST_F(Marker, DestroyedTargetIsSkipped) {
    Build();
    GameObject& gone = Target({0, 0, 10});
    marker->Register(&gone, TypeIcon::Building);
    marker->Register(&Target({100, 0, 10}), TypeIcon::Building);
    scene.Destroy(gone);
    scene.Step(kFrame);  // destruction takes effect at the end of this frame
    const std::vector<OverlayDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 2u) << "only the remaining target and its arrow";
    EXPECT_NEAR(draws[0].rect.center().x, kMaxX, 0.05f);
}

struct EdgeCase {
    float screenX;  // where the target projects, pixels
    float iconX;
    bool arrow;
};

class MarkerSideMargin : public Marker, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(MarkerSideMargin, TheArrowAppearsOnlyOnceTheTargetLeavesTheBounds) {
    const EdgeCase& c = GetParam();
    Build();
    // A target on the ray through the wanted pixel projects back to that pixel. At mid-height only
    // the side bounds matter.
    const ScreenRay ray = camera->ScreenPointToRay({c.screenX, 540.0f});
    marker->Register(&Target(ray.GetPoint(20.0f)), TypeIcon::Building);
    const std::vector<OverlayDraw> draws = Frame();
    ASSERT_EQ(draws.size(), c.arrow ? 2u : 1u);
    EXPECT_NEAR(draws[0].rect.center().x, c.iconX, 0.05f);
}

// Each pair straddles a bound: 130 is inside 127.457 and stays, while 120 is outside and is held
// there with an arrow. 1790 and 1800 do the same around 1792.543.
INSTANTIATE_TEST_SUITE_P(Cases, MarkerSideMargin,
                         ::testing::Values(EdgeCase{130.0f, 130.0f, false},
                                           EdgeCase{120.0f, kMinX, true},
                                           EdgeCase{1790.0f, 1790.0f, false},
                                           EdgeCase{1800.0f, kMaxX, true}));

struct IconCase {
    TypeIcon type;
    std::string texture;
};

class MarkerIcons : public Marker, public ::testing::WithParamInterface<IconCase> {};

TEST_P(MarkerIcons, RegisteringTwiceTracksOnceWithTheLastIcon) {
    Build();
    GameObject& target = Target({0, 0, 10});
    marker->Register(&target, TypeIcon::Building);
    marker->Register(&target, GetParam().type);
    EXPECT_EQ(marker->TrackedObjects().size(), 1u);
    const std::vector<OverlayDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, GetParam().texture);
}

// The value 9, cast to the enum, is expected to draw the same icon as InteractionBuildingLeveling.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerIcons,
    ::testing::Values(IconCase{TypeIcon::Resource, "icon_resource"},
                      IconCase{TypeIcon::Building, "icon_building"},
                      IconCase{TypeIcon::InteractionBuildingExchange, "icon_exchange"},
                      IconCase{TypeIcon::InteractionBuildingLeveling, "icon_leveling"},
                      IconCase{static_cast<TypeIcon>(9), "icon_leveling"}));

// The null target is registered after Remove, when the list is known to be empty, so any entry
// found would be the null one.
TEST_F(Marker, RemoveEmptiesTheListAndNothingIsDrawn) {
    Build();
    marker->Register(&Target({0, 0, 10}), TypeIcon::Building);
    marker->Remove();
    EXPECT_TRUE(Frame().empty());
    marker->Register(nullptr, TypeIcon::Resource);
    EXPECT_TRUE(marker->TrackedObjects().empty()) << "no target, nothing tracked";
}

// The flags are raised one at a time, so each is shown to block ActivateMarker by itself. The
// target is registered only at the start, yet the last frame draws it: hiding the marker keeps its
// tracked list.
TEST_F(Marker, HiddenMarkerDrawsNothingAndShowsOnlyDuringTheTutorial) {
    Build();
    marker->Register(&Target({0, 0, 10}), TypeIcon::Building);
    marker->DeactivateMarker();
    EXPECT_TRUE(Frame().empty());

    save.store().SetInt("CheatsActivate", 1);
    marker->ActivateMarker();
    EXPECT_FALSE(marker->gameObject().activeSelf()) << "cheats keep it hidden";
    save.store().SetInt("CheatsActivate", 0);
    save.store().SetInt("TutorialEnd", 1);
    marker->ActivateMarker();
    EXPECT_FALSE(marker->gameObject().activeSelf()) << "the tutorial is over";
    save.store().SetInt("TutorialEnd", 0);
    marker->ActivateMarker();
    EXPECT_TRUE(marker->gameObject().activeSelf());
    EXPECT_EQ(Frame().size(), 1u);
}

// The flag is saved first because Build already runs the first frame, and no further frame is
// stepped before the check.
TEST_F(Marker, HiddenOnTheFirstFrameOnceTheTutorialHasEnded) {
    save.store().SetInt("TutorialEnd", 1);
    Build();
    EXPECT_FALSE(marker->gameObject().activeSelf());
}

// The target is registered once, before any camera exists, so the later draw shows that tracking
// survives the wait and a late camera is picked up.
TEST_F(Marker, WithoutACameraNothingIsDrawnUntilOneAppears) {
    Build(/*withCamera=*/false);
    marker->Register(&Target({0, 0, 10}), TypeIcon::Building);
    EXPECT_TRUE(Frame().empty());
    AddCamera();
    const std::vector<OverlayDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NEAR(draws[0].rect.center().x, 960.0f, 0.05f);
}

}  // namespace
}  // namespace stackfort

namespace stackfort {
namespace {

struct ClearCase {
    const char* name;
    glm::vec2 centre;
    glm::vec2 expected;
};

class MarkerKeepsClear : public ::testing::TestWithParam<ClearCase> {};

// The move hint at the bottom of a 540 x 960 view (overlay coordinates, Y down), and a banner of
// the same size at the top.
TEST_P(MarkerKeepsClear, OfTheElementsItMustNotCover) {
    // Each rect is a corner and a size: the hint spans x 100 to 440 and y 800 to 880, the banner y
    // 20 to 60.
    const std::vector<UiRect> clear{{{100, 800}, {340, 80}}, {{100, 20}, {340, 40}}};
    EXPECT_EQ(OffscreenMarker::KeepClear(GetParam().centre, 30.0f, clear, 960.0f),
              GetParam().expected);
}

// With a half size of 30, above the hint is 800 - 30 = 770 and below the banner is 60 + 30 = 90.
// At y = 790 the icon reaches down to 820, over the hint; at x = 60 it reaches only 90, short of
// 100, and stays.
INSTANTIATE_TEST_SUITE_P(
    Places, MarkerKeepsClear,
    ::testing::Values(ClearCase{"OnTheHintGoesAboveIt", {270, 840}, {270, 770}},
                      ClearCase{"TouchingTheHintsTopGoesAboveIt", {120, 790}, {120, 770}},
                      ClearCase{"BesideTheHintStays", {60, 840}, {60, 840}},
                      ClearCase{"AboveTheHintStays", {270, 700}, {270, 700}},
                      ClearCase{"OnTheTopElementGoesBelowIt", {300, 40}, {300, 90}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stackfort
