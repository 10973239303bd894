/*
 * Checks the debug panel's controller in a small scene built by CheatsScene, with three floor
 * looks of one floor and one pillar each. The tests call the controller directly and read the
 * result from the visibility of objects, from the save or from the advert double. The panel itself
 * depends on the DebugFeatures service present when the scene starts.
 */
#include <gtest/gtest.h>

#include "platform/services/DebugFeatures.h"
#include "services/CheatsController.h"
#include "tests/services/ServiceTestScene.h"

namespace stackfort {
namespace {

class Features : public DebugFeatures {
public:
    explicit Features(bool cheats) : cheats_(cheats) {}
    bool CheatsPanel() const override { return cheats_; }

private:
    bool cheats_;
};

// The controller's settings refer to the other objects by name, so the names made in the loop must
// match those in the floors list. The order of that list is the order in which ChangeFloor shows
// the looks.
Json CheatsScene() {
    Json objects = Json::array({Obj("Panel", Json::array(), Json::array(), false)});
    Json floors = Json::array();
    for (const char* look : {"Grass", "Sand", "Snow"}) {
        objects.push_back(Obj(std::string(look) + "Floor"));
        objects.push_back(Obj(std::string(look) + "Pillar"));
        floors.push_back({{"floors", {std::string(look) + "Floor"}},
                          {"cylinders", {std::string(look) + "Pillar"}}});
    }
    objects.push_back(
        Obj("Cheats", {{{"type", "CheatsController"}, {"panel", "Panel"}, {"floors", floors}}}));
    return objects;
}

TEST(Cheats, TheFloorSwitchShowsEachLookOnceAndComesBackToTheFirst) {
    TempSave save;
    ServiceTestScene game(save.get());
    game.Load(CheatsScene());
    game.Frames(1);
    auto& cheats = game.Get<CheatsController>("Cheats");
    for (const char* expected : {"Grass", "Sand", "Snow", "Grass"}) {
        cheats.ChangeFloor();
        for (const char* look : {"Grass", "Sand", "Snow"}) {
            // Comparing through std::string compares the text; two const char pointers would be
            // compared as addresses.
            const bool shown = std::string(look) == expected;
            EXPECT_EQ(game.Shown(std::string(look) + "Floor"), shown) << expected << " " << look;
            EXPECT_EQ(game.Shown(std::string(look) + "Pillar"), shown) << expected << " " << look;
        }
    }
    // The index is one past the look on show: four calls take it 0, 1, 2, 0, 1, with Grass at
    // position 0 visible.
    EXPECT_EQ(cheats.IndexFloor(), 1);
}

TEST(Cheats, ThePanelShowsOnlyWithTheDebugFeatures) {
    for (const bool wanted : {false, true}) {
        TempSave save;
        ServiceTestScene game(save.get());
        Features features(wanted);
        // Has to precede Load, since the controller reads the feature when it starts.
        game.services.Provide<DebugFeatures>(features);
        game.Load(CheatsScene());
        game.Frames(1);
        EXPECT_EQ(game.Shown("Panel"), wanted);
    }
}

TEST(Cheats, OpenAllMarksTheTutorialDoneAndTheDebuggerOpensTheMediationsScreen) {
    TempSave save;
    ServiceTestScene game(save.get());
    game.Load(CheatsScene());
    game.Frames(1);
    auto& cheats = game.Get<CheatsController>("Cheats");
    cheats.OpenAll();
    EXPECT_EQ(save.store().GetInt("TutorialEnd"), 1);
    EXPECT_EQ(save.store().GetInt("CheatsActivate"), 1);
    cheats.OpenDebugger();
    EXPECT_EQ(game.ads.debuggerOpened, 1);
}

}  // namespace
}  // namespace stackfort
