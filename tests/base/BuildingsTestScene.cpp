/*
 * Describes a small base as scene JSON, with a mine, an exchanger, a hospital, a forge and a town
 * hall around a hero, and loads it for the building tests. Small helpers produce the repeated
 * pieces, Objects joins them into one array, and Load hands that array to the game and steps one
 * frame. Components refer to each other by path strings, so an object renamed in one helper must
 * be renamed in the fields that point to it. The save and the game are shared by the scene's
 * methods, which prepare the first or read results from the second.
 */
#include "tests/base/BuildingsTestScene.h"

namespace stackfort {
namespace buildings_test {

Json Text(const std::string& name, const std::string& text) {
    return Obj(name, {{{"type", "UiText"}, {"text", text}}});
}

// The child names Icon, Cost and Watch are the ones ButtonFields points to, so the two functions
// have to change together.
Json Button(const std::string& name) {
    return Obj(name, Json::array(),
               {Obj("Icon", {{{"type", "UiImage"}, {"sprite", "coin"}}}), Text("Cost"),
                Text("Watch", "Free")});
}

// The last four arguments are field names, because controllers name the same role differently.
// With path Canvas/Mine/Buy and button "button", the result holds "button":
// "Canvas/Mine/Buy/Icon". The cost and coin fields both point to the one Cost text.
Json ButtonFields(const std::string& path, const std::string& button, const std::string& cost,
                  const std::string& ad, const std::string& coin) {
    return {{button, path + "/Icon"},
            {cost, path + "/Cost"},
            {ad, path + "/Watch"},
            {coin, path + "/Cost"}};
}

// Adds the shared fields to those passed in, replacing equal keys. The controller becomes the
// first component, which Mine relies on, and the site reference is the name plus "Site", so
// Objects must add a Site of that name.
Json Building(const std::string& name, const std::string& type, glm::vec3 at, Json fields,
              Json children) {
    fields["type"] = type;
    fields["_typeBuildings"] = "Player";
    fields["buildController"] = name + "Site";
    fields["_offscreenMarker"] = "Marker";
    fields["cameraUpLayer"] = "Canvas/Upper";
    fields["_movementPlayer"] = "Hero";
    fields["health"] = 100;
    Json building = Obj(name, {fields}, std::move(children));
    building["position"] = {at.x, at.y, at.z};
    return building;
}

// The site is inactive and points back to its building, so the scene starts with the building
// standing and its site hidden.
Json Site(const std::string& building) {
    return Obj(building + "Site", {{{"type", "BuildController"}, {"completeBuilding", building}}},
               Json::array(), false);
}

// On equal keys the value from b wins. The first argument is taken by value, so the caller's
// object stays as it was.
Json Merge(Json a, const Json& b) {
    for (const auto& [key, value] : b.items())
        a[key] = value;
    return a;
}

// The layout sets rate, capacity, maximum level, path length and owner; the other values are
// fixed, so tests can work out costs from them. Level costs, for example, start at 50 with an
// interval of 25.
Json Mine(const BuildingsLayout& layout) {
    Json fields =
        Merge({{"countResourceMining", 5},
               {"currentResourceText", "Canvas/MineStackLabel"},
               {"inventoryMine", "Mine/Stack"},
               {"positionMovementResource", {"Mine/Path0", "Mine/Path1"}},
               {"resourcePrefab", {"Templates/Item"}},
               {"spawnResourcePlace", "Mine/Spawn"},
               {"currentPerMinuteResource", layout.perMinute},
               {"intervalPerMinuteResource", 5},
               {"currentCost", 50},
               {"intervalCost", 25},
               {"currentCapacityMine", layout.capacity},
               {"intervalCapacity", 10},
               {"maximumLevel", layout.mineMaximumLevel},
               {"mineWindow", "Canvas/Mine"},
               {"currentInformationCapacity", "Canvas/Mine/Capacity"},
               {"currentLevelText", "Canvas/Mine/Level"},
               {"currentInformationMining", "Canvas/Mine/Rate"}},
              ButtonFields("Canvas/Mine/Buy", "button", "costText", "textAD", "textCoin"));
    // The order of the children matters: their positions are set by index below.
    Json mine = Building("Mine", "MineController", {0, 0, 0}, fields,
                         {Obj("Stack"), Obj("Spawn"), Obj("Path0"), Obj("Path1")});
    // The trigger reaches 2 to either side of the mine in x and z and from 0 to 2 in height. The
    // hero has to be placed inside it to count as visiting.
    mine["components"].push_back(
        {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 2, 4}}, {"center", {0, 1, 0}}});
    // Index 0 is the MineController that Building put first. An enemy mine loses its site
    // reference, although the MineSite object stays in the scene.
    if (layout.enemyMine) {
        mine["components"][0]["_typeBuildings"] = "Enemy";
        mine["components"][0].erase("buildController");
    }
    mine["children"][0]["position"] = {1, 0, -1};
    mine["children"][1]["position"] = {-1, 1, 0};
    // The first leg runs along x from the spawn point at -1, so it is exactly pathLength long.
    // With a length of 2 this point lies at x = 1.
    mine["children"][2]["position"] = {-1 + layout.pathLength, 1, 0};
    // One unit straight above the stack at (1, 0, -1), so the path ends over the place where
    // resources pile up.
    mine["children"][3]["position"] = {1, 1, -1};
    return mine;
}

