#pragma once

// A small resource field and two construction sites for the resource and site tests, loaded
// from a scene file text through the real loader, with real physics and a real save:
//
//   Hero (kinematic, so tests place it exactly) with its stack parent and the guidance marker;
//   Field: the resource field with one node arrangement per entry of `nodes` (Field/Node<i>:
//   its Rock, the node itself, and Drops, its drop pieces); SiteA needing `siteNeeded` with
//   `siteGroups` part groups, turning into BuildingA and showing SiteB, which turns into
//   BuildingB. The build order is SiteA, SiteB. BuildingA is a player building of
//   `buildingHealth` with its bar and label in the canvas. With `feedback`, nodes and SiteA leave
//   a copy of Templates/Burst and Sounds holds the mining and completion sounds.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
#include "base/PartController.h"
#include "base/ResourceController.h"
#include "base/SpawnResource.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "tests/TestSceneLoader.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {

struct BaseTestLayout {
    std::vector<glm::vec3> nodes{{10, 0, 10}};
    // Nodes without a root are never replaced; all have one when this is empty.
    std::vector<bool> nodeHasRoot;
    int piecesPerNode = 3;
    int fakePieces = 0;  // the first pieces of each node credit nothing
    int countPerPiece = 1;
    int siteNeeded = 3;
    int siteGroups = 3;
    int siteBNeeded = 3;
    int buildingHealth = 50;
    float itemSpeed = 0.3f;  // slow: handed items are still in the air when the site completes
    float spawnCooldown = 100.0f;
    bool feedback = false;
    Json extraObjects = Json::array();
};

namespace base_test {

using test_scene::At;
using test_scene::Obj;
// A node arrangement: the root (what the field replaces), the rock and its drop pieces.
Json NodeArrangement(const std::string& name, const std::string& path, glm::vec3 position,
                     bool hasRoot, const BaseTestLayout& layout);
Json SiteParts(const std::string& site, int groups, Json& children);
Json BaseTestObjects(const BaseTestLayout& layout);

}  // namespace base_test

Json BaseTestFile(const BaseTestLayout& layout);

// A loaded scene stepped at 60 frames per second.
class BaseTestScene {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    BaseTestScene(SaveStore* store, const BaseTestLayout& layout = {});
    // A file expected to fail keeps its errors to itself.
    BaseTestScene(SaveStore* store, const Json& file, bool reportErrors);

    bool loaded() const { return loaded_; }
    const std::vector<std::string>& errors() const { return errors_; }

    Scene& scene() { return *scene_; }
    GameObject* Find(std::string_view path) { return scene_->Find(path); }
    GameObject& Object(std::string_view path);
    bool Shown(std::string_view path) { return Object(path).activeSelf(); }
    std::string Text(std::string_view path) { return Object(path).GetComponent<UiText>()->text(); }

    PlayerController& hero() { return *Object("Hero").GetComponent<PlayerController>(); }
    SpawnResource& field() { return *Object("Field").GetComponent<SpawnResource>(); }
    BuildController& site(std::string_view path = "SiteA") {
        return *Object(path).GetComponent<BuildController>();
    }
    OffscreenMarker& marker() { return *Object("Marker").GetComponent<OffscreenMarker>(); }
    PartController& part(int group, int index);
    // The object the marker tracks, or null.
    GameObject* Tracked();

    void PlaceHero(glm::vec3 position) { Object("Hero").transform().SetPosition(position); }
    // Next to a node's rock, touching it.
    void PlaceHeroAtNode(int node);
    // A replaced node's arrangement is gone altogether.
    bool NodeStanding(int node);

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene_->Step(kFrame);
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    bool StepUntil(const std::function<bool()>& condition, float limitSeconds);
    double Time() const { return scene_->time().time; }

private:
    std::unique_ptr<Scene> scene_;
    bool loaded_ = false;
    std::vector<std::string> errors_;
};

}  // namespace stackfort
