/*
 * Opens an SDL window with an OpenGL context and runs scenes in it, one RunFrame per step. Open
 * builds State in stages, and State's destructor also clears up after an Open that fails halfway.
 * Each frame hands events and sizes to the scene, steps it, draws world and interface, captures
 * due screenshots, presents and then waits. State outlives any one scene, so played time, the
 * mixer and the window's activity carry over when RunWindowed's host changes the active scene.
 * Limits and screenshots follow played time, while the step is fed from the steady clock.
 */
#include "render/WindowFrontend.h"

// Sections: display check and window set-up; events; one frame (step, draw, screenshots,
// present, pacing).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/input/InputState.h"
#include "platform/scene/SceneHost.h"
#include "platform/services/LinuxDeviceInfo.h"
#include "platform/services/SimulatedAds.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "render/AdOverlay.h"
#include "render/AudioOutput.h"
#include "render/ControllerHaptics.h"
#include "render/DebugInspector.h"
#include "render/FrameStats.h"
#include "render/IconAtlas.h"
#include "render/Input.h"
#include "render/PngCodec.h"
#include "render/Renderer.h"
#include "render/UiRenderer.h"
#include "render/WindowActivity.h"
#include "render/WindowPlacement.h"

namespace stackfort {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The frame's share of the run's limits and screenshot times. It counts on while the time scale
// is 0 (a lose window, a pause), as the headless run's frames do, so those still end and fire.
double PlayedSeconds(const FrameClock& clock) {
    // A long stall counts for at most maximumDeltaTime: with a maximum of 0.1, a frame that took 2
    // seconds adds 0.1 to the run.
    return std::min(clock.unscaledDeltaTime, clock.maximumDeltaTime);
}

// Needs a current context, and the caller must delete the texture, as ~State does. The mipmaps are
// made after the pixels are uploaded, because the minifying filter reads them; clamping keeps the
// opposite edge of the atlas from bleeding in.
GLuint UploadIcons(const IconAtlas& atlas) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.image().width, atlas.image().height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, atlas.image().rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// The game's portrait shape, on the screen it opens on: the remembered place if there is one,
// else the default size centred, fitted into the usable part of that screen.
WindowRect ChoosePlacement(const WindowOptions& options) {
    // The centred markers are SDL's own special values, not coordinates. They survive only for a
    // fixed size or when the usable bounds cannot be read; otherwise real positions replace them
    // below.
    WindowRect wanted{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                      options.height};
    if (options.fixedSize) return wanted;
    std::string problem;
    const auto remembered = options.placementFile.empty()
                                ? std::nullopt
                                : ReadWindowPlacement(options.placementFile, problem);
    // An empty path does not exist as a file, so having no placement file, or none written yet,
    // stays quiet; only a file that is there but gives no placement is reported.
    if (!remembered && std::filesystem::exists(options.placementFile))
        LogWarning("window", "{}", problem);
    SDL_Rect usable{0, 0, 0, 0};
    int display = 0;
    // The centre of the remembered window picks its display, so a window that hung over an edge
    // opens where most of it was. If no display holds that point any more, display 0 is used and
    // FitPortrait gets that screen's area.
    if (remembered) {
        const SDL_Point at{remembered->x + remembered->width / 2,
                           remembered->y + remembered->height / 2};
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&at, &bounds)) display = i;
        }
        wanted = *remembered;
    }
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return wanted;
    const WindowRect area{usable.x, usable.y, usable.w, usable.h};
    if (!remembered) {
        // On a usable area 1920 wide starting at x = 0, a window 540 wide gets x = 690. Adding the
        // area's origin matters for displays that do not start at 0.
        wanted.x = area.x + (area.width - wanted.width) / 2;
        wanted.y = area.y + (area.height - wanted.height) / 2;
    }
    return FitPortrait(wanted, area);
}

// SDL reads these attributes when it creates the window, so they must be set first, and changing
// the sample count later takes a new window. The window starts hidden, so one that Open discards
// for another sample count never flashes up.
SDL_Window* CreateWindow(const WindowOptions& options, const WindowRect& place, int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.width, place.height,
                            flags);
}

