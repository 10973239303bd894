/*
 * Writes a small base scene as JSON, loads it, and gives tests helpers to find its objects, place
 * the hero and step time. BaseTestObjects assembles the objects from a BaseTestLayout,
 * BaseTestFile adds the layers and collision rules, and the first constructor hands the result to
 * the second, which also accepts a file the test has altered. Objects refer to each other by paths
 * made of their names, so a renamed object must be renamed in every path that leads to it.
 */
#include "tests/base/BaseTestScene.h"

namespace stackfort {
namespace base_test {

// A node is a container holding a Rock and an inactive Drops object with the pieces. `path` must
// be the node's full path in the scene, ending in `name`, because the rock's references are built
// from it: "Field/Node0" makes the rock look for its pieces at "Field/Node0/Drops".
Json NodeArrangement(const std::string& name, const std::string& path, glm::vec3 position,
                     bool hasRoot, const BaseTestLayout& layout) {
    Json pieces = Json::array();
    for (int i = 0; i < layout.piecesPerNode; ++i) {
        // The first fakePieces pieces are the fake ones: with three pieces and a value of 1,
        // Piece0 is fake and the other two are real.
        Json piece = Obj("Piece" + std::to_string(i), true,
                         {{{"type", "ResourceController"},
                           {"typeResource", "DropResourse"},
                           {"countCollectResource", layout.countPerPiece},
                           {"isFakeResource", i < layout.fakePieces},
                           {"delayToCollect", 0.3},
                           {"speedResource", 6.0}},
                          {{"type", "Rigidbody"}},
                          {{"type", "SphereCollider"}, {"radius", 0.15}}});
        // Ties the pieces to the ignore pairs in BaseTestFile, which keep them from colliding with
        // the hero and with each other but not with the ground.
        piece["layer"] = "Drop";
        // Lays the pieces in a row 0.3 apart, starting at x = -0.3; three of them stand at -0.3, 0
        // and 0.3, centred over the node.
        pieces.push_back(At(piece, {0.3f * static_cast<float>(i) - 0.3f, 1.0f, 0.0f}));
    }
    Json rockController = {{"type", "ResourceController"},
                           {"typeResource", "FullResource"},
                           {"dropResource", path + "/Drops"}};
    // For a node without a root the key is left out altogether, not written as an empty path.
    if (hasRoot) rockController["mainPrefab"] = path;
    if (layout.feedback) rockController["brokeEffect"] = "Templates/Burst";
    Json rock = Obj(
        "Rock", true,
        {rockController, {{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"center", {0, 0.5, 0}}}});
    return At(Obj(name, true, Json::array(), {rock, Obj("Drops", false, Json::array(), pieces)}),
              position);
}

// Gives back two things that must stay together: the part objects, appended to `children`, and the
// returned groups of paths leading to them. The caller has to put `children` under the object
// named by `site`, or the paths lead nowhere. With no groups both stay empty.
Json SiteParts(const std::string& site, int groups, Json& children) {
    Json construction = Json::array();
    for (int g = 0; g < groups; ++g) {
        Json parts = Json::array();
        // Two parts to a group. The name pattern is shared with BaseTestScene::part, so change
        // both together.
        for (int p = 0; p < 2; ++p) {
            const std::string name = "Part" + std::to_string(g) + "_" + std::to_string(p);
            Json part = At(Obj(name, true, {{{"type", "PartController"}}}),
                           {1.0f + static_cast<float>(g), 0.5f, 1.0f + static_cast<float>(p)});
            // Gives the groups different headings, 30 degrees for group 0 and 60 for group 1, and
            // none of them is the identity, so a lost or mixed-up rotation can be noticed.
            part["rotation"] = {0, 30 * (g + 1), 10};
            children.push_back(part);
            parts.push_back(site + "/" + name);
        }
        construction.push_back({{"parts", parts}});
    }
    return construction;
}

Json BaseTestObjects(const BaseTestLayout& layout) {
    Json ground =
        Obj("Ground", true,
            {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}, {"center", {0, -0.5, 0}}}});
    ground["layer"] = "Ground";

    Json item = Obj("Item", true,
                    {{{"type", "ResourceController"},
                      {"typeResource", "InventoryResource"},
                      {"speedResource", layout.itemSpeed}}});
    // The object is destroyed after 0.5 seconds, the same time its sphere's effect runs; a shorter
    // cooldown would cut the effect off.
    Json burst = Obj(
        "Burst", true, {{{"type", "DestroyController"}, {"cooldownDestroy", 0.5}}},
        {At(Obj("Sphere", true, {{{"type", "BurstEffect"}, {"endRadius", 2.0}, {"duration", 0.5}}}),
            {0, 1, 0})});
    // The inactive root keeps the templates out of play. The node template gets its own path, so
    // its references point inside itself and not at a node of the field.
    Json templates =
        Obj("Templates", false, Json::array(),
            {item, burst, NodeArrangement("Node", "Templates/Node", {}, true, layout)});

