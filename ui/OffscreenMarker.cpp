/*
 * Projects each tracked object to the screen every time the overlay calls Draw, clamps that point
 * to the allowed bounds, moves it off shown interface elements and draws the icon there. Whatever
 * distance remains between the icon and the projected point becomes the arrow's direction, so one
 * rule serves targets off screen, near an edge or under an element. Register fills the tracked
 * list and sets the single icon they share. Drawing needs a camera, which Start looks up and Draw
 * looks up again when it is missing. Projection counts Y upwards while the overlay counts it
 * downwards, so heights are flipped before use.
 */
#include "ui/OffscreenMarker.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "progress/Progress.h"

namespace stackfort {
namespace {

// Absolute pixels, whatever the screen's density.
constexpr float kSideMargin = 75.0f;
constexpr float kTopBottomMargin = 160.0f;
// The icon is this fraction of the view's height; the arrow is sized from the icon.
constexpr float kIconsPerHeight = 25.0f;
constexpr float kIconPerArrowWidth = 1.25f;
constexpr float kIconPerArrowHeight = 1.4f;
// A target this close (squared pixels) to the icon's held place counts as under it.
constexpr float kOnTargetSquared = 0.001f;
constexpr float kPlaneNudge = 0.00001f;

// lo below the range, hi above it: a screen too small for the margins still gets one place.
float ClampToBounds(float value, float lo, float hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

}  // namespace

void OffscreenMarker::Declare(Declaration<OffscreenMarker>& d) {
    d.Field("iconBuildings", &OffscreenMarker::iconBuildings)
        .Field("iconResource", &OffscreenMarker::iconResource)
        .Field("iconInteractionBuildingExchange", &OffscreenMarker::iconInteractionBuildingExchange)
        .Field("iconInteractionBuildingLeveling", &OffscreenMarker::iconInteractionBuildingLeveling)
        .Field("arrow", &OffscreenMarker::arrow)
        .Field("keepClearOf", &OffscreenMarker::keepClearOf)
        .Operation("Remove", &OffscreenMarker::Remove)
        .Operation("ActivateMarker", &OffscreenMarker::ActivateMarker)
        .Operation("DeactivateMarker", &OffscreenMarker::DeactivateMarker);
}

void OffscreenMarker::Awake() {
    // The overlay skips the callback while the marker is hidden.
    scene().System<UiSystem>().AddOverlay(*this, [this](Overlay& overlay) { Draw(overlay); });
}

void OffscreenMarker::Start() {
    Initialization();
}

void OffscreenMarker::Initialization() {
    // Runs again on a repeated camera lookup from Draw, so a finished tutorial hides the marker
    // then too.
    if (Progress::Of(*this).Get(keys::TutorialEnd) == 1) gameObject().SetActive(false);
    _camera = scene().FindObjectOfType<Camera>();
}

// The icon changes before the target is checked, so a null target still switches the icon of those
// already tracked. Values outside the named ones fall to the leveling icon.
void OffscreenMarker::Register(GameObject* target, TypeIcon typeIcon) {
    switch (typeIcon) {
        case TypeIcon::Resource:
            icon = iconResource;
            break;
        case TypeIcon::InteractionBuildingExchange:
            icon = iconInteractionBuildingExchange;
            break;
        case TypeIcon::Building:
            icon = iconBuildings;
            break;
        default:
            icon = iconInteractionBuildingLeveling;
            break;
    }
    if (!target) return;
    const bool tracked =
        std::any_of(_trackedObjects.begin(), _trackedObjects.end(),
                    [target](const Ref<GameObject>& ref) { return ref == target; });
    if (!tracked) _trackedObjects.emplace_back(target);
}

// Empties the list only; the icon and the object's active state stay as they are.
void OffscreenMarker::Remove() {
    _trackedObjects.clear();
}

void OffscreenMarker::ActivateMarker() {
    const Progress progress = Progress::Of(*this);
    // When either condition fails the marker keeps its current state; nothing is hidden here.
    if (progress.Get(keys::TutorialEnd) == 0 && progress.Get(keys::CheatsActivate) == 0)
        gameObject().SetActive(true);
}

void OffscreenMarker::DeactivateMarker() {
    gameObject().SetActive(false);
}

// A height of 1400 gives an icon of 56, a half of 28 and an arrow 44.8 wide and 40 high.
OffscreenMarker::Sizes OffscreenMarker::SizesFor(float screenHeight) {
    Sizes sizes;
    sizes.icon = screenHeight / kIconsPerHeight;
    sizes.half = sizes.icon / 2.0f;
    sizes.arrowWidth = sizes.icon / kIconPerArrowWidth;
    sizes.arrowHeight = sizes.icon / kIconPerArrowHeight;
    return sizes;
}

OffscreenMarker::Bounds OffscreenMarker::IconBounds(glm::vec2 screen) {
    const Sizes sizes = SizesFor(screen.y);
    // Room for half the icon plus the arrow's full height, since the arrow can point in any
    // direction. On 2000 by 1400 the inset is 68, giving bounds from (143, 228) to (1857, 1172).
    const float inset = sizes.half + sizes.arrowHeight;
    return {{inset + kSideMargin, inset + kTopBottomMargin},
            {screen.x - inset - kSideMargin, screen.y - inset - kTopBottomMargin}};
}

glm::vec3 OffscreenMarker::FixBehindCamera(glm::vec3 point) const {
    if (!_camera) return point;
    const glm::vec3 forward = _camera->transform().forward();
    // Signed distance from the camera's plane, negative behind it. At -3 the last return adds 6
    // times forward, leaving the point 3 in front with its sideways offset unchanged.
    const float ahead = math::Dot(point - _camera->transform().position(), forward);
    if (ahead > 0.0f) return point;
    // A point exactly in the plane has no depth to divide by in a perspective projection.
    if (ahead == 0.0f) return point + kPlaneNudge * forward;
    return point - 2.0f * ahead * forward;
}

void OffscreenMarker::Draw(Overlay& overlay) {
    if (!_camera) Initialization();
    if (!_camera || _trackedObjects.empty()) return;
    const glm::vec2 screen{static_cast<float>(_camera->pixelWidth()),
                           static_cast<float>(_camera->pixelHeight())};
    const Sizes sizes = SizesFor(screen.y);
    const Bounds bounds = IconBounds(screen);
    const std::vector<UiRect> clear = ShownKeepClear(screen);
    // Backwards, so the object registered first is drawn last and lies on top where icons overlap.
    // An empty reference is skipped but stays in the list.
    for (auto tracked = _trackedObjects.rbegin(); tracked != _trackedObjects.rend(); ++tracked) {
        if (const GameObject* target = tracked->get())
            DrawTarget(overlay, *target, screen, sizes, bounds, clear);
    }
}

std::vector<UiRect> OffscreenMarker::ShownKeepClear(glm::vec2 screen) const {
    std::vector<UiRect> clear;
    for (const Ref<RectTransform>& element : keepClearOf) {
        if (!element || !element->gameObject().activeInHierarchy()) continue;
        const UiRect rect = element->ScreenRect();  // origin at the lower left
        // The flip turns the element's top edge into the smallest Y: on a height of 1400, an
        // element from 100 to 300 becomes 1100 to 1300.
        clear.push_back({{rect.min.x, screen.y - rect.max().y}, rect.size});
    }
    return clear;
}

glm::vec2 OffscreenMarker::KeepClear(glm::vec2 centre, float half, const std::vector<UiRect>& clear,
                                     float screenHeight) {
    for (const UiRect& rect : clear) {
        // Strict comparisons, so an icon that only touches an edge is left alone, which is exactly
        // where the move below puts it.
        const bool covers = centre.x + half > rect.min.x && centre.x - half < rect.max().x &&
                            centre.y + half > rect.min.y && centre.y - half < rect.max().y;
        if (!covers) continue;
        // Only Y changes, and the next rectangle is tested against the moved centre. With a height
        // of 1400 and a half of 68, a centre at 1172 over a rectangle from 1100 to 1300 moves up
        // to 1032.
        centre.y = rect.center().y > screenHeight / 2.0f ? rect.min.y - half : rect.max().y + half;
    }
    return centre;
}

void OffscreenMarker::DrawTarget(Overlay& overlay, const GameObject& target, glm::vec2 screen,
                                 const Sizes& sizes, const Bounds& bounds,
                                 const std::vector<UiRect>& clear) const {
    const glm::vec3 projected =
        _camera->WorldToScreenPoint(FixBehindCamera(target.transform().position()));
    // The overlay's origin is the upper left, Y down.
    const glm::vec2 onScreen{projected.x, screen.y - projected.y};
    // The half passed includes the arrow's height, so the arrow stays clear of the elements as
    // well. This follows the clamp and may carry the icon outside the bounds.
    const glm::vec2 centre = KeepClear({ClampToBounds(onScreen.x, bounds.min.x, bounds.max.x),
                                        ClampToBounds(onScreen.y, bounds.min.y, bounds.max.y)},
                                       sizes.half + sizes.arrowHeight, clear, screen.y);
    overlay.DrawTexture(UiRect{centre - sizes.half, glm::vec2(sizes.icon)}, icon);
    // Zero when neither the clamp nor the elements moved the icon. The threshold also keeps a zero
    // vector from being normalized in DrawArrow.
    const glm::vec2 toward = onScreen - centre;
    if (math::Dot(toward, toward) > kOnTargetSquared) DrawArrow(overlay, centre, toward, sizes);
}

void OffscreenMarker::DrawArrow(Overlay& overlay, glm::vec2 iconCentre, glm::vec2 towardTarget,
                                const Sizes& sizes) const {
    const glm::vec2 d = math::Normalized(towardTarget);
    // Half an arrow beyond the icon's edge: with a half of 28 and a height of 40 the anchor is 48
    // out, and the arrow reaches from 28 to 68, the inset of IconBounds.
    const glm::vec2 anchor = iconCentre + (sizes.half + sizes.arrowHeight / 2.0f) * d;
    // Turns the texture's up (overlay -Y) onto d about the anchor, the texture centred there.
    const glm::mat4 turn{glm::vec4(-d.y, d.x, 0.0f, 0.0f), glm::vec4(-d.x, -d.y, 0.0f, 0.0f),
                         glm::vec4(0.0f, 0.0f, 1.0f, 0.0f),
                         glm::vec4(anchor.x, anchor.y, 0.0f, 1.0f)};
    const glm::mat4 centred = glm::translate(
        glm::mat4(1.0f), glm::vec3(-sizes.arrowWidth / 2.0f, -sizes.arrowHeight / 2.0f, 0.0f));
    const glm::mat4 saved = overlay.matrix();
    // The centring applies first, then the turn; swapped, the arrow would swing about its corner.
    // The old matrix is put back afterwards so the next icon is not drawn rotated.
    overlay.SetMatrix(turn * centred);
    overlay.DrawTexture(UiRect{glm::vec2(0.0f), {sizes.arrowWidth, sizes.arrowHeight}}, arrow);
    overlay.SetMatrix(saved);
}

}  // namespace stackfort
