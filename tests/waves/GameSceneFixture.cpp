/*
 * Loads the game scene from its JSON file for tests, finds objects by path and taps buttons
 * through the UI's pointer queue.
 */
#include "tests/waves/GameSceneFixture.h"

namespace stackfort {

void GameSceneFixture::LoadGame(uint64_t seed, const ServiceRegistry* services) {
    auto loaded = std::make_unique<Scene>(SceneContext{save.get(), seed, 1, services});
    std::vector<std::string> errors;
    const bool ok =
        LoadScene(*loaded, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors);
    for (const auto& error : errors)
        ADD_FAILURE() << error;
    // scene is replaced only on success, so callers check it before going on.
    if (ok) scene = std::move(loaded);
}

GameObject& GameSceneFixture::Object(std::string_view path) {
    GameObject* found = scene->Find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
}

void GameSceneFixture::Tap(std::string_view button) {
    const glm::vec2 at = Object(button).GetComponent<RectTransform>()->ScreenRect().center();
    scene->System<UiSystem>().QueuePointer(1, at, PointerPhase::Down);
    Frames(1);
    // Down and Up go into separate frames, so the press is handled before the release.
    scene->System<UiSystem>().QueuePointer(1, at, PointerPhase::Up);
    Frames(1);
}

}  // namespace stackfort