// Sizes are in drawable pixels, not window units. It runs before the step, for code that uses a
// camera there, and again in Draw.
void FitCameras(Scene& scene, int width, int height) {
    for (Camera* camera : scene.FindObjectsOfType<Camera>())
        camera->SetPixelSize(width, height);
}

}  // namespace

// Everything the window owns for its lifetime. Members are built in the order written, so
// controllers must stay above haptics, which is constructed from it.
struct WindowFrontend::State {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imguiReady = false;
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
    IconAtlas icons;
    GLuint iconTexture = 0;
    UiRenderer ui;
    DebugInspector inspector;
    Input input;
    std::unique_ptr<AudioOutput> audio = std::make_unique<AudioOutput>();
    std::shared_ptr<AudioMixer> mixer;  // the current scene's, which the sound card plays
    ScreenshotSchedule screenshots{{}};
    std::vector<SDL_GameController*> controllers;
    ControllerHaptics haptics{controllers};
    FrameStats stats;

    WindowRect placement;  // where the window opens
    WindowRect lastSize;   // the size the window was last kept at
    Clock::time_point lastFrame{};
    double gameTime = 0.0;  // played, over every scene so far
    uint64_t frames = 0;
    double lastUiMs = 0.0;
    bool quit = false;
    WindowActivity activity;
    // No ordinary vSyncCount is -1, so the first RunFrame sets the swap interval whatever the
    // scene asks for.
    int vsync = -1;
    int status = 0;

