/*
 * Builds a whole battlefield as scene JSON, loads it into a Scene and steps that scene for the
 * tests. A GameTestLayout goes through GameTestObjects to the loader inside the GameTestScene
 * constructor, and afterwards tests reach objects by path and move time forward themselves.
 * Objects refer to each other only by path strings, so each name given here has to match the paths
 * written into the hero and wave controller fields. Renaming or moving an object means changing
 * those paths as well.
 */
#include "tests/waves/GameTestScene.h"

namespace stackfort {

// All three components sit on one object, so the agent and weapon references hold the unit's own
// name. That name is used as a path from the root, so the unit belongs at top level, for instance
// through extraObjects; under a parent the path would need the parent's name in front.
Json StandingUnit(const std::string& name) {
    return Obj(name, true,
               {{{"type", "BotController"},
                 {"_typeAttack", "Melee"},
                 {"_weaponController", name},
                 {"_navMeshAgent", name},
                 {"layerMaskPoint", {"Default"}}},
                {{"type", "NavMeshAgent"}},
                {{"type", "WeaponController"}}});
}

// A count of zero in the layout skips its loop and leaves the matching lists empty, while the
// fixed objects are still made.
Json GameTestObjects(const GameTestLayout& layout) {
    Json enemy = Json::array();
    Json buildings = Json::array();
    // Each building is written twice: by its short name as a child of EnemyBase, and by its full
    // path, such as EnemyBase/Building0, for the wave controller's list. List order is building
    // order.
    for (int i = 0; i < layout.enemyBuildings; ++i) {
        enemy.push_back(Obj("Building" + std::to_string(i), false));
        buildings.push_back("EnemyBase/Building" + std::to_string(i));
    }
    // Lives beside the buildings but stays out of their path list, because the wave controller
    // takes it through a field of its own.
    enemy.push_back(Obj("SecondTurret", false));

    Json base = Json::array();
    Json barracks = Json::array();
    Json sites = Json::array();
    // Barracks 0 starts standing and has no site; the later ones start hidden, each with an active
    // site. With the default 6 this gives 6 barracks and 5 sites, so entry k of the site list
    // belongs to barracks k + 1.
    for (int i = 0; i < layout.barracks; ++i) {
        base.push_back(Obj("Barracks" + std::to_string(i), i == 0));
        barracks.push_back("PlayerBase/Barracks" + std::to_string(i));
        if (i == 0) continue;
        base.push_back(Obj("Site" + std::to_string(i), true, {{{"type", "BuildController"}}}));
        sites.push_back("PlayerBase/Site" + std::to_string(i));
    }

    Json popUps = Json::array();
    Json popUpPaths = Json::array();
    // With the default of 0 the wave controller gets an empty pop-up list.
    for (int i = 0; i < layout.popUps; ++i) {
        popUps.push_back(Obj("PopUp" + std::to_string(i), false));
        popUpPaths.push_back("PopUps/PopUp" + std::to_string(i));
    }

    Json unlockTexts = Json::array(), unlockIcons = Json::array();
    // Text and icon with the same index describe the same unlock: a count of 2 gives Unlock0 with
    // icon0 and Unlock1 with icon1.
    for (int i = 0; i < layout.unlocks; ++i) {
        unlockTexts.push_back("Unlock" + std::to_string(i));
        unlockIcons.push_back("icon" + std::to_string(i));
    }

    Json heroChildren = Json::array();
    Json armours = Json::array(), helmets = Json::array(), pads = Json::array(),
         guns = Json::array();
    // Each stage adds four hidden children and one path to each of the four lists, so the lists
    // stay equally long and share the stage as index. The default 3 stages make 12 children.
    for (int i = 0; i < layout.armourStages; ++i) {
        const std::string n = std::to_string(i);
        heroChildren.push_back(Obj("Armour" + n, false));
        heroChildren.push_back(Obj("Helmet" + n, false));
        heroChildren.push_back(Obj("Pads" + n, false));
        heroChildren.push_back(Obj("Gun" + n, false));
        armours.push_back("Hero/Armour" + n);
        helmets.push_back("Hero/Helmet" + n);
        pads.push_back("Hero/Pads" + n);
        guns.push_back("Hero/Gun" + n);
    }
    // These start switched off, unlike the group that follows, and the hero's fields refer to them
    // by path.
    for (const char* name : {"Pickaxe", "Weapon", "Trajectory", "TriggerAttack"})
        heroChildren.push_back(Obj(name, false));
    for (const char* name : {"Inventory", "Trail", "TriggerShot", "Hair0", "Hair1", "Shadow"})
        heroChildren.push_back(Obj(name));
    // Position and rotation are set before the push because push_back stores a copy; later edits
    // to this variable would not reach the hero.
    Json textPlace = Obj("TextPlace");
    textPlace["position"] = {0, 2.5, 0};
    textPlace["rotation"] = {30, 0, 0};
    heroChildren.push_back(textPlace);

    auto text = [](const char* name) { return Obj(name, true, {{{"type", "UiText"}}}); };
    // The maximum is 100 whatever heroHealth the layout asks for, and the slider starts hidden.
    auto slider = [](const char* name, float value) {
        return Obj(name, false, {{{"type", "UiSlider"}, {"maxValue", 100}, {"value", value}}});
    };
    Json canvas = Obj("Canvas", true, Json::array(),
                      {text("Money"), text("Resources"), text("Army"), text("HealthText"),
                       text("Level"), slider("HealthBar", 100), slider("ExoBar", 100)});
    // Kept at top level rather than under Canvas, as the wave controller looks it up simply as
    // Timer.
    Json timer = text("Timer");
    Json backReward = Obj("BackReward", true, Json::array(),
                          {Obj("UnlockIcon", false, {{{"type", "UiImage"}}}),
                           Obj("UnlockText", false, {{{"type", "UiText"}}})});
    // The window starts closed while BackReward inside it is active itself. Shown asks for
    // activeSelf, so it can report BackReward as shown with the window still closed.
    Json winWindow = Obj("WinWindow", false, Json::array(),
                         {backReward, Obj("BackNoReward", false), text("Claim"), text("ClaimToo")});
    Json teleportPoint = Obj("TeleportPoint");
    teleportPoint["position"] = {10, 0, 20};

    // Keys have to match the field names the component declares, spelling included. Gravity is off
    // because none of the standard objects is a floor that could hold the hero up.
    Json hero = Obj("Hero", true,
                    {{{"type", "PlayerController"},
                      {"health", layout.heroHealth},
                      {"cameraUpLayer", "Canvas"},
                      {"hairSkins", {"Hero/Hair0", "Hero/Hair1"}},
                      {"progressionArmours", armours},
                      {"progressionHelmets", helmets},
                      {"progressionhoulderPads", pads},
                      {"progressionDamages", guns},
                      {"inventory", "Hero/Inventory"},
                      {"resourcePrefab", {"Templates/Item"}},
                      {"weapon", "Hero/Weapon"},
                      {"trajectoryShot", "Hero/Trajectory"},
                      {"pickaxe", "Hero/Pickaxe"},
                      {"textPlace", "Hero/TextPlace"},
                      {"moneyPrefabText", "Templates/CoinText"},
                      {"levelingEffect", "Templates/LevelUp"},
                      {"trailPlayer", "Hero/Trail"},
                      {"disableObjects", {"Hero/Shadow"}},
                      {"healthBarSceleton", "Canvas/ExoBar"},
                      {"triggerShot", "Hero/TriggerShot"},
                      {"triggerAttackExosceleton", "Hero/TriggerAttack"},
                      {"currentResourceText", "Canvas/Resources"},
                      {"currentMoneyText", "Canvas/Money"},
                      {"currentCountArmyText", "Canvas/Army"},
                      {"healthText", "Canvas/HealthText"},
                      {"healthBar", "Canvas/HealthBar"}},
                     {{"type", "Rigidbody"}, {"useGravity", false}},
                     {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}}},
                    heroChildren);
    hero["position"] = {3, 0, -4};

