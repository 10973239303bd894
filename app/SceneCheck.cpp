/*
 * Loads the file into a temporary scene that never steps, logging each error followed by their
 * number, so a broken file shows all its collected problems in one run.
 */
#include "app/SceneCheck.h"

#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace stackfort {

int CheckSceneFile(const std::filesystem::path& file) {
    Scene scene(SceneContext{nullptr, 0, -1});
    std::vector<std::string> errors;
    if (!LoadScene(scene, file, errors)) {
        for (const auto& error : errors)
            LogError("", "{}", error);
        LogError("", "{}: {} error(s)", file.string(), errors.size());
        return 2;
    }
    LogInfo("", "{}: OK, {} objects", file.string(), scene.objects().size());
    return 0;
}

}  // namespace stackfort
