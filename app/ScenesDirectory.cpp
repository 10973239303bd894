/*
 * Tries the installed layout first, then the executable's folder, then the path fixed at build
 * time, and returns the first that holds a game.json.
 */
#include "app/ScenesDirectory.h"

#include <system_error>
#include <vector>

namespace stackfort {

namespace {

std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc the path is empty, which leaves just the build-time candidate.
    return error ? std::filesystem::path() : executable.parent_path();
}

bool HoldsGameScene(const std::filesystem::path& directory) {
    std::error_code error;
    return !directory.empty() && std::filesystem::is_regular_file(directory / "game.json", error);
}

}  // namespace

std::filesystem::path FindScenesDirectory() {
    std::vector<std::filesystem::path> candidates;
    if (const auto executable = ExecutableDirectory(); !executable.empty()) {
        // For /usr/bin/stackfort this gives /usr/share/stackfort/scenes.
        candidates.push_back(executable.parent_path() / "share" / "stackfort" / "scenes");
        candidates.push_back(executable / "scenes");
    }
    candidates.emplace_back(STACKFORT_SCENES_DIR);
    for (const auto& candidate : candidates) {
        if (HoldsGameScene(candidate)) return candidate;
    }
    return {};
}

}  // namespace stackfort