    Json levelUp = Obj("LevelUp", false);
    levelUp["position"] = {0, 1.5, 0};
    Json item = Obj("Item", true,
                    {{{"type", "ResourceController"}, {"typeResource", "InventoryResource"}}});
    // The parent is switched off, which keeps the templates apart from the objects in play. The
    // label reference has to spell the whole path, including Templates.
    Json templates = Obj("Templates", false, Json::array(),
                         {Obj("CoinText", true,
                              {{{"type", "TextController"},
                                {"cooldownDestroy", 1.0},
                                {"textChange", "Templates/CoinText/Label"}}},
                              {text("Label")}),
                          levelUp, item});

    Json waves = Obj("Waves", true,
                     {{{"type", "WaveController"},
                       {"_playerController", "Hero"},
                       {"secondTurret", "EnemyBase/SecondTurret"},
                       {"newBuilginsEnemy", buildings},
                       {"waveTrigger", "WaveTrigger"},
                       {"allBarracksPlayer", barracks},
                       {"buildControllersBarracks", sites},
                       {"fence", "Fence"},
                       {"callForBackupWindow", "Backup"},
                       {"notification1Wave", "Note1"},
                       {"notification2Wave", "Note2"},
                       {"loseWindow", "LoseWindow"},
                       {"countWaveText", "Canvas/Level"},
                       {"timerText", "Timer"},
                       {"popUpWindows", popUpPaths},
                       {"pointTeleport", "TeleportPoint"},
                       {"notificationWinWindow", "WinBanner"},
                       {"winWindow", "WinWindow"},
                       {"backRewardObejct", "WinWindow/BackReward"},
                       {"backNoRewardObejct", "WinWindow/BackNoReward"},
                       {"icon", "WinWindow/BackReward/UnlockIcon"},
                       {"unlockedText", "WinWindow/BackReward/UnlockText"},
                       {"multiplierWinWindow", {"WinWindow/Claim", "WinWindow/ClaimToo"}},
                       {"unlockedDescriptions", unlockTexts},
                       {"unlockedIcon", unlockIcons},
                       {"cameraUpLayerHp", "UpperLayer"}}});

