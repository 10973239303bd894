#pragma once

// A finished building of either side: health with a bar and a label over it, damage from
// attackers, and its destruction (an explosion, 10 coins for the hero from an enemy plain
// building, a player building's site back to be rebuilt, the end of the battle for a main
// building). It also carries what the buildings with a window share: the one-time new-building
// window, the window protocol of their trigger zones, the hero's pose while an upgrade window
// is open, and the pay-or-watch upgrade button and purchase.
//
// Saved for player buildings only: "Health" + name (maximum health) and "FirstOpen" + name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TypeBuildings.h"
#include "platform/core/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class BuildController;
class CameraController;
class MovementPlayer;
class OffscreenMarker;
class PlayerController;
class UiImage;
class UiSlider;
class UiText;
class WaveController;

class CompleteBuildingController : public Component {
public:
    static constexpr std::string_view kTypeName = "CompleteBuildingController";
    static void Declare(Declaration<CompleteBuildingController>& d);

    static constexpr int kDestructionReward = 10;
    static constexpr std::string_view kCloseWindowPlacement = "close_building_window";

    void OnEnable() override;
    // Runs on every enable: full health from the current (for player buildings, saved) maximum.
    void InitializationBuild();

    GameObject* DamageTextPlace() const { return damageTextPlace.get(); }
    int HealthPoints() const { return healthPoints; }
    int Health() const { return health; }
    bool IsDestroy() const { return isDestroy; }
    bool IsMainBuildings() const { return isMainBuildings; }
    TypeBuildings Side() const { return _typeBuildings; }

    // Health may go below 0; destruction runs once per life, defenders are called on every hit.
    void GetDamage(int damage);
    // A raise also heals fully.
    void IncreaseHealth(int healthUp);
    // An enemy building's health for the wave; nothing is saved.
    void ChangeHealthBuildingsBot(int health);
    void ResetHealth();

    // The new-building window's close button: the hero may walk again, and the upper interface
    // and the guidance marker that the window covered come back.
    void CloseTutorialWindow();

    // The window protocol of a building's trigger zone. The first call only records that the
    // zone has been entered: it comes while the new-building window is still showing.
    void ChangeWindow(bool isOpen, const Ref<GameObject>& window, const std::function<void()>& open,
                      const std::function<void()>& close, bool closeThroughInterstitial = true);
    // The same: one step both ways, told whether it opens.
    void ChangeWindow(bool isOpen, const Ref<GameObject>& window,
                      const std::function<void(bool open)>& step);
    // What every close step shows again: the guidance marker and, unless told otherwise, the
    // upper interface.
    void ShowAfterClose(bool withCameraUpLayer = true);

    // Faces the hero to the camera with its weapon out while an upgrade window is open. Waits
    // while the stick is held diagonally, as the hero is still turning to walk.
    void ChangeSettingsLevelingWindow(bool isWindowOpen);

    void ChangeButtonVisual(const Ref<GameObject>& textAD, const Ref<GameObject>& textCoin,
                            const Ref<UiImage>& button, const std::string& sprite,
                            bool isActivateTextCoin, bool isActivateTextAD);
    // Pay when the hero can, watch an advert otherwise; the cost text keeps its last value on
    // the advert look. At the top level the cost text reads "MAX" and the button's icon hides.
    void ShowPayOrWatch(int cost, const Ref<UiText>& costText, const Ref<GameObject>& textAD,
                        const Ref<GameObject>& textCoin, const Ref<UiImage>& button,
                        bool isTopLevel = false);
    // Paid levels raise the cost by `costInterval`; an advert grants the level at the old cost;
    // at the top level nothing happens. `grant` refreshes the window's texts and the building's
    // keys; the hero's counters are refreshed here.
    void BuyUpgrade(int& cost, int costInterval, std::string_view placement,
                    const std::function<void()>& grant, bool isTopLevel = false);
    // The one rule of the purchase: the hero pays when its coins reach the cost.
    bool CanPay(int cost) const;
    // A `maximumLevel` of 0 means the levels go on without end.
    static bool IsTopLevel(int level, int maximumLevel) {
        return maximumLevel > 0 && level >= maximumLevel;
    }

    static constexpr std::string_view kTopLevelText = "MAX";

protected:
    bool IsPlayerBuilding() const { return _typeBuildings == TypeBuildings::Player; }
    Progress progress() const { return Progress::Of(*this); }
    PlayerController* Hero() const;
    WaveController* Waves() const;
    OffscreenMarker* Marker() const;
    const std::vector<Ref<GameObject>>& AdditiveObjects() const { return additiveObjects; }
    // The scene's hero, looked up by type when the scene does not name it.
    PlayerController* FindPlayer();
    // A window that only shows and hides: the open step and the close step of the mine and
    // the town hall (the exchanger's close leaves the upper interface to itself).
    void ShowPlainWindow(const Ref<GameObject>& window, bool isOpen, bool withCameraUpLayer = true);
    // The hospital's and the hero-upgrade building's window: the hero faces the camera with its
    // weapon out while it is open and takes its pickaxe again when it closes.
    void ShowLevelingWindow(const Ref<GameObject>& window, bool isOpen);

private:
    static void CheckSite(const CompleteBuildingController& self, ValidationReport& report);

    void ShowHealth();
    void DestroyBuildings();
    void ReturnSite();
    void GrantLevel(const std::function<void()>& grant);
    Routine ChangeSettingsLevelingWindowCoroutine(bool isWindowOpen);

    // Scene-configured.
    bool isMainBuildings = false;
    TypeBuildings _typeBuildings = TypeBuildings::Player;
    Ref<MovementPlayer> _movementPlayer;
    Ref<CameraController> _cameraController;
    Ref<PlayerController> _playerController;
    Ref<WaveController> _waveController;
    Ref<BuildController> buildController;
    Ref<OffscreenMarker> _offscreenMarker;
    std::vector<Ref<GameObject>> additiveObjects;
    int health = 100;
    Ref<UiSlider> healthBar;
    Ref<UiText> healthText;
    Ref<GameObject> damageTextPlace;
    std::string rewardButtonSprite = "video";
    std::string regularButtonSprite = "coin";
    Ref<GameObject> tutorialWindow;
    Ref<GameObject> cameraUpLayer;
    Ref<GameObject> explosion;

    // Run-time state.
    int healthPoints = 0;
    bool isDestroy = false;
    RoutineHandle changeSettingLevelingWindowCoroutine;
};

}  // namespace stackfort
