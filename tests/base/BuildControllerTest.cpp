/*
 * Drives construction sites through deliveries, loading, destruction and rebuilding, and compares
 * the parts, the counter label, the swapped-in building and the hero's place in the build order
 * with the save. A test first writes the keys it wants found into a TempSave, then builds a
 * BaseTestScene on that store and steps a frame so that active sites initialise. GetResource then
 * hands over one unit, and stepping time lets parts land and the completion delay run out. The
 * store is the state shared between site, hero and test, so it has to be filled before the scene
 * starts.
 */
#include <gtest/gtest.h>

#include <climits>

#include <glm/glm.hpp>

#include "tests/base/BaseTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

using base_test::At;
using base_test::Obj;

// A part's finished place is the origin of its parent, so only the local position counts, wherever
// the site stands.
bool AtRest(PartController& part) {
    return glm::length(part.transform().localPosition()) < 1e-4f;
}

// The second condition guards the helper itself: a part whose start lay at the origin would count
// as both waiting and in place, so a start less than 0.5 away is refused.
bool AtStart(PartController& part) {
    return glm::distance(part.transform().localPosition(), part.StartPosition()) < 1e-4f &&
           glm::length(part.StartPosition()) > 0.5f;
}

// There are more units than groups here. Units 1 to 3 send off groups 0 to 2; units 4 and 5 find
// no group left but still count towards the label, the remainder and the save.
TEST(BuildController, FiveUnitsWithThreeGroupsMoveOneGroupEachAndCompleteTwoSecondsLater) {
    TempSave save;
    BaseTestLayout layout;
    layout.siteNeeded = 5;
    BaseTestScene game(save.get(), layout);
    game.Frames(1);
    BuildController& site = game.site();
    EXPECT_EQ(site.RemainderResource(), 5);
    for (int unit = 1; unit <= 5; ++unit) {
        site.GetResource();
        for (int group = 0; group < 3; ++group) {
            // After unit 2, groups 0 and 1 have moved and group 2 still waits.
            const bool moved = group < unit;
            // Either state counts as moved, because an earlier group may have landed while the
            // newest one is still in the air.
            EXPECT_EQ(game.part(group, 0).IsFlying() || AtRest(game.part(group, 0)), moved)
                << "unit " << unit << ", group " << group;
            // No frame runs between the delivery and this check, so the second part has to leave
            // its start inside GetResource.
            EXPECT_EQ(AtStart(game.part(group, 1)), !moved) << "unit " << unit << ", " << group;
        }
        EXPECT_EQ(game.Text("Canvas/SiteALabel"), BuildController::CounterText(unit, 5));
        EXPECT_EQ(site.RemainderResource(), 5 - unit);
        EXPECT_EQ(save.store().GetInt("currentResourceSiteA"), unit);
        // This also runs after the fifth unit, so 0.2 s of the completion delay has passed when
        // the loop ends.
        game.Seconds(0.2f);
    }
    EXPECT_EQ(game.Text("Canvas/SiteALabel"), "5/5");
    game.Seconds(1.7f);  // 1.9 s after the fifth unit
    EXPECT_TRUE(game.Shown("SiteA"));
    // With five units saved and the state still 0, quitting now would leave the save that the
    // first SiteAtLoad case loads.
    EXPECT_EQ(save.store().GetInt("SiteA"), 0);
    // 1.9 s plus 0.15 s makes 2.05 s, just past the two seconds.
    game.Seconds(0.15f);
    EXPECT_FALSE(game.Shown("SiteA"));
    EXPECT_TRUE(game.Shown("BuildingA"));
    EXPECT_EQ(save.store().GetInt("SiteA"), 1);
    EXPECT_EQ(game.hero().CurrentBuild(), 1);
}

// HasKey is asked separately because a value of 0 does not by itself show that the key was
// written.
TEST(BuildController, AFirstInitialisationCreatesItsKeys) {
    TempSave save;
    BaseTestScene game(save.get());
    game.Frames(1);
    EXPECT_TRUE(save.store().HasKey("SiteA"));
    EXPECT_EQ(save.store().GetInt("SiteA"), 0);
    EXPECT_TRUE(save.store().HasKey("currentResourceSiteA"));
    EXPECT_FALSE(save.store().HasKey("SiteB")) << "an inactive site has not initialised";
    EXPECT_EQ(game.Text("Canvas/SiteALabel"), "0/3");
}

