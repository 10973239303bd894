#pragma once

// The components of the running scene by concrete type, each list in scene order (the order of
// the objects, then of the components on an object), so that find-by-type looks only at the
// types that can match instead of at every object.
//
// Which concrete types match a queried type is decided once per pair, by dynamic_cast on a live
// component of the concrete type, so a query for a base class or an interface finds every
// component derived from it. Destroyed components stay in their list, skipped, until Purge.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace stackfort {

class Component;

class ComponentIndex {
public:
    // `objectOrder` and `attachOrder` grow with every object entering the scene and every
    // component attached; together they are the component's place in scene order.
    void Add(Component& component, uint64_t objectOrder, uint64_t attachOrder);
    // The component leaves the scene alive (it moves to another scene).
    void Remove(const Component& component);
    // The component is destroyed (or about to be); it is skipped, and dropped at the next Purge.
    // The orders are those it was added with.
    void NoteDestroyed(Component& component, uint64_t objectOrder, uint64_t attachOrder);
    // Drops destroyed components; call while their memory is still there.
    void Purge();
    void Clear();

    // Every live indexed component that is a T, in scene order, until `visit` returns false.
    template <class T, class Visit>
    void ForEach(Visit&& visit) const {
        const std::vector<size_t>& lists = Matching(typeid(T), [](const Component& component) {
            if constexpr (std::is_base_of_v<T, Component>) {
                return true;
            } else {
                return dynamic_cast<const T*>(&component) != nullptr;
            }
        });
        if (lists.size() == 1) {
            for (const Entry& entry : lists_[lists.front()].entries) {
                if (IsLive(entry) && !visit(*entry.component)) return;
            }
        } else if (!lists.empty()) {
            ForEachMerged(lists, visit);
        }
    }

private:
    struct Entry {
        uint64_t objectOrder;
        uint64_t attachOrder;
        Component* component;
        bool operator<(const Entry& other) const {
            return objectOrder != other.objectOrder ? objectOrder < other.objectOrder
                                                    : attachOrder < other.attachOrder;
        }
    };
    struct List {
        std::vector<Entry> entries;
        std::vector<Entry> destroyed;  // still in entries until the next purge
    };
    // The lists whose type is a match for one queried type, and the lists not yet decided.
    struct Matches {
        std::vector<size_t> lists;
        std::vector<size_t> undecided;  // lists empty of live components when last asked
        size_t listsSeen = 0;
    };

    static bool IsLive(const Entry& entry);
    const std::vector<size_t>& Matching(std::type_index query, bool (*isA)(const Component&)) const;

    // Several concrete types match: walk their lists together, always taking the earliest.
    template <class Visit>
    void ForEachMerged(const std::vector<size_t>& lists, Visit&& visit) const {
        std::vector<size_t> next(lists.size(), 0);
        while (true) {
            const Entry* earliest = nullptr;
            size_t from = 0;
            for (size_t i = 0; i < lists.size(); ++i) {
                const std::vector<Entry>& entries = lists_[lists[i]].entries;
                while (next[i] < entries.size() && !IsLive(entries[next[i]]))
                    ++next[i];
                if (next[i] < entries.size() && (!earliest || entries[next[i]] < *earliest)) {
                    earliest = &entries[next[i]];
                    from = i;
                }
            }
            if (!earliest) return;
            ++next[from];
            if (!visit(*earliest->component)) return;
        }
    }

    std::unordered_map<std::type_index, size_t> listOfType_;
    std::vector<List> lists_;  // in order of first appearance; indexes stay valid
    mutable std::unordered_map<std::type_index, Matches> matches_;
};

}  // namespace stackfort
