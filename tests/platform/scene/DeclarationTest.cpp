// Declarations beyond reading: a derived component taking over its base, rules checked once the
// file's references are resolved, fields read back and set again as an editor would.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "tests/platform/core/AssertionDeathTest.h"
#include "tests/platform/scene/LoaderTestKit.h"

namespace stackfort {
namespace {

// One step of a sixtieth of a second; the delayed calls below count their steps in it.
constexpr float kFrame = 1.0f / 60.0f;

// Keeps the order of Fields(), so a comparison with its result checks the order of the fields as
// well as their names.
std::vector<std::string> FieldNames(const TypeInfo& type) {
    std::vector<std::string> names;
    for (const FieldInfo& field : type.Fields())
        names.push_back(field.name);
    return names;
}

TEST(Declaration, ADerivedTypeTakesOverItsBasesFieldsAndOperations) {
    const TypeInfo& base = TypeInfo::Of<Turret>();
    const TypeInfo& derived = TypeInfo::Of<HeavyTurret>();
    // Compared by address: a type's description has to be one shared object, the same for each
    // call of Of.
    EXPECT_EQ(derived.Base(), &base);
    EXPECT_EQ(base.Base(), nullptr);
    EXPECT_TRUE(derived.IsA(base));
    EXPECT_TRUE(derived.IsA("Turret"));
    EXPECT_TRUE(derived.IsA("HeavyTurret"));
    EXPECT_FALSE(base.IsA(derived));
    EXPECT_FALSE(derived.IsA("Gun"));
    // The base's fields come first, in the base's order, and the derived type's own field follows
    // them.
    EXPECT_EQ(FieldNames(derived),
              (std::vector<std::string>{"range", "targets", "labels", "armour"}));
    // Lookup on the derived type finds the base's operation and its own; lookup on the base does
    // not reach down to Brace.
    EXPECT_NE(derived.FindOperation("Fire"), nullptr);
    EXPECT_NE(derived.FindOperation("Brace"), nullptr);
    EXPECT_EQ(base.FindOperation("Brace"), nullptr);
}

// Redeclares a field its base declares.
class ClashingTurret : public Turret {
public:
    static constexpr std::string_view kTypeName = "ClashingTurret";
    static void Declare(Declaration<ClashingTurret>& d) {
        // The clash is between declared names, not members: reach is a new member, but
        // Base<Turret>() has already brought in a field called "range" when Field adds a second
        // one.
        d.Base<Turret>().Field("range", &ClashingTurret::reach);
    }
    float reach = 0;
};

using DeclarationDeathTest = AssertionDeathTest;

TEST_F(DeclarationDeathTest, RedeclaringABaseFieldAborts) {
    // Declare runs when the type is first asked for, so the call to Of has to stand inside the
    // death test; made outside it, the abort would end the whole test program.
    EXPECT_DEATH(TypeInfo::Of<ClashingTurret>(), "the field \"range\" is declared twice");
}

// Heavy carries a HeavyTurret and no plain Turret, so wherever the text names "Turret" for Heavy,
// the derived component has to answer. Heavy's own target, Plain, comes later in the text.
const char* kArmedScene = R"({"objects": [
    {"name": "Heavy", "components": [{"type": "HeavyTurret", "range": 20, "armour": 3,
                                      "targets": ["Plain"], "labels": ["plain"]}]},
    {"name": "Plain", "components": [{"type": "Turret"}]},
    {"name": "Trigger", "components": [{"type": "Tower",
        "watches": {"object": "Heavy", "component": "Turret"}, "onHit": [
        {"target": "Heavy", "component": "Turret", "operation": "Fire"},
        {"target": "Heavy", "component": "HeavyTurret", "operation": "Brace"}]}]},
    {"name": "Bunker", "components": [{"type": "Bunker", "turret": "Heavy", "heavy": "Heavy",
                                       "guards": ["Plain", "Heavy"]}]}]})";

