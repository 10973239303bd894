/*
 * Loads scene texts and checks what comes out: objects, fields, references, event bindings, copies
 * of templates and instances with overrides, or, for a broken text, an error that says where and
 * what. The valid cases write their templates, load, and then look objects up by path in the
 * scene. The broken ones share a table in which each row pairs a text with a piece of the message
 * it must cause. Further tests cover nesting depth, reserved save names and an absent file.
 */
#include <gtest/gtest.h>

#include "platform/core/Math.h"
#include "tests/platform/scene/LoaderTestKit.h"

namespace stackfort {
namespace {

// Base's tower points at its own child and at Spare, which comes later in the text, while Spare's
// gun points back at Base, so references have to be resolved after the objects exist. Paths start
// at the top of the file: "Base/Turret/Muzzle", not "Turret/Muzzle". The tower leaves extent out,
// which is allowed because it is not a required field.
const char* kGoodScene = R"({
  "layers": ["Default", "Units", "Walls"],
  "objects": [
    {"name": "Base", "layer": "Units", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Tower", "speed": 2.5, "sees": ["Walls", 0], "label": "Level {0}", "armed": true,
                     "offset": [0, 1, 0], "tint": "#ff8000", "side": "Player",
                     "gun": "Base/Turret", "guns": ["Base/Turret", "Spare"],
                     "muzzle": "Base/Turret/Muzzle", "bullet": {"template": "Bullet"},
                     "watches": {"object": "Spare", "component": "Gun"},
                     "costs": [{"coins": 10}, {"coins": 20}],
                     "onHit": [{"target": "Base/Turret", "component": "Gun", "operation": "Fire"},
                               {"target": "Base/Turret", "component": "Gun",
                                "operation": "SetDamage", "arg": 7},
                               {"target": "Spare", "operation": "SetActive", "arg": false}],
                     "onMove": [{"target": "Base", "component": "Tower", "operation": "Move"}]}],
     "children": [{"name": "Turret", "components": [{"type": "Gun", "damage": 3}],
                   "children": [{"name": "Muzzle", "position": [0, 0, 1]}]}]},
    {"name": "Spare", "active": true, "components": [{"type": "Gun", "owner": "Base"}]}
  ]})";

TEST_F(LoaderFixture, ReadsEveryKindOfFieldAndResolvesReferences) {
    // The scene's bullet field names this template, so its file must exist before Load runs.
    WriteTemplate("Bullet", R"({"name": "Bullet", "components": [{"type": "Gun", "damage": 4}]})");
    std::vector<std::string> errors;
    // Calling front() on an empty vector is undefined, so the message falls back to an empty
    // string should a load fail without reporting an error.
    ASSERT_TRUE(Load(kGoodScene, &errors)) << (errors.empty() ? "" : errors.front());

    GameObject* base = scene.Find("Base");
    ASSERT_NE(base, nullptr);
    // A layer is stored as its place in the file's "layers" list: Default is 0, Units 1 and Walls
    // 2.
    EXPECT_EQ(base->layer(), 1);
    // Rotations are given in degrees. A turn of 90 about y points forward along +x, and the
    // tolerance absorbs the rounding of the trigonometry.
    EXPECT_NEAR(base->transform().forward().x, 1.0f, 1e-5f);
    Tower* tower = base->GetComponent<Tower>();
    ASSERT_NE(tower, nullptr);
    EXPECT_FLOAT_EQ(tower->speed, 2.5f);
    EXPECT_EQ(tower->label, "Level {0}");
    EXPECT_TRUE(tower->armed);
    EXPECT_EQ(tower->side, Side::Player);
    // Walls has index 2 and sets bit 2, worth 4; the plain index 0 sets bit 0, worth 1. Together
    // they make 5, or 0b101, which is also why IsOnly(2) is false below.
    EXPECT_EQ(tower->sees.bits, 0b101u) << "layers by name or index";
    EXPECT_TRUE(tower->sees.Contains(2));
    EXPECT_FALSE(tower->sees.IsOnly(2));
    // The green part of #ff8000 is hexadecimal 80, which is 128, and dividing by 255 gives about
    // 0.502.
    EXPECT_NEAR(tower->tint.g, 128.0f / 255.0f, 1e-6f);
    // Taken from the scene by path, independently of the tower, so the comparisons below prove
    // that the reference leads to the live component and not to a second one.
    Gun* turretGun = scene.Find("Base/Turret")->GetComponent<Gun>();
    EXPECT_EQ(tower->gun.get(), turretGun);
    ASSERT_EQ(tower->guns.size(), 2u);
    // Lists keep the order of the file: "Base/Turret" is entry 0 and "Spare" entry 1.
    EXPECT_EQ(tower->guns[1].get(), scene.Find("Spare")->GetComponent<Gun>());
    // The file gives the same kind of path as for a gun; the field's type decides that the
    // object's transform is taken instead of a component from its list.
    EXPECT_EQ(tower->muzzle.get(), &scene.Find("Base/Turret/Muzzle")->transform());
    // An unset reference must end the test here, because the next line goes through it.
    ASSERT_TRUE(tower->bullet);
    EXPECT_FALSE(tower->bullet->inScene()) << "templates wait outside the scene";
    EXPECT_EQ(tower->costs[1].coins, 20);
    EXPECT_EQ(scene.Find("Spare")->GetComponent<Gun>()->owner.get(), base);
    EXPECT_EQ(tower->watches.get(), scene.Find("Spare")->GetComponent<Gun>())
        << "a component of the kind the file names";

    scene.Activate();
    // One Invoke runs all three bindings. Fire raises shots from 0 to 1, SetDamage replaces the
    // file's 3 with its fixed argument 7, and SetActive, whose binding names no component, acts on
    // the Spare object itself.
    tower->onHit.Invoke();
    EXPECT_EQ(turretGun->shots, 1);
    EXPECT_EQ(turretGun->damage, 7);
    EXPECT_FALSE(scene.Find("Spare")->activeSelf());
    // The binding to Move has no "arg" in the file, so the vector given here is passed through and
    // ends up in moved.
    tower->onMove.Invoke({0.5f, -1.0f});
    EXPECT_EQ(tower->moved, glm::vec2(0.5f, -1.0f)) << "unfixed bindings take the event's value";
}