    // Waves comes first yet refers to objects listed after it, so references can only be resolved
    // once the whole list is known.
    Json objects = {waves,
                    hero,
                    canvas,
                    timer,
                    Obj("Fence"),
                    Obj("WaveTrigger", false),
                    Obj("Backup", false),
                    Obj("Note1", false),
                    Obj("Note2", false),
                    Obj("LoseWindow", false),
                    Obj("WinBanner", false),
                    winWindow,
                    Obj("UpperLayer"),
                    teleportPoint,
                    Obj("EnemyBase", true, Json::array(), enemy),
                    Obj("PlayerBase", true, Json::array(), base),
                    Obj("PopUps", true, Json::array(), popUps),
                    templates};
    // Extras land at top level, so their path is their bare name. A name already used above would
    // make lookups by path ambiguous.
    for (const Json& extra : layout.extraObjects)
        objects.push_back(extra);
    return objects;
}

// The store and the services are passed as plain pointers and stay owned by the caller. The layout
// is read only while constructing, which is why a temporary default is enough.
GameTestScene::GameTestScene(SaveStore* store, const GameTestLayout& layout,
                             const std::function<void(ComponentRegistry&)>& registerMore,
                             const ServiceRegistry* services)
    : scene_(std::make_unique<Scene>(SceneContext{store, 7, 1, services})) {
    // registerMore travels with the load so that a test can add component types of its own for the
    // objects in extraObjects.
    test_scene::Load(*scene_, {{"objects", GameTestObjects(layout)}}, "test.json", true,
                     registerMore);
}

GameObject& GameTestScene::Object(std::string_view path) {
    return test_scene::Find(*scene_, path);
}

// The condition is tested before each step, so one that already holds costs no frame. A limit of
// 0.5 s allows 30 steps, and the last check after the loop sees the result of the 30th. A limit of
// zero or less makes one check and no step.
bool GameTestScene::StepUntil(const std::function<bool()>& condition, float limitSeconds) {
    for (int i = 0; i < static_cast<int>(limitSeconds * 60.0f); ++i) {
        if (condition()) return true;
        scene_->Step(kFrame);
    }
    return condition();
}

}  // namespace stackfort
