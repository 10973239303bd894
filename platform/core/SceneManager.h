#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace stackfort {

class GameObject;

// State that outlives scenes: one T each, made on first use.
class PersistentState {
public:
    template <class T>
    T& Get() {
        auto found = values_.find(typeid(T));
        if (found == values_.end()) found = values_.emplace(typeid(T), std::make_shared<T>()).first;
        return *std::static_pointer_cast<T>(found->second);
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// What a running scene may ask of whoever hosts it: another scene by build index, a reload of
// the active one, objects that live on across loads, and state that outlives every scene (the
// game's static service state). Loads take effect between frames.
class SceneManager {
public:
    virtual ~SceneManager() = default;

    virtual void LoadScene(int buildIndex) = 0;
    virtual void ReloadActiveScene() = 0;
    virtual int activeBuildIndex() const = 0;
    // The object's whole tree (from its top) moves into each scene loaded after this one.
    virtual void KeepAcrossLoads(GameObject& object) = 0;

    PersistentState& persistentState() { return persistentState_; }

private:
    PersistentState persistentState_;
};

}  // namespace stackfort
