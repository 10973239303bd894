#pragma once

// The hospital: its window sells the hero's maximum health by levels, for coins or, when the
// hero cannot pay, for the "increase_hp" advert, and a full heal at a fixed price in coins only.
// Each level and each heal leaves the level effect at the hero's feet.
//
// Saved: "LevelHospital" (the presence key) and "CostHospitalLeveling"; the hero saves its
// maximum health itself.

#include <string_view>

#include "base/CompleteBuildingController.h"

namespace stackfort {

class SavedRecord;

class HospitalController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "HospitalController";
    static void Declare(Declaration<HospitalController>& d);

    static constexpr std::string_view kLevelingPlacement = "increase_hp";

    void Start() override;

    // The window entry of the hospital's trigger zone.
    void ChangeHospitalWindow(bool isOpen);
    // The level button.
    void IncreaseHpPlayer();
    // The heal button: does nothing without the coins.
    void RecoveryHpPlayer();

    int CurrentLevel() const { return currentLevel; }
    int CurrentCostHealthUp() const { return currentCostHealthUp; }

private:
    SavedRecord Saves();
    void RewardLeveling();
    void UpdateText();
    bool IsTop() const { return IsTopLevel(currentLevel, maximumLevel); }

    // Scene-configured.
    int currentCostRecoveryHealth = 20;
    int currentCostHealthUp = 50;
    int intervalCostHealthUp = 25;
    int intervalHealthUp = 20;
    int maximumLevel = 0;
    Ref<GameObject> hospitalWindow;
    Ref<UiText> levelHealthText;
    Ref<UiText> costLevelingHealth;
    Ref<UiText> costRecoveryHealthText;
    Ref<UiImage> button;
    Ref<GameObject> textAD;
    Ref<GameObject> textCoin;
    Ref<GameObject> levelingEffect;

    // Run-time state.
    int currentLevel = 1;
};

}  // namespace stackfort
