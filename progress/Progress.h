#pragma once

#include <concepts>
#include <string_view>

#include "progress/Keys.h"

namespace stackfort {

class Component;
class SaveStore;

template <class K>
concept SavedKey = requires(const K& key) {
    typename K::Value;
    { key.Name() } -> std::convertible_to<std::string_view>;
};

// The game's typed door to the saved progress. Without a store (a scene built for a quick check)
// every key reads as absent and 0, and writes go nowhere.
class Progress {
public:
    explicit Progress(SaveStore* store) : store_(store) {}
    static Progress Of(const Component& component);

    template <SavedKey K>
    bool Has(const K& key) const {
        return HasName(key.Name());
    }
    template <SavedKey K>
    typename K::Value Get(const K& key) const {
        if constexpr (std::is_same_v<typename K::Value, float>)
            return GetFloat(key.Name());
        else
            return GetInt(key.Name());
    }
    template <SavedKey K>
    void Set(const K& key, typename K::Value value) const {
        if constexpr (std::is_same_v<typename K::Value, float>)
            SetFloat(key.Name(), value);
        else
            SetInt(key.Name(), value);
    }

    SaveStore* store() const { return store_; }

private:
    bool HasName(std::string_view name) const;
    int GetInt(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int value) const;
    void SetFloat(std::string_view name, float value) const;

    SaveStore* store_;
};

}  // namespace stackfort
