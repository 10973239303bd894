#pragma once

// The exchanger: a player building whose window turns everything the hero carries into coins,
// plainly at its rate (one coin per `exchangeRate` units, rounded up, at least one), or for a
// rewarded advert at a multiple that runs 3, 5, 7 and back to 3. It is the second step of the
// tutorial chain: pointed out after the hero's first collection at the mine, its first exchange
// pays seven times without an advert and hands the tutorial on to the hero-upgrade building.
//
// Saved: "TutorialFinger" (1 while its tutorial step runs, 2 once done). The multiple is not.

#include <string_view>
#include <vector>

#include "base/CompleteBuildingController.h"

namespace stackfort {

class LevelingPlayerBuildController;

class ExchangerController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "ExchangerController";
    static void Declare(Declaration<ExchangerController>& d);

    static constexpr int kFirstMultiplier = 3;
    static constexpr int kTutorialMultiplier = 7;
    static constexpr int kMultiplierStep = 2;
    // The multiple wraps to the first once it would reach this.
    static constexpr int kMultiplierEnd = 8;

    void Start() override;

    // Starts the exchange tutorial: the multiple is 7 and the guidance leads here.
    void ActivateTutorial();
    // The window entry of the exchanger's trigger zone; an exchange closes the window with it.
    void ChangeExchangerWindow(bool isOpen);
    // The plain exchange button.
    void ChangeResource();
    // The advert exchange button; during the tutorial it pays without an advert.
    void ChangeResourceAD();

    int Multiplier() const { return multiplier; }
    int ExchangeMoney() const { return exchangeMoney; }

private:
    void DeactivateTutorial();
    void RewardExchangeAD();
    void RewardExchange();
    void UpdateText();
    bool IsTutorial() const;
    int Carried() const;
    // Coins of an exchange at the multiple `times` for what the hero carries now.
    int Coins(int times) const;

    // Scene-configured.
    int exchangeRate = 10;
    Ref<GameObject> exchangerWindow;
    std::vector<Ref<UiText>> currentResourcePlayer;
    Ref<UiText> changeMoneyText;
    Ref<UiText> changeMoneyADText;
    Ref<UiText> multiplierText;
    Ref<GameObject> tutorialFinger;
    Ref<LevelingPlayerBuildController> _levelingPlayerBuildController;

    // Run-time state.
    int multiplier = kFirstMultiplier;
    int exchangeMoney = 0;  // computed when the window opens
};

}  // namespace stackfort
