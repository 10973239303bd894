/*
 * Checks two things the game adds to a plain scene: loading refuses a build site whose name is one
 * of the game's own saved keys, and DescribeProgress puts the state of play into one line. The
 * first test writes small scene files and reads the load error. The second drives a single wave
 * scene from waiting through countdown, pause and battle to defeat, so each check depends on the
 * steps before it.
 */
#include "app/GameComponents.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Scene.h"
#include "tests/progress/TempSave.h"
#include "tests/waves/GameTestScene.h"

namespace stackfort {
namespace {

// A site saves its state under its own name, so one named after a fixed key would overwrite it.
TEST(GameComponents, ASiteNamedAfterAFixedKeyDoesNotLoad) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "stackfort-fixed-key.json";
    for (const char* name : {"Health", "CurrentBuild", "NumberWave"}) {
        // The temporary stream closes at the end of this statement, so LoadScene reads a complete
        // file; opening it again replaces the previous name's text.
        std::ofstream(file) << R"({"objects": [{"name": ")" << name
                            << R"(", "components": [{"type": "BuildController"}]}]})";
        Scene scene;
        std::vector<std::string> errors;
        EXPECT_FALSE(LoadScene(scene, file, errors)) << name;
        ASSERT_FALSE(errors.empty()) << name;
        EXPECT_NE(errors.front().find("one of the game's own saved keys"), std::string::npos)
            << errors.front();
    }
    std::filesystem::remove(file);
}

// The progress line follows the wave cycle through its states.
TEST(GameComponents, TheProgressLineTellsTheWaveCycleTheWindowAndTheHero) {
    TempSave save;
    GameTestScene game(save.get());
    game.Frames(1);
    WaveController& waves = game.waves();
    const auto line = [&] { return DescribeProgress(game.scene()); };
    EXPECT_NE(line().find(", wave 1, waiting, fallen player 0 enemy 0, money "), std::string::npos)
        << line();
    waves.StartTimerWave(false, 0.0f);
    // The countdown runs 30 s: after 10 s the line must say 20.0.
    game.Seconds(10.0f);
    EXPECT_NE(line().find(", countdown 20.0 s,"), std::string::npos) << line();
    waves.PauseGame();
    EXPECT_NE(line().find(", countdown held at 20.0 s,"), std::string::npos) << line();
    EXPECT_NE(line().find(", time scale 0,"), std::string::npos) << line();
    waves.ContinueGame();
    // The remaining 20 s only count down while time runs; the limit of 21 s leaves one to spare.
    game.scene().time().timeScale = 1.0f;
    ASSERT_TRUE(game.StepUntil([&] { return waves.IsStartWave(); }, 21.0f));
    EXPECT_NE(line().find(", battle, fallen"), std::string::npos) << line();
    EXPECT_EQ(line().find("time scale"), std::string::npos) << line();
    EXPECT_NE(line().find(", hero health 100"), std::string::npos) << line();

    game.hero().GetDamage(1000);
    // The lose window comes 2 s after the defeat, so 2.1 s is just past it.
    game.Seconds(2.1f);
    EXPECT_NE(line().find(", lose window, time scale 0,"), std::string::npos) << line();
    EXPECT_NE(line().find(", hero down"), std::string::npos) << line();
}

}  // namespace
}  // namespace stackfort
