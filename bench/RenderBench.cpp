// Frame time of the windowed frontend's drawing at the game's portrait size (540 x 960) under
// whatever OpenGL the display offers (Mesa's llvmpipe under Xvfb): N visible primitives with
// shadows plus 50 user-interface elements, without multisampling but with edge smoothing (as
// the frontend runs on a software renderer). Counters split each frame into gathering the draw
// list, the shadow pass, the scene pass and the user interface.
//
// Wave: the game scene itself during a battle of 300 unit-like figures (body, head, gun and a
// health bar each, half of them per side) and 150 projectiles, all moving along a recorded
// path, rendered with the settings the frontend picks for the renderer it finds.
//
// With STACKFORT_BENCH_SCREENSHOT=FILE.png the wave's last frame is also written there.
//
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/render_bench --benchmark_min_time=3
// and LP_NUM_THREADS=1 (or 4) for llvmpipe's thread count.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "app/GameComponents.h"
#include "app/ScenesDirectory.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/scene/SceneHost.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/Light.h"
#include "platform/view/MeshRenderer.h"
#include "render/IconAtlas.h"
#include "render/PngCodec.h"
#include "render/Renderer.h"
#include "render/Screenshot.h"
#include "render/UiRenderer.h"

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

    // Draws the scene and its user interface as the window does, adding up the stages.
    void DrawFrame(Display& display, Scene& scene, const Camera* camera) {
        display.renderer->Render(scene, camera, kWidth, kHeight);
        const auto uiStart = Clock::now();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        display.ui->Draw(*ImGui::GetBackgroundDrawList(), scene, camera, 1.0f);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        ui += std::chrono::duration<double, std::milli>(Clock::now() - uiStart).count();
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

constexpr int kWaveUnits = 300;
constexpr int kWaveProjectiles = 150;
constexpr glm::vec4 kPlayerBlue{0.25f, 0.5f, 0.85f, 1.0f};
constexpr glm::vec4 kEnemyOrange{0.9f, 0.5f, 0.16f, 1.0f};

// One figure of the wave: its root moves, its parts and health bar follow.
struct WaveUnit {
    Transform* root;
    UiImage* fill;
    glm::vec3 home;
    bool player;
};

Transform& AddPart(Scene& scene, Transform& parent, PrimitiveShape shape, glm::vec3 at,
                   glm::vec3 size, glm::vec4 colour, bool castShadows = true) {
    GameObject& object = scene.CreateObject("Part", &parent);
    object.transform().SetLocalPosition(at);
    auto& mesh = object.AddComponent<MeshRenderer>();
    mesh.shape = shape;
    mesh.size = size;
    mesh.colour = colour;
    mesh.castShadows = castShadows;
    return object.transform();
}

UiImage& AddBarImage(Scene& scene, Transform& parent, glm::vec4 colour, glm::vec2 anchorMax) {
    GameObject& object = scene.CreateObject("Bar", &parent);
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = anchorMax;
    rect.sizeDelta = {0, 0};
    auto& image = object.AddComponent<UiImage>();
    image.colour = colour;
    return image;
}

WaveUnit AddUnit(Scene& scene, glm::vec3 home, bool player) {
    GameObject& object = scene.CreateObject(player ? "PlayerUnit" : "EnemyUnit");
    Transform& root = object.transform();
    root.SetLocalPosition(home);
    const glm::vec4 side = player ? kPlayerBlue : kEnemyOrange;
    AddPart(scene, root, PrimitiveShape::Capsule, {0, 0.6f, 0}, {0.5f, 1.2f, 0.5f}, side);
    AddPart(scene, root, PrimitiveShape::Sphere, {0, 1.4f, 0}, {0.4f, 0.4f, 0.4f},
            {0.95f, 0.8f, 0.65f, 1});
    AddPart(scene, root, PrimitiveShape::Box, {0.3f, 0.8f, 0.3f}, {0.1f, 0.1f, 0.6f},
            {0.15f, 0.15f, 0.15f, 1}, false);
    GameObject& bar = scene.CreateObject("HealthBar", &root);
    bar.transform().SetLocalPosition({0, 2.0f, 0});
    bar.transform().SetLocalEulerAngles({55, 0, 0});
    bar.transform().SetLocalScale(glm::vec3(0.01f));
    auto& canvas = bar.AddComponent<Canvas>();
    canvas.renderMode = CanvasRenderMode::WorldSpace;
    canvas.referenceResolution = {100, 14};
    bar.AddComponent<RectTransform>();
    AddBarImage(scene, bar.transform(), {0.1f, 0.1f, 0.1f, 0.8f}, {1, 1});
    UiImage& fill = AddBarImage(scene, bar.transform(), side, {1, 1});
    return {&root, &fill, home, player};
}

// Where the recorded wave has everyone at time t: two lines closing in and swaying, projectiles
// flying between them, health bars running down.
void PlaceWave(std::vector<WaveUnit>& units, std::vector<Transform*>& shots, float t) {
    for (size_t i = 0; i < units.size(); ++i) {
        WaveUnit& unit = units[i];
        const float phase = static_cast<float>(i) * 0.37f;
        const float advance = std::fmod(t * 0.8f, 6.0f) * (unit.player ? 1.0f : -1.0f);
        unit.root->SetLocalPosition(unit.home + glm::vec3(std::sin(t + phase) * 0.6f, 0, advance));
        const float health = 1.0f - std::fmod(t * 0.1f + phase * 0.05f, 1.0f);
        if (auto* rect = unit.fill->GetComponent<RectTransform>()) rect->anchorMax = {health, 1};
    }
    for (size_t i = 0; i < shots.size(); ++i) {
        const float flight = std::fmod(t * 1.5f + static_cast<float>(i) * 0.13f, 1.0f);
        const WaveUnit& from = units[(i * 7) % units.size()];
        const glm::vec3 start = from.root->localPosition() + glm::vec3(0, 1, 0);
        shots[i]->SetLocalPosition(start + glm::vec3(0, std::sin(flight * 3.14f) * 0.8f,
                                                     (from.player ? 8.0f : -8.0f) * flight));
    }
}

// The game scene as a player would see it, loaded from the scene files with a fresh save.
struct GameScene {
    std::filesystem::path directory;
    ComponentRegistry registry;
    ServiceRegistry services;
    std::unique_ptr<SaveStore> store;
    std::unique_ptr<SceneHost> host;
    std::string problem;

    GameScene() {
        directory = std::filesystem::temp_directory_path() /
                    ("stackfort-render-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        auto opened = SaveStore::Open(directory / "save.db");
        store = std::move(opened.store);
        const std::filesystem::path scenes = FindScenesDirectory();
        if (!store || scenes.empty()) {
            problem = "no save or no scene files";
            return;
        }
        RegisterComponents(registry);
        host = std::make_unique<SceneHost>(
            SceneHostSetup{&registry,
                           RegisterSections,
                           {scenes / "loading.json", scenes / "game.json"},
                           store.get(),
                           &services,
                           1});
        if (!host->Load(1)) problem = "the game scene does not load";
    }
    ~GameScene() {
        host.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

void Wave(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.context) {
        state.SkipWithError(("no OpenGL display: " + display.problem).c_str());
        return;
    }
    GameScene game;
    if (!game.problem.empty()) {
        state.SkipWithError(game.problem.c_str());
        return;
    }
    Scene& scene = *game.host->activeScene();
    scene.System<UiSystem>().SetScreenSize({kWidth, kHeight});
    for (Camera* camera : scene.FindObjectsOfType<Camera>())
        camera->SetPixelSize(kWidth, kHeight);
    scene.Step(1.0f / 60.0f);

    // Both armies between the bases, in front of the hero (who stands at -22).
    std::vector<WaveUnit> units;
    for (int i = 0; i < kWaveUnits; ++i) {
        const bool player = i % 2 == 0;
        const int rank = i / 2;
        const glm::vec3 home{(rank % 15) * 1.6f - 11.2f, 0,
                             (player ? -20.0f : -4.0f) + (rank / 15) * (player ? 0.9f : -0.9f)};
        units.push_back(AddUnit(scene, home, player));
    }
    std::vector<Transform*> shots;
    for (int i = 0; i < kWaveProjectiles; ++i) {
        GameObject& shot = scene.CreateObject("Projectile");
        auto& mesh = shot.AddComponent<MeshRenderer>();
        mesh.shape = PrimitiveShape::Sphere;
        mesh.size = glm::vec3(0.25f);
        mesh.colour = i % 2 == 0 ? glm::vec4(0.6f, 0.85f, 1, 1) : glm::vec4(1, 0.75f, 0.3f, 1);
        mesh.castShadows = false;
        shots.push_back(&shot.transform());
    }
    scene.Step(1.0f / 60.0f);

    // 0: the full settings whatever the renderer; 1: what the frontend picks for this one.
    const RenderQuality quality =
        state.range(0) == 0 ? RenderQuality{} : RenderQuality::For(IsSoftwareRenderer());
    std::string error;
    if (!display.renderer->SetQuality(quality, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    display.renderer->SetMeasuring(true);
    StageTotals totals;
    double frame = 0;
    float t = 0.0f;
    Image shot;
    std::string shotFile;
    for (auto _ : state) {
        const auto frameStart = Clock::now();
        t += 1.0f / 60.0f;
        PlaceWave(units, shots, t);
        scene.Step(1.0f / 60.0f);
        const Camera* camera = scene.FindObjectOfType<Camera>();
        totals.DrawFrame(display, scene, camera);
        frame += std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        if (const char* file = std::getenv("STACKFORT_BENCH_SCREENSHOT")) {
            shot = CaptureFramebuffer(kWidth, kHeight);
            shotFile = file;
        }
        SDL_GL_SwapWindow(display.window);
    }
    if (!shotFile.empty() && !WritePngFile(shotFile, shot, error))
        state.SkipWithError(error.c_str());
    totals.Report(state, display);
    state.counters["fps"] = 1000.0 * static_cast<double>(state.iterations()) / frame;
    state.counters["instances"] = static_cast<double>(display.renderer->timings().instances);
}
BENCHMARK(Wave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace stackfort
