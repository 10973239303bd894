// Stackfort's entry point: reads the command line, opens the save, loads the scene and runs it
// headless or in a window.

#include <atomic>
#include <csignal>
#include <cstdio>

#include "app/AutoPlayer.h"
#include "app/CommandLine.h"
#include "app/GameComponents.h"
#include "app/HeadlessRunner.h"
#include "app/PointerRecording.h"
#include "app/SceneCheck.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"
#include "render/WindowFrontend.h"

namespace {

std::atomic<bool> gStopRequested = false;

void RequestStop(int) {
    gStopRequested = true;
}

std::filesystem::path DefaultScene() {
    return std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json";
}

stackfort::WindowOptions WindowOptionsFor(const stackfort::CommandLine& options,
                                          stackfort::SaveStore& store,
                                          const std::function<void()>& beforeFrame) {
    stackfort::WindowOptions window;
    for (const auto& shot : options.screenshots) {
        window.screenshots.push_back({shot.file, shot.atSeconds});
    }
    window.seconds = options.seconds;
    window.frames = options.frames;
    window.stopRequested = &gStopRequested;
    window.beforeStep = [beforeFrame](stackfort::Scene&) { beforeFrame(); };
    window.onEndOfFrame = [&store](stackfort::Scene&) { store.CommitFrame(); };
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace stackfort;
    int exitCode = 0;
    const auto options = ParseCommandLine(argc, argv, exitCode);
    if (!options) return exitCode;
    if (options->checkScene) return CheckSceneFile(*options->checkScene);

    auto opened = SaveStore::Open(options->save.value_or(SaveStore::DefaultPath()));
    if (!opened.message.empty()) std::fprintf(stderr, "%s\n", opened.message.c_str());
    if (!opened.store) return 2;

    const std::filesystem::path sceneFile = options->scene.value_or(DefaultScene());
    Scene scene(SceneContext{opened.store.get(), options->seed, 1});
    std::vector<std::string> errors;
    if (!LoadScene(scene, sceneFile, errors)) {
        for (const auto& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        std::fprintf(stderr, "%s: %zu error(s); nothing was saved.\n", sceneFile.c_str(),
                     errors.size());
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
    std::optional<AutoPlayer> autoPlayer;
    if (options->autoplay) autoPlayer.emplace(scene);
    auto beforeFrame = [&] {
        if (replay) replay->QueueFrame(scene);
        if (autoPlayer) autoPlayer->QueueFrame();
    };

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    int status = 0;
    if (!options->headless && DisplayAvailable()) {
        status = RunWindowed(scene, WindowOptionsFor(*options, *opened.store, beforeFrame));
    } else {
        if (!options->headless) std::printf("No display found: running headless.\n");
        if (!options->screenshots.empty()) {
            std::fprintf(stderr, "--screenshot needs a window; none were taken.\n");
        }
        status = RunHeadless(scene, *opened.store, *options, gStopRequested, beforeFrame);
    }
    opened.store->CommitFrame();
    return status;
}
