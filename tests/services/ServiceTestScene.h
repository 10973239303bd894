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
#include "tests/TestSceneLoader.h"
#include "tests/progress/TempSave.h"
#include "tests/services/ServiceDoubles.h"

namespace stackfort {

class ServiceTestScene {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit ServiceTestScene(SaveStore* store);

    // Loads a fresh scene of `objects`; the application's state (the scene's own, as it has no
    // host) does not carry over to it.
    void Load(const Json& objects);

    Scene& scene() { return *scene_; }
    GameObject& Object(std::string_view path);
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

Json Obj(std::string name, Json components = Json::array(), Json children = Json::array(),
         bool active = true);

}  // namespace stackfort