    Json hero = Obj(
        "Hero", true,
        {{{"type", "PlayerController"},
          {"inventory", "Hero/Inventory"},
          {"resourcePrefab", {"Templates/Item"}},
          {"_buildControllers", {"SiteA", "SiteB"}},
          {"_offscreenMarker", "Marker"},
          {"mineResources", "MineStack"},
          {"currentResourceText", "Canvas/Resources"}},
         {{"type", "Rigidbody"}, {"isKinematic", true}},
         {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}, {"center", {0, 0.9, 0}}},
         {{"type", "MovementPlayer"}}},
        {At(Obj("Inventory"), {0, 0.85f, -0.32f})});
    hero["layer"] = "Player";

    Json field = Obj("Field", true,
                     {{{"type", "SpawnResource"},
                       {"fullResourcePrefab", "Templates/Node"},
                       {"cooldonwSpawn", layout.spawnCooldown}}});
    for (size_t i = 0; i < layout.nodes.size(); ++i) {
        const std::string name = "Node" + std::to_string(i);
        // An empty nodeHasRoot gives every node a root. Otherwise it needs an entry for each node,
        // because it is indexed without a bounds check.
        const bool hasRoot = layout.nodeHasRoot.empty() || layout.nodeHasRoot[i];
        field["children"].push_back(
            NodeArrangement(name, "Field/" + name, layout.nodes[i], hasRoot, layout));
    }

    Json siteAChildren = Json::array();
    // Runs before the site is put together, since it fills siteAChildren as well as returning the
    // groups; the site below needs both.
    const Json construction = SiteParts("SiteA", layout.siteGroups, siteAChildren);
    Json siteA = At(Obj("SiteA", true,
                        {{{"type", "BuildController"},
                          {"constuction", construction},
                          {"neededResource", layout.siteNeeded},
                          {"currentResourceText", "Canvas/SiteALabel"},
                          {"completeBuilding", "BuildingA"},
                          {"nextConstruction", "SiteB"},
                          {"_offscreenMarker", "Marker"},
                          {"animationBuilding", "SiteA"},
                          {"tutorialWindow", "WindowA"},
                          {"cameraUpLayer", "Canvas"}},
                         {{"type", "ClipPlayer"}, {"clip", "idle"}},
                         {{"type", "BoxCollider"},
                          {"isTrigger", true},
                          {"size", {3, 2, 3}},
                          {"center", {0, 1, 0}}}},
                        siteAChildren),
                    {0, 0, -10});
    if (layout.feedback) {
        // Relies on the BuildController being the site's first component. The Sounds object these
        // tests need is added further down under the same feedback flag, so the reference and its
        // target come and go together.
        siteA["components"][0]["completeEffect"] = "Templates/Burst";
        siteA["components"][0]["soundComplete"] = "Sounds/Complete";
    }
    // Starts inactive and is named as site A's next construction. It has no part groups, so it
    // covers a site made of its trigger and label alone.
    Json siteB = At(Obj("SiteB", false,
                        {{{"type", "BuildController"},
                          {"neededResource", layout.siteBNeeded},
                          {"currentResourceText", "Canvas/SiteBLabel"},
                          {"completeBuilding", "BuildingB"},
                          {"_offscreenMarker", "Marker"}},
                         {{"type", "BoxCollider"},
                          {"isTrigger", true},
                          {"size", {3, 2, 3}},
                          {"center", {0, 1, 0}}}}),
                    {0, 0, -20});
    Json buildingA = Obj("BuildingA", false,
                         {{{"type", "CompleteBuildingController"},
                           {"_movementPlayer", "Hero"},
                           {"_playerController", "Hero"},
                           {"buildController", "SiteA"},
                           {"health", layout.buildingHealth},
                           {"healthBar", "Canvas/BuildingAHealthBar"},
                           {"healthText", "Canvas/BuildingAHealth"},
                           {"tutorialWindow", "WindowA"},
                           {"cameraUpLayer", "Canvas"},
                           {"_offscreenMarker", "Marker"}}});

    auto text = [](const char* name) { return Obj(name, true, {{{"type", "UiText"}}}); };
    Json canvas =
        Obj("Canvas", true, Json::array(),
            {text("Resources"), text("SiteALabel"), text("SiteBLabel"), text("BuildingAHealth"),
             Obj("BuildingAHealthBar", true, {{{"type", "UiSlider"}}})});
    Json marker = Obj("Marker", true,
                      {{{"type", "OffscreenMarker"},
                        {"iconResource", "resource"},
                        {"iconBuildings", "building"}}});

    // The hero comes last, as in the game scene: nodes and sites are enabled before it is.
    Json objects = {ground,
                    templates,
                    field,
                    siteA,
                    siteB,
                    buildingA,
                    Obj("BuildingB", false),
                    Obj("WindowA", false),
                    canvas,
                    marker,
                    At(Obj("MineStack"), {40, 0, 0}),
                    hero};
    if (layout.feedback) {
        auto source = [](const char* name, const char* clip) {
            return Obj(name, true, {{{"type", "AudioSource"}, {"clip", clip}}});
        };
        objects.push_back(Obj("Sounds", true,
                              {{{"type", "SoundManager"}, {"miningSound", "Sounds/Mining"}}},
                              {source("Mining", "mining"), source("Complete", "complete")}));
    }
    // Appended after the hero, so an extra object stands later in the file than everything built
    // above.
    for (const Json& extra : layout.extraObjects)
        objects.push_back(extra);
    return objects;
}

}  // namespace base_test

