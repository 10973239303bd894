// The real scenes under the scene host: the loading scene fills its bar and hands over to the
// game, and a restart reloads the game scene between frames and resumes the same progress.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "hero/PlayerController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/scene/SceneHost.h"
#include "platform/ui/UiImage.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

const std::filesystem::path kScenes = STACKFORT_SCENES_DIR;

struct GameHost {
    TempSave save;
    ComponentRegistry registry;
    std::unique_ptr<SceneHost> host;
    std::optional<AutoPlayer> player;

    GameHost() {
        RegisterComponents(registry);
        Start(0);
    }
    // As the program does: a host on the save, the built-in player in the game scene.
    void Start(int buildIndex) {
        player.reset();
        host = std::make_unique<SceneHost>(
            SceneHostSetup{&registry,
                           RegisterSections,
                           {kScenes / "loading.json", kScenes / "game.json"},
                           save.get(),
                           nullptr,
                           7});
        host->OnSceneLoaded([this](Scene& scene) {
            player.reset();
            if (scene.context().buildIndex == 1) player.emplace(scene);
        });
        EXPECT_TRUE(host->Load(buildIndex))
            << (host->errors().empty() ? "" : host->errors().front());
    }
    // The program ends and starts again on the same save, straight into the game scene.
    void Quit() {
        player.reset();
        host.reset();
        save.Reopen();
    }
    Scene& scene() { return *host->activeScene(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            if (player) player->QueueFrame();
            scene().Step(1.0f / 60.0f);
            save.store().CommitFrame();
            ASSERT_TRUE(host->ApplyPendingLoad());
        }
    }
    // What a player would call "where I was".
    std::map<std::string, int> Progress() {
        std::map<std::string, int> keys;
        for (const char* key :
             {"CurrentBuild", "BuildMine", "BuildExchanger", "Money", "Resources",
              "currentResourceBuildMine", "currentResourceBuildExchanger", "NumberWave"}) {
            keys[key] = save.store().GetInt(key);
        }
        const auto* hero = scene().FindObjectOfType<PlayerController>();
        keys["hero money"] = hero ? hero->CurrentMoney() : -1;
        keys["hero resources"] = hero ? hero->CurrentResource() : -1;
        return keys;
    }
};

TEST(SceneHostGame, TheLoadingSceneFillsItsBarThenHandsOverToTheGame) {
    GameHost game;
    ASSERT_EQ(game.host->activeBuildIndex(), 0);
    const UiImage* bar = game.scene().Find("Canvas/BarBack/Fill")->GetComponent<UiImage>();
    ASSERT_NE(bar, nullptr);
    game.Frames(1);
    const float early = bar->fillAmount();
    game.Frames(20);
    EXPECT_GT(bar->fillAmount(), early);
    EXPECT_LT(bar->fillAmount(), 1.0f);
    EXPECT_EQ(game.host->activeBuildIndex(), 0);
    game.Frames(40);
    EXPECT_EQ(game.host->activeBuildIndex(), 1)
        << "three quarters of a second on screen, then the game";
    EXPECT_NE(game.scene().FindObjectOfType<PlayerController>(), nullptr);
}

TEST(SceneHostGame, ARestartReloadsTheGameAndResumesWhereAFreshStartWould) {
    constexpr int kPlay = 60 * 25;  // the built-in player builds the first site in this time
    GameHost restarted;
    restarted.Frames(kPlay);
    ASSERT_EQ(restarted.host->activeBuildIndex(), 1);
    ASSERT_EQ(restarted.save.store().GetInt("BuildMine"), 1) << "the run should have built";
    const Scene* before = restarted.host->activeScene();
    restarted.host->ReloadActiveScene();
    restarted.Frames(2);
    EXPECT_NE(restarted.host->activeScene(), before);
    EXPECT_EQ(restarted.host->activeBuildIndex(), 1);
    EXPECT_EQ(restarted.host->loadCount(), 3u);

    GameHost quit;
    quit.Frames(kPlay);
    quit.Quit();
    quit.Start(1);
    quit.Frames(2);
    EXPECT_EQ(restarted.Progress(), quit.Progress());

    restarted.Frames(60 * 20);  // and play goes on from there
    EXPECT_GE(restarted.save.store().GetInt("CurrentBuild"), quit.Progress()["CurrentBuild"]);
}

}  // namespace
}  // namespace stackfort
