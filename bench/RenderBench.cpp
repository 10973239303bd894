// Frame time of the windowed frontend's drawing at the game's portrait size (540 x 960) under
// whatever OpenGL the display offers (Mesa's llvmpipe under Xvfb): N visible primitives with
// shadows plus 50 user-interface elements, with the full settings (edge smoothing where there is
// no multisampling, a 2048 shadow map). Counters split each frame into gathering the draw list,
// the shadow pass, the scene pass, smoothing or stretching, and the user interface; each stage
// is waited for, as the frontend's --stats does. The user interface's time splits further into
// building its draw lists (ui_build_ms) and the driver's drawing of them (ui_gl_ms), with the
// vertices and draw commands it sends (ui_vertices, ui_commands).
//
// Wave: the game scene during a real wave, simulated between the frames and outside the timing:
// the late wave as the game raises it, and a crowd of about 750 units of which the frame shows
// at least 300 with their health bars, damage numbers and projectiles (units_min: the fewest a
// measured frame showed). The camera, at the game's angle and zoom, frames the busiest part of
// the battle. Each case is drawn with the full settings and with the settings the frontend
// picks for the renderer it finds; every run draws the same frames of the battle.
//
// With STACKFORT_BENCH_SCREENSHOT=FILE.png the wave's last frame is also written there.
//
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/render_bench --benchmark_min_time=3
// and LP_NUM_THREADS=1 (or 4) for llvmpipe's thread count; --benchmark_filter=Wave/1/1 for the
// crowd as the frontend draws it. The wave cases take their 150 frames whatever the minimum
// time; setting up the crowd's battle takes about half a minute before them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "army/BotController.h"
#include "army/ProjectileController.h"
#include "bench/LateWaveGame.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/CameraRig.h"
#include "platform/view/Light.h"
#include "platform/view/MeshRenderer.h"
#include "render/IconAtlas.h"
#include "render/PngCodec.h"
#include "render/Renderer.h"
#include "render/Screenshot.h"
#include "render/UiRenderer.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kUiElements = 50;

using Clock = std::chrono::steady_clock;

// One window and context for the whole run; null when there is no display.
struct Display {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<IconAtlas> icons;
    std::unique_ptr<UiRenderer> ui;
    GLuint iconTexture = 0;
    std::string problem;

    Display() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            problem = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("render bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            problem = SDL_GetError();
            return;
        }
        SDL_GL_SetSwapInterval(0);
        renderer = std::make_unique<Renderer>();
        if (!renderer->Initialise(problem)) {
            context = nullptr;
            return;
        }
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().DisplaySize = {kWidth, kHeight};
        ui = std::make_unique<UiRenderer>();
        if (!ui->AddFonts(problem)) {
            context = nullptr;
            return;
        }
        ImGui_ImplOpenGL3_Init("#version 330 core");
        icons = std::make_unique<IconAtlas>();
        glGenTextures(1, &iconTexture);
        glBindTexture(GL_TEXTURE_2D, iconTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, icons->image().width, icons->image().height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, icons->image().rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        ui->SetIcons(*icons, reinterpret_cast<void*>(static_cast<intptr_t>(iconTexture)));
    }
};

Display& TheDisplay() {
    static Display display;
    return display;
}

MeshRenderer& AddMesh(Scene& scene, PrimitiveShape shape, glm::vec3 position, glm::vec3 size,
                      glm::vec4 colour) {
    GameObject& object = scene.CreateObject("Mesh");
    object.transform().SetLocalPosition(position);
    auto& mesh = object.AddComponent<MeshRenderer>();
    mesh.shape = shape;
    mesh.size = size;
    mesh.colour = colour;
    return mesh;
}

