#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/Screenshot.h"

namespace stackfort {

class LinuxDeviceInfo;
class Scene;
class SceneHost;
class ServiceRegistry;
class SimulatedAds;

struct WindowOptions {
    std::string title = "Stackfort";
    int width = 540;  // window size in screen coordinates: portrait by default
    int height = 960;
    bool fullscreen = false;  // F11 toggles it while playing
    // Exactly width x height where the system puts it, neither fitted to the screen nor
    // remembered (screenshots and replays compare pixels).
    bool fixedSize = false;
    // Where the window's place and size are remembered between runs; none when empty.
    std::filesystem::path placementFile;
    int multisample = 4;  // antialiasing samples; 0 turns it off
    std::vector<ScheduledScreenshot> screenshots;
    std::optional<double> seconds;   // stop after this much game time, counted over all scenes
    std::optional<uint64_t> frames;  // stop after this many frames, counted over all scenes
    // Time every frame's render stages (each waited for, which costs a little) and print their
    // distribution to stdout when the window closes.
    bool stats = false;
    const std::atomic<bool>* stopRequested = nullptr;  // e.g. set by a signal handler
    // Before each step, after the devices' input is queued (replayed input goes in here).
    std::function<void(Scene&)> beforeStep;
    // After each frame (the app commits the save's writes here).
    std::function<void(Scene&)> onEndOfFrame;
    // The application's services: the window provides haptics while it is open, draws the
    // advert screens and reports the screen to the device figures. Each may be null.
    ServiceRegistry* services = nullptr;
    SimulatedAds* ads = nullptr;
    LinuxDeviceInfo* device = nullptr;
};

// True when a window can be opened (a display is there to show it).
bool DisplayAvailable();

// A window with an OpenGL 3.3 context that plays scenes: each frame reads input, steps the
// scene with the real time passed (paced to the scene's target frame rate), draws it and its
// user interface, writes due screenshots and presents. Focus reaches the scene as application
// focus; a window minimised or without focus is the application in the background (application
// pause), as on a phone. F1 shows the inspector, F11 toggles full screen.
class WindowFrontend {
public:
    static std::unique_ptr<WindowFrontend> Open(const WindowOptions& options, std::string& error);
    ~WindowFrontend();
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    // One frame of `scene` (which may differ from the last frame's when the game changes
    // scenes). False once the window is closed, a limit is reached or a stop is requested.
    bool RunFrame(Scene& scene);
    // 0, or 1 once a screenshot could not be written.
    int status() const;
    // The frame-time distribution so far (WindowOptions::stats), to stdout.
    void PrintStats() const;

private:
    struct State;
    explicit WindowFrontend(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// Opens a window and plays the host's scenes, loading them between frames as the game asks,
// until it closes or a limit is reached. The exit status: 0; 1 when the window cannot be opened
// or a screenshot cannot be written; 2 when a scene the game asked for does not load.
int RunWindowed(SceneHost& host, const WindowOptions& options);

}  // namespace stackfort