// The ignore pairs are built with explicit Json::array calls because a plain brace list of string
// pairs would be taken for an object with "Drop" as a key.
Json BaseTestFile(const BaseTestLayout& layout) {
    return {{"layers", {"Default", "Ground", "Player", "Drop"}},
            {"physics",
             {{"ignore",
               Json::array({Json::array({"Drop", "Player"}), Json::array({"Drop", "Drop"})})}}},
            {"objects", base_test::BaseTestObjects(layout)}};
}

BaseTestScene::BaseTestScene(SaveStore* store, const BaseTestLayout& layout)
    : BaseTestScene(store, BaseTestFile(layout), true) {}

BaseTestScene::BaseTestScene(SaveStore* store, const Json& file, bool reportErrors)
    : scene_(std::make_unique<Scene>(SceneContext{store, 11, 1})) {
    // As the scene host does: a service made on first use in mid-frame would join the lists
    // the frame is walking.
    CreateWorldSystems(*scene_);
    // A file that fails to load does not stop the constructor; the outcome and the messages are
    // kept so that a test of bad data can inspect them.
    auto [loaded, errors] = test_scene::Load(*scene_, file, "base_test.json", reportErrors);
    loaded_ = loaded;
    errors_ = std::move(errors);
}

GameObject& BaseTestScene::Object(std::string_view path) {
    return test_scene::Find(*scene_, path);
}

// Reaches site A's parts only: `group` must be below the layout's siteGroups and `index` must be 0
// or 1. part(1, 0) looks up "SiteA/Part1_0".
PartController& BaseTestScene::part(int group, int index) {
    return *Object("SiteA/Part" + std::to_string(group) + "_" + std::to_string(index))
                .GetComponent<PartController>();
}

// Null means that the marker follows either nothing or several objects, so a non-null result also
// proves there is exactly one.
GameObject* BaseTestScene::Tracked() {
    const auto& tracked = marker().TrackedObjects();
    return tracked.size() == 1 ? tracked.front().get() : nullptr;
}

void BaseTestScene::PlaceHeroAtNode(int node) {
    const glm::vec3 rock = Object("Field/Node" + std::to_string(node)).transform().position();
    // The rock's box is 1 wide, so its face is 0.5 from the node's centre. Standing 0.6 away puts
    // the hero's centre just outside it while his 0.4 radius overlaps it. A node at x = 5 puts him
    // at x = 4.4.
    PlaceHero(rock - glm::vec3(0.6f, 0.0f, 0.0f));
}

// False both for a rock that is gone and for one that is switched off. It looks at the rock's own
// flag, so an inactive parent does not count.
bool BaseTestScene::NodeStanding(int node) {
    const GameObject* rock = Find("Field/Node" + std::to_string(node) + "/Rock");
    return rock && rock->activeSelf();
}

bool BaseTestScene::StepUntil(const std::function<bool()>& condition, float limitSeconds) {
    // The condition is tested before each step, so one that already holds costs no time, and once
    // more after the last. A limit of 0.5 makes at most 30 steps and 31 tests; a limit shorter
    // than a frame makes no step and tests once.
    for (int i = 0; i < static_cast<int>(limitSeconds * 60.0f); ++i) {
        if (condition()) return true;
        scene_->Step(kFrame);
    }
    return condition();
}

}  // namespace stackfort
