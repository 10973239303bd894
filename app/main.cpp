// Stackfort's entry point: reads the command line, opens the save, starts the scene host on the
// loading scene and runs it headless or in a window.

#include <atomic>
#include <csignal>

#include "app/AutoPlayer.h"
#include "app/CommandLine.h"
#include "app/DesktopServices.h"
#include "app/EventLog.h"
#include "app/GameComponents.h"
#include "app/HeadlessRunner.h"
#include "app/PointerRecording.h"
#include "app/SceneCheck.h"
#include "app/ScenesDirectory.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneHost.h"
#include "platform/store/SaveStore.h"
#include "render/WindowFrontend.h"

namespace {

using namespace stackfort;

// Without a display, ./run.sh shows the game playing itself for this long, then stops.
constexpr double kDemonstrationSeconds = 120.0;

std::atomic<bool> gStopRequested = false;

void RequestStop(int) {
    gStopRequested = true;
}

// The loading scene takes no input: the player and recordings begin with the game.
bool TakesInput(const Scene& scene) {
    return scene.context().buildIndex != 0;
}

// Headless runs take their adverts at once; a window shows them.
AdsMode AdsModeFor(const CommandLine& options, bool windowed) {
    if (options.ads) return ParseAdsMode(*options.ads).value_or(AdsMode::Simulated);
    return windowed ? AdsMode::Simulated : AdsMode::Instant;
}

bool CheatsWanted(const CommandLine& options) {
#ifdef NDEBUG
    return options.cheats;
#else
    (void)options;
    return true;
#endif
}

WindowOptions WindowOptionsFor(const CommandLine& options, SaveStore& store,
                               DesktopServices& services,
                               const std::function<void(Scene&)>& beforeFrame) {
    WindowOptions window;
    window.services = &services.registry();
    window.ads = &services.ads();
    window.device = &services.device();
    for (const auto& shot : options.screenshots) {
        window.screenshots.push_back({shot.file, shot.atSeconds});
    }
    // Screenshots and replays need the exact size; a player's window keeps its place.
    window.fixedSize = !options.screenshots.empty() || options.input || options.record;
    window.placementFile = store.Path().parent_path() / "window.txt";
    window.seconds = options.seconds;
    window.frames = options.frames;
    window.stats = options.stats;
    window.stopRequested = &gStopRequested;
    window.beforeStep = beforeFrame;
    window.onEndOfFrame = [&store](Scene&) { store.CommitFrame(); };
    return window;
}

// No window can open: a headless run, bounded unless the command line bounds it.
void ChooseHeadlessDemonstration(CommandLine& options) {
    if (options.seconds || options.frames) {
        std::printf("No display found: running headless.\n");
        return;
    }
    std::printf(
        "No display found: the built-in player plays %.0f s of the game headless, then it "
        "stops (--headless runs without a limit).\n",
        kDemonstrationSeconds);
    options.seconds = kDemonstrationSeconds;
    options.autoplay = true;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a stop asked for while starting up still ends the program cleanly.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    int exitCode = 0;
    auto options = ParseCommandLine(argc, argv, exitCode);
    if (!options) return exitCode;
    if (options->checkScene) return CheckSceneFile(*options->checkScene);
    if (options->events) return PrintEventLog(options->save.value_or(SaveStore::DefaultPath()));

    const std::filesystem::path scenes = FindScenesDirectory();
    if (scenes.empty()) {
        LogError("",
                 "the scene files are missing (looked in share/stackfort/scenes beside the "
                 "program, in scenes/ next to it and in the source tree)");
        return 2;
    }
    const bool windowed = !options->headless && DisplayAvailable();
    if (!options->headless && !windowed) ChooseHeadlessDemonstration(*options);
    if (!windowed && !options->screenshots.empty()) {
        LogWarning("window", "--screenshot needs a window; none were taken");
    }

    auto opened = SaveStore::Open(options->save.value_or(SaveStore::DefaultPath()));
    if (!opened.message.empty())
        Log(opened.store ? LogLevel::Warning : LogLevel::Error, "", opened.message);
    if (!opened.store) return 2;

    std::string inputError;
    std::unique_ptr<PointerRecorder> recorder;
    if (options->record) {
        recorder = PointerRecorder::Create(*options->record, inputError);
        if (!recorder) {
            LogError("", "{}", inputError);
            return 2;
        }
    }
    std::optional<PointerReplay> replay;
    if (options->input) {
        replay = PointerReplay::Load(*options->input, inputError);
        if (!replay) {
            LogError("", "{}", inputError);
            return 2;
        }
        if (windowed) replay->FitToScreen();
    }

    ComponentRegistry registry;
    RegisterComponents(registry);
    DesktopServices services(*opened.store, AdsModeFor(*options, windowed), CheatsWanted(*options),
                             gStopRequested);
    SceneHost host(
        SceneHostSetup{&registry,
                       RegisterSections,
                       {scenes / "loading.json", options->scene.value_or(scenes / "game.json")},
                       opened.store.get(),
                       &services.registry(),
                       options->seed});
    std::optional<AutoPlayer> autoPlayer;
    // Frames of play, over every scene that takes input: recordings count them, so one made
    // across a restart replays across it.
    uint64_t playedFrames = 0;
    host.OnSceneLoaded([&](Scene& scene) {
        services.AttachTo(scene);
        autoPlayer.reset();
        if (!TakesInput(scene)) return;
        if (recorder) recorder->Attach(scene, [&playedFrames] { return playedFrames; });
        if (options->autoplay) autoPlayer.emplace(scene, &services.ads());
    });
    if (!host.Load(0)) return 2;
    auto beforeFrame = [&](Scene& scene) {
        services.Tick(scene);
        if (!TakesInput(scene)) return;
        if (replay) replay->QueueFrame(scene, playedFrames);
        if (autoPlayer) autoPlayer->QueueFrame();
        ++playedFrames;
    };

    const int status =
        windowed
            ? RunWindowed(host, WindowOptionsFor(*options, *opened.store, services, beforeFrame))
            : RunHeadless(host, *opened.store, *options, gStopRequested, beforeFrame, playedFrames);
    opened.store->CommitFrame();
    return status;
}
