#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class CanvasGroup;

// A short motion of a template's own, played once each time it is enabled: the object moves by
// `move` (in its parent's space) and `group` fades from `fromAlpha` to `toAlpha` over `duration`
// seconds of scaled time, then both hold (a floating text rising and fading out).
class Tween : public Component {
public:
    static constexpr std::string_view kTypeName = "Tween";
    static void Declare(Declaration<Tween>& d);

    glm::vec3 move{0.0f};
    float duration = 1.0f;
    float fromAlpha = 1.0f;
    float toAlpha = 1.0f;
    Ref<CanvasGroup> group;

    void OnEnable() override;
    void Update() override;
    // 0 when the motion starts, 1 once it is over.
    float Progress() const;

private:
    void Apply();

    glm::vec3 start_{0.0f};
    float elapsed_ = 0.0f;
};

}  // namespace stackfort
