#pragma once

#include <filesystem>

namespace stackfort {

// Where the scene files are: beside an installed program (<prefix>/share/stackfort/scenes), in a
// scenes/ folder next to the executable, or in the source tree the program was built from.
// Empty when none of these holds a game scene.
std::filesystem::path FindScenesDirectory();

}  // namespace stackfort
