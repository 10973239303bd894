/*
 * Keeps the free points in a vector whose end is the top of the stack, with indexPoint held at
 * size minus one, so that GetPoint and AddUnit mean the same point as long as no RemoveUnit comes
 * between them.
 */
#include "army/PointsUnitsController.h"

#include "platform/core/Transform.h"

namespace stackfort {

void PointsUnitsController::Declare(Declaration<PointsUnitsController>& d) {
    d.Field("allPoints", &PointsUnitsController::allPoints).MinSize(1).Required();
}

void PointsUnitsController::InitializationPoints() {
    emptyPoints.insert(emptyPoints.end(), allPoints.begin(), allPoints.end());
    indexPoint = static_cast<int>(emptyPoints.size()) - 1;
}

Transform& PointsUnitsController::GetPoint() {
    if (emptyPoints.empty()) InitializationPoints();
    const bool onStack = indexPoint >= 0 && indexPoint < static_cast<int>(emptyPoints.size());
    currentPosition = emptyPoints[onStack ? indexPoint : 0];
    return *currentPosition;
}

// With three free points this erases index 2 and leaves indexPoint at 1; erasing the last one
// leaves -1.
void PointsUnitsController::AddUnit(BotController&) {
    if (indexPoint >= 0 && indexPoint < static_cast<int>(emptyPoints.size())) {
        emptyPoints.erase(emptyPoints.begin() + indexPoint);
        --indexPoint;
    }
    // Every point handed out: the next units share points, starting again from the full set.
    if (indexPoint < 0) InitializationPoints();
}

void PointsUnitsController::RemoveUnit(Transform& point) {
    emptyPoints.emplace_back(point);
    indexPoint = static_cast<int>(emptyPoints.size()) - 1;
}

}  // namespace stackfort