// The template refers to itself by its own name, as in "Unit/Arm". A copy has to carry those
// references over to its own parts, or every spawned unit would share the template's arm.
TEST_F(LoaderFixture, InstantiatedTemplateKeepsItsNameAndPointsInsideTheCopy) {
    WriteTemplate("Unit", R"({"name": "Unit",
        "components": [{"type": "Tower", "gun": "Unit/Arm", "bullet": "Unit/Arm",
                        "watches": {"object": "Unit/Arm", "component": "Gun"}}],
        "children": [{"name": "Arm", "components": [{"type": "Gun", "owner": "Unit"}]}]})");
    ASSERT_TRUE(Load(R"({"objects": [{"name": "Spawner", "components": [
        {"type": "Tower", "bullet": {"template": "Unit"}}]}]})"));
    scene.Activate();
    // This is the template object held by the bullet field. It is not in the scene, so scene.Find
    // could not reach it; the spawner's reference is the way to it.
    const GameObject& unit = *scene.Find("Spawner")->GetComponent<Tower>()->bullet;
    GameObject& copy = scene.Instantiate(unit, {5, 0, 0}, math::Identity());
    EXPECT_EQ(copy.name(), "Unit");
    EXPECT_TRUE(copy.inScene());
    EXPECT_TRUE(copy.activeInHierarchy());
    Tower* tower = copy.GetComponent<Tower>();
    // Arm is the template's one child, so index 0 is enough. Going through the copy's transform
    // makes sure that this is the copy's arm and not the template's.
    GameObject* arm = &copy.transform().GetChild(0).gameObject();
    EXPECT_EQ(tower->gun.get(), arm->GetComponent<Gun>()) << "remapped to the copy's arm";
    EXPECT_EQ(tower->watches.get(), arm->GetComponent<Gun>());
    EXPECT_EQ(arm->GetComponent<Gun>()->owner.get(), &copy);
    EXPECT_EQ(copy.transform().position(), glm::vec3(5, 0, 0));
    // The check against the copy's arm above would also pass if copy and template shared one arm;
    // this line rules that out.
    EXPECT_NE(tower->gun.get(), unit.transform().GetChild(0).gameObject().GetComponent<Gun>());
}

TEST_F(LoaderFixture, TwoObjectsMaySaveUnderOneNameOnlyWhenTheySayTheyShare) {
    // Tower saves under its object's name, so two objects called Site would write to the same
    // keys. The load is refused even though neither object is faulty by itself.
    EXPECT_FALSE(Load(R"({"objects": [{"name": "Site", "components": [{"type": "Tower"}]},
                                      {"name": "Site", "components": [{"type": "Tower"}]}]})"));
    // A scene of its own keeps whatever the refused load left behind out of the second attempt.
    Scene other;
    SceneLoader loader(registry, directory / "templates");
    // One of the two objects carrying "sharesSaveKeys" is enough for both to be accepted.
    EXPECT_TRUE(loader.LoadText(other, R"({"objects": [
        {"name": "Site", "components": [{"type": "Tower"}]},
        {"name": "Site", "sharesSaveKeys": true, "components": [{"type": "Tower"}]}]})",
                                "test.json"));
}

// A post with a gun arm, wired to itself: every copy's tower must point at its own arm.
const char* kPostTemplate = R"({"name": "Post", "position": [0, 5, 0],
    "components": [{"type": "Tower", "label": "post", "gun": "Post/Arm", "muzzle": "Post/Arm"}],
    "children": [{"name": "Arm", "components": [{"type": "Gun", "damage": 2, "owner": "Post"},
                                                {"type": "Gun", "damage": 3}]}]})";

// Lists the names as scene.objects() holds them. The tests expect a parent before its children and
// siblings in file order, with an instance's parts standing where the instance was written.
std::vector<std::string> NamesInSceneOrder(const Scene& scene) {
    std::vector<std::string> names;
    for (const auto& object : scene.objects())
        names.push_back(object->name());
    return names;
}

