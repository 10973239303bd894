// The game scene's consent screen, pause window and coin pop-up, used as a player uses them:
// taps on their buttons and the Enter and Escape keys, with the services edge faked.

#include <gtest/gtest.h>

#include <string_view>

#include "hero/PlayerController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/UiSystem.h"
#include "services/RateUsController.h"
#include "tests/services/ServiceDoubles.h"
#include "tests/waves/GameSceneFixture.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// Paths run from a top-level object of the scene down through its children, so renaming any object
// along one breaks the tests that use it.
constexpr std::string_view kConsent = "Canvas/ConsentWindow";
constexpr std::string_view kPause = "Canvas/PauseWindow";
constexpr std::string_view kCoinPopUp = "Canvas/PopUps/CoinPopUp";

class GameScenePause : public GameSceneFixture {
protected:
    // The doubles are registered before Start() because LoadGame is handed this registry. If the
    // load fails, the fatal failure recorded here keeps the test body from running, so no test
    // works with a null scene.
    void SetUp() override {
        services.Provide<AdService>(ads);
        services.Provide<UrlOpener>(urls);
        services.Provide<Application>(application);
        Start();
    }
    // Kept apart from SetUp so that a test can start the game a second time. The fixture's save
    // outlives the scene, so the second start sees what the first one stored.
    void Start() {
        LoadGame(5, &services);
        ASSERT_TRUE(scene);
        Frames(2);
    }
    // Asks for the whole chain of parents: a window that is active itself but sits under a hidden
    // parent counts as not shown.
    bool Shown(std::string_view path) { return Object(path).activeInHierarchy(); }
    // The key is only queued here; the one frame stepped after it is where the scene reacts, so
    // callers can check the result at once.
    void Press(UiKey key) {
        scene->System<UiSystem>().QueueKey(key);
        Frames(1);
    }
    // Checks first that the terms are up, so a save that has already accepted them fails here and
    // not at some later tap.
    void Accept() {
        ASSERT_TRUE(Shown(kConsent));
        AcceptTerms();
    }
    // A pause is four things at once: the window is up, the upper layer and the guidance marker
    // are hidden, and time stands still. The scale is compared exactly, since a slowed game is not
    // a paused one.
    bool Paused() {
        return Shown(kPause) && !Shown("Canvas/UpperLayer") && !Shown("GuidanceMarker") &&
               scene->time().timeScale == 0.0f;
    }

    ServiceRegistry services;
    FakeAds ads;
    FakeUrlOpener urls;
    FakeApplication application;
};

// Goes from a fresh save through the consent to a second start. The stored PrivacyPolicy of 1 is
// what the second load has to go by, since the scene itself is new.
TEST_F(GameScenePause, TheFirstStartAsksForConsentOnceAndTheLinkOpensThePolicy) {
    EXPECT_TRUE(Shown(kConsent));
    Press(UiKey::Escape);
    EXPECT_FALSE(Shown(kPause)) << "no pause before the terms are accepted";
    Tap("Canvas/ConsentWindow/Panel/Link");
    EXPECT_EQ(urls.opened, std::vector<std::string>{"https://stackfort.example.org/privacy"});
    EXPECT_TRUE(Shown(kConsent));

    Accept();
    EXPECT_FALSE(Shown(kConsent));
    EXPECT_EQ(save.store().GetInt("PrivacyPolicy"), 1);

    Start();
    EXPECT_FALSE(Shown(kConsent)) << "a later start does not ask again";
}

// The second round starts from the game the first one left running, so it also shows that the
// window can be opened again after it was closed.
TEST_F(GameScenePause, EscapeOpensThePauseAndEnterOrEscapeThereContinues) {
    Accept();
    for (const UiKey answer : {UiKey::Enter, UiKey::Escape}) {
        Press(UiKey::Escape);
        EXPECT_TRUE(Paused());
        EXPECT_EQ(scene->FindObjectOfType<WaveController>()->ShownWindow(), "pause");
        // Half a second in which the Escape that opened the window must not be taken as its answer
        // as well.
        Frames(30);
        EXPECT_TRUE(Paused()) << "Escape waits for the next press";
        Press(answer);
        EXPECT_FALSE(Shown(kPause));
        EXPECT_EQ(scene->FindObjectOfType<WaveController>()->ShownWindow(), "");
        EXPECT_TRUE(Shown("Canvas/UpperLayer"));
        EXPECT_EQ(scene->time().timeScale, 1.0f);
    }
}

