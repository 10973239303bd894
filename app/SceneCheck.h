#pragma once

#include <filesystem>

namespace stackfort {

// Loads a scene file and the templates it uses, with no save and no frame run, and reports
// through the log: every error, or one line saying it is fine. Returns the exit status: 0 when
// the file loads, 2 when it does not.
int CheckSceneFile(const std::filesystem::path& file);

}  // namespace stackfort
