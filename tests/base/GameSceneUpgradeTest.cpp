// The game scene's mine, exchanger and upgrade buildings: their sites in the build order, the
// buildings with their controllers and windows, the windows' buttons bound to their buildings,
// and the mine's pile inside the zone where the hero collects it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "base/BuildController.h"
#include "base/ExchangerController.h"
#include "base/HospitalController.h"
#include "base/LevelingPlayerBuildController.h"
#include "base/MainBuildController.h"
#include "base/MineController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/input/InputState.h"
#include "platform/services/AdService.h"
#include "platform/ui/UiButton.h"
#include "tests/services/ServiceDoubles.h"
#include "tests/waves/GameSceneFixture.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {
namespace {

// Most tests write save values first, through BuildEverything or SetInt, and then call Load,
// because the scene takes up its built sites, money and carried crystal at load. After that they
// drive the game through controller calls, button clicks or the keyboard stick, and read the
// outcome from object visibility, controller getters and the save store. Two tables run the same
// steps over several cases: one walks the chain of sites, the other opens a building's window,
// buys a level and closes it again.
const std::vector<std::string> kUpgradeSites{"BuildHeroUpgrade", "BuildHospital", "BuildTownHall"};

class GameSceneUpgrades : public GameSceneFixture {
public:
    // Public, unlike the helpers below, because the window table's lambdas reach it from outside
    // the class through In. The component pointer is dereferenced unchecked, so the name must be a
    // child of PlayerBase that carries a T; "Mine" resolves to PlayerBase/Mine.
    template <class T>
    T& Building(std::string_view name) {
        return *Object(std::string("PlayerBase/") + std::string(name)).GetComponent<T>();
    }

protected:
    // The ad double is registered before LoadGame receives the registry, so the services are
    // complete when the scene is built. Save values have to be in the store by the time this runs.
    void Load() {
        services.Provide<AdService>(ads);
        LoadGame(9, &services);
        ASSERT_TRUE(scene);
        Frames(2);
    }
    // Every site of the base built, every new-building window already closed.
    void BuildEverything() {
        for (const char* site : {"BuildMine", "BuildExchanger", "BuildBarracks0",
                                 "BuildHeroUpgrade", "BuildHospital", "BuildTownHall"})
            save.store().SetInt(site, BuildController::kBuilt);
        // These keys use the building's name, not the site's: the site BuildBarracks0 pairs with
        // FirstOpenBarracksBuilding0.
        for (const char* building :
             {"Mine", "Exchanger", "BarracksBuilding0", "HeroUpgrade", "Hospital", "TownHall"})
            save.store().SetInt(std::string("FirstOpen") + building, 1);
        save.store().SetInt("CurrentBuild", 6);
    }
    bool Shown(std::string_view path) { return Object(path).activeSelf(); }
    // Invokes the click listeners directly, without a pointer or a hit test, so it checks what a
    // button is bound to and not whether it can be touched.
    void Press(std::string_view button) {
        Object(button).GetComponent<UiButton>()->onClick.Invoke();
    }
    // Walks the hero toward a point through the keyboard's stick until `done` or the time runs
    // out.
    bool WalkUntil(glm::vec3 target, const std::function<bool()>& done, float limitSeconds) {
        InputState& input = scene->System<InputState>();
        // The condition is tested before each step, so one that already holds costs no frame. The
        // time limit is turned into a whole number of steps.
        for (int i = 0; i < static_cast<int>(limitSeconds / kFrame); ++i) {
            if (done()) break;
            // Taken anew each frame because the hero moves. Height is dropped, so a target above
            // or below the hero does not shorten the stick's ground direction.
            glm::vec3 way = target - Object("Hero").transform().position();
            way.y = 0.0f;
            const float length = glm::length(way);
            // World x and z become the stick's two axes at unit length: a way of (3, 0, 4) has
            // length 5 and gives (0.6, 0.8). Within 0.3 of the target the stick rests, which also
            // avoids dividing by a length near zero.
            input.SetKeyboardStick(length > 0.3f ? glm::vec2(way.x, way.z) / length
                                                 : glm::vec2(0.0f));
            scene->Step(kFrame);
        }
        // Releases the stick so that later frames do not keep walking the hero.
        input.SetKeyboardStick(glm::vec2(0.0f));
        // Asked again because the last step may have met the condition after the loop's final
        // check.
        return done();
    }