// Places the same template twice under one parent, once plain and once with overrides, so that a
// change leaking from East into West would show. Override keys use the template's own names:
// "Arm.name" renames the arm to Cannon, yet the other keys still say Arm. The rest of the scene
// uses the new name, as Last does with "Yard/East/Cannon".
TEST_F(LoaderFixture, InstancesAreBuiltInPlaceEachWiredToItselfWithItsOverrides) {
    WriteTemplate("Post", kPostTemplate);
    std::vector<std::string> errors;
    ASSERT_TRUE(Load(R"({"objects": [
        {"name": "First"},
        {"name": "Yard", "children": [
          {"instance": "Post", "name": "West", "position": [-4, 0, 0]},
          {"instance": "Post", "name": "East", "position": [4, 0, 0], "active": false,
           "overrides": {"Arm/Gun.damage": 9, "Arm/Gun[1].damage": 8, "Tower.label": "east",
                         "Arm.position": [0, 1, 0], "Arm.name": "Cannon",
                         "./Tower.bullet": "First"},
           "children": [{"name": "Flag"}]}]},
        {"name": "Last", "components": [{"type": "Gun", "owner": "Yard/East/Cannon"}]}]})",
                     &errors))
        << (errors.empty() ? "" : errors.front());

    // Flag, which East adds through its own "children", follows the child that comes from the
    // template. First and Last show that the objects around the instances keep their places.
    EXPECT_EQ(NamesInSceneOrder(scene),
              (std::vector<std::string>{"First", "Yard", "West", "Arm", "East", "Cannon", "Flag",
                                        "Last"}));
    GameObject* west = scene.Find("Yard/West");
    GameObject* east = scene.Find("Yard/East");
    // Both pointers are used without a check from here on, so the test has to stop if either path
    // finds nothing.
    ASSERT_TRUE(west && east);
    // The template's position is [0, 5, 0]. The instance's [-4, 0, 0] replaces it and is not added
    // to it, which would have given [-4, 5, 0].
    EXPECT_EQ(west->transform().localPosition(), glm::vec3(-4, 0, 0)) << "the instance places it";
    EXPECT_FALSE(east->activeSelf());
    // Being inactive is not the same as being outside the scene: East is switched off but is still
    // part of it, unlike a spawn template.
    EXPECT_TRUE(east->inScene());

    Tower* westTower = west->GetComponent<Tower>();
    Tower* eastTower = east->GetComponent<Tower>();
    GameObject* westArm = scene.Find("Yard/West/Arm");
    GameObject* cannon = scene.Find("Yard/East/Cannon");
    ASSERT_TRUE(westArm && cannon);
    EXPECT_EQ(westTower->gun.get(), westArm->GetComponent<Gun>());
    EXPECT_EQ(eastTower->gun.get(), cannon->GetComponent<Gun>()) << "renamed, still wired";
    EXPECT_EQ(eastTower->muzzle.get(), &cannon->transform());
    // The template wires owner to "Post", its root. In this instance the root is called East, and
    // the reference has to follow the object and not the name.
    EXPECT_EQ(cannon->GetComponent<Gun>()->owner.get(), east);
    EXPECT_EQ(westTower->label, "post");
    EXPECT_EQ(eastTower->label, "east");
    EXPECT_EQ(eastTower->bullet.get(), scene.Find("First")) << "an override's path is the scene's";
    // The bullet override was given to East alone, and the template sets none, so West's stays
    // unset.
    EXPECT_EQ(westTower->bullet.get(), nullptr);
    // The arm has two guns. "Arm/Gun.damage" without an index reaches the first, which becomes 9,
    // and "Arm/Gun[1].damage" the second, which becomes 8. West's first gun keeps the template's
    // 2.
    const auto eastGuns = cannon->GetComponents<Gun>();
    EXPECT_EQ(eastGuns[0]->damage, 9);
    EXPECT_EQ(eastGuns[1]->damage, 8);
    EXPECT_EQ(westArm->GetComponent<Gun>()->damage, 2);
    EXPECT_EQ(cannon->transform().localPosition(), glm::vec3(0, 1, 0));
    // An ordinary object may point into an instance, here by the name the override gave the part.
    EXPECT_EQ(scene.Find("Last")->GetComponent<Gun>()->owner.get(), cannon);
}

// Overrides are stacked in layers. Post sets the arm's damage to 2, Fort overrides that with 5,
// and the scene's North overrides it again with 7. South gives no damage of its own, so Fort's 5
// stands there.
TEST_F(LoaderFixture, NestedInstancesTakeTheOutermostOverride) {
    WriteTemplate("Post", kPostTemplate);
    WriteTemplate("Fort", R"({"name": "Fort", "children": [
        {"instance": "Post", "name": "Gate", "overrides": {"Arm/Gun.damage": 5, "Tower.label": "gate"}},
        {"name": "Keep", "components": [{"type": "Gun", "owner": "Fort/Gate/Arm"}]}]})");
    std::vector<std::string> errors;
    ASSERT_TRUE(Load(R"({"objects": [
        {"instance": "Fort", "name": "North", "overrides": {"Gate/Arm/Gun.damage": 7, "Gate.name": "NorthGate"}},
        {"instance": "Fort", "name": "South", "overrides": {"Gate.active": false}}]})",
                     &errors))
        << (errors.empty() ? "" : errors.front());
    // The key that set this 7 says "Gate", while the path to find it says "NorthGate": keys go by
    // the names inside Fort, and lookups by the names in the finished scene.
    EXPECT_EQ(scene.Find("North/NorthGate/Arm")->GetComponent<Gun>()->damage, 7);
    EXPECT_EQ(scene.Find("South/Gate/Arm")->GetComponent<Gun>()->damage, 5);
    // South overrides Gate's active flag only, so the label that Fort gave Gate is left as it was.
    EXPECT_EQ(scene.Find("South/Gate")->GetComponent<Tower>()->label, "gate");
    EXPECT_FALSE(scene.Find("South/Gate")->activeSelf());
    // Keep is wired through "Fort/Gate/Arm", a path that passes into the nested Post instance. It
    // must lead to the arm under South, not to the one under North.
    EXPECT_EQ(scene.Find("South/Keep")->GetComponent<Gun>()->owner.get(),
              scene.Find("South/Gate/Arm"));
}

