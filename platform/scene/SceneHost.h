#pragma once

// Owns the running scene and loads scenes by build index (0 the loading scene, 1 the game).
// A load asked for during a frame happens between frames (ApplyPendingLoad): the new scene is
// read from its file first, so a broken file leaves the old scene running; then the objects kept
// across loads move over, the old scene is torn down (its components get OnDisable and
// OnDestroy, its routines stop) and the new one starts on the next frame. The save store is not
// the scene's: it stays open, with everything committed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"

namespace stackfort {

class ComponentRegistry;
class SaveStore;
class SceneLoader;
class ServiceRegistry;

struct SceneHostSetup {
    const ComponentRegistry* registry = nullptr;
    // Adds the scene-file sections the program knows (world services' settings).
    std::function<void(SceneLoader&)> registerSections;
    std::vector<std::filesystem::path> buildScenes;  // the scene file of each build index
    SaveStore* store = nullptr;
    const ServiceRegistry* services = nullptr;
    uint64_t seed = 0;
};

class SceneHost : public SceneManager {
public:
    explicit SceneHost(SceneHostSetup setup);
    ~SceneHost() override;
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;

    // Loads a scene now (at start-up). False, with every error in errors(), when its file does
    // not load; the running scene, if any, goes on.
    bool Load(int buildIndex);
    // Between frames: the load asked for during the last frame, if any. False when it failed.
    bool ApplyPendingLoad();
    bool hasPendingLoad() const { return pending_ >= 0; }

    Scene* activeScene() { return scene_.get(); }
    const std::vector<std::string>& errors() const { return errors_; }
    // How many scenes have loaded so far.
    uint64_t loadCount() const { return loadCount_; }
    // Runs for each new scene before its first frame (the built-in player attaches here).
    void OnSceneLoaded(std::function<void(Scene&)> listener);

    void LoadScene(int buildIndex) override;
    void ReloadActiveScene() override;
    int activeBuildIndex() const override { return activeIndex_; }
    void KeepAcrossLoads(GameObject& object) override;

private:
    std::unique_ptr<Scene> Read(int buildIndex);
    void MoveSurvivors(Scene& from, Scene& to);

    SceneHostSetup setup_;
    std::unique_ptr<Scene> scene_;
    int activeIndex_ = -1;
    int pending_ = -1;
    uint64_t loadCount_ = 0;
    std::vector<Ref<GameObject>> survivors_;
    std::vector<std::function<void(Scene&)>> listeners_;
    std::vector<std::string> errors_;
};

}  // namespace stackfort
