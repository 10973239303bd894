#pragma once

// The hero-upgrade building: its window sells the hero's damage and armour by levels, each for
// coins or, when the hero cannot pay, for its rewarded advert ("increase_attack",
// "increase_armour"); a level moves the hero's weapon or armour to its next look, and a damage
// level raises the damage of the hero's projectile template (which saves it). It runs the
// last step of the tutorial chain, which the first damage level paid with coins ends.
//
// Saved: "LevelDamage" (the presence key), "CostDamage", "CostArmour", "LevelArmour", the hero's
// "DamageResistance" after an armour level, and "TutorialFingerLeveling" (1 while its tutorial
// step runs, 2 once done).

#include <string_view>

#include "base/CompleteBuildingController.h"

namespace stackfort {

class ProjectileController;
class SavedRecord;
class SoundManager;

class LevelingPlayerBuildController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "LevelingPlayerBuildController";
    static void Declare(Declaration<LevelingPlayerBuildController>& d);

    static constexpr std::string_view kDamagePlacement = "increase_attack";
    static constexpr std::string_view kArmourPlacement = "increase_armour";

    void Start() override;

    // The window entry of the building's trigger zone.
    void ChangeLevelingPlayerBuildWindow(bool isOpen);
    // The two buttons; the level reward pop-up runs them one after the other.
    void IncreaseDamagePlayer();
    void IncreaseArmourPlayer();
    // Starts the tutorial step: the guidance leads here. Called by the exchanger.
    void ActivateTutorial();

    int CurrentLevelDamage() const { return currentLevelDamage; }
    int CurrentLevelArmour() const { return currentLevelArmour; }
    int CurrentCostDamage() const { return currentCostDamage; }
    int CurrentCostArmour() const { return currentCostArmour; }

private:
    SavedRecord Saves();
    void DeactivateTutorial();
    void RewardLevelingDamagePlayer();
    void RewardLevelingArmourPlayer();
    void PlayUpgradeSound();
    void UpdateText();
    bool IsDamageTop() const { return IsTopLevel(currentLevelDamage, maximumLevelDamage); }
    bool IsArmourTop() const { return IsTopLevel(currentLevelArmour, maximumLevelArmour); }

    // Scene-configured.
    int currentCostDamage = 50;
    int intervalCostDamage = 25;
    int currentCostArmour = 50;
    int intervalCostArmour = 25;
    float intervalArmourUp = 0.1f;
    int intervalDamageUp = 1;
    // The hero's projectile template: its saved damage is what every hero shot deals.
    Ref<ProjectileController> bulletPlayer;
    int maximumLevelDamage = 0;
    int maximumLevelArmour = 0;
    Ref<GameObject> levelingPlayerBuildWindow;
    Ref<GameObject> tutorialFinger;
    Ref<UiImage> damageButton;
    Ref<UiImage> armourButton;
    Ref<GameObject> textADDamage;
    Ref<GameObject> textCoinDamage;
    Ref<GameObject> textADArmour;
    Ref<GameObject> textCoinArmour;
    Ref<UiText> costDamageText;
    Ref<UiText> levelDamageText;
    Ref<UiText> costArmourText;
    Ref<UiText> levelArmourText;
    Ref<SoundManager> _soundManager;

    // Run-time state.
    int currentLevelDamage = 1;
    int currentLevelArmour = 1;
};

}  // namespace stackfort
