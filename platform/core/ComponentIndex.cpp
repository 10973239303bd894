/*
 * Keeps one sorted list of components per concrete type and answers which lists a queried type has
 * to walk. Add and Remove change a list at once, while NoteDestroyed only records the entry and
 * Purge later takes it out. Matching caches its answers as list indexes, so lists are appended but
 * never removed one by one; only Clear drops them, together with the cache.
 */
#include "platform/core/ComponentIndex.h"

#include <algorithm>

#include "platform/core/Component.h"

namespace stackfort {

bool ComponentIndex::IsLive(const Entry& entry) {
    return !entry.component->IsDestroyed();
}

void ComponentIndex::Add(Component& component, uint64_t objectOrder, uint64_t attachOrder) {
    // The size is read before the list is appended, so it is the new list's index: with 3 lists
    // present, a fourth type maps to 3.
    auto [found, added] = listOfType_.try_emplace(typeid(component), lists_.size());
    if (added) lists_.emplace_back();
    std::vector<Entry>& entries = lists_[found->second].entries;
    const Entry entry{objectOrder, attachOrder, &component};
    // New objects come last; only a component added to an older object goes in between.
    if (entries.empty() || entries.back() < entry) {
        entries.push_back(entry);
    } else {
        entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
    }
}

void ComponentIndex::Remove(const Component& component) {
    auto found = listOfType_.find(typeid(component));
    if (found == listOfType_.end()) return;
    // The list stays even if this empties it, since other types' indexes and the cached matches
    // count on its position.
    std::erase_if(lists_[found->second].entries,
                  [&](const Entry& entry) { return entry.component == &component; });
}

void ComponentIndex::NoteDestroyed(Component& component, uint64_t objectOrder,
                                   uint64_t attachOrder) {
    auto found = listOfType_.find(typeid(component));
    if (found == listOfType_.end()) return;
    lists_[found->second].destroyed.push_back({objectOrder, attachOrder, &component});
}

// By place in scene order: only the entries from the earliest destroyed one on are visited, so
// a large scene's old components are not each read for a few short-lived ones.
void ComponentIndex::Purge() {
    // With entries at object orders 1, 2, 5 and 9, and 9 and 5 noted as destroyed, sorting gives
    // 5, 9; the scan starts at 5 and never touches 1 or 2.
    for (List& list : lists_) {
        if (list.destroyed.empty()) continue;
        std::vector<Entry>& destroyed = list.destroyed;
        // Destruction may come in any order, and both binary searches below need the list sorted.
        std::sort(destroyed.begin(), destroyed.end());
        const auto from =
            std::lower_bound(list.entries.begin(), list.entries.end(), destroyed.front());
        const auto kept = std::remove_if(from, list.entries.end(), [&](const Entry& entry) {
            const auto at = std::lower_bound(destroyed.begin(), destroyed.end(), entry);
            // lower_bound finds only the first place not before this one, so the pointer decides
            // whether it is the same component.
            return at != destroyed.end() && at->component == entry.component;
        });
        list.entries.erase(kept, list.entries.end());
        destroyed.clear();
    }
}

void ComponentIndex::Clear() {
    listOfType_.clear();
    lists_.clear();
    matches_.clear();
}

const std::vector<size_t>& ComponentIndex::Matching(std::type_index query,
                                                    bool (*isA)(const Component&)) const {
    Matches& matches = matches_[query];
    // Only lists added since this type was last queried are new here; listsSeen keeps older ones
    // from being queued again.
    for (; matches.listsSeen < lists_.size(); ++matches.listsSeen)
        matches.undecided.push_back(matches.listsSeen);
    std::erase_if(matches.undecided, [&](size_t list) {
        const std::vector<Entry>& entries = lists_[list].entries;
        auto sample = std::find_if(entries.begin(), entries.end(), IsLive);
        // Without a live component there is nothing to cast, so the list stays undecided and is
        // tried again at the next query.
        if (sample == entries.end()) return false;
        if (isA(*sample->component)) matches.lists.push_back(list);
        // One sample settles the whole list, as its entries share one concrete type; match or not,
        // it is never tested again.
        return true;
    });
    return matches.lists;
}

}  // namespace stackfort
