#pragma once

#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/ui/UiRect.h"
#include "platform/view/Camera.h"

#include "render/OutlinedGlyphs.h"

struct ImDrawList;
struct ImFont;
struct ImVec2;

namespace stackfort {

class Canvas;
class IconAtlas;
class Scene;
class UiButton;
class UiGraphic;
class UiImage;
class UiText;
struct OverlayDraw;
struct WorldSphere;

// Draws a scene's user interface into an ImGui draw list: world-space canvases (health bars,
// floating texts) from far to near, then screen-space canvases in their draw order, then the
// overlay's textured quads on top.
//
// Image sprites: an icon of the IconAtlas by name; "" a plain rectangle; "rounded" and "pill"
// rectangles with rounded corners or fully round ends; "panel" a rounded window with a soft
// shadow; "circle" and "ring" drawn as crisp shapes. Rounded shapes are slices of the atlas's
// discs. An unknown name draws a plain rectangle and is reported once. Labels use DejaVu Sans
// Bold, light ones with a dark outline baked into their glyphs; "<sprite=N>" shows IconAtlas's
// inline sprite N. A button tints the image on its own object: darker while a pointer holds it
// down, faded while it is not interactable.
class UiRenderer {
public:
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Adds the label fonts to the current ImGui context's font atlas and builds it, with the
    // outlined glyphs painted into its RGBA pixels: fonts of others come first.
    bool AddFonts(std::string& error);
    // The atlas stays owned by the caller; `texture` is its ImGui texture id.
    void SetIcons(const IconAtlas& atlas, void* texture);

    // `pointsPerPixel` converts drawable pixels to ImGui's coordinates (1 / framebuffer scale);
    // `heldPointers` are where pointers are pressed now (screen pixels, lower-left origin).
    void Draw(ImDrawList& list, Scene& scene, const Camera* camera, float pointsPerPixel,
              std::span<const glm::vec2> heldPointers = {});

private:
    // Maps canvas units of one canvas to ImGui points (origin top left, Y down).
    struct Mapping {
        glm::mat4 canvasToWorld{1.0f};
        const Camera* camera = nullptr;  // world-space canvases project through it
        ScreenProjector projector;       // the camera's, once a frame
        glm::vec2 screenSize{0.0f};      // pixels
        float pointsPerPixel = 1.0f;
        float alpha = 1.0f;  // what the graphics' own is multiplied by
        // World-space canvases: where a world point must lie to show, as planes facing in (in
        // front of the near plane, within the screen's four sides), normalised.
        std::array<glm::vec4, 5> viewPlanes{};
        bool Map(glm::vec2 canvasPoint, glm::vec2& out) const;
        void FindViewPlanes();
        // False only for a sphere wholly outside one of the view planes.
        bool MayShow(const WorldSphere& sphere) const;
        // Whether anything of a box of points, grown by `margin`, shows on the screen.
        bool OnScreen(glm::vec2 min, glm::vec2 max, float margin) const;
    };
    // A graphic's rectangle in points: its four corners (lower left first, counter-clockwise
    // on screen) and their bounds, with the points one canvas unit spans. Place is false for
    // a rectangle that does not show (behind the camera or off the screen).
    struct Placement {
        glm::vec2 corners[4];
        glm::vec2 min, max;
        float unitScale = 1.0f;
    };

    // Gathers the screen-space canvases with their graphics, and with a camera (in `world`) the
    // world-space ones that show anything, far first.
    void GatherCanvases(const std::vector<Canvas*>& canvases, Mapping world);
    // The screen's backings (the HUD's panels, a window's dimming), which world labels must not
    // show through.
    void FindBackings(Mapping mapping);
    bool UnderBacking(const Placement& placement) const;
    void DrawGraphics(std::span<const UiGraphic* const> graphics, const Mapping& mapping);
    bool Place(const UiRect& rect, const Mapping& mapping, Placement& out) const;
    void DrawImage(const UiImage& image, const Mapping& mapping);
    glm::vec4 ButtonTint(const UiImage& image, glm::vec4 colour) const;
    void DrawShape(std::string_view sprite, const Placement& whole, const Placement& shown,
                   glm::vec4 colour);
    void DrawRoundedRect(glm::vec2 min, glm::vec2 max, float rounding, unsigned colour);
    void DrawRadial(const Placement& whole, float amount, glm::vec4 colour, void* texture,
                    glm::vec2 uvMin, glm::vec2 uvMax);
    void DrawText(const UiText& text, const Mapping& mapping);
    void DrawOverlay(const OverlayDraw& draw, float pointsPerPixel);
    // The smallest baked size that is about `points` or bigger, as an index of fonts_ and
    // outlines_; -1 before the fonts are added.
    int FontFor(float points) const;
    void ReportUnknownSprite(std::string_view name);

    ImDrawList* list_ = nullptr;
    std::vector<ImFont*> fonts_;            // by baked size, smallest first
    std::vector<OutlinedGlyphs> outlines_;  // the same sizes, with a dark outline baked in
    const IconAtlas* atlas_ = nullptr;
    void* iconTexture_ = nullptr;
    float pixelsPerPoint_ = 1.0f;
    std::set<std::string, std::less<>> reported_;
    std::vector<const UiButton*> pressed_;
    // A canvas to draw and its graphics in graphics_; a world-space one's distance from the eye.
    struct Gathered {
        const Canvas* canvas;
        size_t first, count;
        float distance;
        // A world-space canvas's mapping to the world, and its rectangle on the screen.
        glm::mat4 canvasToWorld{1.0f};
        Placement placement;
    };
    // Kept from frame to frame for their memory.
    std::vector<Gathered> onScreen_;
    std::vector<Gathered> inWorld_;
    std::vector<UiGraphic*> graphics_;
    std::vector<Placement> backings_;
};

}  // namespace stackfort
