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

TEST(AutoPlayer, AcceptsTheTermsOfAFirstStartThenPlays) {
    TempSave save;
    Scene scene(SceneContext{save.get(), 7, 1});
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadScene(scene, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors))
        << (errors.empty() ? "" : errors.front());
    AutoPlayer player(scene);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            player.QueueFrame();
            scene.Step(1.0f / 60.0f);
        }
    };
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

}  // namespace
}  // namespace stackfort
