/*
 * Builds a battlefield as scene JSON, loads it into a live Scene and places units on it for the
 * tests. The army_test helpers each return one piece (a unit template, a projectile, a row of
 * points), and ArmyTestFile joins these with the barracks, hero and interface into one object list
 * whose parts refer to each other by path. The constructor prepares the services and world
 * systems, then loads that list. Spawn and Place copy units out of the loaded templates and wire
 * them by hand, while the layout's overrides are merged after the defaults so that a test's values
 * win.
 */
#include "tests/army/ArmyTestScene.h"

namespace stackfort {
namespace army_test {

// Works on its own copy of the object and marks that object alone; the JSON of its children keeps
// whatever layer it had.
Json OnLayer(Json object, const char* layer) {
    object["layer"] = layer;
    return object;
}

// The object must already list its main component first, because components[0] is the one written.
// A value replaces the old one whole, so an overriding array is not joined to the default array.
Json Override(Json object, const Json& overrides) {
    for (const auto& [key, value] : overrides.items())
        object["components"][0][key] = value;
    return object;
}

// The fields point at the template's own nodes by full path, so the result has to be placed under
// an object named Templates and keep look.name as its name, otherwise those references lead
// nowhere.
Json UnitTemplate(const UnitLook& look) {
    const std::string path = "Templates/" + look.name;
    // The side decides whom the unit looks for: a player unit gets the layers EnemyUnit and
    // EnemyBuilding, an enemy gets PlayerUnit, PlayerBuilding and Hero. These names must agree
    // with the layers set by OnLayer elsewhere here.
    Json bot = {{"type", look.type},
                {"_typeBot", look.player ? "Player" : "Enemy"},
                {"_typeAttack", look.melee ? "Melee" : "Distnat"},
                {"health", 30},
                {"radiusDetect", 14},
                {"layerMaskPoint", {"Point"}},
                {"layerMaskEnemy", look.player ? Json{"EnemyUnit", "EnemyBuilding"}
                                               : Json{"PlayerUnit", "PlayerBuilding", "Hero"}},
                {"layerMaskPlayer", look.player ? Json{"EnemyUnit"} : Json{"Hero"}},
                {"_navMeshAgent", path},
                {"minimumAngleToAttack", 10},
                {"speedRotation", 12},
                {"cooldownShot", 1.0},
                {"distanceToShot", 8},
                {"isUseAnimator", true},
                {"_animator", path},
                {"damageTextPlace", path + "/TextPlace"},
                {"healthBar", path + "/HealthBar"},
                {"isUnits", !look.vehicle},
                {"model", path + "/Model"},
                {"colliderObject", path},
                {"audioSource", path + "/Gun"},
                {"audioSourceStepTurret", path + "/Steps"}};
    // A melee unit has to come close, so its reach drops from 8 to 2. It gets a sword reference in
    // place of the projectile fields.
    if (look.melee) {
        bot["_weaponController"] = path + "/Sword";
        bot["distanceToShot"] = 2;
    } else {
        // The bullet follows the shooter's side, since the bullet's layer is what keeps it off
        // friendly bodies.
        bot["placeSpawnProjectile"] = path + "/Muzzle";
        bot["projectilePrefab"] = look.player ? "Templates/PlayerBullet" : "Templates/EnemyBullet";
    }
    if (look.vehicle) bot["particleExplosion"] = "Templates/Boom";
    // Merged last so that a look can change the values chosen above as well. Dummy, for example,
    // turns radiusDetect from 14 to 0 and health from 30 to 1000.
    for (const auto& [key, value] : look.overrides.items())
        bot[key] = value;

    // The value numbers are matched against the animator's State integer, which AnimationState
    // reads back in tests. Die is marked as not looping, so it plays through once.
    Json states = Json::array({{{"name", "Idle"}, {"value", 0}, {"length", 1.0}},
                               {{"name", "Run"}, {"value", 1}, {"length", 0.6}},
                               {{"name", "Attack"}, {"value", 2}, {"length", 0.4}},
                               {{"name", "Die"}, {"value", 4}, {"length", 1.0}, {"loop", false}}});
    // The names here must match the path suffixes used in the bot fields above, such as /Muzzle
    // and /HealthBar.
    Json children = {
        At(Obj("Muzzle"), {0, 1.5f, 0.6f}),
        [] {
            // The rotation is a separate key added after the position, hence the small lambda
            // inside the list.
            Json place = At(Obj("TextPlace"), {0, 2.5f, 0});
            place["rotation"] = {30, 45, 0};
            return place;
        }(),
        Obj("HealthBar", true, {{{"type", "UiSlider"}}}),
        Obj("Model"),
        Obj("Gun", true, {{{"type", "AudioSource"}, {"clip", "shot"}}}),
        Obj("Steps", true, {{{"type", "AudioSource"}, {"clip", "footstep"}, {"loop", true}}})};
    // Added for melee looks alone, matching the _weaponController path set above. The sword
    // carries its own damage of 7, apart from the bullets' 5.
    if (look.melee)
        children.push_back(Obj("Sword", true,
                               {{{"type", "WeaponController"},
                                 {"damage", 7},
                                 {"delayAttack", 0.3},
                                 {"damageTextPrefab", "Templates/DamageText"}}}));
    // The layer chosen here is the one the other side's masks search for, so a unit on the wrong
    // layer would not be found as a target.
    return OnLayer(
        Obj(look.name, true,
            {bot,
             {{"type", "NavMeshAgent"},
              {"speed", 6},
              {"acceleration", 40},
              {"radius", 0.4},
              {"angularSpeed", 720}},
             {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
             // Up to 2.6: shots aim 2 above a unit's feet.
             {{"type", "CapsuleCollider"},
              {"radius", 0.4},
              {"height", 2.6},
              {"center", {0, 1.3, 0}}},
             {{"type", "Animator"}, {"layers", {{{"name", "Body"}, {"states", states}}}}}},
            children),
        look.player ? "PlayerUnit" : "EnemyUnit");
}

// The overrides change the ProjectileController fields, while the body and the trigger sphere stay
// fixed. Extra children are passed through as given.
Json ProjectileTemplate(const std::string& name, bool player, const Json& overrides,
                        const Json& children) {
    Json projectile = {{"type", "ProjectileController"},
                       {"_projectileCharacter", "Bots"},
                       {"damage", 5},
                       {"liveTimeProjectile", 2.0},
                       {"speedProjectile", 30},
                       {"damageTextPrefab", "Templates/DamageText"},
                       {"explosionBullet", "Templates/Boom"}};
    for (const auto& [key, value] : overrides.items())
        projectile[key] = value;
    // At speed 30 a bullet covers about 0.5 in a frame of 1/60 s, more than its own 0.2 diameter,
    // so continuous detection keeps it from jumping past a thin collider between two frames.
    return OnLayer(Obj(name, true,
                       {projectile,
                        {{"type", "Rigidbody"},
                         {"isKinematic", true},
                         {"useGravity", false},
                         {"continuousDetection", true}},
                        {{"type", "SphereCollider"}, {"radius", 0.1}, {"isTrigger", true}}},
                       children),
                   player ? "PlayerShot" : "EnemyShot");
}

// Lays the points out along x at -6 + 4i, so four points stand at -6, -2, 2 and 6 and two stand at
// -6 and -2. The group itself is moved along z alone, which leaves these offsets as world x.
Json Points(const std::string& name, float z, int count, const char* prefix) {
    Json children = Json::array();
    Json paths = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string point = prefix + std::to_string(i);
        // A tall column, so flying units hovering over it touch it too.
        children.push_back(OnLayer(At(Obj(point, true,
                                          {{{"type", "BoxCollider"},
                                            {"size", {1.2, 30, 1.2}},
                                            {"center", {0, 15, 0}},
                                            {"isTrigger", true}}}),
                                      {-6.0f + 4.0f * static_cast<float>(i), 0, 0}),
                                   "Point"));
        // Paths are collected in index order, so allPoints lists the points from left to right.
        paths.push_back(name + "/" + point);
    }
    return At(
        Obj(name, true, {{{"type", "PointsUnitsController"}, {"allPoints", paths}}}, children),
        {0, 0, z});
}

}  // namespace army_test

// Only builds a value and loads nothing, so a test can also hand the result to the constructor
// that keeps load errors quiet. Objects name each other by path; renaming one means changing the
// references to it too.
Json ArmyTestFile(const ArmyTestLayout& layout) {
    using namespace army_test;
    // The collider is 1 thick and centred at -0.5, which puts its top at height 0 where the units
    // stand. The ground reaches 80 from the centre on each side, enough for the main points at 70
    // and the hero at 60.
    Json ground =
        OnLayer(Obj("Ground", true,
                    {{{"type", "NavMeshSurface"}, {"size", {160, 0, 160}}},
                     {{"type", "BoxCollider"}, {"size", {160, 1, 160}}, {"center", {0, -0.5, 0}}}}),
                "Ground");

    // These become children of the Templates object, which starts inactive, so the originals stay
    // out of the fight and copies are made from them.
    Json templates = Json::array();
    for (const UnitLook& look : layout.units)
        templates.push_back(UnitTemplate(look));
    templates.push_back(
        ProjectileTemplate("PlayerBullet", true, layout.playerBullet, layout.playerBulletChildren));
    templates.push_back(ProjectileTemplate("EnemyBullet", false, layout.enemyBullet));
    templates.push_back(Obj("DamageText", true,
                            {{{"type", "TextController"},
                              {"cooldownDestroy", 1.0},
                              {"textChange", "Templates/DamageText/Label"}}},
                            {Obj("Label", true, {{{"type", "UiText"}}})}));
    templates.push_back(
        Obj("Boom", true, {{{"type", "DestroyController"}, {"cooldownDestroy", 0.5}}}));
    templates.push_back(Obj(
        "Item", true, {{{"type", "ResourceController"}, {"typeResource", "InventoryResource"}}}));

    // Fields both sides share. The door given here is the player's, and the enemy's is put right
    // after the merge.
    Json barracksCommon = {{"_waveController", "Waves"},
                           {"_playerController", "Hero"},
                           {"_offscreenMarker", "Marker"},
                           {"health", 300},
                           {"unitSpawn", "PlayerBarracks/Door"},
                           {"mainBuildPointPlayer", "PlayerMainPoint"},
                           {"mainBuildPointEnemy", "EnemyMainPoint"},
                           {"cooldownSpawn", 1.0}};
    // Starts with room for 2 regular units of at most 4 and 0 advert units of at most 2. One
    // purchase adds 1 to the capacity and 25 to the price, taking 50 to 75.
    Json playerBarracks = {{"type", "BarracksController"},
                           {"_typeBuildings", "Player"},
                           {"buildController", "PlayerSite"},
                           {"_typeBarracks", "Soldier"},
                           {"unitPrefab", "Templates/Soldier"},
                           {"unitPrefabAD", "Templates/Tank"},
                           {"_pointsUnitsController", "PlayerPoints"},
                           {"_pointsUnitsControllerBackUpUnits", "PlayerBackupPoints"},
                           {"targetMainBuild", "EnemyMainPoint"},
                           {"maximumCapacityUnitsPlayer", 4},
                           {"maximumCapacityUnitsADPlayer", 2},
                           {"currentCapacityUnitPlayer", 2},
                           {"currentCapacityUnitADPlayer", 0},
                           {"intervalCapacity", 1},
                           {"currentCost", 50},
                           {"intervalCost", 25},
                           {"barracksWindow", "BarracksWindow"},
                           {"waveWindow", "WaveWindow"},
                           {"cameraUpLayer", "Canvas/Upper"},
                           {"countUnitsText", "Canvas/CountUnits"},
                           {"capacityText", "BarracksWindow/Capacity"},
                           {"costText", "BarracksWindow/Cost"},
                           {"textUnitAD", "BarracksWindow/UnitAD"},
                           {"iconAD", "BarracksWindow/IconAD"},
                           {"timerImager", "Canvas/Timer"}};
    // The enemy's capacity comes from a table by wave: wave 1 gives 2, wave 2 gives 3, wave 3
    // gives 4, and later waves stay at 4.
    Json enemyBarracks = {{"type", "BarracksController"},
                          {"_typeBuildings", "Enemy"},
                          {"_typeBarracks", "Soldier"},
                          {"unitPrefab", "Templates/EnemySoldier"},
                          {"_pointsUnitsController", "EnemyPoints"},
                          {"targetMainBuild", "PlayerMainPoint"},
                          {"capacityUnitEnemy", {2, 3, 4}}};
    // The shared values overwrite a side's own entry of the same name, so anything specific to one
    // side must be set after this loop.
    for (const auto& [key, value] : barracksCommon.items()) {
        playerBarracks[key] = value;
        enemyBarracks[key] = value;
    }
    // Has to follow the loop, which has just written the player's door into the enemy barracks.
    enemyBarracks["unitSpawn"] = "EnemyBarracks/Door";
    // The test's fields go in last and beat everything above. A null is copied like any other
    // value, which is how a test blanks a required reference.
    for (const auto& [key, value] : layout.playerBarracks.items())
        playerBarracks[key] = value;
    for (const auto& [key, value] : layout.enemyBarracks.items())
        enemyBarracks[key] = value;

    // The box is 4 high and centred at 2, so the tower stands on the ground. It starts inactive
    // and is no target until a test shows it.
    Json tower =
        OnLayer(At(Obj("EnemyTower", false,
                       {{{"type", "CompleteBuildingController"},
                         {"_typeBuildings", "Enemy"},
                         {"health", 500},
                         {"damageTextPlace", "EnemyTower/TextPlace"}},
                        {{"type", "BoxCollider"}, {"size", {2, 4, 2}}, {"center", {0, 2, 0}}}},
                       {At(Obj("TextPlace"), {0, 5, 0})}),
                   {20, 0, 10}),
                "EnemyBuilding");

    Json heroComponents = {
        {{"type", "PlayerController"},
         {"inventory", "Hero/Inventory"},
         {"resourcePrefab", {"Templates/Item"}},
         {"currentCountArmyText", "Canvas/Army"},
         {"currentMoneyText", "Canvas/Money"}},
        {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
        {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}, {"center", {0, 0.9, 0}}}};
    // The corner keeps the hero out of fights by default: even the nearest main point is about
    // 60.8 away, far beyond the detection radius of 14.
    Json hero =
        OnLayer(At(Obj("Hero", true, heroComponents, {Obj("Inventory")}), {60, 0, -60}), "Hero");

    auto text = [](const char* name) { return Obj(name, true, {{{"type", "UiText"}}}); };
    // This label and the price label start at different places, (40, 10) and (-40, -25), so that a
    // test can tell when this one has moved to (0, -25).
    Json unitAD =
        Obj("UnitAD", true,
            {{{"type", "UiText"}}, {{"type", "RectTransform"}, {"anchoredPosition", {40, 10}}}});
    Json cost =
        Obj("Cost", true,
            {{{"type", "UiText"}}, {{"type", "RectTransform"}, {"anchoredPosition", {-40, -25}}}});
    // Upper starts hidden, which lets a test see the moment it is shown. Timer is a filled image
    // because its fill amount shows the training progress.
    Json canvas = Obj("Canvas", true, {{{"type", "Canvas"}}},
                      {text("CountUnits"), text("Army"), text("Money"), Obj("Upper", false),
                       Obj("Timer", true, {{{"type", "UiImage"}, {"imageType", "Filled"}}})});
    Json window = Obj("BarracksWindow", false, {{{"type", "RectTransform"}}},
                      {text("Capacity"), cost, unitAD, Obj("IconAD")});

    // Each door lies 4 in front of its barracks toward the middle: the player's ends up at z -26
    // and the enemy's at z 26.
    Json objects = {
        ground,
        Override(Obj("Waves", true, {{{"type", "WaveController"}, {"_playerController", "Hero"}}}),
                 layout.waves),
        hero,
        At(Obj("PlayerMainPoint"), {0, 0, -70}),
        At(Obj("EnemyMainPoint"), {0, 0, 70}),
        Points("PlayerPoints", -20, 4, "P"),
        Points("EnemyPoints", 20, 4, "P"),
        Points("PlayerBackupPoints", -26, 2, "B"),
        Obj("PlayerSite", false, {{{"type", "BuildController"}}}),
        At(Obj("PlayerBarracks", false, {playerBarracks}, {At(Obj("Door"), {0, 0, 4})}),
           {-20, 0, -30}),
        At(Obj("EnemyBarracks", false, {enemyBarracks}, {At(Obj("Door"), {0, 0, -4})}),
           {-20, 0, 30}),
        tower,
        canvas,
        window,
        Obj("WaveWindow", false),
        Obj("Marker", true,
            {{{"type", "OffscreenMarker"},
              {"iconResource", "resource"},
              {"iconBuildings", "building"}}}),
        Obj("Templates", false, Json::array(), templates)};
    // Extra objects are appended and replace nothing, so their names should not repeat one above.
    for (const Json& extra : layout.extraObjects)
        objects.push_back(extra);
    // Lists the layer pairs that must not touch. A player shot still meets Ground, EnemyUnit and
    // EnemyBuilding, and an enemy shot still meets Ground, PlayerUnit, PlayerBuilding and Hero.
    // The pair of the two shot layers is given once, under PlayerShot.
    Json ignore = Json::array();
    for (const char* other :
         {"PlayerUnit", "PlayerBuilding", "Hero", "Point", "PlayerShot", "EnemyShot"})
        ignore.push_back(Json::array({"PlayerShot", other}));
    for (const char* other : {"EnemyUnit", "EnemyBuilding", "Point", "EnemyShot"})
        ignore.push_back(Json::array({"EnemyShot", other}));
    // A layer name used by an object, a mask or an ignore pair has to appear in this list.
    return {{"layers",
             {"Default", "Ground", "Point", "PlayerUnit", "EnemyUnit", "PlayerBuilding",
              "EnemyBuilding", "Hero", "PlayerShot", "EnemyShot"}},
            {"physics", {{"ignore", ignore}}},
            {"objects", objects}};
}

// A layout is expected to load, so errors are reported as test failures here.
ArmyTestScene::ArmyTestScene(SaveStore* store, const ArmyTestLayout& layout)
    : ArmyTestScene(store, ArmyTestFile(layout), true) {}

// The order matters: the scene receives the address of services_, so the doubles are provided
// first, and the world systems exist before the loader creates objects. The store is taken by
// pointer and must outlive this object.
ArmyTestScene::ArmyTestScene(SaveStore* store, const Json& file, bool reportErrors) {
    services_.Provide<AdService>(ads);
    services_.Provide<AnalyticsService>(analytics);
    scene_ = std::make_unique<Scene>(SceneContext{store, 5, 1, &services_});
    CreateWorldSystems(*scene_);
    // A failed load is recorded rather than thrown, so a test that expects one asks loaded() and
    // errors() afterwards.
    auto [loaded, errors] = test_scene::Load(*scene_, file, "army_test.json", reportErrors);
    loaded_ = loaded;
    errors_ = std::move(errors);
}

// For paths the test depends on. Where a missing object is a possible answer, Find returns a
// pointer instead.
GameObject& ArmyTestScene::Object(std::string_view path) {
    return test_scene::Find(*scene_, path);
}

// No frame is stepped in here, so the copy has its targets, kind and point before its first
// update. The name is a template's name without the Templates/ prefix.
BotController& ArmyTestScene::Spawn(const std::string& name, glm::vec3 at, std::string_view point,
                                    std::string_view attackPoint, TypeBarracks kind) {
    GameObject& copy = scene_->Instantiate(Object("Templates/" + name), at, math::Identity());
    BotController& unit = *copy.GetComponent<BotController>();
    unit.SetParametrs(nullptr, &Object("PlayerMainPoint"), &Object("EnemyMainPoint"),
                      &Object(attackPoint), &waves());
    unit.SetIndividualParametrs(kind, false, false, false);
    unit.SetPointBase(Object(point).transform());
    return unit;
}

BotController& ArmyTestScene::Place(const std::string& name, glm::vec3 at, TypeBarracks kind) {
    // The counter gives the spots distinct names, Spot1, Spot2 and so on, and so lets a test place
    // many units.
    GameObject& spot = scene_->CreateObject("Spot" + std::to_string(++spots_));
    spot.transform().SetPosition(at);
    GameObject& copy = scene_->Instantiate(Object("Templates/" + name), at, math::Identity());
    BotController& unit = *copy.GetComponent<BotController>();
    // The side is read from the copy itself, so one call serves both: a player unit charges
    // EnemyMainPoint and an enemy charges PlayerMainPoint.
    const bool player = unit.Side() == TypeBot::Player;
    unit.SetParametrs(nullptr, &Object("PlayerMainPoint"), &Object("EnemyMainPoint"),
                      &Object(player ? "EnemyMainPoint" : "PlayerMainPoint"), &waves());
    unit.SetIndividualParametrs(kind, false, false, false);
    unit.SetPointBase(spot.transform());
    return unit;
}

std::vector<BotController*> ArmyTestScene::Alive(const std::vector<Ref<BotController>>& list) {
    std::vector<BotController*> alive;
    for (const Ref<BotController>& unit : list) {
        // The reference is tested first, since a unit may already be gone from the scene while its
        // entry remains. The pointers returned are good only while those units exist, so fetch the
        // list again after stepping.
        if (unit && !unit->IsDie()) alive.push_back(unit.get());
    }
    return alive;
}

// The condition is asked before each step, so one that already holds costs no frame, and once more
// after the last step. A limit of 2 seconds means at most 120 steps and 121 checks; a condition
// that records things can rely on seeing each frame.
bool ArmyTestScene::StepUntil(const std::function<bool()>& condition, float limitSeconds) {
    for (int i = 0; i < static_cast<int>(limitSeconds * 60.0f); ++i) {
        if (condition()) return true;
        scene_->Step(kFrame);
    }
    return condition();
}

}  // namespace stackfort
