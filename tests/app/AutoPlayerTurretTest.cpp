// The built-in player at the first turret of the real game scene: led to its site with the
// crystal it needs, it fills it, answers the new turret's window and closes the turret's upgrade
// window when it comes up.

#include <gtest/gtest.h>

#include <functional>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "base/TurretController.h"
#include "platform/core/Scene.h"
#include "tests/progress/TempSave.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {
namespace {

TEST(AutoPlayer, BuildsTheTurretItIsLedToAndClosesItsWindows) {
    TempSave save;
    SaveStore& store = save.store();
    store.SetInt("PrivacyPolicy", 1);
    for (const char* site : {"BuildMine", "BuildExchanger", "BuildBarracks0"})
        store.SetInt(site, 1);
    store.SetInt("CapacityMeleeSoldier", 3);  // the barracks has been up before: guidance goes on
    store.SetInt("CurrentBuild", 3);
    store.SetInt("Resources", 15);
    Scene scene(SceneContext{save.get(), 7, 1});
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadScene(scene, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors))
        << (errors.empty() ? "" : errors.front());
    AutoPlayer player(scene);
    const auto until = [&](const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) {
            player.QueueFrame();
            scene.Step(1.0f / 60.0f);
        }
        return done();
    };
    const auto shown = [&](const char* path) { return scene.Find(path)->activeSelf(); };

    until([] { return false; }, 0.1f);
    const auto& tracked = scene.FindObjectOfType<OffscreenMarker>()->TrackedObjects();
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked.front().get(), scene.Find("PlayerBase/TurretWest/BuildTurretWest"));
    ASSERT_TRUE(until([&] { return store.GetInt("BuildTurretWest") == 1; }, 60.0f));
    EXPECT_EQ(store.GetInt("CurrentBuild"), 4) << "the first turret is a step of the build order";
    EXPECT_TRUE(
        until([&] { return !shown("Canvas/NewBuildingWindows/TurretBuildingWest"); }, 2.0f));

    TurretController& turret =
        *scene.Find("PlayerBase/TurretWest/TurretBuildingWest")->GetComponent<TurretController>();
    turret.ChangeTurretLevelingWindow(true);  // the first call may only mark the zone as visited
    turret.ChangeTurretLevelingWindow(true);
    ASSERT_TRUE(shown("Canvas/TurretWindows/TurretWest"));
    EXPECT_TRUE(until([&] { return !shown("Canvas/TurretWindows/TurretWest"); }, 1.0f));
}

}  // namespace
}  // namespace stackfort