    // The order matters. The placement is read while the window exists, the haptics service is
    // withdrawn before its controllers close, and whatever holds GL objects goes before the
    // context, which goes before the window. The null and imguiReady checks let this run on a
    // State that Open left half built.
    ~State() {
        RememberPlacement();
        if (options.services) options.services->Withdraw<Haptics>();
        audio.reset();
        for (SDL_GameController* controller : controllers)
            SDL_GameControllerClose(controller);
        if (imguiReady) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        renderer.reset();  // its GL objects go while the context is still there
        if (iconTexture) glDeleteTextures(1, &iconTexture);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    bool CreateWindowAndContext(int samples, std::string& error);
    void HandleEvents(Scene& scene);
    void HandleWindowEvent(const SDL_WindowEvent& event, Scene& scene);
    void SendBackground(std::optional<bool> background, Scene& scene);
    void KeepShape(int width, int height);
    void RememberPlacement() const;
    void HandleKey(const SDL_KeyboardEvent& event, Scene& scene);
    void ProvideServices();
    void FeedInput(Scene& scene);
    void Draw(Scene& scene, int width, int height, double frameMs);
    void TakeScreenshots(Scene& scene, int width, int height);
    void Pace(const Scene& scene, Clock::time_point frameStart);
};

// ---- Display check and window set-up ----

bool DisplayAvailable() {
    // With neither an X nor a Wayland display named there is nothing to open, and asking SDL
    // would only print its probing errors.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (x11 && *x11) || (wayland && *wayland);
    // A driver named in SDL_VIDEODRIVER is worth trying even without a display variable, since it
    // may need neither.
    if (!named && !std::getenv("SDL_VIDEODRIVER")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    // The dummy and offscreen drivers can report a display although nobody would see the window,
    // so they do not count.
    const bool usable = SDL_GetNumVideoDisplays() > 0 && name != "dummy" && name != "offscreen";
    // Balances the SDL_InitSubSystem above, leaving video to be started again by Open.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return usable;
}

// Returns null with `error` filled in on failure. Once State exists, an early return is enough to
// clean up, because its destructor releases what was made so far and ends SDL.
std::unique_ptr<WindowFrontend> WindowFrontend::Open(const WindowOptions& options,
                                                     std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("cannot start the display: ") + SDL_GetError();
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->options = options;
    state->screenshots = ScreenshotSchedule(options.screenshots);
    state->placement = ChoosePlacement(options);
    if (!state->CreateWindowAndContext(options.multisample, error)) return nullptr;
    // A software renderer pays for every sample on the processor: it draws without them and
    // smooths edges afterwards, for a fraction of the cost.
    if (options.multisample > 0 && IsSoftwareRenderer()) {
        // The sample count belongs to the window, so both window and context are replaced. The
        // pointers are cleared so that a failing second attempt does not leave ~State deleting
        // them twice.
        SDL_GL_DeleteContext(state->context);
        SDL_DestroyWindow(state->window);
        state->context = nullptr;
        state->window = nullptr;
        if (!state->CreateWindowAndContext(0, error)) return nullptr;
    }
    SDL_ShowWindow(state->window);
    // The size actually granted may differ from the one asked for, and KeepShape compares the
    // first resize against it.
    SDL_GetWindowSize(state->window, &state->lastSize.width, &state->lastSize.height);
    if (!state->renderer->Initialise(error)) return nullptr;
    // Without multisampling, edges are smoothed after drawing (unless antialiasing is off or
    // the renderer cannot spare the time).
    int samples = 0;
    // Asks for what the context really got, as CreateWindowAndContext may have fallen back to
    // none. With 4 samples asked for, getting 4 turns smoothing off, while getting 0 leaves it to
    // the quality setting; asking for 0 turns it off either way.
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    RenderQuality quality = RenderQuality::For(IsSoftwareRenderer());
    quality.edgeSmoothing = quality.edgeSmoothing && options.multisample > 0 && samples == 0;
    if (!state->renderer->SetQuality(quality, error)) return nullptr;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Keeps ImGui from writing its window layout to a file in the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    // The inspector's font must be added first, because the interface's AddFonts builds the atlas.
    // On failure the ImGui context is destroyed here, since ~State only does so once imguiReady is
    // set, and by then it also shuts down both backends.
    if (!state->inspector.AddFont(error) || !state->ui.AddFonts(error)) {
        ImGui::DestroyContext();
        return nullptr;
    }
    ImGui_ImplSDL2_InitForOpenGL(state->window, state->context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    state->imguiReady = true;
    state->iconTexture = UploadIcons(state->icons);
    state->ui.SetIcons(state->icons,
                       reinterpret_cast<void*>(static_cast<intptr_t>(state->iconTexture)));

    std::string audioProblem;
    // A missing sound card is not fatal: the problem is logged and the window still opens.
    if (!state->audio->Open(audioProblem))
        LogWarning("audio", "{}; playing without sound", audioProblem);
    state->ProvideServices();
    state->lastFrame = Clock::now();
    return std::unique_ptr<WindowFrontend>(new WindowFrontend(std::move(state)));
}

// Sets `window` and `context`, which must be null or already released. When no multisampled window
// can be had, it tries once more without samples. If only the context fails, the window stays in
// State for the destructor.
bool WindowFrontend::State::CreateWindowAndContext(int samples, std::string& error) {
    window = CreateWindow(options, placement, samples);
    if (!window && samples > 0) window = CreateWindow(options, placement, 0);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    return true;
}

void WindowFrontend::State::ProvideServices() {
    if (options.services) options.services->Provide<Haptics>(haptics);
    // This is the mode of the whole display the window is on, not the window's size. Both device
    // figures are skipped when the options carry no device.
    SDL_DisplayMode mode;
    if (options.device && SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0)
        options.device->SetScreenSize(mode.w, mode.h);
    // Only some drivers tell their memory; without it the figure stays unknown.
    if (options.device && epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint kilobytes = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &kilobytes);
        // The extension answers in kilobytes: 8388608 becomes 8192 megabytes.
        options.device->SetGraphicsMemory(kilobytes / 1024);
    }
}

WindowFrontend::WindowFrontend(std::unique_ptr<State> state) : state_(std::move(state)) {}

WindowFrontend::~WindowFrontend() = default;

// 0 until a screenshot cannot be written, then 1 for the rest of the run.
int WindowFrontend::status() const {
    return state_->status;
}

void WindowFrontend::PrintStats() const {
    std::fputs(state_->stats.Report().c_str(), stdout);
    std::fflush(stdout);
}

// ---- Events ----

void WindowFrontend::State::HandleEvents(Scene& scene) {
    // ImGui's backend sees each event first, so the inspector works even for input that the game
    // also gets. The capture flags in `io` date from ImGui's last frame.
    const ImGuiIO& io = ImGui::GetIO();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        switch (event.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(event.window, scene);
                break;
            case SDL_KEYDOWN:
                // Runs before the capture test below, so F1 still closes the inspector while it
                // holds the keyboard.
                HandleKey(event.key, scene);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // SDL also sends this event for controllers already plugged in at the start, so no
                // separate scan is needed. Each one opened here is closed in ~State.
                if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                    controllers.push_back(controller);
                break;
            default:
                break;
        }
        // The inspector keeps the mouse and keys it is using from the game.
        const bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEMOTION;
        const bool keys = event.type == SDL_KEYDOWN;
        if (inspector.visible() &&
            ((mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard)))
            continue;
        input.Handle(event);
    }
}

void WindowFrontend::State::RememberPlacement() const {
    if (!window || options.fixedSize || options.placementFile.empty()) return;
    // A fullscreen or minimised window has no size worth restoring, so the file keeps what it held
    // before.
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED)) return;
    WindowRect rect;
    SDL_GetWindowPosition(window, &rect.x, &rect.y);
    SDL_GetWindowSize(window, &rect.width, &rect.height);
    std::string error;
    if (!WriteWindowPlacement(options.placementFile, rect, error))
        LogWarning("window", "{}", error);
}

