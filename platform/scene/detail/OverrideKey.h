#pragma once

// One key of an instance's "overrides", split as written. Which parts name a component and
// which an object is decided by the loader against the registry and the built instance.
//
//   key    := [path "/"] target "." member
//   path   := "" | "." | name ("/" name)*      object path inside the template; ""/"." is its root
//   target := Type | Type "[" n "]"             a component of that type on the object at path
//                                               (the n-th one, from 0; the first without [n])
//           | Child                             the object path/Child, for an object key
//           | ""                                the object at path itself, for an object key
//   member := a field of the component, or an object key (name, active, layer, position, ...)
//
// "BuildSite/BuildController.neededResource", "Gate/MeshRenderer[1].colour", "Gate.active",
// "./.active".

#include <optional>
#include <string>
#include <string_view>

namespace stackfort {

struct OverrideKey {
    std::string objectPath;  // "" for the template's root
    std::string target;      // a component type or a child's name; "" for the object itself
    std::optional<int> index;
    std::string member;
};

// Nothing, with `problem` set, when the key does not follow the grammar.
std::optional<OverrideKey> ParseOverrideKey(std::string_view key, std::string& problem);

}  // namespace stackfort
