// The same seed and the same input give the same game, frame for frame: a seeded run of the
// game scene with the built-in player is hashed and must come out the same every time.

#include <gtest/gtest.h>

#include <cstring>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

const std::filesystem::path kGameScene = std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json";

// FNV-1a over every object's name, active flag and world pose, in scene order.
uint64_t HashState(const Scene& scene) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const auto& object : scene.objects()) {
        mix(object->name().data(), object->name().size());
        const bool active = object->activeInHierarchy();
        mix(&active, sizeof active);
        const glm::vec3 position = object->transform().position();
        const glm::quat rotation = object->transform().rotation();
        mix(&position, sizeof position);
        mix(&rotation, sizeof rotation);
    }
    return hash;
}

uint64_t PlayAndHash(uint64_t seed, int frames) {
    TempSave save;
    Scene scene(SceneContext{save.get(), seed, 1});
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadScene(scene, kGameScene, errors)) << (errors.empty() ? "" : errors.front());
    AutoPlayer player(scene);
    for (int i = 0; i < frames; ++i) {
        player.QueueFrame();
        scene.Step(1.0f / 60.0f);
        save.store().CommitFrame();
    }
    EXPECT_GT(save.store().GetInt("Resources") + save.store().GetInt("currentResourceBuildMine"), 0)
        << "the run should have played, not stood still";
    return HashState(scene);
}

TEST(Determinism, ASeededAutoplayRunOfTheGameSceneRepeatsExactly) {
    const uint64_t first = PlayAndHash(7, 1200);
    EXPECT_EQ(PlayAndHash(7, 1200), first);
}

}  // namespace
}  // namespace stackfort
