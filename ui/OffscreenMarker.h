#pragma once

// The guidance marker: an icon drawn in the overlay over the object the player should go to
// next. A target off screen, or too near the edge, holds the icon inside a margin along the
// edge with an arrow beside it pointing at the target. The hero's guidance chooses the target;
// this only tracks and draws it. The marker's own object switches drawing on and off.

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace stackfort {

class Camera;
class Overlay;
class RectTransform;

enum class TypeIcon {
    Resource = 0,
    Building = 1,
    InteractionBuildingExchange = 2,
    InteractionBuildingLeveling = 3
};
constexpr std::array<const char*, 4> EnumNames(TypeIcon) {
    return {"Resource", "Building", "InteractionBuildingExchange", "InteractionBuildingLeveling"};
}

class OffscreenMarker : public Component {
public:
    static constexpr std::string_view kTypeName = "OffscreenMarker";
    static void Declare(Declaration<OffscreenMarker>& d);

    void Awake() override;
    void Start() override;

    // Tracks target (once) and makes typeIcon's texture the icon of every tracked object.
    void Register(GameObject* target, TypeIcon typeIcon);
    void Remove();
    // Shown only while the guidance tutorial lasts and cheats are off.
    void ActivateMarker();
    void DeactivateMarker();

    const std::vector<Ref<GameObject>>& TrackedObjects() const { return _trackedObjects; }
    const std::string& Icon() const { return icon; }

    // Where the icon's centre may go on a view of `screen` pixels (overlay coordinates): its
    // size and its arrow's keep it 75 pixels from the sides and 160 from the top and bottom.
    struct Bounds {
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
    };
    static Bounds IconBounds(glm::vec2 screen);
    // An icon of `half` size centred at `centre` moved off every rectangle of `clear` (overlay
    // coordinates) it would cover: above one in the lower half of the screen, below one in the
    // upper half.
    static glm::vec2 KeepClear(glm::vec2 centre, float half, const std::vector<UiRect>& clear,
                               float screenHeight);
    // A point behind the camera mirrored through the camera's plane to the front; a point in
    // the plane nudged forward; a point in front unchanged.
    glm::vec3 FixBehindCamera(glm::vec3 point) const;

    // Scene-configured textures.
    std::string iconBuildings;
    std::string iconResource;
    std::string iconInteractionBuildingExchange;
    std::string iconInteractionBuildingLeveling;
    std::string arrow;

private:
    struct Sizes {
        float icon = 0.0f;
        float half = 0.0f;
        float arrowWidth = 0.0f;
        float arrowHeight = 0.0f;
    };
    static Sizes SizesFor(float screenHeight);

    void Initialization();
    void Draw(Overlay& overlay);
    void DrawTarget(Overlay& overlay, const GameObject& target, glm::vec2 screen,
                    const Sizes& sizes, const Bounds& bounds,
                    const std::vector<UiRect>& clear) const;
    void DrawArrow(Overlay& overlay, glm::vec2 iconCentre, glm::vec2 towardTarget,
                   const Sizes& sizes) const;

    // Interface elements the icon never covers while they are shown (the move hint).
    std::vector<UiRect> ShownKeepClear(glm::vec2 screen) const;

    std::vector<Ref<RectTransform>> keepClearOf;
    std::string icon;
    Ref<Camera> _camera;
    std::vector<Ref<GameObject>> _trackedObjects;
};

}  // namespace stackfort
