// Find-by-type through the scene's index: the same answers as a walk over every object, in the
// same order, whatever is added, switched off, copied or destroyed in between.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace {

// Base of Archer and Knight, so a search for Unit has to merge components of three concrete types
// into one scene order.
class Unit : public Component {
public:
    static constexpr std::string_view kTypeName = "Unit";
    static void Declare(Declaration<Unit>&) {}
};
class Archer : public Unit {
public:
    static constexpr std::string_view kTypeName = "Archer";
    static void Declare(Declaration<Archer>&) {}
};
class Knight : public Unit {
public:
    static constexpr std::string_view kTypeName = "Knight";
    static void Declare(Declaration<Knight>&) {}
};
// Not a component: found by cross-casting, as a game-side interface would be.
class Targetable {
public:
    virtual ~Targetable() = default;
};
// Targetable is its second base, so a Targetable pointer to a tower need not hold the same address
// as its Component pointer. A search has to cast and not reinterpret.
class Tower : public Component, public Targetable {
public:
    static constexpr std::string_view kTypeName = "Tower";
    static void Declare(Declaration<Tower>&) {}
};
class Wall : public Component {
public:
    static constexpr std::string_view kTypeName = "Wall";
    static void Declare(Declaration<Wall>&) {}
};

// What find-by-type must return: every object in scene order, its components in order.
template <class T>
std::vector<T*> Scan(const Scene& scene) {
    // Keeps no state between calls, so it cannot go stale as an index can. That makes it the
    // reference for the random test.
    std::vector<T*> found;
    for (const auto& object : scene.objects()) {
        // Takes the parents into account: an object that is active itself is skipped under an
        // inactive parent.
        if (!object->activeInHierarchy()) continue;
        for (const auto& component : object->components()) {
            // Gives null for components of other types, and also reaches types outside the
            // Component hierarchy, such as Targetable.
            auto* match = dynamic_cast<T*>(component.get());
            if (match && component->enabled()) found.push_back(match);
        }
    }
    return found;
}

TEST(ComponentIndex, FindsInSceneOrderAcrossDerivedTypes) {
    Scene scene;
    GameObject& first = scene.CreateObject("First");
    Knight& firstKnight = first.AddComponent<Knight>();
    GameObject& second = scene.CreateObject("Second");
    Archer& secondArcher = second.AddComponent<Archer>();
    Knight& secondKnight = second.AddComponent<Knight>();
    Tower& tower = scene.CreateObject("Third").AddComponent<Tower>();
    Unit& plain = scene.CreateObject("Fourth").AddComponent<Unit>();
    EXPECT_EQ(scene.FindObjectOfType<Unit>(), nullptr) << "nothing is found before the scene runs";

    // From here on components are found as soon as they are added, without a frame in between.
    scene.Activate();
    Archer& lateArcher = first.AddComponent<Archer>();  // an older object: it goes before Second
    // The order goes by object first and by place within the object second. lateArcher was added
    // last of all, yet it comes second because it sits on First.
    EXPECT_EQ(
        scene.FindObjectsOfType<Unit>(),
        (std::vector<Unit*>{&firstKnight, &lateArcher, &secondArcher, &secondKnight, &plain}));
    EXPECT_EQ(scene.FindObjectOfType<Unit>(), &firstKnight);
    EXPECT_EQ(scene.FindObjectsOfType<Archer>(),
              (std::vector<Archer*>{&lateArcher, &secondArcher}));
    EXPECT_EQ(scene.FindObjectOfType<Targetable>(), &tower);
    EXPECT_EQ(scene.FindObjectOfType<Wall>(), nullptr);
    // Two on First, two on Second, the tower and the plain unit make six.
    EXPECT_EQ(scene.FindObjectsOfType<Component>().size(), 6u);
}

TEST(ComponentIndex, SkipsWhatIsSwitchedOffAndFindsItAgainInItsPlace) {
    Scene scene;
    GameObject& parent = scene.CreateObject("Parent");
    GameObject& child = scene.CreateObject("Child", &parent.transform());
    Archer& inChild = child.AddComponent<Archer>();
    Archer& after = scene.CreateObject("After").AddComponent<Archer>();
    scene.Activate();

    // Only the parent is switched off. The child's own flag and its archer's stay on, so the index
    // has to follow the change down the hierarchy.
    parent.SetActive(false);
    EXPECT_EQ(scene.FindObjectOfType<Unit>(), &after) << "an inactive parent hides its children";
    parent.SetActive(true);
    EXPECT_EQ(scene.FindObjectOfType<Unit>(), &inChild);
    inChild.SetEnabled(false);
    EXPECT_EQ(scene.FindObjectsOfType<Archer>(), (std::vector<Archer*>{&after}));
    // Back in front of after, where its object stands, and not appended to the end.
    inChild.SetEnabled(true);
    EXPECT_EQ(scene.FindObjectsOfType<Archer>(), (std::vector<Archer*>{&inChild, &after}));
}

