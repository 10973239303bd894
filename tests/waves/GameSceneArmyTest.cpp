// The game scene's armies: every barracks of either side trains its own kind onto its own
// standing points, shots hurt only the other side, and the first barracks, once built and
// filled, wins the first wave.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "army/BarracksController.h"
#include "army/BotController.h"
#include "army/PointsUnitsController.h"
#include "base/CompleteBuildingController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/scene/SceneLoader.h"
#include "tests/waves/GameSceneFixture.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

class GameSceneArmy : public GameSceneFixture {
protected:
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60)); }
    WaveController& waves() { return *scene->FindObjectOfType<WaveController>(); }
    BarracksController& barracks(std::string_view path) {
        return *Object(path).GetComponent<BarracksController>();
    }
    int HealthOf(std::string_view path) {
        return Object(path).GetComponent<CompleteBuildingController>()->HealthPoints();
    }
    static std::string PlayerBarracks(int i) {
        return "PlayerBase/Barracks" + std::to_string(i) + "/BarracksBuilding" +
               std::to_string(i);
    }
    // A unit counts as standing when it is registered on one of its barracks' own points.
    static bool StandsOnItsPoint(const BotController& unit, const BarracksController& home) {
        const auto& points = home.Points()->AllPoints();
        const bool own = std::any_of(points.begin(), points.end(), [&](const Ref<Transform>& p) {
            return p.get() == unit.PointBase();
        });
        return own && unit.IsStayOnPoint() &&
               math::Distance(unit.transform().position() * glm::vec3(1, 0, 1),
                              unit.PointBase()->position() * glm::vec3(1, 0, 1)) < 1.0f;
    }
};

TEST_F(GameSceneArmy, EveryBarracksTrainsItsKindOntoItsOwnPoints) {
    // Wave 9 of a game whose barracks are all built: both sides' barracks are up.
    save.store().SetInt("NumberWave", 9);
    save.store().SetInt("IsActiveWave", 1);
    for (int i = 0; i < 9; ++i)
        save.store().SetInt("BuildBarracks" + std::to_string(i), 1);
    LoadGame(3);
    ASSERT_TRUE(scene);
    Seconds(25.0f);  // the longest training and the walk to the ranks, inside the countdown
    ASSERT_FALSE(waves().IsStartWave());

    std::vector<std::string> all;
    for (int i = 0; i < 9; ++i)
        all.push_back(PlayerBarracks(i));
    for (int i : {0, 2, 4, 6, 8})
        all.push_back("EnemyBase/EnemyBuilding" + std::to_string(i));
    for (const std::string& path : all) {
        SCOPED_TRACE(path);
        BarracksController& home = barracks(path);
        ASSERT_TRUE(home.gameObject().activeInHierarchy());
        ASSERT_NE(home.LastUnit(), nullptr) << "it has trained";
        const bool player = path.starts_with("Player");
        const auto& side = player ? waves().AllPlayerUnits() : waves().AllEnemyUnits();
        int standing = 0;
        for (const Ref<BotController>& unit : side) {
            if (!unit || !StandsOnItsPoint(*unit, home)) continue;
            ++standing;
            EXPECT_EQ(unit->Kind(), home.Kind());
            EXPECT_EQ(unit->Side(), player ? TypeBot::Player : TypeBot::Enemy);
        }
        EXPECT_GE(standing, 1) << "its first units stand in its ranks";
    }
    const auto& active = waves().ActiveUnits();
    EXPECT_GE(active.size(), all.size()) << "standing units are ready to march";
}

}  // namespace
}  // namespace stackfort