    ServiceRegistry services;
    FakeAds ads;
};

TEST_F(GameSceneUpgrades, TheUpgradeSitesFollowTheFirstBarracksAndTurretInTheBuildOrder) {
    Load();
    std::vector<std::string> order;
    // A null entry still takes its slot in the list, so a gap shows up in the comparison instead
    // of being dereferenced.
    for (const auto& site : hero().BuildControllers())
        order.push_back(site ? site->name() : "");
    EXPECT_EQ(order, (std::vector<std::string>{"BuildMine", "BuildExchanger", "BuildBarracks0",
                                               "BuildTurretWest", "BuildHeroUpgrade",
                                               "BuildHospital", "BuildTownHall"}));
    for (const std::string& site : kUpgradeSites)
        EXPECT_FALSE(Shown("PlayerBase/Sites/" + site)) << site;
    for (const char* building : {"HeroUpgrade", "Hospital", "TownHall"})
        EXPECT_FALSE(Shown(std::string("PlayerBase/") + building)) << building;
}

struct ChainCase {
    const char* built;  // the last site built; those before it in the chain are built too
    const char* shown;  // the one site of the chain then waiting
};

class UpgradeSiteChain : public GameSceneUpgrades,
                         public ::testing::WithParamInterface<ChainCase> {};

// The chain leaves out the barracks and the turret, although they stand in the build order: the
// upgrade sites appear without them. For the case BuildHeroUpgrade, the mine, exchanger and hero
// upgrade are saved as built, and of the three upgrade sites BuildHospital alone must show.
TEST_P(UpgradeSiteChain, EachSiteAppearsOnceTheOneBeforeItIsBuilt) {
    const std::vector<std::string> chain{"BuildMine", "BuildExchanger", "BuildHeroUpgrade",
                                         "BuildHospital", "BuildTownHall"};
    for (const std::string& site : chain) {
        save.store().SetInt(site, BuildController::kBuilt);
        // Stops after the write, so the named site itself counts as built.
        if (site == GetParam().built) break;
    }
    Load();
    // Comparing the two booleans checks both directions: the expected site is shown and the others
    // are hidden.
    for (const std::string& site : kUpgradeSites)
        EXPECT_EQ(Shown("PlayerBase/Sites/" + site), site == GetParam().shown) << site;
}

INSTANTIATE_TEST_SUITE_P(Sites, UpgradeSiteChain,
                         ::testing::Values(ChainCase{"BuildMine", ""},
                                           ChainCase{"BuildExchanger", "BuildHeroUpgrade"},
                                           ChainCase{"BuildHeroUpgrade", "BuildHospital"},
                                           ChainCase{"BuildHospital", "BuildTownHall"},
                                           ChainCase{"BuildTownHall", ""}),
                         [](const auto& info) { return std::string(info.param.built); });

TEST_F(GameSceneUpgrades, BuiltTheyStandWithTheirWindowsHiddenAndTheTownHallPointsAtTheMine) {
    BuildEverything();
    Load();
    for (const char* building : {"Mine", "Exchanger", "HeroUpgrade", "Hospital", "TownHall"}) {
        EXPECT_TRUE(Shown(std::string("PlayerBase/") + building)) << building;
        EXPECT_FALSE(Shown(std::string("Canvas/UpgradeWindows/") + building)) << building;
        EXPECT_FALSE(Shown(std::string("Canvas/NewBuildingWindows/") + building)) << building;
    }
    EXPECT_TRUE(hero().IsUnlockMine());
    // Set while the mine waits for its first collection; the last test sees it return to 0.
    EXPECT_EQ(save.store().GetInt("MainBuildActivate"), 1);
    const auto& tracked =
        Object("GuidanceMarker").GetComponent<OffscreenMarker>()->TrackedObjects();
    // Asserted first, because front() on an empty list is undefined.
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked.front().get(), &Object("PlayerBase/Mine/Stack"));
}

// One row of the window table. The std::function members hide the different controller types, so a
// single test body serves every building.
struct WindowCase {
    const char* building;
    const char* buy;  // the button under test in the building's window
    // Opens or closes the window by calling the controller, so the hero does not have to walk into
    // the zone.
    std::function<void(GameSceneUpgrades&, bool)> entry;
    std::function<int(GameSceneUpgrades&)> level;
};

class UpgradeWindows : public GameSceneUpgrades,
                       public ::testing::WithParamInterface<WindowCase> {};

using Scene = GameSceneUpgrades;
template <class T>
T& In(Scene& scene, const char* name) {
    return scene.Building<T>(name);
}

// Both level checks are needed: starting at 1 and ending at 2 shows that one click bought exactly
// one level. The price is not fixed here, only that it took something from the 1000.
TEST_P(UpgradeWindows, TheZoneOpensTheWindowWhoseButtonsBuyAndClose) {
    const WindowCase& c = GetParam();
    BuildEverything();
    save.store().SetInt("Money", 1000);
    Load();
    const std::string window = std::string("Canvas/UpgradeWindows/") + c.building;
    c.entry(*this, true);
    ASSERT_TRUE(Shown(window));
    EXPECT_EQ(c.level(*this), 1);
    Press(window + "/" + c.buy);
    EXPECT_EQ(c.level(*this), 2);
    EXPECT_LT(hero().CurrentMoney(), 1000);
    Press(window + "/Close");
    EXPECT_FALSE(Shown(window));
}