// The instances are called A and B, but the component that saves sits on the inner object Build,
// and that name occurs twice. Naming the instances apart is therefore not enough; Build itself has
// to be renamed in each.
TEST_F(LoaderFixture, SaveKeyOwnersInInstancesNeedNamesOfTheirOwn) {
    WriteTemplate("Site", R"({"name": "Site", "children": [
        {"name": "Build", "components": [{"type": "Tower"}]}]})");
    std::vector<std::string> errors;
    EXPECT_FALSE(Load(R"({"objects": [{"instance": "Site", "name": "A"},
                                      {"instance": "Site", "name": "B"}]})",
                      &errors));
    // errors.front() is read on the next line, so an empty list has to end the test here.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("\"Build\" is used twice"), std::string::npos) << errors.front();

    Scene other;
    SceneLoader loader(registry, directory / "templates");
    // Each instance renames its own Build, which gives the two towers the separate save names
    // BuildA and BuildB.
    EXPECT_TRUE(loader.LoadText(other, R"({"objects": [
        {"instance": "Site", "name": "A", "overrides": {"Build.name": "BuildA"}},
        {"instance": "Site", "name": "B", "overrides": {"Build.name": "BuildB"}}]})",
                                "test.json"));
    EXPECT_NE(other.Find("B/BuildB"), nullptr);
}

// Squad is a spawn template that contains an instance of Post. The instance has to be built, with
// its override, inside the waiting template, so that a later copy contains it complete.
TEST_F(LoaderFixture, ASpawnTemplateMayHoldInstances) {
    WriteTemplate("Post", kPostTemplate);
    WriteTemplate("Squad", R"({"name": "Squad", "children": [
        {"instance": "Post", "name": "Lead", "overrides": {"Arm/Gun.damage": 6}}]})");
    ASSERT_TRUE(Load(R"({"objects": [{"name": "Spawner", "components": [
        {"type": "Tower", "bullet": {"template": "Squad"}}]}]})"));
    // Spawner is the only object counted. Squad, Lead and Arm exist by now, but they would raise
    // the count to 4 if they were in the scene.
    EXPECT_EQ(scene.objects().size(), 1u) << "a spawn template waits outside the scene";
    scene.Activate();
    GameObject& copy = scene.Instantiate(*scene.Find("Spawner")->GetComponent<Tower>()->bullet,
                                         {0, 0, 0}, math::Identity());
    // The path finds something only after Instantiate, since before it no Squad was in the scene.
    GameObject* arm = scene.Find("Squad/Lead/Arm");
    ASSERT_NE(arm, nullptr);
    // The 6 comes from Squad's override of Post's 2, so it has passed through both the nested
    // instance and the copying.
    EXPECT_EQ(arm->GetComponent<Gun>()->damage, 6);
    EXPECT_EQ(scene.Find("Squad/Lead")->GetComponent<Tower>()->gun.get(), arm->GetComponent<Gun>());
    // Two steps up, from Arm to Lead and from Lead to Squad, must arrive at the object that
    // Instantiate returned.
    EXPECT_EQ(&arm->transform().parent()->parent()->gameObject(), &copy);
}

struct BrokenCase {
    // Also becomes the test's name, so no two rows may have the same text here, nor texts that
    // differ only in punctuation.
    const char* what;
    std::string text;
    const char* expected;  // a piece of an error the file must produce: where and what
};

// Turrets of both kinds and a gun to point at, and a bunker with the given fields.
std::string BunkerScene(const std::string& bunkerFields) {
    // bunkerFields is pasted in as bare JSON members, without a comma at either end and without
    // being checked. The names T, H, G and B are what the rows use as paths and expect in
    // messages, so changing one here means changing those rows too.
    return R"({"objects": [
        {"name": "T", "components": [{"type": "Turret"}]},
        {"name": "H", "components": [{"type": "HeavyTurret"}]},
        {"name": "G", "components": [{"type": "Gun"}]},
        {"name": "B", "components": [{"type": "Bunker", )" +
           bunkerFields + "}]}]}";
}

// One object "A" with one component of the given type and fields.
std::string OneComponent(const std::string& type, const std::string& fields) {
    // fields must hold at least one member, because a comma is written after the type; an empty
    // string would leave that comma dangling and turn the row into a JSON syntax error.
    return R"({"objects": [{"name": "A", "components": [{"type": ")" + type + "\", " + fields +
           "}]}]}";
}

// LoaderFixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class BrokenFiles : public LoaderFixture, public ::testing::WithParamInterface<BrokenCase> {
protected:
    BrokenFiles() {
        // The base class constructor has run by now, so the templates directory exists. CycleA and
        // CycleB each instance the other and Loop instances itself; the rows on cycles start from
        // these files.
        WriteTemplate("Post", kPostTemplate);
        WriteTemplate("CycleA",
                      R"({"name": "CycleA", "children": [{"instance": "CycleB", "name": "B"}]})");
        WriteTemplate("CycleB",
                      R"({"name": "CycleB", "children": [{"instance": "CycleA", "name": "A"}]})");
        WriteTemplate("Loop",
                      R"({"name": "Loop", "children": [{"instance": "Loop", "name": "Again"}]})");
    }
};

