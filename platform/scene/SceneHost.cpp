/*
 * Replaces the running scene in two phases: Read builds a complete new scene beside the old one,
 * and Load swaps it in only if that worked. LoadScene and ReloadActiveScene just note an index in
 * pending_, which ApplyPendingLoad takes up between frames, so a component can ask for a load
 * while its own scene is still running. Load also carries over what outlives a scene: the time
 * settings and the objects in survivors_.
 */
#include "platform/scene/SceneHost.h"

#include <fmt/format.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

namespace {

// Time settings belong to the application, not to one scene: a restart keeps them.
void CarryTimeSettings(const FrameClock& from, FrameClock& to) {
    to.timeScale = from.timeScale;
    to.fixedDeltaTime = from.fixedDeltaTime;
    to.maximumDeltaTime = from.maximumDeltaTime;
    to.targetFrameRate = from.targetFrameRate;
    to.vSyncCount = from.vSyncCount;
}

// Only whole trees are kept across loads, so a request for a child becomes one for its root.
GameObject& TopOf(GameObject& object) {
    Transform* top = &object.transform();
    while (top->parent())
        top = top->parent();
    return top->gameObject();
}

}  // namespace

SceneHost::SceneHost(SceneHostSetup setup) : setup_(std::move(setup)) {}

SceneHost::~SceneHost() {
    // The scene's components may still write keys as they go; commit those after.
    scene_.reset();
    if (setup_.store) setup_.store->CommitFrame();
}

void SceneHost::OnSceneLoaded(std::function<void(Scene&)> listener) {
    listeners_.push_back(std::move(listener));
}

void SceneHost::LoadScene(int buildIndex) {
    pending_ = buildIndex;
}

void SceneHost::ReloadActiveScene() {
    // Before the first load activeIndex_ is -1, which ApplyPendingLoad takes as nothing to do.
    pending_ = activeIndex_;
}

void SceneHost::KeepAcrossLoads(GameObject& object) {
    GameObject& top = TopOf(object);
    for (const auto& kept : survivors_) {
        // Asking twice, or for two objects of one tree, must leave one entry, or MoveSurvivors
        // would move the same tree twice.
        if (kept.get() == &top) return;
    }
    survivors_.emplace_back(&top);
}

bool SceneHost::ApplyPendingLoad() {
    if (pending_ < 0) return true;
    // Cleared before loading: a failed load is then not tried again every frame, and a LoadScene
    // call from a listener stays pending for the next time.
    const int index = std::exchange(pending_, -1);
    return Load(index);
}

std::unique_ptr<Scene> SceneHost::Read(int buildIndex) {
    errors_.clear();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(setup_.buildScenes.size())) {
        errors_.push_back(fmt::format("there is no scene with build index {} (the build has {})",
                                      buildIndex, setup_.buildScenes.size()));
        return nullptr;
    }
    const std::filesystem::path& file = setup_.buildScenes[buildIndex];
    // Every scene gets its own seed, the same ones in every run with the same --seed.
    auto scene = std::make_unique<Scene>(
        SceneContext{setup_.store, setup_.seed + loadCount_, buildIndex, setup_.services, this});
    // Done before the file is read, so that sections and components find the services already
    // there.
    CreateWorldSystems(*scene);
    SceneLoader loader(*setup_.registry, file.parent_path() / "templates");
    if (setup_.registerSections) setup_.registerSections(loader);
    if (!loader.LoadFile(*scene, file)) {
        errors_ = loader.errors();
        return nullptr;
    }
    return scene;
}

bool SceneHost::Load(int buildIndex) {
    std::unique_ptr<Scene> next = Read(buildIndex);
    if (!next) {
        for (const auto& error : errors_)
            LogError("scenes", "{}", error);
        LogError("scenes", "build index {}: {} error(s); the scene was not loaded", buildIndex,
                 errors_.size());
        return false;
    }
    if (scene_) {
        CarryTimeSettings(scene_->time(), next->time());
        MoveSurvivors(*scene_, *next);
        // The survivors have to be out by now, as the old scene takes its remaining objects with
        // it. The commit below then catches keys written during the teardown.
        scene_.reset();
    }
    if (setup_.store) setup_.store->CommitFrame();
    scene_ = std::move(next);
    activeIndex_ = buildIndex;
    // Counts only scenes that loaded, and Read adds it to the seed: with seed 7 the first scene
    // gets 7 and the second 8, whatever failed in between.
    ++loadCount_;
    for (const auto& listener : listeners_)
        listener(*scene_);
    return true;
}

void SceneHost::MoveSurvivors(Scene& from, Scene& to) {
    // Kept objects may have been destroyed since; their entries go first because the loop
    // dereferences each one.
    std::erase_if(survivors_, [](const Ref<GameObject>& kept) { return !kept; });
    // Moved last to first: each goes to the front, so they keep their order there.
    for (auto kept = survivors_.rbegin(); kept != survivors_.rend(); ++kept)
        from.MoveObjectTo(**kept, to);
}

}  // namespace stackfort
