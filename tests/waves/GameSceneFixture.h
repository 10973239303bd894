#pragma once

// The real game scene, loaded as the program loads it into a fresh save and stepped frame by
// frame at 1/60 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/GameComponents.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "tests/progress/TempSave.h"

namespace stackfort {

class GameSceneFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Every load error fails the test; the scene is then left null.
    void LoadGame(uint64_t seed, const ServiceRegistry* services = nullptr);
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Step(kFrame);
    }
    GameObject& Object(std::string_view path);
    PlayerController& hero() { return *Object("Hero").GetComponent<PlayerController>(); }
    // A press on the button's centre, released the next frame.
    void Tap(std::string_view button);
    // A fresh save starts on the terms, which cover the field until they are accepted.
    void AcceptTerms() { Tap("Canvas/ConsentWindow/Panel/Accept"); }

    TempSave save;
    std::unique_ptr<Scene> scene;
};

}  // namespace stackfort
