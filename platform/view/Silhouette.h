#pragma once

#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// Keeps an object and everything under it in sight: where scenery stands between the camera
// and its meshes, the renderer draws their outline through it in `colour` (its alpha is how
// strongly the outline shows).
class Silhouette : public Component {
public:
    static constexpr std::string_view kTypeName = "Silhouette";
    static void Declare(Declaration<Silhouette>& d);

    glm::vec4 colour{0.35f, 0.7f, 1.0f, 0.55f};

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace stackfort
