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
    void LoadGame(uint64_t seed, const ServiceRegistry* services = nullptr) {
        auto loaded = std::make_unique<Scene>(SceneContext{save.get(), seed, 1, services});
        std::vector<std::string> errors;
        const bool ok =
            LoadScene(*loaded, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors);
        for (const auto& error : errors)
            ADD_FAILURE() << error;
        if (ok) scene = std::move(loaded);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Step(kFrame);
    }
    GameObject& Object(std::string_view path) {
        GameObject* found = scene->Find(path);
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    PlayerController& hero() { return *Object("Hero").GetComponent<PlayerController>(); }
    // A press on the button's centre, released the next frame.
    void Tap(std::string_view button) {
        const glm::vec2 at = Object(button).GetComponent<RectTransform>()->ScreenRect().center();
        scene->System<UiSystem>().QueuePointer(1, at, PointerPhase::Down);
        Frames(1);
        scene->System<UiSystem>().QueuePointer(1, at, PointerPhase::Up);
        Frames(1);
    }
    // A fresh save starts on the terms, which cover the field until they are accepted.
    void AcceptTerms() { Tap("Canvas/ConsentWindow/Panel/Accept"); }

    TempSave save;
    std::unique_ptr<Scene> scene;
};

}  // namespace stackfort
