/*
 * Builds test scenes from JSON and loads them through the game's own loader. Obj and At compose
 * the object tree, Load turns it into live objects, and Find fetches one by path.
 */
#include "tests/TestSceneLoader.h"

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "platform/scene/SceneLoader.h"

namespace stackfort::test_scene {

LoadResult Load(Scene& scene, const Json& file, std::string_view fileName, bool reportErrors,
                const std::function<void(ComponentRegistry&)>& registerMore) {
    ComponentRegistry registry;
    RegisterComponents(registry);
    if (registerMore) registerMore(registry);
    SceneLoader loader(registry, ::testing::TempDir());
    RegisterSections(loader);
    LoadResult result;
    result.loaded = loader.LoadText(scene, file.dump(), std::string(fileName));
    result.errors = loader.errors();
    // A test that expects complaints gets them back in the result without failing.
    if (!reportErrors) return result;
    for (const auto& error : result.errors)
        ADD_FAILURE() << error;
    EXPECT_TRUE(result.loaded);
    return result;
}

GameObject& Find(Scene& scene, std::string_view path) {
    GameObject* found = scene.Find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
}

Json Obj(std::string name, bool active, Json components, Json children) {
    // Each inner pair starts with a string, so the JSON library builds an object rather than an
    // array.
    return {{"name", std::move(name)},
            {"active", active},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}

// The object is taken by value, so a caller's named copy stays unplaced and can be reused at
// another position.
Json At(Json object, glm::vec3 p) {
    object["position"] = {p.x, p.y, p.z};
    return object;
}

}  // namespace stackfort::test_scene