TEST_F(LoaderFixture, ADerivedComponentAnswersWhereItsBaseIsNamed) {
    std::vector<std::string> errors;
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // the empty list of a good load.
    ASSERT_TRUE(Load(kArmedScene, &errors)) << errors.front();
    scene.Activate();
    auto* heavy = scene.Find("Heavy")->GetComponent<HeavyTurret>();
    auto* plain = scene.Find("Plain")->GetComponent<Turret>();
    ASSERT_NE(heavy, nullptr);
    EXPECT_FLOAT_EQ(heavy->range, 20.0f) << "the base's field, read on the derived component";
    EXPECT_EQ(heavy->armour, 3);
    ASSERT_EQ(heavy->targets.size(), 1u);
    EXPECT_EQ(heavy->targets[0].get(), scene.Find("Plain"));

    const Bunker& bunker = *scene.Find("Bunker")->GetComponent<Bunker>();
    EXPECT_EQ(bunker.turret.get(), heavy) << "a reference to the base kind takes the derived one";
    EXPECT_EQ(bunker.heavy.get(), heavy);
    // The guards keep the order of the file and mix both kinds in one list: the plain Turret
    // first, then the derived one.
    ASSERT_EQ(bunker.guards.size(), 2u);
    EXPECT_EQ(bunker.guards[0].get(), plain);
    EXPECT_EQ(bunker.guards[1].get(), heavy);

    // Both Heavy and Plain would match; the expected answer is Heavy's, whose object stands first
    // in the scene text.
    EXPECT_EQ(scene.FindObjectOfType<Turret>(), heavy) << "find-by-type takes derived ones too";
    // One for Heavy and one for Plain: a derived component counts once, not again for its base.
    EXPECT_EQ(scene.FindObjectsOfType<Turret>().size(), 2u);

    EXPECT_EQ(scene.Find("Trigger")->GetComponent<Tower>()->watches.get(), heavy)
        << "a component reference naming the base kind";
    // Runs both bindings of the trigger: Fire takes Heavy's shots from 0 to 1 and Brace sets its
    // flag. Plain's count staying at 0 shows that the call went to the named target alone.
    scene.Find("Trigger")->GetComponent<Tower>()->onHit.Invoke();
    EXPECT_EQ(heavy->shots, 1) << "bound through the base's name";
    EXPECT_TRUE(heavy->braced);
    EXPECT_EQ(plain->shots, 0);

    GameObject& copy = scene.Instantiate(*scene.Find("Heavy"), {}, math::Identity());
    const auto* copied = copy.GetComponent<HeavyTurret>();
    EXPECT_FLOAT_EQ(copied->range, 20.0f) << "inherited fields are copied with the rest";
    EXPECT_EQ(copied->armour, 3);
    EXPECT_EQ(copied->labels, (std::vector<std::string>{"plain"}));
}

TEST(Declaration, OnlyTypesAddedToTheRegistryGoOnObjectsButBindingsMayNameTheirBases) {
    ComponentRegistry registry;
    registry.Add<HeavyTurret>().Add<Tower>();
    // Find knows the types that were added, while FindKind also reaches the base of an added type.
    // Turret was not added itself and is known through HeavyTurret.
    EXPECT_EQ(registry.Find("Turret"), nullptr);
    EXPECT_EQ(registry.FindKind("Turret"), &TypeInfo::Of<Turret>());

    Scene scene;
    // The directory need not exist, because neither scene text in this test names a template.
    SceneLoader loader(registry, "/nonexistent");
    EXPECT_TRUE(loader.LoadText(scene, R"({"objects": [
        {"name": "Heavy", "components": [{"type": "HeavyTurret"}]},
        {"name": "Trigger", "components": [{"type": "Tower", "onHit": [
            {"target": "Heavy", "component": "Turret", "operation": "Fire"}]}]}]})",
                                "test.json"));
    // A fresh scene and loader keep this failure apart from the load above, so the error list
    // holds this one message.
    Scene other;
    SceneLoader refusing(registry, "/nonexistent");
    EXPECT_FALSE(refusing.LoadText(
        other, R"({"objects": [{"name": "A", "components": [{"type": "Turret"}]}]})", "test.json"));
    ASSERT_EQ(refusing.errors().size(), 1u);
    EXPECT_EQ(refusing.errors()[0], "test.json: A: unknown component type \"Turret\"");
}

TEST_F(LoaderFixture, AComponentWhoseReadingFailedIsNotCheckedAgain) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Load(R"({"objects": [{"name": "B", "components": [
        {"type": "Bunker", "turret": "Nowhere", "guards": ["Nowhere"], "slots": [1]}]}]})",
                      &errors));
    // The order is part of the expectation: the fault in guards comes before the one in turret,
    // although the text gives turret first.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "test.json: B: Bunker.guards[0]: no object \"Nowhere\" in this file",
                          "test.json: B: Bunker.turret: no object \"Nowhere\" in this file"}))
        << "no \"must be set\" and no size rule on top of the faults already found";
}

