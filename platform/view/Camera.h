#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// A half-line from a screen point into the world.
struct ScreenRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Camera::WorldToScreenPoint for many points of one view: the camera's matrices worked out once.
struct ScreenProjector {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec2 pixelSize{1.0f};
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
};

// A perspective camera looking along its object's forward (+Z), with its up along the object's
// up; the object's scale is ignored. The screen shows the camera's +X to the right and +Y up,
// so the view is left-handed: view space is X right, Y up, Z forward.
//
// For the renderer: ProjectionMatrix() * ViewMatrix() maps to OpenGL clip space (depth -1 at
// the near plane, +1 at the far one). Because the view is left-handed, a triangle that is
// counter-clockwise seen from its front in world space (normal = cross(b - a, c - a) pointing
// at the viewer) arrives clockwise on screen: use glFrontFace(GL_CW) for such meshes.
//
// The pixel size is the screen the camera draws to (the frontend sets it when the drawable
// size changes; 1080 x 1920 portrait until then).
class Camera : public Component {
public:
    static constexpr std::string_view kTypeName = "Camera";
    static void Declare(Declaration<Camera>& d);

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Sizes below one pixel are raised to one.
    void SetPixelSize(int width, int height);
    float aspect() const;

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    // Pixels from the lower-left corner of the screen in x and y; z is the distance in front of
    // the camera along its forward, negative for points behind it.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    // The same for as long as neither the camera nor its object change.
    ScreenProjector Projector() const;
    // From the near plane through a screen point (pixels, lower-left origin).
    ScreenRay ScreenPointToRay(glm::vec2 screen) const;

private:
    // Field of view and clip planes as usable values, whatever the scene holds.
    float SafeFieldOfView() const;
    float SafeNear() const;
    float SafeFar() const;

    int pixelWidth_ = 1080;
    int pixelHeight_ = 1920;
};

}  // namespace stackfort
