#pragma once

// The buttons of the reward pop-ups the wave controller shows during play. The coin pop-up
// grants coins for a rewarded advert; closing it without the reward goes through the delayed
// interstitial. Either answer re-arms the pop-up delay.
//
// The upgrade pop-up's claim, after its own advert, takes the hero-upgrade building's damage and
// armour purchases, each paid with coins when the hero has them and offered for another advert
// otherwise.

#include <string_view>

#include "platform/core/Component.h"

namespace stackfort {

class LevelingPlayerBuildController;
class PlayerController;
class UiText;
class WaveController;

class PopUpControllers : public Component {
public:
    static constexpr std::string_view kTypeName = "PopUpControllers";
    static void Declare(Declaration<PopUpControllers>& d);

    static constexpr int kWinReward = 150;
    static constexpr float kNextPopUpDelay = 30.0f;
    static constexpr std::string_view kClaimWinPlacement = "claim_reward_win";
    static constexpr std::string_view kCloseWinPlacement = "not_claim_reward_win_window";
    static constexpr std::string_view kCloseLevelingPlacement = "close_leveling_pop_up";
    static constexpr std::string_view kClaimLevelingPlacement = "claim_reward_leveling_pop_up";

    void ResetTimer();
    // Called by the wave controller each time it shows a pop-up.
    void UpdateLevelingText();

    void ClaimRewardWinWindow();
    void CloseWinWindow();
    void StsrtClaimRewardLeveling();
    void StartCloseLevelingPopUp();

private:
    static void CheckLevelingPopUp(const PopUpControllers& self, ValidationReport& report);
    void HideWinPopUp();

    Ref<WaveController> _waveController;
    Ref<PlayerController> _playerController;
    Ref<LevelingPlayerBuildController> _levelingPlayerBuildController;
    Ref<GameObject> winPopUp;
    Ref<UiText> levelArmourText;
    Ref<UiText> levelDamageText;
    Ref<GameObject> levelingPopUp;
};

}  // namespace stackfort
