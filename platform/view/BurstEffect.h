#pragma once

#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// A see-through sphere that grows from startRadius to endRadius over `duration` seconds of game
// time from the moment its object appears, fading out as it grows: explosions and level-up
// flashes. It only draws; the object's own timed removal takes it away.
class BurstEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "BurstEffect";
    static void Declare(Declaration<BurstEffect>& d);

    glm::vec4 colour{1.0f, 0.62f, 0.2f, 0.85f};
    float startRadius = 0.2f;
    float endRadius = 2.0f;
    float duration = 0.5f;

    void OnEnable() override;
    void OnDisable() override;

    // 0 when the burst starts, 1 once it has finished growing.
    float Progress() const;
    // Eased so the burst grows fast and settles, as a blast front does.
    float CurrentRadius() const;
    // The colour with alpha faded by progress; alpha 0 once finished.
    glm::vec4 CurrentColour() const;

private:
    double startTime_ = 0.0;
};

}  // namespace stackfort
