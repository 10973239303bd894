/*
 * Builds test scenes from JSON whose components reach fake services through one registry. The
 * constructor fills that registry, and Load must run before Object, which searches the loaded
 * scene.
 */
#include "tests/services/ServiceTestScene.h"

namespace stackfort {

ServiceTestScene::ServiceTestScene(SaveStore* store) : store_(store) {
    services.Provide<AdService>(ads);
    services.Provide<AnalyticsService>(analytics);
    services.Provide<UrlOpener>(urls);
    services.Provide<Haptics>(haptics);
    services.Provide<Application>(application);
}

void ServiceTestScene::Load(const Json& objects) {
    scene_ = std::make_unique<Scene>(SceneContext{store_, 7, 1, &services});
    // The world systems are created before the objects load; every scene gets the same registry
    // and doubles.
    CreateWorldSystems(*scene_);
    test_scene::Load(*scene_, {{"objects", objects}}, "test.json");
}

GameObject& ServiceTestScene::Object(std::string_view path) {
    return test_scene::Find(*scene_, path);
}

Json Obj(std::string name, Json components, Json children, bool active) {
    return {{"name", std::move(name)},
            {"active", active},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}

}  // namespace stackfort