TEST_F(LoaderFixture, RulesSeeTemplatesAndComponentsLaterInTheFile) {
    // The template has to be written before Load, which resolves the turret reference by its name.
    WriteTemplate("Guard", R"({"name": "Guard", "components": [{"type": "Turret"}]})");
    std::vector<std::string> errors;
    // Bunker's rules can pass only after both references are filled: turret from the template, and
    // guards from an object that follows Bunker in the text.
    EXPECT_TRUE(Load(R"({"objects": [{"name": "B", "components": [
        {"type": "Bunker", "turret": {"template": "Guard"}, "guards": ["Later"]}]},
        {"name": "Later", "components": [{"type": "Turret"}]}]})",
                     &errors))
        << errors.front();
}

TEST_F(LoaderFixture, InvokeCallsABasesMemberFunctionOnADerivedComponent) {
    ASSERT_TRUE(Load(kArmedScene));
    scene.Activate();
    auto* heavy = scene.Find("Heavy")->GetComponent<HeavyTurret>();
    // The call waits 0.05 seconds. Three steps come to just about that, where rounding could
    // decide, so four are taken: 4/60 is about 0.067. A count of exactly 1 also shows that the
    // call is not repeated.
    heavy->Invoke(&Turret::Fire, 0.05f);
    heavy->Invoke(&HeavyTurret::Brace, 0.05f);
    for (int i = 0; i < 4; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(heavy->shots, 1);
    EXPECT_TRUE(heavy->braced);
}

// ---- Read-back ----

const char* kTowerScene = R"({"objects": [
    {"name": "Base", "components": [{"type": "Tower", "speed": 2.5, "label": "Level {0}",
        "armed": true, "offset": [0, 1, 0], "extent": [2, 3, 4], "tint": "#ff8000",
        "side": "Player", "gun": "Base/Turret", "guns": ["Base/Turret", null],
        "muzzle": "Base/Turret", "bullet": "Spare", "costs": [{"coins": 10}, {"coins": 20}],
        "watches": {"object": "Base/Turret", "component": "Gun"},
        "onHit": [{"target": "Base/Turret", "component": "Gun", "operation": "SetDamage",
                   "arg": 7},
                  {"target": "Spare", "operation": "SetActive", "arg": false}],
        "onMove": [{"target": "Base", "component": "Tower", "operation": "Move"}]}],
     "children": [{"name": "Turret", "components": [{"type": "Gun", "damage": 3}]}]},
    {"name": "Spare", "components": [{"type": "Tower"}]}]})";

// Gives the value of one field as text, without its name, in the form that can be parsed and
// handed to SetField.
std::string ReadBack(const Component& component, const FieldInfo& field) {
    return DataDocument::Write([&](DataWriter& out) { field.write(&component, out); }).Text();
}

// Gives all declared fields as one object keyed by field name.
std::string ReadBackAll(const Component& component) {
    return DataDocument::Write(
               [&](DataWriter& out) { component.type().WriteFields(&component, out); })
        .Text();
}

TEST_F(LoaderFixture, EveryFieldReadsBackAsTheSceneFileWroteIt) {
    std::vector<std::string> errors;
    ASSERT_TRUE(Load(kTowerScene, &errors)) << errors.front();
    const Tower& tower = *scene.Find("Base")->GetComponent<Tower>();
    const Json written = Json::parse(ReadBackAll(tower));
    EXPECT_EQ(written["speed"], 2.5);
    EXPECT_EQ(written["label"], "Level {0}");
    EXPECT_EQ(written["armed"], true);
    EXPECT_EQ(written["extent"], Json::parse("[2, 3, 4]"));
    EXPECT_EQ(written["side"], "Player") << "enums by name";
    EXPECT_EQ(written["gun"], "Base/Turret") << "references by their object's path";
    // The empty entry has to come back as null in its place; dropping it would shift the entries
    // after it.
    EXPECT_EQ(written["guns"], Json::parse(R"(["Base/Turret", null])"));
    EXPECT_EQ(written["muzzle"], "Base/Turret");
    EXPECT_EQ(written["costs"], Json::parse(R"([{"coins": 10}, {"coins": 20}])"));
    // This reference reads back with its component's name beside the path, unlike gun and muzzle,
    // which are written as a path alone.
    EXPECT_EQ(written["watches"], Json::parse(R"({"object": "Base/Turret", "component": "Gun"})"));
    EXPECT_EQ(written["onHit"], Json::parse(R"([
        {"target": "Base/Turret", "component": "Gun", "operation": "SetDamage", "arg": 7},
        {"target": "Spare", "operation": "SetActive", "arg": false}])"));
    EXPECT_EQ(written["onMove"], Json::parse(R"([
        {"target": "Base", "component": "Tower", "operation": "Move"}])"));
    ASSERT_TRUE(written["tint"].is_array());
    // The file gives the colour as "#ff8000" but it reads back as an array of numbers. The second
    // channel is hex 80, so 128 of 255, about 0.502, compared with a tolerance because the
    // fraction has no exact binary form.
    EXPECT_NEAR(written["tint"][1].get<double>(), 128.0 / 255.0, 1e-6);
    // Fields without a check of their own above, such as offset and bullet, are covered by this
    // count. A newly declared field has to be written too, or the sizes differ.
    EXPECT_EQ(written.size(), tower.type().Fields().size()) << "every declared field";
}

