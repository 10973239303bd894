#pragma once

// A scene of the game's components loaded from JSON objects through the real loader, with a
// real save and the service doubles in its registry.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "tests/progress/TempSave.h"
#include "tests/services/ServiceDoubles.h"

namespace stackfort {

class ServiceTestScene {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit ServiceTestScene(SaveStore* store) : store_(store) {
        services.Provide<AdService>(ads);
        services.Provide<AnalyticsService>(analytics);
        services.Provide<UrlOpener>(urls);
        services.Provide<Haptics>(haptics);
        services.Provide<Application>(application);
    }

    // Loads a fresh scene of `objects`; the application's state (the scene's own, as it has no
    // host) does not carry over to it.
    void Load(const Json& objects) {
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

    Scene& scene() { return *scene_; }
    GameObject& Object(std::string_view path) {
        GameObject* found = scene_->Find(path);
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    template <class T>
    T& Get(std::string_view path) {
        return *Object(path).GetComponent<T>();
    }
    bool Shown(std::string_view path) { return Object(path).activeSelf(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene_->Step(kFrame);
    }

    ServiceRegistry services;
    FakeAds ads;
    FakeAnalytics analytics;
    FakeUrlOpener urls;
    FakeHaptics haptics;
    FakeApplication application;

private:
    SaveStore* store_;
    std::unique_ptr<Scene> scene_;
};

inline Json Obj(std::string name, Json components = Json::array(), Json children = Json::array(),
                bool active = true) {
    return {{"name", std::move(name)},
            {"active", active},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}

}  // namespace stackfort