TEST(ComponentIndex, ForgetsTheDestroyedAndLearnsTypesThatComeLater) {
    Scene scene;
    scene.Activate();
    // The early question matters: an index that remembered "no types match Unit" would miss the
    // knight and archer added below.
    EXPECT_EQ(scene.FindObjectOfType<Unit>(), nullptr) << "asked before any unit exists";
    GameObject& doomed = scene.CreateObject("Doomed");
    doomed.AddComponent<Knight>();
    Archer& archer = scene.CreateObject("Archer").AddComponent<Archer>();
    Knight& removed = archer.gameObject().AddComponent<Knight>();
    scene.Destroy(doomed);
    // Destroys one component of an object that lives on, next to a whole object above. Both are
    // gone after the step, and the archer beside the removed knight must remain.
    scene.Destroy(removed);
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(scene.FindObjectsOfType<Unit>(), (std::vector<Unit*>{&archer}));

    scene.Destroy(archer.gameObject());
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(scene.FindObjectOfType<Unit>(), nullptr) << "the archer's list is empty now";
    // The same types come back after all their components are gone. The knight is listed first
    // because its object was created first.
    Knight& knight = scene.CreateObject("Knight").AddComponent<Knight>();
    Archer& again = scene.CreateObject("Again").AddComponent<Archer>();
    EXPECT_EQ(scene.FindObjectsOfType<Unit>(), (std::vector<Unit*>{&knight, &again}));
}

TEST(ComponentIndex, CopiesOfATemplateComeAfterTheOriginalsAndTheTemplateIsNotFound) {
    Scene scene;
    // Created before Standing but detached from the scene, so its knight must not turn up in the
    // search below.
    GameObject& spawn = scene.CreateDetachedObject("Spawn");
    spawn.AddComponent<Knight>();
    Knight& standing = scene.CreateObject("Standing").AddComponent<Knight>();
    scene.Activate();
    EXPECT_EQ(scene.FindObjectsOfType<Knight>(), (std::vector<Knight*>{&standing}));
    GameObject& copy = scene.Instantiate(spawn, {0, 0, 0}, math::Identity());
    // The copy is found without a step and comes after standing, although its template is older
    // than both.
    EXPECT_EQ(scene.FindObjectsOfType<Knight>(),
              (std::vector<Knight*>{&standing, copy.GetComponent<Knight>()}));
}

// A long seeded run of every change the index must follow, checked against the scan after each.
TEST(ComponentIndex, AgreesWithAScanThroughRandomChanges) {
    Scene scene;
    scene.Activate();
    // A fixed seed, so a failing step number comes up again on the next run with the same standard
    // library.
    std::mt19937 random(11);
    // Returns an index from 0 to count - 1. count must not be 0, as the unsigned subtraction would
    // wrap round to the largest size_t; the callers check for empty lists first.
    auto pick = [&](size_t count) {
        return std::uniform_int_distribution<size_t>(0, count - 1)(random);
    };
    // Objects waiting for destruction are still in scene.objects(), so they are left out here and
    // no action picks one. The list is built anew for each step, because its pointers may dangle
    // once a frame has run.
    auto liveObjects = [&] {
        std::vector<GameObject*> live;
        for (const auto& object : scene.objects()) {
            if (!object->isDestroying()) live.push_back(object.get());
        }
        return live;
    };
    // Adds one of the five types with equal chance; the default case stands for 4.
    auto addSome = [&](GameObject& object) {
        switch (pick(5)) {
            case 0:
                object.AddComponent<Unit>();
                break;
            case 1:
                object.AddComponent<Archer>();
                break;
            case 2:
                object.AddComponent<Knight>();
                break;
            case 3:
                object.AddComponent<Tower>();
                break;
            default:
                object.AddComponent<Wall>();
                break;
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const auto live = liveObjects();
        // With nothing alive the one possible action is to create. Otherwise each of the eight is
        // equally likely, and 7 falls to the default case, which runs a frame.
        const size_t action = live.empty() ? 0 : pick(8);
        if (action == 0) {
            // About half of the new objects are roots. The test for an empty list comes first, so
            // pick is not called with 0.
            Transform* parent =
                live.empty() || pick(2) ? nullptr : &live[pick(live.size())]->transform();
            GameObject& object = scene.CreateObject("O", parent);
            // pick runs once, at the start of the loop, and gives 0 to 2 components.
            for (size_t n = pick(3); n > 0; --n)
                addSome(object);
        } else {
            GameObject& object = *live[pick(live.size())];
            const auto& components = object.components();
            switch (action) {
                case 1:
                    addSome(object);
                    break;
                case 2:
                    object.SetActive(!object.activeSelf());
                    break;
                case 3:
                    if (!components.empty()) {
                        Component& component = *components[pick(components.size())];
                        component.SetEnabled(!component.enabled());
                    }
                    break;
                case 4:
                    // No frame follows at once, so the checks below also see the scene while a
                    // destruction is still pending. The same holds for whole objects in case 5.
                    if (!components.empty()) scene.Destroy(*components[pick(components.size())]);
                    break;
                case 5:
                    scene.Destroy(object);
                    break;
                case 6:
                    scene.Instantiate(object);
                    break;
                default:
                    scene.Step(1.0f / 60.0f);
                    break;
            }
        }
        // Checked after every single change, and ASSERT ends the run at the first difference, so
        // the step printed is the one whose change broke the agreement.
        ASSERT_EQ(scene.FindObjectsOfType<Unit>(), Scan<Unit>(scene)) << "step " << step;
        ASSERT_EQ(scene.FindObjectsOfType<Archer>(), Scan<Archer>(scene)) << "step " << step;
        ASSERT_EQ(scene.FindObjectsOfType<Targetable>(), Scan<Targetable>(scene))
            << "step " << step;
        // The search for a single component has to return the first one of the scan, or null when
        // there is none.
        const auto walls = Scan<Wall>(scene);
        ASSERT_EQ(scene.FindObjectOfType<Wall>(), walls.empty() ? nullptr : walls.front());
    }
}

}  // namespace
}  // namespace stackfort
