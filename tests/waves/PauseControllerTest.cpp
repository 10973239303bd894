// The pause window over a wave controller with a countdown label: what opens it, what it
// freezes and what Continue and Quit do.

#include <gtest/gtest.h>

#include "platform/ui/UiText.h"
#include "services/AdsController.h"
#include "tests/services/ServiceTestScene.h"
#include "waves/PauseController.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// Every test calls Load itself, because whether the terms are accepted has to be settled before
// the scene exists.
class Pause : public ::testing::Test {
protected:
    void Load(bool accepted) {
        // Written to the save before loading, so the controllers find the acceptance there from
        // their first frame.
        if (accepted) save.store().SetInt("PrivacyPolicy", 1);
        // The two controllers refer to each other by path, and both references must be set for
        // pausing to reach the countdown.
        game.Load(
            Json::array({Obj("Waves", {{{"type", "WaveController"},
                                        {"timerText", "Timer"},
                                        {"_pauseController", "Pause"}}}),
                         Obj("Pause", {{{"type", "PauseController"},
                                        {"pauseWindow", "PauseWindow"},
                                        {"_waveController", "Waves"},
                                        {"cameraUpLayers", {"Hud", "Counters"}}}}),
                         Obj("PauseWindow", Json::array(), Json::array(), false), Obj("Hud"),
                         Obj("Counters"), Obj("Timer", {{{"type", "UiText"}}}), Obj("Advert")}));
        game.Frames(1);
    }
    WaveController& waves() { return game.Get<WaveController>("Waves"); }
    PauseController& pause() { return game.Get<PauseController>("Pause"); }
    // Demands the whole paused state at once: window open, both upper layers hidden and time
    // stopped. One missing part makes it false, so a false result alone does not prove that
    // nothing happened.
    bool Paused() {
        return game.Shown("PauseWindow") && !game.Shown("Hud") && !game.Shown("Counters") &&
               game.scene().time().timeScale == 0.0f;
    }

    // Declared before the scene, whose initializer takes the store from it; members are also
    // destroyed in reverse order, so the save outlives the scene.
    TempSave save;
    ServiceTestScene game{save.get()};
};

TEST_F(Pause, TheWindowFreezesTheCountdownAndContinueResumesItFromWhereItStood) {
    Load(true);
    waves().StartTimerWave(false, 0.0f);
    game.Frames(5 * 60);
    pause().PauseGame();
    EXPECT_TRUE(Paused());
    const float left = waves().Timer();
    game.Frames(3 * 60);
    // Compared exactly: with time stopped, 180 frames may not take even a rounding error off the
    // timer.
    EXPECT_EQ(waves().Timer(), left);

    pause().ContinueGame();
    EXPECT_FALSE(game.Shown("PauseWindow"));
    EXPECT_TRUE(game.Shown("Hud"));
    EXPECT_TRUE(game.Shown("Counters"));
    EXPECT_EQ(game.scene().time().timeScale, 1.0f);
    // Sixty frames make one second, hence left - 1; the tolerance of 0.05 s is three frames.
    game.Frames(60);
    EXPECT_NEAR(waves().Timer(), left - 1.0f, 0.05f) << "the countdown runs on from what was left";
    EXPECT_TRUE(waves().IsStartTimer());
}

enum class Request { Button, Background, Foreground, FocusLost };

// The first three fields after the name set up the situation, and opens is the expected outcome.
struct OpenCase {
    const char* name;
    bool accepted;
    Request request;
    bool advertPending;
    bool opens;
};

// GoogleTest finds this by argument type and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class Opening : public Pause, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(Opening, TheWindowOpensOnlyOnceTheTermsAreAcceptedAndNoAdvertIsPending) {
    const OpenCase& c = GetParam();
    Load(c.accepted);
    // Requested before the pause and never completed here, so the advert is still pending when the
    // request arrives.
    if (c.advertPending) AdsController::ShowRewardAD("revive", &game.Object("Advert"), [] {});
    switch (c.request) {
        case Request::Button:
            pause().PauseGame();
            break;
        case Request::Background:
            game.scene().SendApplicationPause(true);
            break;
        case Request::Foreground:
            game.scene().SendApplicationPause(false);
            break;
        case Request::FocusLost:
            game.scene().SendApplicationFocus(false);
            break;
    }
    EXPECT_EQ(Paused(), c.opens);
    // Paused is also false for a half-opened window, so a refused request has its parts checked
    // one by one.
    if (!c.opens) {
        EXPECT_FALSE(game.Shown("PauseWindow"));
        EXPECT_TRUE(game.Shown("Hud"));
        EXPECT_EQ(game.scene().time().timeScale, 1.0f);
    }
}

// Refused rows mostly differ from an opening row in one respect: BackgroundDuringAnAdvert is
// Background with an advert pending, ButtonBeforeTheTerms is Button without acceptance. The names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, Opening,
    ::testing::Values(OpenCase{"Button", true, Request::Button, false, true},
                      OpenCase{"ButtonBeforeTheTerms", false, Request::Button, false, false},
                      OpenCase{"Background", true, Request::Background, false, true},
                      OpenCase{"BackgroundBeforeTheTerms", false, Request::Background, false,
                               false},
                      OpenCase{"BackgroundDuringAnAdvert", true, Request::Background, true, false},
                      OpenCase{"BackToTheForeground", true, Request::Foreground, false, false},
                      OpenCase{"FocusLostAlone", true, Request::FocusLost, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lose window and the rating prompt freeze the game; they are answered before any pause.
TEST_F(Pause, NothingOpensItOverAWindowThatFrozeTheGame) {
    Load(true);
    waves().StartTimerWave(false, 0.0f);
    game.Frames(60);
    // Set by hand in place of a real window, since a stopped clock is the only sign of one that
    // this scene needs.
    game.scene().time().timeScale = 0.0f;
    // Both requests run in the same scene. The first must change nothing, so the second meets the
    // same state.
    for (const Request request : {Request::Button, Request::Background}) {
        if (request == Request::Button) pause().PauseGame();
        if (request == Request::Background) game.scene().SendApplicationPause(true);
        EXPECT_FALSE(game.Shown("PauseWindow"));
        EXPECT_TRUE(game.Shown("Hud"));
        EXPECT_TRUE(waves().IsCountdownRunning()) << "left to the window that froze it";
        EXPECT_EQ(game.scene().time().timeScale, 0.0f);
    }
}

// No window was opened and the terms are not accepted, yet Continue still sets the time scale from
// 0 back to 1.
TEST_F(Pause, ContinueIsAllowedWithoutAPause) {
    Load(false);
    game.scene().time().timeScale = 0.0f;
    pause().ContinueGame();
    EXPECT_EQ(game.scene().time().timeScale, 1.0f);
    EXPECT_FALSE(game.Shown("PauseWindow"));
}

TEST_F(Pause, QuitEndsTheApplication) {
    Load(true);
    pause().PauseGame();
    // Checked after pausing, so that the one quit counted below can only come from QuitGame.
    EXPECT_EQ(game.application.quits, 0);
    pause().QuitGame();
    EXPECT_EQ(game.application.quits, 1);
}

}  // namespace
}  // namespace stackfort
