// The built-in player meets the advert screens over the real game scene: it watches a rewarded
// advert to its reward and dismisses a stand-in with its close button, as a person would.

#include <gtest/gtest.h>

#include <optional>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "platform/core/Scene.h"
#include "platform/services/SimulatedAds.h"
#include "platform/ui/UiSystem.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

TEST(AutoPlayerAds, WatchesARewardedAdvertAndDismissesItsStandIn) {
    TempSave save;
    Scene scene(SceneContext{save.get(), 7, 1});
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadScene(scene, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors))
        << (errors.empty() ? "" : errors.front());
    SimulatedAdsSettings settings;
    settings.startUpSeconds = 0.0;
    SimulatedAds ads(AdsMode::Simulated, settings);
    UiSystem& ui = scene.System<UiSystem>();
    ui.SetPointerInterceptor([&](glm::vec2 at) { return ads.Press(at, ui.screenSize()); });
    AutoPlayer player(scene, &ads);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ads.Tick(1.0 / 60.0);
            player.QueueFrame();
            scene.Step(1.0f / 60.0f);
        }
    };
    frames(2);
    ASSERT_TRUE(ads.Ready());

    std::optional<bool> rewarded, standIn;
    const GameObject* hero = scene.Find("Hero");
    ASSERT_NE(hero, nullptr);
    const bool shown = ads.ShowRewardedWithSubstitution(
        hero, [&](bool ok) { rewarded = ok; }, "test_reward");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ads.showing());
    frames(2);
    ASSERT_TRUE(ads.showing());
    EXPECT_EQ(ads.showing()->format, AdFormat::Rewarded);
    frames(60 * 4);
    EXPECT_FALSE(rewarded) << "not closed early";
    frames(60 * 2);
    EXPECT_EQ(rewarded, std::optional<bool>(true));

    // The next rewarded advert is still loading: a stand-in comes, and the player closes it.
    ASSERT_TRUE(ads.ShowRewardedWithSubstitution(
        hero, [&](bool ok) { standIn = ok; }, "test_reward"));
    ASSERT_TRUE(ads.showing());
    EXPECT_EQ(ads.showing()->format, AdFormat::Interstitial);
    frames(4);
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(standIn, std::optional<bool>(true));
}

}  // namespace
}  // namespace stackfort
