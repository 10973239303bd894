// Frame time of the windowed frontend's drawing at the game's portrait size (540 x 960) under
// whatever OpenGL the display offers (Mesa's llvmpipe under Xvfb): N visible primitives with
// shadows plus 50 user-interface elements, without multisampling but with edge smoothing (as
// the frontend runs on a software renderer). Counters split each frame into gathering the draw
// list, the shadow pass, the scene pass and the user interface. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/render_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/Light.h"
#include "platform/view/MeshRenderer.h"
#include "render/IconAtlas.h"
#include "render/Renderer.h"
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

void Frame(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.context) {
        state.SkipWithError(("no OpenGL display: " + display.problem).c_str());
        return;
    }
    Scene scene;
    BuildScene(scene, static_cast<int>(state.range(0)));
    const Camera* camera = scene.FindObjectOfType<Camera>();
    display.renderer->SetMeasuring(true);
    display.renderer->SetEdgeSmoothing(true);
    double collect = 0, shadow = 0, main = 0, smoothing = 0, ui = 0;
    for (auto _ : state) {
        display.renderer->Render(scene, camera, kWidth, kHeight);
        const auto uiStart = Clock::now();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        display.ui->Draw(*ImGui::GetBackgroundDrawList(), scene, camera, 1.0f);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        ui += std::chrono::duration<double, std::milli>(Clock::now() - uiStart).count();
        const RenderTimings& t = display.renderer->timings();
        collect += t.collectMs;
        shadow += t.shadowMs;
        main += t.mainMs;
        smoothing += t.smoothingMs;
        SDL_GL_SwapWindow(display.window);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["collect_ms"] = collect / n;
    state.counters["shadow_ms"] = shadow / n;
    state.counters["scene_ms"] = main / n;
    state.counters["smoothing_ms"] = smoothing / n;
    state.counters["ui_ms"] = ui / n;
    state.counters["draw_calls"] = static_cast<double>(display.renderer->timings().drawCalls);
}
BENCHMARK(Frame)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace stackfort
