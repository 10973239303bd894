#pragma once

// What every test scene does to come alive: its objects as JSON, through the game's real loader
// with the game's components and file sections.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace test_scene {

using Json = nlohmann::json;

struct LoadResult {
    bool loaded = false;
    std::vector<std::string> errors;
};

// Loads a scene file's JSON into `scene`; `registerMore` adds a test's own components. With
// `reportErrors` every complaint of the loader, and a scene that did not load, fails the test.
LoadResult Load(Scene& scene, const Json& file, std::string_view fileName, bool reportErrors = true,
                const std::function<void(ComponentRegistry&)>& registerMore = {});

// The object at `path`; a missing one fails the test.
GameObject& Find(Scene& scene, std::string_view path);

Json Obj(std::string name, bool active = true, Json components = Json::array(),
         Json children = Json::array());
Json At(Json object, glm::vec3 p);

}  // namespace test_scene
}  // namespace stackfort
