#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// The scene's sun and the sky around it. The light shines along its object's forward axis; the
// ambient term blends from the ground colour (surfaces facing down) to the sky colour (facing
// up), the background is a gradient from the horizon colour to the zenith colour, and distant
// surfaces fade into the horizon colour.
class Light : public Component {
public:
    static constexpr std::string_view kTypeName = "Light";
    static void Declare(Declaration<Light>& d);

    glm::vec4 colour{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;
    // 0: shadows invisible; 1: shadowed surfaces get ambient light only.
    float shadowStrength = 0.6f;
    // How far shadows reach from the camera's focus (where the middle of the view meets the
    // ground), in metres: the shadow map spans what the view shows out to that distance and
    // fades out at its rim. A shorter reach spends the map's texels on less ground: sharper.
    float shadowDistance = 30.0f;
    glm::vec4 ambientSky{0.62f, 0.7f, 0.82f, 1.0f};
    glm::vec4 ambientGround{0.42f, 0.38f, 0.34f, 1.0f};
    glm::vec4 skyZenith{0.36f, 0.6f, 0.9f, 1.0f};
    glm::vec4 skyHorizon{0.82f, 0.9f, 0.97f, 1.0f};
    // Distances from the camera over which surfaces fade into the horizon colour.
    float fogStart = 60.0f;
    float fogEnd = 180.0f;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace stackfort