// The forge's bulletPlayer field refers to this template by its path under Templates.
Json HeroBullet() {
    return Obj("HeroBullet",
               {{{"type", "ProjectileController"}, {"_projectileCharacter", "Player"}},
                {{"type", "Rigidbody"}, {"isKinematic", true}, {"continuousDetection", true}},
                {{"type", "SphereCollider"}, {"radius", 0.1}}});
}

// The templates hang under an inactive parent and are reached by path, as the resource, effect and
// bullet prefabs of the other objects.
Json Objects(const BuildingsLayout& layout) {
    const Json templates =
        Obj("Templates", Json::array(),
            {Obj("Item", {{{"type", "ResourceController"}, {"typeResource", "InventoryResource"}}}),
             Obj("Effect"), HeroBullet()},
            false);

    // The build order is empty, so no site plays a part in guiding the hero. Three guns and three
    // armours give both progressions entries 0 to 2.
    Json hero = Obj("Hero",
                    {{{"type", "PlayerController"},
                      {"health", 100},
                      {"inventory", "Hero/Inventory"},
                      {"resourcePrefab", {"Templates/Item"}},
                      {"_buildControllers", Json::array()},
                      {"_offscreenMarker", "Marker"},
                      {"mineResources", "Mine/Stack"},
                      {"tutorialBuildExchange", "Exchanger"},
                      {"tutorialBuildLeveling", "Forge"},
                      {"_exchangerController", "Exchanger"},
                      {"progressionDamages", {"Hero/Gun0", "Hero/Gun1", "Hero/Gun2"}},
                      {"progressionArmours", {"Hero/Armour0", "Hero/Armour1", "Hero/Armour2"}},
                      {"levelingEffect", "Templates/Effect"}},
                     {{"type", "Rigidbody"}, {"isKinematic", true}},
                     {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}},
                     {{"type", "MovementPlayer"}}},
                    {Obj("Inventory"), Obj("Gun0"), Obj("Gun1"), Obj("Gun2"), Obj("Armour0"),
                     Obj("Armour1"), Obj("Armour2")});
    // The hero starts away from the buildings, so a test decides when a visit begins by moving it.
    hero["position"] = {kAway.x, kAway.y, kAway.z};

    // The four buildings around the mine stand 20 units from it along x or z, which keeps the
    // visiting areas apart.
    Json exchanger = Building("Exchanger", "ExchangerController", {20, 0, 0},
                              {{"exchangeRate", 10},
                               {"exchangerWindow", "Canvas/Exchanger"},
                               {"currentResourcePlayer", {"Canvas/Exchanger/Carried"}},
                               {"changeMoneyText", "Canvas/Exchanger/Plain"},
                               {"changeMoneyADText", "Canvas/Exchanger/Advert"},
                               {"multiplierText", "Canvas/Exchanger/Multiplier"},
                               {"tutorialFinger", "Canvas/Exchanger/Finger"},
                               {"_levelingPlayerBuildController", "Forge"}});
    Json hospital = Building("Hospital", "HospitalController", {-20, 0, 0},
                             Merge({{"currentCostRecoveryHealth", 15},
                                    {"currentCostHealthUp", 40},
                                    {"intervalCostHealthUp", 20},
                                    {"intervalHealthUp", 25},
                                    {"hospitalWindow", "Canvas/Hospital"},
                                    {"levelHealthText", "Canvas/Hospital/Level"},
                                    {"costRecoveryHealthText", "Canvas/Hospital/HealCost"},
                                    {"levelingEffect", "Templates/Effect"}},
                                   ButtonFields("Canvas/Hospital/Buy", "button",
                                                "costLevelingHealth", "textAD", "textCoin")));
    // Two merges are needed because the forge has two buttons. Their field names must differ,
    // since Merge would let the second button replace the first one's entry.
    Json forge =
        Building("Forge", "LevelingPlayerBuildController", {0, 0, 20},
                 Merge(Merge({{"currentCostDamage", 30},
                              {"intervalCostDamage", 10},
                              {"currentCostArmour", 35},
                              {"intervalCostArmour", 15},
                              {"intervalArmourUp", 0.25},
                              {"intervalDamageUp", 2},
                              {"bulletPlayer", "Templates/HeroBullet"},
                              {"levelingPlayerBuildWindow", "Canvas/Forge"},
                              {"tutorialFinger", "Canvas/Forge/Finger"},
                              {"levelDamageText", "Canvas/Forge/DamageLevel"},
                              {"levelArmourText", "Canvas/Forge/ArmourLevel"},
                              {"_soundManager", "Sounds"},
                              {"_playerController", "Hero"}},
                             ButtonFields("Canvas/Forge/Damage", "damageButton", "costDamageText",
                                          "textADDamage", "textCoinDamage")),
                       ButtonFields("Canvas/Forge/Armour", "armourButton", "costArmourText",
                                    "textADArmour", "textCoinArmour")));
    // Only the mine and the hospital are listed as buildings under the town hall; the exchanger
    // and the forge are left out.
    Json townHall = Building(
        "TownHall", "MainBuildController", {0, 0, -20},
        Merge({{"completeBuildingControllers", {"Mine", "Hospital"}},
               {"currentCostHealthUp", 60},
               {"intervalCostHealthUp", 30},
               {"intervalHealthUp", 40},
               {"mainBuildWindow", "Canvas/TownHall"},
               {"levelText", "Canvas/TownHall/Level"}},
              ButtonFields("Canvas/TownHall/Buy", "button", "costText", "textAD", "textCoin")));

    // Windows start hidden, so finding one shown means that something opened it.
    const auto window = [](const std::string& name, Json children) {
        return Obj(name, Json::array(), std::move(children), false);
    };
    // These names complete the paths used in the controller fields above: Rate inside Mine is what
    // currentInformationMining calls Canvas/Mine/Rate.
    const Json canvas = Obj(
        "Canvas", Json::array(),
        {Obj("Upper"), Text("MineStackLabel"),
         window("Mine", {Text("Capacity"), Text("Rate"), Text("Level"), Button("Buy")}),
         window("Exchanger", {Text("Carried"), Text("Plain"), Text("Advert"), Text("Multiplier"),
                              Obj("Finger", Json::array(), Json::array(), false)}),
         window("Hospital", {Text("Level"), Text("HealCost"), Button("Buy")}),
         window("Forge", {Text("DamageLevel"), Button("Damage"), Text("ArmourLevel"),
                          Button("Armour"), Obj("Finger", Json::array(), Json::array(), false)}),
         window("TownHall", {Text("Level"), Button("Buy")})});

    // The four icons have different names, so a test can tell from the sprite which kind of target
    // is marked.
    const Json marker = Obj("Marker", {{{"type", "OffscreenMarker"},
                                        {"iconResource", "resource"},
                                        {"iconBuildings", "building"},
                                        {"iconInteractionBuildingExchange", "coin"},
                                        {"iconInteractionBuildingLeveling", "hammer"}}});
    const Json sounds =
        Obj("Sounds", {{{"type", "SoundManager"}, {"upgradeSound", "Sounds/Upgrade"}}},
            {Obj("Upgrade", {{{"type", "AudioSource"}, {"clip", "upgrade"}}})});

    // Building derives a site name for each of the five buildings, so each needs its Site entry
    // here.
    return Json::array({templates, Site("Mine"), Site("Exchanger"), Site("Hospital"), Site("Forge"),
                        Site("TownHall"), Mine(layout), exchanger, hospital, forge, townHall,
                        canvas, marker, sounds, hero});
}

}  // namespace buildings_test

