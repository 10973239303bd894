#pragma once

// The buttons of the reward pop-ups the wave controller shows during play. The coin pop-up
// grants coins for a rewarded advert; closing it without the reward goes through the delayed
// interstitial. Either answer re-arms the pop-up delay.
//
// The upgrade pop-up's claim buys a damage and an armour level at the hero-upgrade building;
// it joins with that building. Its close, and the level texts the wave controller refreshes,
// are here.

#include <string_view>

#include "platform/core/Component.h"

namespace stackfort {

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

    void ResetTimer();
    // Called by the wave controller each time it shows a pop-up.
    void UpdateLevelingText();

    void ClaimRewardWinWindow();
    void CloseWinWindow();
    void StartCloseLevelingPopUp();

private:
    void HideWinPopUp();

    Ref<WaveController> _waveController;
    Ref<PlayerController> _playerController;
    Ref<GameObject> winPopUp;
    Ref<UiText> levelArmourText;
    Ref<UiText> levelDamageText;
    Ref<GameObject> levelingPopUp;
};

}  // namespace stackfort