TEST_F(LoaderFixture, AFieldSetFromItsReadBackValueMatchesTheOriginal) {
    ASSERT_TRUE(Load(kTowerScene));
    scene.Activate();
    const Tower& original = *scene.Find("Base")->GetComponent<Tower>();
    Tower& other = *scene.Find("Spare")->GetComponent<Tower>();
    // A second loader over the same registry, used without loading a text: it edits components of
    // the scene that is already live.
    SceneLoader editor(registry, directory / "templates");
    for (const FieldInfo& field : original.type().Fields()) {
        DataDocument value;
        std::string error;
        // Each field goes through text and back, as a stored edit would, instead of being copied
        // from member to member.
        ASSERT_TRUE(DataDocument::Parse(ReadBack(original, field), value, error)) << error;
        EXPECT_TRUE(editor.SetField(other, field, value.view()))
            << field.name << ": " << (editor.errors().empty() ? "" : editor.errors().front());
    }
    // References are written as paths, so the copy on Spare still points at Base and its Turret,
    // not at counterparts of its own.
    EXPECT_EQ(ReadBackAll(other), ReadBackAll(original));
    other.onHit.Invoke();
    // The gun started with damage 3, so 7 can only come from the copied binding and its argument.
    // The second binding switches off Spare, the object whose event is running.
    EXPECT_EQ(scene.Find("Base/Turret")->GetComponent<Gun>()->damage, 7) << "bindings work too";
}

TEST_F(LoaderFixture, AnEditIsCheckedLikeTheSceneFileAndARefusedOneChangesNothing) {
    ASSERT_TRUE(Load(kTowerScene));
    scene.Activate();
    Tower& tower = *scene.Find("Base")->GetComponent<Tower>();
    const FieldInfo& speed = *tower.type().FindField("speed");
    SceneLoader editor(registry, directory / "templates");
    struct Case {
        const char* value;
        bool accepted;
        float speedAfter;
        const char* error;
    };
    // The cases run in order on one tower, so speedAfter carries over: 40 is set first and has to
    // survive three refusals before 0, the lower bound itself, is accepted. 1e39 fits a double but
    // exceeds the largest float, about 3.4e38, so it is refused as not finite before the range is
    // considered.
    const Case cases[] = {
        {"40", true, 40.0f, ""},
        {"\"fast\"", false, 40.0f, "edit: Base: Tower.speed: expected a number"},
        {"101", false, 40.0f, "edit: Base: Tower.speed: must lie within 0 to 100, not 101"},
        {"1e39", false, 40.0f, "edit: Base: Tower.speed: expected a finite number"},
        {"0", true, 0.0f, ""},
    };
    for (const Case& c : cases) {
        DataDocument value;
        std::string error;
        ASSERT_TRUE(DataDocument::Parse(c.value, value, error)) << error;
        EXPECT_EQ(editor.SetField(tower, speed, value.view()), c.accepted) << c.value;
        EXPECT_FLOAT_EQ(tower.speed, c.speedAfter) << c.value;
        if (c.accepted) {
            // The list has to be empty even for "0", which follows three refusals: each SetField
            // starts with a clean list. The count of one for every refused edit relies on the
            // same.
            EXPECT_TRUE(editor.errors().empty()) << c.value;
        } else {
            ASSERT_EQ(editor.errors().size(), 1u) << c.value;
            // Compares the start of the message only, so the loader may add detail after the
            // expected text.
            EXPECT_TRUE(editor.errors()[0].starts_with(c.error)) << editor.errors()[0];
        }
    }

    const FieldInfo& gun = *tower.type().FindField("gun");
    DataDocument elsewhere;
    std::string error;
    ASSERT_TRUE(DataDocument::Parse(R"("Spare")", elsewhere, error));
    // The path itself resolves, since Spare exists; the refusal comes from the kind of component,
    // and the earlier reference has to stay instead of becoming null.
    EXPECT_FALSE(editor.SetField(tower, gun, elsewhere.view())) << "Spare carries no Gun";
    EXPECT_EQ(tower.gun.get(), scene.Find("Base/Turret")->GetComponent<Gun>()) << "kept";
}

}  // namespace
}  // namespace stackfort