// The single frame lets components initialise before a test touches them. Saved values that should
// be found at the start must be written before this call.
void BuildingsTestScene::Load(const BuildingsLayout& layout) {
    game.Load(buildings_test::Objects(layout));
    game.Frames(1);
}

// Writes keys such as FirstOpenMine to the save and touches no scene object, so it can run before
// Load. Tests use it when first-visit behaviour would get in the way.
void BuildingsTestScene::MarkWindowsSeen() {
    for (const char* name : {"Mine", "Exchanger", "Hospital", "Forge", "TownHall"})
        save.store().SetInt(std::string("FirstOpen") + name, 1);
}

// Null stands for no target and also for several, so a result other than null proves that exactly
// one object is tracked.
GameObject* BuildingsTestScene::Tracked() {
    const auto& tracked = game.Get<OffscreenMarker>("Marker").TrackedObjects();
    return tracked.size() == 1 ? tracked.front().get() : nullptr;
}

// Returns the last parameter of each event with this name, in the order recorded. Such an event
// needs at least one parameter, and the last must hold a string, or std::get throws.
std::vector<std::string> BuildingsTestScene::Events(std::string_view name) {
    std::vector<std::string> values;
    for (const auto& event : game.analytics.events)
        if (event.name == name)
            values.push_back(std::get<std::string>(event.parameters.back().second));
    return values;
}

}  // namespace stackfort
