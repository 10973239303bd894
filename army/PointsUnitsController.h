#pragma once

// A group of standing points handed out last in, first out. A spawner takes GetPoint(), sends
// its unit there and then calls AddUnit, which takes that point off the free stack; a dying unit
// gives its point back. Handing out more points than the group holds starts again from the full
// set, so units then share points.

#include <vector>

#include "platform/core/Component.h"

namespace stackfort {

class BotController;

class PointsUnitsController : public Component {
public:
    static constexpr std::string_view kTypeName = "PointsUnitsController";
    static void Declare(Declaration<PointsUnitsController>& d);

    // The point to hand out next; it stays on the stack until AddUnit.
    Transform& GetPoint();
    void AddUnit(BotController& unit);
    void RemoveUnit(Transform& point);

    size_t FreeCount() const { return emptyPoints.size(); }
    const std::vector<Ref<Transform>>& AllPoints() const { return allPoints; }

private:
    void InitializationPoints();

    // Scene-configured: at least one point.
    std::vector<Ref<Transform>> allPoints;

    // Run-time state.
    std::vector<Ref<Transform>> emptyPoints;
    int indexPoint = -1;
    Ref<Transform> currentPosition;
};

}  // namespace stackfort