INSTANTIATE_TEST_SUITE_P(
    Buildings, UpgradeWindows,
    ::testing::Values(
        WindowCase{
            "Mine", "Upgrade/Buy",
            [](Scene& s, bool open) { In<MineController>(s, "Mine").ChangeMineWindow(open); },
            [](Scene& s) { return In<MineController>(s, "Mine").CurrentLevel(); }},
        WindowCase{
            "HeroUpgrade", "Damage/Buy",
            [](Scene& s, bool open) {
                In<LevelingPlayerBuildController>(s, "HeroUpgrade")
                    .ChangeLevelingPlayerBuildWindow(open);
            },
            [](Scene& s) {
                // Damage and armour have separate levels in one controller and one window, so this
                // building has two rows in the table.
                return In<LevelingPlayerBuildController>(s, "HeroUpgrade").CurrentLevelDamage();
            }},
        WindowCase{
            "HeroUpgrade", "Armour/Buy",
            [](Scene& s, bool open) {
                In<LevelingPlayerBuildController>(s, "HeroUpgrade")
                    .ChangeLevelingPlayerBuildWindow(open);
            },
            [](Scene& s) {
                return In<LevelingPlayerBuildController>(s, "HeroUpgrade").CurrentLevelArmour();
            }},
        WindowCase{"Hospital", "Health/Buy",
                   [](Scene& s, bool open) {
                       In<HospitalController>(s, "Hospital").ChangeHospitalWindow(open);
                   },
                   [](Scene& s) { return In<HospitalController>(s, "Hospital").CurrentLevel(); }},
        WindowCase{"TownHall", "Walls/Buy",
                   [](Scene& s, bool open) {
                       In<MainBuildController>(s, "TownHall").ChangeMainBuildWindow(open);
                   },
                   [](Scene& s) { return In<MainBuildController>(s, "TownHall").CurrentLevel(); }}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in these names, and they must be
        // unique. "HeroUpgrade" with "Damage/Buy" becomes HeroUpgradeDamageBuy; the building's
        // name alone would occur twice.
        std::string name = std::string(info.param.building) + info.param.buy;
        std::erase(name, '/');
        return name;
    });

TEST_F(GameSceneUpgrades, TheExchangersButtonsTradeTheCarriedCrystal) {
    BuildEverything();
    save.store().SetInt("Resources", 23);
    Load();
    ExchangerController& exchanger = Building<ExchangerController>("Exchanger");
    exchanger.ChangeExchangerWindow(true);
    ASSERT_TRUE(Shown("Canvas/UpgradeWindows/Exchanger"));
    Press("Canvas/UpgradeWindows/Exchanger/Exchange");
    // 23 / 5 is 4.6, which becomes 5 coins. No money was saved, so the trade is the whole balance.
    EXPECT_EQ(hero().CurrentMoney(), 5) << "23 at 5 a coin, rounded up";
    EXPECT_EQ(hero().CurrentResource(), 0);
    EXPECT_FALSE(Shown("Canvas/UpgradeWindows/Exchanger"));

    // The exchange emptied the stack and closed the window, so both are restored before the second
    // button is tried.
    hero().GetResource(23);
    exchanger.ChangeExchangerWindow(true);
    Press("Canvas/UpgradeWindows/Exchanger/Multiply");
    // Multiply is followed as far as the ad request; no reward is played out here. The size is
    // asserted before the first request is indexed.
    ASSERT_EQ(ads.requests.size(), 1u);
    EXPECT_EQ(ads.requests[0].placement, "exchange_resource_x3");
}

TEST_F(GameSceneUpgrades, AHeroWalkingToTheMinesPileCollectsWhatTheMineMade) {
    BuildEverything();
    Load();
    MineController& mine = Building<MineController>("Mine");
    // Waits for the mine's first output and gives up after 1800 steps, so a mine that makes
    // nothing fails the assertion below instead of hanging.
    for (int i = 0; i < 30 * 60 && mine.CurrentResource() == 0; ++i)
        scene->Step(kFrame);
    ASSERT_GT(mine.CurrentResource(), 0);
    const glm::vec3 pile = Object("PlayerBase/Mine/Stack").transform().position();
    EXPECT_TRUE(WalkUntil(
        pile, [&] { return hero().CurrentResource() > 0; }, 20.0f));
    // The pile is handed over whole, leaving nothing behind in the mine.
    EXPECT_EQ(mine.CurrentResource(), 0);
    EXPECT_EQ(save.store().GetInt("MainBuildActivate"), 0) << "the first collection";
    EXPECT_EQ(save.store().GetInt("TutorialFinger"), 1);
}

}  // namespace
}  // namespace stackfort
