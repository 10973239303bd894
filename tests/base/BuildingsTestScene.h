#pragma once

// The mine, the exchanger and the three upgrade buildings standing around a kinematic hero,
// loaded through the real loader with a real save and the advert and analytics doubles:
//
//   Mine at the origin, its zone a 4 x 4 trigger; it makes items at Mine/Spawn, which travel by
//   Mine/Path0 (`pathLength` on from the spawn point) and Mine/Path1 into Mine/Stack.
//   Exchanger, Hospital, Forge (the hero-upgrade building) and TownHall (raising the mine's and
//   the hospital's health) further off, each with its window under Canvas: Canvas/<Building>
//   with its labels and, for every pay-or-watch button, <Button>/Icon, /Cost and /Watch.
//   Every player building comes back as an inactive site named <Building>Site. The forge's
//   damage levels go to the hero's projectile template, Templates/HeroBullet.
//   The hero starts at kAway, outside every zone, with three weapon and three armour looks.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "army/ProjectileController.h"
#include "base/ExchangerController.h"
#include "base/HospitalController.h"
#include "base/LevelingPlayerBuildController.h"
#include "base/MainBuildController.h"
#include "base/MineController.h"
#include "hero/PlayerController.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "tests/services/ServiceTestScene.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {

struct BuildingsLayout {
    int perMinute = 150;  // with 5 a batch the wait is 0: a batch follows the last at once
    int capacity = 12;
    int mineMaximumLevel = 0;
    float pathLength = 0.5f;
    bool enemyMine = false;
};

namespace buildings_test {

inline const glm::vec3 kAway{30.0f, 0.0f, 30.0f};
inline const glm::vec3 kInMineZone{0.0f, 0.0f, 0.0f};

Json Text(const std::string& name, const std::string& text = "");
// A pay-or-watch button: the coin or advert icon, the cost, and the advert label.
Json Button(const std::string& name);
Json ButtonFields(const std::string& path, const std::string& button, const std::string& cost,
                  const std::string& ad, const std::string& coin);
Json Building(const std::string& name, const std::string& type, glm::vec3 at, Json fields,
              Json children = Json::array());
Json Site(const std::string& building);
Json Merge(Json a, const Json& b);
Json Mine(const BuildingsLayout& layout);
// A projectile template as the loader demands one: swept by a kinematic body.
Json HeroBullet();
Json Objects(const BuildingsLayout& layout);

}  // namespace buildings_test

// The scene, its save and its doubles; `Load` may run again on the same save, as a restart.
class BuildingsTestScene : public ::testing::Test {
protected:
    static constexpr float kFrame = ServiceTestScene::kFrame;

    void Load(const BuildingsLayout& layout = {});

    PlayerController& hero() { return game.Get<PlayerController>("Hero"); }
    MineController& mine() { return game.Get<MineController>("Mine"); }
    ExchangerController& exchanger() { return game.Get<ExchangerController>("Exchanger"); }
    HospitalController& hospital() { return game.Get<HospitalController>("Hospital"); }
    LevelingPlayerBuildController& forge() {
        return game.Get<LevelingPlayerBuildController>("Forge");
    }
    MainBuildController& townHall() { return game.Get<MainBuildController>("TownHall"); }

    std::string Text(std::string_view path) { return game.Get<UiText>(path).text(); }
    std::string Sprite(std::string_view path) { return game.Get<UiImage>(path).sprite; }
    bool Shown(std::string_view path) { return game.Shown(path); }

    void Seconds(float seconds) { game.Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    void PlaceHero(glm::vec3 at) { game.Object("Hero").transform().SetPosition(at); }
    // The hero's coins, as a site or a reward would leave them.
    void GiveCoins(int coins) {
        hero().SetCurrentMoney(coins);
        hero().UpdateText();
    }
    void GiveResource(int count) { hero().GetResource(count); }
    // Past the first zone entry, which only records that the zone was entered.
    void MarkWindowsSeen();
    // The object the guidance marker tracks, or null.
    GameObject* Tracked();
    std::vector<std::string> Events(std::string_view name);

    TempSave save;
    ServiceTestScene game{save.get()};
};

}  // namespace stackfort
