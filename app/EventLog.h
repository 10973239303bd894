#pragma once

#include <filesystem>

namespace stackfort {

// `stackfort --events`: prints the save's analytics events, one a line (time, wave, name, the
// parameters as JSON). Returns the exit status: 0, or 2 when the save cannot be read.
int PrintEventLog(const std::filesystem::path& save);

}  // namespace stackfort