// A resize by hand keeps the game's shape: the side dragged more decides.
void WindowFrontend::State::KeepShape(int width, int height) {
    // Fullscreen takes the display's shape and must not be corrected. Returning before lastSize
    // changes also keeps the last windowed size for comparison.
    if (options.fixedSize || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
    const WindowRect resized{0, 0, width, height};
    // The cast keeps the division from being done in integers: 540 by 960 gives 0.5625 instead of
    // 0.
    const WindowRect kept = KeepAspect(lastSize, resized, float(options.width) / options.height);
    // Stored before SDL_SetWindowSize, whose own size event comes back here and is then compared
    // with the corrected size.
    lastSize = kept;
    if (kept != resized) SDL_SetWindowSize(window, kept.width, kept.height);
}

void WindowFrontend::State::HandleWindowEvent(const SDL_WindowEvent& event, Scene& scene) {
    switch (event.event) {
        // SDL sends this for resizes by the user and by the program alike, so leaving fullscreen
        // passes through KeepShape too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            KeepShape(event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            scene.SendApplicationFocus(true);
            SendBackground(activity.SetFocused(true), scene);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys let go while another window has the focus are not reported here, so without
            // this they would seem held on return.
            input.ReleaseAll();
            scene.SendApplicationFocus(false);
            SendBackground(activity.SetFocused(false), scene);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            SendBackground(activity.SetMinimised(true), scene);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            SendBackground(activity.SetMinimised(false), scene);
            break;
        default:
            break;
    }
}

// Empty means no change, so a scene is not paused twice. Losing the focus sends true, being
// minimised after that sends nothing, restoring sends nothing yet, and regaining the focus sends
// false.
void WindowFrontend::State::SendBackground(std::optional<bool> background, Scene& scene) {
    if (background) scene.SendApplicationPause(*background);
}

void WindowFrontend::State::HandleKey(const SDL_KeyboardEvent& event, Scene& scene) {
    // Without this, holding F11 would flip fullscreen over and over, and holding Enter would queue
    // a key for each repeat.
    if (event.repeat) return;
    switch (event.keysym.scancode) {
        case SDL_SCANCODE_F1:
            inspector.Toggle();
            break;
        case SDL_SCANCODE_F11: {
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            // The desktop kind of fullscreen covers the screen without changing the display's
            // mode.
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        }
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            scene.System<UiSystem>().QueueKey(UiKey::Enter);
            break;
        case SDL_SCANCODE_ESCAPE:
            scene.System<UiSystem>().QueueKey(UiKey::Escape);
            break;
        default:
            break;
    }
}

void WindowFrontend::State::FeedInput(Scene& scene) {
    // The window size and the drawable size differ on a scaled display: 540 by 960 units may be
    // 1080 by 1920 pixels. Input is told both; the interface and the cameras work in pixels.
    int windowWidth = 0, windowHeight = 0, width = 0, height = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(window, &width, &height);
    input.SetWindowSize({windowWidth, windowHeight}, {width, height});
    UiSystem& ui = scene.System<UiSystem>();
    ui.SetScreenSize({width, height});
    FitCameras(scene, width, height);
    // Taken after the sizes are set and queued before Step, so this frame's step can act on them.
    for (const PointerInput& pointer : input.TakePointers())
        ui.QueuePointer(pointer.id, pointer.position, pointer.phase);
    scene.System<InputState>().SetKeyboardStick(input.Stick());
    scene.System<InputState>().SetHasKeyboard(true);
}

// ---- One frame ----

bool WindowFrontend::RunFrame(Scene& scene) {
    State& s = *state_;
    // Taken before any work, so that both the measured frame time and Pace's deadline include
    // event handling and drawing.
    const Clock::time_point frameStart = Clock::now();
    // Comparing pointers notices when another scene, with its own mixer, has become active;
    // otherwise the audio output is left alone.
    if (const auto& mixer = scene.System<AudioSystem>().mixer(); mixer != s.mixer) {
        s.mixer = mixer;
        s.audio->SetMixer(mixer);
    }
    s.HandleEvents(scene);
    // Stopping here skips the step, so the interrupted frame is neither drawn nor counted.
    if (s.quit || (s.options.stopRequested && *s.options.stopRequested)) return false;
    if (s.vsync != scene.time().vSyncCount) {
        s.vsync = scene.time().vSyncCount;
        // Any positive count means waiting for one refresh; a count of 2 is not stretched to two.
        SDL_GL_SetSwapInterval(s.vsync > 0 ? 1 : 0);
    }
    s.FeedInput(scene);

    // The first frame has no past: it counts as one frame at the target rate.
    const int rate = scene.time().targetFrameRate > 0 ? scene.time().targetFrameRate : 60;
    // With no target rate set, a scene at frame 0 steps by 1000 / 60, about 16.7 ms, so time spent
    // before it, such as loading, does not reach it as one big step.
    const double sinceLast =
        scene.time().frameCount == 0 ? 1000.0 / rate : MillisecondsBetween(s.lastFrame, frameStart);
    s.lastFrame = frameStart;
    if (s.options.beforeStep) s.options.beforeStep(scene);
    scene.Step(static_cast<float>(sinceLast / 1000.0));

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(s.window, &width, &height);
    s.Draw(scene, width, height, sinceLast);
    // Must come before the swap, after which the back buffer's contents are undefined. gameTime
    // has not yet been advanced, so TakeScreenshots adds this frame's share itself.
    s.TakeScreenshots(scene, width, height);
    if (s.options.onEndOfFrame) s.options.onEndOfFrame(scene);
    SDL_GL_SwapWindow(s.window);
    s.Pace(scene, frameStart);

    s.gameTime += PlayedSeconds(scene.time());
    ++s.frames;
    // The small allowance absorbs rounding in the sum: ten additions of 0.1 make
    // 0.9999999999999999, which would otherwise cost an extra frame in a run of 1 second.
    if (s.options.seconds && s.gameTime + 1e-9 >= *s.options.seconds) return false;
    if (s.options.frames && s.frames >= *s.options.frames) return false;
    return true;
}

void WindowFrontend::State::Draw(Scene& scene, int width, int height, double frameMs) {
    // Again after the step: cameras that appeared during it have not been sized yet.
    FitCameras(scene, width, height);
    // The first camera found draws the view; it is null in a scene without one, and is passed on
    // as such.
    const Camera* camera = scene.FindObjectOfType<Camera>();
    renderer->SetMeasuring(inspector.visible() || options.stats);
    renderer->Render(scene, camera, width, height);

    const Clock::time_point uiStart = Clock::now();
    // Both backends must start their frame before ImGui::NewFrame, which uses the display size and
    // input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    // The background list lies beneath every ImGui window, so the inspector covers the game's
    // interface. A framebuffer scale of 2 gives 0.5 points per pixel, and a scale of 0 falls back
    // to 1 rather than dividing by zero.
    ui.Draw(*ImGui::GetBackgroundDrawList(), scene, camera, scale > 0.0f ? 1.0f / scale : 1.0f,
            input.HeldPointers());
    // The foreground list is drawn over everything, so ad screens cover the inspector as well.
    if (options.ads)
        DrawAdScreens(*ImGui::GetForegroundDrawList(), *options.ads,
                      {static_cast<float>(width), static_cast<float>(height)},
                      scale > 0.0f ? 1.0f / scale : 1.0f);
    // It shows the interface time of the previous frame, because this frame's is not known until
    // its own drawing ends.
    inspector.Draw(scene, renderer->timings(), lastUiMs, frameMs);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // GL calls return before the work is done. Waiting here makes the time below include that
    // work, at a cost only paid while someone is measuring.
    if (inspector.visible() || options.stats) glFinish();
    lastUiMs = MillisecondsBetween(uiStart, Clock::now());
    // The first frame's time is a stand-in (it has no past), so it is not counted.
    if (options.stats && scene.time().frameCount > 1)
        stats.Add(frameMs, renderer->timings(), lastUiMs);
}

void WindowFrontend::State::TakeScreenshots(Scene& scene, int width, int height) {
    const double frameEnd = gameTime + PlayedSeconds(scene.time());
    // Several files can fall due in one frame, and each gets the same picture.
    for (const auto& file : screenshots.Due(frameEnd)) {
        std::string error;
        if (WritePngFile(file, CaptureFramebuffer(width, height), error)) {
            std::printf("Screenshot %s at %.2f s\n", file.string().c_str(), frameEnd);
            std::fflush(stdout);
        } else {
            LogError("screenshot", "{}", error);
            // The run goes on after a failed screenshot, but its exit status tells of it.
            status = 1;
        }
    }
}

// Waits out the rest of the frame's share of a second when presenting did not already.
void WindowFrontend::State::Pace(const Scene& scene, Clock::time_point frameStart) {
    const int rate = scene.time().targetFrameRate;
    // A target of 0 or less means no limit of its own; only the swap interval may then hold the
    // frame back.
    if (rate <= 0) return;
    // At 60 frames a second the share is 16666 microseconds, counted from this frame's start. If
    // that moment has passed, sleep_until returns at once, and a late frame is not made up for by
    // shortening the next.
    const auto frameEnd = frameStart + std::chrono::microseconds(1000000 / rate);
    std::this_thread::sleep_until(frameEnd);
}

// Returns 0 for a clean run, 1 if the window could not open or a screenshot failed, and 2 if a
// scene could not be loaded.
int RunWindowed(SceneHost& host, const WindowOptions& options) {
    std::string error;
    auto window = WindowFrontend::Open(options, error);
    if (!window) {
        LogError("window", "{}", error);
        return 1;
    }
    int status = 0;
    // The active scene is looked up again on each pass because ApplyPendingLoad may have changed
    // it. Loads are applied between frames, so RunFrame keeps one scene throughout.
    while (window->RunFrame(*host.activeScene())) {
        if (!host.ApplyPendingLoad()) {
            status = 2;
            break;
        }
    }
    if (options.stats) window->PrintStats();
    // A failed load outranks a failed screenshot when both happened.
    return status != 0 ? status : window->status();
}

}  // namespace stackfort
