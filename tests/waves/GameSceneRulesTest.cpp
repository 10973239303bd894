// What the game's components demand of a scene, checked at load: each row breaks one rule of the
// small battlefield and expects the error to name the file, the object, the component and field.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "tests/waves/GameTestScene.h"

namespace stackfort {
namespace {

// Looks through the top level only, not into children, and returns a reference so that a row's
// edit lands in the scene about to be loaded. A missing name fails the test without stopping it;
// the first object is returned then merely to have something valid to refer to.
Json& TopObject(Json& objects, const std::string& name) {
    for (Json& object : objects) {
        if (object["name"] == name) return object;
    }
    ADD_FAILURE() << "no object " << name;
    return objects[0];
}

// Returns the first component of that type, by reference as above. Without a match the test is
// already marked as failed, and the edit that follows lands on the object's first component.
Json& ComponentOf(Json& object, const std::string& type) {
    for (Json& component : object["components"]) {
        if (component["type"] == type) return component;
    }
    ADD_FAILURE() << "no component " << type;
    return object["components"][0];
}

// The component that the hero's rows edit, not the object around it: a field is reached directly,
// as in Hero(objects)["health"].
Json& Hero(Json& objects) {
    return ComponentOf(TopObject(objects, "Hero"), "PlayerController");
}

// In this small battlefield the controller's object is called Waves, which is why the expected
// messages read "test.json: Waves: WaveController".
Json& Waves(Json& objects) {
    return ComponentOf(TopObject(objects, "Waves"), "WaveController");
}

// An object standing by itself with one component.
Json Alone(const std::string& name, Json component) {
    // The list is built with Json::array because a single value in plain braces could be taken for
    // the value itself instead of a list holding it.
    return Obj(name, true, Json::array({std::move(component)}));
}

// One row of the table: a battlefield, the one thing done to spoil it, and the message that must
// come of it.
struct RuleCase {
    // Also becomes the test's name once the spaces are replaced, so it has to differ from row to
    // row.
    const char* what;
    // Passed to GameTestObjects. Most rows leave it at its defaults; the others set counts, for
    // instance six enemy buildings against three barracks.
    GameTestLayout layout;
    // Edits the finished objects in place, just before they are turned into text. A row whose
    // layout already breaks the rule does nothing here.
    std::function<void(Json& objects)> breakIt;
    // Compared as a part of an error, not as the whole of it, so a message may carry more text
    // around it.
    const char* expected;
};

// Holds no state: every row builds its own registry, scene and loader, so one broken scene cannot
// affect the next.
class GameSceneRules : public ::testing::TestWithParam<RuleCase> {};

// Builds the row's battlefield, breaks it, and loads it from text, so the data passes through the
// parser as a scene file would. Two things must hold: the load reports failure, and one of its
// errors contains the expected message.
TEST_P(GameSceneRules, AreLoadErrorsThatSayWhere) {
    Json objects = GameTestObjects(GetParam().layout);
    GetParam().breakIt(objects);
    ComponentRegistry registry;
    // Without the registration the loader would not know the game's component types, and the rows
    // would meet errors about those instead of the rules.
    RegisterComponents(registry);
    Scene scene;
    // The directory only has to exist: the scene comes as text, and "test.json" is the name under
    // which the errors report it.
    SceneLoader loader(registry, ::testing::TempDir());
    const Json file = {{"objects", objects}};
    EXPECT_FALSE(loader.LoadText(scene, file.dump(), "test.json"));
    // Every error is looked at, since one break can lead to several and the expected one need not
    // come first.
    bool found = false;
    for (const auto& error : loader.errors())
        found |= error.find(GetParam().expected) != std::string::npos;
    // On a mismatch only the first error is printed; a row that seems to report the wrong rule may
    // still have others behind it.
    EXPECT_TRUE(found) << (loader.errors().empty() ? "no error" : loader.errors().front());
}

// The counterpart to the table: the default battlefield loads without complaint. That is what ties
// the error of a row with default layout to the row's own edit and not to the scene it started
// from.
TEST(GameSceneRules, TheUnbrokenBattlefieldLoads) {
    ComponentRegistry registry;
    RegisterComponents(registry);
    Scene scene;
    SceneLoader loader(registry, ::testing::TempDir());
    const Json file = {{"objects", GameTestObjects({})}};
    EXPECT_TRUE(loader.LoadText(scene, file.dump(), "test.json"))
        << (loader.errors().empty() ? "" : loader.errors().front());
}

// Counts in the messages follow from the edits. Six barracks need five sites, as the first has
// none, so erasing index 4, the last, gives "(5), not 4". Of three helmets, erasing index 2 leaves
// 2, and a pad pushed on to three makes 4; both are measured against the three armours. Changing
// the default layout therefore means changing these texts too.
INSTANTIATE_TEST_SUITE_P(
    Table, GameSceneRules,
    ::testing::Values(
        // The wave controller's barracks lists.
        RuleCase{"fewer barracks than enemy buildings",
                 {.enemyBuildings = 6, .barracks = 3},
                 [](Json&) {},
                 "test.json: Waves: WaveController.allBarracksPlayer: must list a barracks for "
                 "each of the 6 entries of newBuilginsEnemy, not 3"},
        RuleCase{"a barracks without its site",
                 {},
                 [](Json& objects) { Waves(objects)["buildControllersBarracks"].erase(4); },
                 "test.json: Waves: WaveController.buildControllersBarracks: must list a site for "
                 "each barracks of allBarracksPlayer after the first (5), not 4"},
        RuleCase{"a barracks where its site belongs",
                 {},
                 [](Json& objects) {
                     // The path leads to an object that exists, so the reference itself resolves
                     // and it is the missing component that is reported. The message gives the
                     // object's own name, Barracks1, not the path written here.
                     Waves(objects)["buildControllersBarracks"][0] = "PlayerBase/Barracks1";
                 },
                 "test.json: Waves: WaveController.buildControllersBarracks[0]: \"Barracks1\" "
                 "has no component BuildController"},
        RuleCase{"an unset barracks",
                 {},
                 [](Json& objects) { Waves(objects)["allBarracksPlayer"][2] = nullptr; },
                 "test.json: Waves: WaveController.allBarracksPlayer[2]: must be set"},
        RuleCase{"an unlock without its icon",
                 {.unlocks = 2},
                 [](Json& objects) { Waves(objects)["unlockedIcon"].erase(1); },
                 "test.json: Waves: WaveController.unlockedIcon: must name an icon for each of "
                 "the 2 unlockedDescriptions, not 1"},
        // The hero: build order, looks, stack, health.
        RuleCase{"a build order entry that is not a site",
                 {},
                 [](Json& objects) { Hero(objects)["_buildControllers"] = {"Fence"}; },
                 "test.json: Hero: PlayerController._buildControllers[0]: \"Fence\" has no "
                 "component BuildController"},
        RuleCase{"helmets short of the armour stages",
                 {},
                 [](Json& objects) { Hero(objects)["progressionHelmets"].erase(2); },
                 "test.json: Hero: PlayerController.progressionHelmets: must list one look per "
                 "armour stage (3, as progressionArmours does) or none, not 2"},
        RuleCase{
            "shoulder pads beyond the armour stages",
            {},
            [](Json& objects) { Hero(objects)["progressionhoulderPads"].push_back("Hero/Pads0"); },
            "test.json: Hero: PlayerController.progressionhoulderPads: must list one look "
            "per armour stage (3, as progressionArmours does) or none, not 4"},
        RuleCase{"an unset look",
                 {},
                 [](Json& objects) { Hero(objects)["progressionDamages"][1] = nullptr; },
                 "test.json: Hero: PlayerController.progressionDamages[1]: must be set"},
        RuleCase{"no inventory for the carried stack",
                 {},
                 [](Json& objects) { Hero(objects).erase("inventory"); },
                 "test.json: Hero: PlayerController.inventory: must be set: the carried stack is "
                 "shown on it"},
        RuleCase{"no stack item",
                 {},
                 [](Json& objects) { Hero(objects)["resourcePrefab"] = Json::array(); },
                 "test.json: Hero: PlayerController.resourcePrefab: must list at least 1 entry, "
                 "not 0"},
        RuleCase{"a stack item that is no resource",
                 {},
                 [](Json& objects) { Hero(objects)["resourcePrefab"] = {"Templates/CoinText"}; },
                 "test.json: Hero: PlayerController.resourcePrefab[0]: \"CoinText\" has no "
                 "component ResourceController"},
        RuleCase{"a hero without health",
                 {},
                 [](Json& objects) { Hero(objects)["health"] = 0; },
                 "test.json: Hero: PlayerController.health: must be at least 1, not 0"},
        // Resource nodes and the field.
        RuleCase{"a node that drops nothing",
                 {},
                 [](Json& objects) {
                     // The form matters: it is a FullResource, a whole node, that needs something
                     // to show once it is broken. The field is simply left out, which counts as
                     // not set.
                     objects.push_back(Alone("Node", {{"type", "ResourceController"},
                                                      {"typeResource", "FullResource"}}));
                 },
                 "test.json: Node: ResourceController.dropResource: must be set: a node shows it "
                 "when broken"},
        RuleCase{"a resource form past the known ones",
                 {},
                 [](Json& objects) {
                     // Other rows give the form by name. Here it is a number, so that the range
                     // check has to catch it and not the lookup of a name.
                     objects.push_back(
                         Alone("Piece", {{"type", "ResourceController"}, {"typeResource", 3}}));
                 },
                 "test.json: Piece: ResourceController.typeResource: enum value 3 out of range"},
        RuleCase{"a resource flying backwards",
                 {},
                 [](Json& objects) {
                     // Zero would still pass, as the message says; only values below it are
                     // refused.
                     objects.push_back(Alone("Piece", {{"type", "ResourceController"},
                                                       {"typeResource", "DropResourse"},
                                                       {"speedResource", -1}}));
                 },
                 "test.json: Piece: ResourceController.speedResource: must be at least 0, not -1"},
        RuleCase{"a resource delay beyond a float",
                 {},
                 [](Json& objects) {
                     // 1e39 is a valid number in JSON and fits a double, but the largest float is
                     // about 3.4e38. Stored as a float it would be infinite, hence the demand for
                     // a finite number.
                     objects.push_back(Alone("Piece", {{"type", "ResourceController"},
                                                       {"typeResource", "DropResourse"},
                                                       {"delayToCollect", 1e39}}));
                 },
                 "test.json: Piece: ResourceController.delayToCollect: expected a finite number"},
        RuleCase{"a field without its node template",
                 {},
                 [](Json& objects) {
                     // Nothing but the type is given. A reference that is absent is reported with
                     // the same "must be set" as one written as null in the rows above.
                     objects.push_back(Alone("Field", {{"type", "SpawnResource"}}));
                 },
                 "test.json: Field: SpawnResource.fullResourcePrefab: must be set: broken nodes "
                 "are replaced by copies of it"},
        RuleCase{"a field replacing nodes before they break",
                 {},
                 [](Json& objects) {
                     // The template is filled in with an object the battlefield already has, so
                     // that the row is about the waiting time and not about the rule before it.
                     objects.push_back(Alone("Field", {{"type", "SpawnResource"},
                                                       {"fullResourcePrefab", "Fence"},
                                                       {"cooldonwSpawn", -2}}));
                 },
                 "test.json: Field: SpawnResource.cooldonwSpawn: must be at least 0, not -2"},
        RuleCase{"a site that needs less than nothing",
                 {},
                 [](Json& objects) {
                     // The limit is 0, so a site that needs no resources at all is within the rule
                     // and -1 is the nearest whole number outside it.
                     objects.push_back(
                         Alone("Site", {{"type", "BuildController"}, {"neededResource", -1}}));
                 },
                 "test.json: Site: BuildController.neededResource: must be at least 0, not -1"},
        // The stick and the walk.
        RuleCase{"a stick without its camera",
                 {},
                 [](Json& objects) {
                     // The camera is the field left out here; the two rows after this one supply
                     // it in order to reach the stick's other rules.
                     objects.push_back(Alone("Stick", {{"type", "TouchDynamicJoystick"}}));
                 },
                 "test.json: Stick: TouchDynamicJoystick.TargetCamera: must be set: a target "
                 "camera has to be set for the joystick to work"},
        RuleCase{"a stick more than opaque",
                 {},
                 [](Json& objects) {
                     // The battlefield gets a camera of its own for the stick to name. The extra
                     // braces make a list with one component in it.
                     objects.push_back(Obj("Camera", true, {{{"type", "Camera"}}}));
                     // The opacity runs from 0 for invisible to 1 for opaque, so 2 lies above the
                     // upper end. The range has two ends, unlike the "at least" rules around it.
                     objects.push_back(Alone("Stick", {{"type", "TouchDynamicJoystick"},
                                                       {"TargetCamera", "Camera"},
                                                       {"PressedOpacity", 2}}));
                 },
                 "test.json: Stick: TouchDynamicJoystick.PressedOpacity: must lie within 0 to 1, "
                 "not 2"},
        RuleCase{"a stick with a negative range",
                 {},
                 [](Json& objects) {
                     // Added for the same reason as in the row before: with a target in place, the
                     // range is the only thing wrong with the stick.
                     objects.push_back(Obj("Camera", true, {{{"type", "Camera"}}}));
                     // A range of 0 would be accepted; the rule only keeps the stick from reaching
                     // a negative distance.
                     objects.push_back(Alone("Stick", {{"type", "TouchDynamicJoystick"},
                                                       {"TargetCamera", "Camera"},
                                                       {"MaxRange", -1}}));
                 },
                 "test.json: Stick: TouchDynamicJoystick.MaxRange: must be at least 0, not -1"},
        RuleCase{"a walk slower than standing",
                 {},
                 [](Json& objects) {
                     // Added beside the hero's PlayerController and not on an object of its own,
                     // so the message starts with Hero. As the components are a list, the two
                     // pairs in braces go in as one new object with two keys.
                     TopObject(objects, "Hero")["components"].push_back(
                         {{"type", "MovementPlayer"}, {"maximumSpeed", -3}});
                 },
                 "test.json: Hero: MovementPlayer.maximumSpeed: must be at least 0, not -3"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names and wants each of
        // them once. "an unset look" becomes "an_unset_look"; two rows that differ only in
        // punctuation would collide.
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
}  // namespace stackfort
