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
    ComponentRegistry registry;
    RegisterComponents(registry);
    CreateWorldSystems(*scene_);
    SceneLoader loader(registry, ::testing::TempDir());
    const Json file = {{"objects", objects}};
    const bool loaded = loader.LoadText(*scene_, file.dump(), "test.json");
    for (const auto& error : loader.errors())
        ADD_FAILURE() << error;
    ASSERT_TRUE(loaded);
}

GameObject& ServiceTestScene::Object(std::string_view path) {
    GameObject* found = scene_->Find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
}

Json Obj(std::string name, Json components, Json children, bool active) {
    return {{"name", std::move(name)},
            {"active", active},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}

}  // namespace stackfort