// A battlefield in view of a portrait camera: ground, then `count` primitives in a grid
// (units, buildings, trees), and a screen canvas of icons and labels.
void BuildScene(Scene& scene, int count) {
    GameObject& camera = scene.CreateObject("Camera");
    camera.transform().SetLocalPosition({0, 24, -12});
    camera.transform().SetLocalEulerAngles({60, 0, 0});
    camera.AddComponent<Camera>().SetPixelSize(kWidth, kHeight);
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().SetLocalEulerAngles({50, 35, 0});
    sun.AddComponent<Light>();
    AddMesh(scene, PrimitiveShape::Plane, {0, 0, 0}, {60, 1, 80}, {0.48f, 0.77f, 0.35f, 1})
        .castShadows = false;
    const PrimitiveShape shapes[] = {PrimitiveShape::Capsule, PrimitiveShape::Box,
                                     PrimitiveShape::Cone, PrimitiveShape::Sphere,
                                     PrimitiveShape::Cylinder};
    const int columns = 20;
    for (int i = 0; i < count; ++i) {
        const float x = (i % columns - columns / 2) * 0.9f;
        const float z = (i / columns) * 0.9f - 2.0f;
        AddMesh(scene, shapes[i % 5], {x, 0.5f, z}, {0.6f, 1.0f, 0.6f},
                {0.2f + 0.1f * (i % 7), 0.4f, 0.9f - 0.1f * (i % 5), 1});
    }
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    for (int i = 0; i < kUiElements; ++i) {
        GameObject& element = scene.CreateObject("Element", &canvas.transform());
        auto& rect = element.AddComponent<RectTransform>();
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.anchoredPosition = {100.0f + (i % 5) * 200.0f, 200.0f + (i / 5) * 160.0f};
        rect.sizeDelta = {180, 120};
        if (i % 2 == 0) {
            element.AddComponent<UiImage>().sprite = i % 4 == 0 ? "panel" : "coin";
        } else {
            auto& text = element.AddComponent<UiText>();
            text.fontSize = 40;
            text.SetText("+" + std::to_string(i * 5) + " <sprite=0>");
        }
    }
    scene.System<UiSystem>().SetScreenSize({kWidth, kHeight});
    scene.Activate();
    scene.Step(1.0f / 60.0f);
}

// What a measured frame costs, stage by stage, summed over the iterations.
struct StageTotals {
    double collect = 0, shadow = 0, main = 0, smoothing = 0, ui = 0;
    // The user interface's split: building its draw lists, and the driver's drawing of them.
    double uiBuild = 0, uiDraw = 0;
    double uiVertices = 0, uiCommands = 0;

    // Draws the scene and its user interface as the window does, adding up the stages.
    void DrawFrame(Display& display, Scene& scene, const Camera* camera) {
        display.renderer->Render(scene, camera, kWidth, kHeight);
        const auto uiStart = Clock::now();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        display.ui->Draw(*ImGui::GetBackgroundDrawList(), scene, camera, 1.0f);
        ImGui::Render();
        const auto built = Clock::now();
        const ImDrawData& data = *ImGui::GetDrawData();
        uiVertices += data.TotalVtxCount;
        for (int i = 0; i < data.CmdListsCount; ++i)
            uiCommands += data.CmdLists[i]->CmdBuffer.Size;
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        const auto end = Clock::now();
        ui += std::chrono::duration<double, std::milli>(end - uiStart).count();
        uiBuild += std::chrono::duration<double, std::milli>(built - uiStart).count();
        uiDraw += std::chrono::duration<double, std::milli>(end - built).count();
        const RenderTimings& timings = display.renderer->timings();
        collect += timings.collectMs;
        shadow += timings.shadowMs;
        main += timings.mainMs;
        smoothing += timings.smoothingMs;
    }

    void Report(benchmark::State& state, const Display& display) const {
        const auto n = static_cast<double>(state.iterations());
        state.counters["collect_ms"] = collect / n;
        state.counters["shadow_ms"] = shadow / n;
        state.counters["scene_ms"] = main / n;
        state.counters["smoothing_ms"] = smoothing / n;
        state.counters["ui_ms"] = ui / n;
        state.counters["ui_build_ms"] = uiBuild / n;
        state.counters["ui_gl_ms"] = uiDraw / n;
        state.counters["ui_vertices"] = uiVertices / n;
        state.counters["ui_commands"] = uiCommands / n;
        state.counters["draw_calls"] = static_cast<double>(display.renderer->timings().drawCalls);
    }
};

