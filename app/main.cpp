// Stackfort's entry point: reads the command line, opens the save, loads the scene and runs it
// headless or in a window.

#include <atomic>
#include <csignal>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/GameComponents.h"
#include "app/HeadlessRunner.h"
#include "app/PointerRecording.h"
#include "platform/ComponentRegistry.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"

namespace {

std::atomic<bool> gStopRequested = false;

void RequestStop(int) {
    gStopRequested = true;
}

std::filesystem::path DefaultScene() {
    return std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace stackfort;
    int exitCode = 0;
    const auto options = ParseCommandLine(argc, argv, exitCode);
    if (!options) return exitCode;

    auto opened = SaveStore::Open(options->save.value_or(SaveStore::DefaultPath()));
    if (!opened.message.empty()) std::fprintf(stderr, "%s\n", opened.message.c_str());
    if (!opened.store) return 2;

    ComponentRegistry registry;
    RegisterComponents(registry);
    const std::filesystem::path sceneFile = options->scene.value_or(DefaultScene());
    Scene scene(SceneContext{opened.store.get(), options->seed, 1});
    SceneLoader loader(registry, sceneFile.parent_path() / "templates");
    RegisterSections(loader);
    if (!loader.LoadFile(scene, sceneFile)) {
        for (const auto& error : loader.errors())
            std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "%s: %zu error(s); nothing was saved.\n", sceneFile.c_str(),
                     loader.errors().size());
        return 2;
    }

    std::string inputError;
    std::unique_ptr<PointerRecorder> recorder;
    if (options->record) {
        recorder = PointerRecorder::Create(*options->record, inputError);
        if (!recorder) {
            std::fprintf(stderr, "%s\n", inputError.c_str());
            return 2;
        }
        recorder->Attach(scene);
    }
    std::optional<PointerReplay> replay;
    if (options->input) {
        replay = PointerReplay::Load(*options->input, inputError);
        if (!replay) {
            std::fprintf(stderr, "%s\n", inputError.c_str());
            return 2;
        }
    }
    auto beforeFrame = [&] {
        if (replay) replay->QueueFrame(scene);
    };

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    if (!options->headless) {
        std::printf("The windowed frontend is not built yet: running headless.\n");
    }
    const int status = RunHeadless(scene, *opened.store, *options, gStopRequested, beforeFrame);
    opened.store->CommitFrame();
    return status;
}
