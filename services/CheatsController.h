#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace stackfort {

class BuildController;
class OffscreenMarker;
class PlayerController;

// One floor look of the map.
struct Floors {
    static constexpr std::string_view kTypeName = "Floors";
    static void Declare(Declaration<Floors>& d);

    std::vector<Ref<GameObject>> floors;
    std::vector<Ref<GameObject>> cylinders;
};

// The debug panel's buttons: coins, the whole map opened, the advert mediation's debugging
// screen and the floor looks in turn. The panel shows only in a program started with its
// debug features.
class CheatsController : public Component {
public:
    static constexpr std::string_view kTypeName = "CheatsController";
    static void Declare(Declaration<CheatsController>& d);

    static constexpr int kCheatCoins = 100;

    void Awake() override;

    void GetCoins();
    void OpenAll();
    void OpenDebugger();
    void ChangeFloor();

    int IndexFloor() const { return indexFloor; }

private:
    Ref<GameObject> panel;
    Ref<PlayerController> _playerController;
    Ref<OffscreenMarker> _offscreenMarker;
    std::vector<Ref<BuildController>> buildControllers;
    std::vector<Ref<GameObject>> builds;
    std::vector<Floors> floors;
    int indexFloor = 0;
};

}  // namespace stackfort
