#pragma once

#include <array>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace stackfort {

class UiGraphic;

// A ball in world space: what a world-space canvas may cover.
struct WorldSphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

// ScreenSpace: drawn over the 3D view, sized to the screen, receives pointer events.
// WorldSpace: a flat panel in the world (health bars over units, floating texts): its canvas
// units are local units of the canvas object, so scale that object (e.g. 0.01) to size it.
enum class CanvasRenderMode { ScreenSpace, WorldSpace };
constexpr std::array<const char*, 2> EnumNames(CanvasRenderMode) {
    return {"ScreenSpace", "WorldSpace"};
}

// The root of a set of user-interface elements: every UiGraphic among its descendants (down to
// any nested canvas, which is a root of its own) is drawn as part of it.
//
// A screen-space canvas scales its reference resolution to the screen: the scale factor blends
// the width ratio and the height ratio geometrically, matchWidthOrHeight 0 following the width
// only and 1 the height only. Its size in canvas units is the screen size divided by the factor.
class Canvas : public Component {
public:
    static constexpr std::string_view kTypeName = "Canvas";
    static void Declare(Declaration<Canvas>& d);

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;
    // Canvases with a higher order draw on top and get pointer events first.
    int sortOrder = 0;

    // Screen pixels per canvas unit (1 for a world-space canvas).
    float scaleFactor() const;
    // Canvas units: the screen's size over the scale factor, or the reference resolution in
    // world space.
    glm::vec2 size() const;
    UiRect rect() const { return {glm::vec2(0.0f), size()}; }
    // World-space canvases: maps canvas units (origin at the canvas's lower-left corner, the
    // canvas centred on its object) to world space. Screen space: scales canvas units to pixels.
    glm::mat4 CanvasToWorld() const;
    // World-space canvases: a sphere holding the canvas's rectangle, centred on its object.
    // It is worked out from the local poses of the object and its ancestors, so it composes no
    // world matrices: a first look at a crowd of canvases that moved this frame, most of them
    // out of sight, costs little.
    WorldSphere WorldBound() const;

    // The canvas's active, enabled elements, first drawn first (depth first, siblings in order,
    // components of one object in order).
    std::vector<UiGraphic*> GraphicsInDrawOrder() const;
    // The same added to the end of `out`, whose memory can serve canvas after canvas.
    void AppendGraphicsInDrawOrder(std::vector<UiGraphic*>& out) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    glm::vec2 ScreenSize() const;
};

}  // namespace stackfort
