#pragma once

// The town hall: its window raises the maximum health of a list of player buildings by levels
// (each level also heals them fully), for coins or, when the hero cannot pay, for the
// "leveling_buildings" advert. Its first start begins the tutorial chain: the guidance leads to
// the mine's stack until the hero first collects there.
//
// Saved: "LevelMainBuild" (the presence key), "CostMainBuildLeveling", and "MainBuildActivate"
// (1 from its first start until the first collection at the mine).

#include <string_view>
#include <vector>

#include "base/CompleteBuildingController.h"

namespace stackfort {

class SavedRecord;

class MainBuildController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "MainBuildController";
    static void Declare(Declaration<MainBuildController>& d);

    static constexpr std::string_view kLevelingPlacement = "leveling_buildings";
    static constexpr std::string_view kLevelingName = "town_hall";

    void Start() override;

    // The window entry of the town hall's trigger zone.
    void ChangeMainBuildWindow(bool isOpen);
    // The level button.
    void IncreaseHpBuildings();

    int CurrentLevel() const { return currentLevel; }
    int CurrentCostHealthUp() const { return currentCostHealthUp; }

private:
    SavedRecord Saves();
    void RewardLeveling();
    void UpdateText();
    bool IsTop() const { return IsTopLevel(currentLevel, maximumLevel); }

    // Scene-configured.
    std::vector<Ref<CompleteBuildingController>> completeBuildingControllers;
    int currentCostHealthUp = 50;
    int intervalCostHealthUp = 25;
    int intervalHealthUp = 50;
    int maximumLevel = 0;
    Ref<GameObject> mainBuildWindow;
    Ref<UiText> costText;
    Ref<UiText> levelText;
    Ref<UiImage> button;
    Ref<GameObject> textAD;
    Ref<GameObject> textCoin;

    // Run-time state.
    int currentLevel = 1;
};

}  // namespace stackfort
