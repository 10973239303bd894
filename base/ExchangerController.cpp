/*
 * Turns what the hero carries into coins through a window with a plain button and an advert
 * button. Opening the window fixes exchangeMoney, and Coins scales that amount for the labels and
 * the payouts alike. Both buttons pay the hero first and then meet in RewardExchange, which closes
 * the window and, while the saved tutorial key is 1, passes the tutorial on. The advert route
 * moves the multiple on only after that.
 */
#include "base/ExchangerController.h"

#include <cmath>

#include <fmt/format.h>

#include "base/LevelingPlayerBuildController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "services/AdsController.h"
#include "services/AppEvents.h"

namespace stackfort {

namespace {

// Names both the advert placement and the tutorial event, so a multiple of 7 gives
// "exchange_resource_x7" in either place.
std::string ExchangePlacement(int multiplier) {
    return fmt::format("exchange_resource_x{0}", multiplier);
}

}  // namespace

// The minimum of 1 on exchangeRate matters: ChangeExchangerWindow divides by it.
void ExchangerController::Declare(Declaration<ExchangerController>& d) {
    d.Base<CompleteBuildingController>()
        .Field("exchangeRate", &ExchangerController::exchangeRate)
        .Min(1)
        .Field("exchangerWindow", &ExchangerController::exchangerWindow)
        .Field("currentResourcePlayer", &ExchangerController::currentResourcePlayer)
        .Field("changeMoneyText", &ExchangerController::changeMoneyText)
        .Field("changeMoneyADText", &ExchangerController::changeMoneyADText)
        .Field("multiplierText", &ExchangerController::multiplierText)
        .Field("tutorialFinger", &ExchangerController::tutorialFinger)
        .Field("_levelingPlayerBuildController",
               &ExchangerController::_levelingPlayerBuildController)
        .Operation("ActivateTutorial", &ExchangerController::ActivateTutorial)
        .Operation("ChangeExchangerWindow", &ExchangerController::ChangeExchangerWindow)
        .Operation("ChangeResource", &ExchangerController::ChangeResource)
        .Operation("ChangeResourceAD", &ExchangerController::ChangeResourceAD);
}

// The multiple is reset before the tutorial check because ActivateTutorial replaces it with 7; in
// the other order a resumed tutorial would pay only three times.
void ExchangerController::Start() {
    if (!IsPlayerBuilding()) return;
    FindPlayer();
    multiplier = kFirstMultiplier;
    if (IsTutorial()) ActivateTutorial();
}

// The answer comes from the saved progress and not from a member, so Start finds a tutorial again
// that was cut short by leaving the scene.
bool ExchangerController::IsTutorial() const {
    return progress().Get(keys::TutorialFinger) == 1;
}

// ---- Tutorial ----

void ExchangerController::ActivateTutorial() {
    // Runs for a new tutorial step and, from Start, for a resumed one, where writing 1 again
    // changes nothing.
    multiplier = kTutorialMultiplier;
    progress().Set(keys::TutorialFinger, 1);
    SetShown(tutorialFinger, true);
    if (PlayerController* hero = FindPlayer()) {
        hero->SetIsStartTutorialFinger(true);
        hero->ChangeMark();
    }
}

void ExchangerController::DeactivateTutorial() {
    // Once the key is 2, IsTutorial is false: later advert exchanges go through AdsController and
    // Start no longer resumes the step.
    SetShown(tutorialFinger, false);
    if (PlayerController* hero = Hero()) {
        hero->SetIsStartTutorialFinger(false);
        hero->ChangeMark();
    }
    progress().Set(keys::TutorialFinger, 2);
}

// ---- Window ----

void ExchangerController::ChangeExchangerWindow(bool isOpen) {
    const auto open = [this] {
        // The division is done in float so that the part unit survives until the rounding: 23
        // carried at a rate of 10 gives 2.3 and then 3, where integer division would already have
        // cut it to 2. It must precede UpdateText, whose labels use the result.
        exchangeMoney = static_cast<int>(
            std::ceil(static_cast<float>(Carried()) / static_cast<float>(exchangeRate)));
        ShowPlainWindow(exchangerWindow, true);
        UpdateText();
    };
    const auto close = [this] { ShowPlainWindow(exchangerWindow, false, false); };
    ChangeWindow(isOpen, exchangerWindow, open, close);
}

// Without a hero this is 0, which makes both exchange buttons do nothing.
int ExchangerController::Carried() const {
    return Hero() ? Hero()->CurrentResource() : 0;
}

// Above the rate the amount fixed at opening is scaled: 23 carried at a rate of 10 gives
// exchangeMoney 3, so a multiple of 5 pays 15. From 1 unit up to the rate itself the base is one
// coin, so the result is the multiple; with nothing carried it is 0.
int ExchangerController::Coins(int times) const {
    const int carried = Carried();
    if (carried > exchangeRate) return times * exchangeMoney;
    return carried > 0 ? times : 0;
}

void ExchangerController::UpdateText() {
    const int carried = Carried();
    for (const Ref<UiText>& label : currentResourcePlayer)
        if (label) label->SetText(fmt::format("{0}", carried));
    if (multiplierText) multiplierText->SetText(fmt::format("x{0}", multiplier));
    if (changeMoneyText) changeMoneyText->SetText(fmt::format("{0}", Coins(1)));
    if (changeMoneyADText) changeMoneyADText->SetText(fmt::format("{0}", Coins(multiplier)));
}

// ---- Exchanges ----

void ExchangerController::ChangeResource() {
    PlayerController* hero = Hero();
    if (!hero || Carried() <= 0) return;
    // Priced before the hero is touched, since Coins depends on what the hero carries.
    const int coins = Coins(1);
    hero->SetCurrentMoney(hero->CurrentMoney() + coins);
    hero->ChangeResource(coins);
    RewardExchange();
}

void ExchangerController::ChangeResourceAD() {
    // Checked before the advert, so that nobody watches one for an empty exchange.
    if (Carried() <= 0) return;
    if (IsTutorial()) {
        RewardExchangeAD();
        return;
    }
    // The callback captures no amount: RewardExchangeAD looks up the hero and prices the exchange
    // when the reward arrives.
    AdsController::ShowRewardAD(ExchangePlacement(multiplier), &gameObject(),
                                [this] { RewardExchangeAD(); });
}

void ExchangerController::RewardExchangeAD() {
    PlayerController* hero = Hero();
    if (!hero) return;
    const int coins = Coins(multiplier);
    hero->SetCurrentMoney(hero->CurrentMoney() + coins);
    hero->ChangeResource(coins);
    RewardExchange();
    // Stepped after RewardExchange, which still needs the multiple just paid. 3 becomes 5 and 5
    // becomes 7; 7 would become 9, which is not below 8, so it returns to 3. The tutorial's 7
    // therefore leads to 3 as well.
    multiplier = multiplier + kMultiplierStep < kMultiplierEnd ? multiplier + kMultiplierStep
                                                               : kFirstMultiplier;
}

// The tutorial event reports the multiple this exchange used.
void ExchangerController::RewardExchange() {
    if (PlayerController* hero = Hero()) hero->ChangeMark();
    ChangeExchangerWindow(false);
    if (!IsTutorial()) return;
    // This step must end before the next begins: DeactivateTutorial clears the hero's tutorial
    // flag and the upgrade building's ActivateTutorial sets it again. Swapped, the next step would
    // start with the flag off.
    DeactivateTutorial();
    if (_levelingPlayerBuildController) _levelingPlayerBuildController->ActivateTutorial();
    AppEvents::Tutorial(scene(), ExchangePlacement(multiplier));
}

}  // namespace stackfort