void Frame(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.context) {
        state.SkipWithError(("no OpenGL display: " + display.problem).c_str());
        return;
    }
    Scene scene;
    BuildScene(scene, static_cast<int>(state.range(0)));
    const Camera* camera = scene.FindObjectOfType<Camera>();
    std::string error;
    if (!display.renderer->SetQuality(RenderQuality{}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    display.renderer->SetMeasuring(true);
    StageTotals totals;
    for (auto _ : state) {
        totals.DrawFrame(display, scene, camera);
        SDL_GL_SwapWindow(display.window);
    }
    totals.Report(state, display);
}
BENCHMARK(Frame)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A real wave ----

// The game's own late wave (both full armies at wave 9, about 84 units), and a crowd the game's
// barracks do not raise yet: 42 places in each player barracks and 74 in each enemy one (about
// 750 units), training fast enough that the fallen are back within a second. The battle spreads
// from base to base (the fallen come back as the base's guard, flyers start far behind), so at
// the game's zoom no view holds half of it.
//
// Each case is measured from the first frame whose framing shows a twentieth more than
// `onScreen` units, so that the measured frames still show `onScreen` as the battle moves on.
struct WaveCase {
    LateWaveSetup setup;
    size_t onScreen;

    size_t ToStart() const { return onScreen + onScreen / 20; }
};
constexpr WaveCase kWaveCases[] = {{{9, 0, 0, 0.0f}, 40}, {{9, 42, 74, 0.3f}, 300}};
constexpr int kMeetingLimit = 60 * 60;  // frames of the battle before it gives up
constexpr int kMeasuredFrames = 150;    // the same 2.5 s of battle whatever the frame rate
constexpr int kReframeEvery = 30;       // frames
// The spots the camera may follow lie on the ground the live units stand on, this far apart.
constexpr float kSpotStep = 2.0f;

bool OnScreen(const Camera& camera, glm::vec3 world) {
    const glm::vec3 at = camera.WorldToScreenPoint(world);
    return at.z > camera.nearClipPlane && at.x >= 0.0f && at.y >= 0.0f && at.x < kWidth &&
           at.y < kHeight;
}

// What the frame shows of the battle.
struct BattleShown {
    size_t units = 0;
    size_t projectiles = 0;
};

std::vector<glm::vec3> LiveUnitPositions(Scene& scene) {
    std::vector<glm::vec3> positions;
    if (const auto* waves = scene.FindObjectOfType<WaveController>()) {
        for (const auto* side : {&waves->AllPlayerUnits(), &waves->AllEnemyUnits()}) {
            for (const Ref<BotController>& unit : *side) {
                if (unit && !unit->IsDie()) positions.push_back(unit->transform().position());
            }
        }
    }
    return positions;
}

size_t CountOnScreen(const Camera& camera, const std::vector<glm::vec3>& positions) {
    return static_cast<size_t>(std::count_if(positions.begin(), positions.end(),
                                             [&](glm::vec3 at) { return OnScreen(camera, at); }));
}

BattleShown ShownBattle(Scene& scene, const Camera& camera) {
    BattleShown shown;
    shown.units = CountOnScreen(camera, LiveUnitPositions(scene));
    for (const ProjectileController* projectile : scene.FindObjectsOfType<ProjectileController>())
        shown.projectiles += OnScreen(camera, projectile->transform().position()) ? 1 : 0;
    return shown;
}

// The box around the ground the units stand on, seen from above.
struct Field {
    glm::vec2 min{0.0f}, max{0.0f};
};

Field FieldOf(const std::vector<glm::vec3>& positions) {
    Field field{glm::vec2(positions.front().x, positions.front().z),
                glm::vec2(positions.front().x, positions.front().z)};
    for (const glm::vec3& at : positions) {
        field.min = glm::min(field.min, glm::vec2(at.x, at.z));
        field.max = glm::max(field.max, glm::vec2(at.x, at.z));
    }
    return field;
}

// The camera rig follows a spot on the field instead of the hero: the spot whose framing shows
// the most units, chosen again every half second, which the rig glides to as it glides after
// the hero. The spots span wherever the units stand, so the search needs no map of the scene.
class BattleCamera {
public:
    BattleCamera(Scene& scene, CameraRig& rig, const Camera& camera)
        : scene_(scene),
          rig_(rig),
          camera_(camera),
          spot_(scene.CreateObject("BattleView").transform()) {
        rig_.follow = &spot_;
    }

    void Follow(int frame) {
        if (frame % kReframeEvery == 0) spot_.SetLocalPosition(BusiestSpot());
    }

private:
    glm::vec3 BusiestSpot() {
        Transform& eye = rig_.camera ? rig_.camera->transform() : rig_.transform();
        const glm::vec3 position = eye.localPosition();
        const glm::quat rotation = eye.localRotation();
        const glm::vec3 current = spot_.localPosition();
        const std::vector<glm::vec3> units = LiveUnitPositions(scene_);
        if (units.empty()) return current;
        const Field field = FieldOf(units);
        glm::vec3 best = current;
        size_t most = 0;
        for (float x = field.min.x; x <= field.max.x; x += kSpotStep) {
            for (float z = field.min.y; z <= field.max.y; z += kSpotStep) {
                spot_.SetLocalPosition({x, 0.0f, z});
                rig_.SnapToTarget();
                const size_t shown = CountOnScreen(camera_, units);
                if (shown > most) {
                    most = shown;
                    best = {x, 0.0f, z};
                }
            }
        }
        spot_.SetLocalPosition(current);
        eye.SetLocalPosition(position);
        eye.SetLocalRotation(rotation);
        return best;
    }

    Scene& scene_;
    CameraRig& rig_;
    const Camera& camera_;
    Transform& spot_;
};

// A player closes the reward pop-ups that come up during the wave.
void ClosePopUps(Scene& scene) {
    const GameObject* popUps = scene.Find("Canvas/PopUps");
    if (!popUps) return;
    for (const Transform* popUp : popUps->transform().children()) {
        if (popUp->gameObject().activeSelf()) {
            scene.System<UiSystem>().QueueKey(UiKey::Escape);
            return;
        }
    }
}

void FitScreen(Scene& scene) {
    scene.System<UiSystem>().SetScreenSize({kWidth, kHeight});
    for (Camera* camera : scene.FindObjectsOfType<Camera>())
        camera->SetPixelSize(kWidth, kHeight);
}

// Running totals of what the measured frames showed.
struct ShownTotals {
    size_t fewestUnits = SIZE_MAX;
    double units = 0, projectiles = 0;

    void Add(const BattleShown& shown) {
        fewestUnits = std::min(fewestUnits, shown.units);
        units += static_cast<double>(shown.units);
        projectiles += static_cast<double>(shown.projectiles);
    }
    void Report(benchmark::State& state) const {
        const auto n = static_cast<double>(state.iterations());
        state.counters["units_min"] = static_cast<double>(fewestUnits);
        state.counters["units"] = units / n;
        state.counters["projectiles"] = projectiles / n;
    }
};

// Args: 0 the full settings whatever the renderer, 1 what the frontend picks for this one; then
// the case of kWaveCases. The battle's simulation runs between the frames, outside the timing.
void Wave(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.context) {
        state.SkipWithError(("no OpenGL display: " + display.problem).c_str());
        return;
    }
    const WaveCase& wave = kWaveCases[state.range(1)];
    LateWaveGame game(wave.setup);
    if (!game.TrainFullThenMarch()) {
        state.SkipWithError(("no late wave: " + game.problem()).c_str());
        return;
    }
    Scene& scene = game.scene();
    FitScreen(scene);
    CameraRig* rig = scene.FindObjectOfType<CameraRig>();
    const Camera* camera = scene.FindObjectOfType<Camera>();
    if (!rig || !camera) {
        state.SkipWithError("the game scene has no camera rig");
        return;
    }
    BattleCamera view(scene, *rig, *camera);
    int frame = 0;
    for (; frame < kMeetingLimit; ++frame) {
        ClosePopUps(scene);
        game.Step();
        view.Follow(frame);
        if (ShownBattle(scene, *camera).units >= wave.ToStart()) break;
    }
    if (frame == kMeetingLimit) {
        state.SkipWithError("the battle never shows its crowd on the screen");
        return;
    }

    const RenderQuality quality =
        state.range(0) == 0 ? RenderQuality{} : RenderQuality::For(IsSoftwareRenderer());
    std::string error;
    if (!display.renderer->SetQuality(quality, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    display.renderer->SetMeasuring(true);
    // One frame outside the measurement: the software renderer compiles its shaders for the
    // states they are drawn with at their first use, which no later frame pays for again.
    StageTotals{}.DrawFrame(display, scene, camera);
    SDL_GL_SwapWindow(display.window);
    StageTotals totals;
    ShownTotals shown;
    double renderMs = 0;
    Image shot;
    const char* shotFile = std::getenv("STACKFORT_BENCH_SCREENSHOT");
    for (auto _ : state) {
        ClosePopUps(scene);
        game.Step();
        view.Follow(++frame);
        shown.Add(ShownBattle(scene, *camera));
        const auto start = Clock::now();
        totals.DrawFrame(display, scene, camera);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        renderMs += ms;
        if (shotFile) shot = CaptureFramebuffer(kWidth, kHeight);
        SDL_GL_SwapWindow(display.window);
    }
    if (shotFile && !WritePngFile(shotFile, shot, error)) state.SkipWithError(error.c_str());
    totals.Report(state, display);
    shown.Report(state);
    state.counters["fps"] = 1000.0 * static_cast<double>(state.iterations()) / renderMs;
    state.counters["instances"] = static_cast<double>(display.renderer->timings().instances);
}
BENCHMARK(Wave)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace stackfort
