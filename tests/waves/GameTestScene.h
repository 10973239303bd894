#pragma once

// A small battlefield for the wave controller and hero tests: the wave controller and the hero
// with their map objects and labels, an enemy base of `enemyBuildings` unlockable buildings and
// `barracks` player barracks (plain objects) with their sites, and the win and lose windows.
// Built from a scene file text, so it goes through the same loader and declarations as the game
// scene.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "hero/PlayerController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "tests/TestSceneLoader.h"
#include "waves/WaveController.h"

namespace stackfort {

struct GameTestLayout {
    int enemyBuildings = 6;
    int barracks = 6;
    int heroHealth = 100;
    int armourStages = 3;
    int popUps = 0;
    // What winning waves 1, 2, ... unlocks, shown in the win window.
    int unlocks = 2;
    // Extra top-level objects, appended after the standard ones.
    Json extraObjects = Json::array();
};

using test_scene::Obj;
// A melee unit no barracks has sent: it belongs to no spawner and stands where it is.
Json StandingUnit(const std::string& name);
Json GameTestObjects(const GameTestLayout& layout);

// A loaded scene with its frame clock stepped at 60 frames per second.
class GameTestScene {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    GameTestScene(SaveStore* store, const GameTestLayout& layout = {},
                  const std::function<void(ComponentRegistry&)>& registerMore = {},
                  const ServiceRegistry* services = nullptr);

    Scene& scene() { return *scene_; }
    GameObject& Object(std::string_view path);
    bool Shown(std::string_view path) { return Object(path).activeSelf(); }
    WaveController& waves() { return *Object("Waves").GetComponent<WaveController>(); }
    PlayerController& hero() { return *Object("Hero").GetComponent<PlayerController>(); }
    std::string Text(std::string_view path) { return Object(path).GetComponent<UiText>()->text(); }
    UiSlider& Slider(std::string_view path) { return *Object(path).GetComponent<UiSlider>(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene_->Step(kFrame);
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // Steps until the condition holds; false if it does not within the limit.
    bool StepUntil(const std::function<bool()>& condition, float limitSeconds);

private:
    std::unique_ptr<Scene> scene_;
};

}  // namespace stackfort
