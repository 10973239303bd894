/*
 * Supplies the components, registry, temporary directory and scene shared by the loader tests.
 * Each type's Declare names the fields and operations a scene text may use and the rules their
 * values must meet; members left out of it are records for assertions or are changed by an
 * operation. A test writes its templates first, then passes scene text to Load, which runs a new
 * loader over the fixture's registry and scene.
 */
#pragma once

// Small components of every field kind and rule, and a fixture that loads scene texts with them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/LayerMask.h"
#include "platform/scene/SceneLoader.h"

namespace stackfort {

enum class Side { Enemy, Player };
// Names stand in enumerator order, so a file's 1 and "Player" mean the same value. The array
// length also bounds the integers: 2 is refused.
constexpr std::array<const char*, 2> EnumNames(Side) {
    return {"Enemy", "Player"};
}

struct Cost {
    static constexpr std::string_view kTypeName = "Cost";
    static void Declare(Declaration<Cost>& d) { d.Field("coins", &Cost::coins).Min(0); }
    int coins = 0;
};

class Gun : public Component {
public:
    static constexpr std::string_view kTypeName = "Gun";
    static void Declare(Declaration<Gun>& d) {
        // reach and shots are not declared, so a scene text cannot set them; SetReach and Fire
        // change them.
        d.Field("damage", &Gun::damage).Field("owner", &Gun::owner);
        d.Operation("Fire", &Gun::Fire)
            .Operation("SetDamage", &Gun::SetDamage)
            .Operation("SetReach", &Gun::SetReach);
    }
    int damage = 1;
    float reach = 1;
    Ref<GameObject> owner;
    int shots = 0;
    void Fire() { ++shots; }
    void SetDamage(int value) { damage = value; }
    void SetReach(float value) { reach = value; }
};

class Tower : public Component {
public:
    static constexpr std::string_view kTypeName = "Tower";
    static void Declare(Declaration<Tower>& d) {
        // A rule binds to the field named just before it: Range(0, 100) limits speed, and Min(0)
        // limits each component of extent, so [1, -2, 1] fails at extent[1]. NameIsSaveKey
        // concerns the whole component: its object's name may not be used twice by such components
        // unless the object says it shares.
        d.Field("speed", &Tower::speed)
            .Range(0, 100)
            .Field("label", &Tower::label)
            .Field("armed", &Tower::armed)
            .Field("offset", &Tower::offset)
            .Field("extent", &Tower::extent)
            .Min(0)
            .Field("tint", &Tower::tint)
            .Field("side", &Tower::side)
            .Field("gun", &Tower::gun)
            .Field("guns", &Tower::guns)
            .Field("muzzle", &Tower::muzzle)
            .Field("bullet", &Tower::bullet)
            .Field("costs", &Tower::costs)
            .Field("onHit", &Tower::onHit)
            .Field("onMove", &Tower::onMove)
            .Field("sees", &Tower::sees)
            .Field("watches", &Tower::watches)
            .NameIsSaveKey();
        d.Operation("Move", &Tower::Move);
    }
    float speed = 0;
    std::string label;
    bool armed = false;
    glm::vec3 offset{0};
    glm::vec3 extent{1};
    glm::vec4 tint{1};
    Side side = Side::Enemy;
    Ref<Gun> gun;
    std::vector<Ref<Gun>> guns;
    Ref<Transform> muzzle;
    Ref<GameObject> bullet;
    std::vector<Cost> costs;
    Event onHit;
    EventOf<glm::vec2> onMove;
    LayerMask sees;
    // The static type is just Component, so a path alone cannot choose one; the file gives an
    // object and a component type.
    Ref<Component> watches;
    glm::vec2 moved{0};
    void Move(glm::vec2 value) { moved = value; }
};

// A base and a derived component: the derived one takes over the base's declaration.
class Turret : public Component {
public:
    static constexpr std::string_view kTypeName = "Turret";
    static void Declare(Declaration<Turret>& d) {
        d.Field("range", &Turret::range)
            .Range(0, 50)
            .Field("targets", &Turret::targets)
            .Field("labels", &Turret::labels)
            .Operation("Fire", &Turret::Fire)
            .Validate([](const Turret& self, ValidationReport& report) {
                // Both lists are empty by default and pass. One target without a label compares 0
                // with 1 and is reported against labels.
                if (self.labels.size() != self.targets.size())
                    report.FieldError("labels", "must name each of the targets");
            });
    }
    float range = 10;
    std::vector<Ref<GameObject>> targets;
    std::vector<std::string> labels;
    int shots = 0;
    void Fire() { ++shots; }
};

class HeavyTurret : public Turret {
public:
    static constexpr std::string_view kTypeName = "HeavyTurret";
    static void Declare(Declaration<HeavyTurret>& d) {
        // Base brings in Turret's fields, operations and check, so a range of 60 fails here too,
        // reported as HeavyTurret.range.
        d.Base<Turret>()
            .Field("armour", &HeavyTurret::armour)
            .Min(0)
            .Operation("Brace", &HeavyTurret::Brace);
    }
    int armour = 0;
    bool braced = false;
    void Brace() { braced = true; }
};

// References that must be set and point at a given kind, and lists of a given size.
class Bunker : public Component {
public:
    static constexpr std::string_view kTypeName = "Bunker";
    static void Declare(Declaration<Bunker>& d) {
        // On a list, MinSize and Size count the entries while Required and Range look at each one:
        // guards ["T", null] is long enough but fails at guards[1]. heavy has no rule and may be
        // left out.
        d.Field("turret", &Bunker::turret)
            .Required()
            .Field("heavy", &Bunker::heavy)
            .Field("guards", &Bunker::guards)
            .MinSize(1)
            .Required()
            .Field("slots", &Bunker::slots)
            .Size(2)
            .Range(0, 10);
    }
    Ref<Turret> turret;
    Ref<HeavyTurret> heavy;
    std::vector<Ref<Turret>> guards;
    // Two entries within 0 to 10, so a bunker that leaves slots out still meets its own rules.
    std::vector<float> slots{1, 2};
};

struct LoaderFixture : ::testing::Test {
    // A parametrised test's name contains a slash, which makes this a nested path;
    // create_directories builds each level.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("stackfort-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ComponentRegistry registry;
    Scene scene;

    LoaderFixture() {
        std::filesystem::create_directories(directory / "templates");
        registry.Add<Gun>().Add<Tower>().Add<Turret>().Add<HeavyTurret>().Add<Bunker>();
    }
    ~LoaderFixture() override { std::filesystem::remove_all(directory); }

    void WriteTemplate(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the template is on disk
        // before a following Load.
        std::ofstream(directory / "templates" / (name + ".json")) << text;
    }
    // errors, if given, is overwritten on success as well as on failure.
    bool Load(const std::string& text, std::vector<std::string>* errors = nullptr) {
        SceneLoader loader(registry, directory / "templates");
        const bool ok = loader.LoadText(scene, text, "test.json");
        if (errors) *errors = loader.errors();
        return ok;
    }
};

}  // namespace stackfort