// The first two numbers go into the save before loading; the remaining fields are what the scene
// must show afterwards. The state is 0 for a site not yet built, 1 for a built one and 2 for a
// destroyed one.
struct LoadCase {
    const char* name;
    int state;
    int delivered;
    bool siteShown;
    // Counted from group 0, so 2 means that groups 0 and 1 rest in place and group 2 does not.
    int groupsInPlace;
    int cursor;
    bool window;
};

class SiteAtLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SiteAtLoad, ShowsWhatWasSaved) {
    const LoadCase c = GetParam();
    TempSave save;
    save.store().SetInt("SiteA", c.state);
    save.store().SetInt("currentResourceSiteA", c.delivered);
    save.store().SetInt("Money", 42);
    save.store().SetInt("Resources", 2);
    BaseTestScene game(save.get());
    game.Frames(2);
    EXPECT_EQ(game.Shown("SiteA"), c.siteShown);
    EXPECT_EQ(game.Shown("BuildingA"), !c.siteShown);
    EXPECT_EQ(game.Shown("SiteB"), !c.siteShown) << "the next site comes with the building";
    EXPECT_EQ(game.Shown("WindowA"), c.window);
    // The cursor moves only when the site completes during this load. A site saved as built leaves
    // it at 0, since no CurrentBuild was saved here.
    EXPECT_EQ(game.hero().CurrentBuild(), c.cursor);
    EXPECT_EQ(save.store().GetInt("CurrentBuild"), c.cursor);
    // Completing during load also moves the hero's cursor, and that must not overwrite money and
    // resources saved earlier.
    EXPECT_EQ(save.store().GetInt("Money"), 42) << "the hero's progress survives";
    EXPECT_EQ(save.store().GetInt("Resources"), 2);
    // The site is hidden by now, so its label and parts are not checked. The state reads 1 even
    // where it was loaded as 0.
    if (!c.siteShown) {
        EXPECT_EQ(save.store().GetInt("SiteA"), 1);
        return;
    }
    EXPECT_EQ(game.Text("Canvas/SiteALabel"), BuildController::CounterText(c.delivered, 3));
    for (int group = 0; group < 3; ++group) {
        EXPECT_EQ(AtRest(game.part(group, 0)), group < c.groupsInPlace) << group;
        EXPECT_EQ(AtRest(game.part(group, 1)), group < c.groupsInPlace) << group;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, SiteAtLoad,
    ::testing::Values(LoadCase{"SavedFullButNotBuiltCompletes", 0, 3, false, 0, 1, true},
                      LoadCase{"Built", 1, 3, false, 0, 0, false},
                      LoadCase{"HalfDelivered", 0, 1, true, 1, 0, false},
                      LoadCase{"DestroyedAndPartlyRebuilt", 2, 2, true, 2, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A save edited by hand: the delivered count is read into 0..needed, so nothing overflows.
TEST(BuildController, ASavedDeliveredCountOutsideItsRangeIsReadIntoIt) {
    // Three units are needed, so -1 reads as 0 with 3 remaining and INT_MAX reads as 3 with 0
    // remaining. INT_MIN is the harshest case: subtracting it from 3 does not fit an int.
    const std::pair<int, int> cases[] = {{INT_MIN, 0}, {-1, 0}, {2, 2}, {INT_MAX, 3}};
    for (const auto& [saved, read] : cases) {
        TempSave save;
        save.store().SetInt("currentResourceSiteA", saved);
        BaseTestScene game(save.get());
        game.Frames(1);
        EXPECT_EQ(game.site().CurrentResource(), read) << saved;
        EXPECT_EQ(game.site().RemainderResource(), 3 - read) << saved;
    }
}

// Two delivered units put groups 0 and 1 in place at load, so the later return to the start
// positions is a visible change.
TEST(BuildController, ARebuiltSiteShowsItsPartsScatteredAgainAndSwapsBackWithoutCeremony) {
    TempSave save;
    save.store().SetInt("currentResourceSiteA", 2);
    BaseTestScene game(save.get());
    game.Frames(2);
    ASSERT_TRUE(AtRest(game.part(1, 0))) << "snapped into place at load";

    // The building fell: the site comes back empty.
    save.store().SetInt("SiteA", BuildController::kDestroyed);
    save.store().SetInt("currentResourceSiteA", 0);
    // The site is already active, so it is switched off first to make the second call a real
    // activation. The keys are changed before that, and no frame runs before the checks, so
    // activation alone has to read them.
    game.Object("SiteA").SetActive(false);
    game.Object("SiteA").SetActive(true);
    EXPECT_EQ(game.Text("Canvas/SiteALabel"), "0/3");
    for (int group = 0; group < 3; ++group)
        EXPECT_TRUE(AtStart(game.part(group, 0))) << "group " << group << " waits scattered";

    for (int unit = 0; unit < 3; ++unit)
        game.site().GetResource();
    game.Seconds(2.1f);
    EXPECT_FALSE(game.Shown("SiteA"));
    EXPECT_TRUE(game.Shown("BuildingA"));
    EXPECT_FALSE(game.Shown("WindowA")) << "no new-building window when rebuilt";
    EXPECT_EQ(game.hero().CurrentBuild(), 0) << "the build order stays";
    EXPECT_EQ(save.store().GetInt("SiteA"), 1);
}

// One unit completes such a site. It has no parts and no label, and it is not flagged as a
// tutorial bomb.
Json BombSite(const std::string& name, bool active, const std::string& bomb) {
    return Obj(name, active,
               {{{"type", "BuildController"},
                 {"isBomb", true},
                 {"neededResource", 1},
                 {"completeBuilding", bomb},
                 {"tutorialWindow", "BombWindow"}}});
}

TEST(BuildController, ABombSiteTurnsIntoItsBombAtOnceAndShowsItsWindowOnlyTheFirstTime) {
    TempSave save;
    BaseTestLayout layout;
    layout.extraObjects = {BombSite("BombSite1", true, "Bomb1"),
                           BombSite("BombSite2", true, "Bomb2"), Obj("Bomb1", false),
                           Obj("Bomb2", false), Obj("BombWindow", false)};
    BaseTestScene game(save.get(), layout);
    ASSERT_TRUE(game.loaded());
    game.Frames(1);
    // No time is stepped before the checks, so the two-second delay of ordinary sites must not
    // apply here.
    game.site("BombSite1").GetResource();
    EXPECT_FALSE(game.Shown("BombSite1"));
    EXPECT_TRUE(game.Shown("Bomb1"));
    EXPECT_TRUE(game.Shown("BombWindow"));
    EXPECT_EQ(save.store().GetInt("FirstOpenBomb"), 1);
    EXPECT_EQ(save.store().GetInt("BombSite1"), 1);
    EXPECT_EQ(game.hero().CurrentBuild(), 0) << "only the tutorial bomb moves the build order";

    // Hidden by hand so that a second opening would show. Both sites go by the one FirstOpenBomb
    // key, which the first has already set.
    game.Object("BombWindow").SetActive(false);
    game.site("BombSite2").GetResource();
    EXPECT_TRUE(game.Shown("Bomb2"));
    EXPECT_FALSE(game.Shown("BombWindow"));
}

// A turret site outside the build order, its turret and its window.
Json TurretSite(const std::string& name, bool tutorial) {
    // The other names derive from the site's: SideTurretSite gives SideTurretSiteTurret and
    // SideTurretSiteWindow, which the tests look up.
    const std::string turret = name + "Turret";
    Json site = Obj(name, true,
                    {{{"type", "BuildController"},
                      {"isTutorialTurret", tutorial},
                      {"neededResource", 1},
                      {"completeBuilding", turret},
                      {"tutorialWindow", name + "Window"}}});
    Json building = Obj(turret, false,
                        {{{"type", "TurretController"},
                          {"buildController", name},
                          {"projectilePrefab", "TurretShell"},
                          {"placeSpawn", turret}}});
    return Json::array({site, building, Obj(name + "Window", false)});
}

TEST(BuildController, OnlyTheTutorialTurretSiteMovesTheBuildOrderOn) {
    TempSave save;
    BaseTestLayout layout;
    layout.extraObjects = {Obj("TurretShell", false)};
    // The objects are appended one at a time because extraObjects is a flat list; pushing the
    // returned array would nest it.
    for (const Json& object : TurretSite("SideTurretSite", false))
        layout.extraObjects.push_back(object);
    for (const Json& object : TurretSite("TutorialTurretSite", true))
        layout.extraObjects.push_back(object);
    BaseTestScene game(save.get(), layout);
    ASSERT_TRUE(game.loaded());
    game.Frames(1);

    // The side site goes first, while the cursor is still 0, so a wrong move would show before the
    // tutorial site makes the right one.
    game.site("SideTurretSite").GetResource();
    game.Seconds(2.1f);
    EXPECT_TRUE(game.Shown("SideTurretSiteTurret"));
    EXPECT_TRUE(game.Shown("SideTurretSiteWindow")) << "completed with its window";
    EXPECT_EQ(game.hero().CurrentBuild(), 0);

    game.site("TutorialTurretSite").GetResource();
    game.Seconds(2.1f);
    EXPECT_TRUE(game.Shown("TutorialTurretSiteTurret"));
    EXPECT_EQ(game.hero().CurrentBuild(), 1);
    EXPECT_EQ(save.store().GetInt("CurrentBuild"), 1);
}

// Two sites named Twin under different parents, only the western one active. Save keys use the
// object's name and not its path, so the two collide unless sharing is declared.
Json TwinSites(bool shares) {
    auto twin = [](bool active) {
        return Obj("Twin", active,
                   {{{"type", "BuildController"},
                     {"isTutorialBomb", true},
                     {"isBomb", true},
                     {"neededResource", 3},
                     {"currentResourceText", "Canvas/SiteBLabel"},
                     {"completeBuilding", "BuildingB"}}});
    };
    Json east = twin(false);
    // The flag sits on the object beside its name, not inside the BuildController component, and
    // only the eastern twin carries it.
    if (shares) east["sharesSaveKeys"] = true;
    return Json::array(
        {Obj("West", true, Json::array(), {twin(true)}), Obj("East", true, Json::array(), {east})});
}

TEST(BuildController, TwoSitesOfOneNameShareTheirKeysAndJoinTheBuildOrderOnce) {
    TempSave save;
    BaseTestLayout layout;
    layout.extraObjects = TwinSites(true);
    BaseTestScene game(save.get(), layout);
    ASSERT_TRUE(game.loaded());
    game.Frames(1);
    // Held by reference, so the last check sees a site that joined later. SiteA and SiteB come
    // first, which puts the western twin at index 2.
    auto& order = game.hero().BuildControllers();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2].get(), &game.site("West/Twin"));

    game.site("West/Twin").GetResource();
    game.site("West/Twin").GetResource();
    EXPECT_EQ(save.store().GetInt("currentResourceTwin"), 2);
    // Two of three units are in, so the west is not complete. The east initialises only now and
    // must pick up the 2 from the shared key.
    game.Object("West/Twin").SetActive(false);
    game.Object("East/Twin").SetActive(true);
    game.Frames(1);
    EXPECT_EQ(game.site("East/Twin").CurrentResource(), 2);
    EXPECT_EQ(game.site("East/Twin").RemainderResource(), 1);
    EXPECT_EQ(game.Text("Canvas/SiteBLabel"), "2/3");
    EXPECT_EQ(order.size(), 3u) << "a site of the same name is already in the order";
}

// The site is swapped for its building during load but must still take its place at index 2, or a
// saved cursor would point at the wrong entry.
TEST(BuildController, ABuiltTutorialBombSiteStillJoinsTheBuildOrderAtLoad) {
    TempSave save;
    save.store().SetInt("Twin", BuildController::kBuilt);
    BaseTestLayout layout;
    layout.extraObjects = TwinSites(true);
    BaseTestScene game(save.get(), layout);
    game.Frames(1);
    EXPECT_FALSE(game.Shown("West/Twin"));
    EXPECT_TRUE(game.Shown("BuildingB"));
    ASSERT_EQ(game.hero().BuildControllers().size(), 3u) << "the saved cursor counts it";
    EXPECT_EQ(game.hero().BuildControllers()[2].get(), &game.site("West/Twin"));
}

TEST(BuildController, TwoSitesOfOneNameWithoutSharingAreALoadError) {
    TempSave save;
    BaseTestLayout layout;
    layout.extraObjects = TwinSites(false);
    // This constructor takes a flag for error reporting; false keeps the expected failure quiet,
    // and the messages are read from errors().
    BaseTestScene game(save.get(), BaseTestFile(layout), false);
    EXPECT_FALSE(game.loaded());
    ASSERT_FALSE(game.errors().empty());
    EXPECT_NE(game.errors().front().find("sharesSaveKeys"), std::string::npos)
        << game.errors().front();
}

TEST(BuildController, ASiteCompletingOutOfTheBlueKeepsTheHerosProgress) {
    TempSave save;
    save.store().SetInt("Money", 30);
    BaseTestScene game(save.get());
    game.Frames(1);
    // The coins are earned after loading, so the completion has to save 30 + 5 = 35 and not the 30
    // first read.
    game.hero().GetCoins(5);
    for (int unit = 0; unit < 3; ++unit)
        game.site().GetResource();
    game.Seconds(2.1f);
    EXPECT_EQ(save.store().GetInt("Money"), 35);
    EXPECT_EQ(save.store().GetInt("CurrentBuild"), 1);
}

}  // namespace
}  // namespace stackfort
