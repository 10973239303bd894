// The built-in player at a first start of the real game scene: the terms come first, and it
// answers them through their button before it takes the stick.

#include <gtest/gtest.h>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "hero/PlayerController.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// The real game scene on a save, played by the built-in player frame by frame.
struct PlayedGame {
    explicit PlayedGame(SaveStore* store) : scene(SceneContext{store, 7, 1}), player(scene) {
        std::vector<std::string> errors;
        loaded =
            LoadScene(scene, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors);
        for (const std::string& error : errors)
            ADD_FAILURE() << error;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            player.QueueFrame();
            scene.Step(1.0f / 60.0f);
        }
    }

    Scene scene;
    AutoPlayer player;
    bool loaded = false;
};

TEST(AutoPlayer, AcceptsTheTermsOfAFirstStartThenPlays) {
    TempSave save;
    PlayedGame game(save.get());
    ASSERT_TRUE(game.loaded);
    Scene& scene = game.scene;
    auto frames = [&](int count) { game.Frames(count); };
    frames(1);
    ASSERT_TRUE(scene.Find("Canvas/ConsentWindow")->activeSelf());
    const glm::vec3 start = scene.FindObjectOfType<PlayerController>()->transform().position();
    frames(5);
    EXPECT_FALSE(scene.Find("Canvas/ConsentWindow")->activeSelf());
    EXPECT_EQ(save.store().GetInt("PrivacyPolicy"), 1);
    frames(120);
    const glm::vec3 now = scene.FindObjectOfType<PlayerController>()->transform().position();
    EXPECT_GT(math::Distance(now, start), 1.0f) << "it went on to play";
}

// In a building's window it takes the offer before it leaves: at the exchanger it trades what it
// carries for coins, then closes the window.
TEST(AutoPlayer, TradesAtTheExchangerBeforeItClosesItsWindow) {
    TempSave save;
    for (const char* key :
         {"PrivacyPolicy", "BuildMine", "BuildExchanger", "FirstOpenExchanger", "FirstOpenMine"})
        save.store().SetInt(key, 1);
    save.store().SetInt("Resources", 20);
    PlayedGame game(save.get());
    ASSERT_TRUE(game.loaded);
    Scene& scene = game.scene;
    auto frames = [&](int count) { game.Frames(count); };
    frames(1);
    PlayerController& hero = *scene.FindObjectOfType<PlayerController>();
    ASSERT_EQ(hero.CurrentResource(), 20);
    hero.transform().SetPosition(
        scene.Find("PlayerBase/Exchanger/WindowZone")->transform().position());
    bool opened = false;
    for (int i = 0; i < 120 && hero.CurrentMoney() == 0; ++i) {
        frames(1);
        opened |= scene.Find("Canvas/UpgradeWindows/Exchanger")->activeSelf();
    }
    EXPECT_TRUE(opened);
    EXPECT_GT(hero.CurrentMoney(), 0) << "it traded";
    EXPECT_LT(hero.CurrentResource(), 20);
    frames(10);
    EXPECT_FALSE(scene.Find("Canvas/UpgradeWindows/Exchanger")->activeSelf()) << "then it left";
}

}  // namespace
}  // namespace stackfort