// The pop-up is switched on directly, without whatever brings it up in play. The money stays at 0,
// so closing it this way is not a claim.
TEST_F(GameScenePause, EscapeClosesAPopUpOnTopInsteadOfPausing) {
    Accept();
    Object(kCoinPopUp).SetActive(true);
    Press(UiKey::Escape);
    EXPECT_FALSE(Shown(kCoinPopUp));
    EXPECT_FALSE(Shown(kPause));
    EXPECT_EQ(hero().CurrentMoney(), 0);
}

TEST_F(GameScenePause, ThePauseButtonAndTheBackgroundOpenItAndQuitEndsTheGame) {
    Accept();
    Tap("Canvas/UpperLayer/PauseButton");
    EXPECT_TRUE(Paused());
    Tap("Canvas/PauseWindow/Panel/Continue");
    EXPECT_FALSE(Shown(kPause));

    // Stands for the program going to the background and, with false, coming back. Only the first
    // changes anything: the player has to press Continue to go on.
    scene->SendApplicationPause(true);
    EXPECT_TRUE(Paused());
    scene->SendApplicationPause(false);
    EXPECT_TRUE(Paused()) << "coming back keeps the window up";
    Tap("Canvas/PauseWindow/Panel/Quit");
    EXPECT_EQ(application.quits, 1);
}

TEST_F(GameScenePause, EscapeClosesTheSettingsInsteadOfPausing) {
    Accept();
    Tap("Canvas/SettingsButton");
    // A quarter of a second for the panel to come up, and the same again below for it to go.
    Frames(15);
    ASSERT_TRUE(Shown("Canvas/Settings/Panel"));
    Press(UiKey::Escape);
    Frames(15);
    EXPECT_FALSE(Shown("Canvas/Settings/Panel"));
    EXPECT_FALSE(Shown(kPause));
    EXPECT_EQ(scene->time().timeScale, 1.0f);
}

// The prompt stops time by itself, so a scale of 0 is no sign of a pause here; the pause window
// has to be checked on its own.
TEST_F(GameScenePause, EscapeAnswersTheRatingPromptNotNowAndOpensNoPauseUnderIt) {
    Accept();
    scene->FindObjectOfType<RateUsController>()->ShowWindowRateUs();
    Frames(1);
    ASSERT_EQ(scene->time().timeScale, 0.0f);
    Press(UiKey::Enter);
    EXPECT_TRUE(Shown("Canvas/RateUsWindow")) << "no button of the prompt takes Enter";
    EXPECT_TRUE(urls.opened.empty());
    Press(UiKey::Escape);
    EXPECT_FALSE(Shown("Canvas/RateUsWindow"));
    EXPECT_FALSE(Shown(kPause));
    EXPECT_EQ(save.store().GetInt("RateUs"), RateUsController::kCancelled);
    EXPECT_EQ(scene->time().timeScale, 1.0f);
}

// The lose window froze the game; a pause over it would set the game running on Continue.
TEST_F(GameScenePause, NoPauseOpensOverTheLoseWindow) {
    // The damage is far beyond the hero's health, so one hit is enough. The lose window follows
    // about two seconds after the death, and 130 frames are a little under 2.2 s.
    Accept();
    hero().GetDamage(100000);
    Frames(130);
    ASSERT_TRUE(Shown("Canvas/LoseWindow"));
    scene->SendApplicationPause(true);
    scene->SendApplicationPause(false);
    EXPECT_FALSE(Shown(kPause));
    EXPECT_TRUE(Shown("Canvas/LoseWindow"));
    EXPECT_EQ(scene->time().timeScale, 0.0f);
    EXPECT_EQ(scene->FindObjectOfType<WaveController>()->ShownWindow(), "lose");
}

// The tap only files a request with the fake advert service; nothing is paid and the pop-up stays
// until Complete reports request 0 as watched. A fresh save holds no money, so the 150 is the
// reward alone.
TEST_F(GameScenePause, TheCoinPopUpsClaimPaysOnceItsAdvertIsWatched) {
    Accept();
    Object(kCoinPopUp).SetActive(true);
    Tap("Canvas/PopUps/CoinPopUp/Claim");
    ASSERT_EQ(ads.requests.size(), 1u);
    EXPECT_EQ(ads.requests[0].placement, "claim_reward_win");
    EXPECT_TRUE(Shown(kCoinPopUp));
    ads.Complete(0, true);
    EXPECT_FALSE(Shown(kCoinPopUp));
    EXPECT_EQ(hero().CurrentMoney(), 150);
}

}  // namespace
}  // namespace stackfort
