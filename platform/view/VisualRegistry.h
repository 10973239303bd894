#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/SceneSystem.h"

namespace stackfort {

class BurstEffect;
class Light;
class MeshRenderer;
class Scene;
class Silhouette;

// The visible components of a scene that are active and enabled right now, kept by the
// components themselves (they join in OnEnable and leave in OnDisable) so a renderer can draw
// without walking the whole object tree.
class VisualRegistry : public SceneSystem {
public:
    explicit VisualRegistry(Scene&) {}

    void Add(MeshRenderer& mesh) { meshes_.push_back(&mesh); }
    void Remove(MeshRenderer& mesh) { Erase(meshes_, &mesh); }
    void Add(BurstEffect& burst) { bursts_.push_back(&burst); }
    void Remove(BurstEffect& burst) { Erase(bursts_, &burst); }
    void Add(Light& light) { lights_.push_back(&light); }
    void Remove(Light& light) { Erase(lights_, &light); }
    void Add(Silhouette& silhouette) { silhouettes_.push_back(&silhouette); }
    void Remove(Silhouette& silhouette) { Erase(silhouettes_, &silhouette); }

    const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
    const std::vector<BurstEffect*>& bursts() const { return bursts_; }
    const std::vector<Silhouette*>& silhouettes() const { return silhouettes_; }
    // The sun: the first light enabled; null when the scene has none.
    Light* light() const { return lights_.empty() ? nullptr : lights_.front(); }

private:
    template <class T>
    static void Erase(std::vector<T*>& list, T* item) {
        auto found = std::find(list.begin(), list.end(), item);
        if (found != list.end()) list.erase(found);
    }

    std::vector<MeshRenderer*> meshes_;
    std::vector<BurstEffect*> bursts_;
    std::vector<Light*> lights_;
    std::vector<Silhouette*> silhouettes_;
};

}  // namespace stackfort
