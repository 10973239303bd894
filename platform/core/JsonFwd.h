#pragma once

// The JSON type by name only, for headers that pass scene-file sections by reference. Files that
// read or build JSON include <nlohmann/json.hpp> themselves.

#include <nlohmann/json_fwd.hpp>

namespace stackfort {

using Json = nlohmann::json;

}  // namespace stackfort