// A broken text may cause several errors, and their order is not part of the check: it is enough
// that one of them contains the expected piece. The first error is printed on failure as the
// likeliest hint.
TEST_P(BrokenFiles, AreRejectedWithTheirPlace) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Load(GetParam().text, &errors));
    ASSERT_FALSE(errors.empty());
    bool found = false;
    for (const auto& error : errors)
        found |= error.find(GetParam().expected) != std::string::npos;
    EXPECT_TRUE(found) << "first error: " << errors.front();
}

// expected is matched as a piece, so some rows leave out the file name or the tail of the message.
// In the first row the stray comma stands on the third line of the text, hence "test.json:3". The
// layer row lists 0 to 32, which is 33 names and one past the limit. 1e39 is valid JSON but
// exceeds the largest float, about 3.4e38, while 1e999 exceeds a double and is already refused as
// JSON. A cycle is reported in the file whose instance closes it, so CycleA's is found in
// CycleB.json.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFiles,
    ::testing::Values(
        BrokenCase{"not json", "{\n\"objects\": [\n,]}", "test.json:3: not valid JSON"},
        BrokenCase{"top not object", "[1]", "must be an object"},
        BrokenCase{"unknown section", R"({"weather": 1})", "unknown section \"weather\""},
        BrokenCase{"object without name", R"({"objects": [{"active": true}]})",
                   "needs a non-empty \"name\""},
        BrokenCase{"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
                   "A: unknown object key \"colour\""},
        BrokenCase{"unknown component",
                   R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                   "A: unknown component type \"Nope\""},
        BrokenCase{"unknown field",
                   R"({"objects": [{"name": "A", "components": [{"type": "Gun", "dmg": 1}]}]})",
                   "A: Gun.dmg: unknown field of Gun"},
        BrokenCase{
            "wrong type",
            R"({"objects": [{"name": "A", "components": [{"type": "Gun", "damage": "x"}]}]})",
            "A: Gun.damage: expected an integer"},
        BrokenCase{
            "float for int",
            R"({"objects": [{"name": "A", "components": [{"type": "Gun", "damage": 1.5}]}]})",
            "expected an integer"},
        BrokenCase{
            "bad enum",
            R"({"objects": [{"name": "A", "components": [{"type": "Tower", "side": "Blue"}]}]})",
            "Tower.side: unknown enum value \"Blue\""},
        BrokenCase{"bad list element",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower",
                       "costs": [{"coins": 1}, {"coins": false}]}]}]})",
                   "Tower.costs[1].coins: expected an integer"},
        BrokenCase{"dangling reference",
                   R"({"objects": [{"name": "A", "components": [{"type": "Gun", "owner": "B"}]}]})",
                   "A: Gun.owner: no object \"B\" in this file"},
        BrokenCase{"reference to object without the component",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower", "gun": "A"}]}]})",
                   "\"A\" has no component Gun"},
        BrokenCase{"missing template",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower",
                       "bullet": {"template": "Ghost"}}]}]})",
                   "Ghost.json: template cannot be read"},
        BrokenCase{"template path escape",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower",
                       "bullet": {"template": "../etc/passwd"}}]}]})",
                   "must be a plain file name"},
        BrokenCase{"unknown operation",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower",
                       "onHit": [{"target": "A", "component": "Tower", "operation": "Fly"}]}]}]})",
                   "Tower.onHit[0]: unknown operation \"Fly\" of Tower"},
        BrokenCase{"operation argument of the wrong type",
                   R"({"objects": [{"name": "A", "components": [{"type": "Gun"}, {"type": "Tower",
                       "onHit": [{"target": "A", "component": "Gun", "operation": "SetDamage",
                                  "arg": "x"}]}]}]})",
                   "\"SetDamage\" takes an integer"},
        BrokenCase{"operation missing its argument",
                   R"({"objects": [{"name": "A", "components": [{"type": "Gun"}, {"type": "Tower",
                       "onHit": [{"target": "A", "component": "Gun", "operation": "SetDamage"}]}]}]})",
                   "\"SetDamage\" needs an argument"},
        BrokenCase{"bad layer",
                   R"({"layers": ["Default"], "objects": [{"name": "A", "layer": "Sky"}]})",
                   "A.layer: unknown layer \"Sky\""},
        BrokenCase{"unknown layer in a mask",
                   R"({"layers": ["Default"], "objects": [{"name": "A", "components": [
                       {"type": "Tower", "sees": ["Default", "Sky"]}]}]})",
                   "Tower.sees[1]: unknown layer \"Sky\""},
        BrokenCase{"layer mask not a list",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower", "sees": 3}]}]})",
                   "expected a list of layer names"},
        BrokenCase{"too many layers",
                   R"({"layers": ["0","1","2","3","4","5","6","7","8","9","10","11","12","13","14",
                       "15","16","17","18","19","20","21","22","23","24","25","26","27","28","29",
                       "30","31","32"]})",
                   "1 to 32 layer names"},
        BrokenCase{"bad position", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
                   "A.position: expected [x, y, z]"},
        BrokenCase{"number beyond double range",
                   R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
                   "test.json: not valid JSON"},
        BrokenCase{"children not a list", R"({"objects": [{"name": "A", "children": {}}]})",
                   "A.children: expected a list"},
        BrokenCase{"duplicate save key name",
                   R"({"objects": [{"name": "S", "components": [{"type": "Tower"}]},
                                   {"name": "P", "children": [{"name": "S",
                                     "components": [{"type": "Tower"}]}]}]})",
                   "\"S\" is used twice"},
        BrokenCase{"unknown template", R"({"objects": [{"instance": "Ghost", "name": "A"}]})",
                   "test.json: A.instance: "},
        BrokenCase{"instance of no template name", R"({"objects": [{"instance": 3, "name": "A"}]})",
                   "test.json: A.instance: expected a template name"},
        BrokenCase{"instance with components",
                   R"({"objects": [{"instance": "Post", "name": "A", "components": []}]})",
                   "test.json: A: an instance takes its components from its template"},
        BrokenCase{"override of no object",
                   R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Leg/Gun.damage": 1}}]})",
                   "test.json: A: override \"Leg/Gun.damage\": no object \"Leg\" in the template"},
        BrokenCase{
            "override of no component",
            R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Arm/Tower.speed": 1}}]})",
            "test.json: A: override \"Arm/Tower.speed\": \"Post/Arm\" has no component Tower"},
        BrokenCase{"override of a component past the last",
                   R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Arm/Gun[2].damage": 1}}]})",
                   "override \"Arm/Gun[2].damage\": \"Post/Arm\" has no component Gun[2]"},
        BrokenCase{"override of no field",
                   R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Arm/Gun.dmg": 1}}]})",
                   "test.json: A: override \"Arm/Gun.dmg\": unknown field \"dmg\" of Gun"},
        BrokenCase{"override of a misspelt type",
                   R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Arm/Gnu.damage": 1}}]})",
                   "no object \"Arm/Gnu\" in the template, and no component type \"Gnu\""},
        BrokenCase{
            "override key without a field",
            R"({"objects": [{"instance": "Post", "name": "A", "overrides": {"Arm/Gun": 1}}]})",
            "test.json: A: override \"Arm/Gun\": no field or object key"},
        BrokenCase{"override of the wrong type",
                   R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Arm/Gun.damage": "lots"}}]})",
                   "test.json: A: override \"Arm/Gun.damage\": expected an integer"},
        BrokenCase{
            "override of an object key of the wrong type",
            R"({"objects": [{"instance": "Post", "name": "A", "overrides": {"Arm.active": 1}}]})",
            "test.json: A: override \"Arm.active\": expected true or false"},
        BrokenCase{
            "override of an unknown object key",
            R"({"objects": [{"instance": "Post", "name": "A", "overrides": {"Arm.colour": 1}}]})",
            "test.json: A: override \"Arm.colour\": unknown object key \"colour\""},
        BrokenCase{"override reference dangling",
                   R"({"objects": [{"instance": "Post", "name": "A",
                       "overrides": {"Arm/Gun.owner": "Nowhere"}}]})",
                   "test.json: A: override \"Arm/Gun.owner\": no object \"Nowhere\" in this file"},
        BrokenCase{"overrides not an object",
                   R"({"objects": [{"instance": "Post", "name": "A", "overrides": [1]}]})",
                   "test.json: A.overrides: expected an object"},
        BrokenCase{
            "instance cycle",
            R"({"objects": [{"name": "P", "children": [{"instance": "CycleA", "name": "X"}]}]})",
            "CycleB.json: CycleB/A.instance: instance cycle: CycleA -> CycleB -> CycleA"},
        BrokenCase{"template instancing itself",
                   R"({"objects": [{"instance": "Loop", "name": "X"}]})",
                   "Loop.json: Loop/Again.instance: instance cycle: Loop -> Loop"},
        BrokenCase{
            "duplicate save key names across instances",
            R"({"objects": [{"instance": "Post", "name": "A"}, {"instance": "Post", "name": "A"}]})",
            "\"A\" is used twice"},
        // Enums have as many values as names.
        BrokenCase{"enum integer past its names", OneComponent("Tower", R"("side": 2)"),
                   "test.json: A: Tower.side: enum value 2 out of range (0 to 1: Enemy, Player)"},
        BrokenCase{"negative enum integer", OneComponent("Tower", R"("side": -1)"),
                   "test.json: A: Tower.side: enum value -1 out of range"},
        BrokenCase{"enum integer beyond 64 bits",
                   OneComponent("Tower", R"("side": 18446744073709551615)"),
                   "test.json: A: Tower.side: enum value 18446744073709551615 out of range"},
        BrokenCase{"integer beyond 64 bits",
                   OneComponent("Gun", R"("damage": 18446744073709551615)"),
                   "test.json: A: Gun.damage: integer out of range"},
        // Numbers a float cannot hold.
        BrokenCase{"number beyond a float", OneComponent("Tower", R"("speed": 1e39)"),
                   "test.json: A: Tower.speed: expected a finite number within the range of a "
                   "float, not 1e+39"},
        BrokenCase{"number beyond a double", OneComponent("Tower", R"("speed": -1e400)"),
                   "test.json: not valid JSON"},
        BrokenCase{"vector beyond a float", OneComponent("Tower", R"("offset": [0, -1e39, 0])"),
                   "test.json: A: Tower.offset: expected only finite numbers"},
        BrokenCase{"colour beyond a float", OneComponent("Tower", R"("tint": [1e39, 0, 0])"),
                   "test.json: A: Tower.tint: expected only finite numbers"},
        BrokenCase{"position beyond a float",
                   R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})",
                   "test.json: A.position: expected [x, y, z] of finite numbers"},
        BrokenCase{"rotation beyond a float",
                   R"({"objects": [{"name": "A", "rotation": [-3e38, 3e38, 1e39]}]})",
                   "test.json: A.rotation: expected [x, y, z] of finite numbers"},
        BrokenCase{"scale beyond a float",
                   R"({"objects": [{"name": "A", "children": [{"name": "B",
                       "scale": [1, 1, 1e300]}]}]})",
                   "test.json: A/B.scale: expected [x, y, z] of finite numbers"},
        BrokenCase{"number argument beyond a float",
                   R"({"objects": [{"name": "A", "components": [{"type": "Gun"}, {"type": "Tower",
                       "onHit": [{"target": "A", "component": "Gun", "operation": "SetReach",
                                  "arg": 1e39}]}]}]})",
                   "test.json: A: Tower.onHit[0]: \"SetReach\" takes a number: got 1e+39"},
        BrokenCase{"integer argument beyond an int",
                   R"({"objects": [{"name": "A", "components": [{"type": "Gun"}, {"type": "Tower",
                       "onHit": [{"target": "A", "component": "Gun", "operation": "SetDamage",
                                  "arg": 4294967296}]}]}]})",
                   "test.json: A: Tower.onHit[0]: \"SetDamage\" takes an integer: got 4294967296"},
        BrokenCase{"vector argument beyond a float",
                   R"({"objects": [{"name": "A", "components": [{"type": "Tower",
                       "onHit": [{"target": "A", "component": "Tower", "operation": "Move",
                                  "arg": [0, 1e39]}]}]}]})",
                   "test.json: A: Tower.onHit[0]: \"Move\" takes a 2-vector"},
        // Declared ranges, on numbers, records in lists, vectors and lists of numbers.
        BrokenCase{"number out of its range", OneComponent("Tower", R"("speed": 100.5)"),
                   "test.json: A: Tower.speed: must lie within 0 to 100, not 100.5"},
        BrokenCase{"number below its minimum in a record of a list",
                   OneComponent("Tower", R"("costs": [{"coins": 1}, {"coins": -1}])"),
                   "test.json: A: Tower.costs[1].coins: must be at least 0, not -1"},
        BrokenCase{"vector component below its minimum",
                   OneComponent("Tower", R"("extent": [1, -2, 1])"),
                   "test.json: A: Tower.extent[1]: must be at least 0, not -2"},
        BrokenCase{"list entry out of its range",
                   BunkerScene(R"("turret": "T", "guards": ["T"], "slots": [1, 11])"),
                   "test.json: B: Bunker.slots[1]: must lie within 0 to 10, not 11"},
        // List sizes.
        BrokenCase{"short list", BunkerScene(R"("turret": "T", "guards": ["T"], "slots": [1])"),
                   "test.json: B: Bunker.slots: must list exactly 2 entries, not 1"},
        BrokenCase{"empty list", BunkerScene(R"("turret": "T", "guards": [])"),
                   "test.json: B: Bunker.guards: must list at least 1 entry, not 0"},
        // Required references.
        BrokenCase{"missing required reference", BunkerScene(R"("guards": ["T"])"),
                   "test.json: B: Bunker.turret: must be set"},
        BrokenCase{"null required reference", BunkerScene(R"("turret": null, "guards": ["T"])"),
                   "test.json: B: Bunker.turret: must be set"},
        BrokenCase{"unset entry of a required list",
                   BunkerScene(R"("turret": "T", "guards": ["T", null])"),
                   "test.json: B: Bunker.guards[1]: must be set"},
        // The kind behind a reference.
        BrokenCase{"wrong component kind behind a list entry",
                   BunkerScene(R"("turret": "T", "guards": ["G"])"),
                   "test.json: B: Bunker.guards[0]: \"G\" has no component Turret"},
        BrokenCase{"base kind where the derived kind is wanted",
                   BunkerScene(R"("turret": "T", "guards": ["T"], "heavy": "T")"),
                   "test.json: B: Bunker.heavy: \"T\" has no component HeavyTurret"},
        BrokenCase{"component reference to an object without that kind",
                   R"({"objects": [{"name": "T", "components": [{"type": "Turret"}]},
                       {"name": "A", "components": [{"type": "Tower",
                         "watches": {"object": "T", "component": "HeavyTurret"}}]}]})",
                   "test.json: A: Tower.watches: \"T\" has no component HeavyTurret"},
        BrokenCase{"component reference naming no kind",
                   OneComponent("Tower", R"("watches": {"object": "A", "component": "Cannon"})"),
                   "test.json: A: Tower.watches: unknown component type \"Cannon\""},
        BrokenCase{"component reference as a bare path", OneComponent("Tower", R"("watches": "A")"),
                   R"(test.json: A: Tower.watches: expected {"object": path, "component": type})"},
        BrokenCase{"component reference with a stray key",
                   OneComponent("Tower", R"("watches": {"object": "A", "component": "Tower",
                                                        "kind": 1})"),
                   R"(test.json: A: Tower.watches: expected {"object": path, "component": type})"},
        BrokenCase{"component reference to no object",
                   OneComponent("Tower", R"("watches": {"object": "B", "component": "Tower"})"),
                   "test.json: A: Tower.watches: no object \"B\" in this file"},
        BrokenCase{"binding naming the derived kind on a base",
                   R"({"objects": [{"name": "T", "components": [{"type": "Turret"}]},
                       {"name": "A", "components": [{"type": "Tower", "onHit": [
                         {"target": "T", "component": "HeavyTurret", "operation": "Fire"}]}]}]})",
                   "test.json: A: Tower.onHit[0]: \"T\" has no component HeavyTurret"},
        BrokenCase{"binding naming the base kind for a derived operation",
                   R"({"objects": [{"name": "H", "components": [{"type": "HeavyTurret"}]},
                       {"name": "A", "components": [{"type": "Tower", "onHit": [
                         {"target": "H", "component": "Turret", "operation": "Brace"}]}]}]})",
                   "test.json: A: Tower.onHit[0]: unknown operation \"Brace\" of Turret"},
        // A derived component keeps its base's rules and checks.
        BrokenCase{"derived component outside its base's range",
                   OneComponent("HeavyTurret", R"("range": 60)"),
                   "test.json: A: HeavyTurret.range: must lie within 0 to 50, not 60"},
        BrokenCase{"derived component failing its base's check",
                   OneComponent("HeavyTurret", R"("targets": ["A"])"),
                   "test.json: A: HeavyTurret.labels: must name each of the targets"},
        BrokenCase{"derived component breaking its own rule",
                   OneComponent("HeavyTurret", R"("armour": -1)"),
                   "test.json: A: HeavyTurret.armour: must be at least 0, not -1"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the other
        // characters are replaced: "not json" becomes "not_json".
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// Guards against texts nested so deeply that handling them level by level could exhaust the stack.
// Both kinds of depth are tried, objects within children and lists within a field's value.
TEST_F(LoaderFixture, DeeplyNestedFilesAreRefusedBeforeAnythingReadsThem) {
    std::string chain = R"({"name": "Leaf"})";
    // The text grows from the inside out. Each turn adds two levels, an object and its "children"
    // list, so with Leaf and the two levels around the chain it comes to 2 * 5000 + 3 = 10003.
    for (int i = 0; i < 5000; ++i)
        chain = R"({"name": "Link", "children": [)" + chain + "]}";
    std::string deepValue = "0";
    // Each turn adds one level, so the 10000 lists and the five levels around the field make
    // 10005.
    for (int i = 0; i < 10000; ++i)
        deepValue = "[" + deepValue + "]";
    const std::string cases[] = {
        R"({"objects": [)" + chain + "]}",
        R"({"objects": [{"name": "A", "components": [{"type": "Tower", "costs": )" + deepValue +
            "}]}]}",
    };
    for (const std::string& text : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(Load(text, &errors));
        // Exactly one error shows that loading stopped at the depth check. Had it gone on, the
        // second text would also be reported for a costs value that is no list of records.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find("test.json: nested"), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find("at most 128"), std::string::npos) << errors.front();
    }
}

// The counterpart to the refusal above, which makes sure that the limit does not catch a deep but
// permitted scene.
TEST_F(LoaderFixture, NestingUpToTheLimitLoads) {
    std::string chain = R"({"name": "Leaf"})";
    // Sixty links at two levels each, plus Leaf and the two levels around the chain, make 123,
    // just under the limit of 128. Five more links would go past it.
    for (int i = 0; i < 60; ++i)
        chain = R"({"name": "Link", "children": [)" + chain + "]}";
    std::vector<std::string> errors;
    EXPECT_TRUE(Load(R"({"objects": [)" + chain + "]}", &errors))
        << (errors.empty() ? "" : errors.front());
}

TEST_F(LoaderFixture, AnObjectNamedAfterAReservedKeyIsRefusedWhereItsNameIsAKey) {
    // The reserved names belong to a loader and have to be given before it loads. The fixture's
    // Load makes a loader of its own, so it cannot be used here.
    SceneLoader loader(registry, directory / "templates");
    loader.ReserveSaveKeyNames({"Health", "CurrentBuild"});
    EXPECT_FALSE(loader.LoadText(
        scene, R"({"objects": [{"name": "Health", "components": [{"type": "Tower"}]},
                               {"name": "CurrentBuild", "components": [{"type": "Gun"}]}]})",
        "test.json"));
    // Both objects bear a reserved name, but only Health holds a Tower, whose declaration says
    // that the object's name is its save key. CurrentBuild holds a Gun and is let through, which
    // leaves one error and not two.
    ASSERT_EQ(loader.errors().size(), 1u) << "a Gun does not save under its name";
    EXPECT_NE(loader.errors().front().find("Health: Tower saves under its object name"),
              std::string::npos)
        << loader.errors().front();
    EXPECT_NE(loader.errors().front().find("one of the game's own saved keys"), std::string::npos);
}

// A file that does not exist is reported like any other fault: LoadFile returns false and leaves
// one error to read, and the caller needs no exception handling for it.
TEST_F(LoaderFixture, MissingFileIsAnErrorNotACrash) {
    SceneLoader loader(registry, directory / "templates");
    EXPECT_FALSE(loader.LoadFile(scene, directory / "absent.json"));
    // Ends the test if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(loader.errors().size(), 1u);
    EXPECT_NE(loader.errors()[0].find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace stackfort
